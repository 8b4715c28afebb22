// The program's HTTP client against stand-in servers on 127.0.0.1: what
// reaches the wire, redirects, limits, failures, cancelling and threads.
#include "http/Fetcher.h"

#include "core/ToolRunner.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <deque>
#include <future>
#include <thread>

using namespace HTTP;
using Answer = StandInServer::Answer;

namespace {

// Synchronous fetches belong on workers: the test's own thread runs the
// event loop.
FetchResult fetchOnWorker(const FetchRequest& request)
{
    return std::async(std::launch::async, [request] { return Fetcher::shared().fetch(request); }).get();
}

FetchResult fetchUrl(const QString& url, int timeoutMs = 10000)
{
    // Tolerant parsing keeps escapes that are already there and encodes what may not stand bare,
    // so a test can write "a b" and expect a%20b on the wire.
    FetchRequest request = FetchRequest::get(QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode));
    request.timeoutMs = timeoutMs;
    return fetchOnWorker(request);
}

// Listening without naming a port lets the system pick a free one. Once the probe is closed
// nothing listens there, so a connection to it is refused at once instead of timing out.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// A person told why a request failed reads words, never the fetcher's own
// negative code; an answer's status is named as the service gave it.
TEST(Fetcher, EveryStatusOfItsOwnIsToldInWords)
{
    // The list is kept by hand: a new status of the fetcher's own is checked only once it is added
    // here.
    const qint64 own[] = {Fetcher::kStatusRefusedAddress, Fetcher::kStatusConnectionFailed, Fetcher::kStatusTimedOut,
                          Fetcher::kStatusTooManyRedirects, Fetcher::kStatusTooLarge, Fetcher::kStatusCancelled,
                          Fetcher::kStatusStreamFailed, Fetcher::kStatusUndecodable};
    for (const qint64 status : own) {
        const QString text = fetchStatusText(status);
        // The status is negative, so its minus sign is part of what is searched for; a text that
        // merely held the same digits without the sign would pass.
        EXPECT_FALSE(text.contains(QString::number(status))) << status << ": " << qPrintable(text);
        EXPECT_TRUE(text.endsWith(u'.')) << qPrintable(text);
    }
    // A time-out and a failed connection must stay distinguishable to the reader, not share one
    // general sentence.
    EXPECT_NE(fetchStatusText(Fetcher::kStatusTimedOut), fetchStatusText(Fetcher::kStatusConnectionFailed));
    EXPECT_EQ(fetchStatusText(503), QStringLiteral("The service answered with status 503."));
}

// A failed connection names what failed: a host that cannot be looked up by
// its name alone (no scheme or port, which would read as an address).
TEST(Fetcher, AFailedConnectionIsToldInWordsThatNameItsHost)
{
    // The address carries a port, a path and a query so that the rows can show which parts are
    // told: scheme, host and port at most, never "/books" or "q=1".
    const QUrl url(QStringLiteral("https://www.example.org:8443/books?q=1"));
    struct Row { const char* why; QNetworkReply::NetworkError error; const char* text; };
    const Row rows[] = {
        {"no such host", QNetworkReply::HostNotFoundError, "The host www.example.org was not found."},
        {"refused", QNetworkReply::ConnectionRefusedError, "https://www.example.org:8443 refused the connection."},
        {"a broken handshake", QNetworkReply::SslHandshakeFailedError,
         "The secure connection to https://www.example.org:8443 failed: the handshake broke off."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The last argument is left empty, so the expected sentence has to come from the error and
        // the address alone.
        EXPECT_EQ(fetchErrorText(r.error, url, QString()), QString::fromUtf8(r.text));
    }
}

TEST(Fetcher, SendsTheAddressAsWrittenAndReadsTheAnswer)
{
    StandInServer server;
    // The route is keyed by the target exactly as it must arrive. If the client re-encoded %3A as
    // a colon or + as %20, the request would miss this route and the status check would fail.
    server.route("GET", "/a%20b/c?q=x%3Ay+z&s=a%20b&e=%C3%A9", Answer::ok("found", "text/x-test"));
    const FetchResult result = fetchUrl(server.url(QStringLiteral("/a%20b/c?q=x%3Ay+z&s=a b&e=%C3%A9")));
    EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.body, QByteArray("found"));
    EXPECT_EQ(result.header("content-type"), QByteArray("text/x-test"));
    EXPECT_EQ(result.redirects, 0);
    // The count is asserted, not just expected, because first() on an empty list would be
    // undefined.
    ASSERT_EQ(server.requests().size(), 1);
    const StandInServer::Request request = server.requests().first();
    EXPECT_TRUE(request.raw.startsWith("GET /a%20b/c?q=x%3Ay+z&s=a%20b&e=%C3%A9 HTTP/1.1\r\n"))
        << "escapes and + unchanged, a blank as %20";
    EXPECT_FALSE(request.header("User-Agent").isEmpty());

    // An error status is the answer, with its body.
    server.route("GET", "/gone", Answer::withStatus(410, "gone for good"));
    // Any status a server sends counts as a completed exchange: 410 keeps its body and has no code
    // of the fetcher's own, yet succeeded() is false for it.
    const FetchResult gone = fetchUrl(server.url(QStringLiteral("/gone")));
    EXPECT_EQ(gone.status, 410);
    EXPECT_EQ(gone.body, QByteArray("gone for good"));
    EXPECT_FALSE(gone.succeeded());
}

