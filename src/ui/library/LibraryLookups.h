#pragma once
// LibraryLookups: a library window's look-ups on the web and its mail: the
// identifier entry sheet, books looked up by their identifiers, offers to
// buy a book, and books sent by mail.
//
// The identifier sheet, the search timer and the mail sheet come from the
// interfaces the shell installs (WebMetadataSearching, MailSheets); with
// none installed a request does nothing. One web search runs at a time, on
// the search timer's own thread (the timer is made at the first search and
// kept); while it runs a busy overlay of its own covers the window, and
// its end closes that overlay only (another job's overlay stays). A second
// request while one runs is dropped without a message. Books found by
// identifier go to the openings' import, and the identifier sheet (which stays open
// while they are looked up) closes then; offers to buy to the timer's
// results window; none found, or no service reached, is said in an alert
// and the identifier sheet stays open with what was typed in it.
//
// The books a mail sheet gets are read in full on a reader of the library,
// never on the event-loop thread.
//
// States: unbound -> bound (setLibrary) -> released (release(): a running
// search stops and nothing of it reaches the window). A child of its
// window. The entry points are virtual so that a test can stand in for the
// look-ups of a window (LibraryViewerWind::testOnlySetLookups).
//
// Event-loop thread only.

#include "base/IdentifierKind.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "model/book/ImportRequest.h"
#include "ui/library/LibraryPieceRef.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class AppLibraryReaders;
class FloatingViews;
class LibraryBookOpeningsCalls;
class QDialog;
class QWidget;
class RemoteMDSearchTimer;
class ZNTViewableItemCollector;

class LibraryLookups : public QObject {
public:
    // The sibling pieces the look-ups call: the openings import the records
    // of books found by identifier.
    struct Siblings {
        LibraryPieceRef<LibraryBookOpeningsCalls> openings;
    };

    // window: the sheets' parent and where the overlay is centred; views:
    // the window's floating views; siblings: the window's. All outlive this.
    LibraryLookups(QWidget* window, FloatingViews& views, const Siblings& siblings);
    ~LibraryLookups() override;
    const Siblings& siblings() const { return mSiblings; }

    void setLibrary(const AppDatabaseRef& library, AppLibraryReaders* readers);
    void release();

    // The identifier entry sheet over the window, for an identifier kind
    // (the floating views close first).
    virtual void showIdentifiersSheet(IdentifierKind kind);
    // Books by identifiers (Pairs: type text, identifier) looked up on the web.
    virtual void searchByIdentifiers(const QVariantList& identifiers);
    // Offers to buy book looked up on the web (the floating views close first).
    virtual void searchOffersToBuy(const AppBookRef& book);
    // "send_mail" (the active book of books) or "sendmetadata_mail" (the
    // selected books of books, in selection order): the mail sheet over the
    // window, the books read in full first; any other key does nothing.
    virtual void sendMail(const QString& key, ZNTViewableItemCollector* books);

    // The search timer, made at the first search; none before and once released.
    RemoteMDSearchTimer* searchTimer() const { return mTimer.get(); }

    // Opens sheet window-modal over its window; it goes when it closes.
    static void openSheet(QDialog* sheet);

private:
    RemoteMDSearchTimer* pp_searchTimer();           // none without web search
    void pp_startWebSearch(const std::function<void(RemoteMDSearchTimer&)>& start);
    void pp_searchCompleted(qint64 found);

    QWidget* const mWindow;
    FloatingViews& mViews;
    const Siblings mSiblings;
    AppDatabaseRef mLibrary;
    AppLibraryReaders* mReaders = nullptr;           // the window's
    bool mReleased = false;
    std::unique_ptr<RemoteMDSearchTimer> mTimer;
    QPointer<QWidget> mOverlay;                      // the running search's busy overlay
    QPointer<QDialog> mIdentifiersSheet;             // the identifier entry sheet while open
};
