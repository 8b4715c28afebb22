// What a shared library holds against those who should not read it: the
// user name does not leak through the time of a refusal, guessing the
// password costs the guesser and holds no one else back, a page whose name
// is rebound to the loopback cannot read the library, a book file replaced
// by a link is not followed, the settings file is the user's alone, a body
// is refused unread (nothing takes one) and slow clients of many addresses
// hold no one else back.
// Raw sockets throughout, over TLS where a password is asked; other
// clients come from other loopback addresses (127.0.x.y).
#include "WebSharingTestSupport.h"

#include "http/ServerLimits.h"
#include "support/DiskFaults.h"
#include "support/LoopbackAddresses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSslSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kUser = "reader";
const QByteArray kPassword = "open sesame";

QByteArray basic(const QByteArray& user, const QByteArray& password)
{
    return "Authorization: Basic " + QByteArray(user + ':' + password).toBase64() + "\r\n";
}

// An address of the loopback other than 127.0.0.1: another client.
QHostAddress from(int a, int b)
{
    return QHostAddress(QStringLiteral("127.0.%1.%2").arg(a).arg(b));
}

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The permission bits of a file.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class SharingSecurityTest : public WebSharingTest {
protected:
    // Sharing on every address of the machine, with the user and password
    // above over TLS; the clients come through the loopback.
    WebSharingSettings networkSettings()
    {
        WebSharingSettings settings = loopbackSettings();
        settings.address = QStringLiteral("0.0.0.0");
        settings.user = QString::fromLatin1(kUser);
        settings.setPassword(QString::fromLatin1(kPassword));
        QString why;
        EXPECT_TRUE(QFile::exists(settings.certificatePath()) || settings.makeCertificate(&why)) << qPrintable(why);
        return settings;
    }
    bool shareOnNetwork()
    {
        if (!QSslSocket::supportsSsl())
            return false;
        return mHost->start(mDB, networkSettings()) && mHost->session()->testOnlyCreator()->waitUntilPrepared(30'000);
    }
    // One attempt on a new TLS connection from `address`; the answer.
    std::optional<Reply> attempt(const QHostAddress& address, const QByteArray& credentials)
    {
        RawClient client(port(), true, address);
        if (!client.connected())
            return std::nullopt;
        return client.exchange(get("/", credentials));
    }
};

} // namespace

TEST_F(SharingSecurityTest, AWrongUserIsRefusedAsAWrongPasswordIs)
{
    // Nothing in the answer tells a wrong name from a wrong password (that
    // each is answered in the same time is websharing_auth_bench's to
    // measure): the same status, head and body, but for the date. Each from
    // an address of a network of its own, so no back-off tells them apart.
    ASSERT_TRUE(shareOnNetwork()) << qPrintable(mHost->session()->errorMessage());
    const auto withoutDate = [](const QByteArray& head) {
        QList<QByteArray> lines = head.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.toLower().startsWith("date:"); });
        return lines.join('\n');
    };
    struct Row {
        const char* why;
        QByteArray credentials;
    };
    const Row rows[] = {
        {"a wrong password", basic(kUser, "open sesamE")},
        {"a wrong user with the password", basic("writer", kPassword)},
        {"the user's name in another case", basic("Reader", kPassword)},
        {"no user", basic("", kPassword)},
    };
    std::optional<Reply> first;
    int network = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = attempt(from(++network, 1), row.credentials);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401);
        if (!first) {
            first = reply;
            continue;
        }
        EXPECT_EQ(withoutDate(reply->head), withoutDate(first->head));
        EXPECT_EQ(reply->body, first->body);
    }
}

