// The fetcher's transfers: an answer streamed into a device and a body
// streamed from a file, over plain http and TLS, outside the answer cap;
// what stays in memory, what a cut or a failing device gives.
#include "http/Fetcher.h"

#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <future>
#include <mutex>

using namespace HTTP;
using Answer = StandInServer::Answer;

namespace {

FetchResult fetchStreamedOnWorker(const FetchRequest& request)
{
    return std::async(std::launch::async, [request] { return Fetcher::shared().fetch(request); }).get();
}

// A plain server, and a TLS one where the machine has a TLS backend.
struct StreamServers {
    QTemporaryDir folder;
    StandInServer plain;
    std::unique_ptr<StandInServer> secure;
    QString pem;

    StreamServers()
    {
        if (!QSslSocket::supportsSsl())
            return;
        pem = makeTestCertificate(folder.path(), QStringLiteral("stand-in"));
        if (pem.isEmpty())
            return;
        secure = std::make_unique<StandInServer>(pem, QStringLiteral("stand-in"));
        Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    }
    ~StreamServers() { Fetcher::testOnlyTrustCertificates({}); }

    QList<StandInServer*> all()
    {
        QList<StandInServer*> servers{&plain};
        if (secure && secure->isListening())
            servers.append(secure.get());
        return servers;
    }
};

// What a stream into a device recorded: the heads it was asked about and
// the progress it saw.
struct StreamRecorder {
    std::mutex mutex;
    QList<qint64> statuses;
    QByteArray entityTag;
    FetchProgress last;
};

} // namespace

TEST(FetcherStream, AnAnswerGoesIntoItsDeviceWholeOutsideTheCap)
{
    StreamServers servers;
    const QByteArray content = distinctBytes(3 * 1024 * 1024 + 123);
    const QString path = writeFile(servers.folder.path() + QStringLiteral("/content.bin"), content);
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        server->route("GET", "/file", Answer::fromFile(path));
        server->route("GET", "/moved", Answer::redirect(302, "/file"));
        for (const char* target : {"/file", "/moved"}) {
            SCOPED_TRACE(target);
            QBuffer into;
            into.open(QIODevice::WriteOnly);
            StreamRecorder seen;
            FetchRequest request = FetchRequest::get(QUrl(server->url(QString::fromLatin1(target))));
            request.maxBytes = 1024;                     // for bodies kept in memory only
            request.streamTo = [&](qint64 status, const RawHeaders& headers) -> QIODevice* {
                std::lock_guard lock(seen.mutex);
                seen.statuses.append(status);
                for (const auto& h : headers) {
                    if (h.first.compare("ETag", Qt::CaseInsensitive) == 0)
                        seen.entityTag = h.second;
                }
                return &into;
            };
            request.progress = [&](const FetchProgress& progress) {
                std::lock_guard lock(seen.mutex);
                seen.last = progress;
            };
            const FetchResult result = fetchStreamedOnWorker(request);
            EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
            EXPECT_TRUE(result.body.isEmpty()) << "a streamed body is not kept";
            EXPECT_EQ(result.streamedBytes, content.size());
            EXPECT_TRUE(into.data() == content) << "the device holds the content, in order";
            EXPECT_EQ(seen.statuses, QList<qint64>{200}) << "asked once, about the final answer only";
            EXPECT_EQ(seen.entityTag, Answer::entityTagOf(path));
            EXPECT_EQ(seen.last.received, content.size());
            EXPECT_EQ(seen.last.receiveTotal, content.size());
        }
    }
}

TEST(FetcherStream, ChunkedAndCloseEndedAnswersStreamToo)
{
    StandInServer server;
    const QByteArray content = distinctBytes(600 * 1024);
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qint64 at = 0; at < content.size(); at += 70000) {
        const QByteArray piece = content.mid(at, 70000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    Answer chunkedAnswer;
    chunkedAnswer.raw = chunked;
    server.route("GET", "/chunked", chunkedAnswer);
    Answer toClose = Answer::ok(content);
    toClose.noLength = true;
    server.route("GET", "/to-close", toClose);
    for (const char* target : {"/chunked", "/to-close"}) {
        SCOPED_TRACE(target);
        QBuffer into;
        into.open(QIODevice::WriteOnly);
        FetchRequest request = FetchRequest::get(QUrl(server.url(QString::fromLatin1(target))));
        request.maxBytes = 1024;
        request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
        const FetchResult result = fetchStreamedOnWorker(request);
        EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
        EXPECT_EQ(result.streamedBytes, content.size());
        EXPECT_TRUE(into.data() == content);
    }
}

TEST(FetcherStream, AnswersTheCallerTurnsAwayStayInMemoryUnderTheCap)
{
    StandInServer server;
    server.route("GET", "/conflict", Answer::withStatus(409, "{\"error_summary\":\"path/not_found/\"}"));
    server.route("GET", "/huge-error", Answer::withStatus(500, QByteArray(4096, 'x')));
    QBuffer into;
    into.open(QIODevice::WriteOnly);
    const auto request = [&](const char* target) {
        FetchRequest r = FetchRequest::get(QUrl(server.url(QString::fromLatin1(target))));
        r.maxBytes = 1024;
        r.streamTo = [&into](qint64 status, const RawHeaders&) { return status == 200 ? &into : nullptr; };
        return r;
    };
    const FetchResult conflict = fetchStreamedOnWorker(request("/conflict"));
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.body, QByteArray("{\"error_summary\":\"path/not_found/\"}"));
    EXPECT_EQ(conflict.streamedBytes, 0);
    EXPECT_EQ(fetchStreamedOnWorker(request("/huge-error")).status, Fetcher::kStatusTooLarge) << "the cap still holds for it";
    EXPECT_TRUE(into.data().isEmpty());
}

