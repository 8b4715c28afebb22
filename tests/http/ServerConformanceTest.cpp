// What a peer may send that the first tests did not: heads the server must
// refuse (Host missing or twice, NUL, bare CR), heads it must read (bare LF
// line ends), method names by their exact letters, several byte ranges,
// entity tags and the conditional headers in their order, If-Range on a
// changed file, large files streamed, and a burst of connections. Every
// exchange goes over a raw socket and is checked byte for byte.
#include "ServerHarness.h"

#include "http/FolderServer.h"

#include "support/TestSupport.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace HTTP;

namespace {

const QByteArray kText = "Hello, world!\n";
const QByteArray kBadRequest = "The server  did not understand your request.";

QByteArray pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 4096) % 251);
    return data;
}

// The entity tag a file must carry: its size, modification time in
// nanoseconds and inode, in hex.
QByteArray expectedTag(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    const qint64 ns = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return '"' + QByteArray::number(qint64(info.st_size), 16) + '-' + QByteArray::number(ns, 16) + '-'
        + QByteArray::number(qulonglong(info.st_ino), 16) + '"';
}

QByteArray expectedDate(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return dateString(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, QTimeZone::utc()));
}

class ConformanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mWww = mDir.path() + QStringLiteral("/www");
        writeFile(file("a.txt"), kText);
        writeFile(file("data.bin"), pattern(1000));
        writeFile(file("large.bin"), pattern(300 * 1024));
    }

    void start(const ServerLimits& limits = ServerLimits())
    {
        mHost = std::make_unique<ServerHost>([this] { return new FolderServer(mWww); },
                                             [limits](BaseServer& server) {
                                                 server.setUseSessions(false);
                                                 server.setLimits(limits);
                                             });
        ASSERT_TRUE(mHost->listening());
    }

    QString file(const char* name) const { return mWww + u'/' + QString::fromLatin1(name); }
    quint16 port() const { return mHost->port(); }

    // A file's answer as the server writes it, with the Expires value it
    // chose (now plus ten minutes, so not known beforehand).
    QByteArray fileAnswer(const Reply& reply, const QByteArray& statusLine, const QByteArray& length,
                          const QByteArray& range, const char* name, const QByteArray& type,
                          const QByteArray& body) const
    {
        return statusLine + "\r\nContent-Length: " + length + "\r\n"
            + (range.isEmpty() ? QByteArray() : "Content-Range: " + range + "\r\n")
            + "Expires: " + reply.header("Expires") + "\r\nETag: " + expectedTag(file(name))
            + "\r\nLast-Modified: " + expectedDate(file(name))
            + "\r\nConnection: keep-alive\r\nAccept-Ranges: bytes\r\nServer: Quillserve/1.0 (Mac OS X)\r\n"
              "Content-Type: "
            + type + "\r\n\r\n" + body;
    }

    QTemporaryDir mDir;
    QString mWww;
    std::unique_ptr<ServerHost> mHost;
};

} // namespace

