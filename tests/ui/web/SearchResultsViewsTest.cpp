// What a search timer shows of its results through the web area's panels:
// a metadata panel embedded in a host (placed, filled by the last target,
// one at a time) or a modal window (700 x 580 over the tiled form picture,
// or the buying panel clamped to the screen and centred in it), and what
// builds nothing.
#include "WebResultsTestSupport.h"
#include "support/SizedScreen.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "core/JsonItem.h"
#include "ebook/metadata/XmlNode.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/web/WebResultsList.h"
#include "ui/web/WebServiceBuyItems.h"
#include "ui/web/WebServiceMetadataView.h"
#include "ui/web/WebServiceResultsViews.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "websearch/RemoteSearchTestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QMutex>
#include <gtest/gtest.h>

using namespace RemoteSearchTest;

namespace {

using Targets = AppLocalization::cloudMDSearchTargetTypes;
constexpr qint64 code(Targets t) { return qint64(t); }
// Magenta, a colour the panel's backdrop does not come near, so a single pixel tells whether the
// host or the panel is drawn there.
constexpr QRgb kHostColour = 0xFF00FF;

// The root element of a service's answer; the tree lives as long as the
// program. The adapters run at once, each on a thread of its own.
ZNTMetadataLib::XmlNodeRef answerRoot(const QByteArray& xml)
{
    // Guards only the list. Each adapter parses its own answer before taking the lock, so the
    // threads wait for each other just for the append.
    static QMutex keptLock;
    // Keeps each document for the rest of the run, since what is handed out is an element inside
    // it and the records made from it may outlive the search.
    static QList<ZNTMetadataLib::XmlNodeRef> kept;
    const ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(xml, nullptr, nullptr);
    const QMutexLocker lock(&keptLock);
    kept.append(document);
    // An answer that does not parse gives a null root instead of a crash here.
    return document ? document->documentElement() : nullptr;
}

// What one adapter finds: a picture for a picture search, a Google Books
// volume for books and offers, a GoodReads author or series for a
// contributor's or a collection's records; each named after its adapter.
void findOne(RemoteSearchAdapter adapter, RemoteSearchWork& work, int books)
{
    using T = RemoteSearchType;
    const QString name = remoteSearchAdapterName(adapter);
    // 100 plus the adapter's number, so records of two adapters in the same search never share an
    // id.
    const QByteArray recordId = QByteArray::number(100 + int(adapter));
    switch (work.request.searchType) {
    case T::bookCover:
    case T::authorImage:
    case T::collectionImage: work.pictures.append(markerPicture(name)); break;
    case T::bookMetadata:
    case T::buyableBook:
        // Of all adapters asked for books or offers just this one finds something, so the total is
        // exactly the books passed in, however many adapters run: with 3, three rows.
        if (adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
            break;
        // The index goes into both the id and the title, giving v0 "Found 0", v1 "Found 1" and so
        // on, so the volumes differ from each other.
        for (int b = 0; b < books; ++b)
            work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(
                QStringLiteral(R"({"kind":"books#volume","id":"v%1","volumeInfo":{"title":"Found %1"}})").arg(b).toUtf8())));
        break;
    case T::authorMetadata:
        work.records.append(ZNTGoodReadsLib::ZNTGoodReadsAuthor::create(
            answerRoot("<author><id>" + recordId + "</id><name>" + name.toUtf8() + "</name></author>")));
        break;
    case T::collectionMetadata:
        work.records.append(ZNTGoodReadsLib::ZNTGoodReadsSeries::create(
            answerRoot("<series><id>" + recordId + "</id><title>" + name.toUtf8() + "</title></series>")));
        break;
    default: break;
    }
}

AppBookRef isbnBook()
{
    // A number with a correct check digit: its first twelve digits, weighted 1 and 3 in turn, add
    // up to 93, and 7 brings that to 100. Another number put here should keep to this. Each call
    // builds a new book, so a test that compares the target must hold on to one.
    BookSpec spec;
    spec.identifiers = {id("ISBN", "9780306406157")};
    return bookOf(spec);
}

// Runs check on the modal window when it shows, then closes it; remembers
// whether one showed.
class ModalWatch {
public:
    // Must exist before the modal window is opened: the opening call blocks in an event loop of
    // its own, and this timer, firing inside that loop, is what looks at the window and ends it.
    explicit ModalWatch(std::function<void(QWidget*)> check = {}) : mCheck(std::move(check))
    {
        QObject::connect(&mPoll, &QTimer::timeout, [this] {
            // Counted before the search for a window, so that lookAgain() also sees the polls that
            // found nothing.
            ++mPolls;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            // Stopped before events are handled below, since another tick in there would run the
            // check a second time on the same window.
            mPoll.stop();
            shown = true;
            // Lets pending layout and paint events through, so the check sees the window as it
            // finally stands.
            QCoreApplication::processEvents();
            if (mCheck)
                mCheck(modal);
            // Lets the blocked opening call return. It runs even if an ASSERT in the check failed,
            // because that leaves the check alone and not this function.
            modal->close();
        });
        mPoll.start(10);
    }
    bool shown = false;
    // Returns once the watch has looked again (a window shown meanwhile,
    // even one that does not block, is seen by then).
    void lookAgain()
    {
        // Waits for a poll later than this moment, or for a stopped timer, which means a window
        // was already found. Reading shown without this would prove nothing: when no window
        // blocks, no event may have been handled since the watch was made.
        const int seen = mPolls;
        EXPECT_TRUE(QTest::qWaitFor([&] { return mPolls > seen || !mPoll.isActive(); }, 5000));
    }

private:
    std::function<void(QWidget*)> mCheck;
    QTimer mPoll;
    int mPolls = 0;
};

// The members are public because the rows of some tests are lambdas that take the fixture by
// reference to this base, and C++ does not allow a derived test class to reach protected members
// that way.
class SearchResultsViews : public ::testing::Test {
public:
    void SetUp() override
    {
        // The real views of the web area are installed for the timer to build with, and the set
        // they replace is kept for TearDown.
        mReplaced = WebResultsViews::install(&mViews);
        auto search = std::make_unique<AppRemoteMDSearch>();
        mRecorder = std::make_unique<Recorder>([](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
            findOne(adapter, work, 3);
        });
        // The adapters are replaced before the timer takes the search over, so no search in these
        // tests goes to a real service. Each finds what findOne() gives it, with three volumes
        // where books are asked for.
        search->setAdapters(mRecorder->adaptersFor(*search));
        timer = std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
        // Only ever counts up. searchFor() notes the number before it starts and waits for it to
        // rise, so earlier searches cannot be taken for the new one.
        timer->completedHandler = [this](qint64) { ++completed; };
    }
    void TearDown() override
    {
        // Goes first, while this fixture's views are still installed, so that nothing the timer
        // does as it ends meets another set of views.
        timer.reset();
        WebResultsViews::install(mReplaced);
    }

    // A search of target for object, waited for.
    template <class Object>
    void searchFor(qint64 target, const Object& object)
    {
        const int before = completed;
        // The timer's search differs by the kind of object: a book is passed with true, a
        // collection with false, and a contributor without a third argument. The choice is made at
        // compile time, as a branch for another type would not have to compile.
        if constexpr (std::is_same_v<Object, AppBookRef>)
            timer->search(target, object, true);
        else if constexpr (std::is_same_v<Object, AppBookCollectionRef>)
            timer->search(target, object, false);
        else
            timer->search(target, object);
        ASSERT_TRUE(QTest::qWaitFor([&] { return completed > before; }, 20000));
    }
    void searchBook(qint64 target) { searchFor(target, isbnBook()); }

    static std::unique_ptr<QWidget> host(QSize size)
    {
        auto widget = std::make_unique<QWidget>();
        // Both are needed for the pixel checks: the palette sets the colour and the automatic fill
        // makes the plain widget paint it.
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(kHostColour));
        widget->setPalette(palette);
        widget->resize(size);
        widget->show();
        return widget;
    }
    static QList<WebServiceMetadataView*> panelsIn(QWidget* parent)
    {
        // A closed panel may still be waiting for its deferred deletion, which an ordinary round
        // of events need not carry out. It is delivered here first, so the list holds only the
        // panels that are meant to stay.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return parent->findChildren<WebServiceMetadataView*>();
    }

    // Declared first, so it is built before the views and the timer and destroyed after them.
    RecordingShell shell;
    WebServiceResultsViews mViews;
    WebResultsViews* mReplaced = nullptr;
    std::unique_ptr<Recorder> mRecorder;
    std::unique_ptr<AppRemoteMDSearchTimer> timer;
    int completed = 0;
};

} // namespace

TEST_F(SearchResultsViews, AnEmbeddedPanelIsCentredOrPlacedInItsParent)
{
    // One search serves all rows: the timer keeps its last results, and embedding does not use
    // them up.
    searchBook(code(Targets::BookCover));
    struct Row {
        const char* why;
        const char* kind;                            // "container", "window", "control", "view"
        QSize parent;
        std::optional<QPoint> at;
        QPoint expected;
    };
    // The expected points are half of parent less panel, and all fit a panel of 660 x 534: (800 -
    // 660) / 2 = 70 and (600 - 534) / 2 = 33. The odd sizes fix the rounding: (801 - 660) / 2 =
    // 70.5 gives 70, and (501 - 660) / 2 = -79.5 gives -79, where rounding down would give -80.
    const Row rows[] = {
        {"centred in a larger container", "container", {800, 600}, std::nullopt, {70, 33}},
        {"a smaller parent: negative", "container", {500, 400}, std::nullopt, {-80, -67}},
        {"halves truncated toward zero", "container", {801, 601}, std::nullopt, {70, 33}},
        {"negative halves truncated toward zero", "container", {501, 401}, std::nullopt, {-79, -66}},
        {"a given point is used unchanged", "container", {800, 600}, QPoint(10, 20), {10, 20}},
        {"a window", "window", {900, 700}, std::nullopt, {120, 83}},
        {"a control, by its bounds", "control", {760, 560}, std::nullopt, {50, 13}},
        {"a container view", "view", {700, 580}, std::nullopt, {20, 23}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // 40 larger than the parent asked for, so that a child put at 20, 20 has the same margin
        // on all sides. A plain container is shrunk to the exact size further down.
        std::unique_ptr<QWidget> top = host(r.parent + QSize(40, 40));
        QWidget* parent = top.get();
        std::unique_ptr<QMainWindow> window;
        const QString kind = QString::fromLatin1(r.kind);
        if (kind == QLatin1String("window")) {
            window = std::make_unique<QMainWindow>();
            window->setPalette(top->palette());
            window->setAutoFillBackground(true);
            window->resize(r.parent);
            window->show();
            parent = window.get();
        } else if (kind == QLatin1String("control") || kind == QLatin1String("view")) {
            // Owned by the top widget and gone with it at the end of the row. The window above is
            // held by a pointer of its own instead.
            parent = kind == QLatin1String("view") ? new ZNTContainerControl(top.get()) : new QWidget(top.get());
            parent->setGeometry(20, 20, r.parent.width(), r.parent.height());
            parent->show();
        } else {
            top->resize(r.parent);
        }
        // The cast picks the overload that takes any object, which must find out by itself that it
        // was given a widget.
        if (kind == QLatin1String("control"))
            timer->embedResultsView(static_cast<QObject*>(parent), r.at);
        else
            timer->embedResultsView(parent, r.at);
        QWidget* panel = timer->embeddedView();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), parent);
        // The position is relative to the parent, so the child's own place at 20, 20 does not
        // enter into it.
        EXPECT_EQ(panel->pos(), r.expected);
        EXPECT_EQ(panel->size(), WebServiceMetadataView::kSize) << "its own size";
        // Pixels: the panel's backdrop where it lies, the host's colour beside it.
        const QImage grab = parent->grab().toImage();
        saveScreenshot(grab, QStringLiteral("embedded-%1x%2-%3").arg(r.parent.width()).arg(r.parent.height()).arg(kind));
        // A panel larger than its parent hangs over the edges, so the sample is taken in the
        // middle of the visible part. For the parent of 500 x 400 that part is the whole parent,
        // and the point is 249, 199.
        const QRect shown = QRect(r.expected, WebServiceMetadataView::kSize).intersected(parent->rect());
        const QPoint inside = shown.center();
        EXPECT_FALSE(nearColour(grab.pixel(inside), kHostColour, 8)) << "the panel covers its place";
        // Two pixels to the left of the panel is looked at only where that is still inside the
        // parent: at 70 the pixel 68 is read, while at -80 there is no host beside the panel to
        // see.
        if (r.expected.x() > 2)
            EXPECT_TRUE(nearColour(grab.pixel(r.expected.x() - 2, inside.y()), kHostColour, 8)) << "left of it: the host";
    }
}

TEST_F(SearchResultsViews, EmbeddingAgainLeavesOnlyTheSecondPanel)
{
    searchBook(code(Targets::BookMetadata));
    std::unique_ptr<QWidget> parent = host({800, 600});
    // Put in the corner on purpose, away from the centre where the second one goes, so that the
    // two places can be told apart in the picture.
    timer->embedResultsView(parent.get(), QPoint(0, 0));
    QPointer<QWidget> first = timer->embeddedView();
    timer->embedResultsView(parent.get());
    QPointer<QWidget> second = timer->embeddedView();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    const QList<WebServiceMetadataView*> panels = panelsIn(parent.get());
    // Asserted before the first entry is read.
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first(), second.data());
    EXPECT_FALSE(first) << "the first one closed and went";
    const QImage grab = parent->grab().toImage();
    saveScreenshot(grab, QStringLiteral("embedded-twice"));
    // The point 30, 10 lies inside the first panel's place but outside the second's, which starts
    // at 70, 33. The host's colour there shows that the first is gone from the screen as well as
    // from the list.
    EXPECT_TRUE(nearColour(grab.pixel(30, 10), kHostColour, 8)) << "nothing left where the first lay";

