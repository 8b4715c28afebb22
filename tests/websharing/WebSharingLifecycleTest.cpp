// Starting, stopping and tearing down a share; the network with TLS and a
// password; large files and large libraries.
#include "WebSharingTestSupport.h"
#include "websharing/AppDBWebPagesCreator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QSemaphore>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The resident memory of this process, in KiB (VmRSS).
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// An address of this computer that is not the loopback; empty when none.
QString otherAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return QString();
}

} // namespace

TEST_F(WebSharingTest, StartStopAndTearDown)
{
    addBooks(QStringLiteral("History"), 3);
    ASSERT_TRUE(share());
    AppWebServerSession* session = mHost->session();
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(session->IPAddress(), QStringLiteral("127.0.0.1"));
    ASSERT_EQ(fetch("/")->status, 200);
    EXPECT_TRUE(QFile::exists(webPath() + QStringLiteral("/History/page_1.html")));

    // Stopped: nothing listens, the pages stay.
    const quint16 was = port();
    mHost->stop();
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(RawClient(was).connected());
    EXPECT_TRUE(QFile::exists(webPath() + QStringLiteral("/History/page_1.html")));

    // Started again: listening, the same folder.
    ASSERT_TRUE(mHost->start(mDB, loopbackSettings()));
    EXPECT_EQ(fetch("/History/page_1.html")->status, 200);

    // Torn down: the folder of ours is gone; twice is harmless.
    mHost->run([&] { session->tearDown(); });
    AppDBWebPagesCreator::waitForRemovals();         // on a worker
    EXPECT_FALSE(QFileInfo::exists(webPath()));
    mHost->run([&] { session->tearDown(); });
    AppDBWebPagesCreator::waitForRemovals();
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(QFileInfo::exists(webPath()));
}

TEST_F(WebSharingTest, AMarkedFolderOfAnEarlierRunIsEmptiedAndAForeignOneIsLeftAlone)
{
    addBooks(QStringLiteral("History"), 1);
    // An earlier run's folder, marked: emptied, then filled.
    ASSERT_TRUE(QDir().mkpath(webPath() + QStringLiteral("/Old_Genre")));
    QFile(webPath() + QStringLiteral("/.folvane-dbweb")).open(QIODevice::WriteOnly);
    QFile(webPath() + QStringLiteral("/Old_Genre/page_1.html")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(share());
    EXPECT_FALSE(QFileInfo::exists(webPath() + QStringLiteral("/Old_Genre")));
    EXPECT_TRUE(QFile::exists(webPath() + QStringLiteral("/index.html")));
    mHost->tearDown();
    EXPECT_FALSE(QFileInfo::exists(webPath()));

    // A "dbweb" without our marker: untouched, sharing refused with a message.
    ASSERT_TRUE(QDir().mkpath(webPath()));
    QFile theirs(webPath() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("keep me");
    theirs.close();
    SessionHost host;
    EXPECT_FALSE(host.start(mDB, loopbackSettings()));
    EXPECT_TRUE(host.session()->errorMessage().contains(QStringLiteral("dbweb"))) << qPrintable(host.session()->errorMessage());
    EXPECT_FALSE(host.session()->isRunning());
    host.tearDown();
    EXPECT_EQ(readFile(webPath() + QStringLiteral("/notes.txt")), QByteArray("keep me"));
}

TEST_F(WebSharingTest, APortInUseIsReportedWithItsReason)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    WebSharingSettings settings = loopbackSettings();
    settings.port = taken.serverPort();
    EXPECT_FALSE(mHost->start(mDB, settings));
    const QString message = mHost->session()->errorMessage();
    EXPECT_TRUE(message.contains(QString::number(taken.serverPort()))) << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("unknown reason"))) << qPrintable(message);
    EXPECT_FALSE(mHost->session()->isRunning());
}

TEST_F(WebSharingTest, TheDefaultListensOnTheLoopbackOnly)
{
    ASSERT_TRUE(share());
    const QString other = otherAddress();
    if (other.isEmpty())
        GTEST_SKIP() << "this machine has no address but the loopback";
    QTcpSocket socket;
    socket.connectToHost(other, port());
    EXPECT_FALSE(socket.waitForConnected(2000));
}

