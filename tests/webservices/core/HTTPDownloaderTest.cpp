// The one-file downloader against stand-ins on 127.0.0.1 (over TLS with a
// certificate made for the test): which addresses it takes and what it
// names the file, what reaches the folder (whole or nothing, never over an
// existing file), its events, and how a cut, an abort, an error answer and
// a refused redirect end.
#include "webservices/core/ZNTHTTPDownloader.h"

#include "SessionTestSupport.h"
#include "webservices/ChangingFileStandIn.h"
#include "webservices/ResumeScenarios.h"
#include "base/ZNTBundledApp.h"
#include "http/Fetcher.h"
#include "support/ChildMode.h"
#include "support/CodedBodies.h"
#include "support/DiskFaults.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"
#include "support/TlsStandIn.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

using ZNTWebServicesCoreLib::ZNTHTTPDownloader;
using Answer = StandInServer::Answer;

namespace {

// What the downloader told, in order (progress apart).
struct DownloaderEvents {
    // The lambdas hold this and are connected without a context object, so they stay connected
    // until the downloader is destroyed. No signal may arrive once this recorder is gone.
    explicit DownloaderEvents(ZNTHTTPDownloader& downloader)
    {
        QObject::connect(&downloader, &ZNTHTTPDownloader::begin, [this](const QString& name) {
            // Making the sum a QString first lets append take it as one entry, whatever type the +
            // yields.
            told.append(QString(QStringLiteral("begin ") + name));
        });
        // Progress is counted apart from the ordered list because the number of reports depends on
        // how the bytes arrive. Only the last values are kept.
        QObject::connect(&downloader, &ZNTHTTPDownloader::progress,
                         [this](const QString& name, qint64 received, qint64 total) {
                             ++progressCount;
                             progressName = name;
                             lastReceived = received;
                             lastTotal = total;
                         });
        QObject::connect(&downloader, &ZNTHTTPDownloader::complete, [this](const FolderItem& f, qint64 s) {
            told.append(QStringLiteral("complete"));
            file = f;
            status = s;
        });
        QObject::connect(&downloader, &ZNTHTTPDownloader::aborted, [this] { told.append(QStringLiteral("abort")); });
        QObject::connect(&downloader, &ZNTHTTPDownloader::failed, [this](qint64 s, const QString& t) {
            told.append(QStringLiteral("failed"));
            status = s;
            text = t;
        });
    }
    // Only the last entry decides, so a begin after an earlier ending counts as not ended. A test
    // that reuses the recorder after an ending has to clear told first, or waitForEnd would return
    // at once on the old ending.
    bool ended() const
    {
        return !told.isEmpty()
               && (told.last() == QLatin1String("complete") || told.last() == QLatin1String("abort")
                   || told.last() == QLatin1String("failed"));
    }
    // Returns false when the time runs out, so callers assert on it before they look at the
    // result.
    bool waitForEnd(int milliseconds = 20000) const { return spinUntil([this] { return ended(); }, milliseconds); }
    bool begun() const { return !told.isEmpty() && told.first().startsWith(QLatin1String("begin")); }

    QStringList told;
    int progressCount = 0;
    QString progressName;
    // -1 means that no progress has come yet, which waiting loops tell from a first report by
    // testing for more than 0.
    qint64 lastReceived = -1;
    qint64 lastTotal = -1;
    FolderItem file;
    // Written by both complete and failed: the answer's status or the failure's code.
    qint64 status = 0;
    QString text;
};

// Hidden and system entries are listed too, so a leftover temporary shows even under a dotted
// name. Sorting by name lets tests compare with a fixed list.
QStringList downloadedEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A download killed midway: this test program started again with
// FV_DOWNLOAD_KILL_CHILD naming the address and FV_DOWNLOAD_KILL_INTO the
// folder downloads into it and kills itself (SIGKILL) once kKillAt bytes
// have come.
constexpr char kKillChild[] = "FV_DOWNLOAD_KILL_CHILD";
constexpr char kKillInto[] = "FV_DOWNLOAD_KILL_INTO";
// 524288 bytes. The test that starts the child has its server stall at three times this amount, so
// the kill comes while the transfer is still under way.
constexpr qint64 kKillAt = 512 * 1024;

// The variable exists for its initialiser, which registers the mode before main runs. Nothing
// reads it afterwards, hence the attribute.
[[maybe_unused]] const bool gKillChildMode = registerChildMode(kKillChild, [] {
    ZNTHTTPDownloader downloader;
    downloader.testOnlyAllowLoopbackHttp(true);
    QObject::connect(&downloader, &ZNTHTTPDownloader::progress, [](const QString&, qint64 received, qint64) {
        // SIGKILL cannot be caught, so no destructor or cleanup runs and the folder stays exactly
        // as the running download had it.
        if (received >= kKillAt)
            ::raise(SIGKILL);
    });
    downloader.setDownloadUrl(qEnvironmentVariable(kKillChild));
    downloader.setDestinationFolder(FolderItem(qEnvironmentVariable(kKillInto)));
    downloader.download();
    // The condition never holds; the call only keeps the child going. The minute bounds a child to
    // which too few bytes come.
    spinUntil([] { return false; }, 60000);          // the kill ends it
});

class HTTPDownloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a TLS server the whole test is skipped, not failed. The test bodies then never
        // run, which is what lets server() dereference the pointer unchecked.
        if (!secure.server())
            GTEST_SKIP() << secure.skipReason();
        ASSERT_TRUE(folder.isValid());
    }
    StandInServer& server() { return *secure.server(); }
    QString url(const char* target) { return server().url(QString::fromLatin1(target)); }
    FolderItem destination() const { return FolderItem(folder.path()); }
    // Starts a download of url into the folder.
    void start(ZNTHTTPDownloader& downloader, const QString& address)
    {
        downloader.setDownloadUrl(address);
        // A refused address leaves the stored one empty in a new downloader, so this catches a bad
        // test address early. The assertion returns only from this helper, not from the calling
        // test.
        ASSERT_FALSE(downloader.downloadUrl().isEmpty()) << qPrintable(address);
        downloader.setDestinationFolder(destination());
        downloader.download();
    }

    TlsStandIn secure;
    QTemporaryDir folder;
};

} // namespace

