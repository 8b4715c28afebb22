// AppBooksImport: books into a library, batch by batch (see the header).
#include "services/import/AppBooksImport.h"

#include "base/AppPreference.h"
#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabaseCovers.h"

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

// How long a batch waits for another writer of the library.
constexpr int kWriterBusySeconds = 120;

// The writer's connection to the library. While halt is set, it is asked
// before each book of an array store is begun; once it answers true, that
// book and the later ones are passed over (not stored, their ids unset).
// An array store goes in runs of kRowsPerRun books, each run in a frame of
// its own (the last books of the list first, as the library stores a list);
// rowsStored, when set, is told each run's books once its frame is released:
// their ids are then theirs until the caller's transaction ends, and another
// thread may go on with them (their copies) while the next run is stored.
class Writer : public AppDatabase {
public:
    static constexpr qsizetype kRowsPerRun = 16;     // at most; fewer when the copies take fewer at a time

    QList<AppBookRef> updateBooks(QList<AppBookRef>& books) override
    {
        QList<AppBookRef> stored;
        while (!books.isEmpty()) {
            const qsizetype from = qMax<qsizetype>(0, books.size() - rowsPerRun);
            QList<AppBookRef> run = books.mid(from);
            books.resize(from);
            const QList<AppBookRef> given = run;     // the library empties run
            {
                std::lock_guard lock(mConnectionLock);
                stored += AppDatabase::updateBooks(run);
            }
            if (rowsStored)
                rowsStored(given);
        }
        return stored;
    }
    bool updateBooks(const AppBookRef& book) override
    {
        if (halt && halt())
            return false;
        return AppDatabase::updateBooks(book);
    }
    // A book whose cover is no JPEG of its own asks its library for the
    // stored picture while its metadata files are written, on a copy thread:
    // not while a run of rows is being stored on the connection.
    QImage imageByID(qint64 pictureID) const override
    {
        if (pictureID <= 0)
            return {};                               // no stored picture: nothing to ask
        std::lock_guard lock(mConnectionLock);
        return AppDatabase::imageByID(pictureID);
    }
    std::function<bool()> halt;
    std::function<void(const QList<AppBookRef>& run)> rowsStored;
    qsizetype rowsPerRun = kRowsPerRun;

private:
    mutable std::mutex mConnectionLock;              // the connection, while the copies run beside the rows
};

// The rows of a batch as the writer settles them, for the copy threads that
// wait to plan each book's folder until its row is stored (or known never
// to be). Any thread.
class RowGate {
public:
    explicit RowGate(qsizetype count) : mRows(size_t(count), Row::Pending) {}
    void settle(qsizetype book, bool stored)
    {
        {
            std::lock_guard lock(mLock);
            mRows[size_t(book)] = stored ? Row::Stored : Row::None;
        }
        mSettled.notify_all();
    }
    // The books still pending have no row (the writer is done).
    void settleRest()
    {
        {
            std::lock_guard lock(mLock);
            for (Row& row : mRows)
                row = row == Row::Pending ? Row::None : row;
        }
        mSettled.notify_all();
    }
    // Waits until the book's row is settled; whether it was stored.
    bool waitStored(qsizetype book)
    {
        std::unique_lock lock(mLock);
        mSettled.wait(lock, [&] { return mRows[size_t(book)] != Row::Pending; });
        return mRows[size_t(book)] == Row::Stored;
    }

private:
    enum class Row : char { Pending, Stored, None };
    std::mutex mLock;
    std::condition_variable mSettled;
    std::vector<Row> mRows;                          // guarded by mLock
};

// One call's state: the writer's connection, the copy pool and the outcome
// of each book by its position.
struct Call {
    std::shared_ptr<Writer> writer;
    std::unique_ptr<AppBookFiles> files;
    QThreadPool* copyPool = nullptr;
    int copyThreads = 1;
    QList<AppBookRef> stored;                        // by position; none for a failure
    QList<std::optional<AppBooksImportFailure>> failed;
    int done = 0;
    int total = 0;
};

void fail(Call& call, qsizetype position, const AppBookRef& book, const QString& reason, const Progress& progress)
{
    call.failed[position] = AppBooksImportFailure{nameOf(book), reason};
    ++call.done;
    if (progress)
        progress(call.done, call.total, titleOf(book));
}

