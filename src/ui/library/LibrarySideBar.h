#pragma once
// LibrarySideBar: the side bar of a library window. Its fixed rows (the
// shelves and smart lists), the organised section (collections, authors,
// publishers, genres or reading states: the organise-by type), the filter
// field above it with its toggle button, the options button, the contextual
// menu, keys and double click of a row, the Add To Collection submenu, and
// the side bar's writes: removing a collection or a contributor, linking the
// selected books into a collection.
//
// The window builds the widgets and places them; this object fills and
// answers them. Selecting a row asks the window's LibraryListRequests for
// its books; deselecting asks for nothing (the window asks, when it
// deselected for a search). Everything else the window does for the side
// bar it asks of its Host (the window's; a test's stand-in in tests).
//
// Nothing here reads the library on the event-loop thread: lists, row
// pictures, the submenu's collections and whole records are read on the
// library's readers, their records handed to the window's library before
// they come back, and every answer carries the generation it was asked for,
// so a newer refill wins. Collections, authors and publishers are read as
// names and ids (a library may hold tens of thousands), and so is the
// submenu's list; a row's collection or contributor object is made when the
// row is used, and the whole record (notes, reviews, description) is read
// on a reader for the commands that show or write it. A refill that selects
// a fixed row selects it at once: the books are asked before the section
// is read. Writes go through Host::write (the library's writer); a failure
// is reported and changes nothing.
//
// States: unbound (no library) -> bound (bind) -> closed (close: nothing
// that reports later reaches the rows). Event-loop thread only; a child of
// its window.

#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "library/AppLibraryStatus.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "library/AppLibraryReaders.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryPieceRef.h"
#include "ui/shared/MenuItem.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <functional>
#include <memory>
#include <variant>

class LibraryBookActionsCalls;
class LibraryCardsCalls;
class LibraryFormsCalls;
class LibraryListRequestsCalls;
class QAction;
class QKeyEvent;
class QWidget;
class ZNTButtonIconView;
class ZNTSearchField;
class ZNTSideBarList;

// What the window's other pieces call on its side bar: the Last Import row
// the books' events refill, the collections the book menu offers, and the
// menu bar's Organize By and New Collection from Selection.
class LibrarySideBarCalls {
public:
    // The side bar refills selecting its Last Import row; false when it has none.
    virtual bool refillOnLastImport() = 0;
    // The collections Add To Collection offers.
    virtual QList<AppBookCollectionRef> collectionsForMenu() const = 0;
    // The organise-by menu's choice: the filter is emptied; the current type changes nothing.
    virtual void chooseOrganizeBy(const QString& type) = 0;
    // The selected books linked to collection; none: a new collection's form for them.
    virtual void linkSelectedBooks(const AppBookCollectionRef& collection) = 0;
    // No row stays selected and no books are shown; nothing is asked.
    virtual void deselect() = 0;

protected:
    ~LibrarySideBarCalls() = default;
};

class LibrarySideBar : public QObject, public LibrarySideBarCalls {
    Q_OBJECT
public:
    // What an organised row stands for, whole: a collection or a contributor
    // (the cards' row record).
    using RowRecord = LibraryCardsCalls::RowRecord;

    // What the side bar asks of its window (event-loop thread).
    class Host {
    public:
        virtual ~Host() = default;
        // The books shown go before a row's list is asked; rowSelected: a
        // row is selected (the search field empties). False: no books view,
        // nothing is asked.
        virtual bool clearBooks(bool rowSelected) = 0;
        // The books selected in the view, handed to done (at once, or once they are read).
        virtual void selectedBooks(std::function<void(const QList<AppBookRef>& books)> done) = 0;
        virtual void organizeTypeChanged(const QString& type) = 0;
    };

    // The widgets the window built for the side bar (all required).
    struct Widgets {
        ZNTSideBarList* list = nullptr;
        ZNTSearchField* filterField = nullptr;
        ZNTButtonIconView* filterToggle = nullptr;
        ZNTButtonIconView* options = nullptr;
        QWidget* bottom = nullptr;                   // the bar under the list (the list ends at its top)
    };
    // What an author or publisher row holds until the row is selected or
    // used: the record's id, its picture's id and the role (the name is the
    // row's text). The contributor object is made from it then, in memory.
    struct ContributorRow {
        qint64 id = 0;
        qint64 pictureID = 0;
        QString role;
    };

