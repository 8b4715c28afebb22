// AppBooksBrowserThread: the folder walk (see the header).
#include "staging/AppBooksBrowserThread.h"

#include "model/book/AppBookKinds.h"
#include "staging/AppImportReasons.h"
#include "staging/AppImportScreening.h"
#include "staging/AppImportStaging.h"

#include "base/AppLocalization.h"
#include "core/FileUtilities.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "library/AppDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>

#include <deque>
#include <future>

namespace {

using Location = ImportSource;

bool isRtfd(const FolderItem& item)
{
    return item.extension().compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0;
}

bool holdsLibrary(const FolderItem& folder)
{
    return folder.child(AppDatabase::kDatabaseFileName).exists();
}

// A folder the walk may enter: a real folder, not a link to one.
bool isWalkable(const FolderItem& item)
{
    const QFileInfo info(item.path());
    return info.isDir() && !info.isSymLink();
}

bool hasReader(const FolderItem& item)
{
    return AppBookKinds::ebookForFormat(ZNTCoreLib::fileExtension(item).toLower()) != nullptr;
}

AppBooksFinder::ItemRejected rejection(const FolderItem& item, const QString& reason)
{
    return {{item.path(), reason}};
}

} // namespace

AppBooksBrowserThread::AppBooksBrowserThread(QObject* parent) : ZNTTypedGUIThread(parent) {}

AppBooksBrowserThread::~AppBooksBrowserThread()
{
    // The run reads the properties: it ends before they go.
    killAndWait();
}

void AppBooksBrowserThread::setRecursive(bool recursive)
{
    if (!isRunning())
        mrecursive = recursive;
}

void AppBooksBrowserThread::setRootForSearch(const FolderItem& item)
{
    if (isRunning() || item.isNull() || !item.exists())
        return;
    mRootForSearch = item;
    if (!item.isFolder() || isRtfd(item))
        setLocationStyle(Location::Folder);
}

void AppBooksBrowserThread::setLocationStyle(ImportSource style)
{
    if (isRunning())
        return;
    if (!mRootForSearch.isNull() && !mRootForSearch.isFolder())
        style = Location::Folder;
    if (style == Location::CalibreFolder)
        style = Location::OPFFolder;
    if (style == Location::Folder || style == Location::BookPackages || style == Location::OPFFolder)
        mImportLocation = style;
}

QList<FolderItem> AppBooksBrowserThread::folderItems(const FolderItem& folder)
{
    QList<FolderItem> items;
    // System: broken links (a link loop) are listed too, to be rejected
    // with their reason; pipes and devices are rejected without a read.
    const QFileInfoList entries = QDir(folder.path()).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    items.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        items.append(FolderItem(entry.filePath()));
    return items;
}

bool AppBooksBrowserThread::pp_isExcluded(const FolderItem& item) const
{
    if (mExcludedFolders.isEmpty())
        return false;
    const QString path = AppImportStaging::canonicalPath(item.path());
    for (const QString& folder : mExcludedFolders)
        if (AppImportStaging::isBelow(path, folder))
            return true;
    return false;
}

AppBooksBrowserThread::Kind AppBooksBrowserThread::pp_openFolder(const FolderItem& item, QList<FolderItem>& pending,
                                                                 QString& reason) const
{
    if (!mrecursive || !isWalkable(item) || holdsLibrary(item) || pp_isExcluded(item))
        return Kind::Nothing;
    if (const auto problem = AppImportScreening::folderProblem(item)) {
        reason = *problem;
        return Kind::Rejected;
    }
    pending.append(folderItems(item));
    return Kind::Folder;
}

