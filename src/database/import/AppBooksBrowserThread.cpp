// AppBooksBrowserThread: the folder walk (see the header).
#include "database/import/AppBooksBrowserThread.h"

#include "database/import/AppImportStaging.h"

#include "app/base/AppLocalization.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "library/AppDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>

#include <deque>
#include <future>

namespace {

using Location = AppLocalization::wellKnownImportLocations;

// An RTFD package is a folder on disk but counts as one document, so a root of this kind is queued
// as a single item instead of being listed.
bool isRtfd(const FolderItem& item)
{
    return item.extension().compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0;
}

// A folder with a library's database file in it is never opened by the walk, neither as the root
// nor further down.
bool holdsLibrary(const FolderItem& folder)
{
    return folder.child(AppDatabase::kDatabaseFileName).exists();
}

// A folder the walk may enter: a real folder, not a link to one.
bool isWalkable(const FolderItem& item)
{
    // isDir() follows links, so the link needs its own test. The walk keeps no record of folders
    // it has visited: a link back to a parent folder would otherwise send it round in circles.
    const QFileInfo info(item.path());
    return info.isDir() && !info.isSymLink();
}

} // namespace

AppBooksBrowserThread::AppBooksBrowserThread(QObject* parent) : ZNTGUIThread(parent) {}

AppBooksBrowserThread::~AppBooksBrowserThread()
{
    // The run reads the properties: it ends before they go.
    kill();
    wait();
}

void AppBooksBrowserThread::setRecursive(bool recursive)
{
    // The run reads this on its own thread without a lock, so the setters change nothing while it
    // is running.
    if (!isRunning())
        mrecursive = recursive;
}

void AppBooksBrowserThread::setRootForSearch(const FolderItem& item)
{
    // A null or missing item leaves the former root in place.
    if (isRunning() || item.isNull() || !item.exists())
        return;
    mRootForSearch = item;
    // The root is stored first because setLocationStyle() looks at it. A single file or an RTFD
    // package has no subfolders to try as books, so the style goes back to 0.
    if (!item.isFolder() || isRtfd(item))
        setLocationStyle(0);
}

void AppBooksBrowserThread::setLocationStyle(qint64 style)
{
    if (isRunning())
        return;
    if (!mRootForSearch.isNull() && !mRootForSearch.isFolder())
        style = 0;
    // Calibre folders are handled as OPF folders, so the walk knows just one style for both. A
    // style outside the three accepted below, such as HTMLFolder, leaves the former one.
    if (style == qint64(Location::CalibreFolder))
        style = qint64(Location::OPFFolder);
    if (style == 0 || style == qint64(Location::BookPackages) || style == qint64(Location::OPFFolder))
        mImportLocation = style;
}

// Hidden entries are not listed. The names are sorted without regard to case, but onRun() takes
// from the end of its list: a, B, c are visited as c, B, a.
QList<FolderItem> AppBooksBrowserThread::folderItems(const FolderItem& folder)
{
    QList<FolderItem> items;
    const QFileInfoList entries = QDir(folder.path()).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    items.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        items.append(FolderItem(entry.filePath()));
    return items;
}

// Decides what an item is before any book object is made. pending grows only when the answer is
// Folder, and importKind is other than 0 only for BookFolder.
AppBooksBrowserThread::Kind AppBooksBrowserThread::pp_classify(const FolderItem& item, QList<FolderItem>& pending,
                                                               qint64& importKind) const
{
    importKind = 0;
    if (item.isNull() || !item.exists())
        return Kind::Nothing;
    // Without recursion a subfolder counts as nothing, so only the root's direct entries are
    // looked at.
    const auto openFolder = [&] {
        if (!mrecursive || !isWalkable(item) || holdsLibrary(item))
            return Kind::Nothing;
        pending.append(folderItems(item));
        return Kind::Folder;
    };
    // In these two styles each folder is first tried as a book and single files are passed over.
    // Nothing is added to pending here; itemCheck() does that once the read has failed.
    if (mImportLocation == qint64(Location::BookPackages) || mImportLocation == qint64(Location::OPFFolder)) {
        if (!item.isFolder())
            return Kind::Nothing;
        importKind = mImportLocation;
        return Kind::BookFolder;                     // read here; walked when it is no book
    }
    if (mImportLocation != 0)
        return Kind::Nothing;
    const Location kind = AppBook::bookDirectoryType(item);
    switch (kind) {
    case Location::RTFDPackage:
    case Location::HTMLFolder:
        return Kind::BookFile;
    case Location::BookPackages:
    case Location::OPFFolder:
        importKind = qint64(kind);
        return Kind::BookFolder;
    // This type can also come back for an item that is no folder. Such a file is taken as a
    // possible book, and pp_read() finds out whether it is one.
    case Location::Folder:
        return item.isFolder() ? openFolder() : Kind::BookFile;
    default:
        return Kind::Nothing;                        // a library: neither read nor walked
    }
}

// Uses nothing of the thread object, so several pool threads can run it at once.
AppBookRef AppBooksBrowserThread::pp_read(const FolderItem& item, Kind kind, qint64 importKind)
{
    // An exception must not leave this method: in a pool task it would escape the worker, and the
    // promise behind the slot would get no value.
    try {
        if (kind == Kind::BookFile)
            return AppBook::bookForFile(item, true);
        return std::make_shared<AppBook>(item, importKind);
    } catch (const std::exception&) {
        return nullptr;                              // a book that cannot be read is no book
    }
}