TEST(Fetcher, ReadsAnswersWholeOneAfterAnotherOnOneConnection)
{
    // Plain-http answers are read through a buffer: each must end where
    // its length says, leaving the next answer on the same connection
    // intact, whatever the sizes of heads and bodies.
    StandInServer server;
    struct Row { const char* target; QByteArray body; int extraHeaders; };
    // The order matters as much as the sizes. An empty body comes first, 60 filler headers make a
    // head of about 3.3 kB, and the 70000-byte body is followed by a short one, which would come
    // out damaged if bytes of the big answer were left over or too many had been read.
    const Row rows[] = {
        {"/empty", QByteArray(), 0},
        {"/one", "x", 0},
        {"/page", QByteArray(4096, 'p'), 0},
        {"/many-headers", "headers", 60},
        {"/big", QByteArray(70000, 'b'), 3},
        {"/after-big", "still whole", 0},
    };
    for (const Row& r : rows) {
        Answer answer = Answer::ok(r.body);
        for (int i = 0; i < r.extraHeaders; ++i)
            answer.headers.append({"X-Filler-" + QByteArray::number(i), QByteArray(40, 'h')});
        server.route("GET", r.target, answer);
    }
    // The second round puts "/empty" right after "/after-big", so the connection also has to be in
    // order after the last row. In all, twelve requests share it.
    for (int round = 0; round < 2; ++round) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.target);
            const FetchResult result = fetchUrl(server.url(QString::fromLatin1(r.target)));
            EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
            EXPECT_EQ(result.body, r.body);
        }
    }
    // This is what gives the body checks their force: had the client opened a fresh connection for
    // each request, reading past the end of an answer could have gone unnoticed.
    EXPECT_EQ(server.connections(), 1) << "one connection, kept alive, carried every request";
    for (const StandInServer::Request& request : server.requests())
        EXPECT_TRUE(request.raw.startsWith("GET /")) << "asked directly, not as of a proxy: " << request.raw.left(40).toStdString();
}

TEST(Fetcher, ReadsEachWayAnAnswerMayBeFramed)
{
    StandInServer server;
    // The bytes given here are the whole answer, head included, so a row controls its framing
    // exactly. Closing is needed where nothing else marks the end, as in the HTTP/1.0 row, whose
    // body has no length.
    const auto raw = [](const QByteArray& bytes, bool close = false) {
        Answer answer;
        answer.raw = bytes;
        answer.close = close;
        return answer;
    };
    struct Row { const char* why; const char* target; Answer answer; qint64 status; QByteArray body; QByteArray header; };
    // Chunk sizes are hexadecimal and count only the data: 5 for "hello" and 7 for ", world" give
    // the 12 bytes expected, with the extension and the trailer left out of the body. Headers are
    // matched without regard to case and joined in order of arrival, so X-Seen: a and x-seen: b
    // read as "a, b". The last three rows are malformed and must come back as failed connections
    // with neither body nor headers.
    const Row rows[] = {
        {"chunks, with an extension and a trailer", "/chunked",
         raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Seen: yes\r\n\r\n"
             "5;note=1\r\nhello\r\n7\r\n, world\r\n0\r\nX-Trailer: t\r\n\r\n"),
         200, "hello, world", "yes"},
        {"an interim answer first", "/continue",
         raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Seen: after\r\n\r\nok"), 200, "ok",
         "after"},
        {"HTTP/1.0, to the end of the connection", "/old",
         raw("HTTP/1.0 200 OK\r\nX-Seen: old\r\n\r\nold body", true), 200, "old body", "old"},
        {"lines ended by LF alone", "/lf", raw("HTTP/1.1 200 OK\nContent-Length: 3\nX-Seen: lf\n\nabc"), 200, "abc", "lf"},
        {"two lines of one header are one", "/twice",
         raw("HTTP/1.1 200 OK\r\nX-Seen: a\r\nContent-Length: 0\r\nx-seen: b\r\n\r\n"), 200, "", "a, b"},
        {"no content for 204", "/none", raw("HTTP/1.1 204 No Content\r\nX-Seen: none\r\n\r\n"), 204, "", "none"},
        {"not HTTP", "/garbage", raw("SSH-2.0-OpenSSH\r\n\r\n", true), Fetcher::kStatusConnectionFailed, "", ""},
        {"broken chunks", "/bad-chunks",
         raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx\r\n", true), Fetcher::kStatusConnectionFailed,
         "", ""},
        {"a length that is no number", "/bad-length", raw("HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\nx", true),
         Fetcher::kStatusConnectionFailed, "", ""},
    };
    for (const Row& r : rows)
        server.route("GET", r.target, r.answer);
    // The rows run one after another against the same server, so a row that left unread bytes on a
    // kept connection, such as the trailer of the first, would spoil the one after it.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const FetchResult result = fetchUrl(server.url(QString::fromLatin1(r.target)));
        EXPECT_EQ(result.status, r.status) << result.errorText.toStdString();
        EXPECT_EQ(result.body, r.body);
        EXPECT_EQ(result.header("X-Seen"), r.header);
    }

    // Chunks past the cap.
    QByteArray chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 3e8 is 1000 in hexadecimal, so ten chunks make a body of 10000 bytes. No header announces
    // that total, which means the cap can only be enforced while the chunks are being read.
    for (int i = 0; i < 10; ++i)
        chunks += "3e8\r\n" + QByteArray(1000, 'c') + "\r\n";
    chunks += "0\r\n\r\n";
    server.route("GET", "/many-chunks", raw(chunks));
    FetchRequest capped = FetchRequest::get(QUrl(server.url(QStringLiteral("/many-chunks"))));
    capped.maxBytes = 5000;
    EXPECT_EQ(fetchOnWorker(capped).status, Fetcher::kStatusTooLarge);
    // The cap is inclusive: a body of exactly maxBytes is handed over whole, while the same body
    // under a cap of 5000 is refused.
    capped.maxBytes = 10000;
    EXPECT_EQ(fetchOnWorker(capped).body, QByteArray(10000, 'c'));
}

