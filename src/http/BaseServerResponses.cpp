// The shared response builders of the HTTP server.
#include "http/BaseServer.h"

#include "http/HTTP.h"

#include "core/HtmlEscape.h"
#include "core/ZNTException.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <QTimeZone>

namespace HTTP {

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

// Builds the HTML fragment that errorPage puts in place of %DOCUMENT%. The detail means something
// different per code: a link target for 301 and 302, a file or path for 404, a verb for 405 and
// 501, a version for 505. It is escaped once, up front, so each branch has to insert d and not the
// raw detail.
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
    // The text points to the heading above it, which errorPage fills from replyString(code). The
    // detail is dropped here, so a code whose detail should be shown needs a case of its own.
    default:
        return "An HTTP error of the type specified above has occurred. No further information is available.";
    }
}

// Has to name the same codes as carriesNoBody on the sending side: p_finishBody clears the body
// and Content-Length for those, so a page built for one of them would be thrown away.
bool mayCarryContent(qint64 code)
{
    return !(code >= 100 && code < 200) && code != 204 && code != 304;
}

QDateTime freshExpiry()
{
    return QDateTime::currentDateTimeUtc().addSecs(601);
}

// The offsets a range asks for in a resource of `total` bytes; false when
// the 416 answer is due.
bool checkedRange(qint64 total, qint64 start, qint64* end)
{
    // An end of -1 means "up to the last byte". The resolved value is written back through the
    // pointer, because the callers go on to compute end - start and the headers from it.
    if (*end == -1)
        *end = total;
    // The end is exclusive, so it may equal total. With total 100, start 90 and end 100 pass,
    // while start 100 with end -1 becomes 100 to 100, gets through this test and is refused by the
    // next one as holding no byte.
    if (start < 0 || *end < 0 || start > total || *end > total)
        return false;
    // No byte to send: only the whole of an empty resource is an answer.
    return start < *end || (start == 0 && total == 0);
}

std::shared_ptr<Response> unsatisfiable(qint64 total)
{
    auto response = BaseServer::getErrorResponse(416, QByteArray());
    response->setHeader("Content-Range", "bytes */" + QByteArray::number(total));
    return response;
}

// Status, Content-Length and Content-Range once the body is in place.
void finishRange(Response& response, qint64 start, qint64 end, qint64 total)
{
    // Measured from the body itself, so the caller must have set MessageBody before calling.
    response.setHeader("Content-Length", QByteArray::number(response.MessageBody.size()));
    if (start == 0 && end == total) {
        response.StatusCode = 200;
    } else {
        // The header names the last byte inclusively, hence end - 1: start 10 and end 20 of 100
        // give a length of 10 and "bytes 10-19/100". An empty range never gets here, since
        // checkedRange lets one through only for an empty resource, which takes the 200 branch.
        response.StatusCode = 206;
        response.setHeader("Content-Range", "bytes " + QByteArray::number(start) + '-' + QByteArray::number(end - 1)
                                                + '/' + QByteArray::number(total));
    }
    response.setExpires(freshExpiry());
}

} // namespace

QByteArray BaseServer::signature()
{
    return QByteArrayLiteral("Quillserve/1.0 (Mac OS X)");
}

// 10000 hours are 416 days and 16 hours, so the result is 20 February 2001, 15:59:59 UTC.
QDateTime BaseServer::pastExpiry()
{
    // 31 December 1999, 23:59:59 taken at an offset of -10000 hours: a date
    // well in the past, kept as clients have always seen it.
    return QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()).addSecs(10000LL * 3600);
}

QByteArray BaseServer::errorPage(qint64 code, const QByteArray& detail)
{
    // The detail goes in last, so that nothing it holds is taken for a marker.
    QByteArray page(kErrorTemplate);
    // Replaces every occurrence, and the template has two: the title and the heading.
    page.replace("%HTTPERROR%", replyString(code));
    page.replace("%SIGNATURE%", QByteArray("<em>Powered By " + signature() + "</em><br />"));
    page.replace("%DOCUMENT%", detailText(code, detail));
    return page;
}

std::shared_ptr<Response> BaseServer::getNewResponse(const QByteArray& text)
{
    return std::make_shared<Response>(text);
}

