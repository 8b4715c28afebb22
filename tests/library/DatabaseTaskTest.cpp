// The database task thread: loading, every request on the worker, kill and
// the kept request, and the lists its reports hand out (owned by the
// window's library, not by the worker's connection).
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "core/Variant.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabaseTask.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Records every report and the thread each run ran on.
class RecordingTask : public AppDatabaseTask {
public:
    // One handler call, kept in order of arrival. The fields with defaults come last, so the Begin
    // and Killed handlers can leave them off; the Finished handler fills every one.
    struct Report {
        char kind;                                   // 'B', 'F', 'K'
        qint64 task;
        bool success;
        BookList books;
        // Read inside the handler, since by the time a test looks, the next request may already
        // have changed it.
        qint64 activeTaskThen;                       // activeTask() when the report came
        AppLibraryStatus::Code status = AppLibraryStatus::Fine;
        QString message;
        std::vector<qint64> ids = {};                // a list answered as ids
        bool asIDs = false;
    };
    QList<Report> reports;
    // Written on the thread that runs the task and read by the test's thread, hence atomic. A test
    // sets it back to null before a request to be sure that the value it reads comes from that
    // run.
    std::atomic<QThread*> runThread{nullptr};

    // The handlers append to a list that has no lock, so they rely on being called on the thread
    // that also reads the list; the waits below spin that thread's event loop to let the reports
    // in.
    RecordingTask()
    {
        taskBeginHandler = [this](qint64 task) { reports.append({'B', task, false, {}, activeTask(), AppLibraryStatus::Fine, {}}); };
        taskFinishedHandler = [this](const Outcome& outcome) {
            reports.append({'F', outcome.task, outcome.success, outcome.books, activeTask(), outcome.status,
                            outcome.message, outcome.ids, outcome.answeredAsIDs});
        };
        taskKilledHandler = [this](qint64 task) { reports.append({'K', task, false, {}, activeTask(), AppLibraryStatus::Fine, {}}); };
    }

    // Spins the event loop until count terminal reports have come.
    bool waitForEnds(int count, int ms = 20000)
    {
        // The count is a running total since reports was last cleared, not the number of new ends,
        // so a test that sends a second request must wait for 2. More ends than asked for also
        // satisfy the wait; a test that must rule out a surplus compares ends() afterwards.
        QDeadlineTimer deadline(ms);
        while (ends() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // One more pass, for events that were posted while the loop was sleeping or as its
        // condition turned false.
        QCoreApplication::processEvents();
        return ends() >= count;
    }
    // Any Begin in the list satisfies this, even one from an earlier request, so the list must
    // hold none when the awaited request is sent; loadInto() clears it for that reason.
    bool waitForBegin(int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (std::none_of(reports.begin(), reports.end(), [](const Report& r) { return r.kind == 'B'; })
               && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !deadline.hasExpired();
    }
    // Finished and Killed count alike: each request ends in one or the other, so a killed run
    // moves the total on just as a completed one does.
    int ends() const
    {
        return int(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.kind != 'B'; }));
    }
    // The newest Finished or Killed report, skipping a Begin that came after it. The list must not
    // be empty. The reference points into the list, so take it afresh after waiting for another
    // report, as an append may move the elements.
    const Report& lastEnd() const
    {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->kind != 'B')
                return *it;
        return reports.last();
    }

protected:
    void onRun() override
    {
        // Noted before the base class does the work, so the thread is already known when the run's
        // end is reported. The base call must stay: it is what carries out the request.
        runThread = QThread::currentThread();
        AppDatabaseTask::onRun();
    }
};

using Task = AppDatabaseTask;
using Shelf = AppDatabaseTask::Shelf;

// The ids of a list, for comparing with literal ones. A null book becomes -1, so a hole in the
// list shows up as a mismatch instead of a crash. Sorting is for lists whose order is not under
// test; pass false to check the order as well.
QList<qint64> idsOf(const AppDatabaseTask::BookList& books, bool sorted = true)
{
    QList<qint64> ids;
    for (const AppBookRef& book : books)
        ids.append(book ? book->resource()->id() : -1);
    if (sorted)
        std::sort(ids.begin(), ids.end());
    return ids;
}

