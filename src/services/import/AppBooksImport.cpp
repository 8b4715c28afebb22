// AppBooksImport: books into a library, batch by batch (see the header).
#include "services/import/AppBooksImport.h"

#include "base/AppPreference.h"
#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabaseCovers.h"

#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <future>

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

// The writer's connection to the library. While halt is set, it is asked
// before each book of an array store is begun; once it answers true, that
// book and the later ones are passed over (not stored, their ids unset).
class Writer : public AppDatabase {
public:
    using AppDatabase::updateBooks;
    bool updateBooks(const AppBookRef& book) override
    {
        if (halt && halt())
            return false;
        return AppDatabase::updateBooks(book);
    }
    std::function<bool()> halt;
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

// One batch: stored, copied, formats stored, committed; then the notes go.
// The rows go first, in one array store (the ids follow the order given);
// then the files are copied on the copy pool, the books dealt to the
// threads in turn (thread t takes the books t, t + T, t + 2T, ...) so that
// they move through the batch together. The copies touch only their books
// and the files (a book's owner library is asked for its folder alone,
// which reads no row), so they may run beside the writer's connection.
// A stop is looked at before each book's row and before each book's copies:
// the books begun by then are finished. What is kept is the batch's books
// up to the first one not begun; a book after it that a thread had begun is
// taken out again, so that a stop leaves the books in their order: stored
// up to one, the rest untouched. Answers whether it stopped.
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

    const auto connection = call.writer->connection().connection();
    if (!connection->begin()) {
        for (const auto& [position, book] : books)
            fail(call, position, book, QStringLiteral("The library could not be written: %1")
                                           .arg(connection->errorMessage()), progress);
        return stopped(stop);
    }

    // The rows, from the end: the ids follow the order given.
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
    call.writer->updateBooks(toStore);
    call.writer->halt = nullptr;
    books.resize(begun);                             // after a stop: the books never begun are left out
    QList<std::pair<qsizetype, AppBookRef>> rows;    // stored rows
    for (const auto& [position, book] : std::as_const(books)) {
        if (book->existsInDB())
            rows.append({position, book});
        else
            fail(call, position, book, QStringLiteral("The book could not be stored"), progress);
    }

    // The copies: one call for the batch, its books written by the copy
    // threads, dealt in turn (thread t takes the books t, t + T, t + 2T,
    // ...) so that they move through the batch together; the call's one
    // note and one flush are made here.
    enum Start : char { NotAsked, Begun, Refused };
    std::vector<std::atomic<char>> starts(size_t(rows.size()));
    for (auto& start : starts)
        start = NotAsked;
    AppBookFiles::PendingCopies pending;
    QList<bool> copied;
    QStringList copyMessages;                        // what the copies reported, held back for the failures
    if (options.copyFiles && !rows.isEmpty() && !halted) {
        QList<AppBookRef> toCopy;
        for (const auto& [position, book] : std::as_const(rows))
            toCopy.append(book);
        const int threads = int(qMin(qsizetype(call.copyThreads), rows.size()));
        std::vector<QStringList> threadMessages(static_cast<size_t>(threads));
        const AppBookFiles::RunEach runEach = [&call, &threadMessages, threads](
                                                  qsizetype count, const std::function<void(qsizetype)>& each) {
            std::vector<std::future<void>> done;
            for (int t = 0; t < threads; ++t) {
                auto task = std::make_shared<std::promise<void>>();
                done.push_back(task->get_future());
                call.copyPool->start([&each, &threadMessages, count, threads, t, task] {
                    ScopedErrorCapture capture;  // a failed copy is told once, in its book's failure
                    for (qsizetype k = t; k < count; k += threads)
                        each(k);
                    for (const ErrorReport& report : capture.reports())
                        threadMessages[size_t(t)].append(report.message);
                    task->set_value();
                });
            }
            for (std::future<void>& task : done)
                task.get();
        };
        ScopedErrorCapture capture;                  // the flush and the renames, here
        copied = call.files->booksCopyToLibrary(
            toCopy, true, pending,
            [&starts, &rows, stop](qsizetype row) {
                if (stopped(stop)) {
                    starts[size_t(row)] = Refused;
                    return false;
                }
                starts[size_t(row)] = Begun;
                importStep(AppBooksImport::Step::CopyingBook, int(rows.at(row).first));
                return true;
            },
            runEach);
        for (const QStringList& messages : threadMessages)
            copyMessages += messages;
        for (const ErrorReport& report : capture.reports())
            copyMessages.append(report.message);
    }
    // The books kept: up to the first one a stop kept from beginning.
    qsizetype cut = halted && options.copyFiles ? 0 : rows.size();
    for (qsizetype i = 0; i < cut; ++i) {
        if (starts[size_t(i)] == Refused)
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
        if (!options.copyFiles || copied.value(i)) {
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
            readPool.start([task, book = books.at(submitted), writer = AppDatabaseRef(call.writer)] {
                try {
                    // The stored cover made here, in parallel, rather than by the writer.
                    if (const auto cover = book && book->book() ? book->book()->cover() : std::nullopt)
                        AppDatabaseCovers::prepare(writer.get(), *cover, AppDatabaseCovers::storedCoverFor(*cover));
                } catch (const std::exception&) {
                    task->set_value(nullptr);        // a book whose cover cannot be read fails alone
                    return;
                }
                task->set_value(book);
            });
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
