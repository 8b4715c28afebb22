// Dropbox transfers: uploads streamed from their file with their arguments
// in ASCII, downloads streamed into a temporary file that takes its name
// only when whole, resumed after a cut, ended by a cancel or a silence, and
// a large file through a stand-in in a process of its own, for memory.
#include "CloudTestSupport.h"
#include "webservices/ChangingFileStandIn.h"

#include "support/ChildMode.h"
#include "support/DiskFaults.h"
#include "support/PeakMemory.h"
#include "support/PeerProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace ZNTDropBoxLib;
using namespace ZNTWebServicesCoreLib;

namespace {

// The path serves twice: it becomes the record's path and, with "id:" before it, its id, so
// "/book.epub" gets "id:/book.epub". The tag decides whether the record counts as a file or a
// folder, which is what the tests for refused downloads and for the upload's target folder turn
// on.
ZNTWSFolderitemRef remoteRecord(const char* tag, const QString& path)
{
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral(".tag"), QString::fromLatin1(tag));
    data.setValue(QStringLiteral("id"), QString(QStringLiteral("id:") + path));
    data.setValue(QStringLiteral("path_lower"), path);
    return std::make_shared<ZNTDropboxFolderitemV2>(data);
}

ZNTWSFolderitemRef fileRecord(const QString& path)
{
    return remoteRecord("file", path);
}

ZNTWSFolderitemRef folderRecord(const QString& path)
{
    return remoteRecord("folder", path);
}

// Hashes from the open device instead of a loaded copy, so a file of 200 MiB needs no buffer of
// its size. A file that can't be opened or read gives an empty array, which never equals a real
// 64-digit hash, so a comparison fails instead of passing by chance.
QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// A download under way that a test can watch.
struct Watched {
    // Guards both counts: the progress callback writes them on the thread that runs the download
    // while the test may be reading them on its own.
    std::mutex mutex;
    qint64 done = 0;
    // Stays at -1 until a progress report overwrites it, so a test can tell "nothing reported"
    // from a reported total of 0.
    qint64 total = -1;
};

// A cloud download killed midway: this test program started again with
// FV_CLOUD_KILL_INTO naming the folder (and FV_CLOUD_KILL_SYNCED set for a
// synced download) downloads a file from a stand-in into it and kills
// itself (SIGKILL) once kCloudKillAt bytes have come.
constexpr char kCloudKillInto[] = "FV_CLOUD_KILL_INTO";
// Only its presence is looked at, not its value, so the parent must leave it out entirely for a
// staged run; setting it to "0" would still give a synced one.
constexpr char kCloudKillSynced[] = "FV_CLOUD_KILL_SYNCED";
constexpr qint64 kCloudKillAt = 512 * 1024;

// The initialiser runs for its side effect, registering the child's work under the variable's name
// during static initialisation; nothing reads the bool, hence the attribute. The work uses no
// gtest assertions: the parent judges it by how the process ended and what is in the folder.
[[maybe_unused]] const bool gCloudKillChildMode = registerChildMode(kCloudKillInto, [] {
    DropboxStandIn standIn;
    StandInAnswer stalled = StandInAnswer::ok(distinctBytes(2 * 1024 * 1024), "application/octet-stream");
    // The stall lies beyond the kill point and short of the end: of 2 MiB, 1.5 MiB come and the
    // kill is due at 0.5 MiB. The download therefore reaches the threshold but can't become whole
    // first, which would put a finished file in the folder.
    stalled.stallAfterBytes = 3 * kCloudKillAt;
    standIn.server.route("POST", "/2/files/download", stalled);
    const auto session = standIn.signedIn();
    if (qEnvironmentVariableIsSet(kCloudKillSynced))
        session->setDownloadDurability(FileSaver::Durability::Synced);
    session->setTransferProgress([](qint64 done, qint64) {
        // Uses >= because reports follow the chunks that arrive and may step over the exact
        // number. SIGKILL can't be caught, so no destructor or exit handler gets to tidy up, and
        // the folder shows what the download itself had put there.
        if (done >= kCloudKillAt)
            ::raise(SIGKILL);
    });
    onWorker([&] {
        return session->download(fileRecord(QStringLiteral("/book.epub")), FolderItem(qEnvironmentVariable(kCloudKillInto)), false);
    });
});

} // namespace

