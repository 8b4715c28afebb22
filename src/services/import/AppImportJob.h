#pragma once
// AppImportJob: one import into a library, from reading the books to the
// notice that they arrived. The import pane, the duplicates manager and a
// drop on the library window each start one and show its progress; what
// follows the run is the same for all of them and happens here, once.
//
// A run, on the job's worker (a ZNTTypedGUIThread of its own):
//  1. Reading: staged items become books on a pool (an item never read is
//     read first; one that gives no book is a failure "No book could be made
//     from it"), or books already built are taken as given, or the starter's
//     own read makes them (a drop).
//     A read in parts (readInParts: downloads) runs on a thread of its own
//     and gives its books one by one as they are made; the worker takes
//     what was given so far as one part, sets aside its possible duplicates
//     (2) and hands the rest to the road's one call (3), which stores them
//     while the read goes on, then the next part, in the order given. A
//     stop then hands nothing more: the books stored are still a first run
//     of those handed, each whole.
//  2. Set aside (checkDuplicates): a book the library may already hold
//     (AppDatabase::checkBookForPossibleDuplicates, asked on read-only
//     connections of the job's own, only for titles that some stored title
//     contains) is not stored: it goes to the outcome's setAside with the
//     stored books that check found for it, for the duplicates manager.
//     Reports: Checking when the check starts, then every tenth of a second
//     while it runs, and once more when every book was checked.
//  3. Storing: the rest go the one import road (AppBooksImport) in the
//     order given, each book whole or not at all. Reports: Storing once with
//     the number of books going in, then BookDone per book stored or failed
//     (a read in parts: Storing per part, BookDone counting from the first).
// Staged items are taken kSlice at a time (the starter's list, or the
// session's rows read by id): steps 1 and 2 run slice by slice over every
// item, keeping only the set-aside books and the positions going in; step
// 3 makes those books again as the road reaches them, in one call of the
// road (a slice read ahead of it, the first slice's books kept from step
// 1), and keeps only the ids of those stored. What a run holds is a few
// slices' books, not every one, whatever the number of items; the check
// still sees the library as it was before the first store. (A stand-in's
// store gets a slice of books per call.)
// A stop (stop()) is taken after the book being stored: the books stored
// are a first run of those going in, in their order; a stop while reading
// stores nothing.
//
// Then, on the owning thread, in this order:
//  a. when a book was stored: the library's import date becomes the time
//     before the first store (set on the library's own settings, so every
//     holder sees it; the file "info.plist" written on a worker), and
//     "importBooks" is posted once (sender the library, data the stored
//     books' ids, qint64, in their order: whoever shows them reads them from
//     the library, as for any list);
//  b. endedHandler gets the outcome: the starter's own presentation (its
//     progress, the duplicates manager for setAside, its rows);
//  c. the failures, when there are any, are reported once (failureMessage,
//     each book's "file: reason" as the explanation).
//
// States: Idle -(start)-> Running -(the run returns)-> Ending -(c done)->
// Idle. isRunning() is true only while Running. A job that goes while
// Running (its destructor, finishNow) stops the run, waits for it and does
// a and c at once, without the starter's handlers; release() instead lets
// the run go on to its end without the starter.
//
// Threads: everything here on the owning (event-loop) thread; the reading,
// the checks and the storing on the worker and its pools. The request's
// books and items belong to the job from start() until its end; the books
// it made and stored are let go when the run returns (the outcome names the
// stored ones by id). Qt owns the job through its parent.

#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "core/ZNTTypedGUIThread.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "services/import/AppBooksImport.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <variant>

class DBResourceForImport;
using DBResourceForImportRef = std::shared_ptr<DBResourceForImport>;

class AppImportJob : public QObject {
    Q_OBJECT
public:
    // ---- Reports, in posting order, on the owning thread.
    struct Checking {                                // the duplicate check under way
        qint64 done = 0;                             // the books checked so far
        qint64 total = 0;                            // the books read
    };
    struct Storing {                                 // reading and the set-aside done
        qint64 books = 0;                            // the books going in
        bool copying = false;                        // their files are copied into the library
    };
    struct BookDone {                                // a book stored, or failed
        QString title;
        qint64 done = 0;
        qint64 total = 0;
    };
    using Report = std::variant<Checking, Storing, BookDone>;

    // The storing step: AppBooksImport's road by default; a stand-in in tests.
    // Runs on the worker; progress is called there.
    using Store = std::function<AppBooksImportResult(const AppDatabaseRef& library, const AppBooksImportOptions& options,
                                                     const QList<AppBookRef>& books,
                                                     const AppBooksImport::Progress& progress,
                                                     const std::atomic_bool* stop)>;

