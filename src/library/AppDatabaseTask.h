#pragma once
// AppDatabaseTask: the worker thread of a library window's slow database
// work: opening the library, backing it up, optimising it, and every book
// list and search the window shows. One task runs at a time; the outcome
// comes back on the owning (event-loop) thread as Begin, then Finished (an
// Outcome: task, success, books, status code and message) or Killed (task).
// The run hands its results over as its one typed report (Done), just before
// its Finished: nothing the worker wrote is read from a shared place.
//
// Requests: one small struct per kind of task, holding what that task needs
// (performTask(ShelfBooks{Shelf::Favorites}), performTask(BooksOfGenre{"SF"})).
// Each answers its frozen task code (taskType), which the reports carry.
//
// Connections: the window's library is activeDB(). The tasks never use its
// connection: the thread keeps an AppDatabase of its own on the same file
// (WAL lets it read while the window writes), opened on the worker at the
// first task that needs it and again when activeDB() changes. A load opens
// the window's library on the worker, before the window holds it.
//
// Rules this class keeps:
//  1. Every run reports Begin and then exactly one Finished or Killed, with
//     the task type of that run; the reports of one run are all delivered
//     before the next run starts, so they never clear or change its state.
//  2. A request made while a run is going (from its start until its last
//     report is delivered) is kept, the newest replacing an older one, and
//     starts once that run's report has been delivered. Nothing is dropped.
//  3. kill() is prompt: it stops the running statement (sqlite3_interrupt
//     on the thread's own connection) and the run ends at its next safe
//     point with Killed. A backup or an optimisation is never killed.
//  4. The list Finished hands out (and listOfBooks() returns) is a value:
//     no later run or kill changes it.
//  5. The books Finished hands out belong to the window's library (the run's
//     activeDB()): every record the thread's own connection read is bound
//     to it before the report, so the window never reaches the worker's
//     connection through a book, and the books outlive the thread.
//  6. The whole list and a quick search are read as ids first: a list of
//     at least listAsIDsFrom books is answered as its ids alone (no book is
//     made; the window makes the books of the rows it shows), a shorter
//     one as its books, in the same order.
//
// States: idle -> (performTask/load) running -> (last report delivered) idle,
// or straight on to the kept request.
//
// Threads: everything public belongs to the owning thread; only the run
// (onRun) is on the worker. Failures are the Outcome of Finished: success
// false with the status code and message of what failed.

#include "core/FolderItem.h"
#include "core/ZNTTypedGUIThread.h"
#include "database/generic/SQLiteConnectionRef.h"
#include "library/AdvancedSearchQuery.h"
#include "library/AppDatabaseRef.h"
#include "library/AppLibraryStatus.h"
#include "library/LibrarySortKeyJob.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookContributor.h"

#include <QDateTime>
#include <QMutex>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class ZNTSQLiteDBConnector;

// The final report of a run that was not killed (AppDatabaseTask::Outcome).
struct AppDatabaseTaskOutcome {
    qint64 task = 0;                                 // the request's task code
    bool success = false;
    QList<AppBookRef> books;                         // list tasks: the books found (rule 5); else empty
    std::vector<qint64> libraryIDs;                  // BookListIDs::of each book, read on the worker
    // A long list answered as ids (rule 6): the ids of its books in the
    // list's order, books and libraryIDs then empty.
    std::vector<qint64> ids;
    bool answeredAsIDs = false;
    AppLibraryStatus::Code status = AppLibraryStatus::Fine; // on failure: its status (Fine: none known)
    QString message;                                 // on failure: what failed, for the log and the dialog
    qint64 removedFolders = 0;                       // optimisation: empty book folders removed
    std::optional<QDateTime> backupDate;             // backup: the date it stored in the library's settings
    FolderItem backupFolder;                         // backup: the folder it was made in, stored there too
};

// The run's report to the owning thread: its work is over.
struct AppDatabaseTaskDone {
    AppDatabaseTaskOutcome outcome;
    AppDatabaseRef loaded;                           // LoadLibrary: the library it opened
    bool sortKeysStale = false;                      // LoadLibrary: its sort keys are to be made anew
    // The outcome's ids on their way to the owning thread, which copies the
    // report once as it takes it: shared there, moved back into the outcome.
    std::shared_ptr<std::vector<qint64>> heldIDs;
};
// A load's report while it settles the work a closed program left in the
// library (libraryOpened): how much of it is done, in the notes' entries.
struct AppDatabaseTaskRecovering {
    qint64 done = 0;
    qint64 total = 0;
};
using AppDatabaseTaskReport = std::variant<AppDatabaseTaskDone, AppDatabaseTaskRecovering>;

