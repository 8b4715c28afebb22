// AppImportJob: one import, from reading to the notice (see the header).
#include "services/import/AppImportJob.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/ProcessMemory.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryBookIDs.h"
#include "library/LibraryDuplicateCheck.h"
#include "staging/DBResourceForImport.h"
#include "staging/ImportItemBooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QMutex>
#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Read-only connections asking the library about possible duplicates.
constexpr int kDuplicateReaders = 4;
constexpr int kCheckReportMs = 100;               // how often a running check reports

std::atomic<qsizetype> gSliceSize{0};             // 0: kSlice

QMutex gCheckHookLock;
AppImportJob::CheckHook gCheckHook;                  // guarded by gCheckHookLock

void beforeCheck(qsizetype book)
{
    AppImportJob::CheckHook hook;
    {
        const QMutexLocker lock(&gCheckHookLock);
        hook = gCheckHook;
    }
    if (hook)
        hook(book);
}

QString nameOfItem(const DBResourceForImportRef& item)
{
    const FolderItem file = item ? item->file() : FolderItem();
    return !file.isNull() ? file.path() : item ? item->title() : QString();
}

// The staged items as books, by position (none where no book could be
// made), on a pool: an item never read is read first. Cover::LeftOut: the
// books without their covers' bytes (given later, from their items).
QList<AppBookRef> booksOfItems(const QList<DBResourceForImportRef>& items, ImportItemBooks::Cover cover)
{
    std::vector<AppBookRef> books(size_t(items.size()), nullptr);
    QThreadPool pool;
    pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        pool.start(ThreadHandOver::task([&items, &books, i, cover] {
            const DBResourceForImportRef& item = items.at(i);
            try {
                if (item && !item->loaded())
                    ImportItemBooks::loadBook(*item);
                // An item that names files none of which makes a format
                // would be stored without them: it gives no book.
                const bool fileless = item && !item->filesList().isEmpty() && item->formatsList(false).isEmpty();
                const AppBookRef book = item && !fileless ? ImportItemBooks::toAppBook(*item, cover) : nullptr;
                if (book && book->isValid())
                    books[size_t(i)] = book;
            } catch (const std::exception&) {
                // an item that cannot be read gives no book
            }
            ThreadHandOver::give(&books);
        }));
    }
    pool.waitForDone();
    ThreadHandOver::take(&books);
    return QList<AppBookRef>(books.cbegin(), books.cend());
}

// The library's stored books like each book (AppDatabase's check), by
// position, asked slice after slice. The library's check starts from the
// stored titles that contain the new title, which its text index finds at
// once. A library without the index has its titles read once, when this is
// made, and only a book whose title some stored title contains (letter case
// aside) is asked about. The books are asked about on read-only connections
// of their own, several at a time; checked hears, on the caller's thread,
// how many of the slice were checked so far (every tenth of a second).
class StoredLikeness {
public:
    explicit StoredLikeness(const FolderItem& libraryFolder) : mFolder(libraryFolder)
    {
        if (mFolder.isNull())
            return;
        mAsks = true;
        if (const auto reader = AppLibraryReaders::openReader(mFolder)) {
            // A library that holds no book holds nothing like them.
            if (reader->connection().fetchRows(QStringLiteral("SELECT 1 FROM resource LIMIT 1")).isEmpty()
                && reader->error() == 0) {
                mAsks = false;
                return;
            }
            mIndexed = reader->hasSearchIndex();
            const QHash<qint64, BookListFields> fields = mIndexed
                ? QHash<qint64, BookListFields>()
                : AppLibraryReaders::listFields(*reader, {}, AppLibraryReaders::Parts());
            for (const BookListFields& field : fields)
                mTitles += field.title.toCaseFolded() + QLatin1Char('\n');
        }
    }

    // False for no library, and for a library without books: nothing is like them.
    bool asks() const { return mAsks; }