AppBooksBrowserThread::Kind AppBooksBrowserThread::pp_classify(const FolderItem& item, QList<FolderItem>& pending,
                                                               ImportSource& importKind, QString& reason) const
{
    importKind = Location::Folder;
    if (item.isNull())
        return Kind::Nothing;
    if (!item.exists()) {
        // A link that leads nowhere (or to itself) is a book file that cannot
        // be read, when a reader takes its name (and files are books here).
        if (mImportLocation != Location::Folder || !QFileInfo(item.path()).isSymLink() || !hasReader(item))
            return Kind::Nothing;
        reason = AppImportReasons::unreadable();
        return Kind::Rejected;
    }
    if (pp_isExcluded(item)) {
        // The open library's own files (reached through a link): never taken.
        if (item.isFolder())
            return Kind::Nothing;
        reason = AppImportReasons::insideOpenLibrary();
        return Kind::Rejected;
    }
    const auto openFolder = [&] { return pp_openFolder(item, pending, reason); };
    if (mImportLocation == Location::BookPackages || mImportLocation == Location::OPFFolder) {
        if (!item.isFolder())
            return Kind::Nothing;
        importKind = mImportLocation;
        return Kind::BookFolder;                     // read here; walked when it is no book
    }
    if (mImportLocation != Location::Folder)
        return Kind::Nothing;
    const Location kind = AppBook::bookDirectoryType(item);
    switch (kind) {
    case Location::RTFDPackage:
    case Location::HTMLFolder:
        return Kind::BookFile;
    case Location::BookPackages:
    case Location::OPFFolder:
        importKind = kind;
        return Kind::BookFolder;
    case Location::Folder:
        return item.isFolder() ? openFolder() : Kind::BookFile;
    default:
        return Kind::Nothing;                        // a library: neither read nor walked
    }
}

AppBooksBrowserThread::BookRead AppBooksBrowserThread::pp_read(const FolderItem& item, Kind kind,
                                                               ImportSource importKind)
{
    const auto problem = [&](const QString& reason) { return AppImportProblem{item.path(), reason}; };
    try {
        if (kind == Kind::BookFile) {
            // Files no reader takes are no books, and not worth a reason.
            if (!item.isFolder() && !hasReader(item))
                return AppBookRef();
            if (const auto found = item.isFolder() ? AppImportScreening::folderProblem(item)
                                                   : AppImportScreening::fileProblem(item))
                return problem(*found);
            return AppBookKinds::bookForFile(item, true);
        }
        if (const auto found = AppImportScreening::folderProblem(item))
            return problem(*found);
        return std::make_shared<AppBook>(item, importKind);
    } catch (const std::exception&) {
        return problem(AppImportReasons::noBook());
    }
}

AppBooksFinder::Checked AppBooksBrowserThread::pp_found(const FolderItem& item, Kind kind, ImportSource importKind)
{
    const BookRead read = pp_read(item, kind, importKind);
    if (const auto* problem = std::get_if<AppImportProblem>(&read))
        return AppBooksFinder::ItemRejected{*problem};
    const AppBookRef book = std::get<AppBookRef>(read);
    if (!book)
        return std::nullopt;
    if (DBResourceForImportRef found = AppImportStaging::itemForBook(book))
        return AppBooksFinder::ItemFound{std::move(found)};
    return rejection(item, AppImportReasons::noBook());
}

AppBooksFinder::Checked AppBooksBrowserThread::itemCheck(const FolderItem& item, QList<FolderItem>& pending) const
{
    ImportSource importKind = Location::Folder;
    QString reason;
    const Kind kind = pp_classify(item, pending, importKind, reason);
    if (kind == Kind::Nothing)
        return std::nullopt;
    if (kind == Kind::Rejected)
        return rejection(item, reason);
    if (kind == Kind::Folder)
        return AppBooksFinder::LocationChanged{item};
    const BookRead read = pp_read(item, kind, importKind);
    if (const auto* problem = std::get_if<AppImportProblem>(&read))
        return AppBooksFinder::ItemRejected{*problem};
    // A book that is not valid makes no item.
    if (DBResourceForImportRef found = AppImportStaging::itemForBook(std::get<AppBookRef>(read)))
        return AppBooksFinder::ItemFound{std::move(found)};
    if (mImportLocation == Location::Folder)
        return std::nullopt;
    // A folder that makes no book is walked.
    switch (pp_openFolder(item, pending, reason)) {
    case Kind::Folder:
        return AppBooksFinder::LocationChanged{item};
    case Kind::Rejected:
        return rejection(item, reason);
    default:
        return std::nullopt;
    }
}

