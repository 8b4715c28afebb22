#include "http/RequestFraming.h"

#include "http/TextScan.h"

#include <QList>

namespace HTTP {

namespace {

QByteArray trimmedBlanks(QByteArrayView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(start, end - start).toByteArray();
}

} // namespace

RequestFraming RequestFraming::read(const QByteArray& head, const ServerLimits& limits)
{
    RequestFraming framing;
    auto fail = [&framing](qint64 status) {
        framing.errorStatus = status;
        return framing;
    };

    // Blank lines before the request line are allowed and skipped.
    qsizetype pos = 0;
    while (head.mid(pos, 2) == "\r\n")
        pos += 2;
    const qsizetype lineEnd = head.indexOf("\r\n", pos);
    if (lineEnd < 0)
        return fail(400);
    if (lineEnd - pos > limits.maxRequestLineBytes)
        return fail(414);
    const bool http11 = head.mid(pos, lineEnd - pos).trimmed().endsWith("HTTP/1.1");

    int lines = 0;
    int lengthLines = 0;
    QByteArray lengthValue;
    QList<QByteArray> codings;
    bool hasTransferEncoding = false;
    qsizetype start = lineEnd + 2;
    for (;;) {
        const qsizetype end = head.indexOf("\r\n", start);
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
        const QByteArray value = trimmedBlanks(line.sliced(colon + 1));
        if (TextScan::equalsIgnoringCase(name, "Content-Length")) {
            ++lengthLines;
            lengthValue = value;
        } else if (TextScan::equalsIgnoringCase(name, "Transfer-Encoding")) {
            hasTransferEncoding = true;
            for (const QByteArray& coding : value.split(','))
                codings.append(trimmedBlanks(coding).toLower());
        } else if (TextScan::equalsIgnoringCase(name, "Expect")) {
            framing.expectContinue = http11 && TextScan::equalsIgnoringCase(value, "100-continue");
        }
    }

    if (hasTransferEncoding) {
        if (lengthLines > 0)
            return fail(400);
        codings.removeAll(QByteArray());
        if (codings != QList<QByteArray>{"chunked"})
            return fail(501);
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
