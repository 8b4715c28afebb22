// AppBooksImport: books into a library, batch by batch (see the header).
#include "services/import/AppBooksImport.h"

#include "library/AppDatabase.h"
#include "library/AppLibraryStatus.h"

#include "base/AppPreference.h"
#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabaseCovers.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryBookIDs.h"

#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace {
QMutex gImportHookLock;
AppBooksImport::StepHook gImportStepHook; // guarded by gImportHookLock

void importStep(AppBooksImport::Step step, int batch)
{
    AppBooksImport::StepHook hook;
    {
        QMutexLocker lock(&gImportHookLock);
        hook = gImportStepHook;
    }
    if (hook)
        hook(step, batch);
}

QString titleOf(const AppBookRef& book)
{
    return book && book->book() ? book->book()->title() : QString();
}

QString nameOf(const AppBookRef& book)
{
    if (!book)
        return {};
    for (const DBResourceFormatRef& format : book->availableFormats()) {
        const FolderItem file = AppBook::fileForFormat(format, FolderItem());
        if (!file.isNull())
            return file.path();
    }
    return titleOf(book);
}

bool stopped(const std::atomic_bool* stop)
{
    return stop && stop->load();
}

} // namespace

AppBooksImport::AppBooksImport(const AppDatabaseRef& library, AppBooksImportOptions options)
    : AppBooksImport(library ? library->rootFolder() : FolderItem(), options)
{
}

AppBooksImport::AppBooksImport(const FolderItem& libraryFolder, AppBooksImportOptions options)
    : mLibraryFolder(libraryFolder), mOptions(options)
{
}

void AppBooksImport::testOnlySetStepHook(StepHook hook)
{
    QMutexLocker lock(&gImportHookLock);
    gImportStepHook = std::move(hook);
}

