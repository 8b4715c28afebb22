// TLS and Basic authentication: a certificate made here with the openssl
// tool, passwords asked for over TLS only, cookies marked Secure, and the
// certificate's password kept out of the log.
#include "ServerHarness.h"

#include "http/FolderServer.h"
#include "http/PasswordGate.h"

#include "support/TestSupport.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

using namespace HTTP;

namespace {

// Makes the certificate, opens it in the server, and is searched for in the log afterwards.
const QString kCertificatePassword = QStringLiteral("pem-pass-7781");

// Each test gets a fresh fixture, so the directory, the certificate and the recorded log lines are
// not shared between tests.
class TlsServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        // A skip here also keeps the test body from running, so a build without TLS reports
        // skipped tests rather than failed ones.
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        mCertificate = makeTestCertificate(mDir.path(), kCertificatePassword);
        ASSERT_FALSE(mCertificate.isEmpty()) << "the openssl tool could not make a certificate";
        mWww = mDir.path() + QStringLiteral("/www");
        writeFile(mWww + QStringLiteral("/a.txt"), "over tls");
        writeFile(mWww + QStringLiteral("/lock.html"), "<p>%SECURITY%</p>");
    }

    // The first lambda creates the server and the second configures it, which is why the cast to
    // FolderServer holds. Password and limits are captured by value, as both are gone once start()
    // returns. The fixture is captured by pointer: the host has to go before mWww and mLog do, and
    // as a local of the test body it does.
    std::unique_ptr<ServerHost> start(bool tls, const QString& password, ServerLimits limits = ServerLimits())
    {
        return std::make_unique<ServerHost>([this] { return new FolderServer(mWww); },
                                            [=, this](BaseServer& base) {
                                                auto& server = static_cast<FolderServer&>(base);
                                                server.setLogHandler(mLog.handler());
                                                server.setLimits(limits);
                                                // Without TLS the password argument is ignored, but
                                                // the credentials below are set all the same; the
                                                // test of plain connections depends on that.
                                                if (tls) {
                                                    server.setConnectionType(ConnectionTypes::TLSv1);
                                                    server.setCertificateFile(FolderItem(mCertificate));
                                                    server.setCertificatePassword(password);
                                                }
                                                server.setCredentials("reader", "s3cret");
                                            });
    }

    static QByteArray basic(const QByteArray& user, const QByteArray& password)
    {
        // The pair is joined by a colon and encoded as one: user "a" with password "b" gives
        // "a:b", sent as "YTpi". The closing line break makes the result a whole header line that
        // can be passed to get() as it is.
        return "Authorization: Basic " + QByteArray(user + ':' + password).toBase64() + "\r\n";
    }

    QTemporaryDir mDir;
    QString mCertificate;
    QString mWww;
    LogRecorder mLog;
};

} // namespace

