// The search timer through the library window's interface and its own
// overloads: Action at once and while the search runs, then Completed once
// with the count; what starts nothing raises nothing; abort and reset
// raise Completed(0); destruction stops a search and raises nothing; the
// results by target.
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/WebResultsViews.h"

#include "core/JsonItem.h"
#include "support/PrintQString.h"
#include "support/TestSupport.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "websearch/RemoteSearchTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <atomic>

using namespace RemoteSearchTest;

namespace {

using Targets = AppLocalization::cloudMDSearchTargetTypes;
// Searches take their target as a plain number. The tests pass the enumerator through this but
// expect written-out numbers (BookCover 1, BookMetadata 2, BuyableBook 7), so renumbering the enum
// shows up as a failure.
constexpr qint64 code(Targets t) { return qint64(t); }

// Results views of plain widgets at the panels' sizes, installed while
// they live; they show nothing.
class PlainResultsViews : public WebResultsViews {
public:
    // install hands back the views that were in place, and the destructor puts them back. Two of
    // these alive at once must therefore be destroyed in reverse order of creation, or the wrong
    // views stay installed.
    PlainResultsViews() : mReplaced(install(this)) {}
    ~PlainResultsViews() override { install(mReplaced); }
    QWidget* newMetadataView(bool) override { return sized({660, 534}); }
    void setActiveTarget(QWidget*, const QVariant&) override {}
    void displayCoversFound(QWidget*, const QList<QImage>&) override {}
    void displayDataFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>&, bool) override {}
    void displayItemsFound(QWidget*, const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>&) override {}
    QWidget* newBuyingView() override { return sized({1536, 926}); }
    void displayOffersFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>&) override {}

private:
    // The widget is made without a parent, so whoever asked for the view has to take it over. It
    // is resized before it is handed out, so its size can be read before it is ever shown.
    static QWidget* sized(QSize size)
    {
        auto* view = new QWidget;
        view->resize(size);
        return view;
    }
    WebResultsViews* mReplaced;
};

// A timer whose search asks recording adapters: each adds one picture to
// a picture search, one record to the others; while held, every adapter
// waits (giving way to a stop).
class TimerFixture : public ::testing::Test {
protected:
    // The order counts: the adapters are made for the search and set on it while the fixture still
    // holds it, because the move then gives the search to the timer.
    void SetUp() override
    {
        auto search = std::make_unique<AppRemoteMDSearch>();
        // This body runs off the test's thread, since a held search leaves search() free to
        // return. That is why the hold is an atomic flag and why the body touches nothing but the
        // flag and its own work.
        mRecorder = std::make_unique<Recorder>([this](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
            // The hold is looked at about once a millisecond. The stop request is part of the
            // condition because abort, reset and destruction are tested while mHeld is still true;
            // without it the adapter would never return.
            while (mHeld.load() && !work.stopRequested())
                QThread::msleep(1);
            // A stopped adapter leaves without a result, so an aborted search gains nothing from
            // the adapters it interrupts.
            if (work.stopRequested())
                return;
            using T = RemoteSearchType;
            // The kind of search alone decides which list grows. Six adapters asked for a book
            // cover give 6 pictures and 0 records; eight asked for metadata give 0 and 8.
            const T type = work.request.searchType;
            if (type == T::bookCover || type == T::authorImage || type == T::collectionImage)
                work.pictures.append(markerPicture(remoteSearchAdapterName(adapter)));
            else
                work.records.append(markerRecord(remoteSearchAdapterName(adapter)));
        });
        search->setAdapters(mRecorder->adaptersFor(*search));
        mTimer = std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
        watch(*mTimer);
    }
    // Lets go of adapters still waiting when a test ends with the hold on, before the members are
    // destroyed.
    void TearDown() override { mHeld = false; }

