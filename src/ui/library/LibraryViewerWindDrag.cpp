// LibraryViewerWind: books dragged out of the shelf or the list with copies of their
// files, and what is dropped on the shelf or the list: books dragged from a
// library window (of this process or another) or files and folders, which
// start an import.
//
// Dropped books go to an import job of their own: read on its worker (their
// texts, the files they name, their covers), checked, stored and copied;
// nothing here moves or removes a dropped file.
#include "ui/library/LibraryViewerWind.h"

#include "base/ZNTBundledApp.h"
#include "services/import/AppImportJob.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "library/AppLibraryReaders.h"
#include "ui/shared/DuplicateBooksManaging.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookDrag.h"
#include "ui/library/ListBooks.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

namespace Drag = LibraryBookDrag;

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
            if (data && (data->hasFormat(Drag::kBooksType) || data->hasUrls())) {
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

// The covers of the first items stacked one pixel apart, the first on top.
QPixmap pp_dragPicture(const QImage& first, const QList<AppBookRef>& books)
{
    constexpr int kStacked = 8;
    QList<QImage> covers{first};
    for (qsizetype i = 1; i < books.size() && covers.size() < kStacked; ++i)
        covers.append(books.at(i)->image());
    QSize size;
    for (const QImage& cover : covers)
        size = size.expandedTo(cover.size());
    if (size.isEmpty())
        return {};
    const int offset = int(covers.size()) - 1;
    QPixmap picture(size + QSize(offset, offset));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (int i = offset; i >= 0; --i) {
        if (!covers.at(i).isNull())
            painter.drawImage(QPoint(i, i), covers.at(i));
    }
    return picture;
}

} // namespace

void LibraryViewerWind::pp_bindDragAndDrop()
{
    const auto drop = [this](const QMimeData* data, bool foreign) { pp_handleDrop(data, foreign); };
    for (QWidget* view : {static_cast<QWidget*>(mLibraryTeque), static_cast<QWidget*>(mListResources)}) {
        view->setAcceptDrops(true);
        view->installEventFilter(new BooksDropFilter(view, drop));
    }
    if (QWidget* rows = mListResources->viewport()) {
        rows->setAcceptDrops(true);
        rows->installEventFilter(new BooksDropFilter(rows, drop));
    }
    // The list drags its selection out as the shelf does; it starts no drag of its own.
    mListResources->dragRowHandler = [this](const QRect& rect, const QImage& picture, const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("list drag"), [&] { pp_booksContainerDragItemHandle(rect, picture, item); });
    };
}

void LibraryViewerWind::pp_booksContainerDragItemHandle(const QRect&, const QImage& picture, const ZNTViewableItemRef&)
{
    p_guiHandleReportDisplay(false);
    if (!mCurBooksContainer)
        return;
    QList<AppBookRef> books;
    for (const ZNTViewableItemRef& item : mCurBooksContainer->itemsSelected()) {
        if (const AppBookRef book = std::dynamic_pointer_cast<AppBook>(item))
            books.append(book);
    }
    if (books.isEmpty())
        return;
    // The copies are made on this thread, before the drag: see Drag::build.
    Drag::Copies copies;
    const Drag::Payload payload = Drag::build(books, copies);
    if (payload.urls.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(Drag::mimeData(payload));
    const QPixmap stacked = pp_dragPicture(picture.isNull() ? payload.itemBooks.first()->image() : picture,
                                           payload.itemBooks);
    if (!stacked.isNull())
        drag->setPixmap(stacked);
    pp_startDrag(drag);
}

void LibraryViewerWind::pp_startDrag(QDrag* drag)
{
    // Qt deletes the drag when it is over; on X11 that is after the target
    // has read the data, which may come after exec() returned.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void LibraryViewerWind::pp_handleDrop(const QMimeData* data, bool foreign)
{
    if (mClosed || !mLibraryDB)
        return;
    if (data && data->hasFormat(Drag::kBooksType)) {
        const std::optional<QStringList> texts = Drag::readTexts(data);
        if (!texts) {
            pp_beep();
            return;
        }
        pp_handleDroppedItem(*texts, foreign);
        return;
    }
    // A gone item is left out, so that the first one there opens the pane.
    QList<FolderItem> files = Drag::droppedFiles(data);
    files.removeIf([](const FolderItem& item) { return !item.exists(); });
    if (files.isEmpty()) {
        pp_beep();
        return;
    }
    pp_handleDroppedFolderitem(files.first());
    if (files.size() > 1)
        pp_importFurtherDroppedFiles(files.mid(1));
}

namespace {

// What the job's read made of a drop, for the window once the job ended.
struct DropTaken {
    QString refusal;                                 // not empty: nothing was taken
    bool beep = false;                               // items of this library, or books it holds already
};

} // namespace

void LibraryViewerWind::pp_handleDroppedItem(const QStringList& texts, bool foreign)
{
    const FolderItem root = mLibraryDB->rootFolder();
    auto taken = std::make_shared<DropTaken>();
    AppImportJob::Request request;
    request.library = mLibraryDB;
    // Read on the job's worker; a book this library holds already (by its
    // uid) is left out with a beep.
    request.read = [texts, root, foreign, taken]() -> QList<AppBookRef> {
        const Drag::DroppedBooks dropped = Drag::readBooks(texts, root, foreign);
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
    mDropImports.append(job);
    job->endedHandler = [this, job, taken](const AppImportJob::Outcome& outcome) {
        mDropImports.removeAll(job);
        job->deleteLater();
        if (mClosed)
            return;
        if (!taken->refusal.isEmpty()) {
            qWarning("A drop of books was refused: %s", qUtf8Printable(taken->refusal));
            pp_beep();
            return;
        }
        if (taken->beep)
            pp_beep();                               // once per drop
        if (!outcome.setAside.isEmpty()) {
            if (DuplicateBooksManaging* managing = DuplicateBooksManaging::instance())
                managing->showDuplicates(outcome.setAside, mLibraryDB, true, this);
        }
    };
    if (!job->start(std::move(request))) {
        mDropImports.removeAll(job);
        job->deleteLater();
    }
}

QList<AppImportJob*> LibraryViewerWind::dropImports() const
{
    QList<AppImportJob*> jobs;
    for (const QPointer<AppImportJob>& job : mDropImports) {
        if (job)
            jobs.append(job);
    }
    return jobs;
}

void LibraryViewerWind::pp_handleDroppedFolderitem(const FolderItem& item)
{
    if (item.isNull() || !item.exists())
        return;
    const Drag::ImportStart start = Drag::importStartFor(item);
    p_beginImport(QVariant::fromValue(start.source), qint64(start.location));
}

void LibraryViewerWind::pp_importFurtherDroppedFiles(const QList<FolderItem>& items)
{
    AppShell* shell = AppShell::instance();
    if (!shell || !shell->booksImportDrop(this, items))
        qWarning("The import pane took no further dropped items");
}

void LibraryViewerWind::pp_beep()
{
    QApplication::beep();
}
