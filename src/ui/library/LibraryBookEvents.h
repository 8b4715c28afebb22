#pragma once
// LibraryBookEvents: the events of a library window's two books views, the
// cover shelf and the book list, and what the views do when the library's
// books change. It binds itself to the views' handlers when it is made:
// their selections, double clicks (a book with a file to read goes to the
// reader, any other to the book form), Backspace and Delete (the selection
// removed), contextual menus (the book menu of LibraryBookActions), the sort
// refused by status, and the drags of the selected books out of the window
// with copies of their files. Books added to, imported into or changed in
// the library reach the view in front.
//
// Whether a book has a file to read is asked on a worker, never on the
// event-loop thread; the answer is dropped once released.
//
// States: unbound (no library) -> bound (setLibrary) -> released
// (release(): nothing reaches the window). A child of its window. The
// handlers of the library's changes are virtual so that a test can stand in
// for them (LibraryViewerWind::testOnlySetBookEvents) and see the calls.
//
// Event-loop thread only.

#include "core/gui/ZNTViewableItem.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "ui/shared/MenuItem.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QVariant>
#include <functional>

class FloatingViews;
class LibrarySideBar;
class ListBooks;
class QDrag;
class QKeyEvent;
class QWidget;
class ZNTShelfView;
class ZNTViewableItemCollector;

class LibraryBookEvents : public QObject {
public:
    // window: the drags' source; the views, the floating views and the side
    // bar are the window's and outlive this (no side bar: the added and
    // imported books reach the view in front and the count only).
    LibraryBookEvents(QWidget* window, ZNTShelfView* shelf, ListBooks* list, FloatingViews& views,
                      LibrarySideBar* sideBar);

    void setLibrary(const AppDatabaseRef& library);
    void release();

    // Set by the window: the books view in front; the active selection of
    // a view changed; the status line follows the selection; the books to
    // remove; the book contextual menu of a book at a point (the shelf's or
    // list's coordinates); a book read and books shown in the form; a drag
    // run; the book count read again. Defaults: none, nothing.
    std::function<ZNTViewableItemCollector*()> booksInFront;
    std::function<void(ZNTViewableItemCollector* view)> selectionChanged;
    std::function<void()> statusFollows;
    std::function<void(const QList<AppBookRef>& books)> removeBooks;
    std::function<void(const MenuItemRef& menu, const QPoint& point, const AppBookRef& book)> bookMenu;
    std::function<void(const AppBookRef& book)> read;
    std::function<void(const QList<AppBookRef>& books)> showForm;
    std::function<void(QDrag* drag)> startDrag;
    std::function<void()> countBooks;

    // A book double-clicked: one whose file can be read (asked on a worker)
    // goes to the reader, any other to the book form.
    void open(const ZNTViewableItemRef& item);
    // Whether the list refuses a sort by column (the status is never sorted).
    static bool refusesSort(int column);
    // The selected books of the view in front dragged out with copies of
    // their files; picture, when not null, is the first one's cover.
    void dragOut(const QRect& rect, const QImage& picture, const ZNTViewableItemRef& item);
    // The last book contextual menu shown.
    MenuItemRef lastMenu() const { return mMenu; }

    // Books added to the library: the last import's row fills again, or they join the view in front.
    virtual void booksAdded(const QVariantList& books);
    // Books imported: the start placard goes, the count follows, the side bar shows them.
    virtual void booksImported(const QVariantList& books);
    // Books of this library saved elsewhere (the book form), as books or
    // their ids: the rows and cells shown for them are read and drawn again.
    virtual void booksChanged(const QVariantList& books);

private:
    void pp_dragBooks(const QList<AppBookRef>& books, const QImage& picture);
    void pp_bind();
    void pp_shelfOpened();
    void pp_shelfKey(const QKeyEvent* event);
    // Shows the book menu of the book at x, y (host coordinates) at global.
    bool pp_showMenu(const AppBookRef& book, const QPoint& point, const QPoint& global);
    ZNTViewableItemCollector* pp_inFront() const { return booksInFront ? booksInFront() : nullptr; }

    QWidget* const mWindow;
    ZNTShelfView* const mShelf;
    ListBooks* const mList;
    FloatingViews& mViews;
    LibrarySideBar* const mSideBar;
    AppDatabaseRef mLibrary;
    bool mReleased = false;
    MenuItemRef mMenu;                               // the last book contextual menu
};