void AppBooksBrowserThread::onRun()
{
    mExcludedFolders = AppImportStaging::canonicalPaths(mExcludedFolders);
    if (runHandler) {                                // an owner that walks by itself
        runHandler();
        return;
    }
    if (!isValid())
        return;
    const FolderItem root = mRootForSearch;
    const auto reject = [this](const FolderItem& item, const QString& reason) {
        updateUI(AppBooksFinder::ItemRejected{{item.path(), reason}});
    };
    // What the walk decided or read, in walk order; none is not reported.
    const auto post = [this](AppBooksFinder::Checked checked) {
        if (checked)
            updateUI(std::move(*checked));
    };
    QList<FolderItem> pending;
    if (root.isFolder() && !isRtfd(root)) {
        // The open library (or a folder inside it, its books) as the start: nothing is taken.
        if (pp_isExcluded(root)) {
            reject(root, AppImportReasons::openLibraryFolder());
            return;
        }
        if (holdsLibrary(root))
            return;
        if (const auto problem = AppImportScreening::folderProblem(root)) {
            reject(root, *problem);
            return;
        }
        pending = folderItems(root);
    } else if (!root.isFolder() && !hasReader(root)) {
        // Chosen by name, so the user hears why nothing came of it.
        reject(root, AppImportReasons::notABookFormat());
        return;
    } else {
        pending.append(root);
    }

    if (mImportLocation != Location::Folder) {
        // In these styles the read decides whether the folder is walked:
        // each book folder is read here, in turn.
        while (!pending.isEmpty()) {
            checkStop();
            const FolderItem item = pending.takeLast();
            ImportSource importKind = Location::Folder;
            QString reason;
            const Kind kind = pp_classify(item, pending, importKind, reason);
            if (kind == Kind::Rejected)
                post(rejection(item, reason));
            else if (kind != Kind::Nothing)
                post(itemCheck(item, pending));
        }
        return;
    }

    // The walk first, reading nothing: what each item is, in walk order, and
    // how many books it will report (read or refused), so that the owner can
    // count them as they come.
    struct Planned {
        FolderItem item;
        Kind kind = Kind::Nothing;
        ImportSource importKind = Location::Folder;
        AppBooksFinder::Checked found;               // a folder opened, or a rejection
    };
    std::deque<Planned> plan;
    qint64 books = 0;
    while (!pending.isEmpty()) {
        checkStop();
        const FolderItem item = pending.takeLast();
        Planned planned{item};
        QString reason;
        planned.kind = pp_classify(item, pending, planned.importKind, reason);
        if (planned.kind == Kind::Nothing)
            continue;
        if (planned.kind == Kind::Folder) {
            planned.found = AppBooksFinder::LocationChanged{item};
        } else if (planned.kind == Kind::Rejected) {
            planned.found = rejection(item, reason);
            ++books;
        } else if (planned.kind == Kind::BookFile && !item.isFolder() && !hasReader(item)) {
            continue;                                // no book, and not worth a reason
        } else {
            ++books;
        }
        plan.push_back(std::move(planned));
    }
    if (books > 0)
        updateUI(AppBooksFinder::ItemFoundCount{books});

    const int threads = mReaderThreads > 0 ? mReaderThreads : QThread::idealThreadCount();
    // Results in walk order: a folder opened, or a book being read.
    struct Slot {
        AppBooksFinder::Checked found;               // a folder opened, or a rejection
        std::shared_future<AppBooksFinder::Checked> book; // a book being read (or its rejection)
    };
    std::deque<Slot> window;
    QThreadPool pool;
    pool.setMaxThreadCount(qMax(1, threads));
    const size_t ahead = size_t(qMax(1, threads) * 4);
    const auto report = [&](bool all) {
        while (!window.empty()) {
            Slot& front = window.front();
            const bool ready = !front.book.valid()
                || front.book.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (!all && !ready && window.size() < ahead)
                return;
            post(front.book.valid() ? front.book.get() : front.found);
            window.pop_front();
        }
    };
    const auto finishReads = qScopeGuard([&] { pool.waitForDone(); }); // a kill unwinds past the reads

    for (Planned& planned : plan) {
        checkStop();
        if (planned.found) {
            window.push_back({std::move(planned.found), {}});
        } else if (threads <= 1) {
            std::promise<AppBooksFinder::Checked> done;
            done.set_value(pp_found(planned.item, planned.kind, planned.importKind));
            window.push_back({{}, done.get_future().share()});
        } else {
            auto task = std::make_shared<std::promise<AppBooksFinder::Checked>>();
            window.push_back({{}, task->get_future().share()});
            pool.start(ThreadHandOver::task([task, item = planned.item, kind = planned.kind,
                                             importKind = planned.importKind] {
                task->set_value(pp_found(item, kind, importKind));
            }));
        }
        report(false);
    }
    report(true);
}

void AppBooksBrowserThread::setExcludedFolders(const QStringList& folders)
{
    if (isRunning())
        return;
    mExcludedFolders = folders;                      // made canonical by the run, on the worker
}
