#include "http/RequestFraming.h"

#include "http/TextScan.h"

#include <QList>

namespace HTTP {

namespace {

// A Host value: empty (a target without authority), or uri-host with an
// optional port: registered-name characters, percent escapes, or an IP
// literal in brackets (RFC 3986, 3.2.2).
bool isHostValue(QByteArrayView value)
{
    for (char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            continue;
        switch (c) {
        case '-': case '.': case '_': case '~': case '%': case '!': case '$': case '&': case '\'':
        case '(': case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '[': case ']':
            continue;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

qsizetype RequestFraming::headLength(QByteArrayView in, qsizetype from, qsizetype* resume)
{
    // The head ends at an LF whose line is empty: the byte before it is an
    // LF, or a CR after an LF.
    for (qsizetype at = in.indexOf('\n', from); at >= 0; at = in.indexOf('\n', at + 1)) {
        if ((at >= 1 && in[at - 1] == '\n') || (at >= 2 && in[at - 1] == '\r' && in[at - 2] == '\n')) {
            *resume = 0;
            return at + 1;
        }
    }
    *resume = qMax<qsizetype>(0, in.size() - 2);
    return -1;
}

QByteArray RequestFraming::withCrLf(const QByteArray& head)
{
    qsizetype bare = 0;
    for (qsizetype at = head.indexOf('\n'); at >= 0; at = head.indexOf('\n', at + 1))
        bare += at == 0 || head[at - 1] != '\r';
    if (bare == 0)
        return head;
    QByteArray out;
    out.reserve(head.size() + bare);
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r'))
            out += '\r';
        out += head[i];
    }
    return out;
}

RequestFraming RequestFraming::read(const QByteArray& head, const ServerLimits& limits)
{
    RequestFraming framing;
    auto fail = [&framing](qint64 status) {
        framing.errorStatus = status;
        return framing;
    };

    // Blank lines before the request line are allowed and skipped.
    qsizetype pos = 0;
    while (QByteArrayView(head).sliced(pos).startsWith("\r\n"))
        pos += 2;
    const qsizetype lineEnd = TextScan::indexOfCrLf(head, pos);
    if (lineEnd < 0)
        return fail(400);
    if (lineEnd - pos > limits.maxRequestLineBytes)
        return fail(414);
    const bool http11 = QByteArrayView(head).sliced(pos, lineEnd - pos).trimmed().endsWith("HTTP/1.1");
    // A NUL, or a CR that ends no line, makes the head mean different things
    // to different readers: refused, never passed on.
    if (head.contains('\0'))
        return fail(400);
    for (qsizetype cr = head.indexOf('\r'); cr >= 0; cr = head.indexOf('\r', cr + 1)) {
        if (cr + 1 >= head.size() || head[cr + 1] != '\n')
            return fail(400);
    }

    int lines = 0;
    int lengthLines = 0;
    QByteArray lengthValue;
    QList<QByteArray> codings;
    bool hasTransferEncoding = false;
    int hostLines = 0;
    bool hostValid = true;
    qsizetype start = lineEnd + 2;
    for (;;) {
        const qsizetype end = TextScan::indexOfCrLf(head, start);
        if (end < 0 || end == start)
            break; // the empty line that ends the head
        if (++lines > limits.maxHeaderLines)
            return fail(431);
        const QByteArrayView line = QByteArrayView(head).sliced(start, end - start);
        start = end + 2;
        // No folded lines, no blank between the name and the colon: either
        // could hide a header from one reader and show it to another.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !TextScan::isToken(line.first(colon)))
            return fail(400);
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = TextScan::trimmedBlanksView(line.sliced(colon + 1));
        if (TextScan::equalsIgnoringCase(name, "Content-Length")) {
            ++lengthLines;
            lengthValue = value.toByteArray();
        } else if (TextScan::equalsIgnoringCase(name, "Transfer-Encoding")) {
            hasTransferEncoding = true;
            for (const QByteArray& coding : value.toByteArray().split(','))
                codings.append(TextScan::trimmedBlanks(coding).toLower());
        } else if (TextScan::equalsIgnoringCase(name, "Host")) {
            ++hostLines;
            hostValid = hostValid && isHostValue(value);
        } else if (TextScan::equalsIgnoringCase(name, "Expect")) {
            framing.expectContinue = http11 && TextScan::equalsIgnoringCase(value, "100-continue");
        }
    }

    // Exactly one Host: two could route the request one way here and
    // another way behind us; HTTP/1.1 requires one (RFC 9112, 3.2).
    if (hostLines > 1 || !hostValid || (hostLines == 0 && http11))
        return fail(400);

    if (hasTransferEncoding) {
        if (lengthLines > 0)
            return fail(400);
        codings.removeAll(QByteArray());
        if (codings != QList<QByteArray>{"chunked"})
            return fail(501);
        if (limits.maxBodyBytes <= 0)
            return fail(413);                    // no body taken: refused before a byte of it
        framing.body = Body::Chunked;
    } else if (lengthLines > 0) {
        if (lengthLines > 1 || !TextScan::isDigits(lengthValue) || lengthValue.size() > 18)
            return fail(400);
        framing.contentLength = TextScan::leadingInteger(lengthValue);
        if (framing.contentLength > limits.maxBodyBytes)
            return fail(413);
        framing.body = framing.contentLength > 0 ? Body::Length : Body::None;
    }
    if (framing.body == Body::None)
        framing.expectContinue = false;
    return framing;
}

} // namespace HTTP