TEST(Fetcher, AConnectionTheServerClosedIsNotAskedAgain)
{
    // The server closes each connection after its answer without saying
    // so: the next request, whenever the close is seen, goes on a new one.
    StandInServer server;
    // The answer gives its length and says nothing of closing, so by its head alone the connection
    // looks reusable. Only the close itself tells the client otherwise.
    Answer quiet;
    quiet.raw = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nquiet";
    quiet.close = true;
    server.route("GET", "/quiet", quiet);
    // Several turns give the close a chance to be noticed at different moments: before the next
    // request is made or just as it is being sent. Neither may surface as a failed fetch.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FetchResult result = fetchUrl(server.url(QStringLiteral("/quiet")));
        EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
        EXPECT_EQ(result.body, QByteArray("quiet"));
    }
    // Four requests on four connections means that no request reached the server twice and no
    // closed connection carried a second one.
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_EQ(server.connections(), 4);
}

TEST(Fetcher, KeepsTheCookiesAServerSets)
{
    // The fetcher and its cookies last as long as the process: each run
    // (--gtest_repeat) keeps its cookies under a path of its own, so what
    // an earlier run was given is never sent here.
    static int run = 0;
    // The first run uses /run-1, the next /run-2. As each cookie's Path is that prefix, a cookie
    // from run 1 does not match the addresses of run 2, and the check that the first request
    // carries none holds on every repeat.
    const QByteArray base = "/run-" + QByteArray::number(++run);
    StandInServer server;
    Answer login = Answer::redirect(302, base + "/home");
    // The cookies arrive on the redirect itself, not on a final answer, so they must be stored
    // before the redirect is followed for "/home" to receive them.
    login.headers.append({QByteArrayLiteral("Set-Cookie"), "session=made-up-1; Path=" + base});
    login.headers.append({QByteArrayLiteral("Set-Cookie"), "theme=dark; Path=" + base});
    server.route("GET", base + "/login", login);
    server.route("GET", base + "/home", Answer::ok("home"));
    server.route("GET", base + "/later", Answer::ok("later"));
    EXPECT_EQ(fetchUrl(server.url(QString::fromLatin1(base + "/login"))).body, QByteArray("home"));
    EXPECT_EQ(fetchUrl(server.url(QString::fromLatin1(base + "/later"))).status, 200);
    const QList<StandInServer::Request> sent = server.requests();
    // Two fetches make three requests: login, the home page it redirects to, and later. The
    // indexes below rely on that order.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent.at(0).header("Cookie").isEmpty());
    // Request 1 shows the cookies going along within one fetch, request 2 that they outlast it and
    // reach a separate fetch.
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sent.at(i).header("Cookie").contains("session=made-up-1"));
        EXPECT_TRUE(sent.at(i).header("Cookie").contains("theme=dark"));
    }
}

TEST(Fetcher, AHeaderValueCannotAddHeadersOfItsOwn)
{
    StandInServer server;
    server.fallback(Answer::ok("x"));
    FetchRequest request = FetchRequest::get(QUrl(server.url(QStringLiteral("/h"))));
    // Written out unchanged, this value would end its own line and begin a second header. The
    // fetcher drops the whole header rather than trimming the value, and the request itself still
    // goes out.
    request.headers.append(RawHeaders::value_type("X-Folvane-Test", "one\r\nX-Injected: yes"));
    request.headers.append(RawHeaders::value_type("X-Kept", "first"));
    request.headers.append(RawHeaders::value_type("x-kept", "second"));
    EXPECT_EQ(fetchOnWorker(request).status, 200);
    ASSERT_EQ(server.requests().size(), 1);
    const StandInServer::Request sent = server.requests().first();
    EXPECT_TRUE(sent.header("X-Injected").isEmpty());
    EXPECT_TRUE(sent.header("X-Folvane-Test").isEmpty()) << "the header is left out";
    EXPECT_EQ(sent.header("X-Kept"), QByteArray("second")) << "a later header of a name replaces an earlier one";
    // Names are compared without regard to case. Either spelling may be the one sent, so both are
    // counted, and together they must appear once.
    EXPECT_EQ(sent.raw.count("X-Kept") + sent.raw.count("x-kept"), 1);
}

