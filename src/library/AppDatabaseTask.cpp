#include "library/AppDatabaseTask.h"

#include "core/Variant.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

#include <QMutexLocker>
#include <chrono>

namespace {

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

const QString kConnectorKey = QStringLiteral("dbconnector");
const QString kCustomNameKey = QStringLiteral("dbcustomname");

QString libraryFile(const AppDatabaseRef& library)
{
    return library ? library->source().value<FolderItem>().path() : QString();
}

} // namespace

AppDatabaseTask::AppDatabaseTask(QObject* parent) : ZNTGUIThread(parent)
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
    if (isRunning()) {
        ZNTGUIThread::kill();
        // Until the run notices, stop every statement it starts.
        while (!wait(20))
            p_interrupt();
    }
}

qint64 AppDatabaseTask::taskTypeForKey(const QVariant& key)
{
    if (variantObject<AppBookCollection>(key))
        return booksInCollection;
    if (variantObject<AppBookContributor>(key))
        return booksOfContributor;
    if (!variantIsText(key))
        return none;
    struct Row { const char* key; dbTaskTypes task; };
    static const Row rows[] = {
        {"all", allBooks},
        {"ebooks", eBooks},
        {"pdfs", pdfDocuments},
        {"comics", comicBooks},
        {"texts", textDocuments},
        {"lastimport", lastImport},
        {"recentadditions", recentAdditions},
        {"listfavorites", favoriteBooks},
        {"listremovable", removableBooks},
        {"listwished", wishedBooks},
        {"genre", booksOfGenre},
        {"searchKey", quickSearch},
        {"searchAdvancedQueryKey", advancedSearch},
        {"searchStatus", booksWithStatus},
        {"db_backup", backupLibrary},
        {"db_optimize", optimizeLibrary},
    };
    const QString text = key.toString();
    for (const Row& row : rows) {
        if (text.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0)
            return row.task;
    }
    return none;
}

void AppDatabaseTask::load(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName)
{
    Dictionary param = Dictionary::create();
    param.setValue(kConnectorKey, objectVariant(connector));
    param.setValue(kCustomNameKey, customName);
    performTask(loadLibrary, param.toVariant());
}

void AppDatabaseTask::performTask(qint64 task, const QVariant& param)
{
    if (mCurrent) {
        mKept = std::make_pair(task, param);         // the newest request wins
        return;
    }
    p_start(task, param);
}

void AppDatabaseTask::p_start(qint64 task, const QVariant& param)
{
    // The thread of the last run has posted its last report; let it end, so
    // that start() has nothing to kill.
    wait();
    auto run = std::make_shared<Run>();
    run->task = task;
    run->param = param;
    if (task == loadLibrary)
        mLoadedDB.reset();                           // a load drops the library first
    run->database = mLoadedDB;
    run->number = currentRun() + 1;                  // the number start() gives it
    mCurrent = run;
    mWorkerRun = run;
    mIdleParam = QVariant();
    start();
    Q_ASSERT(currentRun() == run->number);
}