    std::vector<QList<AppBookRef>> check(const QList<AppBookRef>& books, qsizetype firstPosition,
                                         const std::function<void(qint64 checked)>& checked) const
    {
        std::vector<QList<AppBookRef>> like(size_t(books.size()));
        if (!mAsks || books.isEmpty())
            return like;
        const auto mayHaveDuplicates = [this](const QString& title) {
            if (title.isEmpty())
                return false;
            if (mIndexed)
                return true;
            const QString folded = title.toCaseFolded();
            return folded.contains(QLatin1Char('\n')) || mTitles.contains(folded);
        };
        QThreadPool pool;
        const int readers = qBound(1, QThread::idealThreadCount(), kDuplicateReaders);
        pool.setMaxThreadCount(readers);
        std::atomic<qsizetype> next{0};
        std::atomic<qsizetype> done{0};
        const qsizetype count = books.size();
        for (int r = 0; r < readers; ++r) {
            pool.start(ThreadHandOver::task([&] {
                std::shared_ptr<AppDatabase> reader;
                for (qsizetype i = next++; i < count; i = next++) {
                    beforeCheck(firstPosition + i);
                    const AppBookRef& book = books.at(i);
                    if (book && book->book() && mayHaveDuplicates(book->book()->title())) {
                        if (!reader)
                            reader = AppLibraryReaders::openReader(mFolder);
                        if (reader)
                            like[size_t(i)] = LibraryDuplicateCheck(*reader).possibleDuplicates(book->book());
                    }
                    ++done;
                }
                ThreadHandOver::give(&like);
            }));
        }
        while (!pool.waitForDone(kCheckReportMs))
            checked(done.load());
        ThreadHandOver::take(&like);
        return like;
    }

private:
    FolderItem mFolder;
    bool mAsks = false;
    bool mIndexed = false;
    QString mTitles;                                 // folded, one a line (a library without the index)
};

// The check of books all at once; progress hears how many were checked so
// far (at the start, every tenth of a second, and at the end).
std::vector<QList<AppBookRef>> likeStored(const QList<AppBookRef>& books, const FolderItem& libraryFolder,
                                          const std::function<void(qint64 done, qint64 total)>& progress)
{
    if (libraryFolder.isNull() || books.isEmpty())
        return std::vector<QList<AppBookRef>>(size_t(books.size()));
    const StoredLikeness likeness(libraryFolder);
    const qint64 count = books.size();
    progress(0, count);
    std::vector<QList<AppBookRef>> like = likeness.check(books, 0, [&](qint64 done) { progress(done, count); });
    progress(count, count);
    return like;
}

// The books a read in parts gave that the worker has not taken yet.
struct GivenBooks {
    std::mutex mutex;
    std::condition_variable more;
    QList<AppBookRef> books;                         // guarded by mutex
    bool ended = false;                              // guarded by mutex: the read returned
};

// Only the stored books' ids and their places among those given leave the
// run (the books themselves go with it), and the store's failures.
void keepStored(AppImportJob::Outcome& outcome, const AppBooksImportResult& result,
                const QHash<const AppBook*, qsizetype>& positionOf)
{
    outcome.stored.reserve(outcome.stored.size() + result.stored.size());
    outcome.storedAt.reserve(outcome.storedAt.size() + result.stored.size());
    for (const AppBookRef& book : result.stored) {
        outcome.stored.append(book->storedID());
        outcome.storedAt.append(positionOf.value(book.get(), -1));
    }
    outcome.failures += result.failures;
}

} // namespace

struct AppImportJob::Run {
    Request request;
    FolderItem libraryFolder;                        // read on the owning thread: the library's connection is its
    Store store;
    bool coversLate = false;                         // the road's own store (see p_runItems)
    quint64 threadRun = 0;                           // the worker's run number
    std::atomic_bool stop{false};
    Outcome outcome;                                 // written by the worker, read after its end
};

void AppImportJob::testOnlySetSliceSize(qsizetype size)
{
    gSliceSize = size;
}

void AppImportJob::testOnlySetCheckHook(CheckHook hook)
{
    const QMutexLocker lock(&gCheckHookLock);
    gCheckHook = std::move(hook);
}

AppBooksImportOptions AppImportJob::defaultOptions()
{
    AppBooksImportOptions options;
    options.batchSize = 32;
    options.largestBatch = 512;
    return options;
}