// The tests share this one small library and compare results with literal ids, so a change to a
// book here changes the expected lists below. Writes go through the fixture's own db, while the
// task under test opens the same folder for itself.
class DatabaseTask : public LibraryFolderTest {
protected:
    // Four books stored through the program's writes (ids 1 to 4); books 3
    // and 4 were added ten days ago, 1 and 2 now; the last import was five
    // days ago.
    void SetUp() override
    {
        // The base class comes first, because the steps below already write through db.
        LibraryFolderTest::SetUp();
        const QList<AppBookRef> books = {
            BookBuilder("Alpha").genre("SF").status(AppBook::Favorite).rating(5).date(QDate(1984, 1, 2))
                .authors({"Ann Writer"}).format("epub").build(),
            BookBuilder("Beta").genre("SF").status(AppBook::Removable).rating(7).date(QDate(1990, 1, 1))
                .series("Saga", 1).format("txt").build(),
            BookBuilder("Gamma").genre("History").status(AppBook::Wished).rating(2).date(QDate(2001, 1, 1))
                .series("Saga", 2).format("cbz").build(),
            BookBuilder("Delta").genre("History").status(AppBook::Favorite | AppBook::Finished).rating(9)
                .date(QDate(1984, 10, 10)).publisher("Ann Writer").format("pdf").build(),
        };
        // Set before the books are stored, so that the type is written with the book; the comics
        // shelf is expected to answer with this book, 3.
        books[2]->book()->setType(QStringLiteral("comic"));
        ASSERT_TRUE(storeBooks(*db, books));
        // The tables below name books by number, so storing must have given out 1 to 4 in this
        // order.
        for (qsizetype i = 0; i < books.size(); ++i)
            ASSERT_EQ(books[i]->resource()->id(), i + 1);
        // History rows are keyed by table name and id, as in 'resource|3'. With additions ten days
        // back and the import set to five days back, books 3 and 4 fall before the import and 1
        // and 2 after it, so both the last import and the recent additions answer {1, 2}.
        exec(QStringLiteral("UPDATE dbobject_history SET creationDate=? WHERE objID IN ('resource|3','resource|4')"),
             {QDateTime::currentDateTime().addDays(-10).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
        // Ann Writer is an author of Alpha and the publisher of Delta, yet must be a single
        // contributor row: the test by role depends on one id standing in two roles.
        const QVariantList writer = column(QStringLiteral("SELECT id FROM contributor WHERE name='Ann Writer'"));
        ASSERT_EQ(writer.size(), 1);
        writerID = writer.first().toLongLong();
        db->dbSettings()->setLastImportDate(QDateTime::currentDateTime().addDays(-5));
        // Without the write the date would stay in this object, and the task, which reads the
        // library through connections of its own, would not see it.
        ASSERT_TRUE(db->dbSettings()->write());
    }

    qint64 writerID = 0;

    // A thread that has loaded the library of this test's folder.
    void loadInto(RecordingTask& task, const QString& name = QString())
    {
        task.load(AppDatabase::libraryConnector(FolderItem(folder())), name);
        ASSERT_TRUE(task.waitForEnds(1));
        ASSERT_EQ(task.lastEnd().kind, 'F');
        ASSERT_EQ(task.lastEnd().task, AppDatabaseTask::loadLibrary);
        ASSERT_TRUE(task.lastEnd().success);
        // Forgets the load's own reports, so that a test counts its ends from 1 and finds the
        // Begin of its first request at reports[0].
        task.reports.clear();
    }

    // The "ebooks" task runs until it is interrupted.
    void makeEBooksEndless()
    {
        // The view is replaced under the same name and with the same columns, so the task's query
        // for e-books still fits it. A count is never below 0, so the view yields no row, but
        // SQLite has to finish the counting to find that out. Both tests that use this call it
        // before the task loads the library.
        exec(QStringLiteral("DROP VIEW EBookResources"));
        // Counting to a billion streams (no memory) and takes minutes.
        exec(QStringLiteral("CREATE VIEW EBookResources AS SELECT resource.* FROM resource WHERE (WITH RECURSIVE "
                            "c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<1000000000) SELECT count(*) FROM c) < 0"));
    }
};

// Two libraries stand on one folder: activeDB() for the window and taskDatabase() for the worker.
// They must differ both as objects and in their SQLite connections while naming the same path.
TEST_F(DatabaseTask, LoadOpensTheLibraryAndAConnectionOfItsOwn)
{
    RecordingTask task;
    loadInto(task, QStringLiteral("My Books"));
    const AppDatabaseRef window = task.activeDB();
    ASSERT_TRUE(window && window->isValid());
    EXPECT_EQ(window->dbSettings()->customName(), QStringLiteral("My Books"));
    EXPECT_EQ(task.toDatabase(), window);
    EXPECT_EQ(task.activeTask(), 0);
    EXPECT_TRUE(std::holds_alternative<Task::NoTask>(task.activeSearchParam()));

    // The worker's library is looked at after a first request has been through it; the load alone
    // is not taken as proof that it is there.
    task.performTask(Task::ShelfBooks{Shelf::AllBooks});
    ASSERT_TRUE(task.waitForEnds(1));
    const AppDatabaseRef own = task.taskDatabase();
    ASSERT_TRUE(own && own->isValid());
    EXPECT_NE(own, window);
    EXPECT_NE(own->connection().sqlite(), window->connection().sqlite());
    EXPECT_EQ(own->source().value<FolderItem>().path(), window->source().value<FolderItem>().path());
    EXPECT_GE(task.executionTime(), 0.0);
}

// The same task goes from a failed load, through a request without a library, to a load that
// succeeds. Its reports are never cleared in between, so the waits ask for 1, 2 and 3 ends.
TEST_F(DatabaseTask, LoadFailures)
{
    RecordingTask task;
    // A missing connector has to end in an ordinary Finished report with a status and a message,
    // so that a waiting window is not left without an answer.
    task.performTask(Task::LoadLibrary{nullptr, QStringLiteral("x")});
    ASSERT_TRUE(task.waitForEnds(1));
    EXPECT_EQ(task.lastEnd().kind, 'F');
    EXPECT_FALSE(task.lastEnd().success);
    EXPECT_EQ(task.lastEnd().status, AppLibraryStatus::NotOpen);
    EXPECT_FALSE(task.lastEnd().message.isEmpty());
    EXPECT_FALSE(task.activeDB());
    EXPECT_TRUE(task.taskFailed());

    // Without a library every task fails at once.
    task.performTask(Task::ShelfBooks{Shelf::AllBooks});
    ASSERT_TRUE(task.waitForEnds(2));
    EXPECT_FALSE(task.lastEnd().success);
    EXPECT_EQ(task.lastEnd().status, AppLibraryStatus::NotOpen);
    EXPECT_TRUE(task.lastEnd().books.isEmpty());

    // A connector without a name loads, keeping the stored name.
    const QString stored = db->dbSettings()->customName();
    task.performTask(Task::LoadLibrary{AppDatabase::libraryConnector(FolderItem(folder())), QString()});
    ASSERT_TRUE(task.waitForEnds(3));
    EXPECT_TRUE(task.lastEnd().success);
    ASSERT_TRUE(task.activeDB());
    EXPECT_EQ(task.activeDB()->dbSettings()->customName(), stored);
    // The failures before this load must leave no status or message behind in its report.
    EXPECT_EQ(task.lastEnd().status, AppLibraryStatus::Fine);
    EXPECT_TRUE(task.lastEnd().message.isEmpty());
}

TEST_F(DatabaseTask, EveryRequestReturnsItsBooksOnTheWorker)
{
    RecordingTask task;
    loadInto(task);
    auto contributor = std::make_shared<AppBookContributor>(std::make_shared<DBContributor>());
    // Only the id and the role are filled in, so the books must be found by these and not by a
    // name. The id alone would fit Alpha and Delta; the role "pbl" leaves Delta, book 4.
    contributor->contributor()->setId(writerID);
    contributor->role = QStringLiteral("pbl");
    AppDatabase::AdvancedQuery advanced;
    advanced.conditions = {{QStringLiteral("resource"), QStringLiteral("genre"), QString(), QStringLiteral("stringtype"),
                            AppDatabase::AdvancedQuery::Operator::Is, QStringLiteral("History")}};

    // The column does not exist. The request still finishes as a success with the status Fine and
    // an empty list, which the row that uses it shares with the rows for empty text.
    AppDatabase::AdvancedQuery sagaOrNothing;          // a query that cannot be built: no books
    sagaOrNothing.conditions = {{QStringLiteral("resource"), QStringLiteral("nosuchcolumn"), QString(),
                                 QStringLiteral("stringtype"), AppDatabase::AdvancedQuery::Operator::Is,
                                 QStringLiteral("Saga")}};

    struct Row {
        const char* why;
        Task::Request request;
        qint64 task;
        QList<qint64> ids;
        bool ordered;                                // the ids in this order
    };
    // By sort, the four books come as Alpha, Beta, Delta, Gamma, hence {1, 2, 4, 3} and, for
    // History alone, {4, 3}. The search for "ann writer" ignores case and finds her both as author
    // (1) and as publisher (4); "1984" finds the same two books by their dates.
    const Row rows[] = {
        {"all, by sort", Task::ShelfBooks{Shelf::AllBooks}, Task::allBooks, {1, 2, 4, 3}, true},
        {"e-books, sort descending", Task::ShelfBooks{Shelf::EBooks}, Task::eBooks, {1}, true},
        {"pdfs", Task::ShelfBooks{Shelf::PDFDocuments}, Task::pdfDocuments, {4}, true},
        {"comics", Task::ShelfBooks{Shelf::ComicBooks}, Task::comicBooks, {3}, true},
        {"texts", Task::ShelfBooks{Shelf::TextDocuments}, Task::textDocuments, {2}, true},
        {"since the last import", Task::ShelfBooks{Shelf::LastImport}, Task::lastImport, {1, 2}, false},
        {"recent additions", Task::ShelfBooks{Shelf::RecentAdditions}, Task::recentAdditions, {1, 2}, false},
        {"favourites", Task::ShelfBooks{Shelf::Favorites}, Task::favoriteBooks, {1, 4}, false},
        {"removable", Task::ShelfBooks{Shelf::Removable}, Task::removableBooks, {2}, false},
        {"wished", Task::ShelfBooks{Shelf::Wished}, Task::wishedBooks, {3}, false},
        {"genre", Task::BooksOfGenre{QStringLiteral("History")}, Task::booksOfGenre, {4, 3}, true},
        {"genre without text", Task::BooksOfGenre{}, Task::booksOfGenre, {}, false},
        {"search field text", Task::QuickSearch{QStringLiteral("ann writer")}, Task::quickSearch, {1, 4}, false},
        {"search field with synopses", Task::QuickSearch{QStringLiteral("1984"), true},
         Task::quickSearch, {1, 4}, false},
        {"search field empty text", Task::QuickSearch{}, Task::quickSearch, {}, false},
        {"advanced query", Task::AdvancedSearch{advanced}, Task::advancedSearch, {3, 4}, false},
        {"advanced query that cannot be built is refused",
         Task::AdvancedSearch{sagaOrNothing}, Task::advancedSearch, {}, false},
        {"advanced query without conditions", Task::AdvancedSearch{}, Task::advancedSearch, {}, false},
        {"status bits", Task::BooksWithStatus{16 | 4}, Task::booksWithStatus, {4}, false},
        {"status none: every book", Task::BooksWithStatus{}, Task::booksWithStatus, {1, 2, 3, 4}, false},
        {"collection by title", Task::BooksInCollection{QStringLiteral("Saga")}, Task::booksInCollection, {2, 3}, true},
        {"collection without title", Task::BooksInCollection{}, Task::booksInCollection, {}, false},
        {"contributor in its role", Task::BooksOfContributor{contributor}, Task::booksOfContributor, {4}, false},
        {"no contributor", Task::BooksOfContributor{}, Task::booksOfContributor, {}, false},
        {"no query", Task::NoQuery{}, Task::noQuery, {}, false},
        {"no task", Task::NoTask{}, Task::none, {}, false},
    };
    int ends = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_EQ(Task::taskType(r.request), r.task);
        // Cleared while the worker is idle, since the thread left by the previous row would
        // otherwise pass for this row's.
        task.runThread = nullptr;
        task.performTask(r.request);
        ASSERT_TRUE(task.waitForEnds(++ends));
        const auto& end = task.lastEnd();
        EXPECT_EQ(end.kind, 'F');
        EXPECT_EQ(end.task, r.task);
        // NoTask is the one request here that ends without success, and even then with the status
        // Fine. It still goes through the worker, as the thread checks below apply to it too.
        EXPECT_EQ(end.success, r.task != Task::none);
        EXPECT_EQ(end.status, AppLibraryStatus::Fine);
        EXPECT_EQ(idsOf(end.books, !r.ordered), r.ids);
        EXPECT_EQ(end.activeTaskThen, 0);                            // idle again when Finished comes
        EXPECT_NE(task.runThread.load(), nullptr);
        EXPECT_NE(task.runThread.load(), QThread::currentThread());
    }
}

// Each request runs twice, first answering with books and then with the row's limit, and the two
// answers must name the same books in the same order.
TEST_F(DatabaseTask, LongWholeListsAndSearchesAnswerTheIDsOfTheirBooksInTheirOrder)
{
    RecordingTask task;
    loadInto(task);
    struct Row {
        const char* why;
        Task::Request request;
        qint64 asIDsFrom;
        bool asIDs;
    };
    // The limit is inclusive: the four books come as ids from a limit of 4 and as books at 5, and
    // the two found by "ann writer" turn at 2 and 3 in the same way. An empty search can also
    // answer as ids, so the asIDs flag, not an empty list, tells the two forms apart. Favorites
    // ignores the limit even at 0.
    const Row rows[] = {
        {"all, long", Task::ShelfBooks{Shelf::AllBooks}, 4, true},
        {"all, short", Task::ShelfBooks{Shelf::AllBooks}, 5, false},
        {"search, long", Task::QuickSearch{QStringLiteral("ann writer")}, 2, true},
        {"search, short", Task::QuickSearch{QStringLiteral("ann writer")}, 3, false},
        {"search with synopses, long", Task::QuickSearch{QStringLiteral("1984"), true}, 0, true},
        {"empty search", Task::QuickSearch{}, 0, true},
        {"a list without an id read", Task::ShelfBooks{Shelf::Favorites}, 0, false},
    };
    int ends = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The old road: the list's books.
        task.listAsIDsFrom = std::numeric_limits<qint64>::max();
        task.performTask(r.request);
        ASSERT_TRUE(task.waitForEnds(++ends));
        // Left unsorted, because the order of the ids is part of what is compared.
        const QList<qint64> books = idsOf(task.lastEnd().books, false);
        EXPECT_FALSE(task.lastEnd().asIDs);

        // Changed between runs, after the previous end has been reported, so no run is under way
        // while the limit moves.
        task.listAsIDsFrom = r.asIDsFrom;
        task.performTask(r.request);
        ASSERT_TRUE(task.waitForEnds(++ends));
        const auto& end = task.lastEnd();
        EXPECT_TRUE(end.success);
        EXPECT_EQ(end.asIDs, r.asIDs);
        if (r.asIDs) {
            EXPECT_TRUE(end.books.isEmpty());
            EXPECT_EQ(QList<qint64>(end.ids.cbegin(), end.ids.cend()), books);
        } else {
            EXPECT_TRUE(end.ids.empty());
            EXPECT_EQ(idsOf(end.books, false), books);
        }
    }
}

