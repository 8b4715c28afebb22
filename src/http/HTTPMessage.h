#pragma once
// HTTP::HTTPMessage: what a request and a response share. It owns the
// header block (plain headers, cookies, accepted types) and holds the
// method, the target path, the protocol version, the body, the Basic
// credentials, the content type and the session id; it writes the header
// part of the message that both subclasses put behind their first line.
//
// A value owned by whoever made it (responses are handed around as
// std::shared_ptr<Response>), used by one thread at a time; no lock.
// Nothing here fails: an absent header or cookie reads as empty, an
// unreadable date as none, and setHeader/setCookie refuse (return false) a
// name or value that would break the header lines.

#include "http/ByteRange.h"
#include "http/ContentType.h"
#include "http/HTTP.h"
#include "http/Headers.h"
#include "http/URI.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace HTTP {

class HTTPMessage {
public:
    virtual ~HTTPMessage() = default;

    QByteArray AuthPassword;        // of a Basic "Authorization" (requests)
    QByteArray AuthRealm;           // kept for the server; not read here
    QByteArray AuthUsername;
    QByteArray MessageBody;         // raw bytes
    std::optional<URI> Path;        // the target, or the path a response answers
    float ProtocolVersion = 0;      // 1.1 for "HTTP/1.1"

    // The header block, made empty with the message.
    Headers& headers() { return mHeaders; }
    const Headers& headers() const { return mHeaders; }

    // Plain headers by name (letter case ignored). getHeader gives the value
    // of the first line of that name, empty when there is none.
    QByteArray getHeader(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    void removeHeader(QByteArrayView name);
    // Replaces every line of that name by one. "Accept" appends the types it
    // names to the accepted types; "Set-Cookie" sets the cookie its text
    // names (attributes included); "Cookie" sets each name=value it holds.
    // False, and nothing changed, when the name is not a token or the value
    // holds CR, LF or NUL.
    bool setHeader(const QByteArray& name, const QByteArray& value);

    // Cookies by name (letter case ignored). getCookie gives the value of the
    // last cookie of that name; a cookie with an empty value counts as absent.
    QByteArray getCookie(const QByteArray& name) const;
    bool hasCookie(const QByteArray& name) const;
    void removeCookie(const QByteArray& name);
    // Replaces every cookie of that name by one with this value and no
    // attributes, at the end of the list. False, and nothing changed, for a
    // name that is not a token or a value holding ";", CR, LF or NUL.
    bool setCookie(const QByteArray& name, const QByteArray& value);

    // The method and its name. methodName() gives the fixed upper-case name,
    // or for InvalidMethod the name as received. setMethodName maps the name
    // (letter case counts: "get" is InvalidMethod) and keeps it as given.
    RequestMethod method() const { return mMethod; }
    void setMethod(RequestMethod m);
    QByteArray methodName() const;
    void setMethodName(const QByteArray& name);

    // The content type: the one set, else the type that the extension table
    // gives for the last segment of Path's ServerPath (application/
    // octet-stream without one), which is then kept. A received
    // "Content-Type" header is not read into it.
    ContentType mimeType() const;
    void setMIMEType(const std::optional<ContentType>& type); // none: derive again on the next read
    bool hasMIMEType() const { return mMIMEType.has_value(); }

    // The "Expires" header as a date: none when absent or unreadable. Setting
    // none removes the header.
    QDateTime expires() const;
    void setExpires(const QDateTime& date);

    // The "Range" header read the HTTP way; Whole when there is none.
    ByteRange byteRange() const;
    // The two positions of the first range as written ("bytes=100-199" reads
    // 100 and 199), -1 where a position is missing or there is no header.
    // Setting one writes "bytes=start-end", a missing position left empty.
    qint64 rangeStart() const;
    qint64 rangeEnd() const;
    void setRangeStart(qint64 start);
    void setRangeEnd(qint64 end);

    // The session id set on the message; when none is set, the value of the
    // "SessionID" cookie, which is then kept.
    QByteArray sessionID() const;
    void setSessionID(const QByteArray& id) { mSessionID = id; }

protected:
    HTTPMessage() = default;
    HTTPMessage(const HTTPMessage&) = default;
    HTTPMessage& operator=(const HTTPMessage&) = default;

    void setHeaders(const Headers& headers) { mHeaders = headers; }

    // Requests write cookies as "Cookie" lines and no "Content-Type" of
    // their own; responses write "Set-Cookie" lines and set "Content-Type"
    // from mimeType().
    virtual bool isRequest() const = 0;
    // The "Content-Type" value a response writes: mimeType() by default.
    virtual QByteArray contentTypeText() const { return mimeType().toString(); }

    // `firstLine` (a request or status line, with its CR LF), then the
    // header block, CR LF CR LF and the body (left out when headersOnly); the
    // body alone after the first line when there is no plain header.
    QByteArray toString(bool headersOnly, QByteArrayView firstLine = {});

private:
    std::pair<qint64, qint64> p_rangePositions() const;
    void p_writeRange(qint64 start, qint64 end);

    Headers mHeaders;
    RequestMethod mMethod = RequestMethod::GET;
    mutable std::optional<ContentType> mMIMEType;
    mutable QByteArray mSessionID;
    QByteArray mTrueMethodName;
};

} // namespace HTTP
