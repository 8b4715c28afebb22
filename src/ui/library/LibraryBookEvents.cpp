// LibraryBookEvents: the shelf's and the list's events, the drags of books
// out of the window, and the views' answers to the library's changes.
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookIDList.h"

#include "core/Variant.h"
#include "core/WorkerCall.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/BookListAccess.h"
#include "ui/library/LibraryBookDrag.h"
#include "ui/library/ListBooks.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibraryViewReads.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/GuardedCall.h"

#include <QCursor>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSet>

namespace {

QList<AppBookRef> eventBooksOf(const QVariantList& values)
{
    QList<AppBookRef> books;
    for (const QVariant& value : values)
        if (auto book = variantObject<AppBook>(value))
            books.append(book);
    return books;
}

// The ids an "importBooks" or "changedBooks" names: ids, or books stored (their ids).
QList<qint64> eventIDsOf(const QVariantList& values)
{
    QList<qint64> ids;
    ids.reserve(values.size());
    for (const QVariant& value : values) {
        if (auto book = variantObject<AppBook>(value)) {
            if (book->existsInDB())
                ids.append(book->storedID());
        } else if ((value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
                   && value.toLongLong() > 0) {
            ids.append(value.toLongLong());
        }
    }
    return ids;
}

// The Backspace and Delete keys of the shelf; the shelf keeps its keys.
class ShelfKeys : public QObject {
public:
    ShelfKeys(QObject* parent, std::function<void(const QKeyEvent*)> handler)
        : QObject(parent), mHandler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            mHandler(static_cast<const QKeyEvent*>(event));
        return false;
    }

private:
    std::function<void(const QKeyEvent*)> mHandler;
};

// The covers of the first items stacked one pixel apart, the first on top.
QPixmap stackedDragPicture(const QImage& first, const QList<AppBookRef>& books)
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

LibraryBookEvents::LibraryBookEvents(QWidget* window, ZNTShelfView* shelf, ListBooks* list, FloatingViews& views,
                                     Host& host, const Siblings& siblings)
    : QObject(window), mWindow(window), mShelf(shelf), mList(list), mViews(views), mHost(host), mSiblings(siblings)
{
    pp_bind();
}

void LibraryBookEvents::setLibrary(const AppDatabaseRef& library)
{
    mLibrary = library;
}

void LibraryBookEvents::release()
{
    mReleased = true;
}

// ---- The views' handlers

void LibraryBookEvents::pp_bind()
{
    const auto guarded = [](const char* what, std::function<void()> work) {
        return [what, work = std::move(work)] { runGuarded(QString::fromLatin1(what), work); };
    };
    mShelf->openHandler = guarded("shelf", [this] { pp_shelfOpened(); });
    mShelf->resizedHandler = guarded("shelf size", [this] { mViews.cleanup(); });
    mShelf->changeHandler = guarded("shelf selection", [this] {
        mHost.selectionChanged(mShelf);
    });
    mShelf->doubleClickHandler = [this](const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("shelf double click"), [&] { open(item); });
    };
    mShelf->constructContextualMenuHandler = [this](int x, int y, const ZNTViewableItemRef& item) {
        bool shown = false;
        runGuarded(QStringLiteral("shelf menu"), [&] {
            const auto book = std::dynamic_pointer_cast<AppBook>(item);
            if (!book)
                return;
            QWidget* host = mShelf->parentWidget();
            shown = pp_showMenu(book, QPoint(x - mShelf->x(), y - mShelf->y()),
                                host ? host->mapToGlobal(QPoint(x, y)) : QCursor::pos());
        });
        return shown;
    };
    mShelf->dragItemBeginHandler = [this](const QRect& rect, const QImage& picture, const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("shelf drag"), [&] { dragOut(rect, picture, item); });
    };
    mShelf->installEventFilter(new ShelfKeys(this, [this](const QKeyEvent* event) {
        runGuarded(QStringLiteral("shelf key"), [&] { pp_shelfKey(event); });
    }));

    mList->changeItemHandler = [this](const ZNTViewableItemRef&) {
        runGuarded(QStringLiteral("list selection"), [&] {
            mHost.selectionChanged(mList);
        });
    };
    mList->selectionChangeHandler = [this] {
        runGuarded(QStringLiteral("list selection"), [this] {
            // Change comes only when the first selected row moves: a row
            // added to or taken from the selection below it changes the
            // title's count (and what the menus offer for several books) alone.
            if (mLibrary && pp_inFront() == static_cast<ZNTViewableItemCollector*>(mList))
                mHost.statusFollows();
        });
    };
    mList->keyActionDeleteHandler = [this] {
        runGuarded(QStringLiteral("list delete"), [&] {
            if (mList->selectedCount() > 0)
                LibraryBookIDList::booksOfView(mList, true, [this](const QList<AppBookRef>& books) {
                    mSiblings.actions->removeBooks(books);
                });
        });
    };
    mList->keyActionHandler = [](qint64) {};         // Return and Enter do nothing
    mList->headerPressedHandler = [](int column) { return refusesSort(column); };
    mList->doubleClickHandler = [this](const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("list double click"), [&] { open(item); });
    };
    mList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        runGuarded(QStringLiteral("list menu"), [&] {
            const auto book = std::dynamic_pointer_cast<AppBook>(mList->activeItem());
            if (!book)
                return;
            pp_showMenu(book, mList->viewport()->mapTo(mList, position), mList->viewport()->mapToGlobal(position));
        });
    });
    // The list drags its selection out as the shelf does; it starts no drag of its own.
    mList->dragRowHandler = [this](const QRect& rect, const QImage& picture, const ZNTViewableItemRef& item) {
        runGuarded(QStringLiteral("list drag"), [&] { dragOut(rect, picture, item); });
    };
}