TEST(HTTPDownloader, TakesHttpsAddressesAndNamesTheFileByItsLastSegment)
{
    const QString earlier = QStringLiteral("https://example.org/files/earlier.bin");
    struct Row {
        const char* why;
        const char* address;
        bool loopbackHttp;     // the test seam
        const char* stored;    // downloadUrl afterwards; nullptr: refused, the earlier one kept
        const char* name;
    };
    // The stored address loses its scheme but keeps its escapes. The name comes from the last
    // segment, split off first and decoded afterwards: "x..%2Fsetup.bin" is one segment, decodes
    // to "x../setup.bin", and its slash becomes "_", giving "x.._setup.bin". In the query row a
    // split at the last slash of the whole address would give "b". An address with no path at all
    // takes the host as its name, while one ending in a slash is refused.
    const Row rows[] = {
        {"scheme in capitals", "HTTPS://example.org/dl/setup.bin", false, "example.org/dl/setup.bin", "setup.bin"},
        {"no scheme counts as https", "example.org/dl/setup.bin", false, "example.org/dl/setup.bin", "setup.bin"},
        {"never the query", "https://example.org/dl/setup.bin?x=1&y=a/b", false, "example.org/dl/setup.bin?x=1&y=a/b",
         "setup.bin"},
        {"no path: the host", "https://downloads.example.org", false, "downloads.example.org",
         "downloads.example.org"},
        {"escaped dots and slashes that climb are refused at once", "https://example.org/dl/%2e%2e%2F%2e%2e%2Fsetup.bin", false,
         nullptr, nullptr},
        {"so are escaped slashes between dots", "https://example.org/dl/..%2F..%2Fevil.bin", false, nullptr, nullptr},
        {"escaped slashes that do not climb stay one name", "https://example.org/dl/x..%2Fsetup.bin", false,
         "example.org/dl/x..%2Fsetup.bin", "x.._setup.bin"},
        {"a right-to-left override is replaced", "https://example.org/dl/cod%E2%80%AEnib.exe", false,
         "example.org/dl/cod%E2%80%AEnib.exe", "cod_nib.exe"},
        {"decoded", "https://example.org/dl/new%20version.tar.gz", false, "example.org/dl/new%20version.tar.gz",
         "new version.tar.gz"},
        {"a control character", "https://example.org/dl/a%0Ab.bin", false, "example.org/dl/a%0Ab.bin", "a_b.bin"},
        {"a path ending in a slash has no name", "https://example.org/dl/", false, nullptr, nullptr},
        {"the host's root has no name", "https://example.org/", false, nullptr, nullptr},
        {"plain http to another host", "http://example.org/dl/setup.bin", true, nullptr, nullptr},
        {"plain http to this machine, untested", "http://127.0.0.1:8080/setup.bin", false, nullptr, nullptr},
        {"plain http to this machine under test", "http://127.0.0.1:8080/setup.bin", true, "127.0.0.1:8080/setup.bin",
         "setup.bin"},
        {"another scheme", "ftp://example.org/setup.bin", true, nullptr, nullptr},
        {"a file", "file:///etc/passwd", true, nullptr, nullptr},
        {"empty", "", false, nullptr, nullptr},
        {"no host", "https:///setup.bin", false, nullptr, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Starting from a good address makes a refusal visible: the earlier address and name must
        // both survive it.
        ZNTHTTPDownloader downloader(earlier);
        // The address is judged when it is set, so the seam has to be switched before
        // setDownloadUrl.
        downloader.testOnlyAllowLoopbackHttp(r.loopbackHttp);
        ASSERT_TRUE(downloader.isValid());
        downloader.setDownloadUrl(QString::fromUtf8(r.address));
        if (!r.stored) {
            EXPECT_EQ(downloader.downloadUrl(), QStringLiteral("example.org/files/earlier.bin"));
            EXPECT_EQ(downloader.remoteFileName(), QStringLiteral("earlier.bin"));
        } else {
            EXPECT_EQ(downloader.downloadUrl(), QString::fromUtf8(r.stored));
            EXPECT_EQ(downloader.remoteFileName(), QString::fromUtf8(r.name));
        }
        EXPECT_TRUE(downloader.isValid());
        EXPECT_FALSE(downloader.isActive());
    }

    ZNTHTTPDownloader empty;
    EXPECT_FALSE(empty.isValid());
    // With no earlier address to fall back on, a refusal leaves the downloader invalid, and it is
    // not recorded as an error.
    empty.setDownloadUrl(QStringLiteral("https://example.org/dl/"));
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty.downloadUrl().isEmpty());
    EXPECT_EQ(empty.error(), 0);
}

