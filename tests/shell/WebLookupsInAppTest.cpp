// The library window's web look-ups in the running application: books found
// by their identifiers open the import pane and import into the library,
// nothing found is told, offers to buy show in the buying window, and a
// window closed during a search takes the search with it. The searches run
// on the real search timer over recording adapters (no service is asked).
#include "AppShellTestSupport.h"
#include "support/SizedScreen.h"
#include "support/TestSupport.h"

#include "core/JsonItem.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "platform/gui/ZNTCoreList.h"
#include "shell/AppWebMetadataSearching.h"
#include "ui/import/BooksImportView.h"
#include "ui/library/LibraryLookups.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/MenuItem.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/shared/WebResultsViews.h"
#include "ui/web/WebResultsList.h"
#include "ui/web/WebServiceBuyItems.h"
#include "ui/web/WebServiceResultsViews.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "websearch/RemoteSearchTestSupport.h"

#include <QScreen>
#include <QTimer>
#include <atomic>

namespace {

using Targets = AppLocalization::cloudMDSearchTargetTypes;
const QString kNothingFound = QStringLiteral("Sorry, no item with the specified characteristics has been found!");

// The application's web search, its timers asking recording adapters: each
// run of the Google Books listing finds `books` volumes; while held, every
// adapter waits (giving way to a stop).
class RecordedWebSearching : public AppWebMetadataSearching {
public:
    // Builds a search whose adapters all go to the handler below. The recorder stays in
    // `recorders` for as long as this object lives, while the caller owns the timer and, through
    // it, the search.
    std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override
    {
        auto search = std::make_unique<AppRemoteMDSearch>();
        recorders.push_back(std::make_unique<RemoteSearchTest::Recorder>(
            [this](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
                running = true;
                // Ends when `held` is cleared or a stop is requested. The closing test goes on
                // while this loops, so the handler has to run off the GUI thread; waiting there
                // would block the very close that brings the stop.
                while (held.load() && !work.stopRequested())
                    QThread::msleep(1);
                // Looked at after the wait, so a stopped run leaves its mark and adds no records.
                if (work.stopRequested()) {
                    stopped = true;
                    return;
                }
                // The other adapters find nothing, so the number of results is `books` and not a
                // multiple of it.
                if (adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
                    return;
                // arg(b) fills both places of %1: with `books` at 3 the volumes are v0 "Found 0",
                // v1 "Found 1" and v2 "Found 2", all with the same ISBN. With 0 the run ends
                // without a record.
                for (int b = 0; b < books; ++b)
                    work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(
                        QStringLiteral(R"({"kind":"books#volume","id":"v%1","volumeInfo":{"title":"Found %1",)"
                                       R"("authors":["Frank Herbert"],"industryIdentifiers":[{"type":"ISBN_13","identifier":"9780306406157"}]}})")
                            .arg(b)
                            .toUtf8())));
            }));
        // Done before the search is moved into its timer; the move passes on ownership only, so
        // the object the adapters were made for stays where it is.
        search->setAdapters(recorders.back()->adaptersFor(*search));
        auto timer = std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
        // Kept as a QPointer, which turns null once the owner destroys the timer; the closing test
        // relies on this.
        timers.append(timer.get());
        return timer;
    }
    // Not atomic, though the handler reads it during a search, so a test sets it before it starts
    // one.
    int books = 1;
    // These three flags are shared between the test and a running handler, hence atomic.
    std::atomic<bool> held{false};
    std::atomic<bool> running{false};
    std::atomic<bool> stopped{false};
    std::vector<std::unique_ptr<RemoteSearchTest::Recorder>> recorders;
    QList<QPointer<AppRemoteMDSearchTimer>> timers;
};

