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
// What the pieces' events ask of the window goes to its Host (none: nothing
// is asked, and a view's menu is empty).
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
#include "ui/library/LibraryPieceRef.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QVariant>
#include <functional>

class FloatingViews;
class LibraryBookActionsCalls;
class LibraryBookOpeningsCalls;
class LibraryFormsCalls;
class LibrarySideBarCalls;
class LibraryViewReadsCalls;
class ListBooks;
class QDrag;
class QKeyEvent;
class QWidget;
class ZNTShelfView;
class ZNTViewableItemCollector;

class LibraryBookEvents : public QObject {
public:
    // What the views' events and the library's changes ask of the window.
    class Host {
    public:
        virtual ~Host() = default;
        // The books view in front; none before a library.
        virtual ZNTViewableItemCollector* booksInFront() = 0;
        // The active selection of view changed.
        virtual void selectionChanged(ZNTViewableItemCollector* view) = 0;
        // The status line follows the selection.
        virtual void statusFollows() = 0;
        // The books an import stored, by id in its order: the Last Import
        // row shows them as they are named, without asking the library.
        virtual void showImportedBooks(const QList<qint64>& ids) = 0;
    };

    // The sibling pieces the events call: the book actions remove books and
    // build the book menu, the openings read a book and run a drag, the
    // forms show a book's form, the side bar refills its Last Import row,
    // the views' reads read the book count again.
    struct Siblings {
        LibraryPieceRef<LibraryBookActionsCalls> actions;
        LibraryPieceRef<LibraryBookOpeningsCalls> openings;
        LibraryPieceRef<LibraryFormsCalls> forms;
        LibraryPieceRef<LibrarySideBarCalls> sideBar;
        LibraryPieceRef<LibraryViewReadsCalls> reads;
    };

    // window: the drags' source; the views, the floating views, host and
    // siblings are the window's and outlive this.
    LibraryBookEvents(QWidget* window, ZNTShelfView* shelf, ListBooks* list, FloatingViews& views, Host& host,
                      const Siblings& siblings);

    void setLibrary(const AppDatabaseRef& library);
    void release();
    Host& host() const { return mHost; }
    const Siblings& siblings() const { return mSiblings; }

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
    // Books imported: the start placard goes, the count follows, the Last Import row shows them.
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
    ZNTViewableItemCollector* pp_inFront() const { return mHost.booksInFront(); }

    QWidget* const mWindow;
    ZNTShelfView* const mShelf;
    ListBooks* const mList;
    FloatingViews& mViews;
    Host& mHost;
    const Siblings mSiblings;
    AppDatabaseRef mLibrary;
    bool mReleased = false;
    MenuItemRef mMenu;                               // the last book contextual menu
};