void LibraryBookEvents::pp_shelfOpened()
{
    // The wooden plank behind each row of covers.
    const QImage plank = ZNTControlDrawing::resourcePicture(QStringLiteral("library_teque_wood_row_bck"));
    if (!plank.isNull())
        mShelf->setBackground(plank);
    mShelf->vOffsetInRow = 40;
    mShelf->drawBackgroundForEveryRow = true;
    mShelf->dragEnabled = true;
}

void LibraryBookEvents::pp_shelfKey(const QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && mShelf->selectedCount() > 0)
        LibraryBookIDList::booksOfView(mShelf, true, [this](const QList<AppBookRef>& books) {
            mSiblings.actions->removeBooks(books);
        });
}

bool LibraryBookEvents::pp_showMenu(const AppBookRef& book, const QPoint& point, const QPoint& global)
{
    const MenuItemRef base = MenuItem::create(QString());
    mSiblings.actions->contextualMenu(base, point, book);
    mMenu = base;
    base->rebuildMenu();
    if (QMenu* menu = base->menu())
        menu->popup(global);
    return true;
}

bool LibraryBookEvents::refusesSort(int column)
{
    return column == ListBooks::status;              // never sorted by status
}

// ---- Opening a book

void LibraryBookEvents::open(const ZNTViewableItemRef& item)
{
    const auto shown = std::dynamic_pointer_cast<AppBook>(item);
    if (!shown)
        return;
    const AppBookRef book = AppBook::bookExtendedInfo(shown);
    if (!book)
        return;
    // Whether it has a file to read is a question to the disk: a worker's.
    // A file of a format the reader does not show goes to the reader too,
    // which says so; a book without one opens in the form.
    runOnWorker(
        this,
        [book] {
            return book->canBeRendered()
                || !AppBook::fileForFormat(book->resourceFormat(), book->ownerDBRootFolder()).isNull();
        },
        [this, book](bool readable) {
            if (mReleased)
                return;
            if (readable)
                mSiblings.openings->read(book);
            else
                mSiblings.forms->showBookForm({book});
        });
}

// ---- Dragging books out