AppImportJob::AppImportJob(QObject* parent) : QObject(parent)
{
    mThread = new ZNTCoreThreadLib::ZNTTypedGUIThread<Report>(this);
    mThread->runHandler = [this] { p_run(*mRun); };
    mThread->reportHandler = [this](const Report& report) {
        if (mState == State::Running && mRun && mThread->reportRun() == mRun->threadRun && reportHandler)
            reportHandler(report);
    };
    mThread->finishedHandler = [this] { p_runEnded(); };
    mThread->killedHandler = [this] { p_runEnded(); };
}

AppImportJob::~AppImportJob()
{
    finishNow();
}

bool AppImportJob::start(Request request)
{
    if (mState != State::Idle || !request.library)
        return false;
    auto run = std::make_shared<Run>();
    run->libraryFolder = request.library->rootFolder();
    run->store = mStore;
    run->coversLate = !mStore;
    if (!run->store) {
        run->store = [folder = run->libraryFolder](const AppDatabaseRef&, const AppBooksImportOptions& options,
                                                   const QList<AppBookRef>& books,
                                                   const AppBooksImport::Progress& progress,
                                                   const std::atomic_bool* stop) {
            return AppBooksImport(folder, options).importBooks(books, progress, stop);
        };
    }
    run->request = std::move(request);
    mRun = run;
    mState = State::Running;
    mThread->start();
    run->threadRun = mThread->currentRun();
    return true;
}

void AppImportJob::stop()
{
    if (mState == State::Running && mRun)
        mRun->stop = true;
}

// ---- The run (worker)

void AppImportJob::p_run(Run& run)
{
    if (run.request.readInParts && run.request.items.isEmpty() && run.request.itemIds.isEmpty()
        && run.request.books.isEmpty()) {
        p_runInParts(run);
        return;
    }
    const Request& request = run.request;
    if (!request.items.isEmpty() || (!request.itemIds.isEmpty() && request.readItems)) {
        p_runItems(run);
        return;
    }
    Outcome& outcome = run.outcome;
    QList<AppBookRef> books;
    if (!request.books.isEmpty())
        books = request.books;
    else if (request.read)
        books = request.read();
    if (request.books.isEmpty() && request.readFailures)
        outcome.failures += request.readFailures();
    if (run.stop) {
        outcome.stopped = true;                      // nothing stored, nothing to report
        return;
    }
    const auto checking = [this](qint64 done, qint64 total) { mThread->updateUI(Checking{done, total}); };
    const std::vector<QList<AppBookRef>> like = request.checkDuplicates
        ? likeStored(books, run.libraryFolder, checking)
        : std::vector<QList<AppBookRef>>();

    QList<AppBookRef> toStore;
    QHash<const AppBook*, qsizetype> positionOf;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const AppBookRef& book = books.at(i);
        if (size_t(i) < like.size() && !like[size_t(i)].isEmpty()) {
            QVariantList stored;
            for (const AppBookRef& other : like[size_t(i)])
                stored.append(objectVariant(other));
            outcome.setAside.append(Pair(objectVariant(book), stored));
            outcome.setAsideAt.append(i);
            continue;
        }
        if (book && !positionOf.contains(book.get()))
            positionOf.insert(book.get(), i);
        toStore.append(book);
    }
    if (toStore.isEmpty())
        return;

    mThread->updateUI(Storing{toStore.size(), request.options.copyFiles});
    const AppBooksImport::Progress progress = [this](int done, int total, const QString& title) {
        mThread->updateUI(BookDone{title, done, total});
    };
    AppBooksImportResult result = run.store(request.library, request.options, toStore, progress, &run.stop);
    keepStored(outcome, result, positionOf);
    outcome.importStarted = result.importStarted;
    outcome.stopped = result.cancelled;
}