// One run of a batch's books copied (AppBookFiles::booksCopyToLibrary with
// the batch's pending copies), its books written by the copy threads, dealt
// in turn (thread t takes the books t, t + T, t + 2T, ...) so that they move
// through the run together; the run's note, flush and renames are made on
// the calling thread. What the copies reported goes to messages. By the
// book's place in run, whether it was copied.
QList<bool> copyBooksOfRun(Call& call, const QList<AppBookRef>& run, AppBookFiles::PendingCopies& pending,
                       QStringList& messages, const AppBookFiles::MayBegin& mayBegin)
{
    const int threads = int(qMin(qsizetype(call.copyThreads), run.size()));
    std::vector<QStringList> threadMessages(static_cast<size_t>(threads));
    const AppBookFiles::RunEach runEach = [&call, &threadMessages, threads](
                                              qsizetype count, const std::function<void(qsizetype)>& each) {
        std::vector<std::future<void>> done;
        for (int t = 0; t < threads; ++t) {
            auto task = std::make_shared<std::promise<void>>();
            done.push_back(task->get_future());
            call.copyPool->start(ThreadHandOver::task([&each, &threadMessages, count, threads, t, task] {
                ScopedErrorCapture capture;          // a failed copy is told once, in its book's failure
                for (qsizetype k = t; k < count; k += threads)
                    each(k);
                for (const ErrorReport& report : capture.reports())
                    threadMessages[size_t(t)].append(report.message);
                task->set_value();
            }));
        }
        for (std::future<void>& task : done)
            task.get();
    };
    ScopedErrorCapture capture;                      // the note, the flush and the renames, here
    const QList<bool> copied = call.files->booksCopyToLibrary(run, true, pending, mayBegin, runEach);
    for (const QStringList& held : threadMessages)
        messages += held;
    for (const ErrorReport& report : capture.reports())
        messages.append(report.message);
    return copied;
}

