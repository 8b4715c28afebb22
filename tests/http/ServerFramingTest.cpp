// How the server frames requests (RFC 9112) and holds clients to its
// limits and deadlines: bodies by length or chunks, framing errors answered
// and closed, the size limits and time-outs answered byte for byte, the
// connection limits, and slow clients that hold nobody up.
#include "ServerHarness.h"

#include "http/ChunkedDecoder.h"
#include "http/FolderServer.h"
#include "http/ServerPlace.h"

#include "PrintBytes.h"
#include "support/LoopbackAddresses.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <future>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace HTTP;

namespace {

// A server that answers every request with its method and body.
std::unique_ptr<ServerHost> echoServer(const ServerLimits& limits = ServerLimits())
{
    return std::make_unique<ServerHost>([] { return new BaseServer; },
                                        [limits](BaseServer& server) {
                                            server.setUseSessions(false);
                                            server.setLimits(limits);
                                            server.setRequestHandler([](const std::shared_ptr<Request>& request) {
                                                return Responses::getDataResponse(
                                                    request->methodName() + ':' + request->MessageBody, "text/plain",
                                                    0, -1);
                                            });
                                        });
}

// A file of `bytes` zeros, "large.bin", in the folder; false if it could
// not be made.
bool makeLargeFile(const QTemporaryDir& folder, qint64 bytes)
{
    QFile file(folder.filePath(QStringLiteral("large.bin")));
    return file.open(QIODevice::WriteOnly) && file.resize(bytes);
}

ServerLimits shortTimeouts()
{
    ServerLimits limits;
    limits.headTimeoutMs = 300;
    limits.bodyTimeoutMs = 300;
    limits.keepAliveTimeoutMs = 300;
    limits.handshakeTimeoutMs = 300;
    limits.lingerMs = 300;
    return limits;
}

QByteArray post(const QByteArray& headers, const QByteArray& body)
{
    return "POST /echo HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n" + body;
}

} // namespace

TEST(ServerFraming, BodiesAreExactlyTheirLengthOrTheirChunks)
{
    auto host = echoServer();
    RawClient client(host->port());

    // A body and the next request in one write: each takes exactly its bytes.
    client.send(post("Content-Length: 5\r\n", "hello") + get("/after"));
    EXPECT_EQ(client.read()->body, QByteArray("POST:hello"));
    EXPECT_EQ(client.read()->body, QByteArray("GET:"));

    // A chunked body in pieces, with an extension and a trailer.
    client.send(post("Transfer-Encoding: chunked\r\n", "4;note=x\r\nWiki\r\n"));
    client.send("5\r\npedia\r\n0\r\nX-Trailer: 1\r\n");
    client.send("\r\n");
    const auto chunked = client.read();
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->body, QByteArray("POST:Wikipedia"));

    // Expect: 100-continue gets its interim answer before the body is sent.
    client.send(post("Content-Length: 3\r\nExpect: 100-continue\r\n", QByteArray()));
    const auto interim = client.read();
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->raw, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    client.send("abc");
    EXPECT_EQ(client.read()->body, QByteArray("POST:abc"));
    EXPECT_TRUE(client.connected());
}