class WebLookupsInApp : public RunningAppFixture {
protected:
    void SetUp() override
    {
        RunningAppFixture::SetUp();
        // Comes after the base set-up because the application installs a web search of its own,
        // which would otherwise take this one's place. The one replaced is kept for TearDown().
        mReplaced = WebMetadataSearching::install(&searching);
        window = libraryWindows().value(0);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // Lets go of an adapter still waiting before the application is taken down. The recording
        // search stays installed during that, and the earlier one comes back last.
        searching.held = false;
        RunningAppFixture::TearDown();
        WebMetadataSearching::install(mReplaced);
    }
    // What the identifier entry view posts for one ISBN.
    void postIsbn()
    {
        // The window's library is the sender, not the window. The data is a list of type and value
        // pairs, here with a single entry.
        app.notificationCenter()->notify(QStringLiteral("searcBooksByIDs"), objectVariant(window->currentLibrary()),
                                         QVariantList{Pair(QStringLiteral("ISBN"), QStringLiteral("9780306406157")).toVariant()});
    }
    BooksImportView* openPane() const
    {
        // Hidden panes are passed over, so null means that none is on show, not that none exists.
        for (BooksImportView* pane : window->findChildren<BooksImportView*>())
            if (pane->isVisible())
                return pane;
        return nullptr;
    }
    QStringList storedTitles() const
    {
        // A fresh connection on each call reads what has been stored in the folder, not what the
        // window holds. A book without a record still adds an empty title, so an empty list really
        // means no books.
        AppDatabase reader;
        EXPECT_TRUE(reader.connect(AppDatabase::libraryConnector(window->libraryFolder())));
        QStringList titles;
        for (const AppBookRef& book : reader.listOfBooks(BookDetail::Basic))
            titles.append(book->book() ? book->book()->title() : QString());
        return titles;
    }

    RecordedWebSearching searching;
    WebMetadataSearching* mReplaced = nullptr;
    QPointer<LibraryViewerWind> window;
};

} // namespace

// Uses the plain fixture, since WebLookupsInApp would have put its recording search in the place
// of the one looked at here.
TEST_F(AppFixture, TheApplicationInstallsWebSearchAndItsResultsViews)
{
    ASSERT_NE(WebMetadataSearching::instance(), nullptr);
    const std::unique_ptr<RemoteMDSearchTimer> timer = WebMetadataSearching::instance()->newSearchTimer();
    EXPECT_NE(dynamic_cast<AppRemoteMDSearchTimer*>(timer.get()), nullptr) << "a real search timer";
    EXPECT_NE(dynamic_cast<WebServiceResultsViews*>(WebResultsViews::instance()), nullptr);
}

TEST_F(WebLookupsInApp, BooksFoundByIdentifierOpenTheImportPaneAndImportStoresThem)
{
    postIsbn();
    BooksImportView* pane = nullptr;
    // The pane is assigned anew at each try, so once the wait succeeds it is the visible pane that
    // had one row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (pane = openPane()) && pane->controls().list->count() == 1; }, 20000));
    EXPECT_TRUE(answerer->alertMessages().isEmpty());
    saveScreenshot(pane->window(), QStringLiteral("lookups-import-pane"));
    pane->p_doImport(false);
    // The import is judged by what a new connection reads back from the library, so the wait lasts
    // until the book is stored.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedTitles().contains(QStringLiteral("Found 0")); }, 20000))
        << storedTitles().join(u',').toStdString();
    EXPECT_EQ(window->lookups().searchTimer()->lastSearchTarget(), qint64(Targets::BookMetadata));
}

TEST_F(WebLookupsInApp, NothingFoundIsToldAndOpensNoPane)
{
    searching.books = 0;
    postIsbn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer->alerts.isEmpty(); }, 20000));
    EXPECT_EQ(answerer->alertMessages(), QStringList{kNothingFound});
    EXPECT_EQ(openPane(), nullptr);
    EXPECT_TRUE(storedTitles().isEmpty());
}

