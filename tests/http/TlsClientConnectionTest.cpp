// A TLS connection's end as its owner meets it: the end a read finds
// behind the bytes it gave is told, so an owner that reads in turns (a
// bounded amount per event) learns of a cut rather than waiting on it.
#include "http/TlsClientConnection.h"

#include "support/StandInServer.h"
#include "support/TestSupport.h"
#include "support/TlsStandIn.h"

#include <QSslCertificate>
#include <QTemporaryDir>

using HTTP::TlsClientConnection;

TEST(TlsClientConnection, AnEndFoundBehindReadBytesIsToldOnItsOwn)
{
    QTemporaryDir folder;
    const char* skip = nullptr;
    const QString pem = trustedTestCertificate(folder.path(), &skip);
    if (pem.isEmpty())
        GTEST_SKIP() << skip;
    StandInServer server(pem, QStringLiteral("stand-in"));
    ASSERT_TRUE(server.isListening());
    // The server cuts its answer and closes.
    StandInServer::Answer cut = StandInServer::Answer::ok(QByteArray(64 * 1024, 'x'), "application/octet-stream");
    cut.closeAfterBytes = 40 * 1024;
    server.route("GET", "/cut", cut);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(pem));
    int told = 0;
    bool failed = false;
    TlsClientConnection::Events events;
    events.readable = [&told] { ++told; }; // read only when the test says
    events.failed = [&failed](QAbstractSocket::SocketError) { failed = true; };
    const std::unique_ptr<TlsClientConnection> connection =
        TlsClientConnection::make(tls, QStringLiteral("127.0.0.1"), server.port(), events);
    ASSERT_TRUE(connection) << TlsClientConnection::moduleError().toStdString();
    connection->write("GET /cut HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    connection->open();
    // Every byte of the answer and the close wait at this end before a read.
    ASSERT_TRUE(spinUntil([&] { return server.closedConnections() >= 1; }));
    ASSERT_EQ(connection->state(), TlsClientConnection::State::Open);

    // One read takes all of it and finds the end: the owner's turn ends there.
    QByteArray into(1024 * 1024, '\0');
    const qint64 got = connection->read(into.data(), into.size());
    ASSERT_GT(got, 40 * 1024);
    EXPECT_TRUE(into.left(got).startsWith("HTTP/1.1 200"));
    EXPECT_EQ(connection->state(), TlsClientConnection::State::Ended);
    const int toldBefore = told;
    EXPECT_TRUE(spinUntil([&] { return told > toldBefore; }, 5000)) << "the end waits to be read: told so";
    EXPECT_EQ(connection->read(into.data(), into.size()), -1);
    EXPECT_EQ(connection->error(), QAbstractSocket::RemoteHostClosedError);
    EXPECT_FALSE(failed) << "an end found by a read is read, not failed";
    HTTP::Fetcher::testOnlyTrustCertificates({});
}
