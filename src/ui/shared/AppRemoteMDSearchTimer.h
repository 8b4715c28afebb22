#pragma once
// AppRemoteMDSearchTimer: how a view drives a remote metadata search. It
// owns one search (AppRemoteMDSearch) for its whole life, starts a search
// of a target for a book, a collection, a contributor or a list of
// identifiers, polls the search every 250 ms while it runs and tells its
// host through actionHandler (started, and on each poll while it runs)
// and completedHandler (ended, with the number of things found: pictures
// for the picture targets, records for the others). The host then reads
// booksFound(), imagesFound() or metadataFound().
//
// Targets (AppLocalization::cloudMDSearchTargetTypes) and what serves them:
//   1 book cover            book overload         imagesFound
//   2 book metadata         book overload,        booksFound
//                           identifier list
//   3 collection picture    collection overload   imagesFound
//   4 contributor picture   contributor overload  imagesFound
//   5 collection metadata   collection overload   metadataFound
//   6 contributor metadata  contributor overload  metadataFound
//   7 offers to buy a book  book overload         booksFound
// The flag of the book overload: use the book's identifiers (target 7
// ignores it); of the collection overload: the collection holds comics.
//
// States: idle and off -> polling (a search that started: Action at once);
// polling -> idle and off (the first poll that finds the search ended:
// Completed(count); or abort(): Completed(0)). The timer is off whenever
// no search runs, whatever a host did with it.
//
// Failure handling: a search asked while one runs is dropped without a
// sign (hosts test isRunning first); a target the overload does not serve,
// or a request the search declines, starts nothing and raises nothing.
// The result readers never fail: nothing found, or results of another
// kind than the last target, give an empty list. Results are copies.
//
// Results views (WebResultsViews, installed by the shell; without them
// nothing is shown). After a search for a book, a collection or a
// contributor (never after an identifier search, nor after reset()) the
// timer shows what it found in a metadata panel whose active target is
// that object, filled by the last target:
//   1, 3, 4   the pictures found
//   2         the books found (not as store offers)
//   5, 6      the search's service records
//   7         embedded: nothing; modal: the buying panel with the offers
// Embedded: the panel (with its tablet backdrop) goes into a window, a
// container view or a control, at the given point or centred (the parent's
// half size less the panel's, in floating point, truncated toward zero:
// negative when the panel is the larger). One embedded panel at a time:
// embedding again closes the one embedded before. The parent owns it.
// Modal: an embedded panel closes first; then a PanelUtilsModalWindow
// titled "Online Search Results" holds the panel locked to its four edges:
// 700 x 580 over the tiled "bookFormBck" picture (no picture without the
// resource), or for offers the buying panel's size clamped to the first
// screen's available area and centred in it (a window system that places
// windows itself keeps only the size). No offers to show: no window.
// displayModalResultsView() returns once the window has closed and
// remembers nothing of it.
//
// Event-loop thread only; both handlers are called there. abort(), reset()
// and the destructor stop a running search and return at once, never
// waiting for it: the stopped search ends on its worker soon after (every
// request in flight is cancelled); a search started meanwhile first lets
// it end.

#include "ui/shared/WebMetadataSearching.h"

#include "base/AppLocalization.h"
#include "websearch/AppRemoteMDSearch.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <variant>

class WebResultsViews;

class AppRemoteMDSearchTimer : public QObject, public RemoteMDSearchTimer {
public:
    using Target = std::variant<std::monostate, AppBookRef, AppBookCollectionRef, AppBookContributorRef>;

    static constexpr int kPollMilliseconds = 250;

    // With the application's sessions, and the libraries' languages read on
    // the search's worker through a reader connection of its own.
    explicit AppRemoteMDSearchTimer(QObject* parent = nullptr);
    // With search (a test's: stand-in sessions, recording adapters).
    explicit AppRemoteMDSearchTimer(std::unique_ptr<AppRemoteMDSearch> search, QObject* parent = nullptr);
    ~AppRemoteMDSearchTimer() override;       // stops a running search; raises nothing

    bool isRunning() const override;
    void search(const QList<Pair>& identifiers) override;            // target 2
    void search(qint64 target, const AppBookRef& book, bool flag) override; // 1, 2, 7
    void search(qint64 target, const AppBookCollectionRef& collection, bool flag); // 3, 5
    void search(qint64 target, const AppBookContributorRef& contributor);        // 4, 6
    // The target of the last search asked while none ran (0 when the
    // overload did not serve it); 0 at first and after reset().
    qint64 lastSearchTarget() const override;
    // What the last search started was for; none after an identifier search.
    const Target& target() const { return mTarget; }

    QList<ZNTEBookLib::ZNTEBookRef> booksFound() const override; // targets 2 and 7
    QString unreachableReason() const override;
    QList<QImage> imagesFound() const;                           // targets 1, 3 and 4
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> metadataFound() const; // the records, any target

    // The last search's results in a modal window; returns once it has closed.
    void displayModalResultsView() override;
    // The last search's results in a panel embedded in a window or a
    // container view, at a point of it or centred.
    void embedResultsView(QWidget* parent, std::optional<QPoint> at = std::nullopt);
    // The same in a control, measured by its bounds; an object that is no
    // widget gets nothing.
    void embedResultsView(QObject* control, std::optional<QPoint> at = std::nullopt);
    // The panel embedded last until it is gone (it closes itself before it
    // tells what the person took over, so a host can still tell its
    // notifications apart); none once it went, after reset() and after the
    // modal way.
    QWidget* embeddedView() const;

    // Stops a running search; switches off and raises Completed(0) in any case.
    void abort();
    // abort() when a search runs, closes the embedded view, target 0.
    void reset();

    AppRemoteMDSearch& searchThread() { return *mSearchThread; }
    bool isPolling() const { return mTimer.isActive(); }

private:
    using Targets = AppLocalization::cloudMDSearchTargetTypes;

    void p_webSearchUpdateGUI();              // one poll
    // Starts what start() serves for the target (false: none), unless a search runs.
    void pp_search(qint64 kind, Target object, const std::function<bool(Targets)>& start);
    void pp_afterStart(Target target);
    void p_createEmbeddedView(QObject* parent, std::optional<QPoint> at, bool control);
    // Fills a metadata panel by the last target (nothing for offers).
    void pp_fillMetadataView(WebResultsViews& views, QWidget* panel) const;
    void pp_closeEmbeddedView();

    std::unique_ptr<AppRemoteMDSearch> mSearchThread;
    QTimer mTimer;
    qint64 mLastSearchTarget = 0;
    Target mTarget;
    QPointer<QWidget> mmResultsViewRef;
};