TEST(DropboxTransfer, AnUploadSendsItsFileWithItsArgumentsInAscii)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/2/files/upload", jsonAnswer(R"({".tag":"file","id":"id:up","path_lower":"/books/x"})"));
    const auto session = standIn.signedIn();
    QTemporaryDir folder;
    const QByteArray content = distinctBytes(700 * 1024);
    const QString accented = writeFile(folder.path() + QStringLiteral("/Été #1.epub"), content);
    const QString beyondTheBmp = writeFile(folder.path() + QString::fromUtf8("/\xF0\x9F\x93\x9A.epub"), "x");
    struct Row {
        const char* why;
        QString file;
        bool overwrite;
        ZNTWSFolderitemRef folder;
        const char* argument;
    };
    const Row rows[] = {
        {"overwrite into /books", accented, true, folderRecord(QStringLiteral("/books")),
         R"({"path":"/books/\u00c9t\u00e9 #1.epub","mode":"overwrite"})"},
        {"add into /books/", accented, false, folderRecord(QStringLiteral("/books/")),
         R"({"path":"/books/\u00c9t\u00e9 #1.epub","mode":"add","autorename":true})"},
        {"a file record as the folder: the root", beyondTheBmp, true, fileRecord(QStringLiteral("/books")),
         R"({"path":"/\ud83d\udcda.epub","mode":"overwrite"})"},
        {"no folder: the root", beyondTheBmp, false, nullptr, R"({"path":"/\ud83d\udcda.epub","mode":"add","autorename":true})"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        standIn.forget();
        EXPECT_TRUE(onWorker([&] { return session->upload(FolderItem(r.file), r.overwrite, r.folder); }));
        // An ASSERT, since first() on an empty list is not allowed: with no request the test has
        // to stop here.
        ASSERT_EQ(standIn.recent().size(), 1);
        const StandInServer::Request sent = standIn.recent().first();
        EXPECT_EQ(sent.target, QByteArray("/2/files/upload"));
        EXPECT_EQ(sent.header("Dropbox-API-Arg"), QByteArray(r.argument));
        EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/octet-stream"));
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + kCloudAccessToken);
        // Compared inside EXPECT_TRUE, so that a mismatch prints the short message and not two
        // bodies of 700 KiB.
        EXPECT_TRUE(sent.body == bytesOf(r.file)) << "the file's bytes";
    }
}

// The reply's body decides as well as its status: a 200 holding an error object or no JSON gives
// no record, yet leaves the session's error at 0. A caller must therefore test the returned
// record, as error() alone would pass these failures for success.
TEST(DropboxTransfer, AnUploadGivesTheStoredRecordOrNone)
{
    QTemporaryDir folder;
    const QString file = writeFile(folder.path() + QStringLiteral("/a.epub"), "bytes");
    struct Row {
        const char* why;
        StandInAnswer answer;
        bool record;
        qint64 status;
    };
    const Row rows[] = {
        {"200 with a record", jsonAnswer(R"({".tag":"file","id":"id:1","path_lower":"/a.epub","size":5})"), true, 0},
        {"200 with an error object", jsonAnswer(R"({"error_summary":"path/conflict/"})"), false, 0},
        {"409", jsonAnswer(R"({"error_summary":"path/insufficient_space/"})", 409), false, 409},
        {"200 that is not JSON", StandInAnswer::ok("<html>proxy</html>", "text/html"), false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        standIn.server.route("POST", "/2/files/upload", r.answer);
        const auto session = standIn.signedIn();
        const auto stored = onWorker([&] { return session->upload(FolderItem(file), true, nullptr); });
        EXPECT_EQ(bool(stored), r.record);
        EXPECT_EQ(session->error(), r.status);
    }
    DropboxStandIn standIn;
    const auto unsignedSession = standIn.session();
    EXPECT_FALSE(onWorker([&] { return unsignedSession->upload(FolderItem(file), true, nullptr); }));
    EXPECT_FALSE(onWorker([&] { return standIn.signedIn()->upload(FolderItem(folder.path() + QStringLiteral("/none")), true, nullptr); }));
    EXPECT_TRUE(standIn.requestsTo("/2/files/upload").isEmpty()) << "no token, no file: nothing sent";
}

TEST(DropboxTransfer, AFileAtTheLimitIsRefusedWithItsReasonAndOneBelowIsSent)
{
    QTemporaryDir folder;
    const QString atLimit = folder.path() + QStringLiteral("/at limit.pdf");
    const QString below = folder.path() + QStringLiteral("/below.pdf");
    // The limit is 150 MiB, 150 * 1024 * 1024 = 157286400 bytes, and is itself refused; 157286399
    // is the largest size that goes through. The pair catches a comparison that is off by one in
    // either direction.
    for (const auto& [path, size] : {std::pair{atLimit, qint64(157286400)}, std::pair{below, qint64(157286399)}}) {
        // Resizing sets the length without writing 150 MiB of data, which keeps the test quick
        // and, where the file system supports holes, takes next to no disk space.
        QFile sparse(path);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(size));
    }
    // The receiver runs as a separate process so that whatever it allocates for the body doesn't
    // count in the memory measured here.
    PeerProcess standIn(QStringLiteral(FV_CLOUD_STAND_IN), {folder.path() + QStringLiteral("/unused"), QStringLiteral("--no-hash")});
    const quint16 port = cloudStandInPort(standIn);
    ASSERT_NE(port, 0) << "the stand-in did not start";
    DropboxStandIn hosts;
    const auto session = hosts.signedIn([port](auto& s) { s.contentBase = QStringLiteral("http://127.0.0.1:%1").arg(port); });

    EXPECT_FALSE(onWorker([&] { return session->upload(FolderItem(atLimit), true, nullptr); }));
    // The session sets this status itself, as no request went out that could have brought one. The
    // error text has to name the file, so that the user learns which one was refused.
    EXPECT_EQ(session->error(), -50);
    EXPECT_TRUE(session->errorText().contains(QStringLiteral("at limit.pdf"))) << session->errorText().toStdString();
    EXPECT_TRUE(standIn.lines("request ").isEmpty()) << "nothing sent";

    // Begun only after the refused upload, so that the growth belongs to the one that is sent. A
    // body of nearly 150 MiB held in memory would go far past the 50 MiB allowed, while streaming
    // stays well under it.
    PeakMemory memory;
    EXPECT_TRUE(onWorker([&] { return session->upload(FolderItem(below), true, nullptr); }));
    EXPECT_LT(memory.growthBytes(), 50 * 1024 * 1024) << "the file is never read whole";
    // The same session was refused a moment ago, so this also proves that a later success clears
    // the earlier reason.
    EXPECT_TRUE(session->errorText().isEmpty());
    const QList<QByteArray> requests = standIn.lines("request ", 1);
    ASSERT_EQ(requests.size(), 1);
    // The count comes from the receiving process, so it shows that the whole body arrived and not
    // merely that the call returned a record.
    EXPECT_TRUE(requests.first().contains("bytes=157286399")) << requests.first().toStdString();
}

TEST(DropboxTransfer, ALargeDownloadStreamsToItsFileExactly)
{
    QTemporaryDir source;
    QTemporaryDir into;
    const QString path = source.path() + QStringLiteral("/big.bin");
    // Fed block by block while the file is written, so the 200 MiB are never in this process at
    // once. A large buffer here could raise the peak before the measurement starts and hide growth
    // caused by the download.
    QCryptographicHash sent(QCryptographicHash::Sha256);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Left uninitialised because each pass fills it completely: 1048576 / 4 = 262144 random
        // 32-bit values. Fresh random blocks make a lost, repeated or swapped block change the
        // hash, which blocks of equal content would not.
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < 200; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            sent.addData(block);
            ASSERT_EQ(file.write(block), block.size());
        }
    }
    PeerProcess standIn(QStringLiteral(FV_CLOUD_STAND_IN), {path, QStringLiteral("--no-hash")});
    const quint16 port = cloudStandInPort(standIn);
    ASSERT_NE(port, 0) << "the stand-in did not start";
    DropboxStandIn hosts;
    const auto session = hosts.signedIn([port](auto& s) { s.contentBase = QStringLiteral("http://127.0.0.1:%1").arg(port); });

    PeakMemory memory;
    const FolderItem written = onWorker([&] { return session->download(fileRecord(QStringLiteral("/big.bin")), FolderItem(into.path()), true); });
    // Taken directly after the download, before the result is hashed, so that the checks below
    // can't add to the figure.
    const qint64 growth = memory.growthBytes();
    ASSERT_FALSE(written.isNull()) << session->error();
    EXPECT_EQ(written.path(), into.path() + QStringLiteral("/big.bin"));
    EXPECT_EQ(sha256Of(written.path()), sent.result().toHex());
    EXPECT_LT(growth, 50 * 1024 * 1024) << growth << " bytes more at the peak";
    // One request means that the file came in a single pass; a hidden resume could still produce
    // the right hash.
    ASSERT_EQ(standIn.lines("request ", 1).size(), 1);
}

