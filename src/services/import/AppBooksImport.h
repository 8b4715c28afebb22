#pragma once
// AppBooksImport: the one road by which books reach a library from outside,
// the storing step of the import job (AppImportJob), which reads the books
// and sets aside the likely duplicates first.
//
// What a call does, batch by batch (a batch: up to batchSize books, later ones
// up to largestBatch where it is larger):
//  1. The books' covers are made ready on a pool of threads, ahead of the
//     copies, and the books handed over in their order.
//  2. A copy stage (a thread of its own and the copy pool) takes the books
//     batch by batch and run by run: it reserves the run's ids ahead of
//     their rows (LibraryBookIDs: a book's folder and file names carry its
//     id) and copies the run's files into their book folders (AppBookFiles,
//     each copy noted before it is made and written under a temporary name).
//  3. The writer, on a connection of its own to the library's file, opens
//     one transaction per batch and stores each run's books under their ids
//     once the run's copies are made, their rows naming their copies, while
//     the copy stage makes the next run's (the next batch's too, as this one
//     commits); then it commits. A run whose ids a row of another program
//     took meanwhile (checked inside the transaction) has its copies made
//     again under ids taken there.
//  4. Only after the commit do the notes go and the sources get released
//     (trashSources). A book whose copy or store failed is taken out of the
//     batch before the commit, its copies undone: it fails alone.
// Every book is therefore whole or absent, also after a kill (SIGKILL) at any
// point: SQLite rolls an unfinished transaction back, and the library's
// recovery (AppBookFiles::recoverInterruptedCopies, run when it opens)
// deletes what the notes name that no stored format owns.
//
// Threads: construct anywhere the library's folder may be read (the thread
// of the library's connection, or give the folder); importBooks runs on the
// caller's worker thread (a ZNTGUIThread's run, never the interface thread:
// it waits on the disk and the database) and blocks until done. The writer
// never touches the caller's connection. progress is called on that worker
// thread, after each book stored or failed. stop is read before each run's
// copies and before each book's: a book is begun once its copies are, and
// the books begun are finished whole (the copies run at most three runs
// ahead of the rows); the call ends with the books stored in their order up to the
// first one not begun, and a later one that a parallel copy had begun is
// taken out again. Without copies (copyFiles false) stop is read before each
// book's row instead: the books stored up to it stay.
// One call at a time per object.
//
// The library is held (LibraryHold) for the whole call: a library that
// another program holds fails every book, in words naming that program.
//
// Failures: a book that cannot be read, copied or stored is listed in
// failures with the reason; the others go on. A library that cannot be
// opened fails every book.

#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

struct AppBooksImportOptions {
    bool copyFiles = true;                           // false: the books keep naming their files where they are
    bool trashSources = false;                       // copied sources go to the trash after the commit
    int workers = 0;                                 // 0: the ideal thread count
    int batchSize = 128;                             // books per transaction
    // More than batchSize: each batch after the first holds twice the books
    // of the one before, up to this many. A batch's flushes and commit cost
    // the same whatever its size, so a long import pays them fewer times,
    // while its first books are still stored soon.
    int largestBatch = 0;
    // Within a batch the files are copied run by run, each run's rows
    // stored as soon as its copies are made, beside the copies of the next:
    // runs of half the batch, but of at least copyRun books (a small batch
    // goes whole) and of at most 64 (or copyRun, when larger). Each run
    // costs a note and a flush of its own.
    int copyRun = 32;
    // Books given without their covers' bytes get them here, on the call's
    // own copy thread, one at a time in their order, a window ahead of the
    // copies (before anything of the call reads the book): a call of
    // thousands of books holds only the window's covers. With it, a stored
    // book's cover bytes go again once its batch is committed (the library
    // holds the stored cover and asks for the file's when it wants it).
    std::function<void(const AppBookRef& book)> fillCover;
};

struct AppBooksImportFailure {
    QString file;                                    // the book's first file, else its title
    QString reason;
};

struct AppBooksImportResult {
    QList<AppBookRef> stored;                        // in the order given
    QList<AppBooksImportFailure> failures;
    QDateTime importStarted;
    bool cancelled = false;
};

