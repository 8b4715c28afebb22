// A process copying 200 books into the library is killed at several points;
// after the recovery nothing is lost and nothing is left over.
//
// The child is this test program started again with FV_COPY_CHILD naming
// the library, FV_COPY_KILL the point ("<where>:<n>") and FV_COPY_BATCH the
// books per call (1: bookCopyToLibrary, more: booksCopyToLibrary): it copies
// every book on four threads and kills itself (SIGKILL) when the n-th event
// of that kind comes:
//   piece:n     halfway through the n-th file copied
//   start:n     as the n-th file starts (the files before it are done)
//   store:n     as the n-th book's formats are about to be stored (one call per book)
//   stored:n    right after the n-th book's formats were stored (one call per book)
//   noted:n     right after the n-th note was written
//   metadata:n  when the n-th metadata file is written under its temporary name
//   flushed:n   when the n-th call's copies are flushed, before their renames
//   placed:n    right after the n-th copy was renamed into place
//   committed:n right after the n-th call stored its books, before its note goes
#include "BookFilesTestSupport.h"

#include "database/records/DBLocation.h"
#include "model/book/AppBookFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

constexpr int kBooks = 200;
constexpr int kFileSize = 100 * 1024;                // two pieces of a copy: "halfway" is inside a file
constexpr qint64 kPiece = 64 * 1024;                 // the copy's piece
constexpr char kChildVariable[] = "FV_COPY_CHILD";
constexpr char kKillVariable[] = "FV_COPY_KILL";
constexpr char kBatchVariable[] = "FV_COPY_BATCH";

QByteArray bookBytes(int n)
{
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    for (int i = 0; i < kFileSize; ++i)
        bytes[i] = char((n * 7 + i) % 253);
    return bytes;
}

QString sourceName(int n)
{
    return QStringLiteral("book-%1.epub").arg(n, 3, 10, QLatin1Char('0'));
}

// ---- The child: copies the library's books until it is killed.

void runChild(const QString& libraryFolder, const QString& killAt, int batch)
{
    const QString where = killAt.section(u':', 0, 0);
    const int n = killAt.section(u':', 1).toInt();
    const auto killAtThe = [where, n](const char* kind, std::atomic<int>& count) {
        if (where == QLatin1String(kind) && ++count == n)
            ::raise(SIGKILL);
    };
    const AppDatabaseRef library = openLibraryIn(libraryFolder);
    QList<AppBookRef> books;
    for (int id = 1; id <= kBooks; ++id)
        books.append(library->bookByID(id));

    auto prefs = std::make_shared<AppPreference>();
    prefs->setMoveToTrashAfterCopy(true);
    AppBookFiles files(prefs);
    static std::atomic<int> started{0};
    static std::atomic<int> halfway{0};
    static std::atomic<int> stores{0};
    static std::atomic<int> storeds{0};
    static std::array<std::atomic<int>, 5> steps{};
    AppBookFiles::testOnlySetCopyHook([=](const FolderItem&, qint64 written, qint64 total) {
        if (written <= kPiece)
            killAtThe("start", started);
        if (written >= total / 2 && written - kPiece < total / 2)
            killAtThe("piece", halfway);
        return true;
    });
    AppBookFiles::testOnlySetStepHook([=](AppBookFiles::CopyStep step, const FolderItem&) {
        static constexpr std::array<const char*, 5> kinds = {"noted", "metadata", "flushed", "placed", "committed"};
        killAtThe(kinds.at(size_t(step)), steps.at(size_t(step)));
    });
    QMutex storeLock;
    if (batch == 1) {
        // One call per book: the kill points around each book's store.
        files.setFormatStore([&](const AppBookRef& book) {
            QMutexLocker lock(&storeLock);
            killAtThe("store", stores);
            const bool stored = library->updateBookFormats(book);
            killAtThe("stored", storeds);
            return stored;
        });
    }
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = next.fetch_add(batch); i < books.size(); i = next.fetch_add(batch)) {
                if (batch == 1)
                    files.bookCopyToLibrary(books.at(i), true);
                else
                    files.booksCopyToLibrary(books.mid(i, batch), true);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

[[maybe_unused]] const bool gChildMode = registerChildMode(kChildVariable, [] {
    runChild(qEnvironmentVariable(kChildVariable), qEnvironmentVariable(kKillVariable),
             qEnvironmentVariableIntValue(kBatchVariable));
});

QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

} // namespace