TEST(ServerFraming, FramingErrorsAreAnsweredAndClose)
{
    ServerLimits limits;
    limits.maxBodyBytes = 100;
    auto host = echoServer(limits);
    struct Row {
        const char* why;
        QByteArray request;
        int status;
    };
    const Row rows[] = {
        {"two lengths", post("Content-Length: 5\r\nContent-Length: 5\r\n", "hello"), 400},
        {"a length that is not a number", post("Content-Length: 5a\r\n", "hello"), 400},
        {"a negative length", post("Content-Length: -1\r\n", ""), 400},
        {"a list of lengths", post("Content-Length: 5, 5\r\n", "hello"), 400},
        {"length and chunks", post("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400},
        {"a blank before the colon", post("Content-Length : 5\r\n", "hello"), 400},
        {"a folded line", post("X-A: 1\r\n  folded\r\n", ""), 400},
        {"a request line of four fields", "GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"a broken chunk size", post("Transfer-Encoding: chunked\r\n", "zz\r\nhello\r\n0\r\n\r\n"), 400},
        {"a chunk without its line end", post("Transfer-Encoding: chunked\r\n", "2\r\nhello\r\n0\r\n\r\n"), 400},
        {"an unknown coding", post("Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n"), 501},
        {"chunks past the body limit", post("Transfer-Encoding: chunked\r\n", "65\r\n" + QByteArray(101, 'x') + "\r\n"),
         413},
        {"a length past the body limit", post("Content-Length: 101\r\n", QByteArray()), 413},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RawClient client(host->port());
        client.send(row.request + get("/never-answered"));
        const auto reply = client.read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        EXPECT_EQ(reply->header("Connection"), QByteArray("close"));
        const auto rest = client.readToClose();
        ASSERT_TRUE(rest) << "the connection stays open";
        EXPECT_TRUE(rest->isEmpty()) << "the request after the error was answered";
    }
}

TEST(ServerFraming, LimitsAreAnsweredByteForByte)
{
    ServerLimits limits = shortTimeouts();
    limits.maxBodyBytes = 1024;
    auto host = echoServer(limits);
    const QByteArray anyError = "An HTTP error of the type specified above has occurred. No further information is "
                                "available.";
    QByteArray manyHeaders;
    for (int i = 0; i < 101; ++i)
        manyHeaders += "X-H" + QByteArray::number(i) + ": 1\r\n";
    struct Row {
        const char* why;
        QByteArray request;
        QByteArray statusLine;
    };
    const Row rows[] = {
        {"413: a body over the limit", post("Content-Length: 1025\r\n", QByteArray()),
         "HTTP/1.1 413 Request Entity Too Large"},
        {"414: a request line over 8 KiB", "GET /" + QByteArray(8200, 'a') + " HTTP/1.1\r\n\r\n",
         "HTTP/1.1 414 Request-URI Too Long"},
        {"414: before the line has ended", "GET /" + QByteArray(9000, 'a'), "HTTP/1.1 414 Request-URI Too Long"},
        {"431: more than 100 header lines", "GET / HTTP/1.1\r\n" + manyHeaders + "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"431: a head over 64 KiB", "GET / HTTP/1.1\r\nX-Big: " + QByteArray(66000, 'b') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"408: a head that does not end in time", "GET / HTTP/1.1\r\nHost: x\r\n", "HTTP/1.1 408 Request Timeout"},
        {"408: a body that stops coming", post("Content-Length: 10\r\n", "12345"), "HTTP/1.1 408 Request Timeout"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RawClient client(host->port());
        client.send(row.request);
        const auto answer = client.readToClose();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, errorResponseBytes(row.statusLine, anyError, "close"));
    }
}

TEST(ServerFraming, IdleConnectionsAreClosedWithoutAnAnswer)
{
    auto host = echoServer(shortTimeouts());

    RawClient silent(host->port());
    const auto nothing = silent.readToClose();
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->isEmpty());

    RawClient kept(host->port());
    ASSERT_TRUE(kept.exchange(get("/")));
    const auto afterIdle = kept.readToClose();
    ASSERT_TRUE(afterIdle);
    EXPECT_TRUE(afterIdle->isEmpty());
}

TEST(ServerFraming, SlowClientsHoldNobodyUp)
{
    ServerLimits limits;
    limits.ioThreads = 1; // the stalled client and the others share one thread
    auto host = echoServer(limits);
    RawClient stalledHead(host->port());
    stalledHead.send("GET / HTTP/1.1\r\nHost:");
    RawClient stalledBody(host->port());
    stalledBody.send(post("Content-Length: 100\r\n", "only a part"));

    QDeadlineTimer deadline(2000);
    RawClient other(host->port());
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(other.exchange(get("/quick"))->body, QByteArray("GET:"));
    EXPECT_FALSE(deadline.hasExpired());
}

TEST(ServerFraming, BusyConnectionsOfOneThreadAreServedInTurn)
{
    // Clients that ask again the moment an answer is whole, as a load
    // generator does, keep the thread busy: each must get its share, not
    // the ones that happened to connect first (read first every round of
    // the event loop, they got up to twice what the last ones did under a
    // load generator, whose slowest answers were all the last ones').
    ServerLimits limits;
    limits.ioThreads = 1;
    limits.maxConnectionsPerAddress = 64;
    auto host = echoServer(limits);
    constexpr int kClients = 32;
    constexpr int kAnswers = 400 * kClients;
    const QByteArray request = get("/turn");

    struct Client {
        int fd = -1;
        QByteArray in;
        int answers = 0;
    };
    std::vector<Client> clients(kClients);
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    ASSERT_GE(poller, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(host->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kClients; ++i) {
        clients[i].fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(clients[i].fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const int on = 1;
        ::setsockopt(clients[i].fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const timeval patience{30, 0};
        ::setsockopt(clients[i].fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = quint32(i);
        ASSERT_EQ(::epoll_ctl(poller, EPOLL_CTL_ADD, clients[i].fd, &event), 0);
    }
    // Reads what came for a client; true once a whole answer came (its
    // head, then its Content-Length bytes), which it takes.
    char buffer[16384];
    const auto answered = [&buffer](Client& client) {
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ADD_FAILURE() << "the server closed a connection, or did not answer in time";
            return false;
        }
        client.in.append(buffer, n);
        const qsizetype headEnd = client.in.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const qsizetype at = client.in.indexOf("Content-Length: ");
        if (at < 0) {
            ADD_FAILURE() << "an answer without its length";
            return false;
        }
        const qsizetype length = client.in.mid(at + 16, client.in.indexOf('\r', at) - at - 16).toLongLong();
        if (client.in.size() < headEnd + 4 + length)
            return false;
        EXPECT_EQ(client.in.size(), headEnd + 4 + length) << "one answer at a time";
        client.in.clear();
        return true;
    };

    // Every connection is answered once, one after the other, before the
    // race begins: on a busy machine the server may take a while to hand
    // the last ones to its thread, and the first, answered again and again
    // meanwhile, would seem favoured by the thread that never knew the
    // others.
    for (Client& client : clients) {
        ASSERT_EQ(::send(client.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
        while (!answered(client))
            ASSERT_FALSE(::testing::Test::HasFailure());
    }
    for (Client& client : clients)
        ASSERT_EQ(::send(client.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());

    int total = 0;
    QDeadlineTimer deadline(60000);
    while (total < kAnswers && !deadline.hasExpired()) {
        epoll_event events[kClients];
        const int ready = ::epoll_wait(poller, events, kClients, 1000);
        for (int e = 0; e < ready; ++e) {
            Client& client = clients[events[e].data.u32];
            if (!answered(client)) {
                ASSERT_FALSE(::testing::Test::HasFailure());
                continue;
            }
            client.answers += 1;
            total += 1;
            ASSERT_EQ(::send(client.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
        }
    }
    ::close(poller);
    int fewest = kAnswers;
    int most = 0;
    for (const Client& client : clients) {
        fewest = std::min(fewest, client.answers);
        most = std::max(most, client.answers);
        ::close(client.fd);
    }
    ASSERT_GE(total, kAnswers);
    // In turn, each gets about the same; read in the order they connected,
    // the last got 10-20% fewer here already, a client that keeps up.
    EXPECT_GE(fewest * 10, most * 9) << "answers per connection from " << fewest << " to " << most;
}

TEST(ServerFraming, ConnectionsPerAddressAreLimitedAndTheNextWaitsItsTurn)
{
    ServerLimits limits;
    limits.maxConnectionsPerAddress = 2;
    limits.maxWaitingPerAddress = 1;
    auto host = echoServer(limits);
    auto first = std::make_unique<RawClient>(host->port());
    RawClient second(host->port());
    ASSERT_TRUE(first->exchange(get("/1")));
    ASSERT_TRUE(second.exchange(get("/2")));

    // The third waits, unread, while the address holds its two places...
    RawClient third(host->port());
    third.send(get("/3"));
    EXPECT_FALSE(third.read(false, 500)) << "served over the address's share";
    // ...and one more than may wait is closed at once.
    RawClient fourth(host->port());
    fourth.send(get("/4"));
    const auto closed = fourth.readToClose(2000);
    ASSERT_TRUE(closed) << "a fourth connection of the address was kept";
    EXPECT_TRUE(closed->isEmpty());
    // ...and another address is served meanwhile.
    RawClient other(host->port(), false, QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.exchange(get("/other")));

    // A place that frees up goes to the one that waited.
    first.reset();
    const auto served = third.read(false, 5000);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, QByteArray("GET:"));
}

TEST(ServerFraming, AFullServerClosesTheConnectionIdleLongestForANewAddress)
{
    ServerLimits limits;
    limits.maxConnections = 3;
    limits.maxConnectionsPerAddress = 3;
    auto host = echoServer(limits);
    std::vector<std::unique_ptr<RawClient>> first;
    for (int i = 0; i < 3; ++i) {
        first.push_back(std::make_unique<RawClient>(host->port()));
        ASSERT_TRUE(first.back()->exchange(get("/" + QByteArray::number(i))));
    }
    // Full: a new address gets the place of the one idle longest...
    RawClient newcomer(host->port(), false, QHostAddress(QStringLiteral("127.0.0.2")));
    const auto served = newcomer.exchange(get("/new"));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, QByteArray("GET:"));
    const auto closed = first[0]->readToClose(2000);
    ASSERT_TRUE(closed) << "the connection idle longest was kept";
    EXPECT_TRUE(closed->isEmpty());
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(first[i]->exchange(get("/again"))) << i;
    // ...but an address does not take a place of one that holds no more than it would.
    RawClient second(host->port(), false, QHostAddress(QStringLiteral("127.0.0.2")));
    second.send(get("/second"));
    EXPECT_FALSE(second.read(false, 500)) << "served over the first address's even share";
}

TEST(ServerFraming, ConnectionsAndTheFilesTheySendFitInTheDescriptorsOfTheProcess)
{
    const ServerLimits defaults;
    for (const qint64 descriptors : {qint64(20000), qint64(1024), qint64(700), qint64(300), qint64(64)}) {
        SCOPED_TRACE(descriptors);
        const ServerLimits fitted = defaults.fittedTo(descriptors);
        const qint64 held = 2 * qint64(fitted.maxConnections) + fitted.maxWaiting;
        EXPECT_TRUE(held <= descriptors - ServerLimits::kReservedDescriptors || fitted.maxConnections == 1) << held;
        EXPECT_GE(fitted.maxConnections, 1);
        EXPECT_LE(fitted.maxConnectionsPerAddress, fitted.maxConnections);
        EXPECT_LE(fitted.maxWaitingPerAddress, fitted.maxWaiting);
        if (2 * qint64(defaults.maxConnections) + defaults.maxWaiting <= descriptors - ServerLimits::kReservedDescriptors) {
            EXPECT_EQ(fitted.maxConnections, defaults.maxConnections);
            EXPECT_EQ(fitted.maxWaiting, defaults.maxWaiting);
        }
    }
}

TEST(ServerFraming, ARequestMustArriveWholeWithinItsTimeHoweverSteadilyItTrickles)
{
    ServerLimits limits;
    limits.requestTimeoutMs = 1000;            // the body time-out (30 s) is never reached
    auto host = echoServer(limits);
    struct Row { const char* why; QByteArray start; };
    const Row rows[] = {
        {"a body by length", post("Content-Length: 100\r\n", QByteArray())},
        {"a body in chunks", post("Transfer-Encoding: chunked\r\n", "64\r\n")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        RawClient client(host->port());
        client.send(r.start);
        QDeadlineTimer giveUp(10000);
        std::optional<Reply> reply;
        // A byte every 100 ms, far inside the body time-out.
        while (!reply && !giveUp.hasExpired()) {
            client.send("x");
            reply = client.read(false, 100);
        }
        ASSERT_TRUE(reply) << "still reading the trickle after 10 s";
        EXPECT_EQ(reply->status, 408);
    }
}

TEST(ServerFraming, AReaderTooSlowForAStreamedBodyIsReset)
{
    QTemporaryDir folder;
    constexpr qint64 kFileBytes = qint64(64) << 20;
    ASSERT_TRUE(makeLargeFile(folder, kFileBytes));
    struct Row {
        const char* why;
        int sendTimeoutMs;
        qint64 leastRate;
        int windowMs;
        ReadingPace pace;          // the client's
        const char* logged;        // the server's reason; none: served whole
    };
    // A send time-out of a minute where only the rate is tried; ten seconds
    // for the reader that keeps up, which a busy machine may hold back a while.
    const Row rows[] = {
        {"stops reading mid-way", 1000, 0, 1000, {.first = 1 << 20, .bytes = 0, .everyMs = 0},
         "took nothing of the answer for 1000 ms"},
        {"takes a byte a second", 60'000, 16 * 1024, 1000, {.first = 0, .bytes = 1, .everyMs = 1000}, "a second"},
        {"takes it as fast as it comes", 10'000, 16 * 1024, 10'000,
         {.first = kFileBytes, .bytes = 0, .everyMs = 0}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        LogRecorder log;
        ServerLimits limits;
        limits.sendTimeoutMs = row.sendTimeoutMs;
        limits.minSendBytesPerSecond = row.leastRate;
        limits.sendRateWindowMs = row.windowMs;
        const QString root = folder.path();
        ServerHost host([root] { return new FolderServer(root); },
                        [&](BaseServer& server) {
                            server.setLimits(limits);
                            server.setUseSessions(false);
                            server.setLogHandler(log.handler());
                        });
        ASSERT_TRUE(host.listening());
        // Long enough for the whole body on a busy machine; the others end far sooner.
        const PacedReading reading = readAtPace(host.port(), "/large.bin", row.pace, kFileBytes, 120'000);
        if (!row.logged) {
            EXPECT_FALSE(reading.reset);
            EXPECT_EQ(reading.taken, kFileBytes);
            continue;
        }
        EXPECT_TRUE(reading.reset) << "still served after " << reading.afterMs << " ms, " << reading.taken
                                   << " bytes taken";
        EXPECT_LT(reading.taken, kFileBytes);
        EXPECT_TRUE(log.contains(QString::fromLatin1(row.logged)))
            << qPrintable(log.lines().filter(QStringLiteral("closed")).join(u'\n'));
    }
}

TEST(ChunkedDecoder, DecodesInPiecesAndRefusesWhatItCannotRead)
{
    struct Row {
        const char* why;
        QByteArray input;
        ChunkedDecoder::Status status;
        QByteArray body;
    };
    const Row rows[] = {
        {"two chunks", "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", ChunkedDecoder::Status::Done, "abcde"},
        {"upper-case size with an extension", "A;x=\"y\"\r\n0123456789\r\n0\r\n\r\n", ChunkedDecoder::Status::Done,
         "0123456789"},
        {"trailers", "1\r\nz\r\n0\r\nA: 1\r\nB: 2\r\n\r\n", ChunkedDecoder::Status::Done, "z"},
        {"no size", "\r\nabc\r\n0\r\n\r\n", ChunkedDecoder::Status::Malformed, ""},
        {"not hexadecimal", "g\r\n", ChunkedDecoder::Status::Malformed, ""},
        {"data longer than its size", "1\r\nab\r\n", ChunkedDecoder::Status::Malformed, "a"},
        {"a size that would overflow", "1000000000000000\r\n", ChunkedDecoder::Status::Malformed, ""},
        {"over the cap", "11\r\n", ChunkedDecoder::Status::TooLarge, ""},
        {"not finished", "3\r\nabc\r\n", ChunkedDecoder::Status::NeedMore, "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Whole, and one byte at a time: the same outcome.
        ChunkedDecoder whole(16, 64, 64);
        QByteArray input = row.input;
        EXPECT_EQ(whole.feed(input), row.status);
        EXPECT_EQ(whole.body(), row.body);

        ChunkedDecoder bytewise(16, 64, 64);
        ChunkedDecoder::Status status = ChunkedDecoder::Status::NeedMore;
        QByteArray pending;
        for (char c : row.input) {
            pending += c;
            status = bytewise.feed(pending);
            if (status != ChunkedDecoder::Status::NeedMore)
                break;
        }
        EXPECT_EQ(status, row.status);
    }

    // Bytes after the body are left for the next request.
    ChunkedDecoder decoder(100, 64, 64);
    QByteArray input = "1\r\nx\r\n0\r\n\r\nGET /next";
    EXPECT_EQ(decoder.feed(input), ChunkedDecoder::Status::Done);
    EXPECT_EQ(input, QByteArray("GET /next"));
}

namespace {

constexpr qint64 kLargeFileBytes = qint64(32) << 20;

// A server of a folder that holds one large file, "/large.bin"; null if
// the file could not be made.
std::unique_ptr<ServerHost> largeFileServer(const QTemporaryDir& folder, const ServerLimits& limits)
{
    if (!makeLargeFile(folder, kLargeFileBytes))
        return nullptr;
    const QString root = folder.path();
    return std::make_unique<ServerHost>([root] { return new FolderServer(root); },
                                        [limits](BaseServer& server) {
                                            server.setLimits(limits);
                                            server.setUseSessions(false);
                                        });
}

} // namespace

TEST(ServerFraming, AFullServerClosesTheSlowestStreamNotAnHonestDownloadThatHasLasted)
{
    // A visitor downloads a large file at a good pace (4 KB a millisecond
    // at most). Then clients of more addresses than places, one connection
    // each, read it just fast enough to be kept; each one closed is made
    // again and takes a place back. The slowest streams give their places
    // up, and the download goes on to its end.
    QTemporaryDir folder;
    constexpr qint64 kBegun = qint64(4) << 20;
    ServerLimits limits;
    limits.maxConnections = 8;
    const auto served = largeFileServer(folder, limits);
    ASSERT_TRUE(served && served->listening());
    ServerHost& host = *served;
    std::atomic<qint64> progress{0};
    const quint16 port = host.port();
    auto download = std::async(std::launch::async, [&progress, port] {
        return readAtPace(port, "/large.bin", {.first = kBegun, .bytes = 4096, .everyMs = 1}, kLargeFileBytes, 120'000,
                          QHostAddress(QStringLiteral("127.0.5.1")), &progress);
    });
    const auto waitFor = [&download](const std::function<bool()>& condition) {
        QDeadlineTimer giveUp(60'000);
        while (!condition() && !giveUp.hasExpired()
               && download.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        }
        return condition();
    };
    ASSERT_TRUE(waitFor([&progress] { return progress.load() >= kBegun; })) << "the download did not begin";
    QList<QHostAddress> addresses;
    for (int a = 1; a <= 20; ++a)
        addresses.append(QHostAddress(QStringLiteral("127.0.9.%1").arg(a)));
    ClientFlood flood(port, addresses, 1, ClientFlood::Kind::SlowReaders, "/large.bin",
                      ReadingPace{.bytes = 8192, .everyMs = 500});
    // Places were taken back while the download went on...
    EXPECT_TRUE(waitFor([&flood, &limits] { return flood.closedByServer() >= limits.maxConnections; }))
        << "the flood took no place back while the download went on";
    // ...and never its own.
    const PacedReading reading = download.get();
    EXPECT_FALSE(reading.reset) << "reset after " << reading.taken << " bytes, " << reading.afterMs << " ms";
    EXPECT_EQ(reading.taken, kLargeFileBytes);
}

namespace {

// The clock by which a full server ages its streams, set by the test while
// this lives.
class StreamClock {
public:
    StreamClock() { ServerPlace::testOnlySetClock(&StreamClock::now); }
    ~StreamClock() { ServerPlace::testOnlySetClock(nullptr); }
    void setMs(qint64 ms) { sNow.store(kStart + ms * 1'000'000); }

private:
    static constexpr qint64 kStart = qint64(1) << 40;
    static qint64 now() { return sNow.load(); }
    static inline std::atomic<qint64> sNow{kStart};
};

// A download of "/large.bin" asked for at once and taken when told, with a
// small receive buffer: so many bytes of its body, then nothing more.
class HeldDownload {
public:
    HeldDownload(quint16 port, const QHostAddress& from)
        : mFd(boundClientSocket(ipv4SocketAddress(from)))
    {
        const int small = 4096;
        ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        const sockaddr_in server = ipv4SocketAddress(QHostAddress::LocalHost, port);
        if (::connect(mFd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0)
            return;
        const QByteArray request = get("/large.bin");
        mAsked = ::send(mFd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
    }
    ~HeldDownload() { ::close(mFd); }

    // Takes the head and the body up to `bytes` in all; false if they do not
    // come within a bound that only stops a hang.
    bool takeUpTo(qint64 bytes)
    {
        QDeadlineTimer giveUp(60'000);
        char buffer[65536];
        while (mAsked && (!mHeadSeen || mTaken < bytes) && !giveUp.hasExpired()) {
            pollfd polled{mFd, POLLIN, 0};
            if (::poll(&polled, 1, 100) <= 0)
                continue;
            const qint64 want = mHeadSeen ? std::min<qint64>(bytes - mTaken, sizeof buffer) : 1;
            const ssize_t n = ::recv(mFd, buffer, size_t(want), 0);
            if (n <= 0)
                return false;
            if (mHeadSeen) {
                mTaken += n;
                continue;
            }
            mHead.append(buffer, n);
            mHeadSeen = mHead.endsWith("\r\n\r\n");
        }
        return mHeadSeen && mTaken >= bytes;
    }
    // Whether the server has reset it (nothing is read).
    bool reset() const
    {
        pollfd watched{mFd, 0, 0};
        return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLERR | POLLHUP));
    }

private:
    const int mFd;
    bool mAsked = false;
    QByteArray mHead;
    bool mHeadSeen = false;
    qint64 mTaken = 0;
};

// A server of a folder whose "/hold" requests keep their I/O thread until
// the test lets them go.
class HoldingFolderServer : public FolderServer {
public:
    HoldingFolderServer(const QString& folder, QSemaphore* entered, QSemaphore* released)
        : FolderServer(folder)
        , mEntered(entered)
        , mReleased(released)
    {
    }
    // Its I/O threads call handleRequest() until the server stops: stopped
    // here, before this part of it goes.
    ~HoldingFolderServer() override { stopListening(); }

protected:
    std::shared_ptr<Response> handleRequest(const std::shared_ptr<Request>& request) override
    {
        if (request->checkedPath() == QByteArray("/hold")) {
            mEntered->release();
            mReleased->acquire();
        }
        return FolderServer::handleRequest(request);
    }

private:
    QSemaphore* const mEntered;
    QSemaphore* const mReleased;
};

} // namespace

TEST(ServerFraming, AFullServerJudgesAStreamByItsPaceOverTheTimeItHasStreamed)
{
    // A download one second old that takes megabytes a second, and a reader
    // that has taken less than that a second over the long while it has
    // lasted; then a newcomer on a full server. The server's clock of
    // streams is the test's: each stream is given the start it is to have.
    // The reader gives its place up, however the machine runs the threads:
    // also while the download's thread is held up on another request and
    // its client takes on from the system's buffers meanwhile.
    QTemporaryDir folder;
    ASSERT_TRUE(makeLargeFile(folder, kLargeFileBytes));
    struct Row {
        const char* why;
        qint64 downloadSinceMs;
        qint64 downloadTakes;
        qint64 readerSinceMs;
        qint64 readerTakes;
        qint64 chosenAtMs;
        bool holdDownloadsThread;
    };
    const Row rows[] = {
        {"a download younger than the rate window, a reader older", 30'000, qint64(6) << 20, 0, qint64(16) << 20,
         31'000, false},
        {"the download's thread held up", 100'000, qint64(256) << 10, 0, qint64(8) << 20, 101'000, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        StreamClock clock;
        QSemaphore entered;
        QSemaphore released;
        ServerLimits limits;
        limits.maxConnections = row.holdDownloadsThread ? 3 : 2;
        limits.ioThreads = 2;                // connections go to them in turn
        limits.minSendBytesPerSecond = 0;    // held streams stay until a newcomer comes
        limits.sendTimeoutMs = 600'000;
        const QString root = folder.path();
        ServerHost host([&] { return new HoldingFolderServer(root, &entered, &released); },
                        [&](BaseServer& server) {
                            server.setLimits(limits);
                            server.setUseSessions(false);
                        });
        ASSERT_TRUE(host.listening());
        const struct Release {
            QSemaphore& released;
            ~Release() { released.release(100); }
        } releaseOnExit{released};

        // A first body byte shows that the stream has begun, by the clock as set.
        clock.setMs(row.downloadSinceMs);
        HeldDownload download(host.port(), QHostAddress(QStringLiteral("127.0.6.1")));
        ASSERT_TRUE(download.takeUpTo(1));
        clock.setMs(row.readerSinceMs);
        HeldDownload reader(host.port(), QHostAddress(QStringLiteral("127.0.6.2")));
        ASSERT_TRUE(reader.takeUpTo(row.readerTakes));
        std::unique_ptr<RawClient> holder;
        if (row.holdDownloadsThread) {
            // The third connection goes to the download's thread.
            holder = std::make_unique<RawClient>(host.port(), false, QHostAddress(QStringLiteral("127.0.6.3")));
            holder->send(get("/hold"));
            ASSERT_TRUE(entered.tryAcquire(1, 60'000)) << "the request to hold never came";
        }
        ASSERT_TRUE(download.takeUpTo(row.downloadTakes));
        clock.setMs(row.chosenAtMs);

        RawClient newcomer(host.port(), false, QHostAddress(QStringLiteral("127.0.6.4")));
        const auto served = newcomer.exchange(get("/large.bin", "Range: bytes=0-9\r\n"));
        ASSERT_TRUE(served) << "the newcomer was not served";
        EXPECT_EQ(served->status, 206);
        released.release();
        QDeadlineTimer giveUp(60'000);
        while (!reader.reset() && !download.reset() && !giveUp.hasExpired())
            QThread::msleep(5);
        EXPECT_TRUE(reader.reset()) << "the reader kept its place";
        EXPECT_FALSE(download.reset()) << "the download gave its place up";
    }
}

TEST(ServerFraming, AnAddressWhoseOnlyPlaceWasGivenUpIsForgotten)
{
    // A full server, and visitors of ever new addresses, each kept alive
    // and idle: each takes the place of one before it. The addresses that
    // lost theirs are remembered, but no more of them than the bound; once
    // all have gone and the memory has passed, the server holds no address:
    // a flood of fresh addresses leaves nothing behind.
    ServerLimits limits;
    limits.maxConnections = 3;
    limits.maxLostPlaceAddresses = 5;
    limits.lostPlaceMemoryMs = 60'000;
    auto host = echoServer(limits);
    {
        std::vector<std::unique_ptr<RawClient>> visitors;
        for (int a = 1; a <= 20; ++a) {
            visitors.push_back(std::make_unique<RawClient>(host->port(), false,
                                                           QHostAddress(QStringLiteral("127.0.8.%1").arg(a))));
            ASSERT_TRUE(visitors.back()->exchange(get("/"))) << a;
        }
        EXPECT_EQ(host->server().testOnlyLostPlaceCount(), 5);
    }
    host.reset();
    limits.lostPlaceMemoryMs = 200;
    host = echoServer(limits);
    {
        std::vector<std::unique_ptr<RawClient>> visitors;
        for (int a = 1; a <= 20; ++a) {
            visitors.push_back(std::make_unique<RawClient>(host->port(), false,
                                                           QHostAddress(QStringLiteral("127.0.8.%1").arg(a))));
            ASSERT_TRUE(visitors.back()->exchange(get("/"))) << a;
        }
    }
    QDeadlineTimer giveUp(30'000);
    while (host->server().testOnlyAddressCount() > 0 && !giveUp.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(host->server().testOnlyAddressCount(), 0);
}

TEST(ServerFraming, AFreshDownloadHoldsItsPlaceInAChurningFloodOfSlowReaders)
{
    // More addresses of slow readers than places: each that loses its place
    // comes straight back. Were it counted as holding none, it would take
    // the place of the next newcomer, and their streams live too briefly
    // for any pace to show them slow. Fresh downloads, one after another,
    // are each served whole. They have an ordinary receive buffer: with one
    // as small as the readers', a download whose client a busy machine
    // keeps from reading in its first moments has taken no more than they
    // have, and may be closed for a newcomer as rightly as they.
    QTemporaryDir folder;
    ServerLimits limits;
    limits.maxConnections = 8;
    const auto served = largeFileServer(folder, limits);
    ASSERT_TRUE(served && served->listening());
    ServerHost& host = *served;
    QList<QHostAddress> addresses;
    for (int a = 1; a <= 20; ++a)
        addresses.append(QHostAddress(QStringLiteral("127.0.9.%1").arg(a)));
    ClientFlood flood(host.port(), addresses, 1, ClientFlood::Kind::SlowReaders, "/large.bin",
                      ReadingPace{.bytes = 8192, .everyMs = 500});
    QDeadlineTimer giveUp(60'000);
    const int churned = int(addresses.size()) - limits.maxConnections;
    while (flood.closedByServer() < churned && !giveUp.hasExpired())
        QThread::msleep(5);
    ASSERT_GE(flood.closedByServer(), churned) << "the flood never churned";
    for (int round = 0; round < 5; ++round) {
        const PacedReading reading =
            readAtPace(host.port(), "/large.bin",
                       {.first = kLargeFileBytes, .bytes = 4096, .everyMs = 1, .receiveBuffer = 0}, kLargeFileBytes,
                       120'000, QHostAddress(QStringLiteral("127.0.5.%1").arg(1 + round)));
        EXPECT_FALSE(reading.reset) << round;
        EXPECT_EQ(reading.taken, kLargeFileBytes) << round;
    }
}
