#pragma once
// LibraryForms: the forms a library window shows over itself and the lists
// they ask it for: the metadata forms of books, collections and
// contributors (from the installed MetadataForms, as window-modal sheets
// through the AppShell; nothing without them), the advanced search window,
// and the filters its query and the forms' links ask for (an advanced
// query, a collection's or a contributor's books).
//
// A form's books are read in full on a reader of the library, never on the
// event-loop thread; a selection's values are gathered there from the
// library's rows (LibrarySelectionSummary: no book made but the first)
// under a progress view over the window with Stop (stopped, nothing opens
// and nothing is changed); the form is dropped when the books view in front
// changed meanwhile, the readers changed or the forms were released. A
// link's collection or contributor is looked up by id on a reader too.
//
// States: unbound -> bound (setLibrary, again for each library) ->
// released (release(): nothing read reaches the window). A child of its
// window. The entry points are virtual so that a test can stand in for the
// forms of a window (LibraryViewerWind::testOnlySetForms).
//
// Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "library/AppDatabaseTask.h"
#include "library/LibrarySelectionSummary.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/library/LibraryPieceRef.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class AppLibraryReaders;
class LibraryListRequestsCalls;
class FloatingViews;
class QWidget;
class ZNTProgressOpView;
class ZNTViewableItemCollector;

// What the window's other pieces call on its forms: the forms of books,
// collections and contributors the side bar, the books' events and the
// cards hand on to.
class LibraryFormsCalls {
public:
    virtual void showBookForm(const QList<AppBookRef>& books) = 0;
    virtual void showCollectionForm(const QList<AppBookCollectionRef>& collections,
                                    const QList<AppBookRef>& books) = 0;
    virtual void showContributorForm(const AppBookContributorRef& contributor) = 0;

protected:
    ~LibraryFormsCalls() = default;
};

class LibraryForms : public QObject, public LibraryFormsCalls {
public:
    // What the forms ask of their window.
    class Host {
    public:
        virtual ~Host() = default;
        // The books view in front (the shelf or the list); none before a library.
        virtual ZNTViewableItemCollector* booksInFront() = 0;
        // A filter begins: the library search and the side bar's row are cleared.
        virtual void filterBegins() = 0;
    };
    // The sibling pieces the forms call: the list requests get the books a filter asks for.
    struct Siblings {
        LibraryPieceRef<LibraryListRequestsCalls> requests;
    };

    // window: the sheets' parent, the sender of the forms' filter requests;
    // views: the window's floating views; host and siblings: the window's.
    // All outlive this; the window is its parent.
    LibraryForms(QWidget* window, FloatingViews& views, Host& host, const Siblings& siblings);
    ~LibraryForms() override;
    Host& host() const { return mHost; }
    const Siblings& siblings() const { return mSiblings; }

    void setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers);
    void release();

    // The floating views close, then the form of books opens, the books read
    // in full first (of the view in front; none, or no form service, shows nothing).
    void showBookForm(const QList<AppBookRef>& books) override;
    // The form of the books of ids (the library's, in the order of the
    // selection) in combined mode, once their values are gathered; one
    // stored book opens the form of that book, none nothing. A request while
    // a selection is gathered is ignored.
    virtual void showSelectionForm(const QList<qint64>& ids);
    // The gathering under way: its progress view (none when none runs).
    ZNTProgressOpView* selectionProgress() const;
    // Stops the gathering under way (its Stop button does the same).
    void stopSelection();
    // The form of collections (the books they are to hold, for a new one)
    // and of a contributor, the floating views closed first.
    void showCollectionForm(const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books) override;
    void showContributorForm(const AppBookContributorRef& contributor) override;
    // A new advanced search window on the library, modal over the window;
    // it posts its query back ("searchBookByQuery").
    virtual void showAdvancedSearch();

    // "searchBookByQuery" from sender: an AdvancedSearchQuery of this
    // library's lists its books (one without conditions finds nothing).
    // False when the request is not this library's.
    virtual bool filterByQuery(const QVariant& sender, const QVariant& data);
    // "datafilteringneeded" from sender: the books of a collection or
    // contributor record (looked up by id on a reader). False when the
    // sender is not the window.
    virtual bool filterByRecord(const QVariant& sender, const QVariant& data);

private:
    // Hosts form in a sheet titled title over the window and shows it; a
    // form that gets no sheet goes.
    void pp_showFormSheet(QWidget* form, const QString& title);
    bool pp_readersStill(AppLibraryReaders* readers) const;
    ZNTViewableItemCollector* pp_front() const { return mHost.booksInFront(); }
    struct Gathering;
    void pp_selectionGathered(const std::shared_ptr<Gathering>& gathering,
                              const std::optional<BookSelectionSummary>& summary, const AppBookRef& first);

    QWidget* const mWindow;
    FloatingViews& mViews;
    Host& mHost;
    const Siblings mSiblings;
    AppDatabaseRef mLibrary;
    AppLibraryReaders* mReaders = nullptr;           // the window's
    bool mReleased = false;
    std::shared_ptr<Gathering> mGathering;           // the selection's values being read
};