// One batch: stored, copied, formats stored, committed; then the notes go.
// The rows go in one array store (the ids follow the order given), settled
// run by run; the files are copied on the copy pool, a run at a time as its
// rows are settled, beside the rows of the next run. The copies touch only
// their books and the files (a book's owner library is asked for its folder,
// and for a stored cover under the writer's lock), so they may run beside
// the writer's connection.
// A stop is looked at before each book's row and before each book's copies:
// the books whose copies began by then are finished. What is kept is the
// batch's books up to the first one not begun; a book after it that a
// thread had begun is taken out again, so that a stop leaves the books in
// their order: stored up to one, the rest untouched. Answers whether it
// stopped.
bool storeBatch(Call& call, const QList<std::pair<qsizetype, AppBookRef>>& batch, int batchNumber,
                const AppBooksImportOptions& options, const Progress& progress, const std::atomic_bool* stop)
{
    importStep(AppBooksImport::Step::Staged, batchNumber);
    QList<std::pair<qsizetype, AppBookRef>> books;
    for (const auto& [position, book] : batch) {
        if (!book || !book->isValid() || book->existsInDB()) {
            fail(call, position, book, QStringLiteral("Not a book that can be imported"), progress);
        } else {
            books.append({position, book});
        }
    }
    if (books.isEmpty())
        return stopped(stop);

    // Immediate: another writer of the library (a second import) is waited
    // for here, before anything of the batch is written, rather than met
    // halfway through its rows.
    const auto connection = call.writer->connection().connection();
    if (!connection->execute(QStringLiteral("BEGIN IMMEDIATE"))) {
        for (const auto& [position, book] : books)
            fail(call, position, book, QStringLiteral("The library could not be written: %1")
                                           .arg(connection->errorMessage()), progress);
        return stopped(stop);
    }

    // The rows, from the end: the ids follow the order given. With copies,
    // a thread of their own copies the books run by run (the batch's halves,
    // or all of it when small) as soon as a run's rows are stored, while
    // the writer stores the next ones: a run's note, copies and flushes wait
    // on the disk beside the rows. Each run is one call of the files (its
    // own note, written before any of its folders is filled, and its own
    // flush); the batch still commits once, after every run is in place.
    bool halted = false;
    QList<AppBookRef> toStore;
    for (auto it = books.crbegin(); it != books.crend(); ++it)
        toStore.append(it->second);
    qsizetype begun = 0;
    call.writer->halt = [&] {
        halted = halted || stopped(stop);
        if (!halted)
            importStep(AppBooksImport::Step::StoringBook, int(books.at(begun++).first));
        return halted;
    };
    enum Start : char { NotAsked, Begun, Refused };
    std::vector<std::atomic<char>> starts(size_t(books.size())); // by the book's place in books
    for (auto& start : starts)
        start = NotAsked;
    AppBookFiles::PendingCopies pending;
    QList<bool> copied(books.size(), false);         // by the book's place in books
    QStringList copyMessages;                        // what the copies reported, held back for the failures
    RowGate gate(books.size());
    std::thread copying;
    const qsizetype runSize = qMax(qsizetype(qMax(1, options.copyRun)), (books.size() + 1) / 2);
    call.writer->rowsPerRun = qMin(Writer::kRowsPerRun, runSize);
    if (options.copyFiles) {
        QHash<const AppBook*, qsizetype> placeOf;
        for (qsizetype i = 0; i < books.size(); ++i)
            placeOf.insert(books.at(i).second.get(), i);
        call.writer->rowsStored = [&gate, placeOf](const QList<AppBookRef>& run) {
            for (const AppBookRef& book : run)
                gate.settle(placeOf.value(book.get()), book->existsInDB());
        };
        copying = std::thread([&] {
            for (qsizetype from = 0; from < books.size(); from += runSize) {
                QList<AppBookRef> run;
                QList<qsizetype> places;
                for (qsizetype i = from; i < qMin(books.size(), from + runSize); ++i) {
                    if (gate.waitStored(i)) {
                        run.append(books.at(i).second);
                        places.append(i);
                    }
                }
                if (run.isEmpty())
                    continue;
                if (stopped(stop)) {                 // nothing of the run is begun
                    for (const qsizetype place : std::as_const(places))
                        starts[size_t(place)] = Refused;
                    continue;
                }
                const QList<bool> answers = copyBooksOfRun(call, run, pending, copyMessages, [&](qsizetype k) {
                    const qsizetype place = places.at(k);
                    if (stopped(stop)) {
                        starts[size_t(place)] = Refused;
                        return false;
                    }
                    starts[size_t(place)] = Begun;
                    importStep(AppBooksImport::Step::CopyingBook, int(books.at(place).first));
                    return true;
                });
                for (qsizetype k = 0; k < places.size(); ++k)
                    copied[places.at(k)] = answers.value(k);
            }
        });
    }
    {
        const auto settled = qScopeGuard([&] {
            gate.settleRest();
            if (copying.joinable())
                copying.join();
        });
        call.writer->updateBooks(toStore);
    }
    call.writer->halt = nullptr;
    call.writer->rowsStored = nullptr;
    // The books never begun are left out (after a stop); a book whose row
    // failed fails (it never reached the copies).
    QList<std::pair<qsizetype, AppBookRef>> rows;    // stored rows
    QList<qsizetype> placeOfRow;                     // each one's place in books
    for (qsizetype i = 0; i < begun; ++i) {
        const auto& [position, book] = books.at(i);
        if (book->existsInDB()) {
            rows.append(books.at(i));
            placeOfRow.append(i);
        } else {
            fail(call, position, book, QStringLiteral("The book could not be stored"), progress);
        }
    }

    // The books kept: up to the first one a stop kept from beginning (every
    // stored row reached the copies, begun or refused). Without copies a
    // stop among the rows keeps the rows stored before it.
    qsizetype cut = rows.size();
    for (qsizetype i = 0; i < cut; ++i) {
        if (starts[size_t(placeOfRow.at(i))] == Refused)
            cut = i;
    }
    halted = halted || cut < rows.size();

    // A book whose files could not be copied or recorded leaves the batch
    // (its rows deleted, its copies undone); the others go on. A book after
    // the cut leaves it too, as if never begun: no failure, its row kept in
    // the pane.
    const auto takeOut = [&](const AppBookRef& book) {
        pending.undoCopiesOf(book);
        call.writer->removeBooks(book);
    };
    const auto drop = [&](const std::pair<qsizetype, AppBookRef>& entry, const QString& reason) {
        takeOut(entry.second);
        fail(call, entry.first, entry.second, reason, progress);
    };
    QList<std::pair<qsizetype, AppBookRef>> kept;
    QList<AppBookRef> keptBooks;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i >= cut) {
            takeOut(rows.at(i).second);
            rows.at(i).second->resource()->setId(0);
            continue;
        }
        if (!options.copyFiles || copied.value(placeOfRow.at(i))) {
            kept.append(rows.at(i));
            keptBooks.append(rows.at(i).second);
            continue;
        }
        QString reason = QStringLiteral("The book's files could not be copied");
        const QString source = nameOf(rows.at(i).second);
        for (const QString& message : std::as_const(copyMessages)) {
            if (!source.isEmpty() && message.contains(source)) {
                reason += QStringLiteral(": ") + message;
                break;
            }
        }
        drop(rows.at(i), reason);
    }
    if (options.copyFiles && !keptBooks.isEmpty()) {
        const QList<bool> formats = call.writer->updateBooksFormats(keptBooks);
        const auto all = kept;
        kept.clear();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (formats.value(i))
                kept.append(all.at(i));
            else
                drop(all.at(i), QStringLiteral("The book's files could not be recorded in the library"));
        }
    }
    const auto undoAll = [&] { pending.undo(); };

    importStep(AppBooksImport::Step::BeforeCommit, batchNumber);
    if (!connection->commit()) {
        const QString message = connection->errorMessage();
        connection->rollback();
        undoAll();
        for (const auto& [position, book] : std::as_const(kept)) {
            book->resource()->setId(0);              // its row is gone: the book is not stored
            fail(call, position, book, QStringLiteral("The library could not be written: %1").arg(message), progress);
        }
        return halted;
    }
    importStep(AppBooksImport::Step::Committed, batchNumber);
    pending.commit();                                // the note goes, then the sources are released
    for (const auto& [position, book] : std::as_const(kept)) {
        call.stored[position] = book;
        ++call.done;
        if (progress)
            progress(call.done, call.total, titleOf(book));
    }
    return halted;
}

} // namespace

