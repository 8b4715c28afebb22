#pragma once
// HTTP::URI: a request target or a full URI taken apart (scheme, user
// part, host, port, path, query arguments, fragment) and written back in the
// same shape. A plain value, used by one thread at a time; parsing never
// fails (text it cannot place is left in the path or host).
//
// Nothing here decodes percent escapes: every part keeps the bytes it had in
// the text. What the parse guarantees:
//  1. The user part and the port are read from the authority only (after
//     "scheme://", or from a target that does not start with "/"): a ":" or
//     "@" in a path or a query is never a port or a user.
//  2. ServerPath holds no dot segment: "." and ".." (also written as %2E)
//     are resolved, and ".." never climbs above the root.
//  3. toString() never encodes twice: the arguments are written through
//     urlEncodeOnce, so escapes already in them stay as they are and only
//     bytes that cannot stand in a URL are escaped.
//  4. What toString() writes reads back as the same URI: a host and port
//     that would read as a mail address ("@mailto:8") keep their empty
//     user part.

#include <QByteArray>
#include <QList>

namespace HTTP {

class URI {
public:
    URI() = default;
    explicit URI(const QByteArray& text);

    QList<QByteArray> Arguments;   // the query split at "&", each piece as it stood
    bool CaseSensitive = false;    // kept with the URI; nothing reads it
    QByteArray FQDN;               // the host
    QByteArray Fragment;           // after "#"
    QByteArray Password;
    qint64 Port = 80;
    QByteArray Protocol;           // the scheme, or "mailto"
    QByteArray ServerPath;         // the path
    QByteArray Username;

    // The URI written back: scheme, user part, host, a port other than 80,
    // the path ("/" when empty, but for mailto), "?" and the arguments joined
    // by "&", "#" and the fragment.
    QByteArray toString() const;

    // A new URI holding only the parent folder of ServerPath ("/" at the top).
    URI parent() const;

private:
    void p_parse(const QByteArray& text);
    void p_parseMailto(const QByteArray& text);
    void p_parseAuthority(const QByteArray& authority);
};

} // namespace HTTP
