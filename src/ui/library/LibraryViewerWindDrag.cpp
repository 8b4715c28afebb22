// LibraryViewerWind: books dragged out of the shelf or the list with copies
// of their files; what is dropped on them goes to LibraryDropImport.
#include "ui/library/LibraryViewerWind.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "ui/shared/GuardedCall.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookDrag.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/ListBooks.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

namespace Drag = LibraryBookDrag;

namespace {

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
    // What is dropped on the shelf or the list is imported (LibraryDropImport).
    mDropImport->beginImport = [this](const QVariant& source, qint64 kind) { p_beginImport(source, kind); };
    mDropImport->busy = [this] { return mTask && mTask->activeTask() != AppDatabaseTask::none; };
    for (QWidget* view : {static_cast<QWidget*>(mLibraryTeque), static_cast<QWidget*>(mListResources)})
        mDropImport->acceptDropsOn(view);
    if (QWidget* rows = mListResources->viewport())
        mDropImport->acceptDropsOn(rows);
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