// The new request is sent straight after kill(), before the Killed report has been taken in, so
// that the late report of the old task meets a new one already set.
TEST_F(DatabaseTask, KillStopsTheRunningQueryAndTheNextRequestRuns)
{
    makeEBooksEndless();
    RecordingTask task;
    loadInto(task);
    task.performTask(Task::ShelfBooks{Shelf::EBooks});
    ASSERT_TRUE(task.waitForBegin());
    QThread::msleep(100);                    // the query is running now (nothing tells it is under way in SQLite)
    QElapsedTimer clock;
    clock.start();
    task.kill();
    task.performTask(Task::ShelfBooks{Shelf::Favorites});
    ASSERT_TRUE(task.waitForEnds(2));
    // The full count would take minutes, so five seconds for both the stop and the next request
    // can be met only if the query was really interrupted.
    EXPECT_LT(clock.elapsed(), 5000);
    // The exact sequence is Begin and Killed for the e-books, then Begin and Finished for the
    // favourites; the killed run must not report a Finished as well.
    ASSERT_EQ(task.reports.size(), 4);
    EXPECT_EQ(task.reports[1].kind, 'K');
    EXPECT_EQ(task.reports[1].task, AppDatabaseTask::eBooks);
    EXPECT_EQ(task.reports[2].kind, 'B');
    EXPECT_EQ(task.reports[2].task, AppDatabaseTask::favoriteBooks);
    EXPECT_EQ(task.reports[2].activeTaskThen, AppDatabaseTask::favoriteBooks); // not cleared by the old Killed
    EXPECT_EQ(task.reports[3].kind, 'F');
    EXPECT_EQ(task.reports[3].task, AppDatabaseTask::favoriteBooks);
    EXPECT_TRUE(task.reports[3].success);
    EXPECT_EQ(idsOf(task.reports[3].books), (QList<qint64>{1, 4}));
}

