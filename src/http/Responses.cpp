// The shared response builders of the HTTP server.
#include "http/Responses.h"
#include "http/LaterResponse.h"

#include "http/FileBody.h"
#include "http/HTTP.h"
#include "http/Helpers.h"

#include "core/HtmlEscape.h"
#include "core/ZNTException.h"

#include <QDate>
#include <QHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTime>
#include <QTimeZone>

namespace HTTP {

namespace Responses {

namespace {

// 710 bytes; lines end with LF alone and the last has none.
const char kErrorTemplate[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
    "<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\n"
    "<title>%HTTPERROR%</title>\n"
    "<style type=\"text/css\">\n"
    "<!--\n"
    "body,td,th {\n"
    "\tfont-family: Arial, Helvetica, sans-serif;\n"
    "\tfont-size: medium;\n"
    "}\n"
    "a:link {\n"
    "\tcolor: #0000FF;\n"
    "\ttext-decoration: none;\n"
    "}\n"
    "a:visited {\n"
    "\ttext-decoration: none;\n"
    "\tcolor: #990000;\n"
    "}\n"
    "a:hover {\n"
    "\ttext-decoration: underline;\n"
    "\tcolor: #009966;\n"
    "}\n"
    "a:active {\n"
    "\ttext-decoration: none;\n"
    "\tcolor: #FF0000;\n"
    "}\n"
    "-->\n"
    "</style></head>\n"
    "\n"
    "<body>\n"
    "<h1>%HTTPERROR%</h1>\n"
    "<p>%DOCUMENT%</p>\n"
    "<hr />\n"
    "<p>%SIGNATURE%</p>\n"
    "</body>\n"
    "</html>";

// Request details are bytes of any kind: read as Latin-1 (the page's own
// encoding) so that escaping keeps every byte.
QByteArray escaped(const QByteArray& detail)
{
    return htmlEscaped(QString::fromLatin1(detail)).toLatin1();
}

QByteArray detailText(qint64 code, const QByteArray& detail)
{
    const QByteArray d = escaped(detail);
    switch (code) {
    case 301:
    case 302:
        return "The requested resource has moved. <a href=\"" + d
            + "\">Click here</a> if you are not automatically redirected.";
    case 400:
        return "The server  did not understand your request.";
    case 401:
    case 403:
        return "Permission to access '" + d + "' is denied.";
    case 404:
        return "The requested file, '" + d + "', was not found on this server. ";
    case 405:
        return "The specified HTTP request method '" + d + "', is not allowed for this resource. ";
    case 406:
        return "Your browser did not specify an acceptable Content-Type that was compatible with the data "
               "requested.";
    case 410:
        return "The requested file, '" + d + "', is no longer available.";
    case 416:
        return "The resource does not contain the requested range.";
    case 418:
        return "This server is a teapot, and a teapot does not brew coffee, however politely asked.";
    case 451:
        return "The requested file, '" + d + "', is unavailable for legal reasons.";
    case 500:
        return "An error ocurred while processing your request. We apologize for any inconvenience. </p><p>" + d
            + "</p>";
    case 501:
        return "Your browser has made a request  (verb: '" + d
            + "') of this server which, while perhaps valid, is not implemented by this server.";
    case 505:
        return "Your browser specified an HTTP version (" + d
            + ") that is not supported by this server. This server supports HTTP 1.0 and HTTP 1.1.";
    default:
        return "An HTTP error of the type specified above has occurred. No further information is available.";
    }
}

bool mayCarryContent(qint64 code)
{
    return !(code >= 100 && code < 200) && code != 204 && code != 304;
}

QDateTime freshExpiry()
{
    return QDateTime::currentDateTimeUtc().addSecs(601);
}

// Bodies up to this size are read at once and held: they go out in the
// answer's one write (and may be cached). Larger ones are streamed from
// their file as the socket drains.
constexpr qint64 kHeldBodyBytes = 64 * 1024;

using Span = ByteRange::Span;

// The part that start and end (an end of -1 meaning the total) ask for, or
// nothing when the 416 answer is due.
QList<Span> checkedRange(qint64 total, qint64 start, qint64 end)
{
    if (end == -1)
        end = total;
    if (start < 0 || end < 0 || start > total || end > total)
        return {};
    // No byte to send: only the whole of an empty resource is an answer.
    if (start < end || (start == 0 && total == 0))
        return {{start, end}};
    return {};
}

std::shared_ptr<Response> unsatisfiable(qint64 total)
{
    auto response = getErrorResponse(416, QByteArray());
    response->setHeader("Content-Range", "bytes */" + QByteArray::number(total));
    return response;
}

QByteArray contentRange(const Span& span, qint64 total)
{
    return "bytes " + QByteArray::number(span.start) + '-' + QByteArray::number(span.end - 1) + '/'
        + QByteArray::number(total);
}

// A boundary that no part's bytes are likely to hold: 128 random bits.
QByteArray newBoundary()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// The body of a multipart/byteranges answer (RFC 9110, 14.6): each part's
// head (type and Content-Range) before its bytes, then the closing
// delimiter. The spans stand for the parts' bytes.
QList<FileBody::Piece> byteRangesLayout(const QList<Span>& spans, const QByteArray& type, qint64 total,
                                        const QByteArray& boundary)
{
    QList<FileBody::Piece> pieces;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        pieces.append({(i == 0 ? QByteArray() : CRLF()) + "--" + boundary + "\r\nContent-Type: " + type
                           + "\r\nContent-Range: " + contentRange(spans[i], total) + "\r\n\r\n",
                       {}});
        pieces.append({QByteArray(), spans[i]});
    }
    pieces.append({"\r\n--" + boundary + "--\r\n", {}});
    return pieces;
}

// Status, Content-Length, Content-Range or the multipart boundary, and the
// expiry, once the body is in place.
void finishParts(Response& response, const QList<Span>& spans, qint64 total, const QByteArray& boundary)
{
    response.setHeader("Content-Length", QByteArray::number(response.bodySize()));
    if (spans.size() == 1 && spans[0].start == 0 && spans[0].end == total) {
        response.StatusCode = 200;
    } else {
        response.StatusCode = 206;
        if (spans.size() == 1)
            response.setHeader("Content-Range", contentRange(spans[0], total));
        else
            response.RangeBoundary = boundary;
    }
    response.setExpires(freshExpiry());
}

// The answer for parts of bytes in memory; 416 when there is none.
std::shared_ptr<Response> dataAnswer(const QByteArray& data, const QByteArray& mimeType, const QList<Span>& spans)
{
    if (spans.isEmpty())
        return unsatisfiable(data.size());
    auto response = getNewResponse();
    const ContentType type(mimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : mimeType);
    response->setMIMEType(type);
    QByteArray boundary;
    if (spans.size() == 1) {
        response->MessageBody = data.mid(spans[0].start, spans[0].end - spans[0].start);
    } else {
        boundary = newBoundary();
        for (const FileBody::Piece& piece : byteRangesLayout(spans, type.toString(), data.size(), boundary))
            response->MessageBody.append(piece.bytes.isEmpty()
                                             ? QByteArrayView(data).sliced(piece.span.start,
                                                                           piece.span.end - piece.span.start)
                                             : QByteArrayView(piece.bytes));
    }
    finishParts(*response, spans, data.size(), boundary);
    return response;
}

// Whether an If-Range value names the file as it is now: its strong entity
// tag, or exactly its modification date (RFC 9110, 13.1.5). A date is a
// strong validator only once its second is over: a file changed within the
// current second could change again unseen under the same date.
bool ifRangeHolds(const QByteArray& value, const FileBody::Identity& file)
{
    const QByteArray v = value.trimmed();
    if (v.startsWith('"') || v.startsWith("W/"))
        return Helpers::entityTagListHas(v, file.entityTag, true);
    const QDateTime date = dateString(QByteArrayView(v));
    if (!date.isValid() || !file.modified.isValid())
        return false;
    const qint64 modified = file.modified.toSecsSinceEpoch();
    return date.toSecsSinceEpoch() == modified && QDateTime::currentSecsSinceEpoch() > modified;
}

using SpanChoice = std::function<QList<Span>(const FileBody::Identity&)>;

// The file opened for an answer; throws when it cannot be read.
std::shared_ptr<FileBody> openedFile(const FolderItem& file)
{
    QString error;
    std::shared_ptr<FileBody> body = FileBody::open(file.path(), &error);
    if (!body)
        throw ZNTCoreLib::ZNTException(-1, error);
    return body;
}

// The parts of a file that a request asks for: its "Range", unless an
// "If-Range" names another version of the file.
SpanChoice requestedSpans(const Request& request)
{
    return [&request](const FileBody::Identity& id) {
        // A range of a file that has changed since the client's copy would
        // splice two versions: the whole file instead.
        if (request.hasHeader("If-Range") && !ifRangeHolds(request.getHeader("If-Range"), id))
            return ByteRange().spans(id.size);
        return request.byteRange().spans(id.size);
    };
}

// The answer for parts of an open file (typed by `name`), chosen by `select`
// from its size now; 416 when none. Small bodies are read at once, larger
// ones streamed. Carries the file's entity tag and date.
std::shared_ptr<Response> fileAnswer(const std::shared_ptr<FileBody>& body, const QString& name,
                                     const QByteArray& path, const SpanChoice& select)
{
    QString error;
    const FileBody::Identity identity = body->identity();
    const QList<Span> spans = select(identity);
    if (spans.isEmpty())
        return unsatisfiable(identity.size);

    auto response = getNewResponse();
    const ContentType type = ContentType::getType(name);
    response->setMIMEType(type);
    response->Path = URI(path);
    QByteArray boundary;
    if (spans.size() == 1) {
        body->appendSpan(spans[0]);
    } else {
        boundary = newBoundary();
        for (const FileBody::Piece& piece : byteRangesLayout(spans, type.toString(), identity.size, boundary)) {
            if (piece.bytes.isEmpty())
                body->appendSpan(piece.span);
            else
                body->appendBytes(piece.bytes);
        }
    }
    if (body->size() <= kHeldBodyBytes) {
        if (!body->readAll(&response->MessageBody, &error))
            throw ZNTCoreLib::ZNTException(-1, error);
    } else {
        response->StreamedBody = body;
    }
    finishParts(*response, spans, identity.size, boundary);
    response->setHeader("ETag", identity.entityTag);
    response->setHeader("Last-Modified", dateString(identity.modified));
    return response;
}

} // namespace

QByteArray signature()
{
    return QByteArrayLiteral("Quillserve/1.0 (Mac OS X)");
}

QDateTime pastExpiry()
{
    // 31 December 1999, 23:59:59 taken at an offset of -10000 hours: a date
    // well in the past, kept as clients have always seen it.
    return QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()).addSecs(10000LL * 3600);
}

QByteArray errorPage(qint64 code, const QByteArray& detail)
{
    // The page of a code is the same but for its detail: its two parts
    // around the detail are made once per thread and code, and the detail
    // goes in last, so that nothing it holds is taken for a marker.
    struct Parts {
        QByteArray before;
        QByteArray after;
    };
    thread_local QHash<qint64, Parts> made;
    auto it = made.find(code);
    if (it == made.end()) {
        QByteArray page(kErrorTemplate);
        page.replace("%HTTPERROR%", replyString(code));
        page.replace("%SIGNATURE%", QByteArray("<em>Powered By " + signature() + "</em><br />"));
        const qsizetype at = page.indexOf("%DOCUMENT%");
        it = made.insert(code, Parts{page.left(at), page.mid(at + qsizetype(sizeof "%DOCUMENT%") - 1)});
    }
    const QByteArray text = detailText(code, detail);
    QByteArray page;
    page.reserve(it->before.size() + text.size() + it->after.size());
    page.append(it->before).append(text).append(it->after);
    return page;
}

std::shared_ptr<Response> getNewResponse(const QByteArray& text)
{
    return std::make_shared<Response>(text);
}

std::shared_ptr<Response> getErrorResponse(qint64 code, const QByteArray& detail)
{
    auto response = getNewResponse();
    response->StatusCode = code;
    if (mayCarryContent(code)) {
        const QByteArray page = errorPage(code, detail);
        response->setHeader("Content-Length", QByteArray::number(page.size()));
        response->MessageBody = page;
    }
    // The type and the date in the past, read and written once.
    static const ContentType html(QByteArrayLiteral("text/html"));
    static const QByteArray past = dateString(pastExpiry());
    response->setMIMEType(html);
    response->setHeader("Expires", past);
    return response;
}

std::shared_ptr<Response> getRedirectResponse(const QByteArray& path, const QByteArray& location)
{
    auto response = getNewResponse();
    response->StatusCode = 302;
    response->Path = URI(path);
    response->setHeader("Location", location);
    response->setExpires(pastExpiry());
    response->MessageBody = errorPage(302, location);
    response->setMIMEType(ContentType("text/html"));
    return response;
}

std::shared_ptr<Response> getDataResponse(const QByteArray& data, const QByteArray& mimeType,
                                                      qint64 start, qint64 end)
{
    return dataAnswer(data, mimeType, checkedRange(data.size(), start, end));
}

std::shared_ptr<Response> getDataResponse(const QByteArray& data, const QByteArray& mimeType,
                                                      const ByteRange& range)
{
    return dataAnswer(data, mimeType, range.spans(data.size()));
}

std::shared_ptr<Response> getFileResponse(const FolderItem& file, const QByteArray& path,
                                                      qint64 start, qint64 end)
{
    if (file.isNull() || !file.isFile())
        return nullptr;
    return fileAnswer(openedFile(file), file.name(), path,
                      [&](const FileBody::Identity& id) { return checkedRange(id.size, start, end); });
}

std::shared_ptr<Response> getFileResponse(const FolderItem& file, const QByteArray& path,
                                                      const ByteRange& range)
{
    if (file.isNull() || !file.isFile())
        return nullptr;
    return fileAnswer(openedFile(file), file.name(), path,
                      [&](const FileBody::Identity& id) { return range.spans(id.size); });
}

std::shared_ptr<Response> getFileResponse(const FolderItem& file, const Request& request)
{
    if (file.isNull() || !file.isFile())
        return nullptr;
    return fileAnswer(openedFile(file), file.name(), request.Path ? request.Path->ServerPath : QByteArray(),
                      requestedSpans(request));
}

std::shared_ptr<Response> getFileInFolderResponse(const QString& folder, const QString& file,
                                                              const Request& request)
{
    QString error;
    const std::shared_ptr<FileBody> body = FileBody::openInFolder(folder, file, &error);
    if (!body) {
        if (error.isEmpty())
            return nullptr;
        throw ZNTCoreLib::ZNTException(-1, error);
    }
    return fileAnswer(body, QFileInfo(file).fileName(), request.Path ? request.Path->ServerPath : QByteArray(),
                      requestedSpans(request));
}

std::shared_ptr<Response> laterResponse(std::shared_ptr<LaterResponse> later)
{
    auto response = std::make_shared<Response>();
    response->Later = std::move(later);
    return response;
}

std::shared_ptr<Response> virtualResponse(const QByteArray& path)
{
    auto response = getNewResponse();
    response->StatusCode = 200;
    response->Path = URI(path);
    return response;
}

} // namespace Responses

} // namespace HTTP