TEST_F(TlsServerTest, BasicAuthenticationOverTls)
{
    auto host = start(true, kCertificatePassword);
    ASSERT_TRUE(host->listening());
    RawClient client(host->port(), true);
    ASSERT_TRUE(client.connected());
    // The cast holds because this client was created with true as its second argument, for TLS.
    // Although start() sets ConnectionTypes::TLSv1, the session has to come out as TLS 1.2 or 1.3.
    const auto protocol = static_cast<QSslSocket&>(client.socket()).sessionProtocol();
    EXPECT_TRUE(protocol == QSsl::TlsV1_2 || protocol == QSsl::TlsV1_3);

    const auto challenge = client.exchange(get("/a.txt"));
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->status, 401);
    EXPECT_EQ(challenge->header("WWW-Authenticate"), QByteArray("Basic realm=\"Restricted Area\""));
    EXPECT_TRUE(challenge->body.contains("Permission to access '/a.txt' is denied."));
    // The match is on the end of the header, so the order of the attributes counts too, with
    // Secure last.
    EXPECT_TRUE(challenge->header("Set-Cookie").endsWith("; HttpOnly; SameSite=Lax; Secure"));

    // The challenge keeps the connection: the credentials follow on it.
    const auto right = client.exchange(get("/a.txt", basic("reader", "s3cret")));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 200);
    EXPECT_EQ(right->body, QByteArray("over tls"));
    // A page's security marker shows the padlock over TLS.
    const auto page = client.exchange(get("/lock.html", basic("reader", "s3cret")));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, QByteArray("<p>&#x1f512;</p>"));

    // A refused credential costs its connection: 401, and closed.
    struct Row {
        const char* why;
        QByteArray authorization;
    };
    // The first two rows are near misses: one differs only in the case of the last letter, the
    // other lacks that letter. They fail if the comparison ignores case or stops at the shorter
    // length. The last row shows that another scheme is refused like a bad password, not answered
    // like a request without credentials.
    const Row rows[] = {
        {"wrong password", basic("reader", "s3creT")},
        {"password as a prefix", basic("reader", "s3cre")},
        {"wrong user", basic("writer", "s3cret")},
        {"not Basic", "Authorization: Bearer abc\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new connection for each row, since the refusal of the row before has closed its own.
        RawClient guess(host->port(), true);
        ASSERT_TRUE(guess.connected());
        const auto reply = guess.exchange(get("/a.txt", row.authorization));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401);
        EXPECT_EQ(reply->header("Connection"), QByteArray("close"));
        EXPECT_FALSE(reply->body.contains("over tls"));
        // Reading on to the close shows two things: a value means that the server did close, and
        // an empty one that nothing followed the 401.
        const auto rest = guess.readToClose();
        ASSERT_TRUE(rest) << "the connection stayed open";
        EXPECT_TRUE(rest->isEmpty());
    }

    // Neither password ever reaches the log.
    for (const QString& line : mLog.lines()) {
        EXPECT_FALSE(line.contains(kCertificatePassword)) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << qPrintable(line);
        // The header carries the credentials in Base64, so a logged raw header would pass the two
        // searches above.
        EXPECT_FALSE(line.contains(QString::fromLatin1(QByteArray("reader:s3cret").toBase64()))) << qPrintable(line);
    }
}

