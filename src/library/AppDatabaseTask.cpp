#include "library/AppDatabaseTask.h"

#include "core/ErrorReport.h"
#include "core/Overloaded.h"
#include "library/AppDatabase.h"
#include "library/LibrarySortKeys.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/BookListIDs.h"
#include "library/LibraryBookLists.h"
#include "library/QuickSearchQuery.h"
#include "model/book/AppBookContributor.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <chrono>

namespace {

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

QString libraryFile(const AppDatabaseRef& library)
{
    return library ? library->source().value<FolderItem>().path() : QString();
}

// This thread's connections are never the interface thread's: another
// connection's write (the writer's, an import's, the window's readers'
// start) is waited for rather than failing the open or the task with
// "database is locked".
void waitForWrites(ZNTSQLiteDBConnector& connector)
{
    if (connector.timeout() <= 0)
        connector.setTimeout(AppDatabaseTask::kBusyTimeoutSeconds);
}

} // namespace

AppDatabaseTask::AppDatabaseTask(QObject* parent) : ZNTTypedGUIThread(parent)
{
    mInterruptTimer.setInterval(20);
    QObject::connect(&mInterruptTimer, &QTimer::timeout, this, [this] {
        if (mCurrent && !mCurrent->ended)
            p_interrupt();
        else
            mInterruptTimer.stop();
    });
}

void AppDatabaseTask::p_interrupt()
{
    QMutexLocker lock(&mLock);
    if (mInterruptible)
        mInterruptible->interrupt();
}

AppDatabaseTask::~AppDatabaseTask()
{
    // The run uses this object's members: it must be over before they go.
    mInterruptTimer.stop();
    if (mSortKeys)
        mSortKeys->handOverToApplication();
    if (isRunning()) {
        ZNTGUIThread::kill();
        // Until the run notices, stop every statement it starts.
        while (!wait(20))
            p_interrupt();
    }
}

qint64 AppDatabaseTask::taskType(const Request& request)
{
    return std::visit(Overloaded{
                          [](const NoTask&) { return qint64(none); },
                          [](const LoadLibrary&) { return qint64(loadLibrary); },
                          [](const BackupLibrary&) { return qint64(backupLibrary); },
                          [](const OptimizeLibrary&) { return qint64(optimizeLibrary); },
                          [](const ShelfBooks& shelf) { return qint64(shelf.shelf); },
                          [](const BooksOfGenre&) { return qint64(booksOfGenre); },
                          [](const QuickSearch&) { return qint64(quickSearch); },
                          [](const AdvancedSearch&) { return qint64(advancedSearch); },
                          [](const BooksWithStatus&) { return qint64(booksWithStatus); },
                          [](const BooksInCollection&) { return qint64(booksInCollection); },
                          [](const BooksOfContributor&) { return qint64(booksOfContributor); },
                          [](const NoQuery&) { return qint64(noQuery); },
                      },
                      request);
}

void AppDatabaseTask::load(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName)
{
    performTask(LoadLibrary{connector, customName});
}

void AppDatabaseTask::performTask(const Request& request)
{
    if (mCurrent) {
        mKept = request;                             // the newest request wins
        return;
    }
    p_start(request);
}

void AppDatabaseTask::p_start(const Request& request)
{
    // The thread of the last run has posted its last report; let it end, so
    // that start() has nothing to kill.
    wait();
    auto run = std::make_shared<Run>();
    run->request = request;
    run->task = taskType(request);
    if (run->task == loadLibrary)
        mLoadedDB.reset();                           // a load drops the library first
    run->database = mLoadedDB;
    run->number = currentRun() + 1;                  // the number start() gives it
    mCurrent = run;
    mWorkerRun = run;
    start();
    Q_ASSERT(currentRun() == run->number);
}

void AppDatabaseTask::p_startKept()
{
    if (mCurrent || !mKept)
        return;
    const Request request = *mKept;
    mKept.reset();
    p_start(request);
}

void AppDatabaseTask::kill()
{
    if (mCurrent) {
        if (mCurrent->task == backupLibrary || mCurrent->task == optimizeLibrary)
            return;                                  // these always run to their end
        if (mCurrent->ended)
            return;                                  // its Finished is on the way
    }
    mTaskSuccess = false;
    mList = BookList();
    ZNTGUIThread::kill();
    if (mCurrent) {
        p_interrupt();                               // the running statement stops now,
        mInterruptTimer.start();                     // and any the run starts before it notices
    }
}

qint64 AppDatabaseTask::activeTask() const
{
    return mCurrent ? mCurrent->task : qint64(none);
}

AppDatabaseRef AppDatabaseTask::activeDB() const
{
    return mLoadedDB;
}

void AppDatabaseTask::setActiveDB(const AppDatabaseRef& database)
{
    if (!mCurrent)
        mLoadedDB = database;
}

