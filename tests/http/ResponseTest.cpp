// Responses parsed and written byte for byte, the response builders with
// their error pages and ranges, and the compression step.
#include "http/BaseServer.h"
#include "http/Helpers.h"
#include "http/Response.h"

#include "core/ZNTException.h"

#include "support/TestSupport.h"

#include "PrintBytes.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace HTTP;

namespace {

// Builds responses from text or through the Responses builders and compares fields, headers and
// whole output with bytes spelled out here. Error pages are checked in two stages: the ErrorPage
// tests hold errorPage against pageFor, a hand-made copy of the page, and the Builders tests then
// use errorPage itself as the expected body. Headers are compared in the order they are written,
// so a change of order fails a test even when the values are right. Where a builder picks an
// Expires value relative to the clock, the test either allows a second of drift or overwrites the
// header with kPast before comparing bytes.
const QByteArray kPast = "Tue, 20 Feb 2001 15:59:59 GMT";

// The error page as it must go out, built from the template text by hand.
QByteArray pageFor(const QByteArray& statusLine, const QByteArray& document)
{
    // The status line goes in twice, as title and as heading, and the document text goes in as it
    // stands. Nothing is escaped here, so a caller expecting escaped output has to pass text that
    // already holds the entities.
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\n"
           "<title>" + statusLine + "</title>\n<style type=\"text/css\">\n<!--\n"
           "body,td,th {\n\tfont-family: Arial, Helvetica, sans-serif;\n\tfont-size: medium;\n}\n"
           "a:link {\n\tcolor: #0000FF;\n\ttext-decoration: none;\n}\n"
           "a:visited {\n\ttext-decoration: none;\n\tcolor: #990000;\n}\n"
           "a:hover {\n\ttext-decoration: underline;\n\tcolor: #009966;\n}\n"
           "a:active {\n\ttext-decoration: none;\n\tcolor: #FF0000;\n}\n"
           "-->\n</style></head>\n\n<body>\n<h1>" + statusLine + "</h1>\n<p>" + document + "</p>\n<hr />\n"
           "<p><em>Powered By Quillserve/1.0 (Mac OS X)</em><br /></p>\n</body>\n</html>";
}

} // namespace

TEST(ResponseText, ParsesAResponse)
{
    // Only the first blank line ends the head; the later one stays in the body. The first word of
    // the status line is kept as the method name, although it maps to no known method.
    const Response r("HTTP/1.1 200 OK\r\nServer: a\r\nSet-Cookie: id=1\r\n\r\nbody\r\n\r\nmore");
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_FLOAT_EQ(r.ProtocolVersion, 1.1f);
    EXPECT_EQ(r.method(), RequestMethod::InvalidMethod);
    EXPECT_EQ(r.methodName(), QByteArray("HTTP/1.1"));
    EXPECT_EQ(r.getHeader("Server"), QByteArray("a"));
    EXPECT_EQ(r.getCookie("id"), QByteArray("1"));
    EXPECT_EQ(r.MessageBody, QByteArray("body\r\n\r\nmore"));

    // Without a blank line there is no head to parse, so the whole text becomes the body and the
    // status stays 0.
    const Response noHead("just text");
    EXPECT_EQ(noHead.StatusCode, 0);
    EXPECT_EQ(noHead.MessageBody, QByteArray("just text"));
    EXPECT_EQ(noHead.headers().count(), 0);

    // A second space before the code leaves the status at 0; the parser does not skip over extra
    // blanks.
    EXPECT_EQ(Response("HTTP/1.1  200 OK\r\n\r\n").StatusCode, 0);

    const Response fresh;
    EXPECT_EQ(fresh.StatusCode, 0);
    EXPECT_TRUE(fresh.Compressible);
    EXPECT_FLOAT_EQ(fresh.ProtocolVersion, 0);
    EXPECT_EQ(fresh.method(), RequestMethod::InvalidMethod);
    EXPECT_TRUE(fresh.methodName().isEmpty());
}

