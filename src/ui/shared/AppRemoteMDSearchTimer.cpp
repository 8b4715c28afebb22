/*
 * Runs one remote search at a time and reports on it by polling. A search overload starts the
 * worker, records the kind and the object searched for, and a timer then calls actionHandler until
 * the worker stops, when completedHandler receives the count. The recorded kind decides which
 * results the getters hand out and which view is filled, so the views need both a kind other than
 * 0 and an object. Results can be shown as one embedded panel or in a modal window.
 */
#include "ui/shared/AppRemoteMDSearchTimer.h"

#include "base/AppLocalization.h"
#include "base/ZNTBundledApp.h"
#include "core/Variant.h"
#include "library/AppLibraryReaders.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "services/AppSearchTerms.h"
#include "ui/controls/ScreenFit.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/shared/WebResultsViews.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The size of the modal window for every target but offers.
constexpr QSize kModalSize{700, 580};

QVariant targetVariant(const AppRemoteMDSearchTimer::Target& target)
{
    return std::visit(
        [](const auto& object) -> QVariant {
            // Decided at compile time, so objectVariant is never instantiated for the empty
            // alternative. No target becomes an invalid variant.
            if constexpr (std::is_same_v<std::decay_t<decltype(object)>, std::monostate>)
                return QVariant();
            else
                return objectVariant(object);
        },
        target);
}

// Half the room less half the thing, truncated toward zero (negative when
// the thing is the larger).
int centred(int room, int thing)
{
    // 700 and 301 give 350 - 150.5 = 199.5, so 199; 100 and 301 give -100.5, so -100.
    return int(room / 2.0 - thing / 2.0);
}

} // namespace

AppRemoteMDSearchTimer::AppRemoteMDSearchTimer(QObject* parent)
    : AppRemoteMDSearchTimer(std::make_unique<AppRemoteMDSearch>(), parent)
{
}

// Takes ownership of the search, which must not be null: it is used at once and in nearly every
// method without a check.
AppRemoteMDSearchTimer::AppRemoteMDSearchTimer(std::unique_ptr<AppRemoteMDSearch> search, QObject* parent)
    : QObject(parent), mSearchThread(std::move(search))
{
    // Run on the search's worker: a connection of its own, never the window's.
    mSearchThread->setLibraryLanguage([](const FolderItem& folder) {
        // The connection lasts for this one call; the shared pointer keeps it open while the
        // language is read.
        const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(folder);
        return AppSearchTerms::bookDefaultLanguage(reader.get());
    });
    mTimer.setInterval(kPollMilliseconds);
    connect(&mTimer, &QTimer::timeout, this, [this] { p_webSearchUpdateGUI(); });
}

AppRemoteMDSearchTimer::~AppRemoteMDSearchTimer()
{
    // Handlers go first, so that nothing set off by the stop can call into a host that may itself
    // be going away. The worker is aborted directly because the timer's own abort() reports to
    // completedHandler.
    actionHandler = nullptr;
    completedHandler = nullptr;
    mTimer.stop();
    mSearchThread->abort();
}

bool AppRemoteMDSearchTimer::isRunning() const
{
    return mSearchThread->isRunning();
}

qint64 AppRemoteMDSearchTimer::lastSearchTarget() const
{
    return mLastSearchTarget;
}

void AppRemoteMDSearchTimer::search(const QList<Pair>& identifiers)
{
    if (isRunning())
        return;
    mLastSearchTarget = qint64(Targets::BookMetadata);
    // A search by identifiers has no object behind it. With the target empty, both results views
    // decline to open, and the host reads the results through the getters.
    mTarget = std::monostate();
    mSearchThread->searchMetadataByIdentifier(identifiers);
    // If the worker did not start, the timer stays off and no handler is called, so a host that
    // waits for completion should check isRunning() after the call.
    if (isRunning())
        p_webSearchUpdateGUI();
}

void AppRemoteMDSearchTimer::search(qint64 kind, const AppBookRef& book, bool flag)
{
    // The lambda holds book by reference, which works because pp_search calls it before returning
    // and does not keep it. The flag goes to the cover and metadata searches; the search for
    // offers takes none.
    pp_search(kind, book, [this, &book, flag](Targets t) {
        switch (t) {
        case Targets::BookCover: mSearchThread->searchBookCover(book, flag); return true;
        case Targets::BookMetadata: mSearchThread->searchBookMetadata(book, flag); return true;
        case Targets::BuyableBook: mSearchThread->searchBuyableBookMetadata(book); return true;
        default: return false;
        }
    });
}

