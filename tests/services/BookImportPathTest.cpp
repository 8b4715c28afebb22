// The import road on a real library: books stored with their files, in
// order; a failing copy fails its book alone; sources go to the trash only
// after the commit; a stop keeps the books in their order; no library. (The
// duplicate check and staged items are the import job's: ImportJobTest.)
#include "BookFilesTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "model/book/AppBookFolder.h"
#include "services/import/AppBooksImport.h"

#include <QDirIterator>
#include <QFile>
#include <functional>
#include <optional>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

namespace {

QByteArray importBytes(int n)
{
    return QByteArray("book file ") + QByteArray::number(n) + QByteArray(3000, char('a' + n % 26));
}

} // namespace

class BookImportPath : public BookFilesTest {
protected:
    // n new books, each with one source file of its own.
    QList<AppBookRef> newBooks(int n)
    {
        QList<AppBookRef> books;
        for (int i = 1; i <= n; ++i) {
            const QString file = source(QStringLiteral("import-%1.epub").arg(i), importBytes(i));
            books.append(makeBook({QStringLiteral("Imported %1").arg(i, 3, 10, QLatin1Char('0')),
                                   {QStringLiteral("Author %1").arg(i)}, "", "", -1, {file}}));
        }
        return books;
    }
    AppBooksImportResult run(const QList<AppBookRef>& books, AppBooksImportOptions options = {})
    {
        options.workers = 2;
        options.batchSize = 2;                       // several batches
        AppBooksImport import(db, options);
        return import.importBooks(books, {}, nullptr);
    }
    // Waits (a while at most) until seen holds; whether it did.
    static bool awaitFlag(const std::atomic_bool& seen)
    {
        for (int i = 0; i < 2000 && !seen; ++i)
            QThread::msleep(1);
        return seen;
    }
    // A stopped import of six books that kept the first three alone, with
    // no failure.
    void expectStoppedAfterTheFirstThree(const AppBooksImportResult& result, const QList<AppBookRef>& books)
    {
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(result.failures.isEmpty());
        EXPECT_EQ(result.stored, (QList<AppBookRef>{books.at(0), books.at(1), books.at(2)}));
        for (int i = 3; i < 6; ++i)
            EXPECT_FALSE(books.at(i)->existsInDB()) << i;
        EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), 3u);
    }
    // The book files below "Books" are those of "Imported 001" to "003" alone.
    void expectOnlyTheFirstThreesFiles() const
    {
        QDirIterator it(booksPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_TRUE(path.contains(QLatin1String("Imported 001")) || path.contains(QLatin1String("Imported 002"))
                        || path.contains(QLatin1String("Imported 003")))
                << path.toStdString();
        }
    }
    // The folders below "Books" that hold nothing.
    QStringList emptyFolders() const
    {
        QStringList empty;
        QDirIterator it(booksPath(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString folder = it.next();
            if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                empty.append(folder);
        }
        return empty;
    }
    // Nothing of the book titled title is below "Books" (no file), and no
    // folder there is empty, no copy in flight or note is left.
    void expectNothingLeftOf(const QString& title) const
    {
        QDirIterator it(booksPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(path.contains(title)) << path.toStdString();
        }
        EXPECT_TRUE(emptyFolders().isEmpty()) << emptyFolders().join(u' ').toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
    // Each of books (newBooks' in order) in the reopened library, no more,
    // its file holding the bytes of the source it came from; files, when
    // given, gets those files in the same order.
    void expectStoredInOrder(const QList<AppBookRef>& books, QList<FolderItem>* files = nullptr)
    {
        const AppDatabaseRef reopened = openLibraryIn(libraryPath());
        EXPECT_EQ(reopened->countBooks(), uint(books.size()));
        for (int i = 0; i < books.size(); ++i) {
            const AppBookRef stored = reopened->bookByID(books.at(i)->resource()->id());
            ASSERT_TRUE(stored) << i;
            const FolderItem file = AppBook::fileForFormat(stored->resourceFormat(), FolderItem(libraryPath()));
            ASSERT_FALSE(file.isNull()) << i;
            EXPECT_EQ(readFile(file.path()), importBytes(i + 1)) << i;
            if (files)
                files->append(file);
        }
    }
    // Files below "Books" whose names look like copies in flight, and notes.
    QStringList leftovers() const
    {
        QStringList found;
        QDirIterator it(libraryPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(AppBookFiles::kTemporaryPrefix) || path.contains(AppBookFiles::kPendingFolder))
                found.append(path);
        }
        return found;
    }
    void TearDown() override
    {
        AppBooksImport::testOnlySetStepHook(nullptr);
        AppBookFiles::testOnlySetStepHook(nullptr);
        AppBookFiles::testOnlySetFlushHook(nullptr);
        BookFilesTest::TearDown();
    }
};