TEST_F(TlsServerTest, ASlowPasswordCheckHoldsNoOtherClient)
{
    // A check that holds its thread for passwords starting with "slow".
    QSemaphore release;
    // Atomic because the checks count on other threads while the test thread reads the number.
    std::atomic<int> checks{0};
    ServerLimits limits;
    limits.ioThreads = 1; // held, the one I/O thread would hold everyone
    // Built without start(), because this test installs its own gate in place of setCredentials.
    // The check captures release and checks by reference, so both are declared before the host.
    auto host = std::make_unique<ServerHost>([this] { return new FolderServer(mWww); }, [&](BaseServer& server) {
        server.setLogHandler(mLog.handler());
        server.setLimits(limits);
        server.setConnectionType(ConnectionTypes::TLSv1);
        server.setCertificateFile(FolderItem(mCertificate));
        server.setCertificatePassword(kCertificatePassword);
        server.setPasswordGate(std::make_shared<PasswordGate>("reader", [&](const QByteArray& password) {
            ++checks;
            if (password.startsWith("slow"))
                release.acquire();
            return password == "s3cret";
        }));
    });
    // Declared after the host, so it is destroyed first: checks still blocked get their permits
    // before the host begins to shut down, also when an ASSERT leaves the test early.
    struct Releaser {
        QSemaphore& semaphore;
        ~Releaser() { semaphore.release(100); } // a failed check must not leave the pool held
    } releaser{release};
    ASSERT_TRUE(host->listening());

    // No credentials: the challenge, and the connection stays for them.
    RawClient reader(host->port(), true);
    ASSERT_TRUE(reader.connected());
    EXPECT_EQ(reader.exchange(get("/a.txt"))->status, 401);
    const auto in = reader.exchange(get("/a.txt", basic("reader", "s3cret")));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->body, QByteArray("over tls"));

    // Two guessers from other addresses, each holding a thread of the pool.
    RawClient first(host->port(), true, QHostAddress(QStringLiteral("127.0.0.2")));
    RawClient second(host->port(), true, QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(first.connected() && second.connected());
    first.send(get("/a.txt", basic("reader", "slow 1")));
    second.send(get("/a.txt", basic("reader", "slow 2")));
    QDeadlineTimer deadline(15000);
    // The count reaches 3 from one check for the reader's correct password and one for each slow
    // guess; the request without credentials adds none. At 3 both guesses have entered the check,
    // so the requests below really run while they are pending.
    while (checks < 3 && !deadline.hasExpired())
        QThread::msleep(2);
    ASSERT_EQ(checks, 3);

    // Meanwhile the I/O thread serves the visitor, and one more from
    // elsewhere with the credential that passed, unchecked.
    const auto again = reader.exchange(get("/a.txt", basic("reader", "s3cret")));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    RawClient another(host->port(), true, QHostAddress(QStringLiteral("127.0.0.4")));
    const auto elsewhere = another.exchange(get("/a.txt", basic("reader", "s3cret")));
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->status, 200);
    // Still 3 after two more requests with the correct password: neither started a new check,
    // though one came over a new connection from another address.
    EXPECT_EQ(checks, 3);

    // Released, the guesses are refused and their connections closed.
    release.release(2);
    // Two permits were released, one for each blocked check. Both then compare their "slow"
    // password, find it wrong and end in a refusal.
    for (RawClient* guess : {&first, &second}) {
        const auto reply = guess->read(false, 15000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401);
        EXPECT_EQ(reply->header("WWW-Authenticate"), QByteArray("Basic realm=\"Restricted Area\""));
        EXPECT_TRUE(guess->readToClose().has_value());
    }
    for (const QString& line : mLog.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("slow")) || line.contains(QStringLiteral("s3cret"))) << qPrintable(line);
}

TEST_F(TlsServerTest, LargeFilesStreamOverTlsAndTheConnectionGoesOn)
{
    // This is 2097155 bytes; the 3 extra bytes leave a short tail after any block size that is a
    // larger power of two.
    QByteArray big(2 * 1024 * 1024 + 3, Qt::Uninitialized);
    // The pattern runs 0, 13, 26 and so on, wrapping at 251: index 19 gives 247 and index 20 gives
    // 9. It repeats every 251 bytes, which no power-of-two block size is a multiple of, so a lost,
    // doubled or swapped block shows up in the comparison.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 13) % 251);
    writeFile(mWww + QStringLiteral("/big.bin"), big);
    auto host = start(true, kCertificatePassword);
    ASSERT_TRUE(host->listening());
    RawClient client(host->port(), true);
    ASSERT_TRUE(client.connected());
    // The streamed body is paced by what the TLS layer has sent, not by the
    // plain bytes it took; the next request waits for the body's end.
    client.send(get("/big.bin", basic("reader", "s3cret")) + get("/a.txt", basic("reader", "s3cret")));
    // Both requests went out together, so the replies are read in the same order. If the first
    // body were too long or too short, the second read would not start at a reply.
    const auto body = client.read(false, 20000);
    const auto after = client.read();
    ASSERT_TRUE(body && after);
    EXPECT_EQ(body->status, 200);
    EXPECT_EQ(body->header("Content-Length"), QByteArray::number(big.size()));
    // Compared inside EXPECT_TRUE so that a failure does not print two megabytes.
    EXPECT_TRUE(body->body == big);
    EXPECT_EQ(after->body, QByteArray("over tls"));
}