void AppRemoteMDSearchTimer::search(qint64 kind, const AppBookCollectionRef& collection, bool flag)
{
    pp_search(kind, collection, [this, &collection, flag](Targets t) {
        switch (t) {
        case Targets::CollectionImage: mSearchThread->searchCollectionImage(collection, flag); return true;
        case Targets::CollectionMetadata: mSearchThread->searchCollectionMetadata(collection, flag); return true;
        default: return false;
        }
    });
}

void AppRemoteMDSearchTimer::search(qint64 kind, const AppBookContributorRef& contributor)
{
    pp_search(kind, contributor, [this, &contributor](Targets t) {
        switch (t) {
        case Targets::ContributorImage: mSearchThread->searchAuthorImage(contributor); return true;
        case Targets::ContributorMetadata: mSearchThread->searchAuthorMetadata(contributor); return true;
        default: return false;
        }
    });
}

void AppRemoteMDSearchTimer::pp_search(qint64 kind, Target object, const std::function<bool(Targets)>& start)
{
    if (isRunning())
        return;                               // dropped without a sign
    // start both checks the kind and launches the search. A collection kind passed with a book
    // launches nothing and is recorded as 0, which the getters for images and books answer with
    // empty lists.
    if (!start(Targets(kind)))
        kind = 0;                             // a target this overload does not serve
    mLastSearchTarget = kind;
    if (isRunning())
        pp_afterStart(std::move(object));
}

void AppRemoteMDSearchTimer::pp_afterStart(Target started)
{
    // Set before the first update, because actionHandler runs inside it and may already ask for a
    // view. Updating right away also spares the host a wait of one poll interval for the first
    // sign.
    mTarget = std::move(started);
    p_webSearchUpdateGUI();
}

// Called once at the start and then by each timer tick. The same test of isRunning() serves both
// ends: while it holds the timer is kept going, and the first call after it fails reports the
// result.
void AppRemoteMDSearchTimer::p_webSearchUpdateGUI()
{
    if (isRunning()) {
        if (!mTimer.isActive())
            mTimer.start();
        if (actionHandler)
            actionHandler();
        return;
    }
    // Off first: a host may start the next search from its handler.
    mTimer.stop();
    if (completedHandler)
        completedHandler(mSearchThread->foundCount());
}

void AppRemoteMDSearchTimer::abort()
{
    mSearchThread->abort();
    // Stopped before the handler is called, so a later tick can't report the same search again.
    // The handler gets 0 even when no search was running.
    mTimer.stop();
    if (completedHandler)
        completedHandler(0);
}

void AppRemoteMDSearchTimer::reset()
{
    // An idle reset skips abort(), so completedHandler is not called for it. Setting the kind to 0
    // is enough to keep the views shut, although mTarget keeps its value.
    if (isRunning())
        abort();
    pp_closeEmbeddedView();
    mLastSearchTarget = 0;
}

QList<QImage> AppRemoteMDSearchTimer::imagesFound() const
{
    const bool pictures = mLastSearchTarget == qint64(Targets::BookCover)
                          || mLastSearchTarget == qint64(Targets::CollectionImage)
                          || mLastSearchTarget == qint64(Targets::ContributorImage);
    if (!pictures || mSearchThread->foundCount() < 1)
        return {};
    return mSearchThread->coversFound();
}

QString AppRemoteMDSearchTimer::unreachableReason() const
{
    // Gives a reason only for a finished search that found nothing and reached no service. This
    // lets a host tell "no matches" from "no connection"; when several services failed, the first
    // reason stands for all.
    if (mSearchThread->isRunning() || mSearchThread->foundCount() > 0 || !mSearchThread->noServiceReached())
        return QString();
    const QList<RemoteSearchFailure> failures = mSearchThread->failures();
    return failures.isEmpty() ? QString() : failures.first().reason;
}

QList<ZNTEBookLib::ZNTEBookRef> AppRemoteMDSearchTimer::booksFound() const
{
    const bool books = mLastSearchTarget == qint64(Targets::BookMetadata)
                       || mLastSearchTarget == qint64(Targets::BuyableBook);
    if (!books || mSearchThread->foundCount() < 1)
        return {};
    return mSearchThread->metadataBookFound();
}

QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> AppRemoteMDSearchTimer::metadataFound() const
{
    // Unlike the getters above it does not look at the kind; pp_fillMetadataView calls it for
    // collection and contributor metadata.
    return mSearchThread->metadataFound();
}

// ---- Results views

QWidget* AppRemoteMDSearchTimer::embeddedView() const
{
    return mmResultsViewRef.data();
}