TEST(ResponseText, WrittenByteForByte)
{
    Response r;
    r.StatusCode = 404;
    r.setMIMEType(ContentType("text/html"));
    r.MessageBody = "x";
    EXPECT_EQ(r.toString(), QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\nx"));
    // Writing must be repeatable: the Content-Type put in by the first call has to be replaced by
    // the second, not added once more.
    EXPECT_EQ(r.toString(), QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\nx"));
    r.StatusCode = 200;
    EXPECT_EQ(r.statusMessage(), QByteArray("OK"));

    // The cookie is set before Content-Length and still comes out last, because cookies are
    // written behind the other headers.
    Cookie c("theme", "dark");
    c.Path = "/";
    r.headers().setCookie(-1, c);
    r.setHeader("Content-Length", "1");
    // Content-Type is set again on every write, so it moves behind later headers.
    EXPECT_EQ(r.toString(), QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Type: text/html\r\n"
                                       "Set-Cookie: theme=dark; path=/\r\n\r\nx"));
}

TEST(ErrorPage, TemplateAndDetails)
{
    EXPECT_EQ(Responses::errorPage(404, "/missing.html"),
              pageFor("HTTP/1.1 404 Not Found",
                      "The requested file, '/missing.html', was not found on this server. "));
    const QByteArray signatureLine = "<em>Powered By Quillserve/1.0 (Mac OS X)</em><br />";
    // Ties the hand-made copy to the length of the template. The markers stand in for the status
    // line and the document, and the written-out signature is swapped for the 11 characters of
    // %SIGNATURE%, which gives 710. A slip in pageFor's text that alters its length shows up here,
    // apart from the page comparisons.
    EXPECT_EQ(pageFor("%HTTPERROR%", "%DOCUMENT%").size() - signatureLine.size() + 11, 710);

    // The detail is used only by some codes: 400, 304 and 412 are given "x" and must not show it.
    // For 500 the detail becomes a second paragraph, so the expected text closes one p element and
    // opens another inside the pair that pageFor supplies. The double space in the 400 text and
    // the trailing spaces are part of the expected bytes.
    struct Row { qint64 code; const char* detail; const char* document; };
    const Row rows[] = {
        {401, "/p", "Permission to access '/p' is denied."},
        {403, "/p", "Permission to access '/p' is denied."},
        {400, "x", "The server  did not understand your request."},
        {405, "BREW", "The specified HTTP request method 'BREW', is not allowed for this resource. "},
        {416, "", "The resource does not contain the requested range."},
        {500, "boom", "An error ocurred while processing your request. We apologize for any inconvenience. "
                      "</p><p>boom</p>"},
        {505, "HTTP/2.0", "Your browser specified an HTTP version (HTTP/2.0) that is not supported by this server. "
                          "This server supports HTTP 1.0 and HTTP 1.1."},
        {304, "x", "An HTTP error of the type specified above has occurred. No further information is available."},
        {412, "x", "An HTTP error of the type specified above has occurred. No further information is available."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        // The status line comes from replyString here, so this row check covers the document text
        // and its place in the page; the wording of a status line is pinned where it is written
        // out, as for 404 above.
        EXPECT_EQ(Responses::errorPage(r.code, r.detail), pageFor(replyString(r.code), r.document));
    }
    EXPECT_TRUE(Responses::errorPage(599, "").contains("<title>HTTP/1.1 599 Unknown Status Code</title>"));
}

TEST(ErrorPage, EscapesEveryDetail)
{
    // Only the detail is escaped. The apostrophes around it belong to the template and stay plain,
    // while those inside it turn into &#39;.
    EXPECT_EQ(Responses::errorPage(404, "/<script>alert('x')</script>&"),
              pageFor("HTTP/1.1 404 Not Found", "The requested file, '/&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"
                                                "&amp;', was not found on this server. "));
    EXPECT_EQ(Responses::errorPage(501, "<b>"),
              pageFor("HTTP/1.1 501 Not Implemented", "Your browser has made a request  (verb: '&lt;b&gt;') of this "
                                                      "server which, while perhaps valid, is not implemented by this "
                                                      "server."));
    // For a redirect the detail lands inside an href attribute, so its double quotes must become
    // &quot;. A plain quote would end the attribute, and the rest would be read as further
    // attributes of the link.
    EXPECT_EQ(Responses::errorPage(302, "/x\" onmouseover=\"alert(1)"),
              pageFor("HTTP/1.1 302 Found", "The requested resource has moved. <a href=\"/x&quot; "
                                            "onmouseover=&quot;alert(1)\">Click here</a> if you are not "
                                            "automatically redirected."));
    // A marker inside a detail is text, not a marker.
    EXPECT_TRUE(Responses::errorPage(404, "%SIGNATURE%%HTTPERROR%").contains("'%SIGNATURE%%HTTPERROR%'"));
}

TEST(Builders, ErrorResponsesWrittenByteForByte)
{
    const QByteArray page404 = Responses::errorPage(404, "/a");
    EXPECT_EQ(Responses::getErrorResponse(404, "/a")->toString(),
              "HTTP/1.1 404 Not Found\r\nContent-Length: " + QByteArray::number(page404.size())
                  + "\r\nExpires: " + kPast + "\r\nContent-Type: text/html\r\n\r\n" + page404);

    // 304 carries no content at all.
    EXPECT_EQ(Responses::getErrorResponse(304, "")->toString(),
              "HTTP/1.1 304 Not Modified\r\nExpires: " + kPast + "\r\nContent-Type: text/html\r\n\r\n");

    // The builder gives 412 a full page with its length, unlike 304 above, which has neither body
    // nor Content-Length.
    const QByteArray page412 = Responses::errorPage(412, "");
    EXPECT_EQ(Responses::getErrorResponse(412, "")->toString(),
              "HTTP/1.1 412 Precondition Failed\r\nContent-Length: " + QByteArray::number(page412.size())
                  + "\r\nExpires: " + kPast + "\r\nContent-Type: text/html\r\n\r\n" + page412);

    const auto r500 = Responses::getErrorResponse(500, "");
    EXPECT_EQ(r500->StatusCode, 500);
    // The length is set by the builder and counts the body as built, so code that changes
    // MessageBody afterwards has to set the header again.
    EXPECT_EQ(r500->getHeader("Content-Length").toLongLong(), r500->MessageBody.size());
    EXPECT_TRUE(r500->Compressible);
    EXPECT_EQ(r500->method(), RequestMethod::InvalidMethod);
}

TEST(Builders, Redirect)
{
    // The first argument is the address that redirects and ends up in Path; the second is the
    // target, used for Location and for the link in the page.
    const auto r = Responses::getRedirectResponse("/home.html", "/library/index.html");
    EXPECT_EQ(r->StatusCode, 302);
    EXPECT_EQ(r->getHeader("Location"), QByteArray("/library/index.html"));
    // Unlike getErrorResponse, this builder leaves the length unset even though the page is there.
    EXPECT_FALSE(r->hasHeader("Content-Length"));
    EXPECT_EQ(r->expires(), Responses::pastExpiry());
    ASSERT_TRUE(r->Path.has_value());
    EXPECT_EQ(r->Path->toString(), QByteArray("/home.html"));
    EXPECT_TRUE(r->MessageBody.contains("<a href=\"/library/index.html\">Click here</a>"));
    EXPECT_TRUE(r->MessageBody.contains("<title>HTTP/1.1 302 Found</title>"));
    EXPECT_EQ(r->mimeType().toString(), QByteArray("text/html"));

    // A target with a line break would start a header of its own when written, so Location is
    // dropped altogether rather than shortened. Only the part before the first blank line is
    // searched, since the page below may show the address as text.
    const auto injected = Responses::getRedirectResponse("/a", "/b\r\nSet-Cookie: evil=1");
    EXPECT_FALSE(injected->hasHeader("Location"));
    const QByteArray text = injected->toString();
    EXPECT_FALSE(text.left(text.indexOf("\r\n\r\n")).contains("Set-Cookie"));
}

TEST(Builders, DataRanges)
{
    const QByteArray data = "0123456789";
    struct Row { const char* why; qint64 start; qint64 end; qint64 status; const char* body; const char* range; };
    // Start counts from 0 and end is the first byte left out, with -1 meaning up to the end;
    // Content-Range names the last byte included. So 2 and 5 select "234" and are reported as
    // 2-4/10. A selection covering everything is a plain 200 without Content-Range. An end of 11
    // for 10 bytes is refused, not cut back to 10, and -2 has no special meaning.
    const Row rows[] = {
        {"whole by -1", 0, -1, 200, "0123456789", ""},
        {"whole by length", 0, 10, 200, "0123456789", ""},
        {"middle", 2, 5, 206, "234", "bytes 2-4/10"},
        {"tail", 7, -1, 206, "789", "bytes 7-9/10"},
        {"past the end", 0, 11, 416, "", "bytes */10"},
        {"start past the end", 11, -1, 416, "", "bytes */10"},
        {"negative start", -1, 5, 416, "", "bytes */10"},
        {"negative end", 3, -2, 416, "", "bytes */10"},
        {"empty selection", 4, 4, 416, "", "bytes */10"},
        {"reversed", 5, 2, 416, "", "bytes */10"},
        {"start at the end", 10, -1, 416, "", "bytes */10"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto response = Responses::getDataResponse(data, "text/plain", r.start, r.end);
        EXPECT_EQ(response->StatusCode, r.status);
        EXPECT_EQ(response->getHeader("Content-Range"), QByteArray(r.range));
        EXPECT_EQ(response->getHeader("Content-Length").toLongLong(), response->MessageBody.size());
        if (r.status == 416) {
            // A refused range answers with the error page, so the type asked for gives way to
            // text/html and the expiry lies in the past.
            EXPECT_EQ(response->MessageBody, Responses::errorPage(416, ""));
            EXPECT_EQ(response->getHeader("Expires"), kPast);
            EXPECT_EQ(response->mimeType().toString(), QByteArray("text/html"));
        } else {
            EXPECT_EQ(response->MessageBody, QByteArray(r.body));
            EXPECT_EQ(response->mimeType().toString(), QByteArray("text/plain"));
            // Successful data expires ten minutes after it was built. The clock is read again
            // here, a moment later, and the window of 599 to 601 seconds absorbs that gap and the
            // rounding to whole seconds.
            const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(response->expires());
            EXPECT_GE(ahead, 599);
            EXPECT_LE(ahead, 601);
        }
    }

    // Empty data asked for whole is a 200 with length 0, although a start of 0 is also its end;
    // the 416 for a start at the end applies to data that has bytes. An empty type falls back to
    // application/octet-stream.
    const auto empty = Responses::getDataResponse(QByteArray(), QByteArray(), 0, -1);
    EXPECT_EQ(empty->StatusCode, 200);
    EXPECT_EQ(empty->getHeader("Content-Length"), QByteArray("0"));
    EXPECT_EQ(empty->mimeType().toString(), QByteArray("application/octet-stream"));
}

TEST(Builders, PartialResponseWrittenByteForByte)
{
    const auto r = Responses::getDataResponse("0123456789", "text/plain", 2, 5);
    r->setHeader("Expires", kPast); // fixed, so the bytes can be compared
    EXPECT_EQ(r->toString(), "HTTP/1.1 206 Partial Content\r\nContent-Length: 3\r\nContent-Range: bytes 2-4/10\r\n"
                             "Expires: " + kPast + "\r\nContent-Type: text/plain\r\n\r\n234");

    const auto r416 = Responses::getDataResponse("0123456789", "text/plain", 20, -1);
    const QByteArray page = Responses::errorPage(416, "");
    // Expires comes before Content-Range here, while the 206 above has them the other way round.
    EXPECT_EQ(r416->toString(), "HTTP/1.1 416 Requested Range Not Satisfiable\r\nContent-Length: "
                                    + QByteArray::number(page.size()) + "\r\nExpires: " + kPast
                                    + "\r\nContent-Range: bytes */10\r\nContent-Type: text/html\r\n\r\n" + page);
}

TEST(Builders, SeveralRangesOfDataMakeOneMultipartBody)
{
    const auto r = Responses::getDataResponse("0123456789", "text/plain", ByteRange::fromHeader("bytes=-2,1-3"));
    ASSERT_EQ(r->StatusCode, 206);
    // The boundary differs from run to run, so it is read from the response and used to build the
    // expected body; only its length is fixed.
    const QByteArray boundary = r->RangeBoundary;
    ASSERT_EQ(boundary.size(), 32);
    EXPECT_NE(Responses::getDataResponse("0", "", ByteRange::fromHeader("bytes=0-0,0-0"))->RangeBoundary, boundary);
    r->setHeader("Expires", kPast);
    // Parts follow the order of the request, not of the data: the last two bytes come first, then
    // 1-3. The line break before a later delimiter belongs to the delimiter, not to the part.
    // Content-Length counts all of this: 95 bytes for the first part, 98 for the second and 40 for
    // the closing line make 233 for five bytes of data. Content-Range appears in the parts only,
    // not in the response's own head.
    const QByteArray body = "--" + boundary + "\r\nContent-Type: text/plain\r\nContent-Range: bytes 8-9/10\r\n\r\n89"
                            "\r\n--" + boundary + "\r\nContent-Type: text/plain\r\nContent-Range: bytes 1-3/10\r\n\r\n123"
                            "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(r->toString(), "HTTP/1.1 206 Partial Content\r\nContent-Length: " + QByteArray::number(body.size())
                                 + "\r\nExpires: " + kPast + "\r\nContent-Type: multipart/byteranges; boundary="
                                 + boundary + "\r\n\r\n" + body);
    EXPECT_EQ(r->mimeType().toString(), QByteArray("text/plain")); // what Accept is held against
}

TEST(Builders, RequestRangesTheHttpWay)
{
    const QByteArray data = "0123456789";
    struct Row { const char* header; qint64 status; const char* body; const char* range; };
    // In header form both ends are included, so 0-0 is one byte, where getDataResponse with 4 and
    // 4 selects nothing. A leading minus counts from the end: -3 of 10 bytes gives 7-9. An open
    // range from 0 covers everything and is answered with 200, not 206.
    const Row rows[] = {
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=0-0", 206, "0", "bytes 0-0/10"},
        {"bytes=0-", 200, "0123456789", ""},
        {"bytes=5-2", 416, "", "bytes */10"},
        {"bytes=10-", 416, "", "bytes */10"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.header);
        const auto response = Responses::getDataResponse(data, "", ByteRange::fromHeader(r.header));
        EXPECT_EQ(response->StatusCode, r.status);
        EXPECT_EQ(response->getHeader("Content-Range"), QByteArray(r.range));
        // A 416 carries the error page, so the empty body column does not apply to it.
        if (r.status != 416) {
            EXPECT_EQ(response->MessageBody, QByteArray(r.body));
        }
    }
}

TEST(Builders, FileResponses)
{
    QTemporaryDir dir;
    QByteArray bytes;
    // The letters repeat every 26 bytes, so a slice that is off by one byte compares unequal.
    for (int i = 0; i < 1000; ++i)
        bytes += char('a' + i % 26);
    const FolderItem file(writeFile(dir.filePath(QStringLiteral("cover.jpg")), bytes));

    const auto whole = Responses::getFileResponse(file, "/covers/1.png", 0, -1);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->StatusCode, 200);
    EXPECT_EQ(whole->MessageBody, bytes);
    EXPECT_EQ(whole->mimeType().toString(), QByteArray("image/jpeg")); // the file's name, not the path
    EXPECT_EQ(whole->Path->toString(), QByteArray("/covers/1.png"));

    // The numeric form leaves out the end here too: 100 to 200 is one hundred bytes, reported as
    // 100-199.
    const auto part = Responses::getFileResponse(file, "/c", 100, 200);
    EXPECT_EQ(part->StatusCode, 206);
    EXPECT_EQ(part->MessageBody, bytes.mid(100, 100));
    EXPECT_EQ(part->getHeader("Content-Range"), QByteArray("bytes 100-199/1000"));

    const auto last = Responses::getFileResponse(file, "/c", ByteRange::fromHeader("bytes=-500"));
    EXPECT_EQ(last->MessageBody, bytes.mid(500));
    EXPECT_EQ(last->getHeader("Content-Range"), QByteArray("bytes 500-999/1000"));
    EXPECT_EQ(Responses::getFileResponse(file, "/c", ByteRange::fromHeader("bytes=1000-"))->StatusCode, 416);

    // No file at all, a folder and a missing path give an empty pointer instead of an error
    // response, so callers must test the result before using it. A bad range on a real file still
    // yields a 416 response.
    EXPECT_FALSE(Responses::getFileResponse(FolderItem(), "/c", 0, -1));
    EXPECT_FALSE(Responses::getFileResponse(FolderItem(dir.path()), "/c", 0, -1));
    EXPECT_FALSE(Responses::getFileResponse(FolderItem(dir.filePath(QStringLiteral("missing"))), "/c", 0, -1));
}

TEST(Builders, UnreadableFileFailsWithAMessage)
{
    // Root reads every file, so the reading runs in a child process that
    // gives up root first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child process runs this test again from the top, so it creates a
    // directory and a locked file of its own before it reaches the block below.
    QTemporaryDir dir;
    if (const QString reason = unprivilegedSkipReason(dir.path()); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    const QString path = writeFile(dir.filePath(QStringLiteral("locked.txt")), "secret");
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    // The exit code tells what happened: 0 for an exception with a message, 1 when the read raised
    // nothing, 2 for a blank message and 3 when root could not be given up. Only 0 passes.
    EXPECT_EXIT(
        {
            if (!becomeUnprivileged(dir.path()))
                std::exit(3);
            try {
                Responses::getFileResponse(FolderItem(path), "/x", 0, -1);
                std::exit(1);
            } catch (const ZNTCoreLib::ZNTException& e) {
                std::exit(e.message().trimmed().isEmpty() ? 2 : 0);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Builders, VirtualResponse)
{
    const auto r = Responses::virtualResponse("/robots.txt");
    EXPECT_EQ(r->StatusCode, 200);
    EXPECT_TRUE(r->MessageBody.isEmpty());
    // The type is kept apart from the header list: there are no headers, yet mimeType has a value.
    // Content-Type joins the list only when the response is written.
    EXPECT_EQ(r->headers().count(), 0);
    EXPECT_EQ(r->Path->toString(), QByteArray("/robots.txt"));
    EXPECT_EQ(r->mimeType().toString(), QByteArray("text/plain"));
    EXPECT_EQ(Responses::signature(), QByteArray("Quillserve/1.0 (Mac OS X)"));
}

TEST(Compression, NamesNoCodingAndReplacesTheFirstMarker)
{
    struct Row { const char* why; const char* body; bool compressible; const char* after; };
    // The marker is found in any letter case, and only its first occurrence is replaced, so the
    // capital one in the first row survives. A response that is not compressible keeps its marker.
    const Row rows[] = {
        {"marker replaced once", "a %compression% b %COMPRESSION%", true, "a No compression. b %COMPRESSION%"},
        {"not compressible", "%COMPRESSION%", false, "%COMPRESSION%"},
        {"empty body", "", true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Response response;
        // Set beforehand so that the step has something to remove; it must go in every row,
        // including the one that is not compressible, because a client would otherwise try to
        // unpack plain text.
        response.setHeader("Content-Encoding", "gzip");
        response.MessageBody = r.body;
        response.Compressible = r.compressible;
        Helpers::gzipPage(response);
        EXPECT_FALSE(response.hasHeader("Content-Encoding")); // the body goes out as it is
        EXPECT_EQ(response.headers().count(), 0);
        EXPECT_EQ(response.MessageBody, QByteArray(r.after));
    }
}