namespace {

using Progress = AppBooksImport::Progress;
using Range = LibraryBookIDs::Range;

// How long a batch waits for another writer of the library.
constexpr int kWriterBusySeconds = 120;
// How many runs the copies may be ahead of the rows (two of them being
// copied): each waits for the writer with its books' files made, and a
// stop finishes the books they began.
constexpr size_t kRunsAhead = 3;
// The books of a run, at most (unless copyRun asks for more): the copies
// made ahead of a stop are finished, so a run bounds the stop's wait.
constexpr qsizetype kLargestRun = 64;

// The writer's connection to the library. Each book it adds takes the id
// reserved for it (ids), when it has one. While halt is set, it is asked
// before each book of an array store is begun; once it answers true, that
// book and the later ones are passed over (not stored, their ids unset).
class Writer : public AppDatabase {
public:
    QList<AppBookRef> updateBooks(QList<AppBookRef>& books) override
    {
        std::lock_guard lock(mConnectionLock);
        return AppDatabase::updateBooks(books);
    }
    // The books, in their order, in one frame (no frame of each book's own:
    // each would copy the pages it touches first); when one of them cannot
    // be stored, none is, and each is stored alone instead (before which
    // again is called), so that it fails alone.
    void storeRun(const QList<AppBookRef>& books, const std::function<void()>& again)
    {
        {
            std::lock_guard lock(mConnectionLock);
            if (books.isEmpty() || updateBooksAsOne(books))
                return;
        }
        again();
        QList<AppBookRef> lastFirst(books.crbegin(), books.crend());
        updateBooks(lastFirst);
    }
    bool updateBooks(const AppBookRef& book) override
    {
        if (halt && halt())
            return false;
        const bool stored = AppDatabase::updateBooks(book);
        if (!stored)
            notStored.insert(book.get(), status());
        return stored;
    }
    // A book whose cover is no JPEG of its own asks its library for the
    // stored picture while its metadata files are written, on a copy thread:
    // not while rows are being stored on the connection.
    QImage imageByID(qint64 pictureID) const override
    {
        if (pictureID <= 0)
            return {};                               // no stored picture: nothing to ask
        std::lock_guard lock(mConnectionLock);
        return AppDatabase::imageByID(pictureID);
    }
    std::function<bool()> halt;
    QHash<const AppBook*, qint64> ids;               // the ids reserved for the books being stored
    QHash<const AppBook*, AppLibraryStatus::Code> notStored; // the status each book that could not be stored left

protected:
    qint64 p_newBookID(const AppBookRef& book) override
    {
        const qint64 reserved = ids.value(book.get());
        return reserved > 0 ? reserved : AppDatabase::p_newBookID(book);
    }

private:
    mutable std::mutex mConnectionLock;              // the connection, while copies run beside the rows
};

// Where a book's copies stand (by its place in its run).
enum Start : char { NotAsked, Begun, Refused };

// One run of a batch's books, as the copy stage hands it to the writer: its
// ids reserved, its books' files made (a book's copies begun or refused).
// The runs of a batch share its pending copies, settled after its commit.
struct PreparedRun {
    int batch = 0;
    bool firstOfBatch = false;
    bool lastOfBatch = false;
    QList<std::pair<qsizetype, AppBookRef>> invalid; // the batch's books that cannot be imported (its first run)
    QList<std::pair<qsizetype, AppBookRef>> books;   // position in the call, book
    Range ids;                                       // the books' ids, in order
    std::vector<Start> starts;                       // by place
    QList<bool> copied;                              // by place
    QStringList messages;                            // what the copies reported
    std::shared_ptr<AppBookFiles::PendingCopies> pending;
    bool end = false;                                // no run follows
    bool stopped = false;                            // with end: a stop ended the runs
};

// The runs between the copy stage and the writer, in order, each with the
// promise that its copies are made (two runs are copied at once, so that
// one's note, flushes and renames wait on the disk beside the other's
// writing). The copy stage waits while kRunsAhead runs are waiting.
class RunQueue {
public:
    struct Slot {
        std::shared_ptr<PreparedRun> run;
        std::shared_future<void> copied;
    };
    void push(Slot slot)
    {
        std::unique_lock lock(mLock);
        mRoom.wait(lock, [this] { return mSlots.size() < kRunsAhead; });
        mSlots.push_back(std::move(slot));
        mReady.notify_all();
    }
    // Whether the writer took every run handed over.
    bool taken()
    {
        const std::lock_guard lock(mLock);
        return mSlots.empty();
    }
    // The next run, once its copies are made.
    std::shared_ptr<PreparedRun> pop()
    {
        Slot slot;
        {
            std::unique_lock lock(mLock);
            mReady.wait(lock, [this] { return !mSlots.empty(); });
            slot = std::move(mSlots.front());
            mSlots.pop_front();
            mRoom.notify_all();
        }
        slot.copied.wait();
        return slot.run;
    }

private:
    std::mutex mLock;
    std::condition_variable mReady;
    std::condition_variable mRoom;
    std::deque<Slot> mSlots;                         // guarded by mLock
};

// One call's state: the writer's connection, the copy pool and the outcome
// of each book by its position.
struct Call {
    std::shared_ptr<Writer> writer;
    QString library;                                 // its canonical folder: the reservations' key
    std::unique_ptr<AppBookFiles> files;
    QThreadPool* copyPool = nullptr;
    int copyThreads = 1;
    // By position: each book's cover made ready for its row (the book, or
    // none when its cover cannot be read), set by the copy stage before it
    // hands the book's run over.
    std::vector<std::shared_future<AppBookRef>> covers;
    QList<AppBookRef> stored;                        // by position; none for a failure
    // A source's: each book stored is handed here after its batch's commit
    // (stored then stays empty and the call keeps no stored book).
    std::function<void(qsizetype position, const AppBookRef& book)> storedHook;
    QList<std::optional<AppBooksImportFailure>> failed;
    int done = 0;
    int total = 0;
};

// Why the library could not be written, in words (the cause of SQLite's code).
QString notWritten(AppLibraryStatus::Code status)
{
    return AppLibraryStatus::cause(status);
}

// Why a book could not be stored, in words.
QString notStoredBecause(AppLibraryStatus::Code status)
{
    return AppLibraryStatus::localized("The book could not be stored.") + u' ' + AppLibraryStatus::cause(status);
}

void fail(Call& call, qsizetype position, const AppBookRef& book, const QString& reason, const Progress& progress)
{
    call.failed[position] = AppBooksImportFailure{nameOf(book), reason};
    ++call.done;
    if (progress)
        progress(call.done, call.total, titleOf(book));
}

// A run's books copied (AppBookFiles::booksCopyToLibrary with the batch's
// pending copies, named after the run's ids), written by the copy threads,
// dealt in turn (thread t takes the books t, t + T, t + 2T, ...) so that
// they move through the run together; the run's note, flush and renames are
// made on the calling thread. mayBegin is asked before each book; what the
// copies reported goes to the run's messages, whether each was copied to
// its copied.
void copyRun(Call& call, PreparedRun& run, const AppBookFiles::MayBegin& mayBegin)
{
    QList<AppBookRef> books;
    QList<qint64> ids;
    for (qsizetype k = 0; k < run.books.size(); ++k) {
        books.append(run.books.at(k).second);
        ids.append(run.ids.first + k);
    }
    const int threads = int(qMin(qsizetype(call.copyThreads), books.size()));
    std::vector<QStringList> threadMessages(static_cast<size_t>(threads));
    AppBookFiles::PendingRun how;
    how.mayBegin = mayBegin;
    how.ids = ids;
    how.runEach = [&call, &threadMessages, threads](qsizetype count, const std::function<void(qsizetype)>& each) {
        std::vector<std::future<void>> done;
        for (int t = 0; t < threads; ++t) {
            auto task = std::make_shared<std::promise<void>>();
            done.push_back(task->get_future());
            call.copyPool->start(ThreadHandOver::task([&each, &threadMessages, count, threads, t, task] {
                ScopedErrorCapture capture;          // a failed copy is told once, in its book's failure
                for (qsizetype k = t; k < count; k += threads)
                    each(k);
                for (const ErrorReport& report : capture.reports())
                    threadMessages[size_t(t)].append(reportLine(report));
                task->set_value();
            }));
        }
        for (std::future<void>& task : done)
            task.get();
    };
    ScopedErrorCapture capture;                      // the note, the flush and the renames, here
    run.copied = call.files->booksCopyToLibrary(books, true, *run.pending, how);
    for (const QStringList& held : threadMessages)
        run.messages += held;
    for (const ErrorReport& report : capture.reports())
        run.messages.append(reportLine(report));
}

// The copy stage, on a thread of its own: the books gathered into batches
// (their covers made ready meanwhile, for the rows), each batch cut into
// runs, each run's ids reserved in order and its books' files made on one
// of two lanes, each run handed to the writer in order. A stop is looked at
// before each run and before each book's copies: once it came, the batch's
// remaining books go to the writer refused, and no batch follows.
class CopyStage {
public:
    // lanes: the runs copied at once (one with a single copy thread, so
    // that the books begin in their order).
    CopyStage(Call& call, const AppBooksImportOptions& options, const FolderItem& libraryFolder,
              const std::atomic_bool* stop, RunQueue& queue, int lanes)
        : mCall(call), mOptions(options), mLibraryFolder(libraryFolder), mStop(stop), mQueue(queue)
    {
        mLanes.setMaxThreadCount(lanes);
    }
    ~CopyStage() { mLanes.waitForDone(); }