TEST_F(SharingSecurityTest, AnAddressThatKeepsGuessingWaitsAndHoldsNoOneElseBack)
{
    ASSERT_TRUE(shareOnNetwork()) << qPrintable(mHost->session()->errorMessage());
    const QHostAddress guesser = from(2, 1);
    const QHostAddress visitor = from(2, 2);
    const auto in = attempt(visitor, basic(kUser, kPassword));
    ASSERT_TRUE(in);
    ASSERT_EQ(in->status, 200);

    // Five free guesses, each refused and its connection closed.
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        RawClient client(port(), true, guesser);
        ASSERT_TRUE(client.connected());
        const auto reply = client.exchange(get("/", basic(kUser, "guess " + QByteArray::number(i))));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401);
        EXPECT_EQ(reply->header("Connection"), QByteArray("close"));
        EXPECT_TRUE(client.readToClose().has_value()) << "a refused guess keeps its connection";
    }

    // The sixth waits a second; the visitor is served meanwhile.
    RawClient sixth(port(), true, guesser);
    RawClient again(port(), true, visitor);
    ASSERT_TRUE(sixth.connected() && again.connected());
    QElapsedTimer waited;
    waited.start();
    sixth.send(get("/", basic(kUser, "guess 6")));
    const auto served = again.exchange(get("/", basic(kUser, kPassword)));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_FALSE(sixth.socket().waitForReadyRead(0)) << "the guess was answered before the visitor";
    const auto refused = sixth.read(false, 60'000);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // From the fifth failure, a moment before its answer reached us.
    EXPECT_GE(waited.elapsed(), 900);
}

