#include "http/Response.h"

#include "http/FileBody.h"
#include "http/TextScan.h"

namespace HTTP {

Response::Response(const QByteArray& text)
{
    QByteArray head;
    const qsizetype blank = text.indexOf("\r\n\r\n");
    if (blank < 0) {
        MessageBody = text;
    } else {
        MessageBody = text.mid(blank + 4);
        head = text.left(blank).trimmed();
    }

    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray statusLine = lineEnd < 0 ? head : head.left(lineEnd);
    setHeaders(Headers(lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2)));

    const QList<QByteArray> fields = statusLine.split(' ');
    const QByteArray firstWord = fields[0].trimmed();
    setMethodName(firstWord); // a status line names no method: InvalidMethod and "HTTP/1.1"

    QByteArray version = firstWord;
    if (TextScan::startsWithIgnoringCase(version, "HTTP/"))
        version = version.mid(5);
    double value = 0;
    ProtocolVersion = TextScan::leadingNumber(version, &value) ? float(value) : 0;
    StatusCode = TextScan::leadingInteger(fields.value(1));
}

qint64 Response::bodySize() const
{
    return MessageBody.size() + (StreamedBody ? StreamedBody->size() : 0);
}

QByteArray Response::contentTypeText() const
{
    if (RangeBoundary.isEmpty())
        return HTTPMessage::contentTypeText();
    return "multipart/byteranges; boundary=" + RangeBoundary;
}

QByteArray Response::toString()
{
    const QByteArray statusLine = replyString(StatusCode) + CRLF();
    return HTTPMessage::toString(false, statusLine);
}

QByteArray Response::headString()
{
    const QByteArray statusLine = replyString(StatusCode) + CRLF();
    return HTTPMessage::toString(true, statusLine);
}

} // namespace HTTP