TEST_F(BookImportPath, StoresBooksWithTheirFilesInOrder)
{
    const QList<AppBookRef> books = newBooks(5);
    std::atomic<int> reports{0};
    AppBooksImportOptions options;
    options.workers = 2;
    options.batchSize = 2;
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, [&](int done, int total, const QString&) {
        EXPECT_EQ(total, 5);
        EXPECT_EQ(done, ++reports);
    }, nullptr);
    EXPECT_EQ(reports, 5);
    EXPECT_TRUE(result.failures.isEmpty());
    ASSERT_EQ(result.stored, books);
    QList<FolderItem> files;
    ASSERT_NO_FATAL_FAILURE(expectStoredInOrder(books, &files));
    for (int i = 0; i < files.size(); ++i) {
        const FolderItem& file = files.at(i);
        EXPECT_TRUE(file.path().startsWith(booksPath()));
        EXPECT_TRUE(file.parent().child(AppBookFolder::kFolderMetadataFile).isFile());
        EXPECT_EQ(readFile(rootPath() + QStringLiteral("/sources/import-%1.epub").arg(i + 1)), importBytes(i + 1)); // kept
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A run's rows go in one frame; a row that cannot be stored takes the run's
// back, and the run goes again book by book: that book fails alone, with no
// row and no file of it left, the others of its run stored.
TEST_F(BookImportPath, ARowThatCannotBeStoredFailsItsBookAlone)
{
    const QList<AppBookRef> books = newBooks(4);
    const AppDatabaseRef other = openLibraryIn(libraryPath());
    ASSERT_TRUE(other->connection().sqlite()->execute(QStringLiteral(
        "CREATE TRIGGER refuse_book BEFORE INSERT ON resource WHEN NEW.title = 'Imported 003' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    AppBooksImportOptions options;
    options.workers = 2;
    options.batchSize = 4;                           // one run of four
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, nullptr);

    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures.first().file.endsWith(QLatin1String("import-3.epub")));
    EXPECT_EQ(result.failures.first().reason,
              QStringLiteral("The book could not be stored. The change would break a rule of the library: an entry "
                             "that already exists, or a link to one that does not."));
    EXPECT_EQ(result.stored, (QList<AppBookRef>{books.at(0), books.at(1), books.at(3)}));
    EXPECT_FALSE(books.at(2)->existsInDB());
    EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), 3u);
    expectNothingLeftOf(QStringLiteral("Imported 003"));
}