TEST(DropboxTransfer, ACutDownloadResumesWhereItStopped)
{
    QTemporaryDir folder;
    const QByteArray content = distinctBytes(2 * 1024 * 1024 + 333);
    const QString path = writeFile(folder.path() + QStringLiteral("/source/book.epub"), content);
    // With 2097485 bytes the cut falls at 776069, so the second request must ask for
    // "bytes=776069-". The odd 333 bytes keep both the size and the cut off round block
    // boundaries.
    const qint64 cut = content.size() * 37 / 100;
    struct Row {
        const char* why;
        StandInAnswer later;         // every answer after the cut one
        QByteArray range;            // the second request's
        QByteArray ifRange;
    };
    StandInAnswer whole = StandInAnswer::fromFile(path);
    StandInAnswer rangeIgnored = whole;
    // The server answers the range with a 200 and the file from its first byte. The part already
    // held must then be dropped; appending would give 776069 + 2097485 = 2873554 bytes.
    rangeIgnored.honourRange = false;
    StandInAnswer noValidator = whole;
    // Without a validator nothing can prove that the rest belongs to the same file, so the second
    // request must carry neither Range nor If-Range.
    noValidator.validators = false;
    const Row rows[] = {
        {"206 from the cut continues", whole, "bytes=" + QByteArray::number(cut) + '-', StandInAnswer::entityTagOf(path)},
        {"200 to the range starts over", rangeIgnored, "bytes=" + QByteArray::number(cut) + '-',
         StandInAnswer::entityTagOf(path)},
        {"no validator: asked whole again", noValidator, QByteArray(), QByteArray()},
    };
    // A staged download (the session's own unless told otherwise) takes
    // the same road: under a disk whose syncs fail it ends whole all the
    // same, since it never syncs.
    using Durability = FileSaver::Durability;
    // Nine runs in all: three ways of setting the durability, each with the three rows. The empty
    // optional means that the session is not told, so its own default is put to the test.
    for (const std::optional<Durability> told : {std::optional(Durability::Synced), std::optional(Durability::Staged),
                                                 std::optional<Durability>()})
    for (const Row& r : rows) {
        // Used for the trace and for choosing the disk fault only. The session is configured from
        // "told" itself, so an untold session that did not default to staged would run into the
        // failing sync and be found out.
        const Durability durability = told.value_or(Durability::Staged);
        SCOPED_TRACE(!told ? "the session's own" : durability == Durability::Staged ? "staged" : "synced");
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        auto answered = std::make_shared<int>(0);
        // The cut answer must match its row: when the later answers lack a validator the first
        // must lack it too, or the download would have a tag to resume with.
        StandInAnswer first = r.later.validators ? whole : noValidator;
        first.closeAfterBytes = cut;
        // The counter is shared because the route keeps the handler and calls it once per request.
        // The old value decides: request 0 gets the cut answer, later ones the row's.
        standIn.server.route("POST", "/2/files/download", [answered, first, later = r.later](const StandInServer::Request&) {
            return (*answered)++ == 0 ? first : later;
        });
        const auto session = standIn.signedIn();
        auto watched = std::make_shared<Watched>();
        session->setTransferProgress([watched](qint64 done, qint64 total) {
            std::lock_guard lock(watched->mutex);
            watched->done = done;
            watched->total = total;
        });
        if (told)
            session->setDownloadDurability(*told);
        QTemporaryDir into;
        // Optional so that the fault exists in the staged runs only; a synced download needs its
        // syncs to work. The fault is tied to the destination folder, and resetting it after the
        // download lets the checks run on an undisturbed disk.
        std::optional<ScopedDiskFault> syncsFail;
        if (durability == FileSaver::Durability::Staged)
            syncsFail.emplace(into.path(), EIO, ScopedDiskFault::At::Sync);
        const FolderItem written = onWorker([&] { return session->download(fileRecord(QStringLiteral("/book.epub")), FolderItem(into.path()), true); });
        syncsFail.reset();
        ASSERT_FALSE(written.isNull()) << session->error();
        EXPECT_TRUE(bytesOf(written.path()) == content) << "the file exact";
        const QList<StandInServer::Request> sent = standIn.requestsTo("/2/files/download");
        ASSERT_EQ(sent.size(), 2);
        EXPECT_TRUE(sent.first().header("Range").isEmpty());
        EXPECT_EQ(sent.first().header("Dropbox-API-Arg"), QByteArray(R"({"path":"/book.epub"})"));
        EXPECT_EQ(sent.at(1).header("Range"), r.range);
        EXPECT_EQ(sent.at(1).header("If-Range"), r.ifRange);
        EXPECT_EQ(entriesOf(into.path()), QStringList{"book.epub"}) << "no temporary file left";
        std::lock_guard lock(watched->mutex);
        // Progress must count the file and not the traffic: after a resume the earlier part is
        // included, and after a fresh start it is not counted twice.
        EXPECT_EQ(watched->done, content.size());
        EXPECT_EQ(watched->total, content.size());
    }
}