class AppDatabaseTask : public ZNTCoreThreadLib::ZNTTypedGUIThread<AppDatabaseTaskReport> {
public:
    // Frozen: the reports carry these values, and the window tells tasks apart by them.
    enum dbTaskTypes : qint64 {
        none = 0,
        loadLibrary = 1,
        backupLibrary = 2,
        optimizeLibrary = 3,
        allBooks = 4,
        eBooks = 5,
        pdfDocuments = 6,
        comicBooks = 7,
        textDocuments = 8,
        lastImport = 9,
        recentAdditions = 10,
        favoriteBooks = 11,
        removableBooks = 12,
        wishedBooks = 13,
        booksOfGenre = 14,
        quickSearch = 15,
        advancedSearch = 16,
        booksWithStatus = 17,
        booksInCollection = 18,
        booksOfContributor = 19,
        noQuery = 20,
    };
    using BookList = QList<AppBookRef>;

    // --- Requests, one per kind of task
    // The fixed lists of the side bar; their values are their task codes.
    enum class Shelf : qint64 {
        AllBooks = allBooks,                         // every book, by sort title
        EBooks = eBooks,                             // the four kinds, by sort title descending
        PDFDocuments = pdfDocuments,
        ComicBooks = comicBooks,
        TextDocuments = textDocuments,
        LastImport = lastImport,                     // added since the library's last import
        RecentAdditions = recentAdditions,           // added in the last two days
        Favorites = favoriteBooks,                   // status bits 16, 8, 32
        Removable = removableBooks,
        Wished = wishedBooks,
    };
    struct NoTask {};                                // 0: runs nothing; Finished without success
    // Lists at least this long are answered as ids (rule 6).
    static constexpr qint64 kListAsIDsFrom = 1000;
    // How long this thread's connections wait for another connection's write.
    static constexpr qint64 kBusyTimeoutSeconds = 10;

    struct LoadLibrary {                             // 1
        std::shared_ptr<ZNTSQLiteDBConnector> connector; // none: fails
        QString customName;                          // empty: the stored name stays
    };
    struct BackupLibrary {                           // 2
        FolderItem destination;                      // a writable folder; none fails
    };
    struct OptimizeLibrary {};                       // 3: then the books' folders are cleaned up
    struct ShelfBooks {                              // 4 to 13
        Shelf shelf = Shelf::AllBooks;
    };
    struct BooksOfGenre {                            // 14: an empty genre runs no query
        QString genre;
    };
    struct QuickSearch {                             // 15: the search field (QuickSearchQuery)
        QString text;                                // empty: no books
        bool withDescriptions = false;               // also search the books' descriptions
    };
    struct AdvancedSearch {                          // 16: without conditions, no books
        AdvancedSearchQuery query;
    };
    struct BooksWithStatus {                         // 17: books carrying every bit (0: all books)
        qint64 flags = 0;
    };
    struct BooksInCollection {                       // 18: the first collection of that exact title
        QString title;                               // empty: no query
    };
    struct BooksOfContributor {                      // 19: in the contributor's role
        AppBookContributorRef contributor;           // none: no query
    };
    struct NoQuery {};                               // 20: runs nothing; succeeds with no books
    using Request = std::variant<NoTask, LoadLibrary, BackupLibrary, OptimizeLibrary, ShelfBooks, BooksOfGenre,
                                 QuickSearch, AdvancedSearch, BooksWithStatus, BooksInCollection,
                                 BooksOfContributor, NoQuery>;

    using Outcome = AppDatabaseTaskOutcome;
    using Done = AppDatabaseTaskDone;
    using Recovering = AppDatabaseTaskRecovering;
    using Report = AppDatabaseTaskReport;

    explicit AppDatabaseTask(QObject* parent = nullptr);
    ~AppDatabaseTask() override;                     // stops the run and waits for it

    // The task code of a request.
    static qint64 taskType(const Request& request);

    // Opens the library of connector (LoadLibrary); customName, when not
    // empty, becomes the library's custom name. The library is held first
    // (LibraryHold, kept by the library opened): one that another program
    // holds is not opened (AppLibraryStatus::HeldElsewhere, the message
    // naming the holder).
    void load(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName);
    // Runs request now, or keeps it for when the going run has reported
    // (rule 2).
    void performTask(const Request& request);
    // Stops the running task (rule 3) and reports Killed for it; when idle,
    // reports Killed with type 0. Does nothing during a backup or an
    // optimisation, or for a run that has already ended and reports
    // Finished. A kept request is not touched. Called through the base too.
    void kill() override;

    qint64 activeTask() const;                       // the running task; 0 when idle
    bool taskFailed() const { return !mTaskSuccess; } // of the last reported run
    BookList listOfBooks() const { return mList; }   // of the last Finished; emptied by kill()
    double executionTime() const { return mTaskExecTimeMS; } // ms from Begin to Finished of the last run
    qint64 lastFoldersDeletionCount() const { return mRemovedDBFoldersCount; }