    // Its own close button: the timer holds no panel from then on.
    auto* panel = qobject_cast<WebServiceMetadataView*>(second.data());
    QTest::mouseClick(panel->BtnClose(), Qt::LeftButton, {}, panel->BtnClose()->rect().center());
    // The timer learns of the closing through the event loop, so this is waited for and not
    // checked at once.
    QTRY_VERIFY_WITH_TIMEOUT(timer->embeddedView() == nullptr, 5000);
    EXPECT_TRUE(panelsIn(parent.get()).isEmpty());
}

TEST_F(SearchResultsViews, EachTargetFillsThePanelWithItsResults)
{
    struct Row {
        const char* why;
        std::function<void(SearchResultsViews&)> search;
        std::function<QVariant()> target;             // the object searched for
        int covers;                                   // on the shelf
        int rows;                                     // in the list
    };
    // The three objects are shared by the rows that search for them, and the panel's target is
    // compared with the same object afterwards, so they must not be made anew for each row.
    const AppBookRef book = isbnBook();
    const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Dune"));
    const auto contributor = std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert"));
    // Each adapter finds one picture or one author or series, so those numbers follow how many
    // adapters the target asks: six for covers, one for a collection's picture, five for a
    // contributor's. Three books come from a single adapter. A target that gains or loses an
    // adapter changes its number here.
    const Row rows[] = {
        {"1 covers", [&](SearchResultsViews& t) { t.searchFor(code(Targets::BookCover), book); },
         [&] { return objectVariant(book); }, 6, 0},
        {"3 a collection's pictures", [&](SearchResultsViews& t) { t.searchFor(code(Targets::CollectionImage), collection); },
         [&] { return objectVariant(collection); }, 1, 0},
        {"4 a contributor's pictures", [&](SearchResultsViews& t) { t.searchFor(code(Targets::ContributorImage), contributor); },
         [&] { return objectVariant(contributor); }, 5, 0},
        {"2 books", [&](SearchResultsViews& t) { t.searchFor(code(Targets::BookMetadata), book); },
         [&] { return objectVariant(book); }, 0, 3},
        {"5 a collection's records", [&](SearchResultsViews& t) { t.searchFor(code(Targets::CollectionMetadata), collection); },
         [&] { return objectVariant(collection); }, 0, 2},
        {"6 a contributor's records", [&](SearchResultsViews& t) { t.searchFor(code(Targets::ContributorMetadata), contributor); },
         [&] { return objectVariant(contributor); }, 0, 4},
        {"7 offers: an embedded panel stays empty", [&](SearchResultsViews& t) { t.searchFor(code(Targets::BuyableBook), book); },
         [&] { return objectVariant(book); }, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The rows share one timer, so each search also has to replace the results of the row
        // before; a leftover would show in the counts.
        r.search(*this);
        // Made for each row and destroyed at its end together with the panel inside, so the next
        // row starts with none.
        std::unique_ptr<QWidget> parent = host({800, 600});
        timer->embedResultsView(parent.get());
        auto* panel = qobject_cast<WebServiceMetadataView*>(timer->embeddedView());
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->displaysTabletBackground());
        // The target handed to the panel has to be the object searched for, not only one of the
        // same kind.
        EXPECT_EQ(panel->activeTarget(), r.target());
        EXPECT_EQ(panel->ListCovers()->count(), r.covers);
        EXPECT_EQ(panel->ListResults()->count(), r.rows);
        EXPECT_FALSE(panel->isBuyingData());
        saveScreenshot(parent.get(), QStringLiteral("embedded-target-%1").arg(timer->lastSearchTarget()));
    }
}