TEST(FetcherStream, ACutOrAFailingDeviceIsNeverASuccess)
{
    StreamServers servers;
    const QByteArray content = distinctBytes(1024 * 1024);
    const QString path = writeFile(servers.folder.path() + QStringLiteral("/content.bin"), content);
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        Answer cut = Answer::fromFile(path);
        cut.closeAfterBytes = 300 * 1024;
        server->route("GET", "/cut", cut);
        server->route("GET", "/file", Answer::fromFile(path));

        QBuffer into;
        into.open(QIODevice::WriteOnly);
        FetchRequest request = FetchRequest::get(QUrl(server->url(QStringLiteral("/cut"))));
        request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
        const FetchResult broken = fetchStreamedOnWorker(request);
        EXPECT_EQ(broken.status, Fetcher::kStatusConnectionFailed);
        // What came is told, for a resume: exactly the bytes that landed. Over
        // plain http that is all the server sent; over TLS Qt may drop what was
        // still in its socket past the reply's read buffer when the peer closes.
        EXPECT_TRUE(into.data() == content.left(broken.streamedBytes)) << broken.streamedBytes;
        if (server->url(QString()).startsWith(QStringLiteral("http:")))
            EXPECT_EQ(broken.streamedBytes, 300 * 1024);
        else
            EXPECT_GT(broken.streamedBytes, 0);

        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);              // takes no byte
        request.url = QUrl(server->url(QStringLiteral("/file")));
        request.streamTo = [&readOnly](qint64, const RawHeaders&) { return &readOnly; };
        EXPECT_EQ(fetchStreamedOnWorker(request).status, Fetcher::kStatusStreamFailed);
    }
}

TEST(FetcherStream, AFileIsSentAsTheBodyWithItsLength)
{
    StreamServers servers;
    const QByteArray content = distinctBytes(5 * 1024 * 1024 + 17);
    const QString path = writeFile(servers.folder.path() + QStringLiteral("/upload.bin"), content);
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        server->keepBodiesUpTo(1024);
        server->route("POST", "/up", Answer::ok("{\"id\":\"id:1\"}", "application/json"));
        server->route("PUT", "/up", Answer::ok("{\"id\":\"id:2\"}", "application/json"));
        for (const FetchMethod method : {FetchMethod::Post, FetchMethod::Put}) {
            const qsizetype before = server->requests().size();
            FetchRequest request;
            request.method = method;
            request.url = QUrl(server->url(QStringLiteral("/up")));
            request.body = "ignored when a file is given";
            request.bodyFile = path;
            std::mutex mutex;
            FetchProgress last;
            request.progress = [&](const FetchProgress& progress) {
                std::lock_guard lock(mutex);
                last = progress;
            };
            const FetchResult result = fetchStreamedOnWorker(request);
            EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
            EXPECT_TRUE(result.body.startsWith("{\"id\":\"id:"));
            ASSERT_EQ(server->requests().size(), before + 1);
            const StandInServer::Request sent = server->requests().last();
            EXPECT_EQ(sent.header("Content-Length"), QByteArray::number(content.size()));
            EXPECT_EQ(sent.bodySize, content.size());
            EXPECT_EQ(sent.bodySha256, digest) << "the file's bytes, whole and in order";
            EXPECT_EQ(last.sendTotal, content.size());
            EXPECT_EQ(last.sent, content.size());
        }
    }
}

TEST(FetcherStream, AFileThatCannotBeReadSendsNothing)
{
    StandInServer server;
    server.fallback(Answer::ok("x"));
    QTemporaryDir folder;
    FetchRequest request;
    request.method = FetchMethod::Post;
    request.url = QUrl(server.url(QStringLiteral("/up")));
    request.bodyFile = folder.path() + QStringLiteral("/missing.bin");
    const FetchResult result = fetchStreamedOnWorker(request);
    EXPECT_EQ(result.status, Fetcher::kStatusStreamFailed);
    EXPECT_TRUE(server.requests().isEmpty());
}