TEST_F(WebLookupsInApp, OffersShowTheBuyingViewClampedAndCentredThenTheWindowIsBack)
{
    searching.books = 3;
    RemoteSearchTest::BookSpec spec;
    spec.identifiers = {RemoteSearchTest::id("ISBN", "9780306406157")};
    const AppBookRef dune = RemoteSearchTest::bookOf(spec);
    QRect geometry;                                  // the inside of the window
    QRect frame;                                     // its frame, as drawn
    int offers = -1;
    bool shown = false;
    QTimer poll;
    // The offers come in a modal window, which may run an event loop of its own. A timer started
    // before the search fires in whichever loop is running, takes the measurements and closes the
    // window.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<PanelUtilsModalWindow*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        // Stopped before processEvents() below, which could otherwise fire the timer again inside
        // this handler.
        poll.stop();
        shown = true;
        QCoreApplication::processEvents();
        geometry = modal->geometry();
        frame = SizedScreen::drawnFrame(modal);
        // Without a buying view `offers` keeps its -1, which tells that case from a list with no
        // rows.
        if (auto* buying = modal->findChild<WebServiceBuyItems*>())
            offers = int(buying->ListResults()->count());
        saveScreenshot(modal, QStringLiteral("lookups-offers"));
        modal->close();
    });
    poll.start(10);
    window->lookups().searchOffersToBuy(dune);      // the book menu's Buy entry
    // Waits for the modal window to be gone as well, so the checks below meet the library window
    // on its own again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown && !QApplication::activeModalWidget(); }, 20000));
    const QRect room = ScreenFit::mainArea();
    // Its design size where the screen holds it, else its whole frame in the
    // room; centred by its frame.
    EXPECT_TRUE(room.contains(frame)) << frame.width() << "x" << frame.height();
    const QSize design = WebServiceBuyItems::kSize;
    const QMargins allowance = ScreenFit::kFrameAllowance;
    // The smaller of design and room less the frame allowance, side by side: a design 800 wide in
    // a room of 780 with 10 allowed in all gives 770, and the same goes for the height.
    const QSize least = design.boundedTo(room.size().shrunkBy(allowance));
    EXPECT_TRUE(geometry.width() <= design.width() && geometry.height() <= design.height());
    EXPECT_TRUE(geometry.width() >= least.width() && geometry.height() >= least.height())
        << geometry.width() << "x" << geometry.height();
    // Centred by the frame it was given room for before the window system
    // drew its own: within half that allowance of the middle.
    EXPECT_LE(qAbs(frame.center().x() - room.center().x()), (allowance.left() + allowance.right()) / 2 + 1);
    // With 30 allowed above and 10 below, for instance, the middles may differ by 40 / 2 + 1 = 21;
    // the last 1 leaves room for whole-pixel rounding.
    EXPECT_LE(qAbs(frame.center().y() - room.center().y()), (allowance.top() + allowance.bottom()) / 2 + 1);
    EXPECT_EQ(offers, 3);
    EXPECT_TRUE(answerer->alerts.isEmpty());
    EXPECT_TRUE(window->isVisible()) << "back to the window";
    EXPECT_FALSE(window->lookups().searchTimer()->isRunning());
    EXPECT_EQ(openPane(), nullptr) << "offers are not imported";
}

TEST_F(WebLookupsInApp, ClosingTheWindowDuringASearchStopsItAndNothingReachesTheWindow)
{
    // Set before the request, so the search cannot finish before the window is closed.
    searching.held = true;
    postIsbn();
    // Waits until an adapter has really been entered; closing earlier would not test a search
    // under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return searching.running.load(); }, 20000));
    ASSERT_NE(window->lookups().searchTimer(), nullptr);
    ASSERT_TRUE(window->lookups().searchTimer()->isRunning());
    QPointer<AppRemoteMDSearchTimer> timer = searching.timers.value(0);
    window->close();
    // Checked with no event loop turned since close(), so the stop must have happened within that
    // call.
    EXPECT_TRUE(searching.stopped.load()) << "the run was stopped by the time the window closed";
    EXPECT_FALSE(timer) << "the timer went with the window";
    // The window may or may not be deleted by its close; either way no timer may be left in it.
    EXPECT_EQ(window ? window->lookups().searchTimer() : nullptr, nullptr);
    deliverQueued();                                 // what the stopped run queued has landed
    EXPECT_TRUE(answerer->alerts.isEmpty()) << "no result reached the closed window";
    EXPECT_TRUE(window.isNull() || window->findChildren<BooksImportView*>().isEmpty());
}
