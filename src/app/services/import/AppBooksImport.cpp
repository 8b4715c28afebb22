// AppBooksImport: books into a library, batch by batch (see the header).
#include "app/services/import/AppBooksImport.h"

#include "app/base/AppPreference.h"
#include "app/services/AppBookFiles.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/import/DBResourceForImport.h"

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

// One call's state: the writer's connection, the copy pool and the outcome
// of each book by its position.
struct Call {
    AppDatabaseRef writer;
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

// Copies the files of books into the library on the copy pool, split in
// chunks; the answers by position, the pending copies in pending.
QList<bool> copyFiles(Call& call, const QList<AppBookRef>& books,
                      std::vector<std::unique_ptr<AppBookFiles::PendingCopies>>& pending)
{
    const int chunks = int(qBound(qsizetype(1), (books.size() + 15) / 16, qsizetype(call.copyThreads)));
    QList<bool> answers(books.size(), false);
    std::vector<std::future<void>> running;
    const qsizetype size = (books.size() + chunks - 1) / chunks;
    for (qsizetype first = 0; first < books.size(); first += size) {
        pending.push_back(std::make_unique<AppBookFiles::PendingCopies>());
        AppBookFiles::PendingCopies* chunkPending = pending.back().get();
        const QList<AppBookRef> chunk = books.mid(first, size);
        auto task = std::make_shared<std::promise<void>>();
        running.push_back(task->get_future());
        call.copyPool->start([&call, &answers, chunk, first, chunkPending, task] {
            const QList<bool> chunkAnswers = call.files->booksCopyToLibrary(chunk, true, *chunkPending);
            for (qsizetype i = 0; i < chunkAnswers.size(); ++i)
                answers[first + i] = chunkAnswers.at(i);
            task->set_value();
        });
    }
    for (auto& task : running)
        task.wait();
    return answers;
}

// One batch: stored, copied, formats stored, committed; then the notes go.
void storeBatch(Call& call, const QList<std::pair<qsizetype, AppBookRef>>& batch, int batchNumber,
                const AppBooksImportOptions& options, const Progress& progress)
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
        return;

    const auto connection = call.writer->connection();
    if (!connection->begin()) {
        for (const auto& [position, book] : books)
            fail(call, position, book, QStringLiteral("The library could not be written: %1")
                                           .arg(connection->errorMessage()), progress);
        return;
    }
    // The rows, in one group (the books' ids are set at once).
    QList<AppBookRef> toStore;
    for (auto it = books.crbegin(); it != books.crend(); ++it)
        toStore.append(it->second);                  // taken from the end: the ids follow the order given
    call.writer->updateBooks(toStore);
    QList<std::pair<qsizetype, AppBookRef>> kept;
    for (const auto& [position, book] : std::as_const(books)) {
        if (book->existsInDB())
            kept.append({position, book});
        else
            fail(call, position, book, QStringLiteral("The book could not be stored"), progress);
    }

    // The files, noted and copied on the pool; their locations stored here.
    std::vector<std::unique_ptr<AppBookFiles::PendingCopies>> pending;
    const auto undoAll = [&] {
        for (const auto& copies : pending)
            copies->undo();
    };
    if (options.copyFiles && !kept.isEmpty()) {
        QList<AppBookRef> copying;
        for (const auto& entry : std::as_const(kept))
            copying.append(entry.second);
        const QList<bool> copied = copyFiles(call, copying, pending);
        QList<std::pair<qsizetype, AppBookRef>> whole;
        QList<AppBookRef> wholeBooks;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (copied.value(i)) {
                whole.append(kept.at(i));
                wholeBooks.append(kept.at(i).second);
                continue;
            }
            for (const auto& copies : pending)
                copies->undoCopiesOf(kept.at(i).second);
            call.writer->removeBooks(kept.at(i).second);
            fail(call, kept.at(i).first, kept.at(i).second, QStringLiteral("The book's files could not be copied"),
                 progress);
        }
        const QList<bool> formats = wholeBooks.isEmpty() ? QList<bool>() : call.writer->updateBooksFormats(wholeBooks);
        kept.clear();
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (formats.value(i)) {
                kept.append(whole.at(i));
                continue;
            }
            for (const auto& copies : pending)
                copies->undoCopiesOf(whole.at(i).second);
            call.writer->removeBooks(whole.at(i).second);
            fail(call, whole.at(i).first, whole.at(i).second,
                 QStringLiteral("The book's files could not be recorded in the library"), progress);
        }
    }

    step(AppBooksImport::Step::BeforeCommit, batchNumber);
    if (!connection->commit()) {
        const QString message = connection->errorMessage();
        connection->rollback();
        undoAll();
        for (const auto& [position, book] : std::as_const(kept))
            fail(call, position, book, QStringLiteral("The library could not be written: %1").arg(message), progress);
        return;
    }
    step(AppBooksImport::Step::Committed, batchNumber);
    for (const auto& copies : pending)
        copies->commit();                            // the notes go, then the sources are released
    for (const auto& [position, book] : std::as_const(kept)) {
        call.stored[position] = book;
        ++call.done;
        if (progress)
            progress(call.done, call.total, titleOf(book));
    }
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
    call.writer = std::make_shared<AppDatabase>();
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
            readPool.start([task, make, position = submitted] {
                AppBookRef book;
                try {
                    book = make(position);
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
        while (next < count && batch.size() < batchSize) {
            batch.append({next, window.front().get()});
            window.pop_front();
            ++next;
            submit();
        }
        storeBatch(call, batch, batchNumber++, mOptions, progress);
    }
    readPool.waitForDone();
    copyPool.waitForDone();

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