std::shared_ptr<Response> BaseServer::getErrorResponse(qint64 code, const QByteArray& detail)
{
    auto response = getNewResponse();
    response->StatusCode = code;
    // For a code without content neither body nor length is set; the type and the expiry below are
    // set either way.
    if (mayCarryContent(code)) {
        const QByteArray page = errorPage(code, detail);
        response->setHeader("Content-Length", QByteArray::number(page.size()));
        response->MessageBody = page;
    }
    response->setMIMEType(ContentType("text/html"));
    response->setExpires(pastExpiry());
    return response;
}

std::shared_ptr<Response> BaseServer::getRedirectResponse(const QByteArray& path, const QByteArray& location)
{
    auto response = getNewResponse();
    response->StatusCode = 302;
    response->Path = URI(path);
    response->setHeader("Location", location);
    response->setExpires(pastExpiry());
    // The page repeats the target as a link for clients that don't follow the header. No
    // Content-Length is set here; p_finishBody adds it when the response is sent.
    response->MessageBody = errorPage(302, location);
    response->setMIMEType(ContentType("text/html"));
    return response;
}

// Serves bytes start up to but not including end, with -1 for the rest of the data. A range that
// can't be met yields the 416 response, not null.
std::shared_ptr<Response> BaseServer::getDataResponse(const QByteArray& data, const QByteArray& mimeType,
                                                      qint64 start, qint64 end)
{
    const qint64 total = data.size();
    if (!checkedRange(total, start, &end))
        return unsatisfiable(total);
    auto response = getNewResponse();
    response->MessageBody = data.mid(start, end - start);
    response->setMIMEType(ContentType(mimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : mimeType));
    // Comes last because it takes the length from the body and picks 200 or 206 from the resolved
    // end.
    finishRange(*response, start, end, total);
    return response;
}

std::shared_ptr<Response> BaseServer::getDataResponse(const QByteArray& data, const QByteArray& mimeType,
                                                      const ByteRange& range)
{
    qint64 start = 0;
    qint64 end = 0;
    if (!range.resolve(data.size(), &start, &end))
        return unsatisfiable(data.size());
    return getDataResponse(data, mimeType, start, end);
}

// Has four outcomes a caller must expect: null when there is no such file, a 416 for a bad range,
// an exception when reading fails, and otherwise the filled response. The whole range is read into
// memory.
std::shared_ptr<Response> BaseServer::getFileResponse(const FolderItem& file, const QByteArray& path,
                                                      qint64 start, qint64 end)
{
    if (file.isNull() || !file.isFile())
        return nullptr;
    const qint64 total = file.size();
    if (!checkedRange(total, start, &end))
        return unsatisfiable(total);

    QFile in(file.path());
    const bool opened = in.open(QIODevice::ReadOnly) && in.seek(start);
    const QByteArray body = opened ? in.read(end - start) : QByteArray();
    // The size was taken before the file was opened, so the file may have shrunk since. A short
    // read counts as failure; otherwise a cut body would go out under a Content-Range promising
    // more, or as a complete 200. An empty file passes, as zero bytes are asked for and read.
    if (!opened || body.size() != end - start) {
        // A short read at the end of the file sets no error in QFile, so the general message below
        // stands in for it.
        QString message = in.error() == QFileDevice::NoError ? QString() : in.errorString();
        if (message.trimmed().isEmpty())
            message = QStringLiteral("The file could not be opened for reading.");
        throw ZNTCoreLib::ZNTException(-1, message);
    }

    auto response = getNewResponse();
    response->MessageBody = body;
    // The type is chosen from the file's name, not from its content or the requested path.
    response->setMIMEType(ContentType::getType(file.name()));
    response->Path = URI(path);
    finishRange(*response, start, end, total);
    return response;
}

std::shared_ptr<Response> BaseServer::getFileResponse(const FolderItem& file, const QByteArray& path,
                                                      const ByteRange& range)
{
    // Tested here as well as in the overload, because the size is needed to resolve the range
    // first.
    if (file.isNull() || !file.isFile())
        return nullptr;
    qint64 start = 0;
    qint64 end = 0;
    if (!range.resolve(file.size(), &start, &end))
        return unsatisfiable(file.size());
    // The overload asks for the size again and checks the offsets against it, so a file found
    // smaller by then is answered with 416.
    return getFileResponse(file, path, start, end);
}

// Sets only the status and the path; body, type and expiry are left to the caller.
std::shared_ptr<Response> BaseServer::virtualResponse(const QByteArray& path)
{
    auto response = getNewResponse();
    response->StatusCode = 200;
    response->Path = URI(path);
    return response;
}

} // namespace HTTP