// Each step failing in turn fails its book alone: no row, no file of it;
// also where a batch is copied in runs beside its rows (the failing book in
// the second run).
TEST_F(BookImportPath, AFailingCopyFailsItsBookAlone)
{
    struct Row {
        const char* why;
        int batchSize;
        int copyRun;
    };
    const Row rows[] = {
        {"batches of two, each copied whole", 2, 32},
        {"one batch copied in two runs", 4, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QList<AppBookRef> books = newBooks(4);
        AppBookFiles::testOnlySetCopyHook([](const FolderItem& destination, qint64, qint64) {
            return !destination.name().startsWith(QLatin1String("Imported 003"));
        });
        AppBooksImportOptions options;
        options.workers = 2;
        options.batchSize = row.batchSize;
        options.copyRun = row.copyRun;
        AppBooksImport import(db, options);
        const AppBooksImportResult result = import.importBooks(books, {}, nullptr);
        AppBookFiles::testOnlySetCopyHook(nullptr);
        ASSERT_EQ(result.failures.size(), 1);
        EXPECT_TRUE(result.failures.first().file.endsWith(QLatin1String("import-3.epub")));
        EXPECT_EQ(result.stored, (QList<AppBookRef>{books.at(0), books.at(1), books.at(3)}));
        EXPECT_FALSE(books.at(2)->existsInDB());
        const AppDatabaseRef reopened = openLibraryIn(libraryPath());
        for (const int i : {0, 1, 3})
            EXPECT_TRUE(reopened->bookByID(books.at(i)->resource()->id())) << i;
        expectNothingLeftOf(QStringLiteral("Imported 003"));
    }
}

// The copies are flushed each on its own, on the copy threads: a copy whose
// flush fails fails its book alone, with the system's message, and leaves
// nothing of it (no row, no copy, no temporary file); a batch whose every
// flush fails is lost alone, the batches before and after it stored.
TEST_F(BookImportPath, AFailedFlushFailsItsBookAloneAndLeavesTheOtherBatches)
{
    struct Row {
        const char* why;
        QList<int> failing;                          // positions of the books whose flush fails
    };
    const Row rows[] = {
        {"a book of the first batch", {1}},
        {"a whole later batch, between two stored ones", {2, 3}},
        {"the last book", {5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QList<AppBookRef> books = newBooks(6);   // three batches of two
        QStringList failingTitles;
        for (const int position : row.failing)
            failingTitles.append(books.at(position)->book()->title());
        QMutex lock;
        QStringList refused;                         // the destinations whose flush failed
        AppBookFiles::testOnlySetFlushHook([&](const FolderItem& destination) {
            for (const QString& title : std::as_const(failingTitles)) {
                if (destination.name().startsWith(title)) {
                    QMutexLocker locker(&lock);
                    refused.append(destination.path());
                    return EIO;
                }
            }
            return 0;
        });
        const quint32 before = openLibraryIn(libraryPath())->countBooks();
        const AppBooksImportResult result = run(books);
        AppBookFiles::testOnlySetFlushHook(nullptr);

        QList<AppBookRef> expected;
        for (qsizetype i = 0; i < books.size(); ++i) {
            if (!row.failing.contains(int(i)))
                expected.append(books.at(i));
        }
        EXPECT_EQ(result.stored, expected);
        EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), before + quint32(expected.size()));
        ASSERT_EQ(result.failures.size(), row.failing.size());
        for (qsizetype k = 0; k < row.failing.size(); ++k) {
            const AppBooksImportFailure& failure = result.failures.at(k);
            EXPECT_TRUE(failure.file.endsWith(QStringLiteral("import-%1.epub").arg(row.failing.at(k) + 1)))
                << failure.file.toStdString();
            EXPECT_TRUE(failure.reason.contains(QLatin1String("flushing the copy"))) << failure.reason.toStdString();
            EXPECT_TRUE(failure.reason.contains(QString::fromLocal8Bit(std::strerror(EIO))))
                << failure.reason.toStdString();
            EXPECT_FALSE(books.at(row.failing.at(k))->existsInDB());
        }
        EXPECT_EQ(refused.size(), row.failing.size());
        for (const QString& path : std::as_const(refused))
            EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
        for (const AppBookRef& book : std::as_const(expected)) {
            const FolderItem file = AppBook::fileForFormat(book->resourceFormat(), FolderItem(libraryPath()));
            ASSERT_FALSE(file.isNull());
            EXPECT_EQ(readFile(file.path()), importBytes(int(books.indexOf(book)) + 1));
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}

// Books of one author and title in one batch, written on several copy
// threads at once: each is stored in a folder of its own holding its file
// alone, also where an empty folder by their name was there before, and
// the library names each book's own copy.
TEST_F(BookImportPath, SameNamedBooksOfABatchEachGetAFolderOfTheirOwn)
{
    constexpr int kBooks = 16;
    for (const SameNamedCase& row : kSameNamedCases) {
        SCOPED_TRACE(row.why);
        const QString title = QString::fromLatin1(row.title);
        if (row.emptyFolderBefore) {
            ASSERT_TRUE(QDir().mkpath(booksPath() + QStringLiteral("/Book/Ann/") + title));
        }
        QList<AppBookRef> books;
        for (int i = 1; i <= kBooks; ++i) {
            const QString file = source(QStringLiteral("%1-%2.epub").arg(title).arg(i), importBytes(i));
            books.append(makeBook({title, {QStringLiteral("Ann")}, "", "", -1, {file}}));
        }
        AppBooksImportOptions options;
        options.workers = 4;
        options.batchSize = kBooks;
        AppBooksImport import(db, options);
        const AppBooksImportResult result = import.importBooks(books, {}, nullptr);
        EXPECT_TRUE(result.failures.isEmpty());
        ASSERT_EQ(result.stored, books);
        const AppDatabaseRef reopened = openLibraryIn(libraryPath());
        QSet<QString> folders;
        for (int i = 0; i < kBooks; ++i) {
            const AppBookRef stored = reopened->bookByID(books.at(i)->resource()->id());
            ASSERT_TRUE(stored);
            const FolderItem file = AppBook::fileForFormat(stored->resourceFormat(), FolderItem(libraryPath()));
            ASSERT_FALSE(file.isNull());
            EXPECT_EQ(readFile(file.path()), importBytes(i + 1));
            folders.insert(file.parent().path());
            const QStringList bookFiles = QDir(file.parent().path()).entryList({QStringLiteral("*.epub")}, QDir::Files);
            EXPECT_EQ(bookFiles, QStringList{file.name()}) << file.parent().path().toStdString();
        }
        EXPECT_EQ(folders.size(), kBooks);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}

// A batch's books are written on several copy threads, but the batch makes
// one note before any of them and one flush after all of them, and no copy
// is put in place before that flush; the commit comes after the renames.
// N: the note, c: a book's copies begun, F: the flush, P: a copy put in
// place, B and C: before and after the commit. The second batch's copies
// may be made beside the first's, and while the first commits: at every
// point of the order, no more books began than the notes written cover,
// no more copies are in place than the flushes cover, and no more batches
// came to their commit than have all their copies in place.
TEST_F(BookImportPath, ABatchIsNotedAndFlushedOnceAndItsCopiesPutInPlaceAfterTheFlush)
{
    QMutex lock;
    QString order;
    const auto add = [&](QChar event) {
        QMutexLocker locker(&lock);
        order += event;
    };
    AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
        if (step == AppBookFiles::CopyStep::Noted)
            add(u'N');
        else if (step == AppBookFiles::CopyStep::Flushed)
            add(u'F');
        else if (step == AppBookFiles::CopyStep::InPlace)
            add(u'P');
    });
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step == AppBooksImport::Step::CopyingBook)
            add(u'c');
        else if (step == AppBooksImport::Step::BeforeCommit)
            add(u'B');
        else if (step == AppBooksImport::Step::Committed)
            add(u'C');
    });
    const QList<AppBookRef> books = newBooks(6);
    AppBooksImportOptions options;
    options.workers = 3;
    options.batchSize = 3;
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, nullptr);
    EXPECT_EQ(result.stored, books);
    SCOPED_TRACE(order.toStdString());
    EXPECT_EQ(order.count(u'N'), 2);
    EXPECT_EQ(order.count(u'F'), 2);
    EXPECT_EQ(order.count(u'c'), 6);
    EXPECT_EQ(order.count(u'P'), 6);
    QString commits = order;
    commits.remove(QRegularExpression(QStringLiteral("[^BC]")));
    EXPECT_EQ(commits, QStringLiteral("BCBC"));
    for (qsizetype end = 1; end <= order.size(); ++end) {
        const QString seen = order.left(end);
        EXPECT_LE(seen.count(u'c'), 3 * seen.count(u'N')) << end;
        EXPECT_LE(seen.count(u'P'), 3 * seen.count(u'F')) << end;
        EXPECT_LE(3 * seen.count(u'B'), seen.count(u'P')) << end;
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// The books each batch held, from the batches' steps: a batch after the
// first holds twice the books of the one before, up to the largest batch;
// without one (or with one below the first batch) every batch is alike.
TEST_F(BookImportPath, BatchesGrowUpToTheLargestBatch)
{
    struct Row {
        int batchSize;
        int largestBatch;
        int books;
        QList<int> sizes;
    };
    const Row rows[] = {
        {2, 0, 5, {2, 2, 1}},
        {2, 8, 21, {2, 4, 8, 7}},
        {3, 5, 12, {3, 5, 4}},
        {4, 2, 9, {4, 4, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.batchSize << " up to " << row.largestBatch);
        QList<QList<int>> batches;                   // the positions of each batch's books
        AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int number) {
            if (step == AppBooksImport::Step::Staged)
                batches.append(QList<int>());
            else if (step == AppBooksImport::Step::StoringBook && !batches.isEmpty())
                batches.last().append(number);
        });
        const QList<AppBookRef> books = newBooks(row.books);
        AppBooksImportOptions options;
        options.workers = 2;
        options.batchSize = row.batchSize;
        options.largestBatch = row.largestBatch;
        AppBooksImport import(db, options);
        const AppBooksImportResult result = import.importBooks(books, {}, nullptr);
        AppBooksImport::testOnlySetStepHook(nullptr);
        EXPECT_EQ(result.stored, books);
        EXPECT_TRUE(result.failures.isEmpty());
        QList<int> sizes;
        QList<int> positions;
        for (const QList<int>& batch : std::as_const(batches)) {
            sizes.append(int(batch.size()));
            positions += batch;
        }
        EXPECT_EQ(sizes, row.sizes);
        QList<int> expected(row.books);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(positions, expected) << "every book in its batch, in order";
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}

// Two copy threads take the books in turn (0, 2, 4 and 1, 3, 5). The
// second waits on book 1 while the first begins 0, 2 and 4, and the stop
// comes with 4: the second then passes over 3. Books 0 to 2 are stored;
// book 4, begun and copied past the first book not begun, is taken out
// again, with no failure and nothing of it left.
TEST_F(BookImportPath, AStopKeepsTheBooksUpToTheFirstOneNotBegun)
{
    const QList<AppBookRef> books = newBooks(6);
    std::atomic_bool stop{false};
    std::atomic_bool fourBegun{false};
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int book) {
        if (step != AppBooksImport::Step::CopyingBook)
            return;
        if (book == 1) {
            while (!fourBegun)
                QThread::yieldCurrentThread();
        } else if (book == 4) {
            stop = true;
            fourBegun = true;
        }
    });
    AppBooksImportOptions options;
    options.workers = 2;
    options.batchSize = 6;
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, &stop);

    expectStoppedAfterTheFirstThree(result, books);
    expectOnlyTheFirstThreesFiles();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// Without copies the books name their files where they are: a stop among