TEST_F(SharingSecurityTest, SixteenGuessersDoNotHoldBackAVisitorWhoLoggedIn)
{
    ASSERT_TRUE(shareOnNetwork()) << qPrintable(mHost->session()->errorMessage());
    const quint16 shared = port();
    const auto in = attempt(from(3, 1), basic(kUser, kPassword));
    ASSERT_TRUE(in);
    ASSERT_EQ(in->status, 200);

    // Sixteen addresses each send a guess at once, then the visitor asks.
    constexpr int kGuessers = 16;
    QSemaphore connected;
    QSemaphore go;
    std::atomic<int> sent{0};
    std::vector<qint64> answeredAt(kGuessers, 0);
    std::vector<int> statuses(kGuessers, 0);
    std::vector<std::thread> guessers;
    for (int i = 0; i < kGuessers; ++i) {
        guessers.emplace_back([&, i] {
            RawClient client(shared, true, from(3, 10 + i));
            connected.release();
            go.acquire();
            client.send(get("/", basic(kUser, "guess " + QByteArray::number(i))));
            ++sent;
            const auto reply = client.read(false, 120'000);
            answeredAt[i] = nowNs();
            statuses[i] = reply ? reply->status : 0;
        });
    }
    RawClient visitor(shared, true, from(3, 1));
    const bool ready = connected.tryAcquire(kGuessers, 60'000) && visitor.connected();
    go.release(kGuessers);
    while (ready && sent < kGuessers)
        QThread::msleep(1);
    visitor.send(get("/", basic(kUser, kPassword)));
    const auto reply = visitor.read(false, 120'000);
    const qint64 visitorAt = nowNs();
    for (std::thread& thread : guessers)
        thread.join();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    int before = 0;
    for (int i = 0; i < kGuessers; ++i) {
        EXPECT_EQ(statuses[i], 401) << "guesser " << i;
        before += answeredAt[i] < visitorAt;
    }
    EXPECT_LT(before, 4) << "the visitor waited for " << before << " guesses to be checked";
}

TEST_F(SharingSecurityTest, OnTheLoopbackOnlyTheLoopbackIsTheHost)
{
    addBooks(QStringLiteral("History"), 1);
    ASSERT_TRUE(share());
    const QByteArray p = QByteArray::number(port());
    const auto head = [](const QByteArray& target, const QByteArray& host) -> QByteArray {
        return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    };
    struct Row {
        const char* why;
        QByteArray request;
        int status;
    };
    const Row rows[] = {
        {"a rebound name", head("/", "rebind.example"), 421},
        {"a rebound name with the port", head("/", "rebind.example:" + p), 421},
        {"a name under localhost", head("/", "rebind.localhost:" + p), 421},
        {"the loopback on another port", head("/", "localhost:1"), 421},
        {"no name", head("/", ""), 421},
        {"an absolute target elsewhere", head("http://rebind.example:" + p + "/", "localhost:" + p), 421},
        {"localhost with the port", head("/", "localhost:" + p), 200},
        {"127.0.0.1 with the port", head("/", "127.0.0.1:" + p), 200},
        {"[::1] with the port", head("/", "[::1]:" + p), 200},
        {"localhost", head("/", "localhost"), 200},
        {"127.0.0.1", head("/", "127.0.0.1"), 200},
        {"[::1]", head("/", "[::1]"), 200},
        {"in capitals", head("/", "LocalHost:" + p), 200},
        {"an absolute target on the loopback", head("http://127.0.0.1:" + p + "/", "127.0.0.1:" + p), 200},
        {"HTTP/1.0 without a host", "GET / HTTP/1.0\r\n\r\n", 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RawClient client(port());
        ASSERT_TRUE(client.connected());
        const auto reply = client.exchange(row.request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        if (row.status == 421) {
            EXPECT_TRUE(reply->head.startsWith("HTTP/1.1 421 Misdirected Request\r\n"));
            EXPECT_EQ(reply->header("Connection"), QByteArray("close"));
            EXPECT_EQ(reply->header("Server"), QByteArray("Quillserve/1.0 (Mac OS X)"));
            EXPECT_FALSE(reply->body.contains("History"));
            EXPECT_TRUE(client.readToClose().has_value()) << "the connection stayed open";
        } else {
            EXPECT_TRUE(reply->body.contains("History"));
        }
    }

    // On a network address the name is the visitor's business, as before.
    if (!QSslSocket::supportsSsl())
        return;
    AppWebServerSession* session = mHost->session();
    const WebSharingSettings network = networkSettings();
    ASSERT_TRUE(mHost->runAndWaitForReport([&] { session->applySettings(network); }));
    ASSERT_TRUE(session->isRunning()) << qPrintable(session->errorMessage());
    RawClient client(port(), true);
    ASSERT_TRUE(client.connected());
    const auto reply = client.exchange("GET / HTTP/1.1\r\nHost: library.example\r\n" + basic(kUser, kPassword) + "\r\n");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

TEST_F(SharingSecurityTest, ABookFileReplacedByALinkIsNotFollowed)
{
    TestBook maps;
    maps.title = QStringLiteral("Maps");
    maps.genre = QStringLiteral("Atlas");
    maps.files = {{QStringLiteral("epub"), QStringLiteral("Books/Maps/Maps.epub"), QByteArray("the maps themselves")}};
    const qint64 id = addBook(maps);
    TestBook other;
    other.title = QStringLiteral("Other");
    other.genre = QStringLiteral("Atlas");
    other.files = {{QStringLiteral("epub"), QStringLiteral("Books/Other/Other.epub"), QByteArray("another book")}};
    addBook(other);
    const QString outside = rootPath() + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/secret.epub"), "bytes from outside the library");
    writeFile(outside + QStringLiteral("/Maps.epub"), "bytes from outside the library");
    ASSERT_TRUE(share());
    ASSERT_EQ(fetch("/{gnr:Atlas}")->status, 200);
    const QByteArray link = "/book/" + QByteArray::number(id) + "/0/Maps.epub";
    ASSERT_TRUE(fetch("/Atlas/page_1.html")->body.contains(link));
    ASSERT_EQ(fetch(link)->body, QByteArray("the maps themselves"));

    const QString folder = libraryPath() + QStringLiteral("/Books/Maps");
    const QString file = folder + QStringLiteral("/Maps.epub");
    const auto restore = [&] {
        if (QFileInfo(folder).isSymLink())
            QFile::remove(folder);
        QFile::remove(file);
        writeFile(file, "the maps themselves");
    };
    struct Row {
        const char* why;
        std::function<bool()> replace;
        QByteArray notServed;
    };
    const Row rows[] = {
        {"the file, a link out of the library",
         [&] { return QFile::remove(file) && QFile::link(outside + QStringLiteral("/secret.epub"), file); },
         "bytes from outside"},
        {"the file, a link to another file of the library",
         [&] { return QFile::remove(file) && QFile::link(libraryPath() + QStringLiteral("/Books/Other/Other.epub"), file); },
         "another book"},
        {"its folder, a link out of the library",
         [&] { return QDir(folder).removeRecursively() && QFile::link(outside, folder); },
         "bytes from outside"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ASSERT_TRUE(row.replace());
        for (const QByteArray& extra : {QByteArray(), QByteArray("Range: bytes=0-9\r\n")}) {
            const auto reply = fetch(link, extra);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 404);
            EXPECT_FALSE(reply->raw.contains(row.notServed.left(10)));
        }
        restore();
        ASSERT_EQ(fetch(link)->body, QByteArray("the maps themselves")) << "the file, put back, is served again";
    }
}

TEST_F(SharingSecurityTest, AFormatKeptOutsideTheLibraryIsServedButNotThroughALink)
{
    const QString kept = rootPath() + QStringLiteral("/kept");
    const QString file = kept + QStringLiteral("/Tides.epub");
    writeFile(rootPath() + QStringLiteral("/elsewhere/secret.epub"), "bytes from elsewhere");
    TestBook tides;
    tides.title = QStringLiteral("Tides");
    tides.genre = QStringLiteral("Sea");
    tides.files = {{QStringLiteral("epub"), file, QByteArray("the tides themselves")}};
    const qint64 id = addBook(tides);
    ASSERT_TRUE(share());
    ASSERT_EQ(fetch("/{gnr:Sea}")->status, 200);
    const QByteArray link = "/book/" + QByteArray::number(id) + "/0/Tides.epub";
    ASSERT_TRUE(fetch("/Sea/page_1.html")->body.contains(link));
    EXPECT_EQ(fetch(link)->body, QByteArray("the tides themselves"));

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(rootPath() + QStringLiteral("/elsewhere/secret.epub"), file));
    const auto reply = fetch(link);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    EXPECT_FALSE(reply->raw.contains("bytes from"));
}

TEST(WebSharingSettingsFile, IsReadableByTheUserAloneEvenWhenAnOldOneWasNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WebSharingSettings settings;
    settings.preferencesFolder = folder.path();
    settings.address = QStringLiteral("0.0.0.0");
    settings.user = QString::fromLatin1(kUser);
    settings.setPassword(QString::fromLatin1(kPassword));
    QString why;
    ASSERT_TRUE(settings.save(&why)) << qPrintable(why);
    EXPECT_EQ(modeOf(settings.settingsFile()), 0600);

    // A file written before, open to all: still read, made private when rewritten.
    ASSERT_EQ(::chmod(QFile::encodeName(settings.settingsFile()).constData(), 0644), 0);
    WebSharingSettings loaded = WebSharingSettings::load(folder.path());
    EXPECT_TRUE(loaded.passwordMatches(kPassword));
    loaded.port = 8090;
    ASSERT_TRUE(loaded.save(&why)) << qPrintable(why);
    EXPECT_EQ(modeOf(settings.settingsFile()), 0600);
    const WebSharingSettings again = WebSharingSettings::load(folder.path());
    EXPECT_EQ(again.port, 8090);
    EXPECT_TRUE(again.passwordMatches(kPassword));
}

namespace {

// A plain connection from `from` to the loopback port, made with the
// system's calls (hundreds of them are needed at once); -1 when it fails.
int rawConnection(const QHostAddress& from, quint16 port)
{
    const int fd = boundClientSocket(ipv4SocketAddress(from));
    if (fd < 0)
        return -1;
    const sockaddr_in target = ipv4SocketAddress(QHostAddress(QHostAddress::LocalHost), port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST_F(WebSharingTest, ARequestThatAnnouncesABodyIsRefusedAtOnceUnread)
{
    addBooks(QStringLiteral("Fiction"), 2);
    ASSERT_TRUE(share());
    struct Row { const char* why; QByteArray head; };
    const Row rows[] = {
        {"a GET with a length", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n"},
        {"a POST with a length", "POST /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n"},
        {"a POST in chunks", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        RawClient client(port());
        ASSERT_TRUE(client.connected());
        client.send(r.head);
        client.send("1");                      // and then a byte now and then, as a trickling client would
        QElapsedTimer clock;
        clock.start();
        const auto reply = client.read(false, 5000);   // the body would be awaited for 30 s
        ASSERT_TRUE(reply) << "no answer while the body was awaited";
        EXPECT_TRUE(reply->status == 413 || reply->status == 405) << reply->status;
        EXPECT_EQ(reply->header("Connection"), QByteArray("close"));
    }
    const auto page = fetch("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << "the server serves on";
}

TEST_F(WebSharingTest, SlowClientsOfFortyAddressesHoldBackNoOneElse)
{
    addBooks(QStringLiteral("Fiction"), 2);
    ASSERT_TRUE(share());
    // Ten connections from each of forty addresses, each with the start of
    // a head and nothing more for now (a client that trickles it).
    std::vector<int> slow;
    for (int a = 1; a <= 40; ++a) {
        for (int c = 0; c < 10; ++c) {
            const int fd = rawConnection(from(3, a), port());
            ASSERT_GE(fd, 0) << "connection " << c << " of address " << a;
            const char start[] = "GET / HTTP/1.1\r\nHost: 127";
            EXPECT_EQ(::send(fd, start, sizeof start - 1, MSG_NOSIGNAL), ssize_t(sizeof start - 1));
            slow.push_back(fd);
        }
    }
    QThread::msleep(300);                      // the server has taken them all in
    QElapsedTimer clock;
    clock.start();
    RawClient visitor(port(), false, from(4, 1));
    ASSERT_TRUE(visitor.connected());
    const auto reply = visitor.exchange(get("/"));
    const qint64 ms = clock.elapsed();
    for (const int fd : slow)
        ::close(fd);
    ASSERT_TRUE(reply) << "the visitor was refused";
    EXPECT_EQ(reply->status, 200);
    EXPECT_LT(ms, 5000) << "the goal is within a second";
}

TEST(WebSharingSettingsFile, ADiskThatRefusesKeepsTheOldFileAndSaysWhy)
{
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        QTemporaryDir folder;
        WebSharingSettings settings;
        settings.preferencesFolder = folder.path();
        QString why;
        ASSERT_TRUE(settings.save(&why)) << qPrintable(why);
        const QByteArray earlier = readFile(settings.settingsFile());
        settings.port = 8090;
        {
            const std::shared_ptr<void> refusing = disk.make(folder.path());
            if (!refusing)
                continue;                            // not to be had on this file system
            EXPECT_FALSE(settings.save(&why));
        }
        EXPECT_EQ(readFile(settings.settingsFile()), earlier);
        EXPECT_TRUE(why.contains(QStringLiteral("Could not save “%1”.").arg(settings.settingsFile()))) << qPrintable(why);
        EXPECT_TRUE(why.contains(QLatin1String(disk.words))) << qPrintable(why);
    }
}

TEST_F(WebSharingTest, FifteenHundredConnectionsOfOneAddressLeaveDescriptorsForEveryoneElse)
{
    TestBook maps;
    maps.title = QStringLiteral("Maps");
    maps.genre = QStringLiteral("Atlas");
    maps.files = {{QStringLiteral("epub"), QStringLiteral("Books/Maps/Maps.epub"), QByteArray("the maps themselves")}};
    const qint64 id = addBook(maps);
    // The soft limit a desktop starts programs with; sharing raises it.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &original); });
    rlimit desktop = original;
    desktop.rlim_cur = std::min<rlim_t>(1024, original.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &desktop), 0);
    ASSERT_TRUE(share());
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, original.rlim_max);

    // A reader already in, kept alive, and the link to the book's file.
    RawClient reader(port());
    const QByteArray link = "/book/" + QByteArray::number(id) + "/0/Maps.epub";
    ASSERT_EQ(reader.exchange(get("/{gnr:Atlas}"))->status, 200);
    ASSERT_TRUE(reader.exchange(get("/Atlas/page_1.html"))->body.contains(link));
    const int before = openDescriptors();

    // 1,500 connections of one address, each with its request.
    ConnectionsOfAChild flood(port(), from(5, 1), 1500, get("/"));
    ASSERT_EQ(flood.made(), 1500);
    // A visitor comes after them all (the system hands connections over in
    // the order they came), and the reader asks for the book.
    RawClient visitor(port(), false, from(5, 2));
    ASSERT_TRUE(visitor.connected());
    const auto page = visitor.exchange(get("/"));
    ASSERT_TRUE(page) << "the visitor was not served";
    EXPECT_EQ(page->status, 200);
    const auto book = reader.exchange(get(link));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->status, 200);
    EXPECT_EQ(book->body, QByteArray("the maps themselves"));
    // What the server promises: of the flooding address, its served
    // connections (a socket and a file each) and its waiting ones (a
    // socket); the visitor's connection (its two ends here, and a file) and
    // the book's file. The rest of the 1,500 are closed as they come in: the
    // count is read once the server has closed them, not while it still does.
    const HTTP::ServerLimits limits = HTTP::ServerLimits().fittedTo(qint64(now.rlim_cur));
    const int promised = 2 * limits.maxConnectionsPerAddress + limits.maxWaitingPerAddress + 3 + 1;
    EXPECT_TRUE(spinUntil([&] { return openDescriptors() - before <= promised; }, 60'000))
        << openDescriptors() - before << " descriptors more than before, " << promised << " promised";
}

TEST_F(WebSharingTest, AFloodOfManyAddressesLeavesAPlaceForAVisitorOfANewOne)
{
    addBooks(QStringLiteral("Fiction"), 2);
    TestBook atlas;
    atlas.title = QStringLiteral("Atlas");
    atlas.genre = QStringLiteral("Atlas");
    atlas.files = {{QStringLiteral("epub"), QStringLiteral("Books/Atlas/Atlas.epub"), QByteArray("a")}};
    const qint64 id = addBook(atlas);
    {
        // 64 MB of a book to read slowly, without writing them.
        QFile book(libraryPath() + QStringLiteral("/Books/Atlas/Atlas.epub"));
        ASSERT_TRUE(book.open(QIODevice::ReadWrite));
        ASSERT_TRUE(book.resize(qint64(64) << 20));
    }
    ASSERT_TRUE(share());
    const QByteArray link = "/book/" + QByteArray::number(id) + "/0/Atlas.epub";
    ASSERT_EQ(fetch("/{gnr:Atlas}")->status, 200);
    ASSERT_TRUE(fetch("/Atlas/page_1.html")->body.contains(link));
    // More addresses than the server has places for six of each: clients
    // that hold theirs by trickling their heads, by asking politely on
    // kept-alive connections, or by reading the book 8 KB at a time (slow,
    // though not so slow as to be dropped for it).
    struct Row {
        const char* why;
        int addresses;
        int perAddress;
        ClientFlood::Kind kind;
        QByteArray path;
        int visits;
    };
    const Row rows[] = {
        {"slow heads", 45, 6, ClientFlood::Kind::SlowHeads, "/robots.txt", 20},
        {"kept alive", 50, 6, ClientFlood::Kind::KeptAlive, "/robots.txt", 30},
        {"slow readers of a large book", 45, 6, ClientFlood::Kind::SlowReaders, link, 30},
        {"one kept alive of each of more addresses than places", 300, 1, ClientFlood::Kind::KeptAlive, "/robots.txt", 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QList<QHostAddress> addresses;
        for (int a = 1; a <= row.addresses; ++a)
            addresses.append(from(10 + a / 250, 1 + a % 250));
        ClientFlood flood(port(), addresses, row.perAddress, row.kind, row.path,
                          ReadingPace{.bytes = 8192, .everyMs = 5000});
        ASSERT_TRUE(flood.waitUntilAnswered(256, 30'000)) << "the flood did not take the places";
        int served = 0;
        for (int visit = 0; visit < row.visits; ++visit) {
            RawClient visitor(port(), false, from(7, 1 + visit));
            const auto reply = visitor.connected() ? visitor.exchange(get("/")) : std::nullopt;
            if (!reply || reply->status != 200)
                break;                               // the visitor was kept out: no need to wait for each
            ++served;
        }
        EXPECT_EQ(served, row.visits);
    }
}