TEST_F(SearchResultsViews, NothingIsBuiltWithoutATargetOrAParentToHoldIt)
{
    struct Row {
        const char* why;
        std::function<void(SearchResultsViews&)> before;
        bool widgetParent;
    };
    // The order matters: the first row needs the timer of the fresh fixture, before any search has
    // given it a target. The later rows each bring it to their own state first.
    const Row rows[] = {
        {"before any search", [](SearchResultsViews&) {}, true},
        {"after an identifier search",
         [](SearchResultsViews& t) {
             const int before = t.completed;
             t.timer->search(QList<Pair>{id("ISBN", "9780306406157")});
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.completed > before; }, 20000));
             // Shows that the missing panel is not for want of results: this search found books,
             // but it names no target to choose a panel by.
             EXPECT_FALSE(t.timer->booksFound().isEmpty()) << "found, for the host to read";
         },
         true},
        {"after reset",
         [](SearchResultsViews& t) {
             t.searchBook(code(Targets::BookMetadata));
             t.timer->reset();
         },
         true},
        {"a parent of another kind", [](SearchResultsViews& t) { t.searchBook(code(Targets::BookMetadata)); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        r.before(*this);
        std::unique_ptr<QWidget> parent = host({800, 600});
        // An object that is no widget. It is declared after its parent and so destroyed first,
        // which takes it off the parent's list of children before the parent deletes them.
        QTimer notAWidget(parent.get());
        if (r.widgetParent)
            timer->embedResultsView(parent.get());
        else
            timer->embedResultsView(&notAWidget);
        EXPECT_EQ(timer->embeddedView(), nullptr);
        EXPECT_TRUE(panelsIn(parent.get()).isEmpty());
        // The modal way takes no parent, so the row with the wrong kind of parent is left out: its
        // search has a target, and a window would rightly open.
        if (r.widgetParent) {
            ModalWatch watch;
            timer->displayModalResultsView();
            // The call before returns at once when it builds nothing, so the watch is given
            // another look before the absence of a window counts.
            watch.lookAgain();
            EXPECT_FALSE(watch.shown) << "no window either";
        }
    }
}