// the rows keeps the books stored up to it, as with copies it keeps those
// whose copies began.
TEST_F(BookImportPath, AStopAmongTheRowsOfBooksLeftInPlaceKeepsTheBooksStored)
{
    const QList<AppBookRef> books = newBooks(6);
    std::atomic_bool stop{false};
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int book) {
        if (step == AppBooksImport::Step::StoringBook && book == 2)
            stop = true;
    });
    AppBooksImportOptions options;
    options.copyFiles = false;
    options.workers = 2;
    options.batchSize = 6;
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, &stop);

    expectStoppedAfterTheFirstThree(result, books);
}

// A stop in a later batch of same-named books: the batches before it stay
// whole, the stopped batch keeps its books up to the first one not begun,
// and the library and its files agree: each stored book's file is in a
// folder of its own, no other book file and no empty book folder is left.
TEST_F(BookImportPath, AStopInALaterBatchOfSameNamedBooksLeavesTheLibraryAndItsFilesAgreeing)
{
    QList<AppBookRef> books;
    for (int i = 1; i <= 8; ++i) {
        const QString file = source(QStringLiteral("same-%1.epub").arg(i), importBytes(i));
        books.append(makeBook({QStringLiteral("Same"), {QStringLiteral("Ann")}, "", "", -1, {file}}));
    }
    std::atomic_bool stop{false};
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int book) {
        if (step == AppBooksImport::Step::CopyingBook && book == 4)
            stop = true;
    });
    AppBooksImportOptions options;
    options.workers = 1;                             // one copy thread: book 5 is refused once 4 began
    options.batchSize = 2;
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, &stop);

    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(result.stored, books.mid(0, 5));
    const AppDatabaseRef reopened = openLibraryIn(libraryPath());
    EXPECT_EQ(reopened->countBooks(), 5u);
    QSet<QString> storedFiles;
    for (int i = 0; i < 5; ++i) {
        const AppBookRef stored = reopened->bookByID(books.at(i)->resource()->id());
        ASSERT_TRUE(stored);
        const FolderItem file = AppBook::fileForFormat(stored->resourceFormat(), FolderItem(libraryPath()));
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(readFile(file.path()), importBytes(i + 1));
        storedFiles.insert(file.path());
    }
    for (int i = 5; i < 8; ++i)
        EXPECT_FALSE(books.at(i)->existsInDB()) << i;
    QSet<QString> folders;
    QDirIterator it(booksPath() + QStringLiteral("/Book/Ann"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString folder = it.next();
        folders.insert(folder);
        const QStringList bookFiles = QDir(folder).entryList({QStringLiteral("*.epub")}, QDir::Files);
        ASSERT_EQ(bookFiles.size(), 1) << folder.toStdString();
        EXPECT_TRUE(storedFiles.contains(folder + u'/' + bookFiles.first())) << folder.toStdString();
    }
    EXPECT_EQ(folders.size(), 5);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A batch copied in runs: the first run's note is written while the rows of
// the second are still to be stored, and the batch still commits once.
TEST_F(BookImportPath, ARunIsCopiedWhileTheNextRowsAreStored)
{
    std::atomic_bool noted{false};
    std::atomic_bool notedBeforeLastRows{false};
    std::atomic<int> notes{0};
    std::atomic<int> commits{0};
    AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
        if (step == AppBookFiles::CopyStep::Noted) {
            ++notes;
            noted = true;
        }
    });
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int book) {
        if (step == AppBooksImport::Step::StoringBook && book == 3)
            notedBeforeLastRows = awaitFlag(noted);
        else if (step == AppBooksImport::Step::Committed)
            ++commits;
    });
    const QList<AppBookRef> books = newBooks(6);
    AppBooksImportOptions options;
    options.workers = 1;
    options.batchSize = 6;
    options.copyRun = 1;                             // runs of three: books 0-2, then 3-5
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, nullptr);

    EXPECT_TRUE(notedBeforeLastRows);
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(result.failures.isEmpty());
    ASSERT_EQ(result.stored, books);
    const AppDatabaseRef reopened = openLibraryIn(libraryPath());
    for (int i = 0; i < books.size(); ++i) {
        const AppBookRef stored = reopened->bookByID(books.at(i)->resource()->id());
        ASSERT_TRUE(stored) << i;
        const FolderItem file = AppBook::fileForFormat(stored->resourceFormat(), FolderItem(libraryPath()));
        EXPECT_EQ(readFile(file.path()), importBytes(i + 1)) << i;
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A stop while the second run's copies are made beside the first run's
// rows: the first run is stored whole; of the second, the books whose
// copies began are finished, up to the first one refused, and nothing of
// that one is left (no file, no folder, no note).
TEST_F(BookImportPath, AStopWhileTheNextRunIsCopiedKeepsTheBooksWhoseCopiesBegan)
{
    std::atomic_bool stop{false};
    std::atomic_bool firstRowBegun{false};
    std::atomic_bool stoppedBesideTheRows{false};
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int book) {
        if (step == AppBooksImport::Step::StoringBook && book == 0)
            firstRowBegun = true;
        else if (step == AppBooksImport::Step::CopyingBook && book == 4) {
            stoppedBesideTheRows = awaitFlag(firstRowBegun);
            stop = true;
        }
    });
    const QList<AppBookRef> books = newBooks(6);
    AppBooksImportOptions options;
    options.workers = 1;                             // one copy thread: book 5 is refused once 4 began
    options.batchSize = 6;
    options.copyRun = 1;                             // runs of three: books 0-2, then 3-5
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, &stop);

    EXPECT_TRUE(stoppedBesideTheRows);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(result.stored, books.mid(0, 5));
    EXPECT_FALSE(books.at(5)->existsInDB());
    EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), 5u);
    expectNothingLeftOf(QStringLiteral("Imported 006"));
}

