#pragma once
// AppDatabaseTask: the worker thread of a library window's slow database
// work: opening the library, backing it up, optimising it, and every book
// list and search the window shows. One task runs at a time; the outcome
// comes back on the owning (event-loop) thread as Begin, then Finished (task,
// success, books) or Killed (task). No UpdateUI is sent.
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
//
// States: idle -> (performTask/load) running -> (last report delivered) idle,
// or straight on to the kept request.
//
// Threads: everything public belongs to the owning thread; only the run
// (onRun) is on the worker. Failures are the success flag of Finished and
// the status code of the thread's library (taskDatabase()->error()).

#include "core/ZNTGUIThread.h"
#include "library/AppDatabase.h"

#include <QMutex>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ZNTSQLiteDBConnector;

class AppDatabaseTask : public ZNTCoreThreadLib::ZNTGUIThread {
public:
    // Frozen: the window names tasks by these values.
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

    explicit AppDatabaseTask(QObject* parent = nullptr);
    ~AppDatabaseTask() override;                     // stops the run and waits for it

    // The task of a window key: "all", "ebooks", "pdfs", "comics", "texts",
    // "lastimport", "recentadditions", "listfavorites", "listremovable",
    // "listwished", "genre", "searchKey", "searchAdvancedQueryKey",
    // "searchStatus", "db_backup", "db_optimize" (letter case ignored); an
    // AppBookCollection or AppBookContributor by its class; none otherwise.
    static qint64 taskTypeForKey(const QVariant& key);

    // Opens the library of connector (a task 1 run); customName, when not
    // empty, becomes the library's custom name.
    void load(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName);
    // Runs task with param now, or keeps it for when the going run has
    // reported (rule 2). Parameters: task 2 a FolderItem; 14 and 18 a text;
    // 15 a text or a Pair (text, synopses); 16 an AppDatabase::AdvancedQuery;
    // 17 the status bits; 19 an AppBookContributor (objectVariant).
    void performTask(qint64 task, const QVariant& param);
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

    // The window's library; none before a load. The setters take effect only
    // while idle (between runs), like the Part's thread.
    AppDatabaseRef activeDB() const;
    void setActiveDB(const AppDatabaseRef& database);
    QVariant activeSearchParam() const;
    void setActiveSearchParam(const QVariant& param);
    AppDatabaseRef toDatabase() const { return activeDB(); }
    // The thread's own library on the same file, for its status; none until
    // a task has opened it. Read it only between runs.
    AppDatabaseRef taskDatabase() const;

    // Reports, on the owning thread; the hooks below call them.
    std::function<void(qint64 task)> taskBeginHandler;
    std::function<void(qint64 task, bool success, const BookList& books)> taskFinishedHandler;
    std::function<void(qint64 task)> taskKilledHandler;
    // The clean-up of empty book folders after a successful optimisation
    // (the application's booksFolderCleanup), run on the worker with the
    // thread's library; answers the number of folders removed. None: no
    // clean-up. Set it while idle.
    std::function<qint64(const AppDatabaseRef&)> booksFolderCleanup;

protected:
    void onRun() override;
    void onBegin() override;
    void onFinished() override;
    void onKilled() override;

    virtual void eventBegin(qint64 task);
    virtual void eventFinished(qint64 task, bool success, const BookList& books);
    virtual void eventKilled(qint64 task);

private:
    // One run: what it was asked and what it found. The worker writes the
    // results; the owning thread reads them once the run has reported (the
    // report queue's lock orders the two).
    struct Run {
        quint64 number = 0;
        qint64 task = none;
        QVariant param;
        AppDatabaseRef database;                     // the window's library when the run started
        bool success = false;
        BookList list;
        qint64 removedFolders = 0;
        AppDatabaseRef loaded;                       // task 1: the library it opened
        std::atomic<bool> ended{false};              // the run's work is over
    };

    void p_start(qint64 task, const QVariant& param);
    void p_startKept();
    void p_interrupt();                              // the own connection's running statement stops
    void p_runTask(Run& run);
    bool p_load(Run& run);
    AppDatabaseRef p_taskDatabase(const Run& run);  // worker: the own library, opened when needed
    BookList p_listFor(const Run& run, AppDatabase& library);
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
    std::optional<std::pair<qint64, QVariant>> mKept; // owning thread: the request waiting for it
    QVariant mIdleParam;                             // owning thread: set while idle
    BookList mList;
    bool mTaskSuccess = false;
    double mTaskExecTimeMS = 0;
    qint64 mBeginMicros = 0;
    qint64 mRemovedDBFoldersCount = 0;
};

Q_DECLARE_METATYPE(AppDatabase::AdvancedQuery)
