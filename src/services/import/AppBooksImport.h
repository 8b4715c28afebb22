#pragma once
// AppBooksImport: the one road by which books reach a library from outside,
// the storing step of the import job (AppImportJob), which reads the books
// and sets aside the likely duplicates first.
//
// What a call does, batch by batch (a batch: up to batchSize books, later ones
// up to largestBatch where it is larger):
//  1. The books' covers are made ready on a pool of threads, ahead of the
//     writer, and the books handed over in their order.
//  2. The writer opens one transaction on a connection of its own to the
//     library's file, stores the batch's books (their ids are needed for the
//     file names) while their files are copied into their book folders on
//     the pool, run by run as the runs' rows are stored (AppBookFiles, each
//     copy noted before it is made and written under a temporary name),
//     stores the changed format locations, and commits.
//  3. Only after the commit do the notes go and the sources get released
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
// thread, after each book stored or failed. stop is read before each book's
// row and before its copies; a book is begun once its copies are: the books
// begun are finished whole, and the call ends with the books stored in their
// order up to the first one not begun (a row stored without its copies is
// taken back); a later one that a parallel copy had begun is taken out again.
// One call at a time per object.
//
// Failures: a book that cannot be read, copied or stored is listed in
// failures with the reason; the others go on. A library that cannot be
// opened fails every book.

#include "core/FolderItem.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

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
    // Within a batch the files are copied run by run, each run as soon as
    // its rows are stored, beside the writer storing the next: runs of half
    // the batch, but of at least copyRun books (a small batch goes whole).
    // Each run costs a note and a flush of its own.
    int copyRun = 32;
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

    // ---- Test seam: called at the steps a kill may fall between: a batch
    // read and staged, its files copied and formats stored but not
    // committed, committed but the notes not yet gone (on the writer
    // thread); and as each book is begun, with the book's position in the
    // call rather than the batch's number: its row (StoringBook, on the
    // writer thread), its copies (CopyingBook, on a copy thread).
    enum class Step { Staged, StoringBook, CopyingBook, BeforeCommit, Committed };
    using StepHook = std::function<void(Step step, int batchOrBook)>;
    static void testOnlySetStepHook(StepHook hook);

private:
    const FolderItem mLibraryFolder;
    const AppBooksImportOptions mOptions;
};