TEST_F(DatabaseTask, AStatusLeftByAnEarlierRunFailsNoLaterRun)
{
    // A query killed while it walked its rows leaves SQLite's "interrupted"
    // on the worker's library; a later run reads on, whichever road it
    // takes (the ids alone read nothing through the statement that would
    // set the status anew).
    RecordingTask task;
    loadInto(task);
    // A first run, so that the worker has a library whose status can be set below.
    task.performTask(Task::ShelfBooks{Shelf::AllBooks});
    ASSERT_TRUE(task.waitForEnds(1));
    const AppDatabaseRef worker = task.taskDatabase();
    ASSERT_TRUE(worker);
    constexpr auto kInterrupted = AppLibraryStatus::codeOf(9);          // SQLITE_INTERRUPT
    struct Row {
        const char* why;
        Task::Request request;
        qint64 asIDsFrom;
        QList<qint64> books;                                        // in the list's order
    };
    // A limit of 0 takes the road of ids where the request has one, and 1000 is far above four
    // books, so that the same whole list is also read as books. Favorites answers with books
    // despite its 0.
    const Row rows[] = {
        {"the whole list as ids", Task::ShelfBooks{Shelf::AllBooks}, 0, {1, 2, 4, 3}},
        {"a quick search as ids", Task::QuickSearch{QStringLiteral("alpha")}, 0, {1}},
        {"the whole list as books", Task::ShelfBooks{Shelf::AllBooks}, 1000, {1, 2, 4, 3}},
        {"a list of books", Task::ShelfBooks{Shelf::Favorites}, 0, {1, 4}},
    };
    int ends = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Puts the leftover status in place by hand, before every row, since a run that succeeds
        // clears it. The worker is idle here, its last end having been reported.
        worker->connection().setStatus(kInterrupted);
        task.listAsIDsFrom = r.asIDsFrom;
        task.performTask(r.request);
        ASSERT_TRUE(task.waitForEnds(++ends));
        const auto& end = task.lastEnd();
        EXPECT_TRUE(end.success);
        EXPECT_EQ(end.status, AppLibraryStatus::Fine);
        EXPECT_TRUE(end.message.isEmpty()) << qPrintable(end.message);
        // Brings either form of answer to one list of ids, with the order kept.
        const QList<qint64> found = end.asIDs ? QList<qint64>(end.ids.cbegin(), end.ids.cend()) : idsOf(end.books, false);
        EXPECT_EQ(found, r.books);
    }
}