TEST(DropboxTransfer, APartOfAnotherVersionIsNeverSplicedOn)
{
    // As for the downloader: the same rule serves both.
    const QByteArray older = distinctBytes(1024 * 1024 + 77);
    // The same length with each byte inverted: size can't tell the two versions apart, and even
    // one byte kept from the older one makes the comparison fail.
    QByteArray newer = older;
    for (char& byte : newer)
        byte = char(~byte);
    // 1048653 * 2 / 5 gives 419461, which is both the length of the older part and the offset that
    // the second request asks for.
    const qint64 cut = older.size() * 2 / 5;
    struct Row { const char* why; ResumedPart part; };
    const Row rows[] = {
        {"another version's tag", ResumedPart::OtherVersion},
        {"no validator at all", ResumedPart::WithoutValidator},
        {"a weak tag", ResumedPart::WeakTag},
        {"a range from elsewhere", ResumedPart::FromElsewhere},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        standIn.server.route("POST", "/2/files/download", changingFileAnswers(older, newer, cut, r.part));
        const auto session = standIn.signedIn();
        QTemporaryDir into;
        const FolderItem written = onWorker([&] { return session->download(fileRecord(QStringLiteral("/book.epub")), FolderItem(into.path()), true); });
        ASSERT_FALSE(written.isNull()) << session->error();
        EXPECT_TRUE(bytesOf(written.path()) == newer) << "the newer version whole, nothing of the older";
        const QList<StandInServer::Request> sent = standIn.requestsTo("/2/files/download");
        // Three requests: the older version, cut; the resume, whose answer must be rejected; then
        // the whole file without a range. Two would mean that the unfit part had been accepted.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent.at(1).header("Range"), "bytes=" + QByteArray::number(cut) + '-');
        EXPECT_EQ(sent.at(1).header("If-Range"), QByteArray("\"v1\""));
        EXPECT_TRUE(sent.at(2).header("Range").isEmpty()) << "asked whole again";
        EXPECT_EQ(entriesOf(into.path()), QStringList{"book.epub"}) << "no temporary file left";
    }
}

