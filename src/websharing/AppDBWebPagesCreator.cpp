// AppDBWebPagesCreator: the worker, its queue and the genres it builds.
#include "websharing/AppDBWebPagesCreator.h"

#include "core/FileUtilities.h"
#include "core/ThreadHandOver.h"
#include "core/gui/PictureUtilities.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QScopeGuard>
#include <QUrl>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The web folders being removed, by path.
struct WebFolderRemovals {
    std::mutex mutex;
    std::condition_variable ended;
    QSet<QString> paths;                             // guarded by mutex
};

WebFolderRemovals& webFolderRemovals()
{
    static WebFolderRemovals removals;
    return removals;
}

void waitForWebFolderRemoval(const QString& path)
{
    WebFolderRemovals& removals = webFolderRemovals();
    std::unique_lock lock(removals.mutex);
    removals.ended.wait(lock, [&] { return !removals.paths.contains(path); });
}

// Waits on condition until done() holds or timeoutMs have passed (no limit
// when negative).
template <class Done>
void waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, int timeoutMs, Done done)
{
    if (timeoutMs < 0)
        condition.wait(lock, done);
    else
        condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

} // namespace

void AppDBWebPagesCreator::removeFolder(const FolderItem& webFolder)
{
    if (webFolder.isNull())
        return;
    const QString path = webFolder.path();
    WebFolderRemovals& removals = webFolderRemovals();
    {
        const std::lock_guard lock(removals.mutex);
        if (removals.paths.contains(path))
            return;
        removals.paths.insert(path);
    }
    QThreadPool::globalInstance()->start(ThreadHandOver::task([path] {
        // Only a folder of ours goes.
        if (QDir(path).exists() && !QFileInfo(path).isSymLink()
            && QFile::exists(QDir(path).filePath(QString(kMarkerName))))
            ZNTCoreLib::recursiveDelete(FolderItem(path));
        WebFolderRemovals& removals = webFolderRemovals();
        const std::lock_guard lock(removals.mutex);
        removals.paths.remove(path);
        removals.ended.notify_all();
    }));
}

bool AppDBWebPagesCreator::isBeingRemoved(const FolderItem& webFolder)
{
    WebFolderRemovals& removals = webFolderRemovals();
    const std::lock_guard lock(removals.mutex);
    return removals.paths.contains(webFolder.path());
}

void AppDBWebPagesCreator::waitForRemovals()
{
    WebFolderRemovals& removals = webFolderRemovals();
    std::unique_lock lock(removals.mutex);
    removals.ended.wait(lock, [&] { return removals.paths.isEmpty(); });
}

AppDBWebPagesCreator::AppDBWebPagesCreator(const FolderItem& webFolder, const FolderItem& libraryFolder)
    : mWebFolder(webFolder)
    , mLibraryFolder(libraryFolder)
    , mDatabaseFile(QFile::encodeName(QDir(libraryFolder.path()).filePath(AppDatabase::kDatabaseFileName)))
    , mDatabaseLog(mDatabaseFile + "-wal")
{
}

AppDBWebPagesCreator::~AppDBWebPagesCreator()
{
    stop();
}

void AppDBWebPagesCreator::start(std::function<QByteArray(const FirstPage&)> indexPage)
{
    if (mThread)
        return;
    mIndexPage = std::move(indexPage);
    mThread = QThread::create([this] { p_run(); });
    mThread->start();
}

void AppDBWebPagesCreator::stop()
{
    if (!mThread)
        return;
    {
        const std::lock_guard lock(mMutex);
        mStop = true;
        mWake.notify_all();
    }
    mThread->wait();
    delete mThread;
    mThread = nullptr;
}

bool AppDBWebPagesCreator::isRunning() const
{
    const std::lock_guard lock(mMutex);
    return mThread && !mEnded;
}

bool AppDBWebPagesCreator::waitUntilPrepared(int timeoutMs)
{
    // Every request asks: once prepared, the folder stays so.
    if (mPrepared.load(std::memory_order_acquire))
        return true;
    std::unique_lock lock(mMutex);
    waitFor(mAnswered, lock, timeoutMs, [this] { return mPrepared || mEnded || !mThread; });
    return mPrepared;
}