// There is room for one waiting request: the genre replaces the wished books, which are never run.
// kill() ends the running task but leaves the waiting request, which then starts by itself.
TEST_F(DatabaseTask, RequestsWhileRunningAreKeptTheNewestWins)
{
    makeEBooksEndless();
    RecordingTask task;
    loadInto(task);
    task.performTask(Task::ShelfBooks{Shelf::EBooks});
    ASSERT_TRUE(task.waitForBegin());
    task.performTask(Task::ShelfBooks{Shelf::Wished});
    task.performTask(Task::BooksOfGenre{QStringLiteral("SF")});
    EXPECT_EQ(task.activeTask(), AppDatabaseTask::eBooks);          // the running task is untouched
    task.kill();
    ASSERT_TRUE(task.waitForEnds(2));
    // Gives a stray third report the chance to come in before the count is compared exactly;
    // waitForEnds() by itself would accept a surplus.
    QCoreApplication::processEvents();
    ASSERT_EQ(task.ends(), 2);
    EXPECT_EQ(task.reports[1].kind, 'K');
    EXPECT_EQ(task.lastEnd().task, AppDatabaseTask::booksOfGenre);
    EXPECT_EQ(idsOf(task.lastEnd().books, false), (QList<qint64>{1, 2}));
}

// Neither kill() may have an effect: the first meets the backup, the second comes when the
// optimisation is already waiting and must not drop it. Both have to end as Finished.
TEST_F(DatabaseTask, BackupAndOptimisationAreNotKilled)
{
    RecordingTask task;
    loadInto(task);
    qint64 cleanups = 0;
    // Answers 3 only when it is given a library, so the deletion count of 3 checked below shows
    // both that the library was passed and that the result was kept.
    task.booksFolderCleanup = [&](const AppDatabaseRef& library) { ++cleanups; return library ? 3 : 0; };
    QTemporaryDir backups;
    task.performTask(Task::BackupLibrary{FolderItem(backups.path())});
    task.kill();                                                     // no effect
    task.performTask(Task::OptimizeLibrary{});         // kept, runs next
    task.kill();
    ASSERT_TRUE(task.waitForEnds(2));
    EXPECT_EQ(task.reports[1].kind, 'F');
    EXPECT_EQ(task.reports[1].task, AppDatabaseTask::backupLibrary);
    EXPECT_TRUE(task.reports[1].success);
    // The backup makes one folder of its own inside the chosen one.
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(task.lastEnd().task, AppDatabaseTask::optimizeLibrary);
    EXPECT_TRUE(task.lastEnd().success);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(task.lastFoldersDeletionCount(), 3);

    // A backup needs a folder.
    task.performTask(Task::BackupLibrary{});
    ASSERT_TRUE(task.waitForEnds(3));
    EXPECT_FALSE(task.lastEnd().success);
    EXPECT_EQ(task.lastEnd().status, AppLibraryStatus::BackupFolderMissing);
    EXPECT_FALSE(task.lastEnd().message.isEmpty());
}

