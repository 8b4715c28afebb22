#pragma once
// WebMetadataSearching: what a library window drives of the web metadata
// search, made by the areas that own it: the identifier entry view and the
// search timer. The shell installs the application's one; before that (or
// while an area is missing, its maker answers none) the window's look-ups
// do nothing.
//
// The identifier entry view is embedded by the window in a sheet over it;
// its Search On Web posts "searcBooksByIDs" with its library as sender and
// the identifier pairs as data, and closes the sheet.
//
// Event-loop thread only.

#include "base/IdentifierKind.h"
#include "core/Pair.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QList>
#include <functional>
#include <memory>

class QWidget;

// The search timer of one window: one search at a time, run on a thread of
// its own and reported on the event loop.
class RemoteMDSearchTimer {
public:
    virtual ~RemoteMDSearchTimer() = default;

    // Whether a search runs.
    virtual bool isRunning() const = 0;
    // Book metadata by identifiers (target 2): each pair the identifier
    // type's text (left) and one identifier (right). Nothing while a search runs.
    virtual void search(const QList<Pair>& identifiers) = 0;
    // A search of target for book (1 covers, 2 metadata, 7 editions to buy;
    // flag as that target reads it). Nothing while a search runs.
    virtual void search(qint64 target, const AppBookRef& book, bool flag) = 0;
    // The target of the last search started (0 before any).
    virtual qint64 lastSearchTarget() const = 0;
    // The records the last search found.
    virtual QList<ZNTEBookLib::ZNTEBookRef> booksFound() const = 0;
    // Why the last search reached no service (the first failure's status in
    // words); empty when it reached one, found something or was stopped.
    virtual QString unreachableReason() const { return QString(); }
    // The last search's results in a modal window; for target 7 the view of
    // the offers to buy.
    virtual void displayModalResultsView() = 0;

    // Raised on the event loop: every 250 ms while a search runs, and once
    // when it has ended, with the number of items found.
    std::function<void()> actionHandler;
    std::function<void(qint64 found)> completedHandler;
};

// When timer's last search reached no service: says so in an alert, with
// the reason under it, modal within window (none: the application), and
// true; else nothing and false. A search that found nothing is no search
// that reached nothing: the caller says "not found" only when this is false.
bool alertNoServiceReached(const RemoteMDSearchTimer& timer, QObject* window);

class WebMetadataSearching {
public:
    virtual ~WebMetadataSearching() = default;

    static WebMetadataSearching* instance();
    // Installs searching (none removes it) and returns the one replaced.
    static WebMetadataSearching* install(WebMetadataSearching* searching);

    // The identifier entry view for kind (any value no kind has is labelled
    // "n/a") and library; none when there is no such view yet.
    virtual QWidget* newIdentifiersView(IdentifierKind kind, const AppDatabaseRef& library) = 0;
    // A search timer for one window (the window keeps it for its life);
    // none when there is no web search yet.
    virtual std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() = 0;
};
