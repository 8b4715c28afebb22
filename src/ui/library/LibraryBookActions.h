#pragma once
// LibraryBookActions: what a library window does to its books: the book
// contextual menu, the marks (Mark As), the removal of books with their
// files, and the writes over the selection these make on the library's
// writer (a connection of its own, made at the first write, which the side
// bar's writes share).
//
// Writes over the selection (marks, removal) run in one transaction each on
// the writer, never on the event-loop thread, one at a time: a mark or a
// removal asked while one runs is dropped. One over more books than
// kBooksWrittenWithoutOverlay runs behind the window's busy overlay. A
// failure is reported once (through the error-report service); the views
// follow when the write ends. The files of removed books are deleted on the
// writer too, only for the books whose rows went.
//
// States: unbound (no library: no writer, nothing written) -> bound
// (setLibrary) -> released (release(): the answers of running writes reach
// nobody; the writer finishes them when it goes, closeWriter()). A child of
// its window.
//
// Event-loop thread only.

#include "core/gui/ZNTViewableItem.h"
#include "library/AppDatabaseRef.h"
#include "library/AppLibraryStatus.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "core/Pair.h"
#include "ui/library/LibraryPieceRef.h"
#include "ui/shared/MenuItem.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>
#include <vector>
#include <memory>

class AppLibraryWriter;
class ListBooks;
class QWidget;
class ZNTShelfView;
class ZNTViewableItemCollector;
class LibraryBookIDList;
struct Pair;

// What the window's other pieces call on its book actions: the side bar's
// writes on the writer, the removal and the book menu the books' events ask for.
class LibraryBookActionsCalls {
public:
    // Runs write on the writer; done gets its answer and status code on the
    // event loop, unless released meanwhile. False without a writer.
    virtual bool writeThen(std::function<bool(AppDatabase& db)> write,
                           std::function<void(bool ok, AppLibraryStatus::Code code)> done) = 0;
    // Asks, then removes books (rows and files).
    virtual void removeBooks(const QList<AppBookRef>& books) = 0;
    // The contextual menu of book (clicked at point, container coordinates)
    // appended to menu; every entry goes to dispatch but the citation styles.
    virtual void contextualMenu(const MenuItemRef& menu, const QPoint& point, const AppBookRef& book) = 0;

protected:
    ~LibraryBookActionsCalls() = default;
};

class LibrarySideBarCalls;

class LibraryBookActions : public QObject, public LibraryBookActionsCalls {
    Q_OBJECT
public:
    // What the actions ask of their window.
    class Host {
    public:
        virtual ~Host() = default;
        // The books view in front; none before a library.
        virtual ZNTViewableItemCollector* booksInFront() = 0;
        // A menu entry chosen: the window's dispatcher (false: a tag it does not know).
        virtual bool runMenuEntry(MenuItem& entry) = 0;
        // The busy overlay of a long write, shown and closed.
        virtual void showBusyOverlay() = 0;
        virtual void closeBusyOverlay() = 0;
        // Books were removed: the count and the rows follow.
        virtual void booksRemoved() = 0;
        // A write over the selection ended (the menus follow).
        virtual void writeEnded() = 0;
    };

    // Every write over the selection over more books than this runs behind the busy overlay.
    static constexpr qsizetype kBooksWrittenWithoutOverlay = 64;

    // The sibling pieces the actions call: the side bar's collections, which
    // Add To Collection offers (asked while a menu is built, never later).
    struct Siblings {
        LibraryPieceRef<LibrarySideBarCalls> sideBar;
    };

    // window: the confirmations' parent; shelf and list: the window's books
    // views (their cells redrawn when marks change); host and siblings: the
    // window's. All outlive this.
    LibraryBookActions(QWidget* window, ZNTShelfView* shelf, ListBooks* list, Host& host, const Siblings& siblings);
    ~LibraryBookActions() override;
    Host& host() const { return mHost; }

    void setLibrary(const AppDatabaseRef& library);
    void release();
    // The writer goes; its confirmed writes finish first (the window's end).
    void closeWriter();

Q_SIGNALS:
    // A write over the selection has ended and the views follow it (tests, benchmarks).
    void writeShown();

public:

    void contextualMenu(const MenuItemRef& menu, const QPoint& point, const AppBookRef& book) override;
    // The Mark As submenu, its entries checked as book's status.
    MenuItemRef marksMenu(const AppBookRef& book);
    // A Mark As entry chosen: tag is Pair(the clicked book, the bit).
    void markSelection(const Pair& tag);
    void removeBooks(const QList<AppBookRef>& books) override;
    // A write over the selection still running.
    bool writeRunning() const { return mWrites > 0; }

    bool writeThen(std::function<bool(AppDatabase& db)> write,
                   std::function<void(bool ok, AppLibraryStatus::Code code)> done) override;

private:
    AppLibraryWriter* pp_writer();                   // none without a library
    // Sets or clears bit on the books of items and on clicked, by the
    // setters' rules, in one transaction on the writer; the books shown
    // change once it is in, and a failure is reported.
    // The same over the books of ids (rows of ids: those selected, or every
    // row of the list shown), no book made for them.
    void pp_writeStatusesOfIDs(const AppBookRef& clicked, LibraryBookIDList* rows, std::vector<qint64> ids,
                               qint64 bit, bool on);
    void pp_writeStatuses(const AppBookRef& clicked, const QList<ZNTViewableItemRef>& items, qint64 bit,
                          bool on);
    // Runs write over count books on the writer (behind the busy overlay for
    // many); failure is reported, then done(ok) runs and the menus follow.
    // False, with nothing run, when there is no writer.
    bool pp_writeBooks(qsizetype count, const QString& failure, std::function<bool(AppDatabase& db)> write,
                       std::function<void(bool ok)> done);
    void pp_redrawStatus();
    ZNTViewableItemCollector* pp_inFront() const { return mHost.booksInFront(); }

    QWidget* const mWindow;
    ZNTShelfView* const mShelf;
    ListBooks* const mList;
    Host& mHost;
    const Siblings mSiblings;
    AppDatabaseRef mLibrary;
    bool mReleased = false;
    std::unique_ptr<AppLibraryWriter> mWriter;
    int mWrites = 0;                                 // writes over the selection on the writer
};