    // Takes the interface type, so the handlers are set the way a host would set them. Both write
    // to one list, which keeps the order of Action and Completed visible. They capture the
    // fixture, which must outlive the calls.
    void watch(RemoteMDSearchTimer& timer)
    {
        timer.actionHandler = [this] { mEvents.append(QStringLiteral("Action")); };
        timer.completedHandler = [this](qint64 found) { mEvents.append(QStringLiteral("Completed %1").arg(found)); };
    }
    bool waitForCompleted()
    {
        // Runs the event loop for up to 20 seconds and gives false on a timeout. Only the last
        // event counts: an earlier search's Completed does not end the wait, because a new search
        // appends its Action before the wait begins.
        return QTest::qWaitFor([this] { return !mEvents.isEmpty() && mEvents.last().startsWith(QLatin1String("Completed")); }, 20000);
    }
    // The events with the repeated Actions of the polls folded into one.
    QStringList folded() const
    {
        QStringList out;
        for (const QString& e : mEvents) {
            // Skips an event only if it is an Action right after another. Action, Action,
            // Completed 8 becomes Action, Completed 8, while a second Completed 8 would stay in
            // the list and fail the comparison.
            if (out.isEmpty() || out.last() != e || e != QLatin1String("Action"))
                out.append(e);
        }
        return out;
    }

    // The default book carries a valid ISBN, enough to start the book searches. Tests about
    // unusable identifiers pass their own list.
    static AppBookRef book(QList<Pair> identifiers = {id("ISBN", "9780306406157")})
    {
        BookSpec spec;
        spec.identifiers = identifiers;
        return bookOf(spec);
    }

    // Members are destroyed from the last to the first. The timer goes before the recorder and the
    // hold its adapters use, so both must stay declared above it. The event list goes before the
    // timer, which works because destroying a timer raises nothing.
    std::atomic<bool> mHeld{false};
    std::unique_ptr<Recorder> mRecorder;
    std::unique_ptr<AppRemoteMDSearchTimer> mTimer;
    QStringList mEvents;
};

} // namespace

TEST_F(TimerFixture, ASearchRaisesActionAtOnceThenCompletedOnceWithItsCount)
{
    // The count is expected twice, as the text Completed raises and as the sizes of the result
    // lists, so a count that disagrees with what was kept is noticed.
    struct Row {
        const char* why;
        std::function<void(AppRemoteMDSearchTimer&)> start;
        qint64 target;
        const char* completed;
        int books;
        int pictures;
        int records;
    };
    // Each count is the number of adapters asked, since each adds one result: eight for metadata,
    // three for offers, one for a collection's picture. Adding or removing an adapter for a target
    // changes its row here.
    const Row rows[] = {
        {"book metadata (the window's interface)",
         [](AppRemoteMDSearchTimer& t) { static_cast<RemoteMDSearchTimer&>(t).search(code(Targets::BookMetadata), book(), true); }, 2,
         "Completed 8", 0, 0, 8},
        {"identifiers (the window's interface)",
         [](AppRemoteMDSearchTimer& t) { static_cast<RemoteMDSearchTimer&>(t).search(QList<Pair>{id("isbn", "9780306406157")}); }, 2,
         "Completed 8", 0, 0, 8},
        {"book covers", [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::BookCover), book(), true); }, 1, "Completed 6", 0, 6, 0},
        {"offers to buy, the flag unused", [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::BuyableBook), book(), false); }, 7,
         "Completed 3", 0, 0, 3},
        {"a collection's picture",
         [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::CollectionImage), std::make_shared<AppBookCollection>(QStringLiteral("Dune")), false); },
         3, "Completed 1", 0, 1, 0},
        {"a collection's records",
         [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::CollectionMetadata), std::make_shared<AppBookCollection>(QStringLiteral("Dune")), false); },
         5, "Completed 2", 0, 0, 2},
        {"a contributor's picture",
         [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::ContributorImage), std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert"))); },
         4, "Completed 5", 0, 5, 0},
        {"a contributor's records",
         [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::ContributorMetadata), std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert"))); },
         6, "Completed 4", 0, 0, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The rows share one timer. Each can start because the row before it waited for its search
        // to end; the events are cleared so that the exact comparisons below see this row alone.
        mEvents.clear();
        r.start(*mTimer);
        // Checked before the event loop runs again, so this Action can only come from the call to
        // search itself and not from a poll.
        ASSERT_EQ(mEvents, QStringList{"Action"}) << "raised at once";
        EXPECT_TRUE(mTimer->isPolling());
        ASSERT_TRUE(waitForCompleted());
        // How many polls fall within a search depends on timing, so the folded list is compared
        // and not the raw one.
        EXPECT_EQ(folded(), (QStringList{"Action", QString::fromUtf8(r.completed)}));
        EXPECT_FALSE(mTimer->isPolling()) << "off once the search has ended";
        EXPECT_EQ(mTimer->lastSearchTarget(), r.target);
        EXPECT_EQ(mTimer->imagesFound().size(), r.pictures);
        EXPECT_EQ(mTimer->metadataFound().size(), r.records);
        // Marker records convert to no book: the count and the books differ.
        EXPECT_EQ(mTimer->booksFound().size(), r.books);
        deliverQueued();                             // the poll is off: only a queued report could still come
        EXPECT_EQ(folded().size(), 2) << "nothing after Completed";
    }
}