void AppImportJob::p_runItems(Run& run)
{
    const Request& request = run.request;
    Outcome& outcome = run.outcome;
    const bool byId = request.items.isEmpty();
    const qsizetype sliceSize = gSliceSize.load() > 0 ? gSliceSize.load() : kSlice;
    const qsizetype total = byId ? request.itemIds.size() : request.items.size();
    // The road's own store: books made from items leave their covers out
    // and get them from their items as the road reaches them, so that an
    // import of thousands of items holds a window's covers, not every one.
    const ImportItemBooks::Cover cover = run.coversLate ? ImportItemBooks::Cover::LeftOut
                                                        : ImportItemBooks::Cover::Included;
    // The items at positions, in their order (none where an id was not answered).
    const auto itemsAt = [&](const QList<qsizetype>& positions) {
        QList<DBResourceForImportRef> items;
        items.reserve(positions.size());
        if (!byId) {
            for (const qsizetype position : positions)
                items.append(request.items.at(position));
            return items;
        }
        QList<qint64> ids;
        ids.reserve(positions.size());
        for (const qsizetype position : positions)
            ids.append(request.itemIds.at(position));
        QHash<qint64, DBResourceForImportRef> byItsId;
        for (const DBResourceForImportRef& item : request.readItems(ids)) {
            if (item)
                byItsId.insert(item->id(), item);
        }
        for (const qint64 id : std::as_const(ids))
            items.append(byItsId.value(id));
        return items;
    };
    const auto coverOf = [](const AppBookRef& book, const DBResourceForImportRef& item) {
        if (const auto picture = item && book && book->book() ? item->image() : std::nullopt)
            book->book()->setCover(picture);
    };

    // 1 and 2: every item read and checked, a slice at a time.
    const StoredLikeness likeness(request.checkDuplicates ? run.libraryFolder : FolderItem());
    const bool reportsCheck = request.checkDuplicates && !run.libraryFolder.isNull() && total > 0;
    if (reportsCheck)
        mThread->updateUI(Checking{0, total});
    QList<qsizetype> toStore;
    QList<AppBookRef> firstBooks;                    // the first slice going in, kept for the storing
    QList<DBResourceForImportRef> firstItems;
    for (qsizetype from = 0; from < total; from += sliceSize) {
        if (run.stop) {
            outcome.stopped = true;                  // nothing stored, nothing to report
            return;
        }
        QList<qsizetype> positions;
        for (qsizetype p = from; p < qMin(total, from + sliceSize); ++p)
            positions.append(p);
        const QList<DBResourceForImportRef> items = itemsAt(positions);
        const QList<AppBookRef> books = booksOfItems(items, cover);
        const std::vector<QList<AppBookRef>> like = likeness.asks()
            ? likeness.check(books, from, [&](qint64 checked) { mThread->updateUI(Checking{from + checked, total}); })
            : std::vector<QList<AppBookRef>>();
        for (qsizetype i = 0; i < books.size(); ++i) {
            const AppBookRef& book = books.at(i);
            const qsizetype position = from + i;
            if (!book) {
                outcome.failures.append({nameOfItem(items.at(i)), localizedText("No book could be made from it")});
                continue;
            }
            if (size_t(i) < like.size() && !like[size_t(i)].isEmpty()) {
                if (cover == ImportItemBooks::Cover::LeftOut)
                    coverOf(book, items.at(i));      // the duplicates manager shows it whole
                QVariantList stored;
                for (const AppBookRef& other : like[size_t(i)])
                    stored.append(objectVariant(other));
                outcome.setAside.append(Pair(objectVariant(book), stored));
                outcome.setAsideAt.append(position);
                continue;
            }
            if (firstBooks.size() < sliceSize && firstBooks.size() == toStore.size()) {
                firstBooks.append(book);
                firstItems.append(items.at(i));
            }
            toStore.append(position);
        }
    }
    if (run.stop) {
        outcome.stopped = true;
        return;
    }
    if (reportsCheck)
        mThread->updateUI(Checking{total, total});
    if (toStore.isEmpty())
        return;
    // The books the reading made and let go (on the pool's threads, each
    // with its own heap) go back to the system before the storing makes
    // its own, rather than staying resident beside them.
    ZNTCoreLib::zntReturnFreeHeapToSystem();

    // 3: the books going in.
    const qsizetype going = toStore.size();
    mThread->updateUI(Storing{going, request.options.copyFiles});
    const AppBooksImport::Progress progress = [this, going](int done, int, const QString& title) {
        mThread->updateUI(BookDone{title, done, going});
    };
    // The books of the slice of toStore from first, made anew (the first
    // slice's kept from the reading).
    struct Slice {
        qsizetype first = -1;
        QList<DBResourceForImportRef> items;
        QList<AppBookRef> books;
    };
    const auto sliceFrom = [&](qsizetype first) {
        Slice slice;
        slice.first = first;
        if (first == 0 && !firstBooks.isEmpty()) {
            slice.items = std::exchange(firstItems, {});
            slice.books = std::exchange(firstBooks, {});
        } else {
            slice.items = itemsAt(toStore.mid(first, sliceSize));
            slice.books = booksOfItems(slice.items, cover);
        }
        return slice;
    };
    const auto madeNoBook = [&](const DBResourceForImportRef& item) {
        outcome.failures.append({nameOfItem(item), localizedText("No book could be made from it")});
    };

    if (run.coversLate) {
        // The road's own store, in one call: it asks for the books as it
        // reaches them (on its copy thread), a slice read ahead of it, and
        // hands each one back once stored; nothing of it stays here.
        Slice current;
        std::future<Slice> next;
        QList<DBResourceForImportRef> unmade;        // read again without giving a book (on the copy thread)
        const auto bookAt = [&](qsizetype k) -> AppBookRef {
            if (k < current.first || k >= current.first + current.books.size()) {
                const qsizetype first = k - k % sliceSize;
                current = next.valid() && first > 0 ? next.get() : sliceFrom(first);
                if (current.first != first)
                    current = sliceFrom(first);
                if (first + sliceSize < going)
                    next = std::async(std::launch::async, [&sliceFrom, from = first + sliceSize] { return sliceFrom(from); });
            }
            const qsizetype i = k - current.first;
            const AppBookRef book = current.books.value(i);
            const DBResourceForImportRef item = current.items.value(i);
            if (!book) {
                unmade.append(item);
                return nullptr;
            }
            if (cover == ImportItemBooks::Cover::LeftOut)
                coverOf(book, item);                 // before anything of the road reads the book
            current.books[i] = nullptr;              // the road holds it from here
            current.items[i] = nullptr;
            return book;
        };
        AppBooksImport::Source source;
        source.count = going;
        source.bookAt = bookAt;
        source.stored = [&](qsizetype k, const AppBookRef& book) {
            outcome.stored.append(book->storedID());
            outcome.storedAt.append(toStore.at(k));
        };
        const AppBooksImportResult result
            = AppBooksImport(run.libraryFolder, request.options).importBooks(source, progress, &run.stop);
        if (next.valid())
            next.wait();
        // A position that gave no book (its item gone from the session
        // meanwhile) failed there, nameless: it is told as a book not made.
        qsizetype u = 0;
        for (const AppBooksImportFailure& failure : result.failures) {
            if (u < unmade.size() && failure.file.isEmpty()
                && failure.reason == QLatin1String("Not a book that can be imported"))
                madeNoBook(unmade.at(u++));
            else
                outcome.failures.append(failure);
        }
        outcome.importStarted = result.importStarted;
        outcome.stopped = result.cancelled;
        return;
    }

    // A stand-in's store: a slice per call.
    for (qsizetype first = 0; first < going; first += sliceSize) {
        if (first > 0 && run.stop) {
            outcome.stopped = true;
            break;
        }
        Slice read = sliceFrom(first);
        const QList<qsizetype> positions = toStore.mid(first, sliceSize);
        QList<AppBookRef> books;
        QHash<const AppBook*, qsizetype> positionOf;
        for (qsizetype i = 0; i < read.books.size(); ++i) {
            const AppBookRef& book = read.books.at(i);
            if (!book) {
                madeNoBook(read.items.at(i));
                continue;
            }
            positionOf.insert(book.get(), positions.at(i));
            books.append(book);
        }
        read = Slice();
        const AppBooksImport::Progress sliceProgress = [this, first, going](int done, int, const QString& title) {
            mThread->updateUI(BookDone{title, first + done, going});
        };
        const AppBooksImportResult result = run.store(request.library, request.options, books, sliceProgress, &run.stop);
        books.clear();
        keepStored(outcome, result, positionOf);
        if (!outcome.importStarted.isValid())
            outcome.importStarted = result.importStarted;
        if (result.cancelled) {
            outcome.stopped = true;
            break;
        }
    }
}