TEST_F(ConformanceTest, HeadsThatReadTwoWaysAreRefusedAndClosed)
{
    start();
    struct Row {
        const char* why;
        QByteArray request;
    };
    const Row rows[] = {
        {"HTTP/1.1 without Host", "GET /a.txt HTTP/1.1\r\nAccept: */*\r\n\r\n"},
        {"two Host lines", "GET /a.txt HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"},
        {"two Host lines, one empty", "GET /a.txt HTTP/1.1\r\nHost:\r\nHost: b\r\n\r\n"},
        {"two Host lines in other letter cases", "GET /a.txt HTTP/1.0\r\nhost: a\r\nHOST: a\r\n\r\n"},
        {"a Host that is no host", "GET /a.txt HTTP/1.1\r\nHost: a b/c\r\n\r\n"},
        {"NUL in a header value", QByteArray("GET /a.txt HTTP/1.1\r\nHost: x\r\nX-Note: a\0b\r\n\r\n", 46)},
        {"NUL in the Host value", QByteArray("GET /a.txt HTTP/1.1\r\nHost: x\0.example\r\n\r\n", 41)},
        {"a bare CR inside a value", "GET /a.txt HTTP/1.1\r\nHost: x\r\nX-Note: a\rb\r\n\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RawClient client(port());
        client.send(row.request);
        const auto answer = client.readToClose();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, errorResponseBytes("HTTP/1.1 400 Bad Request", kBadRequest, "close"));
    }

    // What stays acceptable: HTTP/1.0 needs no Host, an empty Host is one
    // Host, and a port or an IP literal is part of it.
    const QByteArray accepted[] = {
        "GET /a.txt HTTP/1.0\r\n\r\n",
        "GET /a.txt HTTP/1.1\r\nHost:\r\n\r\n",
        "GET /a.txt HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n",
        "GET /a.txt HTTP/1.1\r\nHost: b%C3%BCcher.example:80\r\n\r\n",
    };
    for (const QByteArray& request : accepted) {
        SCOPED_TRACE(request.constData());
        RawClient client(port());
        const auto reply = client.exchange(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, kText);
    }
}

TEST_F(ConformanceTest, MethodNamesCountTheirLetters)
{
    start();
    for (const QByteArray& name : {QByteArray("get"), QByteArray("Get"), QByteArray("hEAD")}) {
        SCOPED_TRACE(name.constData());
        RawClient client(port());
        const auto reply = client.exchange(name + " /a.txt HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->raw, errorResponseBytes("HTTP/1.1 501 Not Implemented",
                                                 "Your browser has made a request  (verb: '" + name
                                                     + "') of this server which, while perhaps valid, is not "
                                                       "implemented by this server.",
                                                 "keep-alive"));
        EXPECT_FALSE(reply->hasHeader("Content-Encoding"));
        // The connection goes on: an unknown method is no framing error.
        const auto next = client.exchange(get("/a.txt"));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->raw, fileAnswer(*next, "HTTP/1.1 200 OK", "14", {}, "a.txt", "text/plain", kText));
    }
}

TEST_F(ConformanceTest, HeadsWithBareLineFeedsAreRead)
{
    start();
    struct Row {
        const char* why;
        QByteArray request;
    };
    const Row rows[] = {
        {"every line ends in LF", "GET /a.txt HTTP/1.1\nHost: x\nAccept: */*\n\n"},
        {"LF lines, CR LF at the end", "GET /a.txt HTTP/1.1\nHost: x\n\r\n"},
        {"CR LF lines, LF at the end", "GET /a.txt HTTP/1.1\r\nHost: x\r\n\n"},
        {"empty LF lines before the request", "\n\r\n\nGET /a.txt HTTP/1.1\nHost: x\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RawClient client(port());
        // Sent in two writes, so that the end of the head arrives later.
        client.send(row.request.left(row.request.size() - 1));
        client.send(row.request.right(1));
        const auto reply = client.read(false, 2000); // never the head time-out (10 s)
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->raw, fileAnswer(*reply, "HTTP/1.1 200 OK", "14", {}, "a.txt", "text/plain", kText));
    }

    // Pipelined LF requests, one with a body, are each framed exactly.
    RawClient client(port());
    client.send("GET /a.txt HTTP/1.1\nHost: x\n\nHEAD /data.bin HTTP/1.1\nHost: x\n\nGET /data.bin HTTP/1.1\n"
                "Host: x\nRange: bytes=0-3\n\n");
    const auto first = client.read();
    const auto second = client.read(true);
    const auto third = client.read();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->body, kText);
    EXPECT_EQ(second->header("Content-Length"), QByteArray("1000"));
    EXPECT_EQ(third->raw, fileAnswer(*third, "HTTP/1.1 206 Partial Content", "4", "bytes 0-3/1000", "data.bin",
                                     "application/octet-stream", pattern(4)));
}

