// An import killed (SIGKILL) while it copies a batch: once the library's
// recovery has run, no book folder or type folder that the import made is
// left empty, and nothing else of the unfinished batch is left either.
//
// The child is this test program started again with FV_IMPORT_CHILD naming
// the library, FV_IMPORT_KILL the point ("<step>:<n>") and FV_IMPORT_SOURCES
// the folder of the books' files: it imports one book per file, in batches
// of 16 on one copy thread (so that every folder of a batch is made and
// noted before its first copy begins), and kills itself when the import
// reaches the step for the n-th book (or batch):
//   copying:n  as the n-th book's copies begin (the batch's folders are
//              made, the books before it in the batch copied), once the
//              batches before its own are committed (the copies of a batch
//              may begin while the one before it commits)
//   commit:n   as the n-th batch is about to commit (all its files copied)
#include "BookFilesTestSupport.h"

#include "services/import/AppBooksImport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

constexpr int kImportedBooks = 40;
constexpr int kImportBatch = 16;
constexpr char kImportChildVariable[] = "FV_IMPORT_CHILD";
constexpr char kImportKillVariable[] = "FV_IMPORT_KILL";
constexpr char kImportSourcesVariable[] = "FV_IMPORT_SOURCES";
// The books' types by turns, so that a batch makes two type folders.
const QString kImportTypes[] = {QStringLiteral("Paper"), QStringLiteral("Magazine")};

// ---- The child: imports every book until it is killed.

void runImportChild(const QString& libraryFolder, const QString& killAt, const QString& sources)
{
    const QString where = killAt.section(u':', 0, 0);
    const int n = killAt.section(u':', 1).toInt();
    auto committed = std::make_shared<std::atomic<int>>(0);
    AppBooksImport::testOnlySetStepHook([where, n, committed](AppBooksImport::Step step, int batchOrBook) {
        if (step == AppBooksImport::Step::Committed)
            ++*committed;
        // Both counted from 0 by the import: books by their position in the call.
        if (batchOrBook + 1 != n)
            return;
        if (where == QLatin1String("copying") && step == AppBooksImport::Step::CopyingBook) {
            while (*committed < batchOrBook / kImportBatch)
                QThread::msleep(1);
            ::raise(SIGKILL);
        }
        if (where == QLatin1String("commit") && step == AppBooksImport::Step::BeforeCommit)
            ::raise(SIGKILL);
    });
    QList<AppBookRef> books;
    const QStringList files = QDir(sources).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files)
        books.append(makeBook({QFileInfo(file).completeBaseName(), {QStringLiteral("Author %1").arg(books.size() % 3)},
                               kImportTypes[books.size() % 2], "", -1, {sources + u'/' + file}}));
    AppBooksImportOptions options;
    options.workers = 1;
    options.batchSize = kImportBatch;
    AppBooksImport import(openLibraryIn(libraryFolder), options);
    import.importBooks(books, {}, nullptr);
}

[[maybe_unused]] const bool gImportChildMode = registerChildMode(kImportChildVariable, [] {
    runImportChild(qEnvironmentVariable(kImportChildVariable), qEnvironmentVariable(kImportKillVariable),
                   qEnvironmentVariable(kImportSourcesVariable));
});

} // namespace

class ImportKill : public BookFilesTest {
protected:
    ToolResult importUntil(const QString& killAt) const
    {
        return runAsChild({{QString::fromLatin1(kImportChildVariable), libraryPath()},
                           {QString::fromLatin1(kImportKillVariable), killAt},
                           {QString::fromLatin1(kImportSourcesVariable), rootPath() + QStringLiteral("/sources")}});
    }
    // The type folders of "Books".
    QStringList typeFolders() const
    {
        QStringList names = QDir(booksPath()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    // The folders below the type folders of "Books" that hold nothing.
    QStringList emptyBookFolders() const
    {
        QStringList empty;
        QDirIterator it(booksPath(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString folder = it.next();
            if (QDir(booksPath()).relativeFilePath(folder).count(u'/') >= 1
                && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                empty.append(QDir(booksPath()).relativeFilePath(folder));
        }
        return empty;
    }
    // The files below "Books" that lie in no stored book's folder.
    QStringList filesOfNoStoredBook(const AppDatabaseRef& library) const
    {
        QStringList folders;
        for (qint64 id = 1; id <= kImportedBooks; ++id)
            if (const AppBookRef book = library->bookByID(id))
                folders.append(files.bookRootInLibrary(book, false).path());
        QStringList stray;
        QDirIterator it(booksPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!folders.contains(QFileInfo(file).absolutePath()))
                stray.append(QDir(booksPath()).relativeFilePath(file));
        }
        return stray;
    }
};

TEST_F(ImportKill, TheRecoveryLeavesNoEmptyBookFolder)
{
    for (int n = 1; n <= kImportedBooks; ++n)
        source(QStringLiteral("Book %1.epub").arg(n, 2, 10, QLatin1Char('0')), QByteArray("book ") + QByteArray::number(n));

    // "Old" was there, empty, before the import: it stays; those the import
    // made go unless a stored book lies in them.
    struct Row {
        const char* why;
        const char* killAt;
        int stored;                                  // the books of the batches committed before
        QStringList typeFolders;                     // after the recovery
    };
    const QStringList all{QStringLiteral("Magazine"), QStringLiteral("Old"), QStringLiteral("Paper")};
    const Row rows[] = {
        {"amid the copies of the first batch", "copying:5", 0, {QStringLiteral("Old")}},
        {"before the first batch commits", "commit:1", 0, {QStringLiteral("Old")}},
        {"amid the copies of the second batch", "copying:20", kImportBatch, all},
        {"before the second batch commits", "commit:2", kImportBatch, all},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        db.reset();
        for (const char* name : {"Folvane.fvl", "Folvane.fvl-wal", "Folvane.fvl-shm"})
            QFile::remove(libraryPath() + u'/' + QLatin1String(name));
        QDir(booksPath()).removeRecursively();
        QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).removeRecursively();
        db = openLibraryIn(libraryPath());
        ASSERT_TRUE(QDir().mkpath(booksPath() + QStringLiteral("/Old")));

        const ToolResult result = importUntil(QString::fromLatin1(r.killAt));
        ASSERT_EQ(result.status, ToolStatus::Crashed) << result.standardError.toStdString();
        ASSERT_FALSE(QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).isEmpty(QDir::Files | QDir::Hidden))
            << "the kill came before anything was noted";

        // The library reopened: its recovery runs first.
        db = openLibraryIn(libraryPath());
        AppBookFiles::recoverInterruptedCopies(db);
        EXPECT_EQ(emptyBookFolders(), QStringList());
        EXPECT_EQ(typeFolders(), r.typeFolders);
        EXPECT_EQ(filesOfNoStoredBook(db), QStringList());
        EXPECT_EQ(db->countBooks(), quint32(r.stored));
        EXPECT_TRUE(QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).isEmpty(QDir::Files | QDir::Hidden));
    }
}