// A read in parts: the read on a thread of its own, the road's one call on
// another, fed here with each part (the books given since the last was
// taken) once its possible duplicates are set aside.
void AppImportJob::p_runInParts(Run& run)
{
    const Request& request = run.request;
    Outcome& outcome = run.outcome;
    GivenBooks given;
    // What the read or the road threw goes on from here once both ended (the
    // worker reports it, as for a read of its own).
    std::exception_ptr readThrew;
    std::exception_ptr storeThrew;
    std::thread reading([&] {
        const auto ended = qScopeGuard([&] {
            {
                const std::lock_guard lock(given.mutex);
                given.ended = true;
            }
            given.more.notify_one();
        });
        try {
            request.readInParts(
                [&](AppBookRef book) {
                    if (!book)
                        return;
                    {
                        const std::lock_guard lock(given.mutex);
                        given.books.append(std::move(book));
                    }
                    given.more.notify_one();
                },
                run.stop);
        } catch (...) {
            readThrew = std::current_exception();
        }
    });

    // The books stored meanwhile take ids above the highest the library
    // held at the start: one the check finds up there is this run's own, no
    // duplicate. A library that held no book holds none like them: nothing
    // is asked.
    qint64 highestBefore = 0;
    bool check = false;
    if (request.checkDuplicates && !run.libraryFolder.isNull()) {
        if (const auto reader = AppLibraryReaders::openReader(run.libraryFolder)) {
            highestBefore = LibraryBookIDs::highestStored(*reader);
            check = highestBefore > 0 || reader->error() != 0;
        }
    }
    AppBooksImportFeed feed(request.readInPartsAtMost);
    QHash<const AppBook*, qsizetype> positionOf;     // the fed books' places among those given
    std::atomic<qint64> fed{0};                      // the books fed so far
    AppBooksImportResult result;
    std::thread storing([&] {
        const AppBooksImport::Progress progress = [this, &fed](int done, int, const QString& title) {
            mThread->updateUI(BookDone{title, done, qMax<qint64>(done, fed.load())});
        };
        try {
            result = AppBooksImport(run.libraryFolder, request.options).importBooks(feed, progress, &run.stop);
        } catch (...) {
            storeThrew = std::current_exception();
        }
    });
    qsizetype position = 0;                          // the part's first book's among those given
    for (;;) {
        QList<AppBookRef> part;
        {
            std::unique_lock lock(given.mutex);
            given.more.wait(lock, [&] { return !given.books.isEmpty() || given.ended; });
            part.swap(given.books);
        }
        if (part.isEmpty())
            break;                                   // the read returned and every book was taken
        const qsizetype first = std::exchange(position, position + part.size());
        if (run.stop) {
            feed.end();                              // no further part goes in; the read is awaited
            continue;
        }
        const auto checking = [this, first, total = first + part.size()](qint64 checked, qint64) {
            mThread->updateUI(Checking{first + checked, total});
        };
        const std::vector<QList<AppBookRef>> like =
            check ? likeStored(part, run.libraryFolder, checking) : std::vector<QList<AppBookRef>>();
        qint64 going = 0;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const AppBookRef& book = part.at(i);
            QVariantList stored;
            if (size_t(i) < like.size()) {
                for (const AppBookRef& other : like[size_t(i)]) {
                    if (other && other->storedID() <= highestBefore)
                        stored.append(objectVariant(other));
                }
            }
            if (!stored.isEmpty()) {
                outcome.setAside.append(Pair(objectVariant(book), stored));
                outcome.setAsideAt.append(first + i);
                continue;
            }
            positionOf.insert(book.get(), first + i);
            if (!feed.give(book)) {
                outcome.failures.append({book->book() ? book->book()->title() : QString(),
                                         localizedText("No book could be made from it")});
                continue;
            }
            ++going;
        }
        fed += going;
        if (going > 0)
            mThread->updateUI(Storing{going, request.options.copyFiles});
    }
    feed.end();
    storing.join();
    reading.join();
    if (readThrew || storeThrew)
        std::rethrow_exception(readThrew ? readThrew : storeThrew);
    keepStored(outcome, result, positionOf);
    if (!result.stored.isEmpty())
        outcome.importStarted = result.importStarted;
    outcome.stopped = run.stop || result.cancelled;
    if (request.readFailures)
        outcome.failures = request.readFailures() + outcome.failures;
}