class BookCopyKillTest : public BookFilesTest {
protected:
    // The library's 200 books, stored with one source file each.
    void addBooks()
    {
        QList<AppBookRef> books;
        for (int n = 1; n <= kBooks; ++n) {
            sources.append(source(sourceName(n), bookBytes(n)));
            books.append(makeBook({QStringLiteral("Book %1").arg(n), {QStringLiteral("Author %1").arg(n % 7)}, "", "",
                                   -1, {sources.last()}}));
        }
        for (const AppBookRef& book : books)
            ASSERT_TRUE(db->updateBooks(book));
    }

    ToolResult runChildUntil(const QString& killAt, int batch) const
    {
        return runAsChild({{QString::fromLatin1(kChildVariable), libraryPath()},
                           {QString::fromLatin1(kKillVariable), killAt},
                           {QString::fromLatin1(kBatchVariable), QString::number(batch)}});
    }

    // Every stored file is whole, every source is still there (or in the
    // trash once its copy is stored), and every file below "Books" is one a
    // stored book accounts for: its stored files and its folder's metadata
    // files. Answers how many books are stored in the library.
    int expectNothingLostNothingLeft(const QString& why)
    {
        SCOPED_TRACE(why.toStdString());
        const AppDatabaseRef library = openLibraryIn(libraryPath());
        QSet<QString> accounted;
        QSet<QByteArray> trashed;
        QDirIterator trash(trashFiles(), QDir::Files);
        while (trash.hasNext())
            trashed.insert(digest(readFile(trash.next())));
        int inLibrary = 0;
        for (int n = 1; n <= kBooks; ++n) {
            const AppBookRef book = library->bookByID(n);
            if (!book) {
                ADD_FAILURE() << "book " << n << " is not stored";
                continue;
            }
            const DBResourceFormatRef main = book->resourceFormat();
            const FolderItem file = AppBook::fileForFormat(main, FolderItem(libraryPath()));
            if (file.isNull()) {
                ADD_FAILURE() << "book " << n << " lost its file";
                continue;
            }
            const QByteArray expected = bookBytes(book->book()->title().section(u' ', 1).toInt());
            EXPECT_EQ(digest(readFile(file.path())), digest(expected)) << "book " << n;
            if (!relativeOf(main).isEmpty()) {
                ++inLibrary;
                accounted.insert(file.path());
            }
            const QString source = sources.at(book->book()->title().section(u' ', 1).toInt() - 1);
            EXPECT_TRUE(QFileInfo::exists(source) || trashed.contains(digest(expected)))
                << "the source of book " << n << " is gone";
            const FolderItem folder = files.bookRootInLibrary(book, false);
            if (!folder.isNull()) {
                for (const QLatin1String name : {AppBookFolder::kFolderCoverFile, AppBookFolder::kFolderMetadataFile,
                                                 AppBookFolder::kFolderReviewsFile})
                    accounted.insert(folder.child(name).path());
            }
        }
        QDirIterator it(booksPath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_TRUE(accounted.contains(path)) << "left over: " << path.toStdString();
        }
        EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty(QDir::Files | QDir::Hidden));
        return inLibrary;
    }

    QStringList sources;

    // Kills the child at each point in turn, each time on a new library,
    // and checks what the recovery leaves; then lets it run to the end.
    void killAtEachPoint(const QStringList& points, int batch)
    {
        for (const QString& point : points) {
            SCOPED_TRACE(point.toStdString());
            QDir(booksPath()).removeRecursively();
            QDir(libraryPath() + QStringLiteral("/.fvpending")).removeRecursively();
            QDir(rootPath() + QStringLiteral("/sources")).removeRecursively();
            QDir(trashFiles()).removeRecursively();
            db.reset();
            QFile::remove(libraryPath() + QStringLiteral("/Folvane.fvl"));
            QFile::remove(libraryPath() + QStringLiteral("/Folvane.fvl-wal"));
            QFile::remove(libraryPath() + QStringLiteral("/Folvane.fvl-shm"));
            sources.clear();
            db = openLibraryIn(libraryPath());
            addBooks();

            const ToolResult result = runChildUntil(point, batch);
            ASSERT_EQ(result.status, ToolStatus::Crashed) << result.standardError.toStdString();
            EXPECT_GE(AppBookFiles::recoverInterruptedCopies(db), 0);
            expectNothingLostNothingLeft(point);
        }

        // A run to the end after the last recovery stores every book in the library.
        const ToolResult finished = runChildUntil(QStringLiteral("never:0"), batch);
        ASSERT_EQ(finished.status, ToolStatus::Exited);
        AppBookFiles::recoverInterruptedCopies(db);
        EXPECT_EQ(expectNothingLostNothingLeft(QStringLiteral("to the end")), kBooks);
    }
};