// Two imports at once into one library, each on its own thread and its own
// connection, their batches copied in runs: every book is stored once, under
// an id of its own that its files' names carry, and nothing is left over.
TEST_F(BookImportPath, TwoImportsAtOnceGiveEveryBookAnIdOfItsOwn)
{
    constexpr int kEach = 24;
    QList<AppBookRef> sets[2];
    for (int s = 0; s < 2; ++s) {
        for (int i = 1; i <= kEach; ++i) {
            const QString file = source(QStringLiteral("set%1-%2.epub").arg(s).arg(i), importBytes(i));
            sets[s].append(makeBook({QStringLiteral("Set %1 Book %2").arg(s).arg(i), {QStringLiteral("Author %1").arg(i % 3)},
                                     "", "", -1, {file}}));
        }
    }
    AppBooksImportResult results[2];
    std::vector<std::thread> imports;
    for (int s = 0; s < 2; ++s) {
        imports.emplace_back([&, s] {
            AppBooksImportOptions options;
            options.workers = 2;
            options.batchSize = 8;
            options.copyRun = 2;
            AppBooksImport import(FolderItem(libraryPath()), options);
            results[s] = import.importBooks(sets[s], {}, nullptr);
        });
    }
    for (std::thread& import : imports)
        import.join();

    QSet<qint64> ids;
    const AppDatabaseRef reopened = openLibraryIn(libraryPath());
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(results[s].failures.isEmpty())
            << (results[s].failures.isEmpty() ? std::string() : results[s].failures.first().reason.toStdString());
        EXPECT_EQ(results[s].stored, sets[s]);
        for (const AppBookRef& book : std::as_const(sets[s])) {
            const qint64 id = book->resource()->id();
            ids.insert(id);
            const AppBookRef stored = reopened->bookByID(id);
            ASSERT_TRUE(stored) << id;
            EXPECT_EQ(stored->book()->title(), book->book()->title());
            const FolderItem file = AppBook::fileForFormat(stored->resourceFormat(), FolderItem(libraryPath()));
            ASSERT_TRUE(file.isFile()) << id;
            EXPECT_TRUE(file.name().contains(QStringLiteral("_%1.").arg(id))) << file.path().toStdString();
        }
    }
    EXPECT_EQ(ids.size(), 2 * kEach);
    EXPECT_EQ(reopened->countBooks(), quint32(2 * kEach));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// Another program stores a book while an import's ids are reserved ahead
