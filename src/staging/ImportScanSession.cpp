// ImportScanSession: the finders, the queue, the staging and the state of
// one import session (see the header).
#include "staging/ImportScanSession.h"

#include "model/book/AppBookKinds.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/Overloaded.h"
#include "core/ThreadHandOver.h"
#include "core/ZNTException.h"
#include "ebook/ZNTEBooksFinder.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBook.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/AppBooksDiscoverSpotlightThread.h"
#include "staging/AppImportOtherLibrary.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// The session's texts for the overlay, localised as the pane's are.
QString scanSessionText(const QString& key, const QStringList& values)
{
    using ZNTApplicationLib::ZNTBundledApp;
    return ZNTBundledApp::replacePlaceholders(ZNTBundledApp::shared().localizedString(key), values);
}

QString addingItemsText(qint64 count)
{
    return scanSessionText(QStringLiteral("Adding ^0 items\u2026"), {QString::number(count)});
}

} // namespace

ImportScanSession::ImportScanSession(const AppDatabaseRef& library, Host& host, QObject* parent)
    : QObject(parent), mHost(host), mLibrary(library), mDatabase(AppImportDatabase::create())
{
    mStaging = std::make_unique<AppImportStaging>(mDatabase, library ? library->canonicalRootPath() : QString());
    mStager.setMaxThreadCount(1);
    mStagedReports.reportHandler = [this](const ImportScan::StagingReport& report) { pp_staged(report); };
    pp_makeFinders();
    pp_readLibraryLists();
}

ImportScanSession::~ImportScanSession()
{
    close();
}

void ImportScanSession::pp_makeFinders()
{
    mBrowserThread = new AppBooksBrowserThread(this);
    mBrowserThread->beginHandler = [this] {
        if (mClosed)
            return;
        mWalkBooks = mWalkDone = 0;
        pp_progress(ImportScan::Began{mBrowserThread->rootForSearch().name()});
    };
    mBrowserThread->reportHandler = [this](const AppBooksFinder::Report& report) { pp_walkReport(report); };
    mBrowserThread->finishedHandler = [this] { pp_scanEnded(); };
    mBrowserThread->killedHandler = [this] { pp_scanEnded(); };

    mSpotlightThread = new AppBooksDiscoverSpotlightThread(this);
    mSpotlightThread->beginHandler = [this] {
        if (!mClosed)
            pp_progress(ImportScan::Began{});
    };
    mSpotlightThread->reportHandler = [this](const AppBooksFinder::Report& report) { pp_searchReport(report); };
    mSpotlightThread->finishedHandler = [this] { pp_scanEnded(); };
    mSpotlightThread->killedHandler = [this] { pp_scanEnded(); };

    mFinder = std::make_unique<ZNTEBookLib::ZNTEBooksFinder>();
    mFinder->onBegin = [this] {
        if (!mClosed)
            pp_progress(ImportScan::Began{});
    };
    mFinder->onBooksFound = [this](const QList<FolderItem>& files) { pp_filesFound(files); };
    mFinder->onFinished = [this] { pp_scanEnded(); };
}

// The library's value lists are read on a worker (the interface never
// waits on the library) and applied when they arrive.
void ImportScanSession::pp_readLibraryLists()
{
    if (!mLibrary || mLibrary->rootFolder().isNull())
        return;
    QPointer<ImportScanSession> self(this);
    const FolderItem folder = mLibrary->rootFolder();
    QThreadPool::globalInstance()->start(ThreadHandOver::task([self, folder] {
        const auto reader = AppLibraryReaders::openReader(folder);
        if (!reader)
            return;
        const AppImportDatabase::LibraryLists lists = AppImportDatabase::readLibraryLists(*reader);
        ThreadHandOver::invoke(qApp, [self, lists] {
            if (self)
                self->pp_applyLibraryLists(lists);
        }, Qt::QueuedConnection);
    }));
}

// A large library has thousands of values: they go into the session's lists
// on the staging worker, a slice per task, so that a call of the event loop
// waits at most for one slice.
void ImportScanSession::pp_applyLibraryLists(AppImportDatabase::LibraryLists lists)
{
    if (!mDatabase || mClosed)
        return;
    constexpr qsizetype kSlice = 400;
    for (;;) {
        AppImportDatabase::LibraryLists slice;
        qsizetype room = kSlice;
        for (auto [from, to] : {std::pair{&lists.authors, &slice.authors}, std::pair{&lists.publishers, &slice.publishers},
                                std::pair{&lists.genres, &slice.genres}, std::pair{&lists.collections, &slice.collections},
                                std::pair{&lists.bookTypes, &slice.bookTypes}}) {
            const qsizetype take = qMin(room, from->size());
            *to = from->mid(0, take);
            from->remove(0, take);
            room -= take;
        }
        if (room == kSlice)
            return;                                  // nothing was left
        mStager.start(ThreadHandOver::task([database = mDatabase, slice] { database->initLists(slice); }));
    }
}