TEST(DropboxTransfer, ADownloadThatCannotEndLeavesNothing)
{
    QTemporaryDir folder;
    const QByteArray content = distinctBytes(1024 * 1024);
    const QString path = writeFile(folder.path() + QStringLiteral("/source/book.epub"), content);
    StandInAnswer alwaysCut = StandInAnswer::fromFile(path);
    // Four answers of 100 KiB make at most 400 KiB of the 1024, so resuming can't complete the
    // file, and it is the limit on resumes that ends the download.
    alwaysCut.closeAfterBytes = 100 * 1024;
    StandInAnswer silent = StandInAnswer::fromFile(path);
    // Twice the row's idle limit, so the time-out strikes before the first byte. The stalled
    // answer strikes after 300 KiB instead; neither may be retried, hence one request each.
    silent.delayMs = 2000;
    StandInAnswer stalled = StandInAnswer::fromFile(path);
    stalled.stallAfterBytes = 300 * 1024;
    struct Row {
        const char* why;
        StandInAnswer answer;
        qint64 status;
        int requests;
        int idleLimitMs;
    };
    // The empty answer fails with status 0: the HTTP exchange went well, but a book of no bytes is
    // not accepted. The limit of 30000 ms keeps the time-out away from the rows that must end for
    // another reason.
    const Row rows[] = {
        {"cut every time: three resumes, then -2", alwaysCut, HTTP::Fetcher::kStatusConnectionFailed, 4, 30000},
        {"2 s of silence with a 1 s limit", silent, HTTP::Fetcher::kStatusTimedOut, 1, 1000},
        {"silent part-way with a 1 s limit", stalled, HTTP::Fetcher::kStatusTimedOut, 1, 1000},
        {"a 409", jsonAnswer(R"({"error_summary":"path/not_found/"})", 409), 409, 1, 30000},
        {"an empty answer", StandInAnswer::ok(QByteArray()), 0, 1, 30000},
    };
    for (const FileSaver::Durability durability : {FileSaver::Durability::Synced, FileSaver::Durability::Staged})
    for (const Row& r : rows) {
        SCOPED_TRACE(durability == FileSaver::Durability::Staged ? "staged" : "synced");
        SCOPED_TRACE(r.why);
        DropboxStandIn standIn;
        standIn.server.route("POST", "/2/files/download", r.answer);
        const auto session = standIn.signedIn();
        session->testOnlySetTransferIdleLimit(r.idleLimitMs);
        session->setDownloadDurability(durability);
        QTemporaryDir into;
        // Every download here asks to overwrite, so the old file is at stake: it may be replaced
        // only by a whole new one and must keep its bytes through each of these failures.
        writeFile(into.path() + QStringLiteral("/book.epub"), "the old file");
        const FolderItem written = onWorker([&] { return session->download(fileRecord(QStringLiteral("/book.epub")), FolderItem(into.path()), true); });
        EXPECT_TRUE(written.isNull());
        EXPECT_EQ(session->error(), r.status);
        EXPECT_EQ(standIn.requestsTo("/2/files/download").size(), r.requests);
        EXPECT_EQ(entriesOf(into.path()), QStringList{"book.epub"}) << "neither a part nor a temporary file";
        EXPECT_EQ(bytesOf(into.path() + QStringLiteral("/book.epub")), QByteArray("the old file"));
    }
}