    // Batches taken from next(), which answers a book by its position, in
    // order; nextBatch() says how many books the next batch takes. Books
    // still to come (a feed): waitFor(position) waits for the batch's first
    // (false: no more come), ready(position) says whether a later one came;
    // the batch ends at the first that did not once the writer took every
    // run handed over (it would wait), else waits for it too, so that the
    // books that come while the writer is busy go in one batch.
    void run(qsizetype count, const std::function<AppBookRef(qsizetype)>& next,
             const std::function<int()>& nextBatch, const std::function<bool(qsizetype)>& waitFor,
             const std::function<bool(qsizetype)>& ready)
    {
        // The file's highest id, read anew for each reservation: the rows
        // other writers committed meanwhile are above it.
        mReader = mOptions.copyFiles ? AppLibraryReaders::openReader(mLibraryFolder) : nullptr;
        qsizetype position = 0;
        int batchNumber = 0;
        bool ended = false;                          // no more books come
        while (position < count && !stopped(mStop)) {
            if (!waitFor(position)) {
                ended = true;
                break;
            }
            const int size = nextBatch();
            QList<std::pair<qsizetype, AppBookRef>> invalid;
            QList<std::pair<qsizetype, AppBookRef>> books;
            for (; position < count && invalid.size() + books.size() < size && !stopped(mStop); ++position) {
                if (!ready(position) && (mQueue.taken() || !waitFor(position)))
                    break;
                const AppBookRef book = next(position);
                if (!book || !book->isValid() || book->existsInDB())
                    invalid.append({position, book});
                else
                    books.append({position, book});
            }
            pp_batch(batchNumber++, invalid, books);
        }
        auto end = std::make_shared<PreparedRun>();
        end->end = true;
        end->stopped = (position < count && !ended) || stopped(mStop);
        pp_hand(end);
    }

private:
    void pp_hand(const std::shared_ptr<PreparedRun>& run)
    {
        std::promise<void> ready;
        ready.set_value();
        mQueue.push({run, ready.get_future().share()});
    }

