// The server end to end, over real connections on 127.0.0.1: keep-alive,
// pipelining, HEAD, conditional requests, ranges, error pages byte for
// byte, the built-in answers, content types and failing handlers.
#include "ServerHarness.h"

#include "http/FolderServer.h"
#include "http/LaterResponse.h"
#include "http/Session.h"
#include "http/UnsupportedFormatException.h"

#include "support/TestSupport.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace HTTP;

namespace {

// The line break belongs to the body, 14 bytes in all, so a server that trimmed or converted it
// would fail the comparisons.
const QByteArray kServedText = "Hello, world!\n";
const QByteArray kHome = "<html><body>Home</body></html>";

// Byte i holds i % 251, so the pattern does not line up with round offsets: byte 100 is 100, byte
// 251 is 0 again and byte 990 is 237. A range taken from the wrong offset therefore has other
// bytes. Zero bytes are included, which would end a body handled as a C string.
QByteArray binaryData()
{
    QByteArray data(1000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    return data;
}

// A folder of a few files, served by a FolderServer on its own thread.
class FolderServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mWww = mDir.path() + QStringLiteral("/www");
        writeFile(mWww + QStringLiteral("/a.txt"), kServedText);
        writeFile(mWww + QStringLiteral("/index.html"), kHome);
        writeFile(mWww + QStringLiteral("/data.bin"), binaryData());
    }

    void start(std::function<void(FolderServer&)> configure = {})
    {
        // The factory makes nothing but a FolderServer, which is what permits the static_cast
        // below. The log handler goes in first, so the test's own configuration can still replace
        // it.
        mHost = std::make_unique<ServerHost>([this] { return new FolderServer(mWww); },
                                             [this, configure](BaseServer& server) {
                                                 server.setLogHandler(mLog.handler());
                                                 if (configure)
                                                     configure(static_cast<FolderServer&>(server));
                                             });
        ASSERT_TRUE(mHost->listening());
    }

    quint16 port() const { return mHost->port(); }

    QTemporaryDir mDir;
    QString mWww;
    LogRecorder mLog;
    // Declared last and so destroyed first: the server is gone before the recorder and the folder
    // it uses.
    std::unique_ptr<ServerHost> mHost;
};

} // namespace