// Books handed to a call while it runs (each as its download ends): give()
// them in their order from any thread, then end() (also after a stop). The
// call gathers each batch from the books given by then (and, while its
// writer is still busy with the batches before, from those that come
// meanwhile), waiting for its first, so that what came is stored while
// more come; it returns once the feed ended and what was given is stored.
// At most `most` books are taken (the call's tables are made for that
// many): give() refuses more, and any after end().
class AppBooksImportFeed {
public:
    explicit AppBooksImportFeed(qsizetype most) : mMost(qMax<qsizetype>(0, most)) {}
    bool give(AppBookRef book);
    void end();

private:
    friend class AppBooksImport;
    bool waitFor(qsizetype position);                // given (true), or the feed ended before it
    bool has(qsizetype position);                    // given by now
    AppBookRef at(qsizetype position);

    const qsizetype mMost;
    std::mutex mLock;
    std::condition_variable mMore;
    QList<AppBookRef> mBooks;                        // guarded by mLock
    bool mEnded = false;                             // guarded by mLock
};

class AppBooksImport {
public:
    // Remembers the library's folder; the writing connection is opened by
    // each import call, on its thread.
    AppBooksImport(const AppDatabaseRef& library, AppBooksImportOptions options);
    AppBooksImport(const FolderItem& libraryFolder, AppBooksImportOptions options);
    AppBooksImport(const AppBooksImport&) = delete;
    AppBooksImport& operator=(const AppBooksImport&) = delete;

    using Progress = std::function<void(int done, int total, const QString& title)>; // the running (worker) thread

    // Valid books not stored in any library; their formats name files
    // outside the library. A book that is none, not valid or stored already
    // fails ("Not a book that can be imported").
    AppBooksImportResult importBooks(const QList<AppBookRef>& books, const Progress& progress,
                                     const std::atomic_bool* stop);
    // The same for count books made as the call reaches them: bookAt is
    // asked for each position once, in order, on the call's copy thread, a
    // window ahead of the copies (and again, for every position, only when
    // the library takes no book); with stored given, each stored book is
    // handed to it after its batch's commit, on the calling thread, and not
    // kept (the result's stored stays empty). What the call holds is then
    // the window's books, not every one.
    // Books still to come (a feed; count is then the most that may come):
    // waitFor(position) waits until bookAt may be asked for position (false:
    // it never will, and no later one either), ready(position) says whether
    // it may be now. Each batch waits for its first book only and ends at
    // the first not ready once the writer took every run handed over, so
    // that what came is stored while more come. Without them every
    // position below count may be asked at once.
    struct Source {
        qsizetype count = 0;
        std::function<AppBookRef(qsizetype position)> bookAt;
        std::function<void(qsizetype position, const AppBookRef& book)> stored;
        std::function<bool(qsizetype position)> waitFor;
        std::function<bool(qsizetype position)> ready;
    };
    AppBooksImportResult importBooks(const Source& source, const Progress& progress, const std::atomic_bool* stop);
    // The same for books given to feed while it runs, stored in the order
    // given (result.stored, failures as above; progress's total is feed's
    // most).
    AppBooksImportResult importBooks(AppBooksImportFeed& feed, const Progress& progress, const std::atomic_bool* stop);

    // ---- Test seam: called at the steps a kill may fall between: a batch
    // read and its transaction about to open, its rows stored but not
    // committed, committed but the notes not yet gone (on the writer
    // thread); and as each book is begun, with the book's position in the
    // call rather than the batch's number: its row (StoringBook, on the
    // writer thread), its copies (CopyingBook, on a copy thread); and as the
    // writer takes a run whose copies are made (RunCopied, the position of
    // the run's first book), before its rows.
    enum class Step { Staged, StoringBook, CopyingBook, BeforeCommit, Committed, RunCopied };
    using StepHook = std::function<void(Step step, int batchOrBook)>;
    static void testOnlySetStepHook(StepHook hook);

private:
    const FolderItem mLibraryFolder;
    const AppBooksImportOptions mOptions;
};