// ---- Starts

ImportScanSession::Start ImportScanSession::scanFolder(const FolderItem& item, bool append, bool recursive)
{
    if (item.isNull())
        return Start::Refused;
    Scan scan;
    scan.kind = Scan::Kind::Folder;
    scan.item = item;
    scan.append = append;
    scan.recursive = recursive;
    return pp_request(scan);
}

ImportScanSession::Start ImportScanSession::scanBookFolders(const FolderItem& folder, ImportSource source, bool append)
{
    if (folder.isNull())
        return Start::Refused;
    Scan scan;
    scan.kind = Scan::Kind::BookFolders;
    scan.item = folder;
    scan.append = append;
    scan.source = source;
    return pp_request(scan);
}

ImportScanSession::Start ImportScanSession::scanQuery(const QString& query)
{
    if (query.isEmpty())
        return Start::Refused;
    Scan scan;
    scan.kind = Scan::Kind::Query;
    scan.query = query;
    return pp_request(scan);
}

ImportScanSession::Start ImportScanSession::scanExtensions(const QStringList& extensions)
{
    if (extensions.isEmpty())
        return Start::Refused;
    Scan scan;
    scan.kind = Scan::Kind::Extensions;
    scan.extensions = extensions;
    return pp_request(scan);
}

ImportScanSession::Start ImportScanSession::readOtherLibrary(const FolderItem& folder)
{
    if (folder.isNull())
        return Start::Refused;
    Scan scan;
    scan.kind = Scan::Kind::OtherLibrary;
    scan.item = folder;
    return pp_request(scan);
}

// A request made while the session is busy waits (a second drop during a
// walk is not lost).
ImportScanSession::Start ImportScanSession::pp_request(const Scan& scan)
{
    if (mClosed)
        return Start::Refused;
    if (isBusy()) {
        mQueued.append(scan);
        return Start::Queued;
    }
    return pp_start(scan) ? Start::Started : Start::Refused;
}

bool ImportScanSession::startNextQueued()
{
    while (!mQueued.isEmpty() && !isBusy() && !mClosed) {
        if (pp_start(mQueued.takeFirst()))
            return true;
    }
    return false;
}

bool ImportScanSession::pp_start(const Scan& scan)
{
    const QString libraryFolder = mLibrary ? mLibrary->canonicalRootPath() : QString();
    switch (scan.kind) {
    case Scan::Kind::Folder:
    case Scan::Kind::BookFolders:
        return pp_startWalk(scan);
    case Scan::Kind::Query:
        try {
            mSpotlightThread->setQuery(scan.query);
        } catch (const ZNTCoreLib::ZNTException&) {
            return false;                            // a text the search cannot read
        }
        if (!libraryFolder.isEmpty()) {
            mSpotlightThread->setForbiddenPaths({mLibrary->rootFolder()});
            mSpotlightThread->setExcludedFolders({libraryFolder});
        }
        pp_started();
        mSpotlightThread->start();
        return true;
    case Scan::Kind::Extensions:
        mFinder->setFileExtensions(scan.extensions);
        if (!libraryFolder.isEmpty())
            mFinder->setForbiddenFolders({mLibrary->rootFolder()});
        pp_started();
        mFinder->run();
        if (!mFinder->isRunning() && mState == State::Scanning)
            mState = State::Idle;                    // nothing to look for: no run
        return mFinder->isRunning();
    case Scan::Kind::OtherLibrary:
        return pp_startOtherLibrary(scan.item);
    }
    return false;
}

bool ImportScanSession::pp_startWalk(const Scan& scan)
{
    const bool bookFolders = scan.kind == Scan::Kind::BookFolders;
    if (!scan.append)
        mHost.scanClearsRows();
    mBrowserThread->setRecursive(bookFolders ? true : scan.recursive);
    mBrowserThread->setRootForSearch(scan.item);
    mBrowserThread->setLocationStyle(bookFolders ? scan.source : ImportSource::Folder);
    if (!bookFolders || scan.item.isFile())
        mBrowserThread->setLocationStyle(ImportSource::Folder);
    const QString libraryFolder = mLibrary ? mLibrary->canonicalRootPath() : QString();
    mBrowserThread->setExcludedFolders(libraryFolder.isEmpty() ? QStringList() : QStringList{libraryFolder});
    if (!mBrowserThread->isValid())
        return false;
    pp_started();
    mBrowserThread->start();
    return true;
}