TEST(DropboxTransfer, ACancelFromAnotherThreadEndsTheDownloadAtOnce)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder.path() + QStringLiteral("/source/book.epub"), distinctBytes(1024 * 1024));
    StandInAnswer stalled = StandInAnswer::fromFile(path);
    stalled.stallAfterBytes = 300 * 1024;
    DropboxStandIn standIn;
    standIn.server.route("POST", "/2/files/download", stalled);
    const auto session = standIn.signedIn();
    auto watched = std::make_shared<Watched>();
    session->setTransferProgress([watched](qint64 done, qint64) {
        std::lock_guard lock(watched->mutex);
        watched->done = done;
    });
    QTemporaryDir into;
    // Runs on its own thread so that the test can watch and cancel meanwhile. The future waits for
    // that thread when destroyed, so the locals captured by reference outlive the download even if
    // the ASSERT below ends the test.
    auto download = std::async(std::launch::async, [&] {
        return session->download(fileRecord(QStringLiteral("/book.epub")), FolderItem(into.path()), true);
    });
    // At 300 KiB the server falls silent, so the cancel meets a download waiting for data that
    // won't come. That is the hard case, as no arriving chunk can wake it to notice.
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(watched->mutex);
        return watched->done >= 300 * 1024;
    })) << "the download did not start";
    EXPECT_TRUE(entriesOf(into.path()).isEmpty()) << "nothing shows under any name while it comes";
    QElapsedTimer clock;
    clock.start();
    // Called from a third thread, neither the downloading one nor the test's. The join makes sure
    // that the cancel has been issued before the result is waited for.
    std::thread([&] { session->cancel(); }).join();
    const FolderItem written = download.get();
    EXPECT_LT(clock.elapsed(), 5000) << "the cancel ends it, not a time-out";
    EXPECT_TRUE(written.isNull());
    EXPECT_EQ(session->error(), HTTP::Fetcher::kStatusCancelled);
    EXPECT_TRUE(entriesOf(into.path()).isEmpty()) << "neither the file nor a temporary one";
    EXPECT_EQ(standIn.requestsTo("/2/files/download").size(), 1) << "a cancel is not resumed";

    // The next operation is not cancelled by the last one's cancel.
    standIn.server.route("POST", "/2/files/download", StandInAnswer::fromFile(path));
    // The same session is used again, now with an answer that doesn't stall; a cancel flag left
    // set would end this download as well.
    EXPECT_FALSE(onWorker([&] { return session->download(fileRecord(QStringLiteral("/book.epub")), FolderItem(into.path()), true); }).isNull());
}