// ---- The end (owning thread)

void AppImportJob::p_runEnded()
{
    // A run that finishNow() ended already, or of an earlier start.
    if (mState != State::Running || !mRun || mThread->reportRun() != mRun->threadRun)
        return;
    mState = State::Ending;
    const std::shared_ptr<Run> run = mRun;
    p_record(*run);
    const QPointer<AppImportJob> self(this);
    if (const auto handler = endedHandler)           // a copy: the handler may drop its own
        handler(run->outcome);
    p_reportFailures(*run);
    if (!self)
        return;
    mRun.reset();
    mState = State::Idle;
    // The run's books, covers and pools are let go: what they held goes
    // back to the system rather than staying resident until the next import.
    ZNTCoreLib::zntReturnFreeHeapToSystemInBackground();
    if (mReleased)
        deleteLater();
}

void AppImportJob::p_record(const Run& run)
{
    const Outcome& outcome = run.outcome;
    const AppDatabaseRef& library = run.request.library;
    if (outcome.stored.isEmpty() || !library)
        return;
    if (const auto settings = library->dbSettings()) {
        // Set here, written to the file on a worker, which reports a
        // failure in words even when the job has gone meanwhile.
        settings->setLastImportDate(outcome.importStarted);
        AppDatabaseSettings::writeInBackground(settings, nullptr);
    }
    if (!run.request.notices)
        return;
    QVariantList ids;
    ids.reserve(outcome.stored.size());
    for (const qint64 id : outcome.stored)
        ids.append(id);
    run.request.notices->notify(QStringLiteral("importBooks"), objectVariant(library), ids);
}

