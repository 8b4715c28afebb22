// The import of a folder of generated EPUB books into a new library, the way
// the import pane does it: the folder walker on its worker, each book staged
// on the event loop (an import item in the session database), then the
// import job as the pane runs it (items to books on a pool, the duplicate
// check, one writing connection, batches stored with their copies in one
// transaction, the import date and the notice). Prints books/s and
// the event loop's longest stall (a 5 ms timer), the floor beside it (a
// plain "cp -r" of the same files, the decoding of their covers), the peer
// ("calibredb add -r" of the same files below the same folder), and checks
// the library: every book stored with cover.jpg and a file byte-equal to
// its source.
//
// Usage: import_bench [books [folder]]      1,000 books, a new temporary folder
//        import_bench --kill-test [books]   48 books: the import as a child
//            process killed (SIGKILL) while staging, halfway through a copy,
//            before a batch's commit and right after it; after each kill and
//            the library's recovery the library must be whole (integrity
//            check, every stored book with all its files whole, no temporary
//            or unaccounted file, every source where it was); importing the
//            folder again with the duplicate check must end with every book
//            once. Exit status 0 when every check held.
// The child: FV_IMPORT_CHILD (the library), FV_IMPORT_SOURCES, FV_IMPORT_KILL
// ("staging:n", "copy:n", "commit:n", "committed:n"), FV_IMPORT_BATCH.
#include "GeneratedEpubs.h"
#include "ImportRun.h"
#include "ImportTimeline.h"
#include "model/book/AppBookFolder.h"
#include "services/AppBookFiles.h"
#include "services/import/AppImportJob.h"
#include "core/PictureService.h"
#include "core/Variant.h"
#include "core/gui/QtPictureService.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "model/book/AppBookReaders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kChildVariable[] = "FV_IMPORT_CHILD";
constexpr char kSourcesVariable[] = "FV_IMPORT_SOURCES";
constexpr char kKillVariable[] = "FV_IMPORT_KILL";
constexpr char kBatchVariable[] = "FV_IMPORT_BATCH";

QByteArray digest(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&in);
    return hash.result();
}

// The sources' digests by path.
QHash<QString, QByteArray> sourceDigests(const QString& folder)
{
    QHash<QString, QByteArray> digests;
    QDirIterator it(folder, {QStringLiteral("*.epub")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        digests.insert(path, digest(path));
    }
    return digests;
}

// ---- The checks

struct LibraryCheck {
    int books = 0;
    QStringList faults;
};

// After the recovery: the database whole, every stored book with its files
// whole (byte-equal to a source) and cover.jpg beside them, no temporary
// file, no note, no file below "Books" that no stored book accounts for,
// and every source where it was, unchanged.
LibraryCheck checkLibrary(const QString& libraryFolder, const QHash<QString, QByteArray>& sources, bool covers)
{
    LibraryCheck check;
    const AppDatabaseRef library = openLibrary(libraryFolder);
    if (!library) {
        check.faults.append(QStringLiteral("the library does not open"));
        return check;
    }
    AppBookFiles::recoverInterruptedCopies(library);
    const auto integrity = library->connection().sqlite()->select(QStringLiteral("PRAGMA integrity_check"));
    const QString verdict = integrity && !integrity->atEnd() ? integrity->value(0).toString() : QString();
    if (integrity)
        integrity->close();
    if (verdict != QLatin1String("ok"))
        check.faults.append(QStringLiteral("integrity check: ") + verdict);

    QSet<QByteArray> sourceSet;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        sourceSet.insert(it.value());
        if (digest(it.key()) != it.value())
            check.faults.append(QStringLiteral("source moved or changed: ") + it.key());
    }
    QList<qint64> ids;
    const auto rows = library->connection().sqlite()->select(QStringLiteral("SELECT id FROM resource"));
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        ids.append(rows->value(0).toLongLong());
    if (rows)
        rows->close();
    QSet<QString> accounted;
    QSet<QByteArray> seen;
    const FolderItem root(libraryFolder);
    for (const AppBookRef& book : library->bookByIDs(ids)) {
        ++check.books;
        const auto formats = book->availableFormats();
        if (formats.isEmpty())
            check.faults.append(QStringLiteral("a book without files: ") + book->book()->title());
        for (const DBResourceFormatRef& format : formats) {
            const FolderItem file = AppBook::fileForFormat(format, root);
            if (file.isNull() || !file.path().startsWith(libraryFolder + u'/')) {
                check.faults.append(QStringLiteral("a file missing or outside the library: ") + book->book()->title());
                continue;
            }
            const QByteArray sum = digest(file.path());
            if (!sourceSet.contains(sum))
                check.faults.append(QStringLiteral("a file that equals no source: ") + file.path());
            if (seen.contains(sum))
                check.faults.append(QStringLiteral("a source stored twice: ") + file.path());
            seen.insert(sum);
            accounted.insert(file.path());
            const FolderItem folder = file.parent();
            for (const QLatin1String name : {AppBookFolder::kFolderCoverFile, AppBookFolder::kFolderMetadataFile,
                                             AppBookFolder::kFolderReviewsFile})
                accounted.insert(folder.child(name).path());
            if (covers && !folder.child(AppBookFolder::kFolderCoverFile).isFile())
                check.faults.append(QStringLiteral("no cover.jpg: ") + folder.path());
        }
    }
    QDirIterator it(libraryFolder + QStringLiteral("/Books"), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!accounted.contains(path))
            check.faults.append(QStringLiteral("a file no stored book accounts for: ") + path);
    }
    const QDir pending(libraryFolder + u'/' + AppBookFiles::kPendingFolder);
    if (pending.exists() && !pending.entryList(QDir::Files | QDir::Hidden).isEmpty())
        check.faults.append(QStringLiteral("a note is left"));
    return check;
}