TEST(Fetcher, SendsEachMethodWithItsBodyAndHeaders)
{
    StandInServer server;
    server.fallback(Answer::ok("done"));
    const QUrl url(server.url(QStringLiteral("/r")));
    struct Row { const char* why; FetchRequest request; QByteArray method; QByteArray body; };
    FetchRequest put = FetchRequest::get(url);
    put.method = FetchMethod::Put;
    put.body = "<put/>";
    put.headers.append(RawHeaders::value_type("Content-Type", "application/xml"));
    FetchRequest remove = FetchRequest::get(url);
    remove.method = FetchMethod::Delete;
    FetchRequest headed = FetchRequest::get(url);
    headed.headers.append(RawHeaders::value_type("X-Folvane-Test", "one two"));
    headed.headers.append(RawHeaders::value_type("User-Agent", "Stand-in client"));
    // Form encoding differs from that of an address: a blank becomes + and a real + becomes %2B.
    // "Dune & Co #1" turns into Dune+%26+Co+%231, and the accented letter is escaped as its two
    // UTF-8 bytes, %C3%A9.
    const Row rows[] = {
        {"POST form", FetchRequest::postForm(url, {{"q", "Dune & Co #1"}, {"name", QString::fromUtf8("\xC3\xA9 +")}}), "POST",
         "q=Dune+%26+Co+%231&name=%C3%A9+%2B"},
        {"PUT", put, "PUT", "<put/>"},
        {"DELETE", remove, "DELETE", ""},
        {"GET with headers", headed, "GET", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Counting before and after each fetch shows that it made exactly one request, and so that
        // last() below belongs to this row.
        const qsizetype before = server.requests().size();
        const FetchResult result = fetchOnWorker(r.request);
        EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
        ASSERT_EQ(server.requests().size(), before + 1);
        const StandInServer::Request sent = server.requests().last();
        EXPECT_EQ(sent.method, r.method);
        EXPECT_EQ(sent.body, r.body);
    }
    // The indexes follow the order of the rows: 0 is the form, 1 the PUT, 2 the DELETE and 3 the
    // GET with headers. Inserting a row shifts them. The form's content type is set by postForm,
    // the others by the caller, whose User-Agent replaces the default one.
    const QList<StandInServer::Request> sent = server.requests();
    EXPECT_EQ(sent.at(0).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(sent.at(1).header("Content-Type"), QByteArray("application/xml"));
    EXPECT_EQ(sent.at(3).header("X-Folvane-Test"), QByteArray("one two"));
    EXPECT_EQ(sent.at(3).header("User-Agent"), QByteArray("Stand-in client"));
    EXPECT_LT(server.connections(), sent.size()) << "connections are kept alive";
}

TEST(Fetcher, FollowsRedirectsWithinTheirBounds)
{
    StandInServer server;
    server.route("GET", "/end", Answer::ok("end"));
    server.route("POST", "/end", Answer::ok("posted"));
    for (int code : {301, 302, 303, 307, 308})
        server.any("/" + QByteArray::number(code), Answer::redirect(code, "/end"));
    // Resolved against /deep/rel, "../end" leads to /end; taken from the root or simply appended
    // it would only get there by luck.
    server.route("GET", "/deep/rel", Answer::redirect(302, "../end"));
    server.route("GET", "/nowhere", Answer::redirect(302, QByteArray()));
    server.route("GET", "/loop", Answer::redirect(301, "/loop"));
    // /hop0 to /hop5 each redirect once, so reaching /hop6 takes six redirects, one too many. The
    // /five chain starts at 1 and needs five to reach /five6, just inside the limit.
    for (int hop = 0; hop < 6; ++hop)
        server.route("GET", "/hop" + QByteArray::number(hop), Answer::redirect(302, "/hop" + QByteArray::number(hop + 1)));
    server.route("GET", "/hop6", Answer::ok("six hops"));
    for (int hop = 1; hop <= 5; ++hop)
        server.route("GET", "/five" + QByteArray::number(hop), Answer::redirect(307, "/five" + QByteArray::number(hop + 1)));
    server.route("GET", "/five6", Answer::ok("five hops"));

    struct Row { const char* why; const char* path; qint64 status; QByteArray body; int redirects; };
    // For a fetch that fails, redirects counts those that were followed: starting at /hop0 the
    // fifth leads to /hop5, whose own redirect is the sixth and is not taken. A redirect with an
    // empty location has nowhere to go and is handed back as a plain 302.
    const Row rows[] = {
        {"301", "/301", 200, "end", 1},
        {"302", "/302", 200, "end", 1},
        {"303", "/303", 200, "end", 1},
        {"307", "/307", 200, "end", 1},
        {"308", "/308", 200, "end", 1},
        {"a relative location", "/deep/rel", 200, "end", 1},
        {"a redirect without a location is the answer", "/nowhere", 302, "", 0},
        {"five hops are allowed", "/five1", 200, "five hops", 5},
        {"six hops are too many", "/hop0", Fetcher::kStatusTooManyRedirects, "", 5},
        {"a loop", "/loop", Fetcher::kStatusTooManyRedirects, "", 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const FetchResult result = fetchUrl(server.url(QString::fromUtf8(r.path)));
        EXPECT_EQ(result.status, r.status) << result.errorText.toStdString();
        EXPECT_EQ(result.body, r.body);
        EXPECT_EQ(result.redirects, r.redirects);
    }
    // The loop is asked once for the original request and once for each redirect followed, hence
    // the one extra.
    EXPECT_EQ(server.targets().count("/loop"), Fetcher::kMaxRedirects + 1);
    // The limit is applied before the next request is sent, not after its answer has come in.
    EXPECT_FALSE(server.targets().contains("/hop6"));

    // A POST goes on as a GET after 303 (and 301/302), as itself after 307/308.
    struct Post { int code; QByteArray method; QByteArray body; };
    // Where the method turns into GET the body has to go as well, while 307 and 308 must repeat
    // both. POST has its own route at /end, so a wrongly kept or dropped method still gets a 200
    // and is caught by the recorded request, not by the status.
    for (const Post& p : {Post{303, "GET", ""}, Post{302, "GET", ""}, Post{307, "POST", "a=1"}, Post{308, "POST", "a=1"}}) {
        SCOPED_TRACE(p.code);
        const FetchResult result =
            fetchOnWorker(FetchRequest::postForm(QUrl(server.url("/" + QString::number(p.code))), {{"a", "1"}}));
        EXPECT_EQ(result.status, 200);
        // The redirecting request comes first and the followed one after it, so the last recorded
        // request is the one that reached /end.
        const StandInServer::Request followed = server.requests().last();
        EXPECT_EQ(followed.target, QByteArray("/end"));
        EXPECT_EQ(followed.method, p.method);
        EXPECT_EQ(followed.body, p.body);
    }
}

TEST(Fetcher, CredentialsStayWithTheirHost)
{
    StandInServer first;
    StandInServer second;
    second.fallback(Answer::ok("other"));
    first.route("GET", "/away", Answer::redirect(302, second.url(QStringLiteral("/landed")).toUtf8()));
    FetchRequest request = FetchRequest::get(QUrl(first.url(QStringLiteral("/away"))));
    request.headers.append(RawHeaders::value_type("Authorization", "Bearer made-up-token"));
    EXPECT_EQ(fetchOnWorker(request).status, 200);
    ASSERT_EQ(second.requests().size(), 1);
    EXPECT_TRUE(second.requests().first().header("Authorization").isEmpty());
    // The first server must have received the header; otherwise its absence at the second would
    // prove nothing.
    EXPECT_EQ(first.requests().first().header("Authorization"), QByteArray("Bearer made-up-token"));
}

TEST(Fetcher, RefusesAddressesItDoesNotFetch)
{
    StandInServer server;
    struct Row { const char* why; QUrl url; };
    // The ftp row points at the port of the live server, so an attempt to connect would show up in
    // the connection count at the end.
    const Row rows[] = {
        {"empty", QUrl()},
        {"ftp", QUrl(QStringLiteral("ftp://127.0.0.1:%1/x").arg(server.port()))},
        {"file", QUrl(QStringLiteral("file:///etc/passwd"))},
        {"no host", QUrl(QStringLiteral("http:///x"))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const FetchResult result = fetchOnWorker(FetchRequest::get(r.url));
        EXPECT_EQ(result.status, Fetcher::kStatusRefusedAddress);
        EXPECT_TRUE(result.body.isEmpty());
    }
    FetchRequest filtered = FetchRequest::get(QUrl(server.url(QStringLiteral("/x"))));
    // The filter turns down an address that is otherwise fine and has a server waiting. It must be
    // asked before a connection is opened, and its refusal gives the same status as an unsupported
    // address.
    filtered.allowUrl = [](const QUrl&) { return false; };
    EXPECT_EQ(fetchOnWorker(filtered).status, Fetcher::kStatusRefusedAddress);
    EXPECT_EQ(server.connections(), 0);
}

TEST(Fetcher, FailuresHaveTheirOwnCodes)
{
    StandInServer server;
    server.route("GET", "/silent", Answer::silence());
    Answer late = Answer::ok("late");
    late.delayMs = 5000;
    server.route("GET", "/late", late);
    Answer cut = Answer::ok(QByteArray(4000, 'c'));
    // The head promises 4000 bytes but the connection closes early. With a length given, the end
    // of the connection is not the end of the body, so this is a failure and not a short success.
    cut.closeAfterBytes = 1000;
    server.route("GET", "/cut", cut);
    server.route("GET", "/big", Answer::ok(QByteArray(6000, 'b')));
    Answer streamed = Answer::ok(QByteArray(6000, 's'));
    // Without a length the body ends where the connection does, so the size is unknown in advance
    // and the cap of 5000 can take effect only once too much has arrived.
    streamed.noLength = true;
    server.route("GET", "/streamed", streamed);
    Answer wholeStream = Answer::ok(QByteArray(900, 'w'));
    wholeStream.noLength = true;
    server.route("GET", "/small-stream", wholeStream);

    struct Row { const char* why; QString url; int timeoutMs; int idleMs; qint64 status; };
    // Each row lets one limit decide. The first two pair a time-out of 400 ms with an idle limit
    // of a minute; the third reverses this with 300 ms of idleness against 30 s in all. The
    // 4000-byte body is under the cap, so only the early close can fail it, and the 900-byte
    // stream passes because closing is a proper end when no length was given.
    const Row rows[] = {
        {"no answer within the time-out", server.url(QStringLiteral("/silent")), 400, 60000, Fetcher::kStatusTimedOut},
        {"an answer too late", server.url(QStringLiteral("/late")), 400, 60000, Fetcher::kStatusTimedOut},
        {"silence past the idle limit", server.url(QStringLiteral("/silent")), 30000, 300, Fetcher::kStatusTimedOut},
        {"a refused connection", QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()), 10000, 60000,
         Fetcher::kStatusConnectionFailed},
        {"closed in the middle of the body", server.url(QStringLiteral("/cut")), 10000, 60000,
         Fetcher::kStatusConnectionFailed},
        {"larger than the cap, by its length", server.url(QStringLiteral("/big")), 10000, 60000, Fetcher::kStatusTooLarge},
        {"larger than the cap, while streaming", server.url(QStringLiteral("/streamed")), 10000, 60000,
         Fetcher::kStatusTooLarge},
        {"a body that ends with the connection", server.url(QStringLiteral("/small-stream")), 10000, 60000, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        FetchRequest request = FetchRequest::get(QUrl(r.url));
        request.timeoutMs = r.timeoutMs;
        request.idleTimeoutMs = r.idleMs;
        request.maxBytes = 5000;
        const FetchResult result = fetchOnWorker(request);
        EXPECT_EQ(result.status, r.status) << result.errorText.toStdString();
        // Negative statuses are the fetcher's own and mean that there is no usable answer. Bytes
        // that had already arrived, as in the cut and streamed rows, must be discarded.
        if (r.status < 0) {
            EXPECT_TRUE(result.body.isEmpty()) << "a failure never hands out part of a body";
            EXPECT_TRUE(result.errorText.contains(QStringLiteral("127.0.0.1"))) << result.errorText.toStdString();
        }
    }
}

TEST(Fetcher, TheTimeOutCoversTheRedirectsToo)
{
    StandInServer server;
    // The four redirects take 400 ms each, 1600 ms together. With 1000 ms allowed, the answers of
    // /r0 and /r1 arrive by about 800 ms and that of /r2 would be due at 1200 ms, too late. A
    // time-out started afresh for each hop would let the fetch reach /r4.
    for (int hop = 0; hop < 4; ++hop) {
        Answer slow = Answer::redirect(302, "/r" + QByteArray::number(hop + 1));
        slow.delayMs = 400;
        server.route("GET", "/r" + QByteArray::number(hop), slow);
    }
    server.route("GET", "/r4", Answer::ok("there"));
    // Each hop alone is well within the time-out; together they are not.
    const FetchResult result = fetchUrl(server.url(QStringLiteral("/r0")), 1000);
    EXPECT_EQ(result.status, Fetcher::kStatusTimedOut);
    EXPECT_LT(server.targets().size(), 5);
}

TEST(Fetcher, CancelsFromAnotherThread)
{
    StandInServer server;
    server.route("GET", "/silent", Answer::silence());
    FetchRequest request = FetchRequest::get(QUrl(server.url(QStringLiteral("/silent"))));
    // The request's own time-out is twice as long as the wait below, so a wait that returns true
    // within 30 s can only have been ended by the cancel.
    request.timeoutMs = 60000;
    const FetchJobRef job = Fetcher::shared().start(request);
    std::thread canceller([&] {
        // Waiting until the server has the request makes the cancel hit a fetch that is truly in
        // progress rather than one still queued.
        server.waitForRequests(1);
        job->cancel();
    });
    auto waiter = std::async(std::launch::async, [job] { return job->wait(30000); });
    EXPECT_TRUE(waiter.get());
    canceller.join();
    EXPECT_EQ(job->result().status, Fetcher::kStatusCancelled);
    job->cancel(); // again, after the end: nothing happens

    // A worker's stop check cancels its own synchronous fetch.
    std::atomic<bool> stop{false};
    // The check reads a local variable by reference, so that variable must live until the fetch
    // has ended; worker.get() below sees to that.
    request.stopCheck = [&stop] { return stop.load(); };
    auto worker = std::async(std::launch::async, [request] { return Fetcher::shared().fetch(request); });
    // The count covers the whole life of the server, so 2 means the cancelled request above plus
    // this one.
    server.waitForRequests(2);
    stop = true;
    EXPECT_EQ(worker.get().status, Fetcher::kStatusCancelled);
}

namespace {

// Once a fetch started now has completed here, whatever the network thread
// queued for this thread before it has landed: it ends one job after the
// other's end was told, and its posts come in order.
void landFetchesBefore(const StandInServer& server)
{
    // The context belongs to this thread, which is why the completion is delivered here. The
    // lambda below refers to a local variable, so the function must not return before the
    // completion has run. The server needs a route for "/a", and each call adds one request to its
    // count.
    QObject context;
    bool done = false;
    Fetcher::shared().start(FetchRequest::get(QUrl(server.url(QStringLiteral("/a")))), &context,
                            [&](const FetchResult&) { done = true; });
    EXPECT_TRUE(spinUntil([&] { return done; }));
}

} // namespace

TEST(Fetcher, AsynchronousCallersGetOneCompletionOnTheirThread)
{
    StandInServer server;
    server.route("GET", "/a", Answer::ok("async"));
    QObject context;
    int calls = 0;
    FetchResult seen;
    QThread* thread = nullptr;
    Fetcher::shared().start(FetchRequest::get(QUrl(server.url(QStringLiteral("/a")))), &context, [&](const FetchResult& r) {
        ++calls;
        seen = r;
        thread = QThread::currentThread();
    });
    // The completion is posted to this thread and runs only while its event loop does, which is
    // what spinUntil provides. Blocking here instead would never see it.
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    // A count of one right after the first call would not rule out a second still in the queue.
    // Letting a later fetch complete first flushes it out.
    landFetchesBefore(server);                       // nothing more comes
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.body, QByteArray("async"));
    EXPECT_EQ(thread, QThread::currentThread());

    // Cancelled: still exactly one completion, with the code.
    server.route("GET", "/silent", Answer::silence());
    calls = 0;
    const FetchJobRef job = Fetcher::shared().start(FetchRequest::get(QUrl(server.url(QStringLiteral("/silent")))),
                                                    &context, [&](const FetchResult& r) {
                                                        ++calls;
                                                        seen = r;
                                                    });
    server.waitForRequests(2);
    job->cancel();
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    landFetchesBefore(server);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.status, Fetcher::kStatusCancelled);

    // A context that is gone hears nothing.
    auto gone = std::make_unique<QObject>();
    // The flag lives outside the context, so a completion that ran in spite of the context's end
    // would be recorded here.
    bool heard = false;
    const FetchJobRef late = Fetcher::shared().start(FetchRequest::get(QUrl(server.url(QStringLiteral("/a")))), gone.get(),
                                                     [&](const FetchResult&) { heard = true; });
    // The context is destroyed before this thread runs its event loop again, so whether the fetch
    // is already finished or not, its completion has not been delivered yet.
    gone.reset();
    // The job still runs to its end without a context. Waiting on it from this thread works
    // because its end does not depend on this thread's event loop.
    ASSERT_TRUE(late->wait(10000));
    landFetchesBefore(server);
    EXPECT_FALSE(heard);
}

TEST(Fetcher, TheEndedHookRunsOnceOnTheNetworkThreadBeforeAnyWaiterWakes)
{
    StandInServer server;
    server.route("GET", "/a", Answer::ok("hooked"));
    server.route("GET", "/silent", Answer::silence());
    // Only the counter is atomic. The hook writes status and thread first and raises the counter
    // last, so a reader that loads the counter before the other two sees their final values. Keep
    // that order on both sides.
    struct Seen {
        std::atomic<int> calls{0};
        qint64 status = 0;
        QThread* thread = nullptr;
    };
    const auto hooked = [](const QString& url, Seen& seen) {
        FetchRequest request = FetchRequest::get(QUrl(url));
        // The hook keeps a reference to the caller's Seen, which therefore has to outlive the job;
        // both uses below wait for the end before leaving the scope.
        request.ended = [&seen](const FetchResult& r) {
            seen.status = r.status;
            seen.thread = QThread::currentThread();
            ++seen.calls;
        };
        return request;
    };

    Seen answered;
    const FetchRequest request = hooked(server.url(QStringLiteral("/a")), answered);
    const FetchJobRef job = Fetcher::shared().start(request);
    // The wait is done on a worker and the counter is read straight after it, with no event loop
    // run in between. Were the waiter woken before the hook, the count could still be 0 here.
    ASSERT_TRUE(std::async(std::launch::async, [&] { return Fetcher::shared().waitFor(job, request); }).get().status == 200);
    EXPECT_EQ(answered.calls.load(), 1) << "a waiter woke before the hook ran";
    EXPECT_EQ(answered.status, 200);
    EXPECT_NE(answered.thread, QThread::currentThread());

    // Cancelled from another thread: once, with the code.
    Seen cancelled;
    const FetchJobRef silent = Fetcher::shared().start(hooked(server.url(QStringLiteral("/silent")), cancelled));
    // One request was made for "/a", so the second is the silent one, now known to be under way
    // when it is cancelled.
    ASSERT_TRUE(server.waitForRequests(2));
    std::thread([&] { silent->cancel(); }).join();
    ASSERT_TRUE(silent->wait(10000));
    EXPECT_EQ(cancelled.calls.load(), 1);
    EXPECT_EQ(cancelled.status, Fetcher::kStatusCancelled);
}

TEST(Fetcher, ManyAtOnceRunSideBySide)
{
    // Eight slow stand-ins asked at once take about as long as one.
    std::vector<std::unique_ptr<StandInServer>> servers;
    // The list is filled in the order of the servers, so job i belongs to server i and must return
    // "slow i". A mix-up between jobs running at the same time would show in the bodies.
    QList<FetchJobRef> jobs;
    for (int i = 0; i < 8; ++i) {
        servers.push_back(std::make_unique<StandInServer>());
        Answer slow = Answer::ok("slow " + QByteArray::number(i));
        // Handled one after another, the eighth request would not be sent until seven delays, 2100
        // ms, had passed.
        slow.delayMs = 300;
        servers.back()->route("GET", "/s", slow);
    }
    for (const auto& server : servers)
        jobs.append(Fetcher::shared().start(FetchRequest::get(QUrl(server->url(QStringLiteral("/s"))))));
    for (const auto& server : servers)
        EXPECT_TRUE(server->waitForRequests(1)) << "every request is under way before any answer";
    for (int i = 0; i < jobs.size(); ++i) {
        ASSERT_TRUE(jobs.at(i)->wait(10000));
        EXPECT_EQ(jobs.at(i)->result().body, "slow " + QByteArray::number(i));
    }
}

TEST(Fetcher, ChecksCertificatesAndNeverLeavesHttpsForHttp)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir folder;
    const QString pem = makeTestCertificate(folder.path(), QStringLiteral("stand-in"));
    ASSERT_FALSE(pem.isEmpty()) << "the openssl tool could not make a certificate";
    StandInServer secure(pem, QStringLiteral("stand-in"));
    StandInServer plain;
    ASSERT_TRUE(secure.isListening());
    secure.route("GET", "/ok", Answer::ok("secret"));
    // The two redirects go in opposite directions: "/down" leads from https to http and must be
    // refused, "/up" from http to https and may be followed.
    secure.route("GET", "/down", Answer::redirect(302, plain.url(QStringLiteral("/x")).toUtf8()));
    plain.fallback(Answer::ok("insecure"));
    plain.route("GET", "/up", Answer::redirect(302, secure.url(QStringLiteral("/ok")).toUtf8()));

    // With an empty list of test certificates the server's self-made one is unknown, so the
    // handshake must fail. This runs before the certificate is trusted, otherwise the success
    // below would not show that trust was what made the difference.
    Fetcher::testOnlyTrustCertificates({});
    EXPECT_EQ(fetchUrl(secure.url(QStringLiteral("/ok"))).status, Fetcher::kStatusConnectionFailed) << "an unknown CA";

    Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    const FetchResult ok = fetchUrl(secure.url(QStringLiteral("/ok")));
    EXPECT_EQ(ok.status, 200) << ok.errorText.toStdString();
    EXPECT_EQ(ok.body, QByteArray("secret"));
    EXPECT_EQ(fetchUrl(secure.url(QStringLiteral("/down"))).status, Fetcher::kStatusRefusedAddress);
    // The refusal has to come before any contact: even a request whose answer was thrown away
    // would already have told the plain server its address.
    EXPECT_EQ(plain.requests().size(), 0) << "the insecure address is never asked";
    EXPECT_EQ(fetchUrl(plain.url(QStringLiteral("/up"))).status, 200) << "http to https is fine";
    // The setting belongs to the class, not to a request, so it would carry over into later tests.
    // Only non-fatal checks stand between setting and clearing it, so this line is reached even
    // when one of them fails.
    Fetcher::testOnlyTrustCertificates({});
}

TEST(Fetcher, LogsNeitherPathsNorQueries)
{
    StandInServer server;
    server.fallback(Answer::ok("x"));
    // Debug messages are switched on so that the most talkative level is checked as well.
    ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
    const FetchResult ok = fetchUrl(server.url(QStringLiteral("/v1/made-up-path-key/items?key=made-up-query-key")));
    // A failing fetch is included because its error text names the address. Path and query both
    // hold "made-up", so one search finds a leak of either.
    const FetchResult refused = fetchUrl(QStringLiteral("http://127.0.0.1:%1/v1/made-up-path-key?key=made-up-query-key").arg(closedPort()));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(refused.status, Fetcher::kStatusConnectionFailed);
    const QStringList lines = log.lines();
    // Without this, an empty log would let the loop below pass without having checked a line.
    EXPECT_GE(lines.size(), 2) << "the run was logged";
    for (const QString& line : lines + QStringList{refused.errorText, ok.errorText}) {
        EXPECT_FALSE(line.contains(QStringLiteral("made-up"))) << line.toStdString();
    }
}

TEST(Fetcher, ASynchronousFetchOnTheEventLoopThreadIsAFault)
{
#ifdef QT_NO_DEBUG
    GTEST_SKIP() << "a debug assertion: checked in debug builds";
#else
    // The threadsafe style runs the test program afresh for the death check instead of going on
    // from a bare fork, which matters because the fetcher and the servers have threads of their
    // own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Fetcher::shared().fetch(FetchRequest::get(QUrl(QStringLiteral("http://127.0.0.1:1/")))),
                 "freeze the interface");
#endif
}