void AppImportJob::p_reportFailures(const Run& run)
{
    const QList<AppBooksImportFailure>& failures = run.outcome.failures;
    if (failures.isEmpty())
        return;
    ErrorReport report{0, run.request.failureMessage, run.request.reporter};
    report.explanation = failureLines(failures).join(QLatin1Char('\n'));
    reportError(report);
}

QStringList AppImportJob::failureLines(const QList<AppBooksImportFailure>& failures)
{
    QStringList lines;
    lines.reserve(failures.size());
    for (const AppBooksImportFailure& failure : failures)
        lines.append(failure.file + QStringLiteral(": ") + failure.reason);
    return lines;
}

void AppImportJob::finishNow()
{
    if (mState != State::Running || !mRun)
        return;
    mRun->stop = true;
    mThread->wait();
    // The thread's Finished, still queued, finds nothing to end.
    const std::shared_ptr<Run> run = std::exchange(mRun, nullptr);
    mState = State::Ending;
    p_record(*run);
    // From the event loop: the owner may be going inside a close or a destructor.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [held = std::shared_ptr<Run>(run)]() mutable {
            p_reportFailures(*held);
            held.reset();
            ZNTCoreLib::zntReturnFreeHeapToSystemInBackground();
        },
        Qt::QueuedConnection);
    mState = State::Idle;
}

void AppImportJob::finishReleased()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    for (AppImportJob* job : application->findChildren<AppImportJob*>(Qt::FindDirectChildrenOnly)) {
        if (job->mReleased)
            delete job;                              // while Running: finishNow()
    }
}

void AppImportJob::release()
{
    reportHandler = nullptr;
    endedHandler = nullptr;
    mReleased = true;
    if (mState == State::Idle) {
        deleteLater();
        return;
    }
    setParent(QCoreApplication::instance());
}