    void pp_batch(int number, const QList<std::pair<qsizetype, AppBookRef>>& invalid,
                  const QList<std::pair<qsizetype, AppBookRef>>& books)
    {
        const auto pending = std::make_shared<AppBookFiles::PendingCopies>();
        // Runs of half the batch, but of at least copyRun books (a small
        // batch goes whole) and of at most kLargestRun.
        const qsizetype smallest = qMax(1, mOptions.copyRun);
        const qsizetype largest = qMax(smallest, kLargestRun);
        const qsizetype runSize = qBound(smallest, (books.size() + 1) / 2, largest);
        qsizetype from = 0;
        do {
            auto run = std::make_shared<PreparedRun>();
            run->batch = number;
            run->firstOfBatch = from == 0;
            if (run->firstOfBatch)
                run->invalid = invalid;
            // After a stop, the rest of the batch in one run, refused.
            const bool refused = stopped(mStop);
            run->books = books.mid(from, refused ? books.size() : runSize);
            from += run->books.size();
            run->lastOfBatch = from >= books.size();
            run->pending = pending;
            run->starts.assign(size_t(run->books.size()), refused ? Refused : NotAsked);
            run->copied = QList<bool>(run->books.size(), false);
            if (refused || !mOptions.copyFiles || run->books.isEmpty()) {
                if (!refused)                        // nothing to copy: their rows begin them
                    std::fill(run->starts.begin(), run->starts.end(), Begun);
                pp_hand(run);
                continue;
            }
            // The ids in the books' order, and the library as their books'
            // owner (their folders are its), before their files are made.
            const qint64 storedMax = mReader ? LibraryBookIDs::highestStored(*mReader) : 0;
            run->ids = LibraryBookIDs::reserve(mCall.library, storedMax, run->books.size());
            for (const auto& [position, book] : std::as_const(run->books))
                book->resource()->setOwner(mCall.writer);
            auto copied = std::make_shared<std::promise<void>>();
            mQueue.push({run, copied->get_future().share()});
            mLanes.start(ThreadHandOver::task([this, run, copied] {
                pp_copy(*run);
                copied->set_value();
            }));
        } while (from < books.size());
    }

    // The run's books' files made (on a lane); a stop before a book refuses it.
    void pp_copy(PreparedRun& run)
    {
        copyRun(mCall, run, [&](qsizetype k) {
            if (stopped(mStop)) {
                run.starts[size_t(k)] = Refused;
                return false;
            }
            run.starts[size_t(k)] = Begun;
            importStep(AppBooksImport::Step::CopyingBook, int(run.books.at(k).first));
            return true;
        });
    }