TEST(HTTPDownloader, WritesIntoDocumentsUnlessGivenAFolder)
{
    QTemporaryDir folder;
    const FolderItem plainFile(writeFile(folder.path() + QStringLiteral("/plain.txt"), "x"));
    ZNTHTTPDownloader downloader(QStringLiteral("https://example.org/setup.bin"));
    const FolderItem documents = ZNTApplicationLib::ZNTBundledApp::shared().userDocumentsFolder();
    EXPECT_EQ(downloader.destinationFolder(), documents);
    downloader.setDestinationFolder(FolderItem(folder.path()));
    EXPECT_EQ(downloader.destinationFolder(), FolderItem(folder.path()));
    // A refused folder and an empty one act differently: a plain file keeps the folder set before,
    // while an empty FolderItem goes back to the documents folder.
    downloader.setDestinationFolder(plainFile);
    EXPECT_EQ(downloader.destinationFolder(), FolderItem(folder.path())) << "a file is no folder";
    downloader.setDestinationFolder(FolderItem());
    EXPECT_EQ(downloader.destinationFolder(), documents);
}

TEST_F(HTTPDownloads, AWholeFileArrivesWithItsEvents)
{
    // 716813 bytes, deliberately no round number of kilobytes, so the last piece is a short one.
    const QByteArray content = distinctBytes(700 * 1024 + 13);
    Answer withLength = Answer::ok(content, "application/octet-stream");
    Answer withoutLength = withLength;
    // Without a length the total is unknown in advance. Progress then reports 0 as the total while
    // the received count still climbs to the full size.
    withoutLength.noLength = true;
    struct Row {
        const char* why;
        Answer answer;
        qint64 total;
    };
    const Row rows[] = {
        {"with a length", withLength, content.size()},
        {"without a length: total 0", withoutLength, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir into;
        // A download can be fetched again: it waits for no sync of its
        // own, which a disk whose syncs fail shows.
        const ScopedDiskFault syncsFail(into.path(), EIO, ScopedDiskFault::At::Sync);
        server().route("GET", "/dl/setup.bin?x=1", r.answer);
        ZNTHTTPDownloader downloader;
        DownloaderEvents events(downloader);
        downloader.setDownloadUrl(url("/dl/setup.bin?x=1"));
        downloader.setDestinationFolder(FolderItem(into.path()));
        downloader.download();
        // isActive turns true only when content arrives, so it is still false straight after
        // download(). isRunning is the one that covers the wait before that.
        EXPECT_FALSE(downloader.isActive()) << "not before the content begins";
        ASSERT_TRUE(events.waitForEnd());
        EXPECT_EQ(syncsFail.failedCalls(), 0) << "no sync";
        EXPECT_EQ(events.told, QStringList({QStringLiteral("begin setup.bin"), QStringLiteral("complete")}));
        EXPECT_EQ(events.status, 200);
        EXPECT_EQ(events.file, FolderItem(into.path()).child(QStringLiteral("setup.bin")));
        EXPECT_EQ(readFile(events.file.path()), content);
        EXPECT_EQ(downloadedEntries(into.path()), QStringList{QStringLiteral("setup.bin")}) << "no temporary left";
        // How many reports come depends on how the bytes are split up on the way, so only the
        // first one is required. The last one must carry the full size.
        EXPECT_GE(events.progressCount, 1);
        EXPECT_EQ(events.progressName, QStringLiteral("setup.bin"));
        EXPECT_EQ(events.lastReceived, content.size());
        EXPECT_EQ(events.lastTotal, r.total);
        EXPECT_FALSE(downloader.isActive());
        EXPECT_TRUE(downloader.isValid());
    }
}

TEST_F(HTTPDownloads, AnExistingFileIsKeptAndAFreeNameTaken)
{
    const QString existing = writeFile(folder.path() + QStringLiteral("/setup.bin"), "the user's own");
    server().route("GET", "/dl/setup.bin", Answer::ok("new version", "application/octet-stream"));
    ZNTHTTPDownloader downloader;
    DownloaderEvents events(downloader);
    start(downloader, url("/dl/setup.bin"));
    ASSERT_TRUE(events.waitForEnd());
    ASSERT_EQ(events.told.last(), QStringLiteral("complete"));
    // The number goes before the extension, so the file keeps its type. The path to use afterwards
    // is the one in the event, not one built from remoteFileName.
    EXPECT_EQ(events.file.name(), QStringLiteral("setup_1.bin"));
    EXPECT_EQ(readFile(events.file.path()), QByteArray("new version"));
    EXPECT_EQ(readFile(existing), QByteArray("the user's own"));
}

TEST_F(HTTPDownloads, EscapedSegmentsNeverLeaveTheFolder)
{
    // The folder written into lies inside another: nothing may reach that one.
    const QString inner = folder.path() + QStringLiteral("/inner");
    ASSERT_TRUE(QDir().mkpath(inner));
    // Whatever form of the escapes goes on the wire, the one asked for answers.
    server().handler([](const StandInServer::Request& request) -> std::optional<Answer> {
        if (request.target.startsWith("/dl/"))
            return Answer::ok("content", "application/octet-stream");
        return std::nullopt;
    });
    struct Row {
        const char* why;
        const char* target;
        const char* written;   // nullptr: no file
    };
    // The name asked for has 304 characters. It is cut to 251 and ".bin", 255 together, the usual
    // limit for a file name, and it is the stem that gives way so that the extension survives.
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".bin");
    const QString longSaved = QString(251, QLatin1Char('n')) + QStringLiteral(".bin");
    // The rows keep bare pointers into these two arrays, so the arrays must be named variables
    // that outlive the loop, not temporaries.
    const QByteArray longTarget = "/dl/" + longName.toLatin1();
    const QByteArray longWritten = longSaved.toLatin1();
    const Row rows[] = {
        {"one name inside", "/dl/x%2e%2e%2Fsetup.bin", "x.._setup.bin"},
        // The address the fetcher would refuse (its decoded path steps back) is refused as it is given.
        {"a path stepping back is refused at once", "/dl/%2e%2e%2F%2e%2e%2Fsetup.bin", nullptr},
        {"escaped slashes between dots too", "/dl/..%2F..%2Fevil.bin", nullptr},
        {"a bidirectional override shows and saves as \"_\"", "/dl/cod%E2%80%AEnib.exe", "cod_nib.exe"},
        {"a long name shows as it is saved", longTarget.constData(), longWritten.constData()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The server keeps its requests across the rows, so a row that should ask nothing is
        // judged by the count before and after it.
        const int before = int(server().requests().size());
        ZNTHTTPDownloader downloader;
        DownloaderEvents events(downloader);
        downloader.setDownloadUrl(url(r.target));
        if (!r.written) {
            EXPECT_FALSE(downloader.isValid()) << "refused before anything is shown";
            EXPECT_TRUE(downloader.remoteFileName().isEmpty());
            // Calling download() without a valid address must do nothing: no run starts and no
            // request goes out.
            downloader.download();
            EXPECT_FALSE(downloader.isRunning());
            EXPECT_EQ(server().requests().size(), before) << "nothing asked";
            continue;
        }
        // The name is settled before any request, so it can be shown to the user and must match
        // both the begin event and the file on disk.
        EXPECT_EQ(downloader.remoteFileName(), QString::fromUtf8(r.written)) << "shown as it will be saved";
        downloader.setDestinationFolder(FolderItem(inner));
        downloader.download();
        ASSERT_TRUE(events.waitForEnd());
        ASSERT_EQ(events.told.last(), QStringLiteral("complete"));
        EXPECT_EQ(events.file, FolderItem(inner).child(QString::fromUtf8(r.written)));
        EXPECT_EQ(events.told.first(), QStringLiteral("begin ") + QString::fromUtf8(r.written));
        // Listing the outer folder shows an escape from the inner one: a file that climbed one
        // level would stand beside "inner".
        EXPECT_EQ(downloadedEntries(folder.path()), QStringList{QStringLiteral("inner")});
    }
    // The three rows that download leave exactly one file each, listed here in name order.
    EXPECT_EQ(downloadedEntries(inner), QStringList({QStringLiteral("cod_nib.exe"), longSaved, QStringLiteral("x.._setup.bin")}));
}

TEST_F(HTTPDownloads, WhatFailsLeavesNothing)
{
    // The connection closes after 1000 of 307200 bytes on every request, so asking again cannot
    // complete the file and the download has to give up.
    Answer cutAlways = Answer::ok(distinctBytes(300 * 1024), "application/octet-stream");
    cutAlways.closeAfterBytes = 1000;
    cutAlways.validators = false;
    server().route("GET", "/dl/missing.bin", Answer::withStatus(404, "<html>Not here</html>"));
    server().route("GET", "/dl/broken.bin", Answer::withStatus(500, "oops"));
    server().route("GET", "/dl/silent.bin", Answer::silence());
    server().route("GET", "/dl/cut.bin", cutAlways);
    // Half of a gzip stream is sent as a complete body, so the transfer itself does not fail and
    // the row ends with the undecodable status. The last test of the file gets that same status
    // over TLS from an intact gzip body, as no coding was asked for.
    const QByteArray gzipped = gzipOf(distinctBytes(300 * 1024));
    const Answer codedCut = Answer::coded(gzipped.left(gzipped.size() / 2), "gzip", "application/octet-stream");
    server().route("GET", "/dl/coded-cut.bin", codedCut);
    // A second server that speaks plain http. It has the file ready, so a followed redirect would
    // succeed and show up in its requests.
    StandInServer plain;
    ASSERT_TRUE(plain.isListening());
    plain.route("GET", "/setup.bin", Answer::ok("plain", "application/octet-stream"));
    server().route("GET", "/dl/to-http.bin", Answer::redirect(302, plain.url(QStringLiteral("/setup.bin")).toUtf8()));
    const QString nobody = addressNobodyListensAt().replace(QLatin1String("http://"), QLatin1String("https://"));
    struct Row {
        const char* why;
        QString address;
        qint64 status;
        const char* reason;    // in the text
        // The silent row sets 500 ms so that the test need not sit out the normal limit.
        int idleLimitMs;       // 0: the transfer's own
    };
    const Row rows[] = {
        {"not found", url("/dl/missing.bin"), 404, "404", 0},
        {"a server error", url("/dl/broken.bin"), 500, "500", 0},
        {"a silence past the limit", url("/dl/silent.bin"), HTTP::Fetcher::kStatusTimedOut, "127.0.0.1", 500},
        {"cut every time", url("/dl/cut.bin"), HTTP::Fetcher::kStatusConnectionFailed, "127.0.0.1", 0},
        {"a coded body cut short, sent whole", url("/dl/coded-cut.bin"), HTTP::Fetcher::kStatusUndecodable, "127.0.0.1", 0},
        {"https redirected to http", url("/dl/to-http.bin"), HTTP::Fetcher::kStatusRefusedAddress, "127.0.0.1", 0},
        {"refused connection", nobody, HTTP::Fetcher::kStatusConnectionFailed, "127.0.0.1", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTHTTPDownloader downloader;
        downloader.testOnlyAllowLoopbackHttp(true); // even so, https never goes down to http
        if (r.idleLimitMs > 0)
            downloader.testOnlySetIdleLimit(r.idleLimitMs);
        DownloaderEvents events(downloader);
        start(downloader, r.address);
        ASSERT_TRUE(events.waitForEnd());
        // Only the last event is fixed, so a begin before the failure is allowed; a complete is
        // not.
        EXPECT_EQ(events.told.last(), QStringLiteral("failed"));
        EXPECT_FALSE(events.told.contains(QStringLiteral("complete")));
        EXPECT_EQ(events.status, r.status) << qPrintable(events.text);
        // An error answer is named by its status number, the other failures by the host.
        EXPECT_TRUE(events.text.contains(QLatin1String(r.reason))) << qPrintable(events.text);
        EXPECT_FALSE(events.text.contains(QLatin1String("/dl/"))) << "no path in a message";
        // The rows share one folder, so it must be empty after each of them; a leftover would also
        // fail the rows that follow.
        EXPECT_TRUE(downloadedEntries(folder.path()).isEmpty()) << qPrintable(downloadedEntries(folder.path()).join(u','));
        EXPECT_FALSE(downloader.isActive());
    }
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST_F(HTTPDownloads, ACutResumesWhereItStopped)
{
    const QByteArray content = distinctBytes(900 * 1024 + 5);
    // The source lies in a sibling folder whose name merely starts with the temporary folder's
    // path. That keeps it out of the listing below, but QTemporaryDir does not remove it, so the
    // end of the test does.
    const QString source = writeFile(folder.path() + QStringLiteral("-source/setup.bin"), content);
    Answer cut = Answer::fromFile(source);
    // 921605 / 3 gives 307201 bytes before the connection closes.
    cut.closeAfterBytes = content.size() / 3;
    // The handler captures by value, so the counter sits behind a shared pointer that its copies
    // have in common. fetch_add returns the value before the increment: 0 for the first request,
    // which is cut, and more for later ones, which get the whole file.
    auto turn = std::make_shared<std::atomic<int>>(0);
    server().route("GET", "/dl/setup.bin", [=](const StandInServer::Request&) {
        return turn->fetch_add(1) == 0 ? cut : Answer::fromFile(source);
    });
    ZNTHTTPDownloader downloader;
    DownloaderEvents events(downloader);
    start(downloader, url("/dl/setup.bin"));
    ASSERT_TRUE(events.waitForEnd());
    // Two requests but a single begin: a resume is not announced as a new download.
    ASSERT_EQ(events.told, QStringList({QStringLiteral("begin setup.bin"), QStringLiteral("complete")}));
    EXPECT_EQ(readFile(events.file.path()), content);
    const QList<StandInServer::Request> requests = server().requests();
    ASSERT_EQ(requests.size(), 2);
    // It asks from where its file stopped: what had come before the cut
    // (the TLS layer may hold back the last pieces), never from the start.
    const QByteArray range = requests.at(1).header("Range");
    ASSERT_TRUE(range.startsWith("bytes=") && range.endsWith('-')) << range.constData();
    // Drops the six characters of "bytes=" and the closing dash, seven in all. From
    // "bytes=300000-", which has 13 characters, mid(6, 6) leaves "300000".
    const qint64 from = range.mid(6, range.size() - 7).toLongLong();
    EXPECT_GT(from, 0);
    EXPECT_LE(from, content.size() / 3);
    // The count runs on from the start of the file, not from where the second request began.
    EXPECT_EQ(events.lastReceived, content.size());
    EXPECT_EQ(downloadedEntries(folder.path()), QStringList{QStringLiteral("setup.bin")});
    QFile::remove(source);
    QDir().rmdir(folder.path() + QStringLiteral("-source"));
}

TEST_F(HTTPDownloads, APartOfAnotherVersionIsNeverSplicedOn)
{
    // The file changes while the download is cut off, and the server
    // ignores If-Range: a part that is not the rest of the version begun
    // is never appended; the download starts over and saves the newer
    // version whole.
    const QByteArray older = distinctBytes(700 * 1024 + 7);
    QByteArray newer = older;
    // Inverting each byte makes the versions differ at every position while their lengths stay
    // equal. A single byte of the older one left in the file is enough to fail the comparison, and
    // the size alone could not give a mix away.
    for (char& byte : newer)
        byte = char(~byte);
    struct Row { const char* why; ResumedPart part; };
    const Row rows[] = {
        {"another version's tag", ResumedPart::OtherVersion},
        {"no validator at all", ResumedPart::WithoutValidator},
        {"a weak tag", ResumedPart::WeakTag},
        {"a range from elsewhere", ResumedPart::FromElsewhere},
    };
    int run = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row gets its own path, so the answers set up for one cannot serve another. All of
        // them end in setup.bin, which keeps the saved name the same.
        const QByteArray target = "/dl/" + QByteArray::number(++run) + "/setup.bin";
        // The first answer breaks off after 716807 / 3 = 238935 bytes, so there is a part of the
        // older version to resume from.
        server().route("GET", target, changingFileAnswers(older, newer, older.size() / 3, r.part));
        const int before = int(server().requests().size());
        QTemporaryDir into;
        ZNTHTTPDownloader downloader;
        DownloaderEvents events(downloader);
        downloader.setDownloadUrl(server().url(QString::fromLatin1(target)));
        downloader.setDestinationFolder(FolderItem(into.path()));
        downloader.download();
        ASSERT_TRUE(events.waitForEnd());
        ASSERT_EQ(events.told.last(), QStringLiteral("complete")) << events.text.toStdString();
        // Compared inside EXPECT_TRUE so that a failure does not print both bodies of some 700 KB.
        EXPECT_TRUE(readFile(events.file.path()) == newer) << "the newer version whole, nothing of the older";
        const QList<StandInServer::Request> requests = server().requests().mid(before);
        // The first request is cut, the second asks for the rest of version "v1", and the third
        // follows because that part was turned down. It carries no Range, as nothing of the older
        // version may be kept.
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests.at(1).header("If-Range"), QByteArray("\"v1\""));
        EXPECT_TRUE(requests.at(2).header("Range").isEmpty()) << "asked whole again";
        EXPECT_EQ(downloadedEntries(into.path()), QStringList{QStringLiteral("setup.bin")});
    }
}

TEST_F(HTTPDownloads, AbortEndsATransferAtOnceAndLeavesNothing)
{
    Answer stalled = Answer::ok(distinctBytes(2 * 1024 * 1024), "application/octet-stream");
    // The server sends 614400 of 2097152 bytes and then holds still, so the transfer can neither
    // finish nor fail before the abort.
    stalled.stallAfterBytes = 600 * 1024;
    server().route("GET", "/dl/setup.bin", stalled);
    ZNTHTTPDownloader downloader;
    DownloaderEvents events(downloader);
    // Before the first byte: the run ends too (a server may hold its answer back).
    start(downloader, url("/dl/setup.bin"));
    // Called straight after download(), before any content can have been handled, so no begin may
    // precede the abort event.
    downloader.abort();
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_EQ(events.told, QStringList{QStringLiteral("abort")});
    EXPECT_FALSE(downloader.isRunning());
    EXPECT_TRUE(downloadedEntries(folder.path()).isEmpty());

    // Mid-way.
    events.told.clear();
    events.lastReceived = -1;
    start(downloader, url("/dl/setup.bin"));
    ASSERT_TRUE(spinUntil([&] { return events.lastReceived > 0; }, 20000));
    ASSERT_TRUE(downloader.isActive());
    ASSERT_TRUE(events.begun());
    QElapsedTimer clock;
    clock.start();
    downloader.abort();
    // The state changes within the call itself, while the event is still waited for below.
    EXPECT_FALSE(downloader.isActive());
    ASSERT_TRUE(events.waitForEnd());
    // The time is printed, not checked, because it depends on the machine.
    std::cout << "abort reported after " << clock.elapsed() << " ms\n";
    EXPECT_EQ(events.told, QStringList({QStringLiteral("begin setup.bin"), QStringLiteral("abort")}));
    EXPECT_TRUE(downloadedEntries(folder.path()).isEmpty());
    EXPECT_TRUE(downloader.isValid()) << "the same address may be asked again";
    EXPECT_EQ(downloader.remoteFileName(), QStringLiteral("setup.bin"));
}

TEST(HTTPDownloader, ADownloadKilledMidwayLeavesNothingAndComesWholeAgain)
{
    // Unsynced as it is, what had come never shows under a name: the
    // folder is as it was, and the next download takes the free name.
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray content = distinctBytes(2 * 1024 * 1024);
    Answer stalled = Answer::ok(content, "application/octet-stream");
    // The stall comes at 1572864 of 2097152 bytes, beyond the child's limit of 524288 but short of
    // the end. The child is sure to reach its limit and cannot complete the file first.
    stalled.stallAfterBytes = 3 * kKillAt;
    server.route("GET", "/dl/setup.bin", stalled);
    QTemporaryDir into;
    // The child finds the address and the folder in the two environment variables that its
    // registered mode reads.
    const ToolResult killed = runAsChild({{QString::fromLatin1(kKillChild), server.url(QStringLiteral("/dl/setup.bin"))},
                                          {QString::fromLatin1(kKillInto), into.path()}},
                                         QStringLiteral("HTTPDownloader.WritesIntoDocumentsUnlessGivenAFolder"));
    // Proves that the child died from the kill. Had it merely run out of time, the empty folder
    // below would show nothing about a download broken off midway.
    ASSERT_EQ(killed.status, ToolStatus::Crashed) << killed.standardError.toStdString();
    EXPECT_TRUE(downloadedEntries(into.path()).isEmpty()) << qPrintable(downloadedEntries(into.path()).join(u','));

    // Replaces the stalling answer at the same address, so the second download can run to its end.
    server.route("GET", "/dl/setup.bin", Answer::ok(content, "application/octet-stream"));
    ZNTHTTPDownloader downloader;
    downloader.testOnlyAllowLoopbackHttp(true);
    DownloaderEvents events(downloader);
    downloader.setDownloadUrl(server.url(QStringLiteral("/dl/setup.bin")));
    downloader.setDestinationFolder(FolderItem(into.path()));
    downloader.download();
    ASSERT_TRUE(events.waitForEnd());
    ASSERT_EQ(events.told.last(), QStringLiteral("complete")) << events.text.toStdString();
    // The plain name, not setup_1.bin: the killed download has not used up the name.
    EXPECT_EQ(events.file, FolderItem(into.path()).child(QStringLiteral("setup.bin")));
    EXPECT_TRUE(readFile(events.file.path()) == content);
}

TEST_F(HTTPDownloads, ANewAddressOrTheEndOfTheDownloaderLeavesNothing)
{
    Answer stalled = Answer::ok(distinctBytes(2 * 1024 * 1024), "application/octet-stream");
    stalled.stallAfterBytes = 600 * 1024;
    server().route("GET", "/dl/setup.bin", stalled);
    server().route("GET", "/dl/other.bin", Answer::ok("other", "application/octet-stream"));
    {
        // Held by pointer so that the test can destroy the downloader midway while the recorder
        // still listens.
        auto downloader = std::make_unique<ZNTHTTPDownloader>();
        DownloaderEvents events(*downloader);
        start(*downloader, url("/dl/setup.bin"));
        ASSERT_TRUE(spinUntil([&] { return events.lastReceived > 0; }, 20000));
        // Another address ends the first transfer without a word.
        start(*downloader, url("/dl/other.bin"));
        ASSERT_TRUE(events.waitForEnd());
        // The replaced transfer leaves only its begin in the list: neither an abort nor a failure
        // is told for it.
        EXPECT_EQ(events.told, QStringList({QStringLiteral("begin setup.bin"), QStringLiteral("begin other.bin"),
                                            QStringLiteral("complete")}));
        EXPECT_EQ(downloadedEntries(folder.path()), QStringList{QStringLiteral("other.bin")});

        // The program quitting mid-way: the downloader goes.
        events.told.clear();
        // The value left by other.bin is greater than 0 and would end the wait below before the
        // new transfer has received anything.
        events.lastReceived = -1;
        start(*downloader, url("/dl/setup.bin"));
        ASSERT_TRUE(spinUntil([&] { return events.lastReceived > 0; }, 20000));
        downloader.reset();
        // Destroying the downloader midway sends no event, not even an abort.
        EXPECT_EQ(events.told, QStringList{QStringLiteral("begin setup.bin")});
    }
    EXPECT_EQ(downloadedEntries(folder.path()), QStringList{QStringLiteral("other.bin")});
}

TEST(HTTPDownloader, AResumedDownloadEndsWithOneVersionWholeOrFails)
{
    // A cut download resumed against every answer a server may give it,
    // over plain http and TLS: the file shows only with one version whole,
    // never short, never v1's start with another version's rest.
    const ResumeVersions versions;
    // This test does not use the fixture, because a missing TLS server should cost only the TLS
    // half. The plain server runs in either case.
    TlsStandIn secure;
    StandInServer plain;
    QList<StandInServer*> servers{&plain};
    if (secure.server())
        servers.append(secure.server());
    else
        std::cout << "over plain http only: " << secure.skipReason() << '\n';
    for (StandInServer* server : servers) {
        SCOPED_TRACE(server->url(QString()).toStdString());
        int run = 0;
        for (const ResumeScenario& s : kResumeScenarios) {
            SCOPED_TRACE(s.why);
            const QByteArray target = "/dl/" + QByteArray::number(++run) + "/setup.bin";
            server->route("GET", target, resumeAnswers(versions, s.answer));
            // Each server keeps its requests over all scenarios, so only the difference belongs to
            // this one.
            const int before = int(server->requests().size());
            QTemporaryDir into;
            ZNTHTTPDownloader downloader;
            downloader.testOnlyAllowLoopbackHttp(true);
            DownloaderEvents events(downloader);
            downloader.setDownloadUrl(server->url(QString::fromLatin1(target)));
            downloader.setDestinationFolder(FolderItem(into.path()));
            downloader.download();
            ASSERT_TRUE(events.waitForEnd());
            const int requests = int(server->requests().size()) - before;
            // A negative count in the scenario means that the exact number is not fixed, only that
            // there must be more than two requests.
            if (s.requests >= 0)
                EXPECT_EQ(requests, s.requests);
            else
                EXPECT_GT(requests, 2);
            // Where no whole version can be had, the download must report a failed connection and
            // clear away what had come.
            if (s.ending == ResumeEnding::Fails) {
                EXPECT_EQ(events.told.last(), QStringLiteral("failed"));
                EXPECT_EQ(events.status, HTTP::Fetcher::kStatusConnectionFailed);
                EXPECT_TRUE(downloadedEntries(into.path()).isEmpty()) << "nothing of it left";
                continue;
            }
            EXPECT_EQ(events.told.last(), QStringLiteral("complete")) << events.text.toStdString();
            // The expectation above notes the failure without stopping. Leaving here skips the
            // file checks, which need a completed file, and still lets the remaining scenarios
            // run.
            if (events.told.last() != QLatin1String("complete"))
                continue;
            const QByteArray written = readFile(events.file.path());
            // Checked apart from the content so that a failure tells a short file from a mixed
            // one.
            EXPECT_EQ(written.size(), versions.expected(s.ending).size());
            EXPECT_TRUE(written == versions.expected(s.ending)) << "one version whole";
            EXPECT_EQ(downloadedEntries(into.path()), QStringList{QStringLiteral("setup.bin")});
        }
    }
}

TEST(HTTPDownloader, ACodedAnswerPastItsBoundOrNotAskedForLeavesNothing)
{
    // Over plain http a coded answer is decoded as it comes, within a
    // ratio of its coded size; over TLS the downloader asks for the bytes
    // as they are, so a coded answer is one it did not ask for.
    const QByteArray text = distinctBytes(300 * 1024 + 1);
    const Answer coded = Answer::coded(gzipOf(text), "gzip", "application/octet-stream");
    const Answer bomb = Answer::coded(gzipBomb(), "gzip", "application/octet-stream");
    TlsStandIn secure;
    StandInServer plain;
    struct Row { const char* why; StandInServer* server; Answer answer; qint64 status; };
    // A list and not an array, because the TLS rows are added only when there is a TLS server.
    QList<Row> rows = {
        {"http: decoded", &plain, coded, 200},
        {"http: a bomb past the ratio", &plain, bomb, HTTP::Fetcher::kStatusTooLarge},
    };
    if (secure.server()) {
        rows.append({"https: a coding not asked for", secure.server(), coded, HTTP::Fetcher::kStatusUndecodable});
        rows.append({"https: a bomb not asked for", secure.server(), bomb, HTTP::Fetcher::kStatusUndecodable});
    }
    int run = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The running number gives each row its own route, also where two rows share a server.
        const QByteArray target = "/coded/" + QByteArray::number(++run) + "/setup.bin";
        r.server->route("GET", target, r.answer);
        QTemporaryDir into;
        ZNTHTTPDownloader downloader;
        downloader.testOnlyAllowLoopbackHttp(true);
        DownloaderEvents events(downloader);
        downloader.setDownloadUrl(r.server->url(QString::fromLatin1(target)));
        downloader.setDestinationFolder(FolderItem(into.path()));
        downloader.download();
        ASSERT_TRUE(events.waitForEnd());
        // The recorder keeps one status for both endings, so this single check covers the 200 of a
        // completed download and the codes of the failed ones.
        EXPECT_EQ(events.status, r.status) << events.text.toStdString();
        if (r.status == 200) {
            // What is saved is the decoded text, not the gzip bytes that were sent.
            EXPECT_TRUE(readFile(events.file.path()) == text);
            continue;
        }
        EXPECT_EQ(events.told.last(), QStringLiteral("failed"));
        EXPECT_TRUE(downloadedEntries(into.path()).isEmpty()) << "nothing of it left";
    }
}