TEST_F(TlsServerTest, PlainConnectionsAreNeverAskedForAPassword)
{
    auto host = start(false, QString());
    ASSERT_TRUE(host->listening());
    RawClient client(host->port());
    // The credentials are the correct ones, yet the answer is 403 without a challenge: a 401 would
    // invite the client to send its password unencrypted.
    const auto reply = client.exchange(get("/a.txt", basic("reader", "s3cret")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_FALSE(reply->hasHeader("WWW-Authenticate"));
    EXPECT_FALSE(reply->body.contains("over tls"));
}

TEST_F(TlsServerTest, AWrongCertificatePasswordStopsListening)
{
    // The certificate was made with kCertificatePassword, so this one cannot unlock its private
    // key and the server must not start to listen.
    auto host = start(true, QStringLiteral("not-the-password"));
    EXPECT_FALSE(host->listening());
    EXPECT_TRUE(mLog.contains(QStringLiteral("3|The certificate file holds no certificate with its private key")));
    // A rejected password has to stay out of the log just like the right one.
    EXPECT_FALSE(mLog.contains(QStringLiteral("not-the-password")));
}

TEST_F(TlsServerTest, TlsOnePointTwoOffersAeadSuitesOnly)
{
    auto host = start(true, kCertificatePassword);
    ASSERT_TRUE(host->listening());
    // A TLS 1.2 client that offers one suite: the server takes it only
    // when it is an AEAD suite, as every TLS 1.3 suite is.
    struct Row {
        const char* suite;
        bool accepted;
    };
    // All rows share the ECDHE-ECDSA key exchange and differ only in cipher and mode, so a refusal
    // cannot be put down to the type of the certificate's key. The refused ones are CBC suites
    // with a separate HMAC.
    const Row rows[] = {
        {"ECDHE-ECDSA-AES128-GCM-SHA256", true},
        {"ECDHE-ECDSA-AES256-GCM-SHA384", true},
        {"ECDHE-ECDSA-CHACHA20-POLY1305", true},
        {"ECDHE-ECDSA-AES128-SHA", false},
        {"ECDHE-ECDSA-AES256-SHA", false},
        {"ECDHE-ECDSA-AES128-SHA256", false},
        {"ECDHE-ECDSA-AES256-SHA384", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.suite);
        const QSslCipher cipher(QString::fromLatin1(row.suite));
        // Offering a null cipher would make the handshake fail for another reason, and a row that
        // expects refusal would pass without testing anything.
        ASSERT_FALSE(cipher.isNull()) << "the TLS backend does not know the suite";
        QSslSocket client;
        QSslConfiguration configuration = client.sslConfiguration();
        // Pinned to TLS 1.2, since with 1.3 allowed the handshake could succeed through a suite
        // that is not the row's.
        configuration.setProtocol(QSsl::TlsV1_2);
        configuration.setCiphers({cipher});
        // No authority known to the client vouches for the test certificate. With verification on,
        // the client itself would break off, failing the accepted rows and hiding what the server
        // does in the others.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.setSslConfiguration(configuration);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), host->port());
        // The result is false both on a refusal and after 5 s without an answer.
        EXPECT_EQ(client.waitForEncrypted(5000), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(client.sessionCipher().name(), QString::fromLatin1(row.suite));
        }
    }
}

TEST_F(TlsServerTest, AHandshakeThatNeverComesIsDropped)
{
    ServerLimits limits;
    // Short, so that the test ends soon; it reaches the server through the third parameter of
    // start().
    limits.handshakeTimeoutMs = 200;
    auto host = start(true, kCertificatePassword, limits);
    ASSERT_TRUE(host->listening());
    // The client sends nothing and keeps its socket open, so only the server can end this
    // connection.
    RawClient silent(host->port()); // plain TCP: no ClientHello ever
    const auto answer = silent.readToClose();
    ASSERT_TRUE(answer);
    // A value means that the connection was closed, and an empty one that the server sent nothing
    // first, not even a plain HTTP error.
    EXPECT_TRUE(answer->isEmpty());
}