    Call& mCall;
    const AppBooksImportOptions& mOptions;
    const FolderItem mLibraryFolder;
    const std::atomic_bool* mStop;
    RunQueue& mQueue;
    std::shared_ptr<AppDatabase> mReader;
    QThreadPool mLanes;                              // the runs being copied
};

// The writer's side of one batch: its transaction, the runs' rows, the
// commit. The rows of a run are stored once its copies are made, while the
// copy stage makes the next run's: a book's row already names its copies.
class BatchWriter {
public:
    BatchWriter(Call& call, const AppBooksImportOptions& options, const Progress& progress,
                const std::atomic_bool* stop)
        : mCall(call), mOptions(options), mProgress(progress), mStop(stop)
    {
    }

    // One run handed over by the copy stage; true when the writer stopped
    // among its rows (books left in place only).
    bool take(PreparedRun& run)
    {
        if (run.firstOfBatch)
            pp_begin(run);
        if (!run.books.isEmpty())
            importStep(AppBooksImport::Step::RunCopied, int(run.books.first().first));
        pp_store(run);
        if (run.lastOfBatch)
            pp_end(run);
        return mHalted;
    }

private:
    void pp_begin(const PreparedRun& run)
    {
        importStep(AppBooksImport::Step::Staged, run.batch);
        for (const auto& [position, book] : run.invalid) {
            mCall.covers[size_t(position)] = {};
            fail(mCall, position, book, QStringLiteral("Not a book that can be imported"), mProgress);
        }
        mKept.clear();
        mRanges.clear();
        mOpen = false;
        mFailure.clear();
        if (run.books.isEmpty())
            return;
        // Immediate: another writer of the library (a second import) is
        // waited for here, before anything of the batch is written, rather
        // than met halfway through its rows.
        const auto connection = mCall.writer->connection().sqlite();
        mOpen = connection->execute(QStringLiteral("BEGIN IMMEDIATE"));
        if (!mOpen)
            mFailure = notWritten(AppLibraryStatus::codeOf(connection->errorCode()));
    }

    // A book of the run whose copies go: undone (copies, metadata files,
    // folder), the others' kept.
    static void pp_takeOut(const PreparedRun& run, const AppBookRef& book) { run.pending->undoCopiesOf(book); }

    // Another program stored books under the run's ids after they were
    // reserved: its begun books' files go, and they are made again under
    // ids taken now, inside the transaction, where no other writer can
    // store meanwhile.
    void pp_claimAnew(PreparedRun& run)
    {
        for (qsizetype k = 0; k < run.books.size(); ++k) {
            if (run.starts[size_t(k)] == Begun)
                pp_takeOut(run, run.books.at(k).second);
        }
        LibraryBookIDs::release(mCall.library, run.ids);
        run.ids = LibraryBookIDs::reserve(mCall.library, LibraryBookIDs::highestStored(*mCall.writer), run.books.size());
        mRanges.append(run.ids);
        run.messages.clear();
        copyRun(mCall, run, [&run](qsizetype k) { return run.starts[size_t(k)] == Begun; });
    }