TEST_F(BookCopyKillTest, ARecoveryAfterAKillLosesNothingAndLeavesNothing)
{
    killAtEachPoint({QStringLiteral("piece:1"), QStringLiteral("start:60"), QStringLiteral("store:90"),
                     QStringLiteral("stored:120"), QStringLiteral("piece:150"), QStringLiteral("metadata:70")},
                    1);
}

TEST_F(BookCopyKillTest, ARecoveryAfterAKillInBatchesLosesNothingAndLeavesNothing)
{
    // Batches of 10: a kill lands between a batch's note and its copies,
    // inside its metadata files, inside a copy, between its flush and its
    // renames, among its renames (some copies in place, none stored), and
    // after its one store before the note goes.
    killAtEachPoint({QStringLiteral("noted:3"), QStringLiteral("metadata:45"), QStringLiteral("piece:30"),
                     QStringLiteral("flushed:4"), QStringLiteral("placed:75"), QStringLiteral("committed:6")},
                    10);
}

// ---- Books kept as a folder of pages, killed while copied and while removed
//
// The child (FV_FOLDER_KILL_CHILD naming the library, FV_FOLDER_KILL_WORK
// "copy" or "removal", FV_FOLDER_KILL_AT the point "<where>:<n>") copies
// every book of the library into it, one call a book, or removes the odd
// books, and kills itself when the n-th event of that kind comes:
//   file:n      as the n-th file of a folder starts to be copied
//   placed:n    right after the n-th folder was renamed into place
//   noted:n     right after the n-th note was written (before that book's copy)
//   stored:n    right after the n-th book's formats were stored, before its note goes
//   unlink:n    before the n-th entry below "Books" is deleted (a removal)

namespace folderkill {

constexpr int kBooks = 6;
constexpr char kChildVariable[] = "FV_FOLDER_KILL_CHILD";
constexpr char kWorkVariable[] = "FV_FOLDER_KILL_WORK";
constexpr char kAtVariable[] = "FV_FOLDER_KILL_AT";

std::atomic<int> gUnlinksLeft{0};                    // 0: not counted
QByteArray gUnlinkFolder;                            // below it, with a trailing "/"

// A page of book n, in two pieces of a copy.
QByteArray pageBytes(int n, int page)
{
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    for (int i = 0; i < kFileSize; ++i)
        bytes[i] = char((n * 13 + page * 5 + i) % 251);
    return bytes;
}

// Book n's folder of pages: an index, pages, a picture and a style sheet
// in folders of their own.
QString writeSite(const QString& root, int n)
{
    const QString site = root + QStringLiteral("/site-%1").arg(n);
    writeFile(site + QStringLiteral("/index.html"), "<a href=\"pages/p1.html\">One</a>");
    for (int page = 1; page <= 3; ++page)
        writeFile(site + QStringLiteral("/pages/p%1.html").arg(page), pageBytes(n, page));
    writeFile(site + QStringLiteral("/images/quay.png"), pageBytes(n, 9).left(3000));
    writeFile(site + QStringLiteral("/styles/print/book.css"), "p { margin: 0 }");
    return site;
}

// Every file below folder with its bytes' digest and every folder,
// relative to it, sorted; links and other entries as such.
QStringList treeOf(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isSymLink())
            entries.append(relative + u'@');
        else if (it.fileInfo().isDir())
            entries.append(relative + u'/');
        else
            entries.append(relative + u'=' + QString::fromLatin1(digest(readFile(path)).toHex()));
    }
    entries.sort();
    return entries;
}