TEST_F(ConformanceTest, SeveralRangesGiveOneMultipartAnswer)
{
    start();
    const QByteArray data = pattern(1000);
    const QByteArray large = pattern(300 * 1024);
    using Parts = QList<std::pair<qint64, qint64>>; // first and last byte, as asked
    struct Row {
        const char* why;
        const char* name;
        QByteArray range;
        Parts parts; // empty: the whole file with 200
    };
    const Row rows[] = {
        {"two ranges in order", "data.bin", "bytes=0-9,20-29", {{0, 9}, {20, 29}}},
        {"in the order asked, suffix first", "data.bin", "bytes=-5, 0-0", {{995, 999}, {0, 0}}},
        {"a range past the end is left out", "data.bin", "bytes=0-1,5000-,10-", {{0, 1}, {10, 999}}},
        {"empty list elements are allowed", "data.bin", "bytes=,1-2,,4-4,", {{1, 2}, {4, 4}}},
        {"overlapping ranges: the whole file", "data.bin", "bytes=0-9,5-14", {}},
        {"a large file, streamed in parts", "large.bin", "bytes=0-99999,200000-299999,-100",
         {{0, 99999}, {200000, 299999}, {307100, 307199}}},
    };
    RawClient client(port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QByteArray& bytes = QByteArray(row.name) == "large.bin" ? large : data;
        const auto reply = client.exchange(get(QByteArray("/") + row.name, "Range: " + row.range + "\r\n"));
        ASSERT_TRUE(reply);
        if (row.parts.isEmpty()) {
            EXPECT_EQ(reply->raw, fileAnswer(*reply, "HTTP/1.1 200 OK", QByteArray::number(bytes.size()), {},
                                             row.name, "application/octet-stream", bytes));
            continue;
        }
        const QByteArray type = reply->header("Content-Type");
        ASSERT_TRUE(type.startsWith("multipart/byteranges; boundary=")) << type.constData();
        const QByteArray boundary = type.mid(31);
        EXPECT_EQ(boundary.size(), 32);
        QByteArray body;
        for (const auto& [first, last] : row.parts) {
            body += QByteArray(body.isEmpty() ? "" : "\r\n") + "--" + boundary
                + "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes " + QByteArray::number(first)
                + '-' + QByteArray::number(last) + '/' + QByteArray::number(bytes.size()) + "\r\n\r\n"
                + bytes.mid(first, last - first + 1);
        }
        body += "\r\n--" + boundary + "--\r\n";
        const QByteArray expected = fileAnswer(*reply, "HTTP/1.1 206 Partial Content",
                                               QByteArray::number(body.size()), {}, row.name, type, body);
        EXPECT_EQ(reply->raw, expected);
    }

    // More ranges than the server splits a file into: the whole file.
    QByteArray many = "bytes=";
    for (int i = 0; i < 17; ++i)
        many += QByteArray::number(i * 10) + '-' + QByteArray::number(i * 10 + 1) + ',';
    const auto whole = client.exchange(get("/data.bin", "Range: " + many + "\r\n"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, data);

    // No range that can be met: 416, the connection kept.
    const auto none = client.exchange(get("/data.bin", "Range: bytes=2000-,3000-3001\r\n"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 416);
    EXPECT_EQ(none->header("Content-Range"), QByteArray("bytes */1000"));
}

TEST_F(ConformanceTest, EntityTagsDecideBeforeDates)
{
    start();
    const QByteArray tag = expectedTag(file("a.txt"));
    const QByteArray date = expectedDate(file("a.txt"));
    ASSERT_FALSE(tag.isEmpty());
    const QByteArray longAgo = "Sat, 01 Jan 2000 00:00:00 GMT";
    struct Row {
        const char* why;
        QByteArray headers;
        int status;
    };
    const Row rows[] = {
        {"its tag: not modified", "If-None-Match: " + tag + "\r\n", 304},
        {"its tag among others", "If-None-Match: \"x\", " + tag + "\r\n", 304},
        {"any tag: not modified", "If-None-Match: *\r\n", 304},
        {"its tag made weak still matches", "If-None-Match: W/" + tag + "\r\n", 304},
        {"another tag beats a date that would say 304",
         "If-None-Match: \"other\"\r\nIf-Modified-Since: " + date + "\r\n", 200},
        {"its tag beats a date that would say 200", "If-None-Match: " + tag + "\r\nIf-Modified-Since: " + longAgo + "\r\n",
         304},
        {"If-Match with another tag", "If-Match: \"other\"\r\n", 412},
        {"If-Match with a weak tag never matches", "If-Match: W/" + tag + "\r\n", 412},
        {"If-Match with its tag", "If-Match: " + tag + "\r\n", 200},
        {"If-Match beats If-Unmodified-Since", "If-Match: *\r\nIf-Unmodified-Since: " + longAgo + "\r\n", 200},
        {"If-Match before If-None-Match", "If-Match: \"other\"\r\nIf-None-Match: " + tag + "\r\n", 412},
    };
    RawClient client(port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = client.exchange(get("/a.txt", row.headers));
        ASSERT_TRUE(reply);
        if (row.status == 200) {
            EXPECT_EQ(reply->raw, fileAnswer(*reply, "HTTP/1.1 200 OK", "14", {}, "a.txt", "text/plain", kText));
        } else if (row.status == 304) {
            // The 304 carries the validators and the freshness of the 200.
            EXPECT_EQ(reply->raw, "HTTP/1.1 304 Not Modified\r\nLast-Modified: " + date + "\r\nExpires: "
                                      + reply->header("Expires") + "\r\nETag: " + tag
                                      + "\r\nConnection: keep-alive\r\nAccept-Ranges: bytes\r\n"
                                        "Server: Quillserve/1.0 (Mac OS X)\r\nContent-Type: text/plain\r\n\r\n");
        } else {
            EXPECT_EQ(reply->raw, "HTTP/1.1 412 Precondition Failed\r\nExpires: Tue, 20 Feb 2001 15:59:59 GMT\r\n"
                                  "Content-Length: 0\r\nConnection: keep-alive\r\n"
                                  "Accept-Ranges: bytes\r\nServer: Quillserve/1.0 (Mac OS X)\r\n"
                                  "Content-Type: text/html\r\n\r\n");
        }
    }
}

TEST_F(ConformanceTest, IfRangeOfAnotherVersionGivesTheWholeFile)
{
    // A date is a strong validator only once its second is over: the file
    // is dated an hour back.
    {
        QFile dated(file("data.bin"));
        ASSERT_TRUE(dated.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dated.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    start();
    const QByteArray data = pattern(1000);
    const QByteArray tag = expectedTag(file("data.bin"));
    const QByteArray date = expectedDate(file("data.bin"));
    struct Row {
        const char* why;
        QByteArray ifRange;
        bool part;
    };
    const Row rows[] = {
        {"its strong tag", tag, true},
        {"its date", date, true},
        {"another tag", "\"0-0-0\"", false},
        {"its tag made weak", "W/" + tag, false},
        {"an earlier date", "Sat, 01 Jan 2000 00:00:00 GMT", false},
        {"a later date", dateString(QDateTime::currentDateTimeUtc()), false},
        {"no date at all", "yesterday", false},
    };
    RawClient client(port());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = client.exchange(get("/data.bin", "Range: bytes=10-19\r\nIf-Range: " + row.ifRange + "\r\n"));
        ASSERT_TRUE(reply);
        if (row.part)
            EXPECT_EQ(reply->raw, fileAnswer(*reply, "HTTP/1.1 206 Partial Content", "10", "bytes 10-19/1000",
                                             "data.bin", "application/octet-stream", data.mid(10, 10)));
        else
            EXPECT_EQ(reply->raw, fileAnswer(*reply, "HTTP/1.1 200 OK", "1000", {}, "data.bin",
                                             "application/octet-stream", data));
    }

    // A resumed download after the file changed, even to the same size:
    // the old tag no longer holds, so the client gets the new file whole
    // rather than new bytes spliced onto its old copy.
    QByteArray changed = data;
    changed[500] = 'X';
    QFile rewrite(file("data.bin"));
    ASSERT_TRUE(rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewrite.write(changed);
    rewrite.close();
    ASSERT_NE(expectedTag(file("data.bin")), tag);
    const auto resumed = client.exchange(get("/data.bin", "Range: bytes=400-\r\nIf-Range: " + tag + "\r\n"));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->raw, fileAnswer(*resumed, "HTTP/1.1 200 OK", "1000", {}, "data.bin",
                                       "application/octet-stream", changed));
}

TEST_F(ConformanceTest, LargeFilesAreStreamedInOrderWithTheNextAnswers)
{
    start();
    const QByteArray big = pattern(3 * 1024 * 1024 + 17);
    writeFile(file("big.bin"), big);
    RawClient client(port());
    // A large body, a HEAD of it and a small answer, pipelined: each comes
    // whole and in turn, none inside the streamed body.
    client.send(get("/big.bin") + "HEAD /big.bin HTTP/1.1\r\nHost: x\r\n\r\n" + get("/a.txt"));
    const auto body = client.read(false, 20000);
    const auto head = client.read(true);
    const auto small = client.read();
    ASSERT_TRUE(body && head && small);
    EXPECT_EQ(body->raw, fileAnswer(*body, "HTTP/1.1 200 OK", QByteArray::number(big.size()), {}, "big.bin",
                                    "application/octet-stream", big));
    EXPECT_EQ(head->raw, fileAnswer(*head, "HTTP/1.1 200 OK", QByteArray::number(big.size()), {}, "big.bin",
                                    "application/octet-stream", QByteArray()));
    EXPECT_EQ(small->body, kText);
    EXPECT_FALSE(body->hasHeader("Content-Encoding"));
}

TEST_F(ConformanceTest, AClientThatEndsItsSideGetsWhatItAskedForWholeThenTheClose)
{
    start();
    // Far more than the sockets hold: the client's end is seen while the
    // body is still being sent.
    const QByteArray big = pattern(16 * 1024 * 1024 + 5);
    writeFile(file("big.bin"), big);
    struct Row {
        const char* why;
        QByteArray requests;
        QList<QByteArray> bodies;
    };
    const Row rows[] = {
        {"a small answer", get("/a.txt"), {kText}},
        {"a streamed body", get("/big.bin"), {big}},
        {"answers asked for behind a streamed body", get("/big.bin") + get("/a.txt") + get("/data.bin"),
         {big, kText, pattern(1000)}},
        {"a streamed body that closes the connection", get("/big.bin", "Connection: close\r\n"), {big}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RawClient client(port());
        ASSERT_TRUE(client.connected());
        client.send(row.requests);
        ASSERT_TRUE(client.socket().waitForBytesWritten(5000) || client.socket().bytesToWrite() == 0);
        ASSERT_EQ(::shutdown(int(client.socket().socketDescriptor()), SHUT_WR), 0);
        for (const QByteArray& body : row.bodies) {
            const auto reply = client.read(false, 20000);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 200);
            EXPECT_TRUE(reply->body == body) << reply->body.size() << " bytes of " << body.size();
        }
        // Nothing more can be asked: the server ends the connection.
        const auto rest = client.readToClose();
        ASSERT_TRUE(rest);
        EXPECT_TRUE(rest->isEmpty());
    }
}

TEST_F(ConformanceTest, AFileThatShrinksWhileStreamedEndsTheConnectionShort)
{
    start();
    const qint64 size = 32 * 1024 * 1024;
    QFile big(file("shrinks.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(size));
    big.close();

    RawClient client(port());
    client.socket().setReadBufferSize(64 * 1024); // reads nothing more for now
    client.send(get("/shrinks.bin"));
    ASSERT_TRUE(client.socket().waitForReadyRead(5000));
    // Far less than the file fits in the socket buffers: the rest is still
    // to be read from the file when it shrinks.
    ASSERT_TRUE(QFile::resize(file("shrinks.bin"), 1024 * 1024));
    client.socket().setReadBufferSize(0);
    const auto all = client.readToClose(20000);
    ASSERT_TRUE(all);
    const qsizetype headEnd = all->indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    EXPECT_TRUE(all->contains(QByteArray("Content-Length: " + QByteArray::number(size) + "\r\n")));
    const qint64 received = all->size() - headEnd - 4;
    EXPECT_GT(received, 0);
    EXPECT_LT(received, size); // closed short: the client sees a broken answer, never a wrong one
}

TEST_F(ConformanceTest, ABurstOfConnectionsIsAcceptedAtOnce)
{
    constexpr int kBurst = 2000;
    ServerLimits limits;
    limits.maxConnections = 4 * kBurst;
    limits.maxConnectionsPerAddress = 4 * kBurst;
    start(limits);

    // The listening thread is held, so nothing is accepted while the burst
    // connects: every handshake must complete in the kernel's queue. A queue
    // too short drops SYNs, and those clients wait a second to try again.
    QSemaphore held;
    QSemaphore release;
    QMetaObject::invokeMethod(
        &mHost->server(),
        [&] {
            held.release();
            release.acquire();
        },
        Qt::QueuedConnection);
    held.acquire();

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> sockets;
    for (int i = 0; i < kBurst; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        sockets.push_back({fd, POLLOUT, 0});
    }
    int connected = 0;
    QDeadlineTimer deadline(800); // below the first SYN retry (1 s)
    std::vector<bool> done(kBurst, false);
    while (connected < kBurst && !deadline.hasExpired()) {
        std::vector<pollfd> waiting;
        std::vector<int> index;
        for (int i = 0; i < kBurst; ++i) {
            if (!done[i]) {
                waiting.push_back(sockets[i]);
                index.push_back(i);
            }
        }
        if (::poll(waiting.data(), waiting.size(), int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        for (size_t k = 0; k < waiting.size(); ++k) {
            if (waiting[k].revents & POLLOUT) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(waiting[k].fd, SOL_SOCKET, SO_ERROR, &error, &length);
                done[index[k]] = true;
                connected += error == 0;
            }
        }
    }
    release.release();
    EXPECT_EQ(connected, kBurst);

    // And each is then served.
    const QByteArray request = "GET /a.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    for (const pollfd& p : sockets)
        ASSERT_EQ(::write(p.fd, request.constData(), request.size()), request.size());
    int answered = 0;
    QDeadlineTimer served(30000);
    for (const pollfd& p : sockets) {
        QByteArray got;
        while (!served.hasExpired()) {
            pollfd one {p.fd, POLLIN, 0};
            if (::poll(&one, 1, int(qMax<qint64>(1, served.remainingTime()))) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        answered += got.startsWith("HTTP/1.1 200 OK\r\n") && got.endsWith(kText);
        ::close(p.fd);
    }
    EXPECT_EQ(answered, kBurst);
}

TEST_F(ConformanceTest, StreamedBodiesAreNeverStoredForLaterAnswers)
{
    // Up to 64 KiB a file is read at once; above, it is left in the file.
    const auto small = Responses::getFileResponse(FolderItem(file("data.bin")), "/small", 0, -1);
    ASSERT_TRUE(small);
    EXPECT_FALSE(small->StreamedBody);
    EXPECT_EQ(small->MessageBody, pattern(1000));
    const auto large = Responses::getFileResponse(FolderItem(file("large.bin")), "/large", 0, -1);
    ASSERT_TRUE(large && large->StreamedBody);
    EXPECT_TRUE(large->MessageBody.isEmpty());
    EXPECT_EQ(large->getHeader("Content-Length"), QByteArray::number(300 * 1024));

    // An open file is read by one answer: no redirect table takes it.
    BaseServer server;
    EXPECT_FALSE(server.addRedirect(large));
    EXPECT_FALSE(BaseServer::addGlobalRedirect(large));
    EXPECT_TRUE(server.addRedirect(small));
}