    void pp_store(PreparedRun& run)
    {
        if (run.books.isEmpty())
            return;
        if (!run.ids.isEmpty())
            mRanges.append(run.ids);
        if (!mOpen) {
            for (qsizetype k = 0; k < run.books.size(); ++k) {
                if (run.starts[size_t(k)] == Refused)
                    continue;
                pp_takeOut(run, run.books.at(k).second);
                fail(mCall, run.books.at(k).first, run.books.at(k).second, mFailure, mProgress);
            }
            return;
        }
        // The books kept: up to the first one a stop kept from beginning
        // (in this run or an earlier one); a book after it that a copy
        // thread had begun is taken out again, as if never begun (no
        // failure, its row kept in the pane). A book whose files could not
        // be copied fails alone.
        qsizetype cut = mCut ? 0 : run.books.size();
        for (qsizetype k = 0; k < cut; ++k) {
            if (run.starts[size_t(k)] == Refused)
                cut = k;
        }
        mCut = mCut || cut < run.books.size();
        if (mOptions.copyFiles && cut > 0 && LibraryBookIDs::isTaken(*mCall.writer, run.ids))
            pp_claimAnew(run);
        QList<qsizetype> rows;                       // places of the books whose rows go in
        for (qsizetype k = 0; k < run.books.size(); ++k) {
            const auto& [position, book] = run.books.at(k);
            if (k >= cut) {
                if (run.starts[size_t(k)] == Begun)
                    pp_takeOut(run, book);
                continue;
            }
            // The cover's task is looked at once: what it holds goes.
            const bool coverRead = mCall.covers[size_t(position)].get() != nullptr;
            mCall.covers[size_t(position)] = {};
            if (!coverRead) {
                pp_takeOut(run, book);               // a book whose cover cannot be read fails alone
                fail(mCall, position, book, QStringLiteral("Not a book that can be imported"), mProgress);
                continue;
            }
            if (!mOptions.copyFiles || run.copied.value(k)) {
                rows.append(k);
                continue;
            }
            QString reason = QStringLiteral("The book's files could not be copied");
            const QString source = nameOf(book);
            for (const QString& message : std::as_const(run.messages)) {
                if (!source.isEmpty() && message.contains(source)) {
                    reason += QStringLiteral(": ") + message;
                    break;
                }
            }
            pp_takeOut(run, book);
            fail(mCall, position, book, reason, mProgress);
        }

        // The rows, each book under its id; with copies in one frame for the
        // run. Without copies a stop among the rows keeps the rows stored
        // before it: each goes alone, from the end (the library stores a
        // list last first).
        QList<AppBookRef> toStore;
        mCall.writer->ids.clear();
        for (const qsizetype k : std::as_const(rows)) {
            toStore.append(run.books.at(k).second);
            if (mOptions.copyFiles)
                mCall.writer->ids.insert(run.books.at(k).second.get(), run.ids.first + k);
        }
        qsizetype asked = 0;
        mCall.writer->halt = [&] {
            mHalted = mHalted || (!mOptions.copyFiles && stopped(mStop));
            if (!mHalted)
                importStep(AppBooksImport::Step::StoringBook, int(run.books.at(rows.at(asked++)).first));
            return mHalted;
        };
        if (mOptions.copyFiles) {
            mCall.writer->storeRun(toStore, [&] { asked = 0; });
        } else {
            std::reverse(toStore.begin(), toStore.end());
            mCall.writer->updateBooks(toStore);
        }
        mCall.writer->halt = nullptr;
        mCall.writer->ids.clear();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const auto& [position, book] = run.books.at(rows.at(r));
            if (r >= asked)
                continue;                            // never begun (a stop): left out
            if (book->existsInDB()) {
                mKept.append({position, book});
                continue;
            }
            pp_takeOut(run, book);
            fail(mCall, position, book, notStoredBecause(mCall.writer->notStored.take(book.get())), mProgress);
        }
        mHalted = mHalted || mCut;
    }

    void pp_end(const PreparedRun& run)
    {
        const auto release = qScopeGuard([&] {
            for (const Range& range : std::as_const(mRanges))
                LibraryBookIDs::release(mCall.library, range);
            mRanges.clear();
        });
        if (!mOpen)
            return;
        mOpen = false;
        const auto connection = mCall.writer->connection().sqlite();
        importStep(AppBooksImport::Step::BeforeCommit, run.batch);
        if (!connection->commit()) {
            const QString message = notWritten(AppLibraryStatus::codeOf(connection->errorCode()));
            connection->rollback();
            run.pending->undo();
            for (const auto& [position, book] : std::as_const(mKept)) {
                book->resource()->setId(0);          // its row is gone: the book is not stored
                fail(mCall, position, book, message, mProgress);
            }
            return;
        }
        importStep(AppBooksImport::Step::Committed, run.batch);
        run.pending->commit();                       // the notes go, then the sources are released
        for (const auto& [position, book] : std::as_const(mKept)) {
            if ((mOptions.fillCover || mCall.storedHook) && book->book())
                book->book()->setCover(std::nullopt);    // given late, let go early: the library holds it
            if (mCall.storedHook)
                mCall.storedHook(position, book);
            else
                mCall.stored[position] = book;
            ++mCall.done;
            if (mProgress)
                mProgress(mCall.done, mCall.total, titleOf(book));
        }
    }