TEST_F(TimerFixture, BooksAndPicturesAreFoundForTheirTargetsOnly)
{
    // Google Books gives a volume (a book is made of it) and a cover.
    auto search = std::make_unique<AppRemoteMDSearch>();
    // Only two adapters answer and the others add nothing, so each target finds exactly one result
    // of its kind. The recorder is declared before the timer and so outlives it.
    Recorder recorder([](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        // Unlike the marker records, a volume can be turned into a book, which is what lets
        // booksFound be 1 here.
        if (adapter == RemoteSearchAdapter::listItemsByGoogleBooks)
            work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(
                JsonItem::parse(R"({"kind":"books#volume","id":"v1","volumeInfo":{"title":"Dune"}})")));
        if (adapter == RemoteSearchAdapter::searchCoverByGoogleBooks)
            work.pictures.append(markerPicture(QStringLiteral("cover")));
    });
    search->setAdapters(recorder.adaptersFor(*search));
    AppRemoteMDSearchTimer timer(std::move(search));
    watch(timer);
    struct Row { const char* why; qint64 target; int books; int pictures; };
    const Row rows[] = {
        {"metadata: books, no pictures", code(Targets::BookMetadata), 1, 0},
        {"covers: pictures, no books", code(Targets::BookCover), 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mEvents.clear();
        timer.search(r.target, book(), true);
        ASSERT_TRUE(waitForCompleted());
        EXPECT_EQ(timer.booksFound().size(), r.books);
        EXPECT_EQ(timer.imagesFound().size(), r.pictures);
        // Clears the results between the rows, so the covers row cannot pass or fail on the book
        // found by the metadata row.
        timer.reset();
        EXPECT_EQ(timer.lastSearchTarget(), 0);
        EXPECT_TRUE(timer.booksFound().isEmpty() && timer.imagesFound().isEmpty()) << "nothing after reset";
    }
}

TEST_F(TimerFixture, WhatStartsNothingRaisesNothing)
{
    // There are two kinds of refusal. An item of the wrong class for its target leaves the last
    // target at 0; a fitting request that finds no adapter to ask still notes its target, such as
    // 7 for offers. The timer is not reset between rows, so the rows expecting 0 come first.
    struct Row { const char* why; std::function<void(AppRemoteMDSearchTimer&)> ask; qint64 lastTarget; };
    const Row rows[] = {
        {"a book for a collection's picture", [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::CollectionImage), book(), true); }, 0},
        {"a collection for offers", [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::BuyableBook), std::make_shared<AppBookCollection>(QStringLiteral("D")), true); }, 0},
        {"a contributor for a collection's records",
         [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::CollectionMetadata), std::make_shared<AppBookContributor>(QStringLiteral("F"))); }, 0},
        {"no usable identifier", [](AppRemoteMDSearchTimer& t) { t.search(QList<Pair>{id("ISSN", "1234-5678"), id("PMID", "1")}); }, 2},
        {"offers for a book without an identifier the stores take",
         [](AppRemoteMDSearchTimer& t) { t.search(code(Targets::BuyableBook), book({id("DOI", "10.1/x")}), true); }, 7},
        {"a publisher's picture",
         [](AppRemoteMDSearchTimer& t) {
             auto publisher = std::make_shared<AppBookContributor>(QStringLiteral("Ace"));
             // The role alone makes the difference: a contributor made without setting one starts
             // a picture search with five adapters in the first test.
             publisher->role = QStringLiteral("pbl");
             t.search(code(Targets::ContributorImage), publisher);
         }, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mEvents.clear();
        r.ask(*mTimer);
        EXPECT_FALSE(mTimer->isRunning());
        EXPECT_FALSE(mTimer->isPolling());
        // Gives a queued report the chance to arrive, since an empty list right after the call
        // would not rule out a late one.
        deliverQueued();
        EXPECT_TRUE(mEvents.isEmpty());
        EXPECT_EQ(mTimer->lastSearchTarget(), r.lastTarget);
    }
}