// ---- The child of the kill test

[[noreturn]] void runChild()
{
    const QString library = qEnvironmentVariable(kChildVariable);
    const QString kill = qEnvironmentVariable(kKillVariable);
    const QString where = kill.section(u':', 0, 0);
    const int n = kill.section(u':', 1).toInt();
    const auto killAt = [where, n](const char* kind, int count) {
        if (where == QLatin1String(kind) && count == n)
            ::raise(SIGKILL);
    };
    static std::atomic<int> copies{0};
    AppBookFiles::testOnlySetCopyHook([killAt](const FolderItem&, qint64 written, qint64 total) {
        if (written >= total / 2)
            killAt("copy", ++copies);                 // halfway through the n-th file of a batch
        return true;
    });
    AppBooksImport::testOnlySetStepHook([killAt](AppBooksImport::Step step, int batch) {
        if (step == AppBooksImport::Step::BeforeCommit)
            killAt("commit", batch);
        else if (step == AppBooksImport::Step::Committed)
            killAt("committed", batch);
    });
    const AppDatabaseRef db = openLibrary(library);
    if (!db)
        std::exit(2);
    AppBookFiles::recoverInterruptedCopies(db);      // as the library's opening does
    const RunFigures figures =
        runImport(db, qEnvironmentVariable(kSourcesVariable), qMax(1, qEnvironmentVariableIntValue(kBatchVariable)),
                  [killAt](int staged) { killAt("staging", staged); });
    std::printf("child: %d staged, %d stored, %d set aside, %d not stored\n", figures.staged, figures.stored,
                figures.setAside, figures.failed);
    std::fflush(stdout);
    std::_Exit(0);
}

int runKillTest(int books)
{
    QTemporaryDir root;
    const QString sources = root.filePath(QStringLiteral("sources"));
    const QString library = root.filePath(QStringLiteral("Library"));
    if (!generateBooks(sources, books) || !openLibrary(library)) {
        std::printf("kill test: could not prepare the books or the library\n");
        return 1;
    }
    const QHash<QString, QByteArray> digests = sourceDigests(sources);
    const int batch = 8;
    const auto runChildWith = [&](const QString& kill) {
        ToolRequest request;
        request.tool = QCoreApplication::applicationFilePath();
        request.environment.insert(QString::fromLatin1(kChildVariable), library);
        request.environment.insert(QString::fromLatin1(kSourcesVariable), sources);
        request.environment.insert(QString::fromLatin1(kKillVariable), kill);
        request.environment.insert(QString::fromLatin1(kBatchVariable), QString::number(batch));
        request.timeoutMs = 600'000;
        return ToolRunner().run(request);
    };
    bool allHeld = true;
    const QStringList kills = {QStringLiteral("staging:%1").arg(books / 2), QStringLiteral("copy:3"),
                               QStringLiteral("commit:1"), QStringLiteral("committed:2"), QStringLiteral("copy:%1").arg(batch + 2)};
    int before = 0;
    for (const QString& kill : kills) {
        const ToolResult result = runChildWith(kill);
        const LibraryCheck check = checkLibrary(library, digests, true);
        const bool killed = !result.succeeded();
        const bool held = killed && check.faults.isEmpty() && check.books >= before;
        allHeld = allHeld && held;
        std::printf("kill at %-12s killed: %s, books stored: %d, faults: %lld %s\n", kill.toUtf8().constData(),
                    killed ? "yes" : "NO", check.books, qlonglong(check.faults.size()), held ? "ok" : "FAILED");
        for (const QString& fault : check.faults.mid(0, 5))
            std::printf("    %s\n", fault.toUtf8().constData());
        before = check.books;
    }
    const ToolResult last = runChildWith(QString());
    const LibraryCheck check = checkLibrary(library, digests, true);
    const bool whole = last.succeeded() && check.faults.isEmpty() && check.books == books;
    allHeld = allHeld && whole;
    std::printf("import again with the duplicate check: %d books of %d, faults: %lld %s\n", check.books, books,
                qlonglong(check.faults.size()), whole ? "ok" : "FAILED");
    for (const QString& fault : check.faults.mid(0, 5))
        std::printf("    %s\n", fault.toUtf8().constData());
    printGoal("kill test: every book whole or absent, nothing left over", allHeld,
              QStringLiteral("%1 kills, %2 books").arg(kills.size()).arg(books));
    return allHeld ? 0 : 1;
}