// A kill() with nothing running is still answered, by a Killed report with task 0, and it empties
// the task's current list. A caller that waits for an end therefore gets one in either case.
TEST_F(DatabaseTask, KillWhenIdleReportsNoTaskAndFinishedListsStayAsTheyWere)
{
    RecordingTask task;
    loadInto(task);
    task.performTask(Task::ShelfBooks{Shelf::AllBooks});
    ASSERT_TRUE(task.waitForEnds(1));
    // A copy, not a reference: the task's own list is emptied by the kill and refilled by the next
    // request, and this one must keep its four books through both.
    const AppDatabaseTask::BookList first = task.lastEnd().books;
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(task.listOfBooks().size(), 4);

    task.kill();
    ASSERT_TRUE(task.waitForEnds(2));
    EXPECT_EQ(task.lastEnd().kind, 'K');
    EXPECT_EQ(task.lastEnd().task, 0);
    EXPECT_TRUE(task.listOfBooks().isEmpty());

    task.performTask(Task::ShelfBooks{Shelf::Wished});
    ASSERT_TRUE(task.waitForEnds(3));
    EXPECT_EQ(task.listOfBooks().size(), 1);
    EXPECT_EQ(idsOf(first, false), (QList<qint64>{1, 2, 4, 3}));   // the handed-out list is unchanged
}