void runChild(const QString& libraryFolder, const QString& work, const QString& killAt)
{
    const QString where = killAt.section(u':', 0, 0);
    const int n = killAt.section(u':', 1).toInt();
    static std::atomic<int> started{0};
    static std::atomic<int> placed{0};
    static std::atomic<int> stored{0};
    static std::atomic<int> noted{0};
    const auto killAtThe = [where, n](const char* kind, std::atomic<int>& count) {
        if (where == QLatin1String(kind) && ++count == n)
            ::raise(SIGKILL);
    };
    const AppDatabaseRef library = openLibraryIn(libraryFolder);
    AppBookFiles files;
    AppBookFiles::testOnlySetCopyHook([=](const FolderItem&, qint64 written, qint64) {
        if (written <= kPiece)
            killAtThe("file", started);
        return true;
    });
    AppBookFiles::testOnlySetStepHook([=](AppBookFiles::CopyStep step, const FolderItem&) {
        if (step == AppBookFiles::CopyStep::InPlace)
            killAtThe("placed", placed);
        else if (step == AppBookFiles::CopyStep::Stored)
            killAtThe("stored", stored);
        else if (step == AppBookFiles::CopyStep::Noted)
            killAtThe("noted", noted);
    });
    if (work == QLatin1String("copy")) {
        for (int id = 1; id <= kBooks; ++id)
            files.bookCopyToLibrary(library->bookByID(id), true);
        return;
    }
    QList<qint64> odd;
    for (qint64 id = 1; id <= kBooks; id += 2)
        odd.append(id);
    if (where == QLatin1String("unlink")) {
        gUnlinkFolder = QFile::encodeName(libraryFolder + QStringLiteral("/Books/"));
        gUnlinksLeft = n;
    }
    files.removeBooksFromLibrary(*library, odd);
}

[[maybe_unused]] const bool gChildMode = registerChildMode(kChildVariable, [] {
    runChild(qEnvironmentVariable(kChildVariable), qEnvironmentVariable(kWorkVariable), qEnvironmentVariable(kAtVariable));
});

} // namespace folderkill

// Counts the removals below the child's "Books" (the library deletes a
// folder entry by entry): the n-th one kills it.
extern "C" int unlinkat(int folder, const char* name, int flags)
{
    using Unlink = int (*)(int, const char*, int);
    static const Unlink real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (folderkill::gUnlinksLeft.load() > 0) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
        char target[4096];
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        const QByteArray path = length > 0 ? QByteArray(target, int(length)) + '/' : QByteArray();
        if (path.startsWith(folderkill::gUnlinkFolder) && folderkill::gUnlinksLeft.fetch_sub(1) == 1)
            ::raise(SIGKILL);
    }
    return real(folder, name, flags);
}

class FolderKillTest : public BookFilesTest {
protected:
    // A new library whose books each name a folder of pages outside it;
    // with copied, those folders copied into the library.
    void makeLibrary(bool copied)
    {
        db.reset();
        QDir(libraryPath()).removeRecursively();
        QDir(rootPath() + QStringLiteral("/sources")).removeRecursively();
        db = openLibraryIn(libraryPath());
        sites.clear();
        for (int n = 1; n <= folderkill::kBooks; ++n) {
            sites.append(folderkill::writeSite(rootPath() + QStringLiteral("/sources"), n));
            const AppBookRef book = makeBook({QStringLiteral("Guide %1").arg(n), {QStringLiteral("Author %1").arg(n % 2)}, "",
                                              "", -1, {sites.last()}});
            ASSERT_TRUE(db->updateBooks(book));
            if (copied)
                ASSERT_TRUE(files.bookCopyToLibrary(book, true));
        }
        for (const QString& site : std::as_const(sites))
            siteTrees.insert(site, folderkill::treeOf(site));
    }

    ToolResult runChild(const QString& work, const QString& at) const
    {
        return runAsChild({{QString::fromLatin1(folderkill::kChildVariable), libraryPath()},
                           {QString::fromLatin1(folderkill::kWorkVariable), work},
                           {QString::fromLatin1(folderkill::kAtVariable), at}});
    }