    // The sibling pieces the side bar calls: the list requests get a row's
    // books, the forms and cards show a row's record, the book actions'
    // writer runs its writes.
    struct Siblings {
        LibraryPieceRef<LibraryListRequestsCalls> requests;
        LibraryPieceRef<LibraryFormsCalls> forms;
        LibraryPieceRef<LibraryCardsCalls> cards;
        LibraryPieceRef<LibraryBookActionsCalls> actions;
    };

    // Attaches to widgets (their handlers and events are this object's);
    // host and siblings stay the window's and outlive this object.
    LibrarySideBar(const Widgets& widgets, Host& host, const Siblings& siblings, QObject* parent);
    ~LibrarySideBar() override;
    Host& host() const { return mHost; }
    const Siblings& siblings() const { return mSiblings; }

    // The library the rows are read from, through readers (the window's).
    void bind(const AppDatabaseRef& library, AppLibraryReaders* readers);
    // Closing: reads and writes still running report to nobody.
    void close();

    // --- The organised section
    // The organise-by type ("collection", "author", "publisher", "genre",
    // "status"; another type shows the fixed rows only).
    QString type() const { return mType; }
    // Marks type as the current one (the options menu's checks, the filter
    // field hidden for states) and tells the host; no refill.
    void setType(const QString& type);
    // Refills the organised section for type with the records whose names
    // hold filter, then selects row (-1: none is selected). A newer refill
    // replaces this one.
    void organizeBy(const QString& type, const QString& filter, qint64 row);
    // The organise-by menu's choice: the filter is emptied; the current type changes nothing.
    void chooseOrganizeBy(const QString& type) override;
    // Whether a refill is still reading or appending.
    bool filling() const { return mFilling; }

Q_SIGNALS:
    // A refill has appended its last row (and selected its row).
    void filled();

public:

    // --- The selection
    // Empties the books shown and asks for the selected row's books.
    void showRowBooks();
    void deselect() override;
    // Selects the Last Import row for books just imported, without asking
    // for its list (the window shows the books the import names), then
    // refills the organised section; false when there is no such row.
    bool selectLastImport();
    // Refills, selecting the Last Import row; false when there is none.
    bool refillOnLastImport() override;
    // A contributor row's record as held by the row, or made from its
    // ContributorRow (and kept in the row); none for another row.
    AppBookContributorRef contributorAt(qint64 row);
    // The same for a collection row: made from the CollectionListEntry the
    // row holds (its own columns only), then kept in the row.
    AppBookCollectionRef collectionAt(qint64 row);

    // --- The filter field and the options button
    void toggleFilterField();                        // the toggle button's action
    void searchFilter();                             // Return in the filter field
    void resetFilter();                              // its reset button
    void optionChosen(QAction* item);                // an entry of the options button's menu

    // --- A row's commands (the options menu, the contextual menu, keys)
    // "info", "edit", "export", "import" or "del" on the selected row; a row
    // that is neither a collection nor a contributor does nothing.
    void rowCommand(const QString& tag);
    // The selected row's commands appended to base; false (nothing added)
    // for a row without them.
    bool buildContextMenu(const MenuItemRef& base);
    void keyDown(const QKeyEvent* event);            // Backspace or Delete removes the row
    void doubleClick();                              // edits the row

    // --- Writes
    // Asks, then removes the record on the library's writer; true when the
    // user confirmed. Its row (and a collection's submenu entry and cover
    // file) go when the removal reports success.
    bool removeCollection(const AppBookCollectionRef& collection);
    bool removeContributor(const AppBookContributorRef& contributor);
    // The selected books into collection, or (none) a new collection's form for them.
    void linkSelectedBooks(const AppBookCollectionRef& collection) override;
    // How many writes have not reported yet.
    int writesPending() const { return mWritesPending; }

    // --- Changes made elsewhere
    // Makes sure the side bar has the row of the library's collection of that title.
    void showCollection(const QString& title);
    // Saved collections (a list of them) or a contributor: their rows and
    // the submenu's entries follow.
    void collectionsChanged(const QVariant& data);
    void contributorChanged(const QVariant& data);