AppBooksImportResult AppBooksImport::importBooks(const QList<AppBookRef>& books, const Progress& progress,
                                                 const std::atomic_bool* stop)
{
    const qsizetype count = books.size();
    AppBooksImportResult result;
    result.importStarted = QDateTime::currentDateTime();
    Call call;
    call.total = int(count);
    call.stored = QList<AppBookRef>(count);
    call.failed = QList<std::optional<AppBooksImportFailure>>(count);

    const auto connector = mLibraryFolder.isNull() ? nullptr : AppDatabase::libraryConnector(mLibraryFolder);
    call.writer = std::make_shared<Writer>();
    if (!connector || !mLibraryFolder.child(AppDatabase::kDatabaseFileName).isFile()
        || !call.writer->connect(connector)) {
        for (qsizetype i = 0; i < count; ++i)
            result.failures.append({QString(), QStringLiteral("The library could not be opened")});
        return result;
    }
    // A batch of another import holds the library for as long as its files
    // take to copy.
    call.writer->connection().connection()->setBusyTimeout(kWriterBusySeconds);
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

    // Covers are made ready on the read pool, a window ahead of the writer:
    // the batch being gathered and the next one.
    int batchSize = qMax(1, mOptions.batchSize);
    const int largestBatch = qMax(batchSize, mOptions.largestBatch);
    std::deque<std::shared_future<AppBookRef>> window;
    qsizetype submitted = 0;
    const auto submit = [&] {
        const qsizetype ahead = qsizetype(batchSize) + qMin(largestBatch, batchSize * 2) + workers;
        while (submitted < count && qsizetype(window.size()) < ahead) {
            auto task = std::make_shared<std::promise<AppBookRef>>();
            window.push_back(task->get_future().share());
            const AppBookRef book = books.at(submitted);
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
            ++submitted;
        }
    };
    const auto finishReads = qScopeGuard([&] { readPool.waitForDone(); });

    qsizetype next = 0;
    int batchNumber = 0;
    while (next < count) {
        if (stopped(stop)) {
            result.cancelled = true;
            break;
        }
        submit();
        QList<std::pair<qsizetype, AppBookRef>> batch;
        while (next < count && batch.size() < batchSize && !stopped(stop)) {
            batch.append({next, window.front().get()});
            window.pop_front();
            ++next;
            submit();
        }
        if (storeBatch(call, batch, batchNumber++, mOptions, progress, stop)) {
            result.cancelled = true;
            break;
        }
        batchSize = qMin(largestBatch, batchSize * 2);
    }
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