    // The next start: the notes settled; then the file is whole, each book
    // of the library (the removed ones gone) names its folder of pages
    // whole in the library or its source still whole, the sources are as
    // they were, and below "Books" lies nothing but the stored books'
    // folders of pages and their books' metadata files: no temporary
    // folder, no part of a copy or of a removed book.
    void expectWholeAfterRecovery(const QSet<qint64>& removed)
    {
        const AppDatabaseRef library = openLibraryIn(libraryPath());
        EXPECT_GE(AppBookFiles::recoverInterruptedCopies(library), 0);
        const auto check = library->connection().sqlite()->select(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check && !check->atEnd());
        EXPECT_EQ(check->value(0).toString(), QStringLiteral("ok"));
        check->close();
        QSet<QString> accounted;                     // files below "Books", relative to it
        const auto below = [this](const QString& path) { return QDir(booksPath()).relativeFilePath(path); };
        for (int n = 1; n <= folderkill::kBooks; ++n) {
            const AppBookRef book = library->bookByID(n);
            EXPECT_EQ(!book, removed.contains(n)) << "book " << n;
            EXPECT_EQ(folderkill::treeOf(sites.at(n - 1)), siteTrees.value(sites.at(n - 1))) << "the source of book " << n;
            if (!book)
                continue;
            const FolderItem pages = AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath()));
            EXPECT_EQ(folderkill::treeOf(pages.path()), siteTrees.value(sites.at(n - 1))) << "book " << n;
            if (relativeOf(book->resourceFormat()).isEmpty())
                EXPECT_EQ(pages.path(), sites.at(n - 1)) << "book " << n;
            else
                for (const QString& entry : folderkill::treeOf(pages.path()))
                    accounted.insert(below(pages.path()) + u'/' + entry.section(u'=', 0, 0));
            const FolderItem folder = files.bookRootInLibrary(book, false);
            if (!folder.isNull())
                for (const QLatin1String name : {AppBookFolder::kFolderCoverFile, AppBookFolder::kFolderMetadataFile})
                    accounted.insert(below(folder.child(name).path()));
        }
        // Every file accounted for, every folder on the way to one.
        for (const QString& entry : folderkill::treeOf(booksPath())) {
            const QString path = entry.section(u'=', 0, 0);
            EXPECT_FALSE(path.section(u'/', -1).startsWith(AppBookFiles::kTemporaryPrefix)
                         || path.section(u'/', -2, -2).startsWith(AppBookFiles::kTemporaryPrefix))
                << "a temporary copy: " << path.toStdString();
            const bool found = path.endsWith(u'/')
                ? std::any_of(accounted.begin(), accounted.end(), [&path](const QString& file) { return file.startsWith(path); })
                : accounted.contains(path);
            EXPECT_TRUE(found) << "left over: " << path.toStdString();
        }
        EXPECT_TRUE(QDir(libraryPath() + QStringLiteral("/.fvpending")).isEmpty(QDir::Files | QDir::Hidden));
    }

    QStringList sites;
    QHash<QString, QStringList> siteTrees;
};

TEST_F(FolderKillTest, AFolderOfPagesKilledWhileCopiedIsWholeOrAbsentAfterTheNextStart)
{
    for (const QString& point : {QStringLiteral("file:3"), QStringLiteral("file:17"), QStringLiteral("placed:2"),
                                 QStringLiteral("noted:4"), QStringLiteral("stored:5")}) {
        SCOPED_TRACE(point.toStdString());
        makeLibrary(false);
        db.reset();
        const ToolResult result = runChild(QStringLiteral("copy"), point);
        ASSERT_EQ(result.status, ToolStatus::Crashed) << result.standardError.toStdString();
        expectWholeAfterRecovery({});
    }
}

TEST_F(FolderKillTest, AFolderOfPagesKilledWhileRemovedGoesWholeAtTheNextStart)
{
    for (const QString& point : {QStringLiteral("unlink:1"), QStringLiteral("unlink:4"), QStringLiteral("unlink:13"),
                                 QStringLiteral("unlink:30")}) {
        SCOPED_TRACE(point.toStdString());
        makeLibrary(true);
        db.reset();
        const ToolResult result = runChild(QStringLiteral("removal"), point);
        ASSERT_EQ(result.status, ToolStatus::Crashed) << result.standardError.toStdString();
        expectWholeAfterRecovery({1, 3, 5});
    }
}