TEST(DropboxTransfer, ATakenNameIsKeptUnlessOverwriteIsAsked)
{
    DropboxStandIn standIn;
    standIn.server.route("POST", "/2/files/download", StandInAnswer::ok("new content"));
    const auto session = standIn.signedIn();
    QTemporaryDir into;
    writeFile(into.path() + QStringLiteral("/book.epub"), "old content");
    // Only the last part of the remote path names the local file: "/books/book.epub" arrives as
    // "book.epub", with no "books" folder made for it.
    const auto download = [&](bool overwrite) {
        return onWorker([&] { return session->download(fileRecord(QStringLiteral("/books/book.epub")), FolderItem(into.path()), overwrite); });
    };
    const FolderItem renamed = download(false);
    EXPECT_EQ(renamed.path(), into.path() + QStringLiteral("/book_1.epub"));
    EXPECT_EQ(bytesOf(renamed.path()), QByteArray("new content"));
    EXPECT_EQ(bytesOf(into.path() + QStringLiteral("/book.epub")), QByteArray("old content"));
    // Both book.epub and book_1.epub are taken by now, so the number has to move on to 2 and leave
    // the earlier copy alone.
    EXPECT_EQ(download(false).path(), into.path() + QStringLiteral("/book_2.epub"));
    EXPECT_EQ(download(true).path(), into.path() + QStringLiteral("/book.epub"));
    EXPECT_EQ(bytesOf(into.path() + QStringLiteral("/book.epub")), QByteArray("new content"));
    // This path doesn't exist yet, so it stands for a file and not a folder; the download takes
    // that very name and not the remote one.
    const FolderItem chosen(into.path() + QStringLiteral("/chosen.epub"));
    EXPECT_EQ(onWorker([&] { return session->download(fileRecord(QStringLiteral("/books/book.epub")), chosen, false); }), chosen)
        << "a file as the destination";

    standIn.forget();
    EXPECT_TRUE(onWorker([&] { return session->download(folderRecord(QStringLiteral("/books")), FolderItem(into.path()), true); }).isNull());
    EXPECT_TRUE(onWorker([&] { return session->download(fileRecord(QStringLiteral("/b.pdf")), FolderItem(), true); }).isNull());
    EXPECT_TRUE(standIn.recent().isEmpty()) << "a folder, or no destination: nothing sent";
}