TEST_F(TimerFixture, ANewTimerRaisesNothingOnItsOwn)
{
    EXPECT_FALSE(mTimer->isPolling());
    deliverQueued();
    EXPECT_TRUE(mEvents.isEmpty());
    EXPECT_EQ(mTimer->lastSearchTarget(), 0);
}

TEST_F(TimerFixture, ASecondSearchWhileOneRunsChangesNothing)
{
    // Holds the adapters so that the next two requests surely meet a running search. Without the
    // hold the first could already be over and the second would start.
    mHeld = true;
    const AppBookRef first = book();
    mTimer->search(code(Targets::BookMetadata), first, true);
    ASSERT_TRUE(mTimer->isRunning());
    mTimer->search(code(Targets::BookCover), book(), true);
    mTimer->search(QList<Pair>{id("isbn", "9780306406157")});
    EXPECT_EQ(mTimer->lastSearchTarget(), 2);
    // Compares with the reference passed to the first search, so the second request's book would
    // be noticed even though its content is the same.
    EXPECT_EQ(std::get<AppBookRef>(mTimer->target()), first);
    mHeld = false;
    ASSERT_TRUE(waitForCompleted());
    // 8 is the count of a metadata search. Had the cover search taken over, it would read 6.
    EXPECT_EQ(folded(), (QStringList{"Action", "Completed 8"}));
}

TEST_F(TimerFixture, AnIdentifierSearchLeavesNoTarget)
{
    // The first search leaves a book as the target, so the empty target below is the work of the
    // identifier search and not the initial state.
    mTimer->search(code(Targets::BookMetadata), book(), true);
    ASSERT_TRUE(waitForCompleted());
    mTimer->search(QList<Pair>{id("isbn", "9780306406157")});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(mTimer->target()));
    ASSERT_TRUE(waitForCompleted());
}

TEST_F(TimerFixture, AbortStopsTheSearchAndRaisesCompletedNothing)
{
    struct Row { const char* why; bool running; };
    for (const Row& r : {Row{"while idle", false}, Row{"during a search", true}}) {
        SCOPED_TRACE(r.why);
        mEvents.clear();
        // Only the running case needs the hold: it keeps the search alive until abort is called.
        mHeld = r.running;
        if (r.running)
            mTimer->search(code(Targets::BookMetadata), book(), true);
        mTimer->abort();
        EXPECT_FALSE(mTimer->isRunning()) << "stopped when abort returns";
        EXPECT_FALSE(mTimer->isPolling());
        ASSERT_FALSE(mEvents.isEmpty());
        // The idle abort raises this as its single event. During a search an Action comes before
        // it, so the last event is compared.
        EXPECT_EQ(mEvents.last(), QStringLiteral("Completed 0"));
        deliverQueued();
        EXPECT_EQ(mEvents.count(QStringLiteral("Completed 0")), 1) << "no poll after abort";
    }
}

