/*
 * Splits the text of an address into the public parts of a URI and writes those parts back as
 * text. Parsing peels the text from the outside in: mail addresses branch off first, then the
 * fragment is cut, then scheme and authority, then the query, and what is left becomes the path
 * with its dot segments resolved. Nothing is rejected; text that fits no rule stays in the part
 * where it was found. toString() goes the other way, and Session uses its result as the key of a
 * cached page, so a change of format changes the keys.
 */
#include "http/URI.h"

#include "http/Helpers.h"
#include "http/TextScan.h"

#include <cctype>

namespace HTTP {

namespace {

// A letter first, then letters, digits, "+", "-" or ".". The casts are needed because the
// character functions are undefined for negative values.
bool isScheme(QByteArrayView text)
{
    if (text.isEmpty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// "." or ".." written plainly or with escaped dots.
int dotSegment(QByteArrayView segment)
{
    // Six bytes hold the longest spelling, "%2e%2e", so longer segments skip the decoding.
    if (segment.size() > 6 || (!segment.contains('.') && !segment.contains('%')))
        return 0;
    const QByteArray decoded = Helpers::urlDecode(segment);
    if (decoded == ".")
        return 1;
    if (decoded == "..")
        return 2;
    return 0;
}

// Resolves "." and ".." segments; ".." at the top stays at the top.
QByteArray withoutDotSegments(const QByteArray& path)
{
    // The common path holds no such segment: it stays as it is, unsplit.
    bool dots = false;
    // Each round tests one segment; `from` passes the size after the last one, which ends the
    // loop.
    for (qsizetype from = 0; from <= path.size() && !dots;) {
        qsizetype end = path.indexOf('/', from);
        if (end < 0)
            end = path.size();
        dots = dotSegment(QByteArrayView(path).sliced(from, end - from)) != 0;
        from = end + 1;
    }
    if (!dots)
        return path;
    const QList<QByteArray> in = path.split('/');
    const bool absolute = path.startsWith('/');
    QList<QByteArray> out;
    // An absolute path splits into an empty first piece, which is skipped so that ".." can never
    // remove the root. "/a/./b/../c" leaves a and c, joined again as "/a/c".
    for (qsizetype i = absolute ? 1 : 0; i < in.size(); ++i) {
        const bool last = i == in.size() - 1;
        switch (dotSegment(in[i])) {
        case 1:
            if (last)
                out.append(QByteArray());
            break;
        case 2:
            if (!out.isEmpty())
                out.removeLast();
            // A closing dot segment names a folder, so an empty piece keeps the slash at the end:
            // "/a/b/.." becomes "/a/".
            if (last)
                out.append(QByteArray());
            break;
        default:
            out.append(in[i]);
        }
    }
    const QByteArray joined = out.join('/');
    return absolute ? '/' + joined : joined;
}

} // namespace

URI::URI(const QByteArray& text)
{
    p_parse(text);
}

void URI::p_parse(const QByteArray& input)
{
    QByteArray text = input.trimmed();
    const qsizetype colon = text.indexOf(':');
    if (colon >= 0 && TextScan::equalsIgnoringCase(QByteArrayView(text).first(colon), "mailto")) {
        p_parseMailto(text.mid(colon + 1));
        return;
    }

    const qsizetype hash = text.indexOf('#');
    // Cut before anything else is searched, so a "?" or "/" in the fragment is not taken for a
    // separator: "/a#b?c" has no arguments.
    if (hash >= 0) {
        Fragment = text.mid(hash + 1);
        text.truncate(hash);
    }

    if (text == "*") { // the asterisk target of OPTIONS
        ServerPath = text;
        return;
    }

    QByteArray rest = text;
    bool hasAuthority = false;
    // A scheme stands before the first "/": none in a path that begins with one.
    const qsizetype schemeEnd = text.startsWith('/') ? -1 : text.indexOf("://");
    const qsizetype firstSlash = text.indexOf('/');
    if (schemeEnd > 0 && (firstSlash < 0 || schemeEnd < firstSlash) && isScheme(QByteArrayView(text).first(schemeEnd))) {
        Protocol = text.left(schemeEnd);
        rest = text.mid(schemeEnd + 3);
        hasAuthority = true;
    } else if (!text.startsWith('/') && !text.isEmpty()) {
        hasAuthority = true; // "host:port/path": the host stands before the first "/"
    }

    if (hasAuthority) {
        // The authority runs to the first "/" or "?", whichever comes sooner: "host?x=1" gives the
        // host "host" and an empty path.
        qsizetype end = rest.size();
        for (char stop : {'/', '?'}) {
            const qsizetype at = rest.indexOf(stop);
            if (at >= 0 && at < end)
                end = at;
        }
        p_parseAuthority(rest.left(end));
        rest = rest.mid(end);
    }

    const qsizetype question = rest.indexOf('?');
    QByteArray path = rest;
    if (question >= 0) {
        path = rest.left(question);
        const QByteArray query = rest.mid(question + 1);
        // A bare "?" adds no argument; without this test split() would give one empty entry.
        if (!query.isEmpty())
            Arguments = query.split('&');
    }
    ServerPath = withoutDotSegments(path.trimmed());
}

// "mailto:a@b?c=d" gives Username "a", FQDN "b" and the argument "c=d". A "#" is not split off,
// since this branch is taken before the fragment is looked for.
void URI::p_parseMailto(const QByteArray& text)
{
    Protocol = "mailto";
    const qsizetype question = text.indexOf('?');
    const QByteArray address = question >= 0 ? text.left(question) : text;
    if (question >= 0) {
        const QByteArray query = text.mid(question + 1);
        if (!query.isEmpty())
            Arguments = query.split('&');
    }
    const qsizetype at = address.lastIndexOf('@');
    if (at >= 0) {
        Username = address.left(at);
        FQDN = address.mid(at + 1);
    } else {
        FQDN = address;
    }
}

void URI::p_parseAuthority(const QByteArray& authority)
{
    QByteArray hostPort = authority;
    const qsizetype at = authority.lastIndexOf('@');
    // The last "@" ends the user part and the first ":" divides it, so "u:p@q@host" has the
    // password "p@q".
    if (at >= 0) {
        const QByteArray userInfo = authority.left(at);
        const qsizetype colon = userInfo.indexOf(':');
        Username = colon >= 0 ? userInfo.left(colon) : userInfo;
        Password = colon >= 0 ? userInfo.mid(colon + 1) : QByteArray();
        hostPort = authority.mid(at + 1);
    }

    // A bracketed IPv6 address holds colons of its own.
    const qsizetype searchFrom = hostPort.startsWith('[') ? qMax(hostPort.indexOf(']'), 0) : 0;
    // In "[::1]:8080" the search starts at the bracket, index 4, and finds the colon at 5. Without
    // a closing bracket it starts at 0.
    const qsizetype colon = hostPort.indexOf(':', searchFrom);
    if (colon >= 0) {
        const QByteArray digits = hostPort.mid(colon + 1);
        if (digits.isEmpty()) {
            hostPort.truncate(colon); // "host:" means the default port
        } else if (TextScan::isDigits(digits) && TextScan::leadingInteger(digits) <= 65535) {
            // leadingInteger saturates, so a very long run of digits cannot wrap round into the
            // valid range. Text after the colon that is no port up to 65535 stays in the host
            // name, and Port keeps its value.
            Port = TextScan::leadingInteger(digits);
            hostPort.truncate(colon);
        }
    }
    FQDN = hostPort.trimmed();
}

QByteArray URI::toString() const
{
    const bool mailto = TextScan::equalsIgnoringCase(Protocol, "mailto");
    QByteArray out;
    if (mailto)
        out += "mailto:";
    else if (!Protocol.isEmpty())
        out += Protocol + "://";
    // A password is written only together with a user name.
    if (!Username.isEmpty()) {
        out += Username;
        if (!Password.isEmpty())
            out += ':' + Password;
        out += '@';
    }
    QByteArray host = FQDN;
    // Port 80 and values below 1 are left out of the text.
    if (!FQDN.isEmpty() && !mailto && Port != 80 && Port > 0)
        host += ':' + QByteArray::number(Port);
    // A host and port written first that begin as "mailto:" would read
    // back as a mail address: the empty user part stays before them.
    const qsizetype colon = host.indexOf(':');
    // With host "mailto" and port 8080 the result is "@mailto:8080/", which parses back to an
    // empty user name, that host and that port.
    if (!mailto && Protocol.isEmpty() && Username.isEmpty() && colon >= 0
        && TextScan::equalsIgnoringCase(QByteArrayView(host).first(colon), "mailto"))
        out += '@';
    out += host;

    const QByteArray path = ServerPath.trimmed();
    // An empty path is written as "/", so "host" and "host/" give the same text, and a query has a
    // slash before it.
    if (!path.isEmpty())
        out += path;
    else if (!mailto)
        out += '/';

    if (!Arguments.isEmpty()) {
        out += '?';
        for (qsizetype i = 0; i < Arguments.size(); ++i) {
            if (i > 0)
                out += '&';
            out += Helpers::urlEncodeOnce(Arguments[i]);
        }
    }
    if (!Fragment.isEmpty())
        out += '#' + Fragment;
    return out;
}

// Removes trailing blank segments and then one real one: "/a/b/" and "/a/b" both give "/a", while
// "/a" and "/" give "/". Only the path is carried over; the result has no scheme, host or
// arguments.
URI URI::parent() const
{
    QList<QByteArray> segments = ServerPath.split('/');
    while (!segments.isEmpty()) {
        const bool blank = segments.last().trimmed().isEmpty();
        segments.removeLast();
        if (!blank)
            break;
    }
    QByteArray text = segments.join('/').trimmed();
    if (text.isEmpty())
        text = "/";
    return URI(text);
}

} // namespace HTTP