int runBenchmark(int books, const QString& folder)
{
    QTemporaryDir scratch(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/import_bench-XXXXXX")
                                           : folder + QStringLiteral("/import_bench-XXXXXX"));
    const QString sources = scratch.filePath(QStringLiteral("sources"));
    const QString library = scratch.filePath(QStringLiteral("Library"));
    QElapsedTimer clock;
    clock.start();
    if (!generateBooks(sources, books)) {
        std::printf("could not generate the books (python3 and bench/make_epubs.py)\n");
        return 1;
    }
    std::printf("import_bench: %d EPUBs generated in %.1f s\n", books, clock.elapsed() / 1000.0);
    const QHash<QString, QByteArray> digests = sourceDigests(sources);
    const AppDatabaseRef db = openLibrary(library);
    if (!db) {
        std::printf("could not make the library\n");
        return 1;
    }
    ImportTimeline timeline;
    timeline.start();
    const RunFigures ours = runImport(db, sources, 0);
    const qint64 endedMs = timeline.elapsed();
    timeline.stop();
    const double seconds = ours.elapsedMs / 1000.0;
    const double rate = ours.stored / std::max(seconds, 1e-9);
    std::printf("ours: %d staged, %d stored, %d set aside, %d not stored in %.2f s: %.0f books/s; longest event-loop "
                "stall %lld ms\n",
                ours.staged, ours.stored, ours.setAside, ours.failed, seconds, rate, qlonglong(ours.longestStallMs));

    timeline.print(endedMs);
    printImportFloor(measureImportFloor(sources, scratch.path(), QThread::idealThreadCount()), books, seconds);
    const double peerRatio = printPeerImport(measurePeerImport(sources, scratch.path()), books, seconds);

    const LibraryCheck check = checkLibrary(library, digests, true);
    for (const QString& fault : check.faults.mid(0, 10))
        std::printf("    %s\n", fault.toUtf8().constData());
    printGoal("import of generated EPUBs with 2:3 covers, books/s (goal >= 1000)", rate >= 1000,
              QStringLiteral("%1 books/s").arg(rate, 0, 'f', 0));
    printGoal("import beside calibredb add of the same files on the same storage (goal >= 10x)", peerRatio >= 10,
              QStringLiteral("%1x").arg(peerRatio, 0, 'f', 1));
    printGoal("longest event-loop stall during the import (goal < 50 ms)", ours.longestStallMs < 50,
              QStringLiteral("%1 ms").arg(ours.longestStallMs));
    printGoal("library checked: every book, cover.jpg, files byte-equal", check.faults.isEmpty() && check.books == books,
              QStringLiteral("%1 books, %2 faults").arg(check.books).arg(check.faults.size()));
    return check.faults.isEmpty() && check.books == books ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QGuiApplication app(argc, argv);
    installPictureService(std::make_shared<QtPictureService>());
    AppBookReaders::installStandardReaders();
    if (qEnvironmentVariableIsSet(kChildVariable))
        runChild();
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--kill-test"))
        return runKillTest(arguments.size() > 1 ? arguments.at(1).toInt() : 48);
    const int books = arguments.isEmpty() ? 1000 : arguments.at(0).toInt();
    return runBenchmark(books > 0 ? books : 1000, arguments.value(1));
}