void AppDatabaseTask::p_startKept()
{
    if (mCurrent || !mKept)
        return;
    const auto [task, param] = *mKept;
    mKept.reset();
    p_start(task, param);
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

QVariant AppDatabaseTask::activeSearchParam() const
{
    return mCurrent ? mCurrent->param : mIdleParam;
}

void AppDatabaseTask::setActiveSearchParam(const QVariant& param)
{
    if (!mCurrent)
        mIdleParam = param;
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
    p_runTask(*run);
    run->ended = true;
    // A kill that came while the last statement ran ends the run as killed.
    checkStop();
}

void AppDatabaseTask::p_runTask(Run& run)
{
    run.success = false;
    if (run.task == none)
        return;
    if (run.task == loadLibrary) {
        run.success = p_load(run);
        return;
    }
    if (!run.database)
        return;                                      // no library: every task fails at once
    const AppDatabaseRef library = p_taskDatabase(run);
    if (!library)
        return;
    checkStop();
    if (run.task == backupLibrary) {
        const bool isFolder = run.param.metaType() == QMetaType::fromType<FolderItem>();
        run.success = isFolder && library->createBackupCopy(run.param);
        return;
    }
    if (run.task == optimizeLibrary) {
        run.success = library->optimize();
        if (run.success && booksFolderCleanup)
            run.removedFolders = booksFolderCleanup(library);
        return;
    }
    // A status left by an earlier run (a killed query) is not this task's.
    if (library->error() != 0)
        library->defaultStatus();
    run.list = p_listFor(run, *library);
    checkStop();
    run.success = library->error() == 0;
}

bool AppDatabaseTask::p_load(Run& run)
{
    std::shared_ptr<ZNTSQLiteDBConnector> connector;
    QString customName;
    const Dictionary param = Dictionary::fromVariant(run.param);
    if (!param.isNull()) {
        connector = variantObject<ZNTSQLiteDBConnector>(param.value(kConnectorKey));
        customName = param.value(kCustomNameKey).toString();
    } else {
        connector = variantObject<ZNTSQLiteDBConnector>(run.param);
    }
    if (!connector)
        return false;
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(connector))
        return false;
    if (!customName.isEmpty() && library->dbSettings()) {
        library->dbSettings()->setCustomName(customName);
        library->dbSettings()->write();
    }
    run.loaded = library;
    return true;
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
        own = std::make_shared<AppDatabase>();
        if (!own->connect(connector))
            own.reset();
    }
    QMutexLocker lock(&mLock);
    mWorkerDB = own;
    mInterruptible = own ? own->connection() : nullptr;
    return own;
}

AppDatabaseTask::BookList AppDatabaseTask::p_listFor(const Run& run, AppDatabase& library)
{
    const QVariant& param = run.param;
    switch (run.task) {
    case allBooks: return library.listOfBooks(true, false);
    case eBooks: return library.listOfEBooks();
    case pdfDocuments: return library.listOfPDF();
    case comicBooks: return library.listOfComics();
    case textDocuments: return library.listOfTextDocuments();
    case lastImport: return library.listOfBooksForDate(QDateTime());
    case recentAdditions: return library.listOfBooksForDate(QDateTime::currentDateTime().addDays(-2));
    case favoriteBooks: return library.listOfBooksForStatus(AppBook::Favorite);
    case removableBooks: return library.listOfBooksForStatus(AppBook::Removable);
    case wishedBooks: return library.listOfBooksForStatus(AppBook::Wished);
    case booksOfGenre: {
        const QString genre = param.toString();
        return genre.isEmpty() ? BookList() : library.listOfBooksForCategories(genre, true, false);
    }
    case quickSearch: {
        if (Pair::isPair(param)) {
            const Pair pair = param.value<Pair>();
            return library.booksForKey(pair.left.toString(), pair.right.toBool());
        }
        const QString key = param.toString();
        return key.isEmpty() ? BookList() : library.booksForKey(key, false);
    }
    case advancedSearch:
        if (param.metaType() != QMetaType::fromType<AppDatabase::AdvancedQuery>())
            return BookList();
        return library.booksForAdvancedQuery(param.value<AppDatabase::AdvancedQuery>());
    case booksWithStatus: return library.listOfBooksForStatus(param.toLongLong());
    case booksInCollection: {
        const QString title = param.toString();
        return title.isEmpty() ? BookList() : library.listOfBooksInCollection(title);
    }
    case booksOfContributor: {
        const auto contributor = variantObject<AppBookContributor>(param);
        return contributor ? library.listOfBooksForContributor(contributor) : BookList();
    }
    default: return BookList();                      // none, noQuery and values without a task
    }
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

void AppDatabaseTask::onFinished()
{
    const auto run = p_reportedRun();
    if (!run)
        return;
    mTaskExecTimeMS = double(nowMicros() - mBeginMicros) / 1000.0;
    mTaskSuccess = run->success;
    mList = run->list;
    mRemovedDBFoldersCount = run->removedFolders;
    if (run->task == loadLibrary && run->success)
        mLoadedDB = run->loaded;
    mInterruptTimer.stop();
    mCurrent.reset();
    eventFinished(run->task, run->success, mList);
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

void AppDatabaseTask::eventFinished(qint64 task, bool success, const BookList& books)
{
    if (taskFinishedHandler)
        taskFinishedHandler(task, success, books);
}

void AppDatabaseTask::eventKilled(qint64 task)
{
    if (taskKilledHandler)
        taskKilledHandler(task);
}