    // --- The Add To Collection submenu (shared by the windows: the front one fills it)
    // Fills it from the list held, then reads the library's collections again.
    void fillCollectionsMenu();
    // Empties it when it still holds this side bar's entries.
    void forgetCollectionsMenu();
    // The collections it lists for this window, in sort order (made from
    // the entries held, their own columns only).
    QList<AppBookCollectionRef> collectionsForMenu() const override;
    bool hasCollectionsForMenu() const { return !mMenuEntries.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows read, to go in a slice at a time: collections made as they
    // go in, the plain rows (authors, publishers, genres) made on the
    // worker that read them, the first slice's first (they show while the
    // worker makes the rest).
    struct PendingRows {
        qsizetype next = 0;
        qsizetype count = 0;                         // collections; plain rows: at most
        std::function<QPair<QString, QVariant>(qsizetype row)> rowAt;   // title, user data; none: plain
        QList<std::pair<QString, QVariant>> plain;   // the plain rows made so far
        bool more = false;                           // the worker is making more plain rows
    };
    void pp_open();
    QImage pp_pictureRequired(qint64 row);
    void pp_clearSlice(quint64 generation, const QString& type, const QString& filter, qint64 row);
    void pp_arrived(quint64 generation, const QString& type, PendingRows rows,
                    const QList<CollectionListEntry>& allCollections, bool wholeList);
    void pp_appendSlice(quint64 generation);
    // row when it is a row that can be selected (no separator), else fallback.
    qint64 pp_selectableOr(qint64 row, qint64 fallback) const;
    void pp_moreArrived(quint64 generation, QList<std::pair<QString, QVariant>> rows);
    void pp_putCollectionRow(const AppBookCollectionRef& collection, qint64 row);
    void pp_insertCollectionInOrder(const AppBookCollectionRef& collection);
    void pp_addStatusRows();
    // The row commands of the options menu, enabled for a collection or contributor row.
    void pp_enableRowCommands(bool enable);
    qint64 pp_lastImportRow() const;                 // -1: none
    void pp_openToggle();
    void pp_openOptions();
    void pp_rebuildCollectionsMenu();
    void pp_collectionMenuChanged(const AppBookCollectionRef& collection, bool removed);
    void pp_recordCommand(const QString& tag, const AppBookCollectionRef& collection,
                          const AppBookContributorRef& contributor);
    void pp_readWholeContributor(const AppBookContributorRef& contributor,
                                 std::function<void(const AppBookContributorRef&)> then);
    void pp_readWholeCollection(const AppBookCollectionRef& collection,
                                std::function<void(const AppBookCollectionRef&)> then);
    // read runs on a reader; what it gives back (nothing: nothing to show)
    // runs on the window's thread while the side bar still has its readers.
    void pp_readThenShow(std::function<std::function<void()>(AppDatabase*)> read);
    // A collection of the library made from entry, without reading it.
    AppBookCollectionRef pp_collectionOf(const CollectionListEntry& entry, const QString& title) const;
    // Runs write through the host; done runs on success; a failure is reported as what.
    void pp_write(const QString& what, std::function<bool(AppDatabase& db)> write, std::function<void()> done);
    void pp_removedRow(qint64 collectionID, qint64 contributorID);
    void pp_linkBooks(const AppBookCollectionRef& collection, const QList<AppBookRef>& books);
    void pp_clearFocus();
    bool pp_alive(AppLibraryReaders* readers) const { return mReaders == readers && !mClosed; }

    const Widgets mW;
    Host& mHost;
    const Siblings mSiblings;
    QWidget* const mWindow;                          // the window the widgets are in
    AppDatabaseRef mLibrary;
    AppLibraryReaders* mReaders = nullptr;
    bool mClosed = false;
    QString mType;

    quint64 mGeneration = 0;                         // of the refill; older reads are dropped
    bool mFilling = false;
    PendingRows mPending;
    qint64 mRowToSelect = -1;
    QSet<qint64> mPictureLookups;                    // record ids asked since the last refill (found or not)
    QList<CollectionListEntry> mMenuEntries;         // the submenu's, in sort order
    quint64 mMenuGeneration = 0;
    std::weak_ptr<MenuItem> mMenuFirstEntry;         // of the shared submenu, as this side bar last filled it
    MenuItemRef mContextMenu;                        // the last contextual menu: its entries live while shown
    int mWritesPending = 0;
};

Q_DECLARE_METATYPE(LibrarySideBar::ContributorRow)
Q_DECLARE_METATYPE(CollectionListEntry)