TEST_F(DatabaseTask, BooksHandedOutBelongToTheWindowsLibraryAndOutliveTheTask)
{
    // Alpha's cover, stored as the program stores one: a row of "pictures".
    QImage cover(12, 16, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    cover.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && cover.save(&buffer, "PNG"));
    exec(QStringLiteral("INSERT INTO pictures (id, picture) VALUES (77, ?)"), {png});
    // Book 1 refers to the picture by its id, 77, which is how the cover is found again further
    // down.
    exec(QStringLiteral("UPDATE resource SET pictureID=77 WHERE id=1"));

    AppDatabaseRef window;
    // A weak pointer, because a strong one would itself keep the worker's library alive and the
    // check after the block could not succeed. The window's library is held strongly, as the books
    // go on reading through it.
    std::weak_ptr<AppDatabase> worker;
    AppDatabaseTask::BookList books;
    {
        // The inner block ends the task's life; only the window's library and the books are
        // carried out of it.
        RecordingTask task;
        loadInto(task);
        window = task.activeDB();
        task.performTask(Task::ShelfBooks{Shelf::AllBooks});
        ASSERT_TRUE(task.waitForEnds(1));
        ASSERT_TRUE(task.lastEnd().success);
        books = task.lastEnd().books;
        worker = task.taskDatabase();
        ASSERT_FALSE(worker.expired());
        ASSERT_NE(worker.lock(), window);
    }
    // The task has ended with its thread and connection: no book holds on to them.
    EXPECT_TRUE(worker.expired());
    ASSERT_EQ(idsOf(books, false), (QList<qint64>{1, 2, 4, 3}));
    for (const AppBookRef& book : books)
        EXPECT_EQ(book->resource()->owner(), window);

    // Read on this (the interface) thread, through the window's library.
    const AppBookRef alpha = books.first();
    ASSERT_TRUE(alpha->isBasic());
    EXPECT_EQ(alpha->ownerDBRootFolder().path(), window->rootFolder().path());
    // The size is that of the image stored above, so the cover was really read from the library
    // after the worker's connection had gone.
    EXPECT_EQ(alpha->imageForCover().size(), QSize(12, 16));
    // The lists hand out basic books; this reads the rest, such as the formats, and the full book
    // and its records must again belong to the window's library.
    const AppBookRef full = AppBook::bookExtendedInfo(alpha);
    ASSERT_TRUE(full && !full->isBasic());
    EXPECT_EQ(full->resource()->owner(), window);
    const AppBook::FormatList formats = full->availableFormats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats.first()->format(), QStringLiteral("epub"));
    EXPECT_EQ(formats.first()->owner(), window);
}

