// The fetcher's transfers: an answer streamed into a device and a body
// streamed from a file, over plain http and TLS, outside the answer cap;
// what stays in memory, what a cut or a failing device gives; bodies in a
// content coding, decoded whole or failing.
#include "http/Fetcher.h"

#include "http/ContentDecoder.h"

#include "support/CodedBodies.h"
#include "support/PeakMemory.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>
#include <QDeadlineTimer>
#include <QSslError>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace HTTP;
using Answer = StandInServer::Answer;

namespace {

// Runs the blocking fetch on a thread of its own and waits for its result, so the test's thread
// never makes the call itself. The lambda copies the request, but callbacks inside it still refer
// to the test's locals; those outlive the call because get() returns only once fetch has. An
// exception thrown in the worker comes out of get().
FetchResult fetchStreamedOnWorker(const FetchRequest& request)
{
    return std::async(std::launch::async, [request] { return Fetcher::shared().fetch(request); }).get();
}

// A plain server, and a TLS one where the machine has a TLS backend.
struct StreamServers {
    // Holds the certificate and the content files the tests write. Members are destroyed in
    // reverse order, so standing first keeps the folder on disk until both servers are gone.
    QTemporaryDir folder;
    StandInServer plain;
    // Null without a TLS backend or when no certificate could be made; test before use, as all()
    // does.
    std::unique_ptr<StandInServer> secure;
    // Path of the certificate file, empty when there is none. The server is built from it and the
    // fetcher is told to trust what it holds, so both sides work from one file.
    QString pem;

    // Each early return leaves secure null, and all() then yields the plain server alone. A test
    // that loops over all() still passes on such a machine, but has shown nothing about TLS.
    StreamServers()
    {
        if (!QSslSocket::supportsSsl())
            return;
        pem = makeTestCertificate(folder.path(), QStringLiteral("stand-in"));
        if (pem.isEmpty())
            return;
        secure = std::make_unique<StandInServer>(pem, QStringLiteral("stand-in"));
        // Must come before the first https fetch, or the self-made certificate is refused. The
        // trust is set through a static call and not per request, so it reaches past this object.
        Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    }
    // Takes the trust back by setting an empty list, so that later tests start without it. For the
    // same reason two of these objects must not overlap: the first to go would clear the list the
    // other still needs.
    ~StreamServers() { Fetcher::testOnlyTrustCertificates({}); }

    // The servers a test should loop over, the plain one first. The pointers stay owned by this
    // object and are valid only as long as it lives. A TLS server that failed to listen is left
    // out and not reported.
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
    // Held by the callbacks while they write the fields below, as they need not run on the thread
    // that reads them.
    std::mutex mutex;
    // A list and not a single value, so that being asked twice, or about a redirect, shows up in
    // the comparison.
    QList<qint64> statuses;
    QByteArray entityTag;
    // Overwritten by each report, so after the transfer it holds the final one.
    FetchProgress last;
};

} // namespace

// Each server is asked for the file directly and through a redirect. The size, 3145851 bytes, is
// no round number of kilobytes, so the last piece read is a partial one and a lost tail would
// show.
TEST(FetcherStream, AnAnswerGoesIntoItsDeviceWholeOutsideTheCap)
{
    StreamServers servers;
    const QByteArray content = distinctBytes(3 * 1024 * 1024 + 123);
    const QString path = writeFile(servers.folder.path() + QStringLiteral("/content.bin"), content);
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        server->route("GET", "/file", Answer::fromFile(path));
        // The 302 has a head of its own, which must be followed without being offered to streamTo.
        server->route("GET", "/moved", Answer::redirect(302, "/file"));
        for (const char* target : {"/file", "/moved"}) {
            SCOPED_TRACE(target);
            QBuffer into;
            into.open(QIODevice::WriteOnly);
            StreamRecorder seen;
            FetchRequest request = FetchRequest::get(QUrl(server->url(QString::fromLatin1(target))));
            // Some three thousand times smaller than the content. Were the cap applied to the
            // streamed body, the status would be kStatusTooLarge instead of 200.
            request.maxBytes = 1024;                     // for bodies kept in memory only
            request.streamTo = [&](qint64 status, const RawHeaders& headers) -> QIODevice* {
                std::lock_guard lock(seen.mutex);
                seen.statuses.append(status);
                for (const auto& h : headers) {
                    // HTTP header names carry no letter case, so the comparison must not depend on
                    // how the server spells this one.
                    if (h.first.compare("ETag", Qt::CaseInsensitive) == 0)
                        seen.entityTag = h.second;
                }
                return &into;
            };
            request.progress = [&](const FetchProgress& progress) {
                std::lock_guard lock(seen.mutex);
                seen.last = progress;
            };
            // The checks below read seen without taking its lock, so they rely on no callback
            // running once fetch has returned.
            const FetchResult result = fetchStreamedOnWorker(request);
            EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
            EXPECT_TRUE(result.body.isEmpty()) << "a streamed body is not kept";
            EXPECT_EQ(result.streamedBytes, content.size());
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both arrays of three
            // megabytes when they differ.
            EXPECT_TRUE(into.data() == content) << "the device holds the content, in order";
            // For /moved a list of 302 and 200 would mean the redirect's own head had been offered
            // a device, and its body could have ended up in front of the file's.
            EXPECT_EQ(seen.statuses, QList<qint64>{200}) << "asked once, about the final answer only";
            EXPECT_EQ(seen.entityTag, Answer::entityTagOf(path));
            EXPECT_EQ(seen.last.received, content.size());
            EXPECT_EQ(seen.last.receiveTotal, content.size());
        }
    }
}