TEST_F(SearchResultsViews, TheModalWindowIsSizedTitledAndTiledAndRemembersNothing)
{
    searchBook(code(Targets::BookMetadata));
    std::unique_ptr<QWidget> parent = host({800, 600});
    // Embedded first, so that the modal way has a panel to close.
    timer->embedResultsView(parent.get());
    QPointer<QWidget> embedded = timer->embeddedView();
    ASSERT_TRUE(embedded);
    // Read from the source tree and brought to the same pixel format as the grab further down, so
    // that single pixels can be compared.
    const QImage tile = QImage(QStringLiteral(FV_SOURCE_DIR "/resources/bookFormBck.jpg")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(tile.isNull());
    bool embeddedClosedFirst = false;
    ModalWatch watch([&](QWidget* modal) {
        // Either already destroyed or only hidden with its deletion still to come; both mean it
        // was closed before the modal window showed.
        embeddedClosedFirst = !embedded || embedded->isHidden();
        auto* window = qobject_cast<PanelUtilsModalWindow*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Online Search Results"));
        EXPECT_EQ(window->size(), QSize(700, 580));
        auto* panel = window->findChild<WebServiceMetadataView*>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->geometry(), window->rect()) << "locked to the four edges";
        EXPECT_FALSE(panel->displaysTabletBackground());
        EXPECT_EQ(panel->ListResults()->count(), 3);
        EXPECT_FALSE(panel->isBuyingData());
        ASSERT_FALSE(window->backgroundImage().isNull());
        // The points that follow are taken modulo the tile's size. The second, one tile width
        // further on, falls on x = 5 again and must match the first, which proves the repeat; the
        // third lies 5 pixels from the far corner of the 700 x 580 window.
        const QImage grab = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        saveScreenshot(grab, QStringLiteral("modal-results"));
        // The tile from the top-left corner, again one tile further on, and
        // at the far corner: wherever no control lies.
        for (const QPoint& p : {QPoint(5, 5), QPoint(5 + tile.width(), 5), QPoint(695, 575)})
            EXPECT_TRUE(nearColour(grab.pixel(p), tile.pixel(p.x() % tile.width(), p.y() % tile.height()), 12))
                << p.x() << "," << p.y();
        // Growing the window: the panel follows.
        window->resize(760, 600);
        // Checked straight after the resize: the panel has to follow at once, in both directions.
        EXPECT_EQ(panel->size(), QSize(760, 600));
    });
    // Blocks until the watch has closed the window, so everything below is seen after the return.
    timer->displayModalResultsView();
    EXPECT_TRUE(watch.shown);
    EXPECT_TRUE(embeddedClosedFirst);
    EXPECT_EQ(timer->embeddedView(), nullptr) << "the modal way remembers nothing";
    EXPECT_TRUE(panelsIn(parent.get()).isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "returned after the window closed";
}

TEST_F(SearchResultsViews, WithoutTheFormPictureTheModalWindowHasNoBackground)
{
    searchBook(code(Targets::BookMetadata));
    QTemporaryDir empty;
    // Points the program's resources to an empty folder, so the form picture is not found.
    // Declared after the folder, it is undone before the folder is removed.
    ScopedEnv resources("FOLVANE_RESOURCES", empty.path().toUtf8());
    // Starts as a real picture of one pixel, because a default image is null already and the check
    // below would pass without the watch having set anything. The count starts at -1 for the same
    // reason.
    QImage background(1, 1, QImage::Format_RGB32);
    QSize size;
    QString title;
    int rows = -1;
    // The values are copied out here and compared after the window has closed, when the window and
    // its panel may no longer exist.
    ModalWatch watch([&](QWidget* modal) {
        auto* window = qobject_cast<PanelUtilsModalWindow*>(modal);
        ASSERT_NE(window, nullptr);
        background = window->backgroundImage();
        size = window->size();
        title = window->windowTitle();
        rows = int(window->findChild<WebServiceMetadataView*>()->ListResults()->count());
    });
    timer->displayModalResultsView();
    ASSERT_TRUE(watch.shown);
    EXPECT_TRUE(background.isNull());
    EXPECT_EQ(size, QSize(700, 580));
    EXPECT_EQ(title, QStringLiteral("Online Search Results"));
    EXPECT_EQ(rows, 3);
}

TEST_F(SearchResultsViews, OffersShowInTheBuyingPanelClampedToTheScreenAndCentred)
{
    searchBook(code(Targets::BuyableBook));
    // The free area of the first screen, without bars and docks; the window has to fit into this
    // and not into the full screen.
    const QRect room = QGuiApplication::screens().first()->availableGeometry();
    QRect geometry;                                  // the inside of the window
    QRect frame;                                     // its frame, as drawn
    // Both start with the value that would fail, so the checks at the end hold only if the watch
    // really looked.
    int offers = -1;
    bool metadataPanel = true;
    ModalWatch watch([&](QWidget* modal) {
        auto* window = qobject_cast<PanelUtilsModalWindow*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Online Search Results"));
        EXPECT_TRUE(window->backgroundImage().isNull());
        // The inside and the drawn frame are kept apart: the size is judged by the inside, the fit
        // and the centring by the frame.
        geometry = window->geometry();
        frame = SizedScreen::drawnFrame(window);
        auto* panel = window->findChild<WebServiceBuyItems*>();
        ASSERT_NE(panel, nullptr);
        offers = int(panel->ListResults()->count());
        EXPECT_EQ(panel->geometry(), window->rect());
        metadataPanel = window->findChild<WebServiceMetadataView*>() != nullptr;
        saveScreenshot(window, QStringLiteral("modal-offers"));
    });
    timer->displayModalResultsView();
    ASSERT_TRUE(watch.shown);
    // Its design size where the screen holds it, else its whole frame in the
    // room; centred by the frame it was given room for before the window
    // system drew its own (within half that allowance of the middle).
    EXPECT_TRUE(room.contains(frame)) << frame.width() << "x" << frame.height();
    const QSize design = WebServiceBuyItems::kSize;
    const QMargins allowance = ScreenFit::kFrameAllowance;
    // The smallest size allowed, taken for width and height separately: the design size, or what
    // the room leaves after the allowance. If a room of 1000 loses 20 to the allowance, a panel
    // designed 1200 wide must come out at least 980 wide. It may be larger where the real frame is
    // thinner than allowed for.
    const QSize least = design.boundedTo(room.size().shrunkBy(allowance));
    EXPECT_TRUE(geometry.width() <= design.width() && geometry.height() <= design.height());
    EXPECT_TRUE(geometry.width() >= least.width() && geometry.height() >= least.height())
        << geometry.width() << "x" << geometry.height();
    // The real frame may use the allowance unevenly, or not at all, which moves the middle by at
    // most half of it. The extra 1 covers the rounding of the two centres to whole pixels.
    EXPECT_LE(qAbs(frame.center().x() - room.center().x()), (allowance.left() + allowance.right()) / 2 + 1);
    EXPECT_LE(qAbs(frame.center().y() - room.center().y()), (allowance.top() + allowance.bottom()) / 2 + 1);
    EXPECT_EQ(offers, 3);
    EXPECT_FALSE(metadataPanel);
}

TEST_F(SearchResultsViews, OffersThatMakeNoBookShowNoWindow)
{
    // Records found that convert to no book: the buying panel would go at once.
    auto search = std::make_unique<AppRemoteMDSearch>();
    Recorder markers([](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        work.records.append(markerRecord(remoteSearchAdapterName(adapter)));
    });
    search->setAdapters(markers.adaptersFor(*search));
    // Replaces the fixture's timer and with it the handler that counts, so this test sets its own
    // and does not use searchFor().
    timer = std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
    // Tells a search still running from one that ended with nothing, which would report 0.
    qint64 found = -1;
    timer->completedHandler = [&found](qint64 count) { found = count; };
    timer->search(code(Targets::BuyableBook), isbnBook(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return found >= 0; }, 20000));
    // Records must really have been found; otherwise the missing window would only show an empty
    // search.
    ASSERT_GT(found, 0);
    ModalWatch watch;
    timer->displayModalResultsView();
    // As nothing opened, the call before did not block, and the watch needs this further look to
    // be sure.
    watch.lookAgain();
    EXPECT_FALSE(watch.shown);
}