TEST(DropboxTransfer, ADownloadRefusedForItsTokenIsRenewedAndAskedOnceMore)
{
    DropboxStandIn standIn;
    const auto session = standIn.signedIn();
    standIn.server.route("POST", "/oauth2/token", jsonAnswer(tokenReply("renewed")));
    // Starts false and is exchanged for true on the first request, so exactly one 401 is given. A
    // second refusal would not show whether the renewed token had been put to use.
    auto refused = std::make_shared<bool>(false);
    standIn.server.route("POST", "/2/files/download", [refused](const StandInServer::Request&) {
        if (!std::exchange(*refused, true))
            return jsonAnswer(R"({"error_summary":"expired_access_token/"})", 401);
        return StandInAnswer::ok("content");
    });
    QTemporaryDir into;
    const FolderItem written = onWorker([&] { return session->download(fileRecord(QStringLiteral("/a.pdf")), FolderItem(into.path()), true); });
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(bytesOf(written.path()), QByteArray("content")) << "the 401's body is not in the file";
    const QList<StandInServer::Request> sent = standIn.recent();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(1).target, QByteArray("/oauth2/token"));
    EXPECT_EQ(sent.at(2).header("Authorization"), QByteArray("Bearer renewed"));
}

TEST(DropboxTransfer, ADownloadKilledMidwayLeavesNothingInItsFolder)
{
    // Staged (the session's own) or synced (books kept where they come):
    // a kill leaves neither the file nor a temporary one beside it.
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced ? "synced" : "staged");
        QTemporaryDir into;
        QHash<QString, QString> environment{{QString::fromLatin1(kCloudKillInto), into.path()}};
        if (synced)
            environment.insert(QString::fromLatin1(kCloudKillSynced), QStringLiteral("1"));
        // The variables, not the test named here, give the child its work; the named test exists
        // in this program.
        const ToolResult killed = runAsChild(environment, QStringLiteral("DropboxTransfer.AnUploadGivesTheStoredRecordOrNone"));
        // The crash is the proof that the kill point was reached. A child that failed early and
        // exited normally would leave an empty folder too, and the check below would then pass
        // without having tested anything.
        ASSERT_EQ(killed.status, ToolStatus::Crashed) << killed.standardError.toStdString();
        EXPECT_EQ(entriesOf(into.path()), QStringList()) << "nothing left";
    }
}