    // The window's library; none before a load. The setter takes effect only
    // while idle (between runs): a run reads what it was started with.
    AppDatabaseRef activeDB() const;
    void setActiveDB(const AppDatabaseRef& database);
    // The request of the running task; NoTask when idle.
    Request activeSearchParam() const;
    AppDatabaseRef toDatabase() const { return activeDB(); }
    // The thread's own library on the same file, for its status; none until
    // a task has opened it. Read it only between runs.
    AppDatabaseRef taskDatabase() const;

    // Reports, on the owning thread; the hooks below call them.
    std::function<void(qint64 task)> taskBeginHandler;
    std::function<void(const Outcome& outcome)> taskFinishedHandler;
    std::function<void(qint64 task)> taskKilledHandler;
    // The clean-up of empty book folders after a successful optimisation
    // (the application's booksFolderCleanup), run on the worker with the
    // thread's library; answers the number of folders removed. None: no
    // clean-up. Set it while idle.
    std::function<qint64(const AppDatabaseRef&)> booksFolderCleanup;
    // Run on the worker with a library just opened, before the load is
    // reported (the application's recovery of interrupted copies), with a
    // call that tells how far it is (done of total), as a Recovering report:
    // the window shows itself and the progress. The call answers false once
    // the run is asked to stop (a close, a quit): the recovery then stops
    // between two entries and the load ends Killed. Set it while idle.
    using RecoveryProgress = std::function<bool(qint64 done, qint64 total)>;
    std::function<void(const AppDatabaseRef&, const RecoveryProgress&)> libraryOpened;
    // The Recovering reports, on the owning thread.
    std::function<void(qint64 done, qint64 total)> taskRecoveringHandler;
    // Rule 6's length (0: every list read as ids is answered as ids). Set it
    // while idle.
    qint64 listAsIDsFrom = kListAsIDsFrom;

protected:
    void onRun() override;
    void onBegin() override;
    void onReport(const Report& report) override;
    void onFinished() override;
    void onKilled() override;

    virtual void eventBegin(qint64 task);
    virtual void eventFinished(const Outcome& outcome);
    virtual void eventKilled(qint64 task);

private:
    // One run: what it was asked (written by the owning thread before the
    // run starts) and what it found (its Done report, kept by the owning
    // thread until its Finished).
    struct Run {
        quint64 number = 0;
        Request request;
        qint64 task = none;                          // taskType(request)
        AppDatabaseRef database;                     // the window's library when the run started
        std::atomic<bool> ended{false};              // the run's work is over
        std::optional<Done> done;                    // owning thread: the run's report
    };

    void p_start(const Request& request);
    void p_startKept();
    void p_interrupt();                              // the own connection's running statement stops
    void p_runTask(const Run& run, Done& done);
    void p_load(const LoadLibrary& request, Done& done);
    // The outcome's failure: status and message of library, or the given ones.
    static void pp_fail(Outcome& outcome, AppLibraryStatus::Code status, const QString& message);
    static void pp_failWith(Outcome& outcome, const AppDatabase& library, const QString& what);
    AppDatabaseRef p_taskDatabase(const Run& run);  // worker: the own library, opened when needed
    BookList p_listFor(const Request& request, AppDatabase& library);
    // The ids of request's list, for the lists read as ids (rule 6); none
    // for the others.
    static std::optional<std::vector<qint64>> p_idsFor(const Request& request, AppDatabase& library);
    std::shared_ptr<Run> p_reportedRun();            // the run of the report being delivered

    // Written by the owning thread only while no run is going (so the
    // worker reads them without a lock): the library and the run to do.
    AppDatabaseRef mLoadedDB;
    std::shared_ptr<Run> mWorkerRun;
    AppDatabaseRef mWorkerDB;                        // guarded by mLock
    ZNTDatabaseLib::SQLiteConnectionRef mInterruptible; // guarded by mLock: mWorkerDB's connection
    mutable QMutex mLock;
    // Interrupts the killed run's connection again and again until it ends:
    // an interrupt that comes before a statement starts is lost otherwise.
    QTimer mInterruptTimer;

    std::shared_ptr<Run> mCurrent;                   // owning thread: the run going, until its last report
    std::optional<Request> mKept;                   // owning thread: the request waiting for it
    BookList mList;
    bool mTaskSuccess = false;
    double mTaskExecTimeMS = 0;
    qint64 mBeginMicros = 0;
    qint64 mRemovedDBFoldersCount = 0;
    // Makes the loaded library's sort keys anew when its load found them
    // stale; handed over to the application (stopped, not awaited) when
    // another takes its place or this task goes.
    LibrarySortKeyJob* mSortKeys = nullptr;
};