    struct Request {
        AppDatabaseRef library;                      // receives the books; the notice's sender
        // What is read, the first that is given: staged items (copies the
        // job may change), staged items by id (read with readItems), books
        // already built, or the starter's own read (on the worker; it may
        // open connections of its own).
        QList<DBResourceForImportRef> items;
        // The ids in the order given; readItems answers items for some of
        // them, on the worker, fresh ones the job may change (those it does
        // not answer give no book). Asked a slice at a time, twice for the
        // books going in (see above).
        QList<qint64> itemIds;
        std::function<QList<DBResourceForImportRef>(const QList<qint64>& ids)> readItems;
        QList<AppBookRef> books;
        std::function<QList<AppBookRef>()> read;
        // Or the starter's read in parts: gives each book, in order, as it
        // is made, and returns once no more come; stop is the job's (a
        // read that looks at it ends sooner when the job goes).
        // It goes the road's way (the store set by setStore serves the
        // others), in one call fed as the parts come.
        using Give = std::function<void(AppBookRef book)>;
        std::function<void(const Give& give, const std::atomic_bool& stop)> readInParts;
        qsizetype readInPartsAtMost = 0;             // the most books it gives; more fail
        // What read (or readInParts) could not make (a download that
        // failed), asked on the worker after it; listed first among the
        // failures.
        std::function<QList<AppBooksImportFailure>()> readFailures;
        AppBooksImportOptions options = defaultOptions();
        bool checkDuplicates = true;
        // Where "importBooks" goes (none: not posted); it outlives the job.
        ZNTCoreNotificationLib::ZNTNotificationCenter* notices = nullptr;
        QString failureMessage;                      // the failure report's message, localised by the starter
        QString reporter;                            // the failure report's sender
    };

    struct Outcome {
        QList<qint64> stored;                        // the stored books' ids, in the order given
        QList<qsizetype> storedAt;                   // each stored book's position in the input
        QList<Pair> setAside;                        // (book, QVariantList of the stored books like it), in input order
        QList<qsizetype> setAsideAt;
        QList<AppBooksImportFailure> failures;       // the books not made first, then the road's
        QDateTime importStarted;                     // the time before the first store; none when nothing went in
        bool stopped = false;
    };

    // The options every starter begins from: the first batch kept small,
    // since the progress moves at each commit; the later ones grow, so that
    // a long import pays for its flushes and commits fewer times.
    static AppBooksImportOptions defaultOptions();
    // Staged items read, checked and stored per this many.
    static constexpr qsizetype kSlice = 1024;

    explicit AppImportJob(QObject* parent = nullptr);
    ~AppImportJob() override;                        // while Running: as finishNow()

    // Starts a run; false (nothing started) unless Idle or without a library.
    bool start(Request request);
    // Asks the run to stop after the book being stored.
    void stop();
    bool isRunning() const { return mState == State::Running; }
    bool isIdle() const { return mState == State::Idle; }

    // The owner goes: the run stops after the book being stored, is awaited,
    // and what was stored is recorded and announced here and now (a); the
    // failures are reported from the event loop (c); the handlers are not
    // called. Nothing while not Running.
    void finishNow();
    // The owner goes and the run goes on to its end without it: the handlers
    // are dropped, the application owns the job, which deletes itself once
    // ended. A job not Running is deleted later at once.
    void release();
    // Every job released to the application that still runs ends now, as
    // finishNow() ends it, and goes. The application calls it as it quits,
    // while the centres its jobs post to and the settings writer that
    // records their import date still stand (a job left to the end of the
    // application object would meet neither).
    static void finishReleased();

    // "file: reason", one a line per failure, as the report lists them.
    static QStringList failureLines(const QList<AppBooksImportFailure>& failures);

    // Replaces the storing step (tests); the road's by default.
    void setStore(Store store) { mStore = std::move(store); }
    // Called on a checking thread before each book of a duplicate check
    // (its position among the books read); none: nothing is called.
    using CheckHook = std::function<void(qsizetype book)>;
    static void testOnlySetCheckHook(CheckHook hook);
    // The slice of staged items for the runs started from here on (tests);
    // 0: kSlice.
    static void testOnlySetSliceSize(qsizetype size);

    std::function<void(const Report&)> reportHandler;
    std::function<void(const Outcome&)> endedHandler;

private:
    enum class State { Idle, Running, Ending };
    struct Run;

    void p_run(Run& run);                            // worker
    void p_runItems(Run& run);                       // worker: the staged items, a slice at a time
    void p_runInParts(Run& run);                     // worker: a read in parts
    void p_runEnded();                               // owning thread: the thread's Finished or Killed
    void p_record(const Run& run);                   // a
    static void p_reportFailures(const Run& run);    // c

    State mState = State::Idle;
    std::shared_ptr<Run> mRun;                       // the current run; written by the worker while Running
    Store mStore;
    bool mReleased = false;
    ZNTCoreThreadLib::ZNTTypedGUIThread<Report>* mThread = nullptr;
};