// ---- The end of the program

// A worker that goes on asking while the application object ends (a
// session let go of on a worker sends its last request then): the program
// still ends, and a request made after the fetcher stopped ends at once as
// cancelled. Run in a child, whose application object ends with it.
TEST(Fetcher, RequestsMadeAsTheProgramEndsNeitherHoldItNorRun)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString report = folder.filePath(QStringLiteral("late-request"));
    ToolRequest child;
    // The test program starts itself with a filter that picks the child test alone. The
    // environment variable both tells that test to run and names the file for its report.
    child.tool = QCoreApplication::applicationFilePath();
    child.arguments = {QStringLiteral("--gtest_filter=FetcherAtExitChild.*")};
    child.environment = {{QStringLiteral("FV_FETCHER_EXIT_REPORT"), report}};
    // This limit is what catches a program that does not end: a hanging child is reported as a
    // failed run instead of blocking the whole suite.
    child.timeoutMs = 60'000;
    const ToolResult ended = ToolRunner().run(child);
    ASSERT_TRUE(ended.succeeded()) << ended.errorText.toStdString() << ended.standardOutput.right(2000).toStdString();
    QFile written(report);
    // The file is written by the child's exit routine, so its presence shows that shutdown got
    // that far, and its content shows how the late request ended.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the child's last routine ran";
    EXPECT_EQ(written.readAll(), QByteArray::number(Fetcher::kStatusCancelled) + " The program is closing.");
}