    Call& mCall;
    const AppBooksImportOptions& mOptions;
    const Progress& mProgress;
    const std::atomic_bool* mStop;
    bool mOpen = false;                              // the batch's transaction
    QString mFailure;                                // why it could not be opened
    QList<std::pair<qsizetype, AppBookRef>> mKept;   // the batch's books stored, awaiting the commit
    QList<Range> mRanges;                            // the batch's ids, released once it ends
    bool mCut = false;                               // a stop kept a book from beginning: none after it is stored
    bool mHalted = false;
};

} // namespace

bool AppBooksImportFeed::give(AppBookRef book)
{
    {
        const std::lock_guard lock(mLock);
        if (mEnded || mBooks.size() >= mMost)
            return false;
        mBooks.append(std::move(book));
    }
    mMore.notify_all();
    return true;
}

void AppBooksImportFeed::end()
{
    {
        const std::lock_guard lock(mLock);
        mEnded = true;
    }
    mMore.notify_all();
}

bool AppBooksImportFeed::waitFor(qsizetype position)
{
    std::unique_lock lock(mLock);
    mMore.wait(lock, [&] { return position < mBooks.size() || mEnded; });
    return position < mBooks.size();
}

bool AppBooksImportFeed::has(qsizetype position)
{
    const std::lock_guard lock(mLock);
    return position < mBooks.size();
}

AppBookRef AppBooksImportFeed::at(qsizetype position)
{
    const std::lock_guard lock(mLock);
    return mBooks.value(position);
}

AppBooksImportResult AppBooksImport::importBooks(const QList<AppBookRef>& books, const Progress& progress,
                                                 const std::atomic_bool* stop)
{
    return importBooks(Source{books.size(), [&books](qsizetype position) { return books.at(position); }, {}},
                       progress, stop);
}

AppBooksImportResult AppBooksImport::importBooks(AppBooksImportFeed& feed, const Progress& progress,
                                                 const std::atomic_bool* stop)
{
    Source fed;
    fed.count = feed.mMost;
    fed.bookAt = [&feed](qsizetype position) { return feed.at(position); };
    fed.waitFor = [&feed](qsizetype position) { return feed.waitFor(position); };
    fed.ready = [&feed](qsizetype position) { return feed.has(position); };
    return importBooks(fed, progress, stop);
}