// Another library: read on a worker, read-only; its books that the open
// library lacks are staged. The worker tells a folder without a library
// and the open library itself (the interface thread touches no disk for
// it); either fails the scan with its reason.
bool ImportScanSession::pp_startOtherLibrary(const FolderItem& folder)
{
    const QString openFile = mLibrary && !mLibrary->rootFolder().isNull()
                                 ? mLibrary->rootFolder().child(AppDatabase::kDatabaseFileName).path()
                                 : QString();
    mOtherLibraryStop = std::make_shared<std::atomic_bool>(false);
    mState = State::Scanning;
    pp_progress(ImportScan::Began{folder.name()});
    QPointer<ImportScanSession> self(this);
    const QString other = folder.path();
    auto stop = mOtherLibraryStop;
    QThreadPool::globalInstance()->start(ThreadHandOver::task([self, other, openFile, stop] {
        AppOtherLibraryRead read = ::readOtherLibrary(other, openFile, stop.get());
        ThreadHandOver::invoke(qApp, [self, stop, read = std::move(read)] {
            if (!self || self->mClosed || self->mOtherLibraryStop != stop)
                return;
            self->mOtherLibraryStop.reset();
            if (!read.error.isEmpty()) {
                reportError(ErrorReport{0, read.error, QStringLiteral("BooksImportView")});
                if (!self || self->mClosed)
                    return;
                self->pp_scanEnded();
                if (self && !self->mClosed)
                    self->mHost.otherLibraryUnreadable();
                return;
            }
            self->pp_stageOnWorker(read.items, read.problems);
            self->pp_scanEnded();
        }, Qt::QueuedConnection);
    }));
    return true;
}

void ImportScanSession::pp_started()
{
    mState = State::Scanning;
    mHost.scanStarting();
}

ImportScanSession::Start ImportScanSession::beginImport()
{
    if (mClosed || isBusy())
        return Start::Refused;
    mState = State::Importing;
    return Start::Started;
}

void ImportScanSession::endImport()
{
    if (mState == State::Importing)
        mState = State::Idle;
}

ImportScanSession::Start ImportScanSession::beginConversion()
{
    if (mClosed || isBusy())
        return Start::Refused;
    mState = State::Converting;
    return Start::Started;
}

void ImportScanSession::endConversion()
{
    if (mState == State::Converting)
        mState = State::Idle;
}

// ---- Stops

void ImportScanSession::stop()
{
    mQueued.clear();
    if (mBrowserThread->isRunning())
        mBrowserThread->kill();
    if (mSpotlightThread->isRunning())
        mSpotlightThread->kill();
    if (mFinder->isRunning())
        mFinder->stop();
    if (mOtherLibraryStop)
        *mOtherLibraryStop = true;
}

void ImportScanSession::close()
{
    if (mClosed)
        return;
    mClosed = true;
    mQueued.clear();
    if (mOtherLibraryStop)
        *mOtherLibraryStop = true;
    if (mBrowserThread->isRunning()) {
        mBrowserThread->kill();
        mBrowserThread->wait();
    }
    if (mSpotlightThread->isRunning()) {
        mSpotlightThread->kill();
        mSpotlightThread->wait();
    }
    if (mFinder && mFinder->isRunning())
        mFinder->stop();
    mStager.clear();                                 // the batches not begun go; the one being stored ends
    mStager.waitForDone();
}

std::shared_ptr<void> ImportScanSession::release()
{
    struct Held {
        QList<DBResourceForImportRef> found;
        std::unique_ptr<AppImportStaging> staging;
        AppImportDatabaseRef database;
    };
    auto held = std::make_shared<Held>();
    held->found = std::exchange(mFoundPending, {});
    held->staging = std::move(mStaging);
    held->database = std::move(mDatabase);
    return held;
}

// ---- Found books

void ImportScanSession::pp_progress(const ImportScan::Progress& progress)
{
    mHost.scanProgress(progress);
}

QString ImportScanSession::pp_walkCount() const
{
    return scanSessionText(QStringLiteral("^0 of ^1"), {QString::number(mWalkDone), QString::number(mWalkBooks)});
}