TEST_F(WebSharingTest, TheNetworkNeedsAPasswordAndTls)
{
    WebSharingSettings settings = loopbackSettings();
    settings.address = QStringLiteral("0.0.0.0");        // every address of the machine
    settings.user = QStringLiteral("reader");
    {
        SessionHost host;
        EXPECT_FALSE(host.start(mDB, settings));
        EXPECT_EQ(host.session()->errorMessage(), QStringLiteral("Sharing on the network needs a user name and a password."));
    }
    settings.setPassword(QStringLiteral("open sesame"));
    QString why;
    ASSERT_TRUE(settings.save(&why)) << qPrintable(why);
    EXPECT_FALSE(readFile(settings.settingsFile()).contains("open sesame"));
    const WebSharingSettings loaded = WebSharingSettings::load(prefsPath());
    EXPECT_TRUE(loaded.passwordMatches("open sesame"));
    EXPECT_FALSE(loaded.passwordMatches("open sesame!"));

    // The certificate is made on first use, then listening starts.
    QSemaphore statusChanged;
    ASSERT_TRUE(mHost->start(mDB, loaded, 10, [&statusChanged] { statusChanged.release(); }));
    ASSERT_TRUE(statusChanged.tryAcquire(1, 30'000)) << "the certificate was not made in time";
    ASSERT_TRUE(mHost->session()->isRunning()) << qPrintable(mHost->session()->errorMessage());
    ASSERT_TRUE(mHost->session()->testOnlyCreator()->waitUntilPrepared(30'000));
    EXPECT_TRUE(QFile::exists(loaded.certificatePath()));
    EXPECT_EQ(QFileInfo(loaded.certificatePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFileDevice::Permissions());

    // Plain HTTP gets no page.
    {
        RawClient plain(port());
        plain.send(get("/"));
        const auto reply = plain.read(false, 3000);
        EXPECT_TRUE(!reply || reply->status != 200);
    }
    struct Row {
        const char* why;
        QByteArray credentials;
        int status;
    };
    const Row rows[] = {{"no password", QByteArray(), 401},
                        {"a wrong password", "reader:open", 401},
                        {"another user", "writer:open sesame", 401},
                        {"the password", "reader:open sesame", 200}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        RawClient client(port(), true);
        ASSERT_TRUE(client.connected());
        const QByteArray auth =
            row.credentials.isEmpty() ? QByteArray() : "Authorization: Basic " + row.credentials.toBase64() + "\r\n";
        const auto reply = client.exchange(get("/", auth));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        if (row.status == 200) {
            // The next request on the kept-alive connection needs no new hashing to pass.
            const auto again = client.exchange(get("/robots.txt", auth));
            ASSERT_TRUE(again);
            EXPECT_EQ(again->status, 200);
        }
    }
}

TEST_F(WebSharingTest, NewSettingsRestartTheServerOrStopItWithTheReason)
{
    addBooks(QStringLiteral("History"), 2);
    ASSERT_TRUE(share());
    AppWebServerSession* session = mHost->session();
    const quint16 first = port();
    ASSERT_EQ(fetch("/")->status, 200) << "plain HTTP on the loopback first";

    // The network, a user, a password and a certificate, on the same port:
    // the new server listens once the old one has let it go.
    WebSharingSettings network = loopbackSettings();
    network.address = QStringLiteral("0.0.0.0");
    network.port = first;
    network.user = QStringLiteral("reader");
    network.setPassword(QStringLiteral("open sesame"));
    QString why;
    ASSERT_TRUE(network.makeCertificate(&why)) << qPrintable(why);
    ASSERT_TRUE(mHost->runAndWaitForReport([&] { session->applySettings(network); }));
    ASSERT_TRUE(session->isRunning()) << qPrintable(session->errorMessage());
    EXPECT_EQ(session->IPAddress(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(port(), first);
    {
        RawClient plain(first);
        plain.send(get("/"));
        const auto reply = plain.read(false, 3000);
        EXPECT_TRUE(!reply || reply->status != 200) << "plain HTTP gets no page any more";
    }
    const QByteArray auth = "Authorization: Basic " + QByteArray("reader:open sesame").toBase64() + "\r\n";
    {
        RawClient tls(first, true);
        ASSERT_TRUE(tls.connected());
        EXPECT_EQ(tls.exchange(get("/"))->status, 401);
    }
    {
        RawClient tls(first, true);
        ASSERT_TRUE(tls.connected());
        EXPECT_EQ(tls.exchange(get("/", auth))->status, 200);
    }

    // Settings it cannot listen with: stopped, with the reason, nothing left listening.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    WebSharingSettings blocked = network;
    blocked.port = taken.serverPort();
    ASSERT_TRUE(mHost->runAndWaitForReport([&] { session->applySettings(blocked); }));
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(session->isActive());
    EXPECT_TRUE(session->errorMessage().contains(QString::number(taken.serverPort())))
        << qPrintable(session->errorMessage());
    EXPECT_FALSE(RawClient(first, true).connected());

    // Settings given while stopped wait for the next start.
    mHost->run([&] { session->applySettings(loopbackSettings()); });
    EXPECT_FALSE(session->isActive());
    ASSERT_TRUE(mHost->start(mDB, loopbackSettings()));
    EXPECT_EQ(session->IPAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(fetch("/")->status, 200);
}

TEST_F(WebSharingTest, AStopDuringALargeRunEndsAtOnceAndLeavesNothing)
{
    addBooks(QStringLiteral("Everything"), 10'000, QStringLiteral("Book"));
    ASSERT_TRUE(mHost->start(mDB, loopbackSettings()));
    // Let the worker get into the genre (its first pages are written).
    QElapsedTimer waited;
    waited.start();
    while (mHost->session()->testOnlyCreator()->pagesWritten() < 3 && waited.elapsed() < 60'000)
        QThread::yieldCurrentThread();
    ASSERT_GE(mHost->session()->testOnlyCreator()->pagesWritten(), 3);
    QElapsedTimer stopping;
    stopping.start();
    mHost->tearDown();
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_FALSE(QFileInfo::exists(webPath()));
}

TEST_F(WebSharingTest, ALargeBookStreamsToManyClientsWithoutFillingMemory)
{
    TestBook big;
    big.title = QStringLiteral("Big Book");
    big.genre = QStringLiteral("Large");
    big.files = {{QStringLiteral("pdf"), QStringLiteral("Books/Big Book/Big Book.pdf"), QByteArray("%PDF")}};
    const qint64 id = addBook(big);
    // A sparse file of 1 GiB: on disk at once, read as zeros.
    QFile file(libraryPath() + QStringLiteral("/Books/Big Book/Big Book.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(qint64(1) << 30));
    file.close();
    ASSERT_TRUE(share());
    ASSERT_EQ(fetch("/{gnr:Large}")->status, 200);
    const QByteArray path = "/book/" + QByteArray::number(id) + "/0/Big%20Book.pdf";

    const qint64 before = residentKiB();
    std::vector<std::unique_ptr<RawClient>> clients;
    // From addresses of their own: one address is served a few connections at a time.
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<RawClient>(port(), false, QHostAddress(QStringLiteral("127.0.5.%1").arg(i + 1))));
        ASSERT_TRUE(clients.back()->connected());
        clients.back()->send(get(path));
    }
    // Each client reads 64 MiB while the others stall: a server that read
    // files whole would hold gigabytes now.
    qint64 peak = before;
    for (auto& client : clients) {
        qint64 received = 0;
        QTcpSocket& socket = client->socket();
        socket.setReadBufferSize(1 << 20); // the client keeps no more than it reads
        while (received < (qint64(64) << 20) && socket.waitForReadyRead(5000))
            received += socket.readAll().size();
        EXPECT_GE(received, qint64(64) << 20);
        peak = qMax(peak, residentKiB());
    }
    clients.clear();
    EXPECT_LT(peak - before, 64 * 1024) << "resident memory grew by " << (peak - before) << " KiB";
}