void AppDBWebPagesCreator::whenPrepared(std::function<void()> f)
{
    if (!isPrepared()) {
        const std::lock_guard lock(mMutex);
        if (!mPrepared && !mEnded && mThread && !mStop) {
            mPreparedWaiters.append(std::move(f));
            return;
        }
    }
    f();
}

AppDBWebPagesCreator::LibraryStamp AppDBWebPagesCreator::p_stamp() const
{
    LibraryStamp stamp;
    struct stat info;
    if (::stat(mDatabaseFile.constData(), &info) == 0) {
        stamp.values[0] = info.st_size;
        stamp.values[1] = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    if (::stat(mDatabaseLog.constData(), &info) == 0) {
        stamp.values[2] = info.st_size;
        stamp.values[3] = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

std::optional<AppDBWebPagesCreator::FirstPage> AppDBWebPagesCreator::firstPageNow(
    const std::optional<QString>& requested)
{
    // A genre already built, in a library unchanged since the worker looked:
    // answered here, without a round to the worker.
    const LibraryStamp now = p_stamp();
    const std::lock_guard lock(mMutex);
    if (!mPrepared || mEnded || mStop || !mStampValid || !(now == mStamp))
        return std::nullopt;
    FirstPage answer;
    answer.snapshot = mPublicSnapshot;
    std::optional<QString> genre;
    if (!p_resolveIn(mPublicSnapshot, requested, genre)) {
        answer.status = requested ? FirstPage::Status::UnknownGenre : FirstPage::Status::NoPages;
        return answer;
    }
    const auto built = mPublicBuilt.constFind(p_key(genre));
    if (built == mPublicBuilt.constEnd())
        return std::nullopt;
    answer.genre = genre;
    answer.page = *built;
    answer.status = built->isEmpty() ? FirstPage::Status::NoPages : FirstPage::Status::Ready;
    return answer;
}

void AppDBWebPagesCreator::firstPageLater(const std::optional<QString>& requested,
                                          std::function<void(const FirstPage&)> done)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->requested = requested;
    {
        const std::lock_guard lock(mMutex);
        if (!mEnded && mThread && !mStop) {
            ticket->then = std::move(done);
            ticket->fromQueue = true;
            mQueue.append(ticket);
            ++mUnanswered;
            mWake.notify_all();
            return;
        }
    }
    done(FirstPage());                               // Stopped
}

void AppDBWebPagesCreator::p_tell(const QList<TicketRef>& answered)
{
    for (const TicketRef& ticket : answered) {
        if (ticket->then)
            std::exchange(ticket->then, nullptr)(ticket->answer);
    }
}

AppDBWebPagesCreator::PageWait AppDBWebPagesCreator::whenPageWritten(const QString& folderName, int page,
                                                                       std::function<void()> f,
                                                                       std::function<bool()> gone)
{
    // What is dropped goes after the lock: it holds requests and their answers.
    QList<PageWaiter> dropped;
    const std::lock_guard lock(mMutex);
    const auto writing = mBuilding.constFind(folderName);
    if (folderName.isEmpty() || writing == mBuilding.constEnd() || mEnded || mStop)
        return PageWait::LookAgain;
    if (page > writing->pageCount)
        return PageWait::PastTheEnd;
    if (page > 0 && page <= writing->done)
        return PageWait::LookAgain;
    if (mPageWaiters.size() >= mPruneWaitersAt) {
        // At sizes doubling from what stays: a look at each wait costs a
        // constant share of each one added.
        QList<PageWaiter> kept;
        kept.reserve(mPageWaiters.size());
        for (PageWaiter& waiter : mPageWaiters)
            (waiter.gone && waiter.gone() ? dropped : kept).append(std::move(waiter));
        mPageWaiters = std::move(kept);
        mPruneWaitersAt = std::max<qsizetype>(64, 2 * mPageWaiters.size());
    }
    mPageWaiters.append(PageWaiter{folderName, page, std::move(f), std::move(gone)});
    return PageWait::Waiting;
}

bool AppDBWebPagesCreator::isWriting(const QString& folderName) const
{
    if (mBuildingCount.load(std::memory_order_acquire) == 0 || folderName.isEmpty())
        return false;
    const std::lock_guard lock(mMutex);
    return mBuilding.contains(folderName);
}

void AppDBWebPagesCreator::p_pageWritten(const QString& folderName, int page)
{
    QList<std::function<void()>> due;
    {
        const std::lock_guard lock(mMutex);
        if (const auto writing = mBuilding.find(folderName); writing != mBuilding.end())
            writing->done = std::max(writing->done, page);
        // One pass: those due are taken out, the others kept in their order.
        qsizetype kept = 0;
        for (qsizetype i = 0; i < mPageWaiters.size(); ++i) {
            PageWaiter& waiter = mPageWaiters[i];
            if (waiter.folderName == folderName && waiter.page <= page)
                due.append(std::move(waiter.f));
            else if (kept++ != i)
                mPageWaiters[kept - 1] = std::move(waiter);
        }
        mPageWaiters.resize(kept);
    }
    for (const auto& waiter : std::as_const(due))
        waiter();
}

std::optional<AppDBWebPagesCreator::PublishedFile> AppDBWebPagesCreator::publishedFile(qint64 bookID, int place) const
{
    const std::lock_guard lock(mPublishedMutex);
    const auto it = mPublished.constFind(qMakePair(bookID, place));
    if (it == mPublished.constEnd())
        return std::nullopt;
    return *it;
}

QString AppDBWebPagesCreator::p_key(const std::optional<QString>& genre)
{
    return genre ? QStringLiteral("g:") + *genre : QStringLiteral("u");
}

// --- The worker -----------------------------------------------------------

void AppDBWebPagesCreator::p_run()
{
    mDB = std::make_shared<AppDatabase>();
    const auto connector = AppDatabase::libraryConnector(mLibraryFolder);
    bool ready = connector && mDB->connect(connector) && p_prepareFolder();
    // The genres being written. The newest goes on first, a page at a time,
    // and the queue is looked at between pages: a request for another genre
    // waits for one page of a large genre, not for all of it.
    std::vector<std::unique_ptr<Build>> builds;
    // The default genre: prepared once its first page is written
    // (p_stepBuild tells it then), or once it is answered without one.
    TicketRef opening;
    if (ready) {
        p_placeResources();
        p_writeDefaultCover();
        p_refresh();
        opening = std::make_shared<Ticket>();
        p_takeTicket(opening, builds);
    }
    while (ready && !mStop) {
        if (opening && opening->done) {
            p_prepared(opening->answer);
            opening.reset();
        }
        TicketRef ticket;
        {
            std::unique_lock lock(mMutex);
            if (builds.empty())
                mWake.wait(lock, [this] { return !mQueue.isEmpty() || mStop; });
            if (mStop)
                break;
            if (!mQueue.isEmpty())
                ticket = mQueue.takeFirst();
        }
        if (ticket) {
            p_refresh();
            p_takeTicket(ticket, builds);
            continue;
        }
        if (p_stepBuild(*builds.back())) {
            p_endBuild(*builds.back());
            builds.pop_back();
        }
    }
    // Stopped: the genres under way end here, their waiters answered Stopped.
    while (!builds.empty()) {
        p_endBuild(*builds.back());
        builds.pop_back();
    }
    mDB.reset();
    QList<TicketRef> answered;
    QList<std::function<void()>> waiters;
    {
        const std::lock_guard lock(mMutex);
        mEnded = true;
        for (const TicketRef& ticket : std::as_const(mQueue))
            ticket->done = true;                     // answered Stopped (the default answer)
        mUnanswered = 0;
        answered.swap(mQueue);
        waiters = std::exchange(mPreparedWaiters, {});
        for (PageWaiter& waiter : std::exchange(mPageWaiters, {}))
            waiters.append(std::move(waiter.f));
        mAnswered.notify_all();
    }
    p_tell(answered);
    for (const auto& waiter : std::as_const(waiters))
        waiter();
}

void AppDBWebPagesCreator::p_takeTicket(const TicketRef& ticket, std::vector<std::unique_ptr<Build>>& builds)
{
    std::optional<QString> genre;
    if (!p_resolve(ticket->requested, genre)) {
        FirstPage answer;
        answer.status = ticket->requested ? FirstPage::Status::UnknownGenre : FirstPage::Status::NoPages;
        answer.snapshot = mSnapshot;
        p_answer(ticket, answer);
        return;
    }
    const QString key = p_key(genre);
    if (mBuilt.contains(key)) {
        p_answer(ticket, p_builtAnswer(genre));
        return;
    }
    for (const std::unique_ptr<Build>& build : builds) {
        if (build->key != key)
            continue;
        if (build->written == 0) {
            build->tickets.append(ticket);           // answered at its first page
            return;
        }
        FirstPage first;
        first.status = FirstPage::Status::Ready;
        first.genre = build->genre;
        first.page = build->firstPage;
        first.snapshot = mSnapshot;
        p_answer(ticket, first);
        return;
    }
    std::unique_ptr<Build> build = p_beginBuild(genre);
    if (!build) {
        p_answer(ticket, p_builtAnswer(genre));      // no folder for it: no pages
        return;
    }
    build->tickets.append(ticket);
    builds.push_back(std::move(build));
}

void AppDBWebPagesCreator::p_prepared(const FirstPage& first)
{
    if (mPrepared.load(std::memory_order_acquire))
        return;
    if (!mStop && mIndexPage) {
        const QByteArray index = mIndexPage(first);
        p_writeFile(QDir(mWebFolder.path()).filePath(QStringLiteral("index.html")), index);
    }
    QList<std::function<void()>> waiters;
    {
        const std::lock_guard lock(mMutex);
        mPrepared = !mStop;
        if (mPrepared)
            waiters.swap(mPreparedWaiters);
        mAnswered.notify_all();
    }
    for (const auto& waiter : std::as_const(waiters))
        waiter();
}

bool AppDBWebPagesCreator::p_prepareFolder()
{
    // A session of this library that ended just now may still be removing it.
    waitForWebFolderRemoval(mWebFolder.path());
    // Only a folder of ours is emptied; the controller refused any other.
    QDir folder(mWebFolder.path());
    const QString marker = folder.filePath(kMarkerName);
    if (folder.exists()) {
        if (!QFile::exists(marker))
            return false;
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (mStop)
                return false;
            if (entry.fileName() == kMarkerName)
                continue;
            if (entry.isDir() && !entry.isSymLink())
                ZNTCoreLib::recursiveDelete(FolderItem(entry.filePath()));
            else
                QFile::remove(entry.filePath());
            p_folderChanged();
        }
        return true;
    }
    if (!QDir().mkpath(folder.path()))
        return false;
    return p_writeFile(marker, QByteArray());
}

void AppDBWebPagesCreator::p_placeResources()
{
    const auto environment = AppModelEnvironment::shared();
    const QDir folder(mWebFolder.path());
    // Copied unchanged; a missing resource leaves out its own file only.
    const struct {
        const char* name;
        const char* type;
    } copies[] = {{"webpage", "css"}, {"bookFormBck", "jpg"}};
    for (const auto& copy : copies) {
        const FolderItem source =
            environment->resource(QLatin1String(copy.name), QLatin1String(copy.type), QString());
        if (!source.isNull())
            QFile::copy(source.path(),
                        folder.filePath(QLatin1String(copy.name) + QLatin1Char('.') + QLatin1String(copy.type)));
    }
    const struct {
        const char* name;
        int size;
        const char* target;
    } pictures[] = {{"Folvane", 64, "appicon.png"}, {"goprevious", 32, "prev.png"}, {"gonext", 32, "next.png"}};
    for (const auto& picture : pictures) {
        const FolderItem source = environment->resource(QLatin1String(picture.name), QStringLiteral("png"), QString());
        if (source.isNull())
            continue;
        const QImage image(source.path());
        if (image.isNull())
            continue;
        ZNTCoreLib::zntPictureScaled(image, picture.size, picture.size)
            .save(folder.filePath(QLatin1String(picture.target)), "PNG");
    }
    p_folderChanged();
}

void AppDBWebPagesCreator::p_refresh()
{
    // The stamp before the version: a commit between the two shows as a
    // changed stamp to the next request, which then asks the worker again.
    const LibraryStamp stamp = p_stamp();
    const auto publish = qScopeGuard([&] {
        const std::lock_guard lock(mMutex);
        mStamp = stamp;
        mStampValid = true;
    });
    // data_version changes when another connection commits to the file.
    qint64 version = -1;
    if (const auto connection = mDB->connection().sqlite())
        version = connection->dataVersion().value_or(-1);
    if (version == mDataVersion && version != -1)
        return;
    mDataVersion = version;
    mBuilt.clear();
    Snapshot snapshot;
    snapshot.headerText = mDB->libraryName() + QStringLiteral(" (")
                        + QString::number(mDB->countBooks()) + QLatin1Char(' ')
                        + AppModelEnvironment::shared()->localizedString(QStringLiteral("Books")) + QLatin1Char(')');
    snapshot.genres = mDB->listOfGenres(QString());
    mSnapshot = snapshot;
    const std::lock_guard lock(mMutex);
    mPublicSnapshot = snapshot;
    mPublicBuilt.clear();
}

bool AppDBWebPagesCreator::p_resolve(const std::optional<QString>& requested, std::optional<QString>& genre) const
{
    return p_resolveIn(mSnapshot, requested, genre);
}

bool AppDBWebPagesCreator::p_resolveIn(const Snapshot& snapshot, const std::optional<QString>& requested,
                                       std::optional<QString>& genre)
{
    const bool hasUncatalogued = !snapshot.genres.isEmpty() && snapshot.genres.first().isEmpty();
    if (!requested) {
        for (const QString& name : snapshot.genres) {
            if (!name.isEmpty()) {
                genre = name;
                return true;
            }
        }
        genre = std::nullopt;
        return hasUncatalogued;
    }
    // A genre of the list, exactly as the library writes it.
    if (!requested->isEmpty()
        && std::any_of(snapshot.genres.cbegin(), snapshot.genres.cend(),
                       [&](const QString& name) { return name.compare(*requested, Qt::CaseSensitive) == 0; })) {
        genre = *requested;
        return true;
    }
    if (hasUncatalogued && requested->compare(kUncataloguedLabel, Qt::CaseSensitive) == 0) {
        genre = std::nullopt;
        return true;
    }
    return false;
}

QString AppDBWebPagesCreator::p_folderFor(const std::optional<QString>& genre)
{
    const QString key = p_key(genre);
    const auto known = mFolders.constFind(key);
    if (known != mFolders.constEnd())
        return *known;
    QString base = genre ? *genre : QString(kUncataloguedFolder);
    base.replace(QLatin1Char(' '), QLatin1Char('_'));
    base = AppFileNames::safeName(base, QString(kUncataloguedFolder), AppFileNames::kRenameBytes);
    QString name = base;
    // Two genres that come out as one name (or as one of ours) get a number.
    static const QStringList reserved = {QStringLiteral("index.html"), QStringLiteral("webpage.css"),
                                         QString(kDefaultCoverName),
                                         QStringLiteral("bookformbck.jpg"), QStringLiteral("appicon.png"),
                                         QStringLiteral("prev.png"), QStringLiteral("next.png"),
                                         QStringLiteral("book")};
    for (int n = 2; mFolderNames.contains(name.toLower()) || reserved.contains(name.toLower()); ++n)
        name = base + QLatin1Char('_') + QString::number(n);
    mFolderNames.insert(name.toLower());
    mFolders.insert(key, name);
    return name;
}

void AppDBWebPagesCreator::p_answer(const TicketRef& ticket, FirstPage answer)
{
    {
        const std::lock_guard lock(mMutex);
        if (ticket->done)
            return;                                  // answered at its first page
        ticket->answer = std::move(answer);
        ticket->done = true;
        if (ticket->fromQueue)
            --mUnanswered;
    }
    p_tell({ticket});
}