AppDatabaseTask::Request AppDatabaseTask::activeSearchParam() const
{
    return mCurrent ? mCurrent->request : Request();
}

AppDatabaseRef AppDatabaseTask::taskDatabase() const
{
    QMutexLocker lock(&mLock);
    return mWorkerDB;
}

// --- The run, on the worker

void AppDatabaseTask::onRun()
{
    const std::shared_ptr<Run> run = mWorkerRun;
    checkStop();
    Done done;
    done.outcome.task = run->task;
    p_runTask(*run, done);
    run->ended = true;
    // A kill that came while the last statement ran ends the run as killed.
    checkStop();
    if (!done.outcome.ids.empty())
        done.heldIDs = std::make_shared<std::vector<qint64>>(std::move(done.outcome.ids));
    updateUI(std::move(done));
}

void AppDatabaseTask::pp_fail(Outcome& outcome, AppLibraryStatus::Code status, const QString& message)
{
    outcome.success = false;
    outcome.status = status;
    outcome.message = message;
}

void AppDatabaseTask::pp_failWith(Outcome& outcome, const AppDatabase& library, const QString& what)
{
    const auto connection = library.connection().sqlite();
    const QString detail = connection ? connection->errorMessage() : QString();
    pp_fail(outcome, library.status(), detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

void AppDatabaseTask::p_runTask(const Run& run, Done& done)
{
    Outcome& outcome = done.outcome;
    outcome.success = false;
    if (std::holds_alternative<NoTask>(run.request))
        return;
    if (const auto* load = std::get_if<LoadLibrary>(&run.request)) {
        p_load(*load, done);
        return;
    }
    if (!run.database) {                             // no library: every task fails at once
        pp_fail(outcome, AppLibraryStatus::NotOpen, QStringLiteral("No library is loaded"));
        return;
    }
    const AppDatabaseRef library = p_taskDatabase(run);
    if (!library) {
        // Its folder moved or renamed while open, among others: said by name.
        pp_fail(outcome, AppLibraryStatus::NotOpen,
                AppDatabase::notOpened(run.database->rootFolder(), AppLibraryStatus::NotOpen, true));
        return;
    }
    checkStop();
    if (const auto* backup = std::get_if<BackupLibrary>(&run.request)) {
        if (backup->destination.isNull()) {
            pp_fail(outcome, AppLibraryStatus::BackupFolderMissing, QStringLiteral("No folder to back the library up to"));
            return;
        }
        outcome.success = library->createBackupCopy(QVariant::fromValue(backup->destination));
        if (!outcome.success)
            pp_failWith(outcome, *library, QStringLiteral("The library could not be backed up"));
        else if (const auto settings = library->dbSettings()) {
            outcome.backupDate = settings->lastBackupDate();
            outcome.backupFolder = settings->lastBackupFolder();
        }
        return;
    }
    if (std::holds_alternative<OptimizeLibrary>(run.request)) {
        outcome.success = library->optimize();
        if (!outcome.success)
            pp_failWith(outcome, *library, QStringLiteral("The library could not be optimised"));
        else if (booksFolderCleanup)
            outcome.removedFolders = booksFolderCleanup(library);
        return;
    }
    // A status left by an earlier run (a killed query) is not this task's.
    // defaultStatus() keeps the code: it goes here, or a list read as ids
    // alone (no statement that sets the status anew) would report it.
    if (library->error() != 0) {
        library->defaultStatus();
        library->connection().setStatus(AppLibraryStatus::Fine);
    }
    if (std::optional<std::vector<qint64>> ids = p_idsFor(run.request, *library)) {
        checkStop();
        if (qint64(ids->size()) >= listAsIDsFrom) {
            outcome.ids = std::move(*ids);
            outcome.answeredAsIDs = true;
            outcome.success = library->error() == 0;
            if (!outcome.success)
                pp_failWith(outcome, *library, QStringLiteral("The books could not be read"));
            return;
        }
        // A short list: its books at once, in the same order.
        outcome.books = LibraryBookLists(*library).basicBooksWithIDs(*ids);
        outcome.books.removeAll(nullptr);          // a book removed since its id was read
    } else {
        outcome.books = p_listFor(run.request, *library);
    }
    checkStop();
    // Rule 5: the window's library owns what the window gets.
    run.database->adoptBooks(outcome.books);
    // Read here, so that a list of many books never looks at each on the
    // interface thread to learn which it reads from the library.
    outcome.libraryIDs = BookListIDs::of(outcome.books);
    outcome.success = library->error() == 0;
    if (!outcome.success)
        pp_failWith(outcome, *library, QStringLiteral("The books could not be read"));
}

void AppDatabaseTask::p_load(const LoadLibrary& request, Done& done)
{
    if (!request.connector) {
        pp_fail(done.outcome, AppLibraryStatus::NotOpen, QStringLiteral("No library file to open"));
        return;
    }
    waitForWrites(*request.connector);
    // Held before anything of it is read or mended (the recovery of copies
    // in flight among them): another program at work on it keeps it.
    const FolderItem folder = request.connector->isFileSource() ? request.connector->fileUrl().parent() : FolderItem();
    LibraryHold::Holder holder;
    const LibraryHold::Ref hold = LibraryHold::take(folder, &holder);
    if (!hold && folder.isFolder()) {
        pp_fail(done.outcome, holder.unusable ? AppLibraryStatus::LockUnusable : AppLibraryStatus::HeldElsewhere,
                LibraryHold::refusal(folder, holder));
        return;
    }
    // A library that cannot be written would open as if it could, and fail
    // at its first write.
    if (const QString readOnly = AppDatabase::cannotBeWritten(folder); !readOnly.isEmpty()) {
        pp_fail(done.outcome, AppLibraryStatus::ReadOnly, readOnly);
        return;
    }
    // A folder left with a library's files but not its database file (moved
    // away, deleted) is not made a new, empty library without a word.
    if (request.connector->isFileSource() && !request.connector->fileUrl().exists()
        && AppDatabase::holdsLibraryFiles(folder)) {
        pp_fail(done.outcome, AppLibraryStatus::LostLibraryFile,
                AppDatabase::notOpened(folder, AppLibraryStatus::LostLibraryFile));
        return;
    }
    auto library = std::make_shared<AppDatabase>();
    library->keepHold(hold);
    QList<ErrorReport> held;
    bool connected = false;
    {
        // A failed open is this run's outcome, reported once by its owner.
        ScopedErrorCapture capture;
        connected = library->connect(request.connector);
        held = capture.reports();
    }
    if (!connected) {
        pp_fail(done.outcome, library->status(), AppDatabase::notOpened(folder, library->status()));
        return;
    }
    for (const ErrorReport& report : std::as_const(held))
        reportError(report);
    if (!request.customName.isEmpty() && library->dbSettings()) {
        library->dbSettings()->setCustomName(request.customName);
        library->dbSettings()->write();
    }
    if (libraryOpened) {
        // A few reports a second, and the first at once: the window shows then.
        QElapsedTimer since;
        bool told = false;
        libraryOpened(library, [&](qint64 doneSoFar, qint64 total) {
            if (stopRequested())
                return false;
            if (told && since.isValid() && since.elapsed() < 100 && doneSoFar < total)
                return true;
            told = true;
            since.start();
            updateUI(Recovering{doneSoFar, total});
            return true;
        });
        checkStop();                                 // a recovery stopped is not a library opened
    }
    done.loaded = library;
    done.sortKeysStale = !library->connection().sqlite()->isReadOnly()
        && !LibrarySortKeys(*library->connection().sqlite()).areCurrent();
    done.outcome.success = true;
}

AppDatabaseRef AppDatabaseTask::p_taskDatabase(const Run& run)
{
    const QString file = libraryFile(run.database);
    {
        QMutexLocker lock(&mLock);
        if (mWorkerDB && !file.isEmpty() && libraryFile(mWorkerDB) == file)
            return mWorkerDB;
    }
    // Another library, or none opened yet: a connection of the thread's own.
    AppDatabaseRef own;
    const auto connector = file.isEmpty() ? nullptr : AppDatabase::libraryConnector(run.database->rootFolder());
    if (connector) {
        waitForWrites(*connector);
        own = std::make_shared<AppDatabase>();
        if (!own->connect(connector))
            own.reset();
    }
    QMutexLocker lock(&mLock);
    mWorkerDB = own;
    mInterruptible = own ? own->connection().sqlite() : nullptr;
    return own;
}

AppDatabaseTask::BookList AppDatabaseTask::p_listFor(const Request& request, AppDatabase& library)
{
    LibraryBookLists lists(library);
    return std::visit(
        Overloaded{
            [&](const ShelfBooks& shelf) -> BookList {
                switch (shelf.shelf) {
                case Shelf::AllBooks: return lists.listOfBooks(BookDetail::Basic);
                case Shelf::EBooks: return lists.listOfEBooks();
                case Shelf::PDFDocuments: return lists.listOfPDF();
                case Shelf::ComicBooks: return lists.listOfComics();
                case Shelf::TextDocuments: return lists.listOfTextDocuments();
                case Shelf::LastImport: return lists.listOfBooksForDate(QDateTime());
                case Shelf::RecentAdditions:
                    return lists.listOfBooksForDate(QDateTime::currentDateTime().addDays(-2));
                case Shelf::Favorites: return lists.listOfBooksForStatus(AppBook::Favorite);
                case Shelf::Removable: return lists.listOfBooksForStatus(AppBook::Removable);
                case Shelf::Wished: return lists.listOfBooksForStatus(AppBook::Wished);
                }
                return {};
            },
            [&](const BooksOfGenre& genre) -> BookList {
                if (genre.genre.isEmpty())
                    return {};
                return lists.listOfBooksForCategories(genre.genre, BookDetail::Basic);
            },
            [&](const QuickSearch& search) {
                return QuickSearchQuery(search.text, search.withDescriptions).books(library);
            },
            [&](const AdvancedSearch& search) { return search.query.books(library); },
            [&](const BooksWithStatus& status) { return lists.listOfBooksForStatus(status.flags); },
            [&](const BooksInCollection& collection) -> BookList {
                return collection.title.isEmpty() ? BookList() : lists.listOfBooksInCollection(collection.title);
            },
            [&](const BooksOfContributor& contributor) -> BookList {
                if (!contributor.contributor)
                    return {};
                return lists.listOfBooksForContributor(contributor.contributor);
            },
            // The rest names no list (NoQuery), or never gets here.
            [](const auto&) { return BookList(); },
        },
        request);
}

std::optional<std::vector<qint64>> AppDatabaseTask::p_idsFor(const Request& request, AppDatabase& library)
{
    if (const auto* shelf = std::get_if<ShelfBooks>(&request); shelf && shelf->shelf == Shelf::AllBooks)
        return LibraryBookLists(library).listOfBookIDs();
    if (const auto* search = std::get_if<QuickSearch>(&request))
        return QuickSearchQuery(search->text, search->withDescriptions).bookIDs(library);
    return std::nullopt;
}

// --- Reports, on the owning thread

std::shared_ptr<AppDatabaseTask::Run> AppDatabaseTask::p_reportedRun()
{
    return mCurrent && mCurrent->number == reportRun() ? mCurrent : nullptr;
}

void AppDatabaseTask::onBegin()
{
    const auto run = p_reportedRun();
    if (!run)
        return;
    mBeginMicros = nowMicros();
    eventBegin(run->task);
}

void AppDatabaseTask::onReport(const Report& report)
{
    const auto run = p_reportedRun();
    if (!run)
        return;
    std::visit(Overloaded{
                   [&](const Done& done) { run->done = done; },
                   [&](const Recovering& recovering) {
                       if (taskRecoveringHandler)
                           taskRecoveringHandler(recovering.done, recovering.total);
                   },
               },
               report);
}

void AppDatabaseTask::onFinished()
{
    const auto run = p_reportedRun();
    if (!run)
        return;
    // A finished run has always reported Done just before; without it the
    // run found nothing. Moved, not copied: a long list's ids are megabytes.
    Done done = run->done ? std::move(*run->done) : Done{};
    if (done.heldIDs)
        done.outcome.ids = std::move(*done.heldIDs);
    done.outcome.task = run->task;
    mTaskExecTimeMS = double(nowMicros() - mBeginMicros) / 1000.0;
    mTaskSuccess = done.outcome.success;
    mList = done.outcome.books;
    mRemovedDBFoldersCount = done.outcome.removedFolders;
    if (done.loaded)
        mLoadedDB = done.loaded;
    if (done.loaded && done.sortKeysStale) {
        // Made on a worker of their own; the lists order by the collation meanwhile.
        if (mSortKeys)
            mSortKeys->handOverToApplication();
        mSortKeys = new LibrarySortKeyJob(done.loaded->rootFolder());
        mSortKeys->start();
    }
    // The worker dated the backup in its own connection's settings; the
    // loaded library's copy, which the overview reads and a later write of
    // its settings saves, learns it here.
    if (done.outcome.backupDate && mLoadedDB)
        if (const auto settings = mLoadedDB->dbSettings()) {
            settings->setLastBackupDate(done.outcome.backupDate);
            settings->setLastBackupFolder(done.outcome.backupFolder);
        }
    mInterruptTimer.stop();
    mCurrent.reset();
    eventFinished(done.outcome);
    p_startKept();
}

void AppDatabaseTask::onKilled()
{
    const auto run = p_reportedRun();
    if (!run) {
        // A kill while idle: reported with no task, touching nothing of a
        // run that may have started since.
        eventKilled(none);
        return;
    }
    mInterruptTimer.stop();
    mTaskSuccess = false;
    mList = BookList();
    mCurrent.reset();
    eventKilled(run->task);
    p_startKept();
}

void AppDatabaseTask::eventBegin(qint64 task)
{
    if (taskBeginHandler)
        taskBeginHandler(task);
}

void AppDatabaseTask::eventFinished(const Outcome& outcome)
{
    if (taskFinishedHandler)
        taskFinishedHandler(outcome);
}

void AppDatabaseTask::eventKilled(qint64 task)
{
    if (taskKilledHandler)
        taskKilledHandler(task);
}