TEST_F(DatabaseTask, AdoptedBooksKeepEveryRecordInTheAdoptingLibrary)
{
    // A full book read on another connection, as a worker reads it.
    const AppDatabaseRef other = reopen();
    // Read by id, the book comes with its full records, so there is more to hand over than the one
    // row that a basic book of a list carries.
    const AppBookRef beta = other->bookByID(2);
    ASSERT_TRUE(beta && !beta->isBasic());
    ASSERT_EQ(beta->resource()->owner(), other);

    // The null entry must be passed over without harm, and the book is changed in place: beta
    // itself has the new owner afterwards.
    db->adoptBooks({beta, nullptr});
    EXPECT_EQ(beta->resource()->owner(), db);
    ASSERT_TRUE(beta->resource()->objectHistory());
    EXPECT_EQ(beta->resource()->objectHistory()->owner(), db);
    // Asserted first, since the loop below would pass without checking anything if there were no
    // format.
    ASSERT_FALSE(beta->availableFormats().isEmpty());
    for (const DBResourceFormatRef& format : beta->availableFormats())
        EXPECT_EQ(format->owner(), db);
    for (const DBAnnotationsRef& annotation : beta->annotations())
        EXPECT_EQ(annotation->owner(), db);
    for (const DBReviewsRef& review : beta->availableReviews())
        EXPECT_EQ(review->owner(), db);
}

} // namespace