void LibraryBookEvents::dragOut(const QRect&, const QImage& picture, const ZNTViewableItemRef&)
{
    mHost.statusFollows();
    ZNTViewableItemCollector* view = pp_inFront();
    if (!view)
        return;
    // At once when the selected books are at hand (the rows in view).
    LibraryBookIDList::booksOfView(view, true, [this, picture](const QList<AppBookRef>& books) {
        pp_dragBooks(books, picture);
    });
}

void LibraryBookEvents::pp_dragBooks(const QList<AppBookRef>& books, const QImage& picture)
{
    if (books.isEmpty())
        return;
    // The copies are made on this thread, before the drag: see LibraryBookDrag::build.
    LibraryBookDrag::Copies copies;
    const LibraryBookDrag::Payload payload = LibraryBookDrag::build(books, copies);
    if (payload.urls.isEmpty())
        return;
    auto* drag = new QDrag(mWindow);
    drag->setMimeData(LibraryBookDrag::mimeData(payload));
    const QPixmap stacked = stackedDragPicture(picture.isNull() ? payload.itemBooks.first()->image() : picture,
                                               payload.itemBooks);
    if (!stacked.isNull())
        drag->setPixmap(stacked);
    mSiblings.openings->startDrag(drag);
}

// ---- The library's changes

void LibraryBookEvents::booksAdded(const QVariantList& values)
{
    const QList<AppBookRef> books = eventBooksOf(values);
    if (books.isEmpty())
        return;
    const bool lastImportShown = mSiblings.sideBar->refillOnLastImport();
    mSiblings.reads->countBooks();
    ZNTViewableItemCollector* view = pp_inFront();
    if (auto* rows = view ? dynamic_cast<LibraryBookIDList*>(view->rows()) : nullptr; rows && !lastImportShown) {
        // A list of ids takes the new books' ids after its rows.
        std::vector<qint64> ids = rows->ids();
        for (const AppBookRef& book : books)
            if (book->existsInDB())
                ids.push_back(book->storedID());
        rows->setIDs(std::move(ids));
        view->rowsReplaced();
    } else if (!lastImportShown && view) {
        QList<ZNTViewableItemRef> items;
        for (const AppBookRef& book : books)
            items.append(book);
        view->addItem(items);
    }
}

void LibraryBookEvents::booksImported(const QVariantList& values)
{
    const QList<qint64> ids = eventIDsOf(values);
    if (ids.isEmpty())
        return;
    if (QWidget* placard = mViews.active(FloatingViews::Kind::startPlacard))
        mViews.handle(placard, true);
    mSiblings.reads->countBooks();                   // the search field and the slider follow
    mHost.showImportedBooks(ids);
}

void LibraryBookEvents::booksChanged(const QVariantList& values)
{
    const QList<qint64> named = eventIDsOf(values);
    const QSet<qint64> ids(named.cbegin(), named.cend());
    ZNTViewableItemCollector* view = pp_inFront();
    if (ids.isEmpty() || !view)
        return;
    if (auto* rows = dynamic_cast<LibraryBookIDList*>(view->rows())) {
        // Their rows are read again when in view; their fields and covers too.
        for (qint64 row = 0; row < rows->count(); ++row) {
            if (!ids.contains(rows->idAt(row)))
                continue;
            if (view == static_cast<ZNTViewableItemCollector*>(mList))
                mList->refreshRow(row);
            else if (view == static_cast<ZNTViewableItemCollector*>(mShelf))
                mShelf->invalidateItem(row);
        }
        rows->booksChanged(ids);
        return;
    }
    const QList<ZNTViewableItemRef> items = view->items();
    for (qint64 i = 0; i < items.size(); ++i) {
        const auto* book = dynamic_cast<const AppBook*>(items.at(i).get());
        if (!book || !book->existsInDB() || !ids.contains(book->storedID()))
            continue;
        if (view == static_cast<ZNTViewableItemCollector*>(mList))
            mList->refreshRow(i);
        else if (view == static_cast<ZNTViewableItemCollector*>(mShelf))
            mShelf->invalidateItem(i);
    }
}