TEST_F(FolderServerTest, KeepAliveCarriesSeveralRequestsOnOneConnection)
{
    start();
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto reply = client.exchange(get("/a.txt"));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, kServedText);
        EXPECT_EQ(reply->header("Content-Length"), QByteArray::number(kServedText.size()));
        EXPECT_EQ(reply->header("Connection"), QByteArray("keep-alive"));
        EXPECT_EQ(reply->header("Content-Type"), QByteArray("text/plain"));
        EXPECT_TRUE(client.connected());
    }

    // "close" from the client: answered, then the server closes.
    client.send(get("/a.txt", "Connection: close\r\n"));
    const auto last = client.read();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->header("Connection"), QByteArray("close"));
    // readToClose gives a value only when the server closes in time, so this is the check that the
    // announced "close" is carried out.
    EXPECT_TRUE(client.readToClose());

    // HTTP/1.0 closes unless it asks to keep the connection.
    RawClient old(port());
    const auto kept = old.exchange("GET /a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->header("Connection"), QByteArray("keep-alive"));
    // The server answers with its own version, HTTP/1.1, even to an HTTP/1.0 request. The 15 bytes
    // are exactly the status line.
    EXPECT_EQ(kept->raw.left(15), QByteArray("HTTP/1.1 200 OK"));
    // The same connection that was just kept alive: the choice is made anew for each request, and
    // without the header an HTTP/1.0 request ends it.
    const auto closed = old.exchange("GET /a.txt HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->header("Connection"), QByteArray("close"));
    EXPECT_TRUE(old.readToClose());
}

TEST_F(FolderServerTest, PipelinedRequestsAreAnsweredInOrder)
{
    start();
    RawClient client(port());
    // All four requests leave in one write, so the server has later ones in hand while it answers
    // the first. Replies carry nothing that names their request; only their order tells them
    // apart, which is why each asks for something different. The 404 in third place must not end
    // the connection or lose the fourth.
    client.send(get("/a.txt") + get("/") + get("/missing") + get("/data.bin", "Range: bytes=0-9\r\n"));
    const auto first = client.read();
    const auto second = client.read();
    const auto third = client.read();
    const auto fourth = client.read();
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_EQ(first->body, kServedText);
    EXPECT_EQ(second->body, kHome);
    EXPECT_EQ(second->header("Content-Type"), QByteArray("text/html"));
    EXPECT_EQ(third->status, 404);
    EXPECT_EQ(fourth->status, 206);
    // Both ends of a range are included, so 0-9 is ten bytes.
    EXPECT_EQ(fourth->body, binaryData().left(10));
    EXPECT_TRUE(client.connected());
}

TEST_F(FolderServerTest, HeadGivesTheLengthAndNeverABody)
{
    start();
    RawClient client(port());
    // The last argument tells the reader that no body follows; otherwise it would wait for the
    // 1000 bytes that the length announces.
    const auto head = client.exchange("HEAD /data.bin HTTP/1.1\r\nHost: x\r\n\r\n", true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->header("Content-Length"), QByteArray("1000"));
    // No stray body: the next answer on the connection starts right away.
    const auto missing = client.exchange("HEAD /nothing HTTP/1.1\r\nHost: x\r\n\r\n", true);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // The length of the error page that a GET would get is announced, although the page itself is
    // not sent.
    EXPECT_GT(missing->header("Content-Length").toInt(), 0);
    // Had a body followed one of the HEAD answers, its bytes would be read here as the start of
    // this reply.
    const auto after = client.exchange(get("/a.txt"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, kServedText);
}

TEST_F(FolderServerTest, ConditionalRequestsFollowTheFileDate)
{
    // The page cache belongs to a session; without sessions it cannot answer a row in place of the
    // file.
    start([](FolderServer& server) { server.setUseSessions(false); });
    RawClient client(port());
    const auto first = client.exchange(get("/a.txt"));
    ASSERT_TRUE(first);
    const QByteArray lastModified = first->header("Last-Modified");
    ASSERT_FALSE(lastModified.isEmpty());
    // The dates are derived from the header the server sent and not from the clock, so the rows
    // hold whenever the test runs.
    const QDateTime modified = dateString(QByteArrayView(lastModified));
    const QByteArray before = dateString(modified.addSecs(-3600));

    struct Row {
        const char* why;
        QByteArray headers;
        int status;
    };
    // The first row needs the file's time compared in whole seconds, as the header has no
    // fraction: a file written 0.4 seconds past the full second would otherwise count as newer
    // than its own date. The row with the future date expects that date to be disregarded, since
    // taking it at its word would give 304.
    const Row rows[] = {
        {"not modified since its own date", "If-Modified-Since: " + lastModified + "\r\n", 304},
        {"modified since an hour before", "If-Modified-Since: " + before + "\r\n", 200},
        {"a date from the future proves nothing", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n", 200},
        {"changed after an hour before", "If-Unmodified-Since: " + before + "\r\n", 412},
        {"unchanged since its own date", "If-Unmodified-Since: " + lastModified + "\r\n", 200},
        {"an unreadable date is ignored", "If-Modified-Since: yesterday\r\n", 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = client.exchange(get("/a.txt", row.headers));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        // A 304 stands for the copy the client already has: no body and no length, but the date
        // again.
        if (row.status == 304) {
            EXPECT_TRUE(reply->body.isEmpty());
            EXPECT_FALSE(reply->hasHeader("Content-Length"));
            EXPECT_EQ(reply->header("Last-Modified"), lastModified);
        }
        if (row.status == 200) {
            EXPECT_EQ(reply->body, kServedText);
        }
        // Unlike the 304, this answer states a length of 0, which tells the client where the next
        // response begins.
        if (row.status == 412) {
            EXPECT_EQ(reply->header("Content-Length"), QByteArray("0"));
        }
    }
    // One connection carried all rows, so neither a 304 nor a 412 may end it.
    EXPECT_TRUE(client.connected());
}

TEST_F(FolderServerTest, ByteRangesGivePartsOrRefuse)
{
    start();
    const QByteArray data = binaryData();
    struct Row {
        const char* why;
        QByteArray range;
        int status;
        QByteArray contentRange;
        QByteArray body;
    };
    // Positions count from 0 and the last one is included: 100-199 is 100 bytes, and "-5" of 1000
    // begins at 995. Numbers too large for 64 bits have to be capped, not wrapped:
    // 18446744073709551616 is 2 to the power of 64 and would wrap to 0, turning "the last bytes,
    // more than there are" into none. A last position past the end is cut to 999, whereas a first
    // position past the end cannot be met and gives 416.
    const Row rows[] = {
        {"first and last", "bytes=100-199", 206, "bytes 100-199/1000", data.mid(100, 100)},
        {"from an offset", "bytes=990-", 206, "bytes 990-999/1000", data.mid(990)},
        {"the last bytes", "bytes=-5", 206, "bytes 995-999/1000", data.right(5)},
        {"a last position past any length", "bytes=990-18446744073709551615", 206, "bytes 990-999/1000", data.mid(990)},
        {"digits past any length, leading zeros", "bytes=00000000000000000000990-99999999999999999999999", 206,
         "bytes 990-999/1000", data.mid(990)},
        {"a suffix longer than any length", "bytes=-18446744073709551616", 200, QByteArray(), data},
        {"the whole", "bytes=0-999", 200, QByteArray(), data},
        {"past the end", "bytes=1000-", 416, "bytes */1000", QByteArray()},
        {"a first position past any length", "bytes=18446744073709551615-", 416, "bytes */1000", QByteArray()},
        {"backwards", "bytes=5-2", 416, "bytes */1000", QByteArray()},
        {"another unit is ignored", "pages=1-2", 200, QByteArray(), data},
    };
    RawClient client(port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = client.exchange(get("/data.bin", "Range: " + row.range + "\r\n"));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        // The rows with status 200 expect no value here: a range that covers the whole file, or
        // one in an unknown unit, is answered as if none had been asked for.
        EXPECT_EQ(reply->header("Content-Range"), row.contentRange);
        // A 416 brings an error page in place of file data, so its body is checked for the
        // sentence alone.
        if (row.status != 416) {
            EXPECT_EQ(reply->body, row.body);
        } else {
            EXPECT_TRUE(reply->body.contains("The resource does not contain the requested range."));
        }
    }
}

TEST_F(FolderServerTest, ErrorPagesGoOutByteForByte)
{
    // Whole responses are compared below, and a session cookie with its changing id would make
    // them differ from the expected bytes.
    start([](FolderServer& server) { server.setUseSessions(false); });
    struct Row {
        const char* why;
        QByteArray request;
        QByteArray expected;
    };
    // The second row shows the path in the page as it was sent, still escaped: "%3Cb%3E" is not
    // turned into "<b>", so a path cannot bring markup into the page.
    const Row rows[] = {
        {"404 for a missing file", get("/nothing"),
         errorResponseBytes("HTTP/1.1 404 Not Found",
                            "The requested file, '/nothing', was not found on this server. ", "keep-alive")},
        {"404 escapes the path", get("/%3Cb%3E"),
         errorResponseBytes("HTTP/1.1 404 Not Found",
                            "The requested file, '/%3Cb%3E', was not found on this server. ", "keep-alive")},
        {"405 for a POST", "POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
         errorResponseBytes("HTTP/1.1 405 Method Not Allowed",
                            "The specified HTTP request method 'POST', is not allowed for this resource. ",
                            "keep-alive", "GET, HEAD, POST, TRACE")},
    };
    RawClient client(port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = client.exchange(row.request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->raw, row.expected);
    }
}

TEST_F(FolderServerTest, AMissingFileAskedAgainGetsTheSameBytesUntilItIsWritten)
{
    // No log: answers handed out again then go out with the head written once.
    start([](FolderServer& server) {
        server.setUseSessions(false);
        // Runs after start has installed the recorder and takes its place, so nothing is logged in
        // this test.
        server.setLogHandler({});
    });
    const QByteArray missing = errorResponseBytes(
        "HTTP/1.1 404 Not Found", "The requested file, '/late.txt', was not found on this server. ", "keep-alive");
    // The 4 is the length of the blank line's "\r\n\r\n", which belongs to the head. The length
    // line stays that of the full page, which is what a HEAD has to announce.
    const QByteArray missingHead = missing.left(missing.indexOf("\r\n\r\n") + 4);
    struct Row {
        const char* why;
        QByteArray request;
        bool head;
        QByteArray expected;
    };
    // The order matters: the HEAD comes between GETs for the same path, so an answer kept without
    // its body would show in the GET after it. The last row checks that an answer is kept for its
    // own path and not handed out for another.
    const Row rows[] = {
        {"first ask", get("/late.txt"), false, missing},
        {"asked again", get("/late.txt"), false, missing},
        {"HEAD: the length, no body", "HEAD /late.txt HTTP/1.1\r\nHost: x\r\n\r\n", true, missingHead},
        {"GET after the HEAD", get("/late.txt"), false, missing},
        {"another missing file", get("/other.txt"), false,
         errorResponseBytes("HTTP/1.1 404 Not Found", "The requested file, '/other.txt', was not found on this server. ",
                            "keep-alive")},
    };
    RawClient client(port());
    RawClient second(port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row is asked on two connections, so an answer first made for one is also asked for
        // by the other.
        for (RawClient* c : {&client, &second}) {
            const auto reply = c->exchange(row.request, row.head);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->raw, row.expected);
        }
    }
    // Written since: served, never the 404 kept for its path.
    writeFile(mWww + QStringLiteral("/late.txt"), "here now");
    // Asked on the same connection that was told 404 for this path several times, so nothing
    // remembered there may stand in the way of the new file.
    const auto written = client.exchange(get("/late.txt"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->status, 200);
    EXPECT_EQ(written->body, QByteArray("here now"));
}

TEST_F(FolderServerTest, BuiltInAnswersAndContentTypes)
{
    start([](FolderServer& server) { server.setUseSessions(false); });
    RawClient client(port());

    // The asterisk means the server as a whole, so the answer lists methods without looking for a
    // file.
    const auto options = client.exchange("OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->status, 200);
    EXPECT_EQ(options->header("Allow"), QByteArray("GET, HEAD, POST, TRACE, OPTIONS"));
    EXPECT_EQ(options->header("Content-Length"), QByteArray("0"));

    // TRACE echoes the head, less the lines that carry secrets.
    const QByteArray trace = "TRACE /x HTTP/1.1\r\nHost: x\r\nCookie: SessionID=abc\r\n"
                             "Authorization: Basic dTpw\r\nX-Mine: 1\r\n\r\n";
    const auto echoed = client.exchange(trace);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->status, 200);
    EXPECT_EQ(echoed->header("Content-Type"), QByteArray("message/http"));
    EXPECT_EQ(echoed->body, QByteArray("TRACE /x HTTP/1.1\r\nHost: x\r\nX-Mine: 1\r\n\r\n"));

    struct Row {
        const char* why;
        QByteArray request;
        int status;
        QByteArray sentence;
    };
    const Row rows[] = {
        {"unknown method", "BREW /pot HTTP/1.1\r\nHost: x\r\n\r\n", 501, "(verb: 'BREW')"},
        {"known method nobody answers", "DELETE /a.txt HTTP/1.1\r\nHost: x\r\n\r\n", 405, "method 'DELETE'"},
        {"HTTP/2.0 on this line", "GET /a.txt HTTP/2.0\r\nHost: x\r\n\r\n", 505, "HTTP version (2.0)"},
        {"a type the client refuses", get("/a.txt", "Accept: image/*\r\n"), 406, "acceptable Content-Type"},
        {"weight 0 refuses", get("/a.txt", "Accept: text/plain;q=0, image/png\r\n"), 406, "acceptable"},
        {"a type the client takes", get("/a.txt", "Accept: text/*;q=0.5\r\n"), 200, "Hello"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new connection for each row, so that none depends on whether the server kept the last
        // one open after a refusal.
        RawClient fresh(port());
        const auto reply = fresh.exchange(row.request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        EXPECT_TRUE(reply->body.contains(row.sentence)) << reply->body.constData();
        // The page that explains the refusal is HTML even though these clients did not list HTML
        // as acceptable.
        if (row.status == 406) {
            EXPECT_EQ(reply->header("Content-Type"), QByteArray("text/html"));
        }
    }
}

TEST(ServerHandlers, FailuresOfTheOwnerAreAnswered)
{
    // Declared before the host and so destroyed after it: the server may log until it has stopped.
    LogRecorder log;
    ServerHost host([] { return new BaseServer; },
                    [&log](BaseServer& server) {
                        server.setUseSessions(false);
                        server.setLogHandler(log.handler());
                        // The return type is spelled out to match what the handler has to give.
                        // The two throws leave the handler on the server's side, so the server
                        // itself has to catch them and turn them into answers.
                        server.setRequestHandler([](const std::shared_ptr<Request>& request) -> std::shared_ptr<Response> {
                            const QByteArray path = request->Path->ServerPath;
                            if (path == "/malformed")
                                throw UnsupportedFormatException(QStringLiteral("no"));
                            if (path == "/broken")
                                throw std::runtime_error("broken");
                            return Responses::getDataResponse("fine", "text/plain", 0, -1);
                        });
                    });
    ASSERT_TRUE(host.listening());
    RawClient client(host.port());

    // A format error is the client's: 400, and the connection goes on.
    const auto malformed = client.exchange(get("/malformed"));
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 400);
    // A second request on the same connection is the proof that the 400 did not end it.
    EXPECT_EQ(client.exchange(get("/ok"))->body, QByteArray("fine"));

    // Anything else is the server's: 500, and the connection is closed.
    const auto broken = client.exchange(get("/broken"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(broken->header("Connection"), QByteArray("close"));
    // The header only announces the end; this waits for the server to close.
    EXPECT_TRUE(client.readToClose());
    EXPECT_TRUE(log.contains(QStringLiteral("3|Runtime exception!")));
    // The client's mistake is logged at the same level as the failure of the handler, 3, but with
    // a text of its own.
    EXPECT_TRUE(log.contains(QStringLiteral("3|Request is malformed")));
}

TEST(ServerHandlers, TamperHooksSeeAndReplaceMessages)
{
    ServerHost host([] { return new BaseServer; },
                    [](BaseServer& server) {
                        server.setUseSessions(false);
                        server.setTamperRequestHandler([](std::shared_ptr<Request>& request) {
                            // The hook changes the request before the handler sees it. The handler
                            // echoes the path it was given, so the body shows which of the two
                            // came first.
                            request->Path = URI("/rewritten");
                            return true;
                        });
                        server.setRequestHandler([](const std::shared_ptr<Request>& request) {
                            return Responses::getDataResponse(request->Path->ServerPath, "text/plain", 0, -1);
                        });
                        // The hook returns false here, and what it changed in place is sent all
                        // the same, as "X-Tampered" shows.
                        server.setTamperResponseHandler([](std::shared_ptr<Response>& response) {
                            // A wrong length and a "Connection" of its own: both put right.
                            response->setHeader("Content-Length", "999");
                            response->setHeader("Connection", "upgrade");
                            response->setHeader("X-Tampered", "yes");
                            return false;
                        });
                    });
    RawClient client(host.port());
    const auto reply = client.exchange(get("/original"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, QByteArray("/rewritten"));
    EXPECT_EQ(reply->header("X-Tampered"), QByteArray("yes"));
    // "/rewritten" has 10 bytes. The length is worked out after the hook has run, so its 999
    // cannot make a client wait for bytes that never come.
    EXPECT_EQ(reply->header("Content-Length"), QByteArray("10"));
    EXPECT_EQ(reply->header("Connection"), QByteArray("keep-alive"));
}

TEST(ServerHandlers, MarkersAreFilledInPagesOnly)
{
    // The two security markers are spelled differently, so the result shows which of them was
    // filled in.
    const QByteArray page = "<p>%SECURITY%|%security%|%Compression%</p>";
    ServerHost host([] { return new BaseServer; },
                    [page](BaseServer& server) {
                        server.setUseSessions(false);
                        server.setRequestHandler([page](const std::shared_ptr<Request>& request) {
                            // Both paths give the same bytes and differ only in the content type,
                            // so the type alone decides whether markers are filled in.
                            const bool html = request->Path->ServerPath == "/page";
                            return Responses::getDataResponse(page, html ? "text/html" : "application/epub+zip", 0, -1);
                        });
                    });
    RawClient client(host.port());
    // On a plain connection the first security marker goes; the length follows.
    const auto html = client.exchange(get("/page"));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->body, QByteArray("<p>|%security%|No compression.</p>"));
    // Filling in markers changes the size of the page, so the length has to be taken afterwards;
    // the length of the original would cut the page short or leave the client waiting.
    EXPECT_EQ(html->header("Content-Length"), QByteArray::number(html->body.size()));
    EXPECT_FALSE(html->hasHeader("Content-Encoding")); // nothing is coded, and "identity" is no coding
    // The bytes of anything else go out exactly as they were.
    const auto book = client.exchange(get("/book"));
    ASSERT_TRUE(book);
    // An EPUB is a ZIP archive: replacing a few bytes that happen to look like a marker would
    // damage it.
    EXPECT_EQ(book->body, page);
}

// An answer handed out as copies goes out with the head written for its
// first copy, byte for byte what building it gives (GET, "close", HEAD);
// a copy changed on its way is built anew.
TEST(ServerHandlers, CopiesOfAnAnswerWithPreparedHeadsGoOutAsIfBuilt)
{
    // Called twice to get two equal answers, so that any difference on the wire comes from the
    // prepared heads. The fixed "Expires" keeps them from differing by the moment they were made.
    const auto made = [] {
        auto answer = Responses::getDataResponse("picture bytes", "image/jpeg", 0, -1);
        answer->setHeader("Expires", "Thu, 01 Jan 2037 00:00:00 GMT");
        answer->MarkerFreeBody = answer->MessageBody;
        return answer;
    };
    const std::shared_ptr<const Response> twin = made();   // no prepared heads: built every time
    const std::shared_ptr<Response> kept = made();
    // Made from the answer as it stands, so this has to come after its headers and its body are
    // set.
    kept->Heads = std::make_shared<const PreparedHeads>(*kept);
    ServerHost host([] { return new BaseServer; },
                    [twin, kept](BaseServer& server) {
                        server.setUseSessions(false);
                        server.setRequestHandler([twin, kept](const std::shared_ptr<Request>& request) {
                            const QByteArray path = request->Path->ServerPath;
                            // Each request gets its own copy, and the three branches below change
                            // only that copy. The object they were copied from has to stay as it
                            // was for the requests that follow.
                            auto copy = std::make_shared<Response>(path == "/twin" ? *twin : *kept);
                            if (path == "/header")
                                copy->setHeader("X-Changed", "yes");
                            else if (path == "/body")
                                copy->MessageBody = "other";
                            else if (path == "/type")
                                copy->setMIMEType(ContentType(QByteArrayView("image/png")));
                            return copy;
                        });
                    });
    ASSERT_TRUE(host.listening());
    struct Row { const char* why; QByteArray method; QByteArray headers; };
    const Row rows[] = {
        {"kept alive", "GET", ""},
        {"closed after", "GET", "Connection: close\r\n"},
        {"HEAD", "HEAD", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each request has a connection of its own, because the row with "close" ends the one it
        // used.
        const auto ask = [&](const QByteArray& path) {
            RawClient client(host.port());
            return client.exchange(r.method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + r.headers + "\r\n",
                                   r.method == "HEAD");
        };
        const auto built = ask("/twin");
        ASSERT_TRUE(built);
        for (int round = 0; round < 2; ++round) {  // the first copy writes the head, the second uses it
            const auto sent = ask("/kept");
            ASSERT_TRUE(sent);
            // The raw bytes are compared, so the order of the headers and the connection line have
            // to agree too. The twin, built each time, is the measure.
            EXPECT_EQ(sent->raw, built->raw) << round;
        }
    }
    RawClient client(host.port());
    // By now the heads for "/kept" have been written, so a changed copy could wrongly go out with
    // one of them. The second round shows that the changed copies also left nothing behind for
    // later ones.
    for (int round = 0; round < 2; ++round) {
        const auto header = client.exchange(get("/header"));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->header("X-Changed"), QByteArray("yes"));
        const auto body = client.exchange(get("/body"));
        ASSERT_TRUE(body);
        EXPECT_EQ(body->body, QByteArray("other"));
        // "other" has 5 bytes and the original body 13; a head reused from the original would
        // announce 13.
        EXPECT_EQ(body->header("Content-Length"), QByteArray("5"));
        const auto type = client.exchange(get("/type"));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->header("Content-Type"), QByteArray("image/png"));
        // Asked right after the copy with another type: the original type must not have been
        // overwritten.
        EXPECT_EQ(client.exchange(get("/kept"))->header("Content-Type"), QByteArray("image/jpeg"));
    }
}

TEST_F(FolderServerTest, WithoutThreadingConnectionsAreServedOnTheServerThread)
{
    start([](FolderServer& server) { server.setThreading(false); });
    // Both connections are open at once and take turns on the one thread. A server that stayed
    // with the first until it closed would never reach the second.
    RawClient first(port());
    RawClient second(port());
    EXPECT_EQ(first.exchange(get("/a.txt"))->body, kServedText);
    EXPECT_EQ(second.exchange(get("/"))->body, kHome);
    EXPECT_EQ(first.exchange(get("/"))->body, kHome);
}

TEST(ServerSettings, DefaultsAndSetterLines)
{
    LogRecorder log; // outlives the server, which logs until it is gone
    // Never started: the setters and log are called directly on the test's thread, without a host.
    BaseServer server;
    EXPECT_EQ(server.authenticationRealm(), QStringLiteral("Restricted Area"));
    EXPECT_FALSE(server.authenticationRequired());
    EXPECT_TRUE(server.certificateFile().isNull());
    EXPECT_EQ(server.connectionType(), ConnectionTypes::Insecure);
    EXPECT_TRUE(server.enforceContentType());
    EXPECT_EQ(server.sessionTimeout(), 600);
    EXPECT_TRUE(server.threading());
    EXPECT_TRUE(server.useCompression());
    EXPECT_TRUE(server.useSessions());
    EXPECT_EQ(server.networkInterface(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_FALSE(server.loopbackHostsOnly());

    // Installed only now, after the defaults are read, so the list checked below begins with the
    // first setter.
    server.setLogHandler(log.handler());
    server.setConnectionType(ConnectionTypes::TLSv1);
    // 7 is none of the named types. It is stored as given, as the check below confirms, and only
    // its name in the log becomes "Unknown!".
    server.setConnectionType(ConnectionTypes(7));
    // Sessions are on by default, so this changes nothing; the line is logged even so.
    server.setUseSessions(true);
    server.setCertificateFile(FolderItem());
    server.setCertificatePassword(QStringLiteral("hunter2"));
    server.log(QStringLiteral("  Server now listening...  "), -1);
    EXPECT_EQ(server.connectionType(), ConnectionTypes(7));
    // The whole list is compared, so an additional, missing or reordered line fails. The password
    // appears only as a placeholder, and the text passed to log directly loses its outer blanks.
    EXPECT_EQ(log.lines(), QStringList({
                               QStringLiteral("-2|HTTP.BaseServer.ConnectionType.Set=TLSv1"),
                               QStringLiteral("-2|HTTP.BaseServer.ConnectionType.Set=Unknown!"),
                               QStringLiteral("-2|HTTP.BaseServer.UseSessions.Set=True"),
                               QStringLiteral("-2|HTTP.BaseServer.CertificateFile.Set=Nil"),
                               QStringLiteral("-2|HTTP.BaseServer.CertificatePassword.Set=(not shown)"),
                               QStringLiteral("-1|Server now listening..."),
                           }));
}

TEST(ServerHandlers, AnAnswerGivenLaterHoldsNoThreadAndKeepsTheOrderOfItsConnection)
{
    // One I/O thread: a request waiting for its answer must leave it to the others.
    std::mutex mutex;
    QList<std::shared_ptr<LaterResponse>> pending;  // guarded by mutex
    std::condition_variable arrived;
    // Declared after the mutex, the list and the condition, and so destroyed before them: the
    // handler uses all three by reference for as long as the server runs.
    ServerHost host([] { return new BaseServer; },
                    [&](BaseServer& server) {
                        ServerLimits limits;
                        limits.ioThreads = 1;
                        server.setLimits(limits);
                        server.setUseSessions(false);
                        server.setRequestHandler([&](const std::shared_ptr<Request>& request) -> std::shared_ptr<Response> {
                            const QByteArray path = request->Path->ServerPath;
                            if (path != "/slow")
                                return Responses::getDataResponse(path, "text/plain", 0, -1);
                            auto later = LaterResponse::create();
                            const std::lock_guard lock(mutex);
                            // The test keeps a share of the pending answer in order to give it
                            // later; the handler returns at once and so frees the I/O thread.
                            pending.append(later);
                            arrived.notify_all();
                            return Responses::laterResponse(later);
                        });
                    });
    ASSERT_TRUE(host.listening());
    const auto waitForPending = [&](qsizetype count) {
        std::unique_lock lock(mutex);
        // The condition is checked before the first wait, so a request that has already arrived is
        // not missed. The result is false when the count is not reached within five seconds.
        return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return pending.size() >= count; });
    };

    // A slow request with a fast one pipelined behind it on its connection.
    RawClient waiting(host.port());
    waiting.send(get("/slow") + get("/after"));
    // Ensures that the handler holds the slow request before the fast ones are sent; otherwise
    // they might simply have been served ahead of it.
    ASSERT_TRUE(waitForPending(1));
    // Meanwhile other connections are served at once, on the same thread.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        const auto reply = RawClient(host.port()).exchange(get("/fast"));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, QByteArray("/fast"));
    }
    // The slow request is answered only further down, so fast requests that had to wait for it
    // could not finish within this time.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(waiting.read(false, 200)) << "nothing is answered before the slow request";

    // Answered from another thread: the slow answer, then the one behind it.
    std::thread([later = pending.first()] {
        // Answered from a thread that is neither the server's nor the test's. The join means that
        // the call has returned before the reply is read.
        later->answer(Responses::getDataResponse("at last", "text/plain", 0, -1));
    }).join();
    const auto slow = waiting.read();
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->status, 200);
    EXPECT_EQ(slow->body, QByteArray("at last"));
    // The request to "/after" was sent along with the first one and is not sent again; it was held
    // back until its turn came.
    const auto after = waiting.read();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, QByteArray("/after"));

    // An answer that is itself a later one, and a null answer (the built-in 404).
    waiting.send(get("/slow"));
    ASSERT_TRUE(waitForPending(2));
    auto inner = LaterResponse::create();
    // The request now waits for the inner answer, so the client still gets nothing. Only the null
    // given to that one settles the request, and null means that nobody had an answer.
    pending.at(1)->answer(Responses::laterResponse(inner));
    EXPECT_FALSE(waiting.read(false, 200));
    inner->answer(nullptr);
    const auto missing = waiting.read();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    // A client that goes while it waits abandons its answer; answering it
    // then is harmless, and the server serves on.
    {
        RawClient leaving(host.port());
        leaving.send(get("/slow"));
        // The request has to reach the handler before the block ends and the client goes, or there
        // would be no third pending answer to abandon.
        ASSERT_TRUE(waitForPending(3));
    }
    QDeadlineTimer deadline(5000);
    // The server notices the closed connection on its own thread and at its own time, so the flag
    // is polled for up to five seconds.
    while (!pending.at(2)->isAbandoned() && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_TRUE(pending.at(2)->isAbandoned());
    pending.at(2)->answer(Responses::getDataResponse("nobody", "text/plain", 0, -1));
    EXPECT_EQ(waiting.exchange(get("/still"))->body, QByteArray("/still"));
}

TEST(ServerHandlers, AChainOfAHundredThousandLaterAnswersNeedsNoDeepStack)
{
    // Each answer answered with the next, later one: the innermost's answer
    // goes down the whole chain, or the chain is dropped unanswered (its
    // client went and nothing will answer). Either on a thread of 256 KB,
    // far less than a call per link would take.
    constexpr int kLinks = 100'000;
    struct Row { const char* why; bool answered; };
    const Row rows[] = {{"answered", true}, {"dropped unanswered", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto outer = LaterResponse::create();
        std::shared_ptr<Response> given;
        int calls = 0;
        // Set on the outermost link only: it must run once, with the answer given to the
        // innermost, and never with one of the later answers in between.
        outer->then([&](const std::shared_ptr<Response>& response) {
            given = response;
            ++calls;
        });
        std::shared_ptr<LaterResponse> innermost = outer;
        // Watches a link halfway down without keeping it alive.
        std::weak_ptr<LaterResponse> middle;
        for (int i = 0; i < kLinks; ++i) {
            auto next = LaterResponse::create();
            // Each round answers the current last link with a new one and moves on to it.
            // Afterwards the test itself holds just the two ends; the links between them are held
            // by the chain alone.
            innermost->answer(Responses::laterResponse(next));
            innermost = next;
            if (i == kLinks / 2)
                middle = next;
        }
        // The chain is complete but has no real answer yet, so the callback must not have run.
        EXPECT_EQ(calls, 0);
        const auto answer = Responses::getDataResponse("at last", "text/plain", 0, -1);
        std::unique_ptr<QThread> thread(QThread::create([&] {
            if (row.answered)
                innermost->answer(answer);
            // Lets go of the test's hold on the innermost link on the small thread, so that
            // freeing the chain has to manage with the small stack too. In the second row this is
            // what drops the chain unanswered.
            innermost.reset();
        }));
        // Set before the start, since a running thread keeps its stack. 256 KB over 100,000 links
        // is under 3 bytes a link, so even the smallest call for each would overflow it.
        thread->setStackSize(256 * 1024);
        thread->start();
        ASSERT_TRUE(thread->wait(QDeadlineTimer(60'000)));
        // The outermost link is still held here, so the middle one must have been freed by the
        // answer or the drop itself, not because the whole chain went out of scope.
        EXPECT_TRUE(middle.expired()) << "the chain is freed";
        EXPECT_EQ(calls, row.answered ? 1 : 0);
        // Pointers are compared: the very object given at the far end has to arrive. In the second
        // row the callback never ran and the pointer is still null.
        EXPECT_EQ(given, row.answered ? answer : nullptr);
    }
}