TEST_F(TimerFixture, ResetDuringASearchCompletesThenClosesTheViewAndClearsTheTarget)
{
    // Declared before the host, so the views stay installed until the host and what it holds are
    // gone.
    PlainResultsViews views;
    QWidget host;
    host.resize(800, 600);
    // A child counts as visible only while its window is shown, so the host must be shown for the
    // visibility check to mean anything.
    host.show();
    mTimer->search(code(Targets::BookCover), book(), true);
    ASSERT_TRUE(waitForCompleted());
    mTimer->embedResultsView(&host);
    // A guarded pointer, because reset may delete the view. It then turns null, and the check
    // after reset accepts either a deleted or a hidden view.
    QPointer<QWidget> view = mTimer->embeddedView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    mEvents.clear();
    mHeld = true;
    mTimer->search(code(Targets::BookCover), book(), true);
    mTimer->reset();
    // No event loop runs between search and this line, so reset itself raised Completed 0 before
    // it returned.
    EXPECT_EQ(folded(), (QStringList{"Action", "Completed 0"}));
    EXPECT_TRUE(!view || !view->isVisible());
    EXPECT_EQ(mTimer->embeddedView(), nullptr);
    EXPECT_EQ(mTimer->lastSearchTarget(), 0);
    EXPECT_TRUE(mTimer->imagesFound().isEmpty());
}

TEST_F(TimerFixture, WithoutResultsViewsNothingIsShown)
{
    // A finished search with pictures comes first, so an absence of results cannot be the reason
    // that nothing is shown.
    mTimer->search(code(Targets::BookCover), book(), true);
    ASSERT_TRUE(waitForCompleted());
    QWidget host;
    mTimer->embedResultsView(&host);
    EXPECT_EQ(mTimer->embeddedView(), nullptr);
    EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty());
    mTimer->displayModalResultsView();                // returns at once: no window
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TimerFixture, DestroyingTheTimerStopsItsSearchAndRaisesNothing)
{
    mHeld = true;
    mTimer->search(code(Targets::BookMetadata), book(), true);
    ASSERT_TRUE(mTimer->isRunning());
    // Drops the Action raised by search; whatever is in the list afterwards would come from the
    // destruction.
    mEvents.clear();
    // This is the smart pointer's reset, which destroys the timer. The timer's own reset would
    // raise Completed 0.
    mTimer.reset();
    deliverQueued();
    EXPECT_TRUE(mEvents.isEmpty());
}

TEST_F(TimerFixture, AHostMayStartTheNextSearchFromCompleted)
{
    int completed = 0;
    // Replaces the handler set by watch, so Completed no longer reaches the event list and the
    // test waits on its own counter.
    mTimer->completedHandler = [this, &completed](qint64) {
        // Starts a search on the first call alone, or the two would go on for ever. A running
        // timer ignores a new search, so this works only if the timer no longer counts as running
        // when it raises Completed.
        if (++completed == 1)
            mTimer->search(code(Targets::BookCover), book(), true);
    };
    mTimer->search(code(Targets::BookMetadata), book(), true);
    ASSERT_TRUE(QTest::qWaitFor([&completed] { return completed == 2; }, 20000));
    // Target 1 and six pictures belong to the cover search, so the one started inside the handler
    // ran to its end and replaced the metadata results.
    EXPECT_EQ(mTimer->lastSearchTarget(), 1);
    EXPECT_EQ(mTimer->imagesFound().size(), 6);
}