// of their rows: its row takes SQLite's own choice, an id the import had
// reserved. The run whose id it took is copied again under ids taken inside
// the batch's transaction, and every book, the other program's too, keeps
// an id of its own that its files' names carry; nothing is left over.
TEST_F(BookImportPath, ABookAnotherProgramStoresMeanwhileTakesNoBookItsId)
{
    const QList<AppBookRef> books = newBooks(4);
    const AppDatabaseRef other = openLibraryIn(libraryPath()); // the other program's connection
    other->connection().sqlite()->setBusyTimeout(60);
    std::atomic_bool inserted{false};
    // As the second batch's copies begin (its ids reserved), on the copy
    // thread: the writer waits for that batch's run, so the row goes in
    // before the batch's transaction.
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int book) {
        if (step == AppBooksImport::Step::CopyingBook && book == 2 && !inserted.exchange(true))
            other->connection().sqlite()->execute(
                QStringLiteral("INSERT INTO resource (title) VALUES ('Another program''s book')"));
    });
    AppBooksImportOptions options;
    options.workers = 1;
    options.batchSize = 2;
    AppBooksImport import(db, options);
    const AppBooksImportResult result = import.importBooks(books, {}, nullptr);
    AppBooksImport::testOnlySetStepHook(nullptr);

    ASSERT_TRUE(inserted);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(result.stored, books);
    const AppDatabaseRef reopened = openLibraryIn(libraryPath());
    const QVariantList others = [&] {
        QVariantList ids;
        const auto rows = reopened->connection().sqlite()->select(
            QStringLiteral("SELECT id FROM resource WHERE title = 'Another program''s book'"));
        for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
            ids.append(rows->value(0));
        return ids;
    }();
    ASSERT_EQ(others.size(), 1);
    QSet<qint64> ids{others.first().toLongLong()};
    for (int i = 0; i < books.size(); ++i) {
        const qint64 id = books.at(i)->resource()->id();
        EXPECT_FALSE(ids.contains(id)) << id;
        ids.insert(id);
        const AppBookRef stored = reopened->bookByID(id);
        ASSERT_TRUE(stored) << id;
        EXPECT_EQ(stored->book()->title(), books.at(i)->book()->title());
        const FolderItem file = AppBook::fileForFormat(stored->resourceFormat(), FolderItem(libraryPath()));
        EXPECT_EQ(readFile(file.path()), importBytes(i + 1));
        EXPECT_TRUE(file.name().contains(QStringLiteral("_%1.").arg(id))) << file.path().toStdString();
    }
    EXPECT_EQ(reopened->countBooks(), 5u);
    EXPECT_TRUE(emptyFolders().isEmpty()) << emptyFolders().join(u' ').toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(BookImportPath, TrashesSourcesOnlyAfterTheCommit)
{
    const QList<AppBookRef> books = newBooks(2);
    const QString first = rootPath() + QStringLiteral("/sources/import-1.epub");
    bool presentBeforeCommit = false;
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step == AppBooksImport::Step::BeforeCommit)
            presentBeforeCommit = QFile::exists(first);
    });
    AppBooksImportOptions options;
    options.trashSources = true;
    const AppBooksImportResult result = run(books, options);
    EXPECT_EQ(result.stored.size(), 2);
    EXPECT_TRUE(presentBeforeCommit);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(QDir(trashFiles()).entryList(QDir::Files).size(), 2);
}