// Two framings that give no total length in the head: chunks, which carry their own sizes, and a
// body that ends when the connection does. Both must reach the device with the framing stripped
// and nothing lost.
TEST(FetcherStream, ChunkedAndCloseEndedAnswersStreamToo)
{
    StandInServer server;
    const QByteArray content = distinctBytes(600 * 1024);
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The 614400 bytes make nine chunks: eight of 70000, written as 11170 in hexadecimal, and a
    // last one of 54400, written as d480. mid() shortens the last piece by itself.
    for (qint64 at = 0; at < content.size(); at += 70000) {
        const QByteArray piece = content.mid(at, 70000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // The chunk of size zero is what ends a chunked body. Without it the close would count as a
    // cut, not as the end.
    chunked += "0\r\n\r\n";
    Answer chunkedAnswer;
    chunkedAnswer.raw = chunked;
    server.route("GET", "/chunked", chunkedAnswer);
    Answer toClose = Answer::ok(content);
    // With neither a length nor chunks, the close of the connection is the only sign that the body
    // is complete.
    toClose.noLength = true;
    server.route("GET", "/to-close", toClose);
    for (const char* target : {"/chunked", "/to-close"}) {
        SCOPED_TRACE(target);
        QBuffer into;
        into.open(QIODevice::WriteOnly);
        FetchRequest request = FetchRequest::get(QUrl(server.url(QString::fromLatin1(target))));
        request.maxBytes = 1024;
        // Gives the device whatever the status is, so an error answer would land in it too. The
        // status check below is what tells the two apart.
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
    // Both requests share the one device, so a single check at the end covers the two of them.
    const auto request = [&](const char* target) {
        FetchRequest r = FetchRequest::get(QUrl(server.url(QString::fromLatin1(target))));
        r.maxBytes = 1024;
        // The decision is made from the head, before any body byte is placed: 200 gets the device,
        // 409 and 500 get null.
        r.streamTo = [&into](qint64 status, const RawHeaders&) { return status == 200 ? &into : nullptr; };
        return r;
    };
    // The body of 35 bytes fits under the cap of 1024, so the caller gets both the server's status
    // and the text that explains it.
    const FetchResult conflict = fetchStreamedOnWorker(request("/conflict"));
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(conflict.body, QByteArray("{\"error_summary\":\"path/not_found/\"}"));
    EXPECT_EQ(conflict.streamedBytes, 0);
    // 4096 bytes exceed the cap of 1024, and the fetcher's own status takes the place of the
    // server's 500.
    EXPECT_EQ(fetchStreamedOnWorker(request("/huge-error")).status, Fetcher::kStatusTooLarge) << "the cap still holds for it";
    EXPECT_TRUE(into.data().isEmpty());
}

// Two failures that must stay distinct: the connection ending too early, and a device that refuses
// what came. The first leaves a usable beginning of the content behind, the second nothing to go
// on with.
TEST(FetcherStream, ACutOrAFailingDeviceIsNeverASuccess)
{
    StreamServers servers;
    const QByteArray content = distinctBytes(1024 * 1024);
    const QString path = writeFile(servers.folder.path() + QStringLiteral("/content.bin"), content);
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        Answer cut = Answer::fromFile(path);
        // The server closes after 307200 of the 1048576 bytes, so the body ends before the size
        // the answer announced.
        cut.closeAfterBytes = 300 * 1024;
        server->route("GET", "/cut", cut);
        server->route("GET", "/file", Answer::fromFile(path));

        QBuffer into;
        into.open(QIODevice::WriteOnly);
        FetchRequest request = FetchRequest::get(QUrl(server->url(QStringLiteral("/cut"))));
        request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
        const FetchResult broken = fetchStreamedOnWorker(request);
        EXPECT_EQ(broken.status, Fetcher::kStatusConnectionFailed);
        // What came is told, for a resume: exactly the bytes that landed, and
        // over either road all the server sent before it closed (over TLS the
        // close is told only once every record before it was opened).
        EXPECT_TRUE(into.data() == content.left(broken.streamedBytes)) << broken.streamedBytes;
        // An exact count, not an upper bound: a resume would start at this offset, so bytes
        // dropped at the close would have to be fetched again, and a count too high would leave a
        // hole in the file.
        EXPECT_EQ(broken.streamedBytes, 300 * 1024);

        QBuffer readOnly;
        // write() on a device opened for reading alone returns -1, which stands for any device
        // that fails, such as a full disk.
        readOnly.open(QIODevice::ReadOnly);              // takes no byte
        // The request is used again with a new address and a new device. This path serves the file
        // uncut, so the failure can come from the device alone.
        request.url = QUrl(server->url(QStringLiteral("/file")));
        request.streamTo = [&readOnly](qint64, const RawHeaders&) { return &readOnly; };
        EXPECT_EQ(fetchStreamedOnWorker(request).status, Fetcher::kStatusStreamFailed);
    }
}

// Each row is a complete raw answer, head included, so the test decides the framing byte by byte.
// The fetcher must find the end of the body from that framing, and must tell a finished body from
// one that merely stopped.
TEST(FetcherStream, AnswersLargerThanAReadBatchStopWhereTheirFramingSays)
{
    // Several of the batches a transfer reads at once, and a piece over.
    StreamServers servers;
    const QByteArray content = distinctBytes(2 * 1024 * 1024 + 4321);
    const QByteArray lengthHead = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(content.size()) + "\r\n\r\n";
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The 2101473 bytes make eight chunks: seven of 300000 and a last one of 1473.
    for (qint64 at = 0; at < content.size(); at += 300000) {
        const QByteArray piece = content.mid(at, 300000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    struct Row {
        const char* why;
        QByteArray raw;
        // Whether the server closes after the raw bytes. The cut rows need it: with the connection
        // left open the fetcher would go on waiting for the rest instead of seeing a break.
        bool close;
        qint64 status;
        qint64 streamed;       // -1: any prefix of the content
    };
    // Dropping 5000 bytes from the chunked answer removes the end mark, the whole eighth chunk and
    // the last 3513 bytes of the seventh, so that chunk announces 300000 bytes and brings 296487.
    // The row with surplus bytes sends 200000 of them after the announced length; had one reached
    // the device, its size would give it away. The last two rows test a body that arrives together
    // with its head, with 5 + 3 = 8 bytes in the chunked one.
    const Row rows[] = {
        {"by its length", lengthHead + content, false, 200, content.size()},
        {"more bytes than its length: the rest is not the body",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(content.size()) + "\r\n\r\n"
             + content + QByteArray(200000, 'x'),
         true, 200, content.size()},
        {"by its chunks", chunked, false, 200, content.size()},
        {"up to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + content, true, 200, content.size()},
        {"cut short of its length", lengthHead + content.left(content.size() - 1000), true,
         Fetcher::kStatusConnectionFailed, -1},
        {"cut inside a chunk", chunked.left(chunked.size() - 5000), true, Fetcher::kStatusConnectionFailed, -1},
        {"cut inside the head", "HTTP/1.1 200 OK\r\nContent-Length: 12", true, Fetcher::kStatusConnectionFailed, 0},
        {"an empty body by its length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 200, 0},
        {"a small body by its length, in one piece with the head",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + content.left(10), false, 200, 10},
        {"a small body in chunks, in one piece with the head",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n" + content.left(5) + "\r\n3\r\n" + content.mid(5, 3)
             + "\r\n0\r\n\r\n",
         false, 200, 8},
    };
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        for (const Row& row : rows) {
            SCOPED_TRACE(row.why);
            Answer answer;
            answer.raw = row.raw;
            answer.close = row.close;
            // Every row uses the same path, so the test needs a later route to replace the earlier
            // one.
            server->route("GET", "/answer", answer);
            QBuffer into;
            into.open(QIODevice::WriteOnly);
            FetchRequest request = FetchRequest::get(QUrl(server->url(QStringLiteral("/answer"))));
            // Kept small on purpose in all rows: the framing must end these bodies, never the cap.
            request.maxBytes = 1024;
            request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
            const FetchResult result = fetchStreamedOnWorker(request);
            EXPECT_EQ(result.status, row.status) << result.errorText.toStdString();
            // How much had landed when the break was noticed is not fixed for the cut rows, but it
            // must be less than the whole. The one cut by its length sends at most 2100473 of the
            // 2101473 bytes.
            if (row.streamed >= 0)
                EXPECT_EQ(result.streamedBytes, row.streamed);
            else
                EXPECT_LT(result.streamedBytes, content.size());
            // Holds for failures as well as successes: the count may neither run ahead of the
            // device nor fall behind it.
            EXPECT_EQ(into.data().size(), result.streamedBytes) << "what was told is what landed";
            EXPECT_TRUE(into.data() == content.left(into.data().size())) << "the content, in order, nothing else";
        }
    }
}

// The certificate must be judged before the request is written, as the request itself may carry
// things a stranger must not see. The test watches both ends: streamTo is never called, and the
// server has no request on record.
TEST(FetcherStream, ATransferToACertificateItCannotTrustFailsBeforeAnyByte)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    StreamServers servers;   // trusts its own certificate, not the stranger's
    QTemporaryDir strangerFolder;
    const QString strangerPem = makeTestCertificate(strangerFolder.path(), QStringLiteral("stand-in"));
    // A skip leaves the test here. It also guards the uses of servers.secure below, which is null
    // when its certificate could not be made.
    if (strangerPem.isEmpty() || !servers.secure)
        GTEST_SKIP() << "the openssl tool could not make a certificate";
    StandInServer stranger(strangerPem, QStringLiteral("stand-in"));
    stranger.fallback(Answer::ok("secret"));
    // Both servers would answer any path with 200, so a connection wrongly accepted cannot hide
    // behind a 404.
    servers.secure->fallback(Answer::ok("secret"));
    // Both certificates are made for 127.0.0.1 alone.
    struct Row {
        const char* why;
        StandInServer* server;
        QString url;
        QSslError::SslError fault;
    };
    // The first row fails on trust: the stranger's certificate is not in the list given to the
    // fetcher. The second uses the trusted server and its real port but calls it localhost, a name
    // its certificate does not carry, so only the host check can refuse it.
    const Row rows[] = {
        {"a certificate no one trusts", &stranger, stranger.url(QStringLiteral("/file")), QSslError::SelfSignedCertificate},
        {"a trusted certificate of another host", servers.secure.get(),
         QStringLiteral("https://localhost:%1/file").arg(servers.secure->port()), QSslError::HostNameMismatch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A flag beside the byte count, because a device could be asked for and still receive
        // nothing.
        bool asked = false;
        QBuffer into;
        into.open(QIODevice::WriteOnly);
        FetchRequest request = FetchRequest::get(QUrl(row.url));
        request.streamTo = [&](qint64, const RawHeaders&) -> QIODevice* {
            asked = true;
            return &into;
        };
        const FetchResult result = fetchStreamedOnWorker(request);
        EXPECT_EQ(result.status, Fetcher::kStatusConnectionFailed);
        const QString host = QUrl(row.url).host();
        EXPECT_TRUE(result.errorText.startsWith(QStringLiteral("The secure connection to https://%1:").arg(host)))
            << result.errorText.toStdString();
        EXPECT_FALSE(result.errorText.endsWith(QStringLiteral("the handshake broke off."))) << "the certificate's fault is told";
        // The expected ending is built by Qt from the same error code, so the check does not
        // depend on Qt's exact wording.
        EXPECT_TRUE(result.errorText.endsWith(QSslError(row.fault).errorString())) << result.errorText.toStdString();
        EXPECT_FALSE(asked);
        EXPECT_EQ(result.streamedBytes, 0);
        // Neither server has been asked for anything earlier in this test, so an empty list means
        // the handshake ended the matter.
        EXPECT_TRUE(row.server->requests().isEmpty()) << "no request went out";
    }
    // The same server by the name its certificate gives answers.
    QBuffer into;
    into.open(QIODevice::WriteOnly);
    // The counterpart of the second row: same server, same certificate, only the host differs. It
    // shows that the refusal above came from the name and not from a server that could not answer.
    FetchRequest request = FetchRequest::get(QUrl(servers.secure->url(QStringLiteral("/file"))));
    request.streamTo = [&](qint64, const RawHeaders&) -> QIODevice* { return &into; };
    EXPECT_EQ(fetchStreamedOnWorker(request).status, 200);
    EXPECT_EQ(into.data(), QByteArray("secret"));
}

// Four ways for a transfer to end without the server's help. Each must end soon, carry the status
// of its own cause, and report the bytes that reached the device.
TEST(FetcherStream, ATransferThatStallsOrIsCancelledEndsAtOnceWithWhatCame)
{
    StreamServers servers;
    const QByteArray content = distinctBytes(2 * 1024 * 1024);
    const QString path = writeFile(servers.folder.path() + QStringLiteral("/content.bin"), content);
    // 716800 bytes, about a third of the content: enough to arrive in several reads, and far from
    // the end.
    constexpr qint64 kStallAt = 700 * 1024;
    // A server that takes the connection and never says a word: no
    // handshake, no answer.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    struct Row {
        const char* why;
        const char* target;    // null: the mute server
        int timeoutMs;
        int idleMs;
        bool cancel;           // once the bytes before the stall have come
        qint64 status;
        qint64 streamed;       // at most; exactly once they have come (a cancel)
    };
    // In each row the limits not under test are set to 60000 ms, well past the 10 seconds the test
    // waits. The status can therefore only come from the one cause left: 500 ms of silence, 800 ms
    // in all, the cancel, or 300 ms without a first word.
    const Row rows[] = {
        {"silent past the idle limit", "/stalled", 60000, 500, false, Fetcher::kStatusTimedOut, kStallAt},
        {"past the whole request's time-out", "/stalled", 800, 60000, false, Fetcher::kStatusTimedOut, kStallAt},
        {"cancelled from another thread", "/stalled", 60000, 60000, true, Fetcher::kStatusCancelled, kStallAt},
        {"no word from the server at all", nullptr, 60000, 300, false, Fetcher::kStatusTimedOut, 0},
    };
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        Answer stalled = Answer::fromFile(path);
        stalled.stallAfterBytes = kStallAt;
        server->route("GET", "/stalled", stalled);
        // The mute server is addressed with the scheme of the server under test. With https the
        // silence falls into the handshake, with http it comes after the connection is made.
        const QString scheme = QUrl(server->url(QString())).scheme();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.why);
            QBuffer into;
            into.open(QIODevice::WriteOnly);
            // Atomic because the progress callback writes it while the loop below reads it from
            // the test's thread.
            std::atomic<qint64> received{0};
            FetchRequest request = FetchRequest::get(
                row.target ? QUrl(server->url(QString::fromLatin1(row.target)))
                           : QUrl(QStringLiteral("%1://127.0.0.1:%2/x").arg(scheme).arg(mute.serverPort())));
            request.timeoutMs = row.timeoutMs;
            request.idleTimeoutMs = row.idleMs;
            request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
            request.progress = [&received](const FetchProgress& progress) { received = progress.received; };
            // Started as a job and not through the blocking helper, since the cancel has to come
            // from this thread while the transfer is still running.
            const FetchJobRef job = Fetcher::shared().start(request);
            if (row.cancel) {
                QDeadlineTimer deadline(10000);
                // Waits until the bytes before the stall have been reported, so that the cancel
                // meets a transfer at rest. The loop also ends if the job finishes or ten seconds
                // pass, so a broken transfer fails the checks below instead of hanging the test.
                while (received < kStallAt && !job->isFinished() && !deadline.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                job->cancel();
            }
            // Bounded well under the 60000 ms limits: a job that ignored its cancel or its shorter
            // limit makes this fail.
            ASSERT_TRUE(job->wait(10000)) << "the transfer ends";
            const FetchResult result = job->result();
            EXPECT_EQ(result.status, row.status) << result.errorText.toStdString();
            // What landed is told, in order; on a loaded machine a time-out
            // may come before all the bytes before the stall have.
            EXPECT_EQ(result.streamedBytes, into.data().size()) << "what landed is told";
            EXPECT_TRUE(into.data() == content.left(into.data().size()));
            EXPECT_LE(result.streamedBytes, row.streamed);
            // Exact where the count is certain: the cancel waited for all 716800 bytes, and the
            // mute server sent none. The two time-out rows keep the upper bound alone.
            if (row.cancel || row.streamed == 0) {
                EXPECT_EQ(result.streamedBytes, row.streamed);
            }
        }
    }
}

// Covers both methods that send a file here, each with its answer in memory and in a device. Size,
// digest and progress must agree on the same 5242897 bytes.
TEST(FetcherStream, AFileIsSentAsTheBodyWithItsLength)
{
    StreamServers servers;
    const QByteArray content = distinctBytes(5 * 1024 * 1024 + 17);
    const QString path = writeFile(servers.folder.path() + QStringLiteral("/upload.bin"), content);
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        // The server is told to keep only small bodies, so the upload is checked by its size and
        // SHA-256 and not by comparing bytes.
        server->keepBodiesUpTo(1024);
        server->route("POST", "/up", Answer::ok("{\"id\":\"id:1\"}", "application/json"));
        server->route("PUT", "/up", Answer::ok("{\"id\":\"id:2\"}", "application/json"));
        // The answer kept in memory, or streamed into a device (over https
        // that takes the fetcher's own TLS connection both ways).
        for (const bool answerStreamed : {false, true}) {
            SCOPED_TRACE(answerStreamed ? "answer streamed" : "answer in memory");
            for (const FetchMethod method : {FetchMethod::Post, FetchMethod::Put}) {
                // The server goes on recording across the four runs, so each run counts from where
                // the last one ended. A count of before + 1 also shows that the upload was sent
                // once and not repeated.
                const qsizetype before = server->requests().size();
                FetchRequest request;
                request.method = method;
                request.url = QUrl(server->url(QStringLiteral("/up")));
                // 28 bytes that must not be sent: the Content-Length checked below is that of the
                // file, so bodyFile wins over body when both are set.
                request.body = "ignored when a file is given";
                request.bodyFile = path;
                QBuffer answer;
                answer.open(QIODevice::WriteOnly);
                if (answerStreamed)
                    request.streamTo = [&answer](qint64, const RawHeaders&) { return &answer; };
                std::mutex mutex;
                FetchProgress last;
                request.progress = [&](const FetchProgress& progress) {
                    std::lock_guard lock(mutex);
                    last = progress;
                };
                const FetchResult result = fetchStreamedOnWorker(request);
                EXPECT_EQ(result.status, 200) << result.errorText.toStdString();
                EXPECT_TRUE((answerStreamed ? answer.data() : result.body).startsWith("{\"id\":\"id:"));
                // An ASSERT, because last() on an empty list is undefined; the test has to stop
                // here if no request arrived.
                ASSERT_EQ(server->requests().size(), before + 1);
                const StandInServer::Request sent = server->requests().last();
                EXPECT_EQ(sent.header("Content-Length"), QByteArray::number(content.size()));
                EXPECT_EQ(sent.bodySize, content.size());
                EXPECT_EQ(sent.bodySha256, digest) << "the file's bytes, whole and in order";
                // The progress reports must know the total from the file's size and end on it. A
                // final report that stopped short would leave a progress bar below full after a
                // success.
                EXPECT_EQ(last.sendTotal, content.size());
                EXPECT_EQ(last.sent, content.size());
            }
        }
    }
}

// The folder exists but the file does not. The failure has the same status as a device that takes
// no bytes, and it must come before the request goes out: a head announcing a body that never
// follows would leave the server waiting.
TEST(FetcherStream, AFileThatCannotBeReadSendsNothing)
{
    StandInServer server;
    // Any request that did get out would be answered with 200, so it would show in the status as
    // well as in the server's list.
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

// Every row is fetched into memory, and most of them a second time into a device. A damaged body
// has its own status, so a caller never mistakes the part that did decode for the content.
TEST(FetcherDecoding, ACodedBodyIsDecodedWholeOrTheRequestFails)
{
    // Over plain http and TLS, kept in memory and streamed into a device:
    // the body as it decodes, or a failure of its own, never a short body
    // with 200.
    StreamServers servers;
    const QByteArray text = distinctBytes(38474);
    const QByteArray gzipped = gzipOf(text);
    QByteArray corrupt = gzipped;
    // Changes 64 bytes starting a third of the way in, past the gzip header, so the damage is met
    // while decoding and not on opening. The mask is not zero, so each of these bytes really
    // differs.
    for (qsizetype at = corrupt.size() / 3; at < corrupt.size() / 3 + 64; ++at)
        corrupt[at] = char(corrupt[at] ^ 0x5A);
    // body is what the in-memory fetch must return, empty for each failure. streamedToo is off for
    // the 404 and the bomb, where the second fetch would ask a different question.
    struct Row { const char* why; Answer answer; qint64 status; QByteArray body; bool streamedToo; };
    // An empty body passes with 200 although it is not a valid gzip stream. Plain text labelled
    // gzip, or seven stray bytes after a good stream, fails. The 404 row keeps the server's
    // status, since decoding went well.
    const Row rows[] = {
        {"gzip whole", Answer::coded(gzipped, "gzip"), 200, text, true},
        {"x-gzip, any letter case", Answer::coded(gzipped, "X-GZip"), 200, text, true},
        {"deflate whole", Answer::coded(codedOf(text, 15), "deflate"), 200, text, true},
        {"identity is no coding", Answer::coded(text, "identity"), 200, text, true},
        {"an empty coded body", Answer::coded(QByteArray(), "gzip"), 200, QByteArray(), true},
        {"gzip cut in half", Answer::coded(gzipped.left(gzipped.size() / 2), "gzip"), Fetcher::kStatusUndecodable, {}, true},
        {"gzip corrupt", Answer::coded(corrupt, "gzip"), Fetcher::kStatusUndecodable, {}, true},
        {"not gzip at all", Answer::coded(text, "gzip"), Fetcher::kStatusUndecodable, {}, true},
        {"bytes after the end", Answer::coded(gzipped + "garbage", "gzip"), Fetcher::kStatusUndecodable, {}, true},
        {"a coding not asked for", Answer::coded(gzipped, "br"), Fetcher::kStatusUndecodable, {}, true},
        {"codings upon codings", Answer::coded(gzipOf(gzipped), "gzip, gzip"), Fetcher::kStatusUndecodable, {}, true},
        {"an error answer's body is decoded too", [&] { Answer a = Answer::coded(gzipped, "gzip"); a.status = 404; return a; }(),
         404, text, false},
        {"a 400 MiB bomb is held to the cap", Answer::coded(gzipBomb(), "gzip"), Fetcher::kStatusTooLarge, {}, false},
    };
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        const bool secure = server != &servers.plain;
        int run = 0;
        for (const Row& r : rows) {
            SCOPED_TRACE(r.why);
            // A path for each row, from /coded/1 to /coded/13, so no answer is taken for that of
            // another row.
            const QByteArray target = "/coded/" + QByteArray::number(++run);
            server->route("GET", target, r.answer);
            FetchRequest request = FetchRequest::get(QUrl(server->url(QString::fromLatin1(target))));
            // Created right before the fetch, so that the growth it reports belongs to this
            // transfer.
            PeakMemory memory;
            const FetchResult kept = fetchStreamedOnWorker(request);
            EXPECT_EQ(kept.status, r.status) << kept.errorText.toStdString();
            EXPECT_TRUE(kept.body == r.body) << kept.body.size() << " bytes";
            // Matters most for the bomb: decoding its 400 MiB first and measuring it afterwards
            // would break this limit, so the cap has to act while the output grows.
            EXPECT_LT(memory.growthBytes(), 100 * 1024 * 1024) << "decoded within the cap, never whole";
            if (r.status == Fetcher::kStatusUndecodable) {
                EXPECT_TRUE(kept.errorText.contains(QStringLiteral("could not be decoded"))) << kept.errorText.toStdString();
            }
            if (!r.streamedToo)
                continue;
            QBuffer into;
            into.open(QIODevice::WriteOnly);
            // Same request, now with a device; the server answers it from the same route.
            request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
            const FetchResult streamed = fetchStreamedOnWorker(request);
            // Over TLS a stream asks for its bytes as they are: a coding
            // is one it did not ask for.
            const bool coded = ContentDecoder::codingOf(r.answer.headers) != ContentDecoder::Coding::Identity;
            // The whole gzip row gives 200 over plain http but kStatusUndecodable over TLS. The
            // identity row and the empty body stay at 200 on both, as there is nothing to decode.
            const qint64 streamedStatus = secure && coded && !r.answer.body.isEmpty() ? Fetcher::kStatusUndecodable : r.status;
            EXPECT_EQ(streamed.status, streamedStatus) << "streamed: " << streamed.errorText.toStdString();
            if (streamedStatus == 200) {
                EXPECT_TRUE(into.data() == r.body) << "streamed: the device holds the decoded body";
            }
        }
    }
    // What the stand-ins were asked: over TLS the coding is named (and
    // decoded here, not by the access manager); a streamed answer asks for
    // none, as its bytes are what a resume counts.
    if (servers.secure && servers.secure->isListening()) {
        const QList<StandInServer::Request> asked = servers.secure->requests();
        ASSERT_FALSE(asked.isEmpty());
        // Relies on the order of the table: the first row is fetched into memory and then
        // streamed, so request 0 is the kept one and request 1 the streamed one. A first row with
        // streamedToo off would break the check of the second.
        EXPECT_EQ(asked.first().header("Accept-Encoding"), QByteArray("gzip, deflate"));
        EXPECT_EQ(asked.at(1).header("Accept-Encoding"), QByteArray("identity"));
    }
}

// Feeds the decoder directly, without a connection, so that the cuts are exact. Output is appended
// to one array over all calls, and finish() then says whether the stream was complete.
TEST(FetcherDecoding, TheDecoderReadsABodyInPiecesOfAnySize)
{
    // Bodies come in pieces however the connection cuts them: a header
    // alone, one byte at a time, members of gzip one after another.
    const QByteArray text = distinctBytes(200 * 1024 + 3);
    const QByteArray gzipped = gzipOf(text);
    struct Row { const char* why; ContentDecoder::Coding coding; QByteArray body; QByteArray decoded; qsizetype piece; };
    // A gzip file may hold several members, so the decoder must go on after the first trailer: the
    // fourth row has to yield the text followed by tail. With pieces of 4096 the border between
    // the members falls wherever it may.
    const Row rows[] = {
        {"gzip a byte at a time", ContentDecoder::Coding::Gzip, gzipped, text, 1},
        {"gzip in pieces of 7", ContentDecoder::Coding::Gzip, gzipped, text, 7},
        {"gzip whole", ContentDecoder::Coding::Gzip, gzipped, text, gzipped.size()},
        {"two gzip members", ContentDecoder::Coding::Gzip, gzipped + gzipOf("tail"), text + "tail", 4096},
        {"deflate in pieces of 3", ContentDecoder::Coding::Deflate, codedOf(text, 15), text, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ContentDecoder decoder(r.coding);
        QByteArray out;
        // The last piece is cut to what is left, as sliced() must not reach past the end: a body
        // of 10 bytes in pieces of 7 gives 7 and then 3. An ASSERT stops at the first piece that
        // fails.
        for (qsizetype at = 0; at < r.body.size(); at += r.piece)
            ASSERT_TRUE(decoder.decode(QByteArrayView(r.body).sliced(at, std::min(r.piece, r.body.size() - at)), out)) << decoder.failure().toStdString();
        EXPECT_TRUE(decoder.finish());
        EXPECT_TRUE(out == r.decoded);
    }

    // Five bytes short, so three of the eight bytes of the gzip trailer did arrive. Everything fed
    // in is valid as far as it goes and decode() succeeds; only finish() can tell that the end is
    // absent. A caller that skips it would accept a cut body.
    ContentDecoder cut(ContentDecoder::Coding::Gzip);
    QByteArray out;
    EXPECT_TRUE(cut.decode(QByteArrayView(gzipped).first(gzipped.size() - 5), out));
    EXPECT_FALSE(cut.finish()) << "the trailer never came";

    // With a bound, decode() fails for a second reason, and tooLarge() tells it from damaged data.
    // The output may hold what was decoded up to then, but never more than 1048576 bytes.
    ContentDecoder bounded(ContentDecoder::Coding::Gzip, 1024 * 1024);
    QByteArray some;
    EXPECT_FALSE(bounded.decode(gzipBomb(), some));
    EXPECT_TRUE(bounded.tooLarge());
    EXPECT_LE(some.size(), 1024 * 1024) << "never more than the bound";
}

// The answer cap does not apply to a device, so another limit has to stop a small body that
// unfolds into a huge one. The limit must act during decoding, since what has been written to a
// device cannot be taken back.
TEST(FetcherDecoding, AStreamedCodedBodyIsHeldToItsTransfersBound)
{
    // Into a device, outside the answer cap: a coded body may decode to
    // the size the caller expects, or else to a ratio of its coded size,
    // and no further; the device never gets more.
    StreamServers servers;
    const QByteArray text = distinctBytes(300 * 1024 + 11);
    const QByteArray gzipped = gzipOf(text);
    const QByteArray& bomb = gzipBomb(); // 400 MiB from some 400 KiB
    Answer bombWithoutLength = Answer::coded(bomb, "gzip");
    bombWithoutLength.noLength = true;
    // expected is what the caller says the decoded size will be, -1 when it does not know. most is
    // an upper bound on what may land, not the exact amount.
    struct Row { const char* why; Answer answer; qint64 expected; qint64 status; qint64 most; };
    // The same gzip body, 307211 bytes decoded, passes when that size is expected, fails when
    // 102400 is, and passes again under the ratio when nothing is. The bomb unfolds to about a
    // thousand times its coded size, so its ratio rows need kMaxDecodeRatio to stay below that.
    const Row rows[] = {
        {"the size expected", Answer::coded(gzipped, "gzip"), text.size(), 200, text.size()},
        {"past the size expected", Answer::coded(gzipped, "gzip"), 100 * 1024, Fetcher::kStatusTooLarge, 100 * 1024},
        {"unknown: within the ratio", Answer::coded(gzipped, "gzip"), -1, 200, text.size()},
        {"a bomb past the ratio of its length", Answer::coded(bomb, "gzip"), -1, Fetcher::kStatusTooLarge,
         bomb.size() * FetchRequest::kMaxDecodeRatio},
        {"a bomb without a length: the ratio of what came", bombWithoutLength, -1, Fetcher::kStatusTooLarge,
         bomb.size() * FetchRequest::kMaxDecodeRatio},
        {"a bomb past the size expected", Answer::coded(bomb, "gzip"), 2 * 1024 * 1024, Fetcher::kStatusTooLarge,
         2 * 1024 * 1024},
    };
    int run = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QByteArray target = "/bound/" + QByteArray::number(++run);
        // Plain http only: over TLS a streamed request asks for identity, so these answers would
        // be refused for their coding before a bound came into play.
        servers.plain.route("GET", target, r.answer);
        FetchRequest request = FetchRequest::get(QUrl(servers.plain.url(QString::fromLatin1(target))));
        request.expectedBytes = r.expected;
        QBuffer into;
        into.open(QIODevice::WriteOnly);
        request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
        const FetchResult result = fetchStreamedOnWorker(request);
        EXPECT_EQ(result.status, r.status) << result.errorText.toStdString();
        // Checked for the failures too, where it matters most: the device must not have received
        // more than the bound before the transfer was stopped.
        EXPECT_LE(into.data().size(), r.most);
        if (r.status == 200) {
            EXPECT_TRUE(into.data() == text);
        }
    }
}

// First the rule on its own, as isAsked gives it, then its effect on whole transfers, where it is
// joined by the fetcher's own choice of header.
TEST(FetcherDecoding, ACodingTheRequestDidNotAskForIsNotRead)
{
    // What the request's Accept-Encoding names is what it reads; an
    // answer in another coding fails as one in a coding it does not read.
    struct AskRow { const char* acceptEncoding; ContentDecoder::Coding coding; bool asked; };
    // An empty value refuses nothing. A weight of zero excludes a coding even though its name is
    // there, while 0.5 still admits it. The star stands for codings not named, so it admits
    // deflate, and with a zero weight it refuses it.
    const AskRow asks[] = {
        {"", ContentDecoder::Coding::Gzip, true},
        {"gzip, deflate", ContentDecoder::Coding::Deflate, true},
        {"GZip", ContentDecoder::Coding::Gzip, true},
        {"x-gzip", ContentDecoder::Coding::Gzip, true},
        {"identity", ContentDecoder::Coding::Gzip, false},
        {"identity", ContentDecoder::Coding::Identity, true},
        {"gzip;q=0, deflate", ContentDecoder::Coding::Gzip, false},
        {"gzip; q=0.5", ContentDecoder::Coding::Gzip, true},
        {"*", ContentDecoder::Coding::Deflate, true},
        {"*;q=0", ContentDecoder::Coding::Deflate, false},
        {"deflate", ContentDecoder::Coding::Gzip, false},
    };
    for (const AskRow& r : asks) {
        SCOPED_TRACE(r.acceptEncoding);
        EXPECT_EQ(ContentDecoder::isAsked(r.acceptEncoding, r.coding), r.asked);
    }

    StreamServers servers;
    const QByteArray text = distinctBytes(50 * 1024);
    for (StandInServer* server : servers.all()) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        const bool secure = server != &servers.plain;
        server->route("GET", "/asked", Answer::coded(gzipOf(text), "gzip"));
        struct Row { const char* why; QByteArray acceptEncoding; bool streamed; qint64 status; };
        // The fourth row is the one where the servers differ: with no header from the caller, a
        // stream over TLS asks for identity and the gzip answer fails, while over plain http it is
        // decoded.
        const Row rows[] = {
            {"kept, identity asked", "identity", false, Fetcher::kStatusUndecodable},
            {"streamed, identity asked", "identity", true, Fetcher::kStatusUndecodable},
            {"streamed, gzip asked", "gzip", true, 200},
            {"streamed, nothing named", QByteArray(), true, secure ? Fetcher::kStatusUndecodable : 200},
            {"kept, nothing named", QByteArray(), false, 200},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.why);
            FetchRequest request = FetchRequest::get(QUrl(server->url(QStringLiteral("/asked"))));
            // The header is left out altogether when the row names nothing, so the fetcher makes
            // its own choice. Sending an empty value would test something else.
            if (!r.acceptEncoding.isEmpty())
                request.headers.append({QByteArrayLiteral("Accept-Encoding"), r.acceptEncoding});
            QBuffer into;
            into.open(QIODevice::WriteOnly);
            if (r.streamed)
                request.streamTo = [&into](qint64, const RawHeaders&) { return &into; };
            const FetchResult result = fetchStreamedOnWorker(request);
            EXPECT_EQ(result.status, r.status) << result.errorText.toStdString();
            if (r.status == 200) {
                EXPECT_TRUE((r.streamed ? into.data() : result.body) == text);
            } else {
                // The body must be empty and not hold the coded bytes, which a caller could
                // otherwise take for the content.
                EXPECT_TRUE(result.body.isEmpty());
                EXPECT_TRUE(result.errorText.contains(QStringLiteral("could not be decoded"))) << result.errorText.toStdString();
            }
        }
    }
}