AppBooksImportResult AppBooksImport::importBooks(const Source& source, const Progress& progress,
                                                 const std::atomic_bool* stop)
{
    const qsizetype count = source.count;
    // A source's books all there unless it says when they come.
    const std::function<bool(qsizetype)> waitFor =
        source.waitFor ? source.waitFor : [count](qsizetype position) { return position < count; };
    const std::function<bool(qsizetype)> ready =
        source.ready ? source.ready : [count](qsizetype position) { return position < count; };
    AppBooksImportResult result;
    result.importStarted = QDateTime::currentDateTime();
    Call call;
    call.storedHook = source.stored;
    call.total = int(count);
    call.stored = QList<AppBookRef>(count);
    call.failed = QList<std::optional<AppBooksImportFailure>>(count);

    // Held for the whole call (shared with the library's window): another
    // program at work on the library keeps every book out.
    // Every book fails alone, by its name, when the library takes none.
    const auto failEvery = [&](const QString& reason) {
        for (qsizetype position = 0; position < count && waitFor(position); ++position)
            result.failures.append({nameOf(source.bookAt(position)), reason});
        return result;
    };
    LibraryHold::Holder holder;
    const LibraryHold::Ref hold = LibraryHold::take(mLibraryFolder, &holder);
    if (!hold && mLibraryFolder.isFolder())
        return failEvery(LibraryHold::refusal(mLibraryFolder, holder));
    const auto connector = mLibraryFolder.isNull() ? nullptr : AppDatabase::libraryConnector(mLibraryFolder);
    call.writer = std::make_shared<Writer>();
    if (!connector || !mLibraryFolder.child(AppDatabase::kDatabaseFileName).isFile()
        || !call.writer->connect(connector)) {
        const AppLibraryStatus::Code status = call.writer->error() != 0 ? call.writer->status() : AppLibraryStatus::NotOpen;
        return failEvery(AppDatabase::notOpened(mLibraryFolder, status, true));
    }
    call.library = call.writer->canonicalRootPath();
    // A batch of another import holds the library for as long as its files
    // take to copy.
    call.writer->connection().sqlite()->setBusyTimeout(kWriterBusySeconds);
    auto preferences = std::make_shared<AppPreference>();
    preferences->setMoveToTrashAfterCopy(mOptions.trashSources);
    call.files = std::make_unique<AppBookFiles>(preferences);

    const int workers = mOptions.workers > 0 ? mOptions.workers : QThread::idealThreadCount();
    QThreadPool readPool;
    readPool.setMaxThreadCount(qMax(1, workers));
    QThreadPool copyPool;
    copyPool.setMaxThreadCount(qMax(1, qMin(workers, 4)));
    call.copyPool = &copyPool;
    call.copyThreads = copyPool.maxThreadCount();

    // Covers are made ready on the read pool, a window ahead of the copy
    // stage (the batch being gathered and the next one), for the rows.
    int batchSize = qMax(1, mOptions.batchSize);
    const int largestBatch = qMax(batchSize, mOptions.largestBatch);
    call.covers.resize(size_t(count));
    // Each book asked of the source once, as its cover's task is made; the
    // copy stage takes it from here.
    std::vector<AppBookRef> given(static_cast<size_t>(count));
    qsizetype submitted = 0;
    const auto submit = [&](qsizetype taken) {
        const qsizetype ahead = qsizetype(batchSize) + qMin(largestBatch, batchSize * 2) + workers;
        for (; submitted < count && submitted < taken + ahead && ready(submitted); ++submitted) {
            auto task = std::make_shared<std::promise<AppBookRef>>();
            call.covers[size_t(submitted)] = task->get_future().share();
            const AppBookRef book = source.bookAt(submitted);
            given[size_t(submitted)] = book;
            if (mOptions.fillCover && book && book->book())
                mOptions.fillCover(book);
            readPool.start(ThreadHandOver::task([task, book, writer = AppDatabaseRef(call.writer)] {
                try {
                    // The stored cover made here, in parallel, rather than by the writer.
                    if (const auto cover = book && book->book() ? book->book()->cover() : std::nullopt)
                        AppDatabaseCovers::prepare(writer.get(), *cover,
                                                   AppDatabaseCovers::storedCoverFor(
                                                       *cover, AppDatabaseCovers::StoredCover::Picture::EncodedOnly));
                } catch (const std::exception&) {
                    task->set_value(nullptr);        // a book whose cover cannot be read fails alone
                    return;
                }
                task->set_value(book);
            }));
        }
    };
    const auto finishReads = qScopeGuard([&] { readPool.waitForDone(); });

    // The copy stage runs ahead of the writer (this thread), which stores
    // each run's rows once its files are made and commits each batch.
    RunQueue queue;
    CopyStage copies(call, mOptions, mLibraryFolder, stop, queue, call.copyThreads > 1 ? 2 : 1);
    std::thread copying([&] {
        copies.run(
            count,
            [&](qsizetype position) {
                submit(position + 1);
                return std::exchange(given[size_t(position)], nullptr);
            },
            [&] { return std::exchange(batchSize, qMin(largestBatch, batchSize * 2)); }, waitFor,
            ready);
    });
    BatchWriter writer(call, mOptions, progress, stop);
    bool halted = false;
    std::shared_ptr<PreparedRun> run = queue.pop();
    for (; !run->end; run = queue.pop())
        halted = writer.take(*run) || halted;
    result.cancelled = halted || run->stopped;
    copying.join();
    if (result.cancelled)
        readPool.clear();                            // the reads not begun yet are not waited for
    readPool.waitForDone();
    copyPool.waitForDone();
    AppDatabaseCovers::forget(call.writer.get());     // covers of books never stored

    for (qsizetype i = 0; i < count; ++i) {
        if (call.stored.at(i))
            result.stored.append(call.stored.at(i));
        else if (call.failed.at(i))
            result.failures.append(*call.failed.at(i));
    }
    return result;
}
