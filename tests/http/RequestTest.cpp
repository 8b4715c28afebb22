// Request heads parsed from their exact bytes, and requests written back.
#include "http/Request.h"
#include "http/UnsupportedFormatException.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace HTTP;

// Parsing never rewrites what it reads: escapes stay in ServerPath ("/my%20books/list.html"), the
// query is cut off at '?' and split at '&', and a method that is not recognised yields
// InvalidMethod while methodName() still returns its bytes. Method names are case-sensitive, so
// "get" is not GET, but "http/1.1" is read as version 1.1.
TEST(RequestHead, ParsesMethodsTargetsAndVersions)
{
    struct Row {
        const char* why;
        QByteArray head;
        RequestMethod method;
        const char* methodName;
        const char* path;
        QList<QByteArray> arguments;
        // Zero stands for a version that could not be read; such a request is still built, not
        // refused.
        float version;
    };
    const Row rows[] = {
        {"a GET with a query", "GET /my%20books/list.html?sort=title&page=2 HTTP/1.1\r\nHost: x\r\n\r\n",
         RequestMethod::GET, "GET", "/my%20books/list.html", {"sort=title", "page=2"}, 1.1f},
        {"lower-case method is no GET", "get / HTTP/1.1\r\n\r\n", RequestMethod::InvalidMethod, "get", "/", {}, 1.1f},
        {"HTTP/1.0", "HEAD /a HTTP/1.0\r\n\r\n", RequestMethod::HEAD, "HEAD", "/a", {}, 1.0f},
        {"unknown method keeps its name", "PROPFIND /dav HTTP/1.1\r\n\r\n", RequestMethod::InvalidMethod,
         "PROPFIND", "/dav", {}, 1.1f},
        {"DELETE", "DELETE /x HTTP/1.1\r\n\r\n", RequestMethod::DELETE, "DELETE", "/x", {}, 1.1f},
        {"version in lower case", "POST /f http/1.1\r\n\r\n", RequestMethod::POST, "POST", "/f", {}, 1.1f},
        {"unreadable version", "GET / HTTQ/x\r\n\r\n", RequestMethod::GET, "GET", "/", {}, 0},
        {"absolute form", "GET http://example.org:8080/a?b=c HTTP/1.1\r\n\r\n", RequestMethod::GET, "GET", "/a",
         {"b=c"}, 1.1f},
        {"leading blank line", "\r\nGET / HTTP/1.1\r\n\r\n", RequestMethod::GET, "GET", "/", {}, 1.1f},
        {"head without header lines, as the server frames it", "OPTIONS * HTTP/1.1", RequestMethod::OPTIONS,
         "OPTIONS", "*", {}, 1.1f},
        {"plus in the path stays", "GET /C++%20Primer.epub HTTP/1.1\r\n\r\n", RequestMethod::GET, "GET",
         "/C++%20Primer.epub", {}, 1.1f},
        {"colon and at in the query", "GET /find?mail=a@b&t=10:30 HTTP/1.1\r\n\r\n", RequestMethod::GET, "GET",
         "/find", {"mail=a@b", "t=10:30"}, 1.1f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Request q(r.head, true);
        EXPECT_EQ(q.method(), r.method);
        EXPECT_EQ(q.methodName(), QByteArray(r.methodName));
        // ASSERT rather than EXPECT, because the next two lines dereference Path. A failure here
        // leaves the whole test, so later rows do not run.
        ASSERT_TRUE(q.Path.has_value());
        EXPECT_EQ(q.Path->ServerPath, QByteArray(r.path));
        EXPECT_EQ(q.Path->Arguments, r.arguments);
        // 1.1 has no exact binary form, so the comparison allows a few units of rounding.
        EXPECT_FLOAT_EQ(q.ProtocolVersion, r.version);
    }
}

TEST(RequestHead, RefusesMalformedRequestLines)
{
    // The row with the NUL gives its length, 5 + 1 + 1 + 8 + 4 = 19 bytes, because a QByteArray
    // built from a plain literal would stop at the NUL and leave "GET /", which is refused for
    // having two fields instead. The last row shows that blank lines are skipped only to find a
    // request line; with none after them the head is refused.
    const QByteArray heads[] = {
        "GET /\r\n\r\n",                    // two fields
        "GET / HTTP/1.1 extra\r\n\r\n",     // four fields
        "GET  / HTTP/1.1\r\n\r\n",          // a doubled blank
        "GET / HTTP/1.1\nHost: x\n\n",      // LF line ends
        "GET /a\tb HTTP/1.1\r\n\r\n",       // a tab
        QByteArray("GET /\0 HTTP/1.1\r\n\r\n", 19),
        "",
        "\r\n\r\n",
    };
    for (const QByteArray& head : heads) {
        SCOPED_TRACE(head.toStdString());
        // The constructor itself throws, so a caller never holds a Request whose request line was
        // malformed.
        EXPECT_THROW(Request(head, true), UnsupportedFormatException);
    }
}

TEST(RequestHead, ReadsHeadersCookiesAndAccept)
{
    // The bare LF sits inside one CRLF-ended line. That line must be dropped whole: splitting it
    // at the LF would let a header value add a header called Injected.
    const Request q("GET /x HTTP/1.1\r\n"
                    "Host: localhost:8080\r\n"
                    "Accept: text/html,*/*;q=0.8\r\n"
                    "Cookie: SessionID=abc; theme=dark\r\n"
                    "Cache-Control:max-age=0\r\n"
                    "X-Evil: a\nInjected: yes\r\n"
                    "\r\n",
                    true);
    // Lookup ignores case: the head spells the name "Host".
    EXPECT_EQ(q.getHeader("host"), QByteArray("localhost:8080"));
    EXPECT_EQ(q.cacheDirective(), QByteArray("max-age=0"));
    EXPECT_FALSE(q.hasHeader("X-Evil"));
    EXPECT_FALSE(q.hasHeader("Injected"));
    // Five header lines are sent and X-Evil is dropped, yet the count is 2, not 4. Do not take
    // count() for the number of lines received.
    EXPECT_EQ(q.headers().count(), 2);
    ASSERT_EQ(q.cookies().size(), 2);
    EXPECT_EQ(q.cookies()[1].name(), QByteArray("theme"));
    EXPECT_EQ(q.sessionID(), QByteArray("abc"));
    // The size is asserted first, since index 1 below is out of range for a shorter list.
    ASSERT_EQ(q.headers().AcceptableTypes.size(), 2);
    EXPECT_FLOAT_EQ(q.headers().AcceptableTypes[1].Weight, 0.8f);
    EXPECT_TRUE(q.MessageBody.isEmpty());
}

TEST(RequestHead, BodyAfterTheBlankLine)
{
    // The first blank line ends the head, and a later CRLF CRLF belongs to the body. The declared
    // length does not decide the cut: all 10 bytes after the blank line are kept although the
    // header says 9.
    const Request withHeaders("POST /f HTTP/1.1\r\nContent-Length: 9\r\n\r\nx=1\r\n\r\ny=2", true);
    EXPECT_EQ(withHeaders.MessageBody, QByteArray("x=1\r\n\r\ny=2"));
    // With no header lines, the CRLF ending the request line is followed directly by the blank
    // line, and the CRLF at the end of the body stays part of it.
    const Request withoutHeaders("POST /f HTTP/1.1\r\n\r\nbody\r\n", true);
    EXPECT_EQ(withoutHeaders.MessageBody, QByteArray("body\r\n"));
    EXPECT_EQ(withoutHeaders.headers().count(), 0);
}

TEST(RequestHead, SessionsOffAnswersNoSession)
{
    // The second constructor argument switches sessions on. When it is false, sessionID() ignores
    // the cookie and answers the fixed text NO_SESSION, while getCookie() still finds it.
    const QByteArray head = "GET / HTTP/1.1\r\nCookie: SessionID=abc\r\n\r\n";
    EXPECT_EQ(Request(head, false).sessionID(), QByteArray("NO_SESSION"));
    EXPECT_EQ(Request(head, false).getCookie("SessionID"), QByteArray("abc"));
    EXPECT_EQ(Request(head, true).sessionID(), QByteArray("abc"));
    // Sessions on but no cookie gives an empty ID, which callers can tell apart from NO_SESSION.
    EXPECT_TRUE(Request("GET / HTTP/1.1\r\n\r\n", true).sessionID().isEmpty());
    EXPECT_EQ(Request(false).sessionID(), QByteArray("NO_SESSION"));
}

TEST(RequestHead, BasicCredentials)
{
    struct Row { const char* why; QByteArray authorization; const char* user; const char* password; };
    // Decoded credentials are split at the first colon, so "ann:a:b" gives user "ann" and password
    // "a:b"; without a colon everything is the user. The scheme name ignores case. Another scheme
    // or bad Base64 leaves both fields empty and does not throw.
    const Row rows[] = {
        {"user and password", "Basic " + QByteArray("ann:secret").toBase64(), "ann", "secret"},
        {"two colons", "basic " + QByteArray("ann:a:b").toBase64(), "ann", "a:b"},
        {"no colon", "Basic " + QByteArray("ann").toBase64(), "ann", ""},
        {"another scheme is not decoded", "Bearer " + QByteArray("ann:secret").toBase64(), "", ""},
        {"not Base64", "Basic !!!", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const Request q("GET / HTTP/1.1\r\nAuthorization: " + r.authorization + "\r\n\r\n", true);
        EXPECT_EQ(q.AuthUsername, QByteArray(r.user));
        EXPECT_EQ(q.AuthPassword, QByteArray(r.password));
    }
}

TEST(RequestHead, ConditionalDates)
{
    // UTC is stated because the headers are in GMT; local time would shift the date by the zone
    // offset and swamp the one-second differences below.
    const QDateTime date(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    struct Row { const char* why; const char* headers; QDateTime given; bool modified; };
    // Both comparisons are strict. With the date at 08:49:37, If-Modified-Since of :36 answers
    // true and :37 false; If-Unmodified-Since of :38 answers true and :37 false. The second header
    // counts only when the first is absent or unreadable, and an invalid QDateTime answers false.
    const Row rows[] = {
        {"later than If-Modified-Since", "If-Modified-Since: Sun, 06 Nov 1994 08:49:36 GMT", date, true},
        {"equal dates", "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT", date, false},
        {"earlier than If-Unmodified-Since", "If-Unmodified-Since: Sun, 06 Nov 1994 08:49:38 GMT", date, true},
        {"equal to If-Unmodified-Since", "If-Unmodified-Since: Sun, 06 Nov 1994 08:49:37 GMT", date, false},
        {"If-Modified-Since decides",
         "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\nIf-Unmodified-Since: Sun, 06 Nov 1994 08:49:38 GMT",
         date, false},
        {"an unreadable date is ignored",
         "If-Modified-Since: yesterday\r\nIf-Unmodified-Since: Sun, 06 Nov 1994 08:49:38 GMT", date, true},
        {"no date given", "If-Modified-Since: Sun, 06 Nov 1994 08:49:36 GMT", QDateTime(), false},
        {"no header", "Host: x", date, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The explicit QByteArray makes '+' join bytes, as two C strings cannot be added. A row
        // may hold two header lines; the last one gets its CRLF here.
        const Request q(QByteArray("GET / HTTP/1.1\r\n") + r.headers + "\r\n\r\n", true);
        EXPECT_EQ(q.isModifiedSince(r.given), r.modified);
    }
}

// Encoding must leave existing escapes alone: treating '%' as a character to encode would turn
// "%20" into "%2520" each time a parsed request is written.
TEST(RequestText, WrittenBackWithoutEncodingTwice)
{
    Request q("GET /my%20books/a.html?q=a%20b&x=1 HTTP/1.1\r\nHost: x\r\nCookie: id=1\r\n\r\n", true);
    q.Path->ServerPath = "/my%20books/a b.html"; // a blank set by code is encoded
    EXPECT_EQ(q.toString(), QByteArray("GET /my%20books/a%20b.html?q=a%20b&x=1 HTTP/1.1\r\n"
                                       "Host: x\r\nCookie: id=1\r\n\r\n"));
}

TEST(RequestText, VersionAndEmptyHeaders)
{
    Request q("GET /a HTTP/1.0\r\n\r\n", true);
    // The blank line is written only when there are headers, so this text ends after a single
    // CRLF.
    EXPECT_EQ(q.toString(), QByteArray("GET /a HTTP/1.0\r\n"));
    q.MessageBody = "body";
    EXPECT_EQ(q.toString(), QByteArray("GET /a HTTP/1.0\r\nbody")); // no header: the body follows at once
}

TEST(RequestText, MultipartBodyIsSetBeforeWriting)
{
    Request q("POST /upload HTTP/1.1\r\n\r\n", true);
    q.MultiPart = std::make_shared<MultipartForm>();
    // A fixed boundary makes the expected bytes predictable.
    q.MultiPart->Boundary = "XyZ";
    q.MultiPart->setElement(QStringLiteral("title"), QByteArray("Dune"));
    const QByteArray form = "Content-Type: multipart/form-data; boundary=XyZ\r\n\r\n"
                            "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nDune\r\n"
                            "--XyZ--\r\n";
    EXPECT_EQ(q.toString(), "POST /upload HTTP/1.1\r\n"
                            "Content-Type: multipart/form-data; boundary=XyZ\r\n"
                            "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    // toString() changes the request: it stores the computed length among the headers, so this
    // check has to come after the call.
    EXPECT_EQ(q.getHeader("Content-Length"), QByteArray::number(form.size()));
}

TEST(RequestHead, CarriesItsPathDecodedResolvedAndChecked)
{
    struct Row {
        const char* why;
        QByteArray head;
        std::optional<QByteArray> path;
    };
    // The query is cut first, so its "%2e%2e" does no harm. Escapes are then decoded exactly once
    // ("%2541" becomes "%41", not "A"), and dots are judged on the decoded text, which is why
    // "%2E" resolves like "." and "%2e%2E" is refused like "..".
    const Row rows[] = {
        {"plain, query cut", "GET /a/b.html?x=%2e%2e HTTP/1.1\r\n\r\n", QByteArray("/a/b.html")},
        {"escapes decoded once, plus kept", "GET /my%20books/%2541/C++.epub HTTP/1.1\r\n\r\n",
         QByteArray("/my books/%41/C++.epub")},
        {"one dot resolved", "GET /sub/./b.txt HTTP/1.1\r\n\r\n", QByteArray("/sub/b.txt")},
        {"an escaped dot resolved", "GET /sub/%2E/b.txt HTTP/1.1\r\n\r\n", QByteArray("/sub/b.txt")},
        {"absolute form", "GET http://host:8080/a%20b?c HTTP/1.1\r\n\r\n", QByteArray("/a b")},
        {"absolute form without a path", "GET http://host HTTP/1.1\r\n\r\n", QByteArray()},
        {"the server itself", "OPTIONS * HTTP/1.1\r\n\r\n", QByteArray("*")},
        {"leading empty line", "\r\nGET /a HTTP/1.1\r\n\r\n", QByteArray("/a")},
        {"dot-dot refused, never climbed", "GET /sub/../a HTTP/1.1\r\n\r\n", std::nullopt},
        {"escaped dot-dot", "GET /%2e%2E/a HTTP/1.1\r\n\r\n", std::nullopt},
        {"escaped NUL", "GET /a%00.html HTTP/1.1\r\n\r\n", std::nullopt},
        {"escaped backslash", "GET /a%5cb HTTP/1.1\r\n\r\n", std::nullopt},
        {"not absolute", "GET a/b HTTP/1.1\r\n\r\n", std::nullopt},
        {"a line of blanks before the request line", " \r\nGET /a HTTP/1.1\r\n\r\n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Construction succeeds even for the refused rows, so code that uses the path has to look
        // at checkedPath() rather than wait for an exception.
        const Request request(row.head, true);
        EXPECT_EQ(request.checkedPath(), row.path);
    }
}

TEST(RequestHead, APathSetByCodeIsCheckedAgain)
{
    Request request("GET /a.txt HTTP/1.1\r\n\r\n", true);
    // Path is open to assignment, so the answer must follow its current value and not the one
    // parsed from the head.
    request.Path = URI("/b%20c.txt");
    EXPECT_EQ(request.checkedPath(), std::optional<QByteArray>("/b c.txt"));
    request.Path = URI("/x%00");
    EXPECT_EQ(request.checkedPath(), std::nullopt);

    // A request made without a head has no path until one is assigned.
    Request made(true);
    EXPECT_EQ(made.checkedPath(), std::nullopt);
    made.Path = URI("/made.html");
    EXPECT_EQ(made.checkedPath(), std::optional<QByteArray>("/made.html"));
}