// The answer has three forms: an invalid variant for nothing, a FolderItem for a folder whose
// entries were added to pending, or a book. With style 0 a book is returned without asking
// isValid(); in the other styles an invalid one makes the folder be walked instead.
QVariant AppBooksBrowserThread::itemCheck(const FolderItem& item, QList<FolderItem>& pending) const
{
    qint64 importKind = 0;
    const Kind kind = pp_classify(item, pending, importKind);
    if (kind == Kind::Nothing)
        return {};
    if (kind == Kind::Folder)
        return QVariant::fromValue(item);
    const AppBookRef book = pp_read(item, kind, importKind);
    if (mImportLocation != 0) {
        if (book && book->isValid())
            return objectVariant(book);
        if (!mrecursive || !isWalkable(item) || holdsLibrary(item))
            return {};
        pending.append(folderItems(item));
        return QVariant::fromValue(item);
    }
    return book ? objectVariant(book) : QVariant();
}

void AppBooksBrowserThread::onRun()
{
    if (runHandler) {                                // an owner that walks by itself
        runHandler();
        return;
    }
    if (!isValid())
        return;
    const FolderItem root = mRootForSearch;
    QList<FolderItem> pending;
    if (root.isFolder() && !isRtfd(root)) {
        // A root that is itself a library ends the run without a report.
        if (holdsLibrary(root))
            return;
        // The root's entries are queued whether or not the walk is recursive. The root itself is
        // neither reported nor tried as a book.
        pending = folderItems(root);
    } else {
        pending.append(root);
    }

    const int threads = mReaderThreads > 0 ? mReaderThreads : QThread::idealThreadCount();
    // Results in walk order: a folder opened, or a book being read.
    struct Slot {
        // A slot without a valid future stands for a folder; with one, for a book.
        FolderItem folder;
        std::shared_future<AppBookRef> book;
    };
    // Only the run's own thread touches the window. Pool tasks reach no further than their
    // promise, so no lock is needed.
    std::deque<Slot> window;
    QThreadPool pool;
    pool.setMaxThreadCount(qMax(1, threads));
    // Limits how far the walk runs ahead of the slowest read: with 4 threads, the 16th slot makes
    // report() wait for the first.
    const size_t ahead = size_t(qMax(1, threads) * 4);
    // Reports from the front and stops at the first unfinished read, so the order stays that of
    // the walk: a finished book waits behind a slower one before it. With all set, or with the
    // window full, get() blocks until the front is done.
    const auto report = [&](bool all) {
        while (!window.empty()) {
            Slot& front = window.front();
            const bool ready = !front.book.valid()
                || front.book.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (!all && !ready && window.size() < ahead)
                return;
            if (front.book.valid()) {
                if (const AppBookRef book = front.book.get(); book && (mImportLocation == 0 || book->isValid()))
                    updateUI({Pair(QString(kItemFound), objectVariant(book))});
            } else {
                updateUI({Pair(QString(kLocationChanged), QVariant::fromValue(front.folder))});
            }
            window.pop_front();
        }
    };
    const auto finishReads = qScopeGuard([&] { pool.waitForDone(); }); // a kill unwinds past the reads

    while (!pending.isEmpty()) {
        checkStop();
        // Taking the last item makes the walk go depth first: the entries of a folder just opened
        // come before its remaining siblings. The folder's slot goes into the window before
        // theirs, so it is reported ahead of its contents.
        const FolderItem item = pending.takeLast();
        qint64 importKind = 0;
        const Kind kind = pp_classify(item, pending, importKind);
        if (kind == Kind::Nothing)
            continue;
        if (kind == Kind::Folder) {
            window.push_back({item, {}});
        } else if (mImportLocation != 0) {
            // In these styles the read decides whether the folder is walked.
            report(true);
            // itemCheck() classifies the item a second time. That queues nothing twice, because
            // pp_classify() leaves pending alone in these styles.
            const QVariant found = itemCheck(item, pending);
            if (const AppBookRef book = variantObject<AppBook>(found))
                updateUI({Pair(QString(kItemFound), found)});
            else if (found.isValid())
                updateUI({Pair(QString(kLocationChanged), found)});
        } else if (threads <= 1) {
            // With one thread the book is read right here, and the filled promise lets report()
            // treat it like a pooled one.
            std::promise<AppBookRef> done;
            done.set_value(pp_read(item, kind, importKind));
            window.push_back({{}, done.get_future().share()});
        } else {
            // The promise is shared because a promise cannot be copied, while the pool's function
            // object must be. The item is captured by value, since the task may outlive this turn
            // of the loop.
            auto task = std::make_shared<std::promise<AppBookRef>>();
            window.push_back({{}, task->get_future().share()});
            pool.start([task, item, kind, importKind] { task->set_value(pp_read(item, kind, importKind)); });
        }
        report(false);
    }
    report(true);
}

void AppBooksBrowserThread::setExcludedFolders(const QStringList& folders)
{
    if (isRunning())
        return;
    mExcludedFolders.clear();
    // Empty names are dropped and the rest stored in canonical form; the new list replaces the
    // former one.
    for (const QString& folder : folders)
        if (!folder.isEmpty())
            mExcludedFolders.append(AppImportStaging::canonicalPath(folder));
}