// A library that cannot take the books: each book fails by its name,
// saying in words why.
TEST_F(BookImportPath, AWriteThatFailsSaysWhyForEachBook)
{
    struct Row {
        const char* why;
        std::function<void()> make;                  // the library's state
        const char* unwritable;                      // a file of the library made unwritable, or none
        const char* reason;                          // "^0": the library folder
    };
    const auto damageTheBookTable = [this] {
        // The first page of the book table over-written with garbage.
        const AppDatabaseRef library = openLibraryIn(libraryPath());
        const auto connection = library->connection().sqlite();
        const auto root = connection->select(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'resource'"));
        const auto size = connection->select(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(root && !root->atEnd() && size && !size->atEnd());
        const qint64 page = root->value(0).toLongLong();
        const qint64 pageSize = size->value(0).toLongLong();
        connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QFile file(libraryPath() + QStringLiteral("/Folvane.fvl"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek((page - 1) * pageSize));
        file.write(QByteArray(int(pageSize), '\x5a'));
    };
    const Row rows[] = {
        {"its books' pages damaged", damageTheBookTable, nullptr,
         "The book could not be stored. The library's file is damaged."},
        {"its file read-only", [] {}, "Folvane.fvl",
         "The book could not be stored. The library cannot be written: it is read-only."},
        {"its folder gone", [this] { QDir(libraryPath()).removeRecursively(); }, nullptr,
         "The library folder “^0” is gone: it was moved, renamed or deleted."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        db.reset();
        QDir(libraryPath()).removeRecursively();
        openLibraryIn(libraryPath());
        r.make();
        std::optional<ScopedUnwritable> unwritable;
        if (r.unwritable) {
            unwritable.emplace(libraryPath() + u'/' + QLatin1String(r.unwritable));
            if (!unwritable->works())
                continue;                            // nothing can be made unwritable here
        }
        const QList<AppBookRef> books = newBooks(3);
        AppBooksImportOptions options;
        options.batchSize = 3;
        const AppBooksImportResult result = AppBooksImport(FolderItem(libraryPath()), options).importBooks(books, {}, nullptr);
        EXPECT_TRUE(result.stored.isEmpty());
        ASSERT_EQ(result.failures.size(), books.size());
        for (qsizetype i = 0; i < books.size(); ++i) {
            EXPECT_TRUE(result.failures.at(i).file.endsWith(QStringLiteral("import-%1.epub").arg(i + 1)))
                << result.failures.at(i).file.toStdString();
            EXPECT_EQ(result.failures.at(i).reason, QString::fromUtf8(r.reason).replace(QStringLiteral("^0"), libraryPath()));
        }
    }
}

TEST_F(BookImportPath, NoLibraryFailsEveryBook)
{
    AppBooksImport import(nullptr, {});
    const AppBooksImportResult result = import.importBooks(newBooks(2), {}, nullptr);
    EXPECT_TRUE(result.stored.isEmpty());
    EXPECT_EQ(result.failures.size(), 2);
    std::atomic_bool stop{true};
    AppBooksImport stopped(db, {});
    EXPECT_TRUE(stopped.importBooks(newBooks(1), {}, &stop).cancelled);
}

// Books given while the call runs are stored as they come: the first one is
// committed before the second is given (a batch takes what came, it waits
// only for its first book), and all of them in the order given.
TEST_F(BookImportPath, AFeedsBooksAreStoredAsTheyComeInTheirOrder)
{
    const QList<AppBookRef> books = newBooks(5);
    std::atomic_bool committed{false};
    AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
        if (step == AppBooksImport::Step::Committed)
            committed = true;
    });
    AppBooksImportFeed feed(books.size());
    bool firstStoredAlone = false;
    bool refusedPastItsMost = false;
    std::thread giving([&] {
        feed.give(books.first());
        firstStoredAlone = awaitFlag(committed);
        for (const AppBookRef& book : books.mid(1))
            feed.give(book);
        refusedPastItsMost = !feed.give(books.first());
        feed.end();
    });
    AppBooksImportOptions options;
    options.workers = 2;
    const AppBooksImportResult result = AppBooksImport(db, options).importBooks(feed, {}, nullptr);
    giving.join();

    EXPECT_TRUE(firstStoredAlone);
    EXPECT_TRUE(refusedPastItsMost);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.failures.isEmpty());
    ASSERT_EQ(result.stored, books);
    ASSERT_NO_FATAL_FAILURE(expectStoredInOrder(books));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A feed that ends before its most stores what came; a stop while the call
// waits for books ends it with the feed; an empty feed stores nothing; a
// library that cannot be opened fails every book given.
TEST_F(BookImportPath, AFeedEndsTheCallWithWhatItGave)
{
    struct Row {
        const char* why;
        int given;
        bool stopAfterFirst;
        bool library;
        int stored;
        int failures;
        bool cancelled;
    };
    const Row rows[] = {
        {"ended early", 2, false, true, 2, 0, false},
        {"stopped while waiting", 3, true, true, 1, 0, true},
        {"empty", 0, false, true, 0, 0, false},
        {"no library", 2, false, false, 0, 2, false},
    };
    int storedBefore = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QList<AppBookRef> books = newBooks(r.given);
        std::atomic_bool committed{false};
        AppBooksImport::testOnlySetStepHook([&](AppBooksImport::Step step, int) {
            if (step == AppBooksImport::Step::Committed)
                committed = true;
        });
        std::atomic_bool stop{false};
        AppBooksImportFeed feed(4);
        std::thread giving([&] {
            for (qsizetype i = 0; i < books.size(); ++i) {
                feed.give(books.at(i));
                if (i == 0 && r.stopAfterFirst) {
                    awaitFlag(committed);
                    stop = true;
                    break;
                }
            }
            feed.end();
        });
        AppBooksImportOptions options;
        options.workers = 2;
        const AppBooksImportResult result =
            AppBooksImport(r.library ? db : AppDatabaseRef(), options).importBooks(feed, {}, &stop);
        giving.join();
        AppBooksImport::testOnlySetStepHook(nullptr);
        EXPECT_EQ(result.stored, books.mid(0, r.stored));
        EXPECT_EQ(result.failures.size(), r.failures);
        EXPECT_EQ(result.cancelled, r.cancelled);
        storedBefore += r.stored;
        EXPECT_EQ(openLibraryIn(libraryPath())->countBooks(), quint32(storedBefore));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}
