#pragma once
// LibraryCards: what a library window shows about an item over its books:
// the information cards in its popover (a book of the shelf or the list, a
// side-bar row's collection or contributor, the library), the floating
// panels (the detached summary of a collection or contributor and the
// reviews editor), the start placard of an empty library, and the book the
// drawer shows.
//
// One card at a time: every card request closes the popover and the
// floating views first. A card is registered as a floating view, parked
// hidden out of sight in the content area and handed to the popover whole;
// the popover gives it back on closing (popoverWillClose), and the
// floating-view sweep of the close deletes it. The panels come from the
// installed FieldEditing (none without it), centred on the content area,
// one of each kind: an open panel takes the new item in place.
//
// Items named by record id are read on one of the library's readers,
// never on the event-loop thread; an answer is dropped when a newer request
// of its kind came meanwhile, the readers changed or the cards were
// released. The forms a summary hands on to are the host's.
//
// States: unbound -> bound (setLibrary, again for each library) ->
// released (release(): nothing read reaches the window). A child of its
// window. The entry points are virtual so that a test can stand in for the
// cards of a window (LibraryViewerWind::testOnlySetCards).
//
// Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/library/LibraryPieceRef.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <functional>
#include <optional>
#include <variant>

class AppLibraryReaders;
class FloatingViews;
class ListBooks;
class LibraryFormsCalls;
class QSlider;
class ReportView;
class SegmentedControl;
class ZNTSearchField;
class ZNTShelfView;
class ZNTSideBarList;
class ZNTViewableItemCollector;
namespace ZNTMacWindows {
class ZNTNSPopover;
}
namespace LibraryPopoverPlacement {
struct Anchor;
}

// What the window's other pieces call on its cards: the side bar's row cards.
class LibraryCardsCalls {
public:
    // What a side-bar row stands for, whole: a collection or a contributor.
    using RowRecord = std::variant<AppBookCollectionRef, AppBookContributorRef>;
    // The card of a row's record (showCard), at the row of point (content coordinates).
    virtual void showRowCard(const RowRecord& record, const QPoint& point) = 0;
    // Closes the popover and the floating views, then shows the card of
    // item (none shows nothing): a book at its cell under point (the books
    // view's coordinates), the library at its button, anything else at the
    // side-bar row of point (content coordinates).
    virtual void showCard(const QVariant& item, const std::optional<QPoint>& point) = 0;

protected:
    ~LibraryCardsCalls() = default;
};

class LibraryCards : public QObject, public LibraryCardsCalls {
public:
    static constexpr QSize kBookCardSize{450, 270};  // books, collections, contributors
    static constexpr QSize kLibraryCardSize{510, 550};

    // What the cards ask of their window.
    class Host {
    public:
        virtual ~Host() = default;
        // The books view in front (the shelf or the list); none before a library.
        virtual ZNTViewableItemCollector* booksInFront() = 0;
    };
    // The sibling pieces the cards call: a summary request hands on to the
    // forms (a book record's, and those of a collection or contributor with
    // nothing to summarise).
    struct Siblings {
        LibraryPieceRef<LibraryFormsCalls> forms;
    };

    // The window's members the cards are shown over and at; they outlive this.
    struct Parts {
        QWidget* content = nullptr;                  // the content area every member is placed in
        ZNTMacWindows::ZNTNSPopover* popover = nullptr;
        ZNTShelfView* shelf = nullptr;
        ListBooks* list = nullptr;
        ZNTSideBarList* sideBar = nullptr;
        SegmentedControl* libraryButton = nullptr;   // the library card's anchor
        ZNTSearchField* librarySearch = nullptr;     // enabled only with books
        QSlider* sizeSlider = nullptr;               // enabled only with books
    };

    // views: the window's floating views; host and siblings: the window's.
    // All outlive this.
    LibraryCards(const Parts& parts, FloatingViews& views, Host& host, const Siblings& siblings, QObject* parent);
    ~LibraryCards() override;

    void setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers);
    void release();
    AppLibraryReaders* testOnlyReaders() const { return mReaders; } // the reads go through these
    const Parts& parts() const { return mParts; }
    Host& host() const { return mHost; }
    const Siblings& siblings() const { return mSiblings; }

    void showCard(const QVariant& item, const std::optional<QPoint>& point) override;
    void showRowCard(const RowRecord& record, const QPoint& point) final;
    // Closes the popover, unless it is closing already.
    void closePopover();
    // The popover is closing: the floating views are swept (without closing
    // it again) and the book's cell it pointed at is redrawn.
    void popoverWillClose();

    // A book record opens the book form; a collection or contributor record
    // its summary (or its form when it has nothing to summarise); anything
    // else closes the summary.
    virtual void showSummary(const QVariant& data);
    // The reviews editor for data, or for the active book when data is none.
    virtual void showReviewsEditor(const QVariant& data);

    // The placard over the books view in front while the library holds no
    // book (booksCount 0); the library search field and the size slider only
    // with books. The placard takes no drops, outlives the sweeps of the
    // floating views and follows a change of view.
    virtual void placardFollows(quint64 booksCount);

    // Shows book in drawer: a basic book is read in full on a reader first
    // and handed to the library; a newer call wins over a read still going.
    void showInDrawer(ReportView* drawer, const AppBookRef& book);

private:
    ZNTViewableItemCollector* pp_front() const;
    void pp_showPopover(QWidget* card, QWidget* anchor, const std::optional<LibraryPopoverPlacement::Anchor>& place,
                        qint64 behavior, std::optional<qint64> appearance);
    void pp_placePanel(QWidget* panel);              // centred on the content area
    void pp_showSummary(const QVariant& item, bool nothingToSummarise);
    // read runs on a reader of the library, answer on the event loop unless
    // a newer panel request came or the cards were released.
    void pp_readOnReader(quint64 generation, std::function<QVariant(AppDatabase&)> read,
                         std::function<void(const QVariant&)> answer);
    bool pp_readersStill(AppLibraryReaders* readers) const;

    const Parts mParts;
    FloatingViews& mViews;
    Host& mHost;
    const Siblings mSiblings;
    AppDatabaseRef mLibrary;
    AppLibraryReaders* mReaders = nullptr;           // the window's
    bool mReleased = false;
    bool mPopoverClosing = false;
    qint64 mCardCell = -1;                           // the shelf's cell the popover points at
    quint64 mPanelGeneration = 0;                    // of the panels' reads; older ones are dropped
    quint64 mDrawerGeneration = 0;                   // of the drawer's read
};