void AppRemoteMDSearchTimer::pp_closeEmbeddedView()
{
    if (QWidget* panel = mmResultsViewRef) {
        panel->close();
        // Deletion waits for the event loop, so this can be called from one of the panel's own
        // handlers. The reference is cleared at once, and embeddedView() no longer returns the
        // panel.
        panel->deleteLater();                 // the parent's child until then
    }
    mmResultsViewRef = nullptr;
}

void AppRemoteMDSearchTimer::embedResultsView(QWidget* parent, std::optional<QPoint> at)
{
    p_createEmbeddedView(parent, at, false);
}

void AppRemoteMDSearchTimer::embedResultsView(QObject* control, std::optional<QPoint> at)
{
    // The flag changes how the free room is measured when no position is given. The object must
    // still be a widget, or nothing is shown.
    p_createEmbeddedView(control, at, true);
}

void AppRemoteMDSearchTimer::p_createEmbeddedView(QObject* parent, std::optional<QPoint> at, bool control)
{
    auto* host = qobject_cast<QWidget*>(parent);
    WebResultsViews* views = WebResultsViews::instance();
    // Whatever can fail is tested before the present panel is closed, so a refused call leaves
    // that panel in place.
    if (!host || !views || std::holds_alternative<std::monostate>(mTarget) || mLastSearchTarget == 0)
        return;
    QWidget* panel = views->newMetadataView(true);
    if (!panel)
        return;
    views->setActiveTarget(panel, targetVariant(mTarget));
    QPoint place;
    if (at) {
        place = *at;
    } else {
        QSize room = host->size();
        // For a control inside a window the reported bounds replace the widget's size; when there
        // are none, the widget's size stands.
        if (control && !host->isWindow())
            if (const std::optional<QRect> bounds = ZNTGUIUtilities::controlBounds(host))
                room = bounds->size();
        // A host of 1000 x 800 and a panel of 700 x 580 give (150, 110).
        place = QPoint(centred(room.width(), panel->width()), centred(room.height(), panel->height()));
    }
    // One embedded panel at a time: the one before would lie under it.
    pp_closeEmbeddedView();
    panel->setParent(host);
    panel->move(place);
    panel->show();
    panel->raise();
    pp_fillMetadataView(*views, panel);
    mmResultsViewRef = panel;
}

void AppRemoteMDSearchTimer::pp_fillMetadataView(WebResultsViews& views, QWidget* panel) const
{
    // The kind picks the getter and the display call together, so the data always suits the view.
    // A new kind needs a case here as well as in the getter it draws on.
    switch (Targets(mLastSearchTarget)) {
    case Targets::BookCover:
    case Targets::CollectionImage:
    case Targets::ContributorImage: views.displayCoversFound(panel, imagesFound()); break;
    case Targets::BookMetadata: views.displayDataFound(panel, booksFound(), false); break;
    case Targets::CollectionMetadata:
    case Targets::ContributorMetadata: views.displayItemsFound(panel, metadataFound()); break;
    default: break;                           // offers: an embedded panel shows none
    }
}

void AppRemoteMDSearchTimer::displayModalResultsView()
{
    WebResultsViews* views = WebResultsViews::instance();
    if (!views || std::holds_alternative<std::monostate>(mTarget) || mLastSearchTarget == 0)
        return;
    // Closed before the check for offers, so an embedded panel disappears even when there is
    // nothing to show in the window.
    pp_closeEmbeddedView();
    const bool offers = mLastSearchTarget == qint64(Targets::BuyableBook);
    const QList<ZNTEBookLib::ZNTEBookRef> offered = offers ? booksFound() : QList<ZNTEBookLib::ZNTEBookRef>();
    if (offers && offered.isEmpty())
        return;                               // the buying panel would dismiss itself at once
    QWidget* panel = offers ? views->newBuyingView() : views->newMetadataView(false);
    if (!panel)
        return;
    PanelUtilsModalWindow window;
    window.setWindowTitle(ZNTApplicationLib::ZNTBundledApp::shared().localizedString(QStringLiteral("Online Search Results")));
    window.embedView(panel);                  // the window's size; locked to its four edges
    if (offers) {
        // Clamped so that its frame fits the screen, and centred by its frame.
        ScreenFit::centreOnScreen(&window);
        views->displayOffersFound(panel, offered);
    } else {
        window.setBackgroundImage(ZNTControlDrawing::formBackground());
        // The panel is locked to the window's edges and follows this size.
        window.resize(kModalSize);
        views->setActiveTarget(panel, targetVariant(mTarget));
        pp_fillMetadataView(*views, panel);
    }
    // The window is a local object, so it has to be filled before this call and is destroyed when
    // the method returns.
    window.ShowModal();
}
