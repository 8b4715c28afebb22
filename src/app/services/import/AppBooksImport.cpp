// AppBooksImport: books into a library, batch by batch (see the header).
#include "app/services/import/AppBooksImport.h"

#include "app/base/AppPreference.h"
#include "app/services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/import/DBResourceForImport.h"
#include "library/AppDatabaseCovers.h"

#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <future>

namespace {

QMutex gHookLock;
AppBooksImport::StepHook gStepHook;                  // guarded by gHookLock

void step(AppBooksImport::Step step, int batch)
{
    AppBooksImport::StepHook hook;
    {
        QMutexLocker lock(&gHookLock);
        hook = gStepHook;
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
    : mLibraryFolder(library ? library->rootFolder() : FolderItem()), mOptions(options)
{
}

void AppBooksImport::testOnlySetStepHook(StepHook hook)
{
    QMutexLocker lock(&gHookLock);
    gStepHook = std::move(hook);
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
// The rows go in chunks, and each chunk's files are copied on the copy pool
// while the writer stores the next chunk's rows (the copies need the ids).
// The copies touch only their books and the files (a book's owner library
// is asked for its folder alone, which reads no row), so they may run beside
// the writer's connection.
// A stop is looked at before each book's rows: the books begun by then are
// finished and committed, no later one is begun. Answers whether it stopped.
bool storeBatch(Call& call, const QList<std::pair<qsizetype, AppBookRef>>& batch, int batchNumber,
                const AppBooksImportOptions& options, const Progress& progress, const std::atomic_bool* stop)
{
    step(AppBooksImport::Step::Staged, batchNumber);
    QList<std::pair<qsizetype, AppBookRef>> books;
    for (const auto& [position, book] : batch) {
        if (!book || !book->isValid() || book->existsInDB()) {
            fail(call, position, book, QStringLiteral("Not a book that can be imported"), progress);
        } else if (options.skipDuplicates && !call.writer->checkBookForPossibleDuplicates(book->book()).isEmpty()) {
            fail(call, position, book, QStringLiteral("duplicate"), progress);
        } else {
            books.append({position, book});
        }
    }
    if (books.isEmpty())
        return stopped(stop);

    const auto connection = call.writer->connection();
    if (!connection->begin()) {
        for (const auto& [position, book] : books)
            fail(call, position, book, QStringLiteral("The library could not be written: %1")
                                           .arg(connection->errorMessage()), progress);
        return stopped(stop);
    }
    struct Chunk {
        QList<std::pair<qsizetype, AppBookRef>> books; // stored rows
        std::unique_ptr<AppBookFiles::PendingCopies> pending = std::make_unique<AppBookFiles::PendingCopies>();
        std::future<QList<bool>> copied;
        QStringList copyMessages;                    // what the copies reported, held back for the failures
    };
    std::vector<Chunk> chunks;
    bool halted = false;
    const qsizetype chunkSize = qMax(qsizetype(8), (books.size() + call.copyThreads - 1) / call.copyThreads);
    for (qsizetype first = 0; first < books.size() && !halted; first += chunkSize) {
        Chunk& chunk = chunks.emplace_back();
        QList<AppBookRef> toStore;
        auto part = books.mid(first, chunkSize);
        for (auto it = part.crbegin(); it != part.crend(); ++it)
            toStore.append(it->second);              // taken from the end: the ids follow the order given
        qsizetype begun = 0;
        call.writer->halt = [&] {
            halted = halted || stopped(stop);
            if (!halted)
                step(AppBooksImport::Step::StoringBook, int(part.at(begun++).first));
            return halted;
        };
        call.writer->updateBooks(toStore);
        call.writer->halt = nullptr;
        part.resize(begun);                          // after a stop: the books never begun are left out
        QList<AppBookRef> stored;
        for (const auto& [position, book] : part) {
            if (book->existsInDB()) {
                chunk.books.append({position, book});
                stored.append(book);
            } else {
                fail(call, position, book, QStringLiteral("The book could not be stored"), progress);
            }
        }
        if (!options.copyFiles || stored.isEmpty())
            continue;
        auto task = std::make_shared<std::promise<QList<bool>>>();
        chunk.copied = task->get_future();
        // A failed copy is told once, in its book's failure, not by itself.
        call.copyPool->start([&call, stored, pending = chunk.pending.get(), messages = &chunk.copyMessages, task] {
            ScopedErrorCapture capture;
            const QList<bool> copied = call.files->booksCopyToLibrary(stored, true, *pending);
            for (const ErrorReport& report : capture.reports())
                messages->append(report.message);
            task->set_value(copied);
        });
    }

    // A book whose files could not be copied or recorded leaves the batch
    // (its rows deleted, its copies undone); the others go on.
    QList<std::pair<qsizetype, AppBookRef>> kept;
    QList<AppBookRef> keptBooks;
    const auto drop = [&](const std::pair<qsizetype, AppBookRef>& entry, const QString& reason) {
        for (const Chunk& chunk : chunks)
            chunk.pending->undoCopiesOf(entry.second);
        call.writer->removeBooks(entry.second);
        fail(call, entry.first, entry.second, reason, progress);
    };
    for (Chunk& chunk : chunks) {
        const QList<bool> copied = chunk.copied.valid() ? chunk.copied.get() : QList<bool>();
        for (qsizetype i = 0; i < chunk.books.size(); ++i) {
            if (!options.copyFiles || copied.value(i)) {
                kept.append(chunk.books.at(i));
                keptBooks.append(chunk.books.at(i).second);
                continue;
            }
            QString reason = QStringLiteral("The book's files could not be copied");
            const QString source = nameOf(chunk.books.at(i).second);
            for (const QString& message : std::as_const(chunk.copyMessages)) {
                if (!source.isEmpty() && message.contains(source)) {
                    reason += QStringLiteral(": ") + message;
                    break;
                }
            }
            drop(chunk.books.at(i), reason);
        }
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
    const auto undoAll = [&] {
        for (const Chunk& chunk : chunks)
            chunk.pending->undo();
    };

    step(AppBooksImport::Step::BeforeCommit, batchNumber);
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
    step(AppBooksImport::Step::Committed, batchNumber);
    for (const Chunk& chunk : chunks)
        chunk.pending->commit();                     // the notes go, then the sources are released
    for (const auto& [position, book] : std::as_const(kept)) {
        call.stored[position] = book;
        ++call.done;
        if (progress)
            progress(call.done, call.total, titleOf(book));
    }
    return halted;
}

} // namespace

AppBooksImportResult AppBooksImport::pp_import(qsizetype count, const std::function<AppBookRef(qsizetype)>& make,
                                               const Progress& progress, const std::atomic_bool* stop)
{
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

    // Books are made on the read pool, a window ahead of the writer.
    const int batchSize = qMax(1, mOptions.batchSize);
    const qsizetype ahead = qsizetype(batchSize) * 2 + workers;
    std::deque<std::shared_future<AppBookRef>> window;
    qsizetype submitted = 0;
    const auto submit = [&] {
        while (submitted < count && qsizetype(window.size()) < ahead) {
            auto task = std::make_shared<std::promise<AppBookRef>>();
            window.push_back(task->get_future().share());
            readPool.start([task, make, position = submitted, writer = AppDatabaseRef(call.writer)] {
                AppBookRef book;
                try {
                    book = make(position);
                    // The stored cover made here, in parallel, rather than by the writer.
                    if (const auto cover = book && book->book() ? book->book()->cover() : std::nullopt)
                        AppDatabaseCovers::prepare(writer.get(), *cover, AppDatabaseCovers::storedCoverFor(*cover));
                } catch (const std::exception&) {
                    book = nullptr;                  // a book that cannot be read fails alone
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

AppBooksImportResult AppBooksImport::importBooks(const QList<AppBookRef>& books, const Progress& progress,
                                                 const std::atomic_bool* stop)
{
    return pp_import(books.size(), [&books](qsizetype i) { return books.at(i); }, progress, stop);
}

AppBooksImportResult AppBooksImport::importItems(const QList<DBResourceForImportRef>& items,
                                                 const Progress& progress, const std::atomic_bool* stop)
{
    return pp_import(
        items.size(),
        [&items](qsizetype i) -> AppBookRef {
            const DBResourceForImportRef& item = items.at(i);
            if (!item)
                return nullptr;
            item->loadBook();                        // an item staged without its file's metadata
            return item->toAppBook();
        },
        progress, stop);
}