// The walk counts its books before it reads them: the overlay shows "n of
// N" on a bar that fills. Until then (and in the styles that read as they
// walk) it shows what the walk is at.
void ImportScanSession::pp_walkReport(const AppBooksFinder::Report& report)
{
    if (mClosed)
        return;
    const auto bookDone = [&](const QString& shown) {
        if (mWalkBooks <= 0) {
            pp_progress(ImportScan::Info{shown});
            return;
        }
        ++mWalkDone;
        pp_progress(ImportScan::Stepped{pp_walkCount()});
    };
    std::visit(Overloaded{
                   [&](const AppBooksFinder::ItemFound& found) {
                       // Read before the item is handed over: the staging
                       // worker may be writing it as soon as pp_found returns.
                       const QString title = found.item ? found.item->title() : QString();
                       pp_found(found.item);
                       bookDone(title);
                   },
                   [&](const AppBooksFinder::ItemRejected& rejected) {
                       mStaging->addProblem(rejected.problem);
                       bookDone(QString());
                   },
                   [&](const AppBooksFinder::LocationChanged& location) {
                       if (mWalkBooks <= 0)
                           pp_progress(ImportScan::Info{location.folder.name()});
                   },
                   [&](const AppBooksFinder::ItemFoundCount& counted) {
                       mWalkBooks = counted.count;
                       mWalkDone = 0;
                       pp_progress(ImportScan::Counted{counted.count, pp_walkCount()});
                   },
               },
               report);
}

// The search counts its results first, then steps through them.
void ImportScanSession::pp_searchReport(const AppBooksFinder::Report& report)
{
    if (mClosed)
        return;
    std::visit(Overloaded{
                   [&](const AppBooksFinder::ItemFoundCount& found) {
                       pp_progress(ImportScan::Counted{found.count, addingItemsText(found.count)});
                   },
                   [&](const AppBooksFinder::ItemRejected& rejected) {
                       mStaging->addProblem(rejected.problem);
                       pp_progress(ImportScan::Stepped{});
                   },
                   [&](const AppBooksFinder::ItemFound& found) {
                       pp_found(found.item);
                       pp_progress(ImportScan::Stepped{});
                   },
                   [](const AppBooksFinder::LocationChanged&) {},
               },
               report);
}

void ImportScanSession::pp_filesFound(const QList<FolderItem>& files)
{
    if (mClosed)
        return;
    pp_progress(ImportScan::Info{addingItemsText(files.size())});
    for (const FolderItem& file : files) {
        const AppBookRef book = AppBookKinds::bookForFile(file, false);
        if (!book || !book->book())
            continue;
        if (book->book()->title().isEmpty())
            book->book()->setTitle(file.name());
        if (const DBResourceForImportRef item = AppImportStaging::itemForBook(book))
            pp_found(item);
    }
}

void ImportScanSession::pp_found(const DBResourceForImportRef& item)
{
    if (!item)
        return;
    mFoundPending.append(item);
    if (mFoundPending.size() >= kStageBatch) {
        flushFound();
        return;
    }
    if (!mFlushArmed) {
        mFlushArmed = true;
        QTimer::singleShot(0, this, [this] { flushFound(); });
    }
}

void ImportScanSession::flushFound()
{
    mFlushArmed = false;
    if (mFoundPending.isEmpty() || mClosed || !mStaging)
        return;
    pp_stageOnWorker(std::exchange(mFoundPending, {}));
}

void ImportScanSession::pp_stageOnWorker(QList<DBResourceForImportRef> items, QList<AppImportProblem> problems)
{
    if (mClosed || !mStaging)
        return;
    ++mBatchesOut;
    // The session outlives the task: close() waits for the staging worker.
    AppImportStaging* const staging = mStaging.get();
    mStager.start(ThreadHandOver::task([this, staging, items = std::move(items), problems = std::move(problems)] {
        ImportScan::Staged staged{staging->stageItems(items)};
        for (const AppImportProblem& problem : problems)
            staging->addProblem(problem);
        mStagedReports.post(std::move(staged));
    }));
}

void ImportScanSession::pp_staged(const ImportScan::StagingReport& report)
{
    if (mClosed)
        return;
    std::visit(Overloaded{
                   [&](const ImportScan::Staged& batch) {
                       --mBatchesOut;
                       if (!batch.items.isEmpty())
                           Q_EMIT staged(batch.items);
                   },
               },
               report);
    if (mBatchesOut == 0 && mEndWaiting && !mClosed)
        pp_scanEndedAndStaged();
}

QList<DBResourceForImportRef> ImportScanSession::stageNow(const QList<DBResourceForImportRef>& items)
{
    return mStaging ? mStaging->stageItems(items) : QList<DBResourceForImportRef>();
}

void ImportScanSession::pp_scanEnded()
{
    if (mClosed)
        return;
    flushFound();
    if (mBatchesOut > 0) {
        mEndWaiting = true;                          // the end follows the last batch's report
        return;
    }
    pp_scanEndedAndStaged();
}

void ImportScanSession::pp_scanEndedAndStaged()
{
    mEndWaiting = false;
    if (mState == State::Scanning)
        mState = State::Idle;
    mHost.scanEnded();
}
