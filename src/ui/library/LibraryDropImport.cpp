#include "ui/library/LibraryDropImport.h"

#include "base/ZNTBundledApp.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "services/import/AppImportJob.h"
#include "ui/library/LibraryBookDrag.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/DuplicateBooksManaging.h"
#include "ui/shared/GuardedCall.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <memory>
#include <utility>

namespace {

// Takes drops on a books view for the window; everything else passes.
class BooksDropFilter : public QObject {
public:
    BooksDropFilter(QObject* parent, std::function<void(const QMimeData*, bool)> drop)
        : QObject(parent), mDrop(std::move(drop))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QMimeData* data = drag->mimeData();
            if (data && (data->hasFormat(LibraryBookDrag::kBooksType) || data->hasUrls())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->setDropAction(Qt::CopyAction);                 // a drop only ever copies
            drop->accept();
            mDrop(drop->mimeData(), drop->source() == nullptr);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<void(const QMimeData*, bool)> mDrop;
};

// What the job's read made of a drop, for the window once the job ended.
struct DropTaken {
    QString refusal;                                 // not empty: nothing was taken
    bool beep = false;                               // items of this library, or books it holds already
};

} // namespace

LibraryDropImport::LibraryDropImport(QWidget* window, Host& host, const Siblings& siblings)
    : QObject(window), mWindow(window), mHost(host), mSiblings(siblings)
{
}

LibraryDropImport::~LibraryDropImport()
{
    release();
}

void LibraryDropImport::setLibrary(const AppDatabaseRef& library)
{
    mLibrary = library;
}

void LibraryDropImport::release()
{
    mReleased = true;
    mQueued.clear();
    // A drop's import goes on to its end: what it stores is recorded and
    // announced without the window.
    for (const QPointer<AppImportJob>& job : std::exchange(mImports, {})) {
        if (job)
            job->release();
    }
}

void LibraryDropImport::acceptDropsOn(QWidget* view)
{
    view->setAcceptDrops(true);
    // The filter is this object's: a drop import that goes (a closing
    // window, a test's stand-in in its place) leaves none behind on the view.
    view->installEventFilter(new BooksDropFilter(this, [this](const QMimeData* data, bool foreign) {
        runGuarded(QStringLiteral("drop"), [&] { drop(data, foreign); });
    }));
}

void LibraryDropImport::drop(const QMimeData* data, bool foreign)
{
    if (mReleased || !mLibrary)
        return;
    if (data && data->hasFormat(LibraryBookDrag::kBooksType)) {
        const std::optional<QStringList> texts = LibraryBookDrag::readTexts(data);
        if (!texts) {
            mHost.beep();
            return;
        }
        importBooks(*texts, foreign);
        return;
    }
    // A gone item is left out, so that the first one there opens the pane.
    QList<FolderItem> files = LibraryBookDrag::droppedFiles(data);
    files.removeIf([](const FolderItem& item) { return !item.exists(); });
    if (files.isEmpty()) {
        mHost.beep();
        return;
    }
    pp_importItem(files.first());
    if (files.size() > 1)
        mHost.importFurther(files.mid(1));
}

void LibraryDropImport::importBooks(const QStringList& texts, bool foreign)
{
    if (mReleased || !mLibrary)
        return;
    const FolderItem root = mLibrary->rootFolder();
    auto taken = std::make_shared<DropTaken>();
    AppImportJob::Request request;
    request.library = mLibrary;
    // Read on the job's worker; a book this library holds already (by its
    // uid) is left out with a beep.
    request.read = [texts, root, foreign, taken]() -> QList<AppBookRef> {
        const LibraryBookDrag::DroppedBooks dropped = LibraryBookDrag::readBooks(texts, root, foreign);
        taken->refusal = dropped.refusal;
        taken->beep = dropped.ownItems > 0;
        if (!taken->refusal.isEmpty() || dropped.books.isEmpty())
            return {};
        const AppDatabaseRef reader = AppLibraryReaders::openReader(root);
        if (!reader) {
            taken->refusal = QStringLiteral("the library could not be opened");
            return {};
        }
        QList<AppBookRef> fresh;
        for (const AppBookRef& book : dropped.books) {
            if (reader->hasForeignBook(book))
                taken->beep = true;
            else
                fresh.append(book);
        }
        return fresh;
    };
    request.options.copyFiles = true;                // a drop copies, never moves
    request.checkDuplicates = true;
    if (AppShell* shell = AppShell::instance())
        request.notices = shell->notificationCenter();
    request.failureMessage = ZNTApplicationLib::ZNTBundledApp::shared().localizedString(
        QStringLiteral("Some dropped books could not be stored."));
    request.reporter = QStringLiteral("LibraryViewerWind");

    auto* job = new AppImportJob(this);
    mImports.append(job);
    job->endedHandler = [this, job, taken](const AppImportJob::Outcome& outcome) {
        mImports.removeAll(job);
        job->deleteLater();
        if (mReleased)
            return;
        if (!taken->refusal.isEmpty()) {
            qWarning("A drop of books was refused: %s", qUtf8Printable(taken->refusal));
            mHost.beep();
            return;
        }
        if (taken->beep)
            mHost.beep();                           // once per drop
        if (!outcome.setAside.isEmpty()) {
            if (DuplicateBooksManaging* managing = DuplicateBooksManaging::instance())
                managing->showDuplicates(outcome.setAside, mLibrary, true, mWindow);
        }
    };
    if (!job->start(std::move(request))) {
        mImports.removeAll(job);
        job->deleteLater();
    }
}

QList<AppImportJob*> LibraryDropImport::imports() const
{
    QList<AppImportJob*> jobs;
    for (const QPointer<AppImportJob>& job : mImports) {
        if (job)
            jobs.append(job);
    }
    return jobs;
}

void LibraryDropImport::pp_importItem(const FolderItem& item)
{
    if (item.isNull() || !item.exists())
        return;
    mSiblings.openings->beginImport(LibraryBookDrag::importRequestFor(item));
}

void LibraryDropImport::enqueue(const FolderItem& item)
{
    if (mReleased || item.isNull() || !item.exists())
        return;
    mQueued.append(item);
    handOnQueued();
}

void LibraryDropImport::handOnQueued()
{
    // A load or a query going: the items wait for its last report.
    if (mQueued.isEmpty() || mReleased || mHost.databaseBusy())
        return;
    const QList<FolderItem> items = std::exchange(mQueued, {});
    for (const FolderItem& item : items)
        runGuarded(QStringLiteral("dropped file"), [&] { pp_importItem(item); });
}