// The test body returns while its worker is still sending requests; the exit routine stops and
// joins it later. The routine is added before anything touches the fetcher, which holds because
// the child runs no other test. Using the fetcher earlier would reverse the order in which the two
// routines run.
TEST(FetcherAtExitChild, AWorkerAsksWhileTheApplicationEnds)
{
    if (!qEnvironmentVariableIsSet("FV_FETCHER_EXIT_REPORT"))
        GTEST_SKIP() << "runs in the child of RequestsMadeAsTheProgramEndsNeitherHoldItNorRun";
    // These are static because the worker and the exit routine use them after the test body has
    // returned, and because an exit routine is a plain function pointer that cannot carry
    // captures.
    static std::atomic<bool> stop{false};
    static std::thread worker;
    static QUrl refused;
    // Assigned before the worker starts and never changed afterwards, so both threads can read it
    // without a lock.
    refused = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    // Added before the fetcher's own, so it runs after the fetcher has
    // stopped: routines run the last added first.
    qAddPostRoutine([] {
        // The worker is told to stop and joined first, so the request made next is the only one
        // left. The join is also required because destroying a thread that is still joinable ends
        // the program abnormally.
        stop = true;
        worker.join();
        const FetchJobRef late = Fetcher::shared().start(FetchRequest::get(refused));
        // This text stays in the report if the late request has not ended within 20 s, so the
        // parent sees a mismatch that explains itself rather than a missing file.
        QByteArray outcome = "still running";
        if (late->wait(20'000))
            outcome = QByteArray::number(late->result().status) + ' ' + late->result().errorText.toUtf8();
        QFile report(qEnvironmentVariable("FV_FETCHER_EXIT_REPORT"));
        if (report.open(QIODevice::WriteOnly))
            report.write(outcome);
    });
    // Requests without a pause, a few dozen under way at most.
    worker = std::thread([] {
        std::deque<FetchJobRef> running;
        while (!stop.load()) {
            running.push_back(Fetcher::shared().start(FetchRequest::get(refused)));
            // Once a 33rd job has been added, the loop waits for the oldest before it starts
            // another, which keeps the number under way bounded while requests continue without a
            // gap.
            if (running.size() > 32) {
                running.front()->wait(20'000);
                running.pop_front();
            }
        }
    });
    // One complete fetch makes sure that the fetcher is up and working before the application
    // ends; otherwise the child could finish without having tested a shutdown in mid-use.
    const FetchResult first = std::async(std::launch::async, [] { return Fetcher::shared().fetch(FetchRequest::get(refused)); }).get();
    EXPECT_EQ(first.status, Fetcher::kStatusConnectionFailed);
}
