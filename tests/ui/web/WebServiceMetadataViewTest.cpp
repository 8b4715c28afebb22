// The web metadata results panel: its frame embedded and in a modal window,
// the found records, covers and service records it lists, and how its rows
// are drawn.
#include "WebResultsTestSupport.h"
#include "support/ScreenshotSupport.h"

#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppBookCover.h"
#include "platform/gui/ZNTCoreListModel.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/shared/ReportView.h"
#include "ui/web/WebResultsList.h"
#include "ui/web/WebServiceMetadataView.h"
#include "ebook/metadata/XmlNode.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A panel as the search shows it: embedded over a window, or filling a modal window.
struct Setting {
    // Embedded, the panel is a child at (70, 50) of an 800 x 640 host, which holds its 660 x 534
    // with room to spare, so a drag by (30, 20) stays inside. Modal, embedView puts it into a
    // PanelUtilsModalWindow that plays the host.
    explicit Setting(bool embedded)
    {
        if (embedded) {
            host = new QWidget;
            host->resize(800, 640);
            panel = new WebServiceMetadataView(true, host);
            panel->move(70, 50);
        } else {
            auto* modal = new PanelUtilsModalWindow;
            host = modal;
            panel = new WebServiceMetadataView(false);
            modal->embedView(panel);
        }
        // Without delete-on-close the host outlives a close, and the destructor below does the
        // deleting. The events are run so that what showing the window has queued is done before a
        // test reads sizes or pixels.
        host->setAttribute(Qt::WA_DeleteOnClose, false);
        host->show();
        QCoreApplication::processEvents();
    }
    ~Setting() { delete host.data(); }
    QPointer<QWidget> host;
    QPointer<WebServiceMetadataView> panel;
};

QString reportText(WebServiceMetadataView& panel)
{
    return panel.ReportBook()->ReportViewer()->toPlainText();
}

// The root element of a service's answer; the tree lives as long as the program.
ZNTMetadataLib::XmlNodeRef rootOf(const QByteArray& xml)
{
    // Callers get the root element alone; keeping the document here means they need not own it.
    // Each parsed answer is added and none is taken out. An answer that cannot be parsed adds
    // nothing and gives null.
    static QList<ZNTMetadataLib::XmlNodeRef> kept;
    const ZNTMetadataLib::XmlNodeRef document = ZNTMetadataLib::XmlNode::parse(xml, nullptr, nullptr);
    if (!document)
        return nullptr;
    kept.append(document);
    return document->documentElement();
}

std::shared_ptr<ZNTGoodReadsLib::ZNTGoodReadsAuthor> goodReadsAuthor(const char* name)
{
    return ZNTGoodReadsLib::ZNTGoodReadsAuthor::create(
        rootOf(QByteArray("<author><id>58</id><name>") + name + "</name></author>"));
}

std::shared_ptr<ZNTGoodReadsLib::ZNTGoodReadsSeries> goodReadsSeries(const char* title)
{
    return ZNTGoodReadsLib::ZNTGoodReadsSeries::create(
        rootOf(QByteArray("<series><id>45935</id><title>") + title + "</title></series>"));
}

std::shared_ptr<ZNTGoodReadsLib::ZNTGoodReadsBook> goodReadsBook(const char* title)
{
    return ZNTGoodReadsLib::ZNTGoodReadsBook::create(
        rootOf(QByteArray("<book><id>234225</id><title>") + title + "</title></book>"));
}

} // namespace

class WebServiceMetadataViewTest : public ::testing::Test {
protected:
    RecordingShell shell;
};

TEST_F(WebServiceMetadataViewTest, EmbeddedAndModalFrames)
{
    struct Row {
        const char* name;
        bool embedded;
        int optionsLeft;
        bool backdrop;
    };
    const Row rows[] = {{"embedded", true, 40, true}, {"modal", false, 15, false}};
    for (const Row& r : rows) {
        Setting setting(r.embedded);
        WebServiceMetadataView& panel = *setting.panel;
        EXPECT_EQ(panel.size(), QSize(660, 534)) << r.name;
        EXPECT_TRUE(panel.ButtonOptions()->isVisible()) << r.name;
        EXPECT_FALSE(panel.ButtonOptions()->isEnabled()) << r.name << ": nothing selected yet";
        EXPECT_FALSE(panel.ListCovers()->isVisible()) << r.name;
        panel.displayDataFound({foundRecord({QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")}})}, false);
        EXPECT_EQ(panel.ButtonOptions()->x(), r.optionsLeft) << r.name;
        EXPECT_EQ(panel.BtnClose()->geometry(), QRect(315, 499, 30, 30)) << r.name;
        EXPECT_EQ(!panel.backdrop().isNull(), r.backdrop) << r.name;

        // The backdrop is the tablet picture: opaque at the panel's corner
        // where nothing else is drawn; without it the modal window's own
        // background shows there.
        const QImage own = panel.grab().toImage();
        saveScreenshot(setting.host->grab().toImage(), QStringLiteral("metadata-panel-") + QLatin1String(r.name));
        // The panel is grabbed alone, without its host, so a corner nobody painted has alpha 0; a
        // picture of the whole window would show the window's background there instead.
        if (r.backdrop)
            EXPECT_TRUE(nearColour(own.pixel(4, 4), panel.backdrop().pixel(4, 4), 2)) << r.name;
        else
            EXPECT_EQ(qAlpha(own.pixel(4, 4)), 0) << r.name << ": nothing of its own under the controls";
    }
}

TEST_F(WebServiceMetadataViewTest, ResizingKeepsTheCloseButtonCentredAndTheReportItsWidth)
{
    Setting setting(false);
    setting.host->resize(700, 534);
    QCoreApplication::processEvents();
    WebServiceMetadataView& panel = *setting.panel;
    // The panel follows the window's width, so everything below is worked out for 700: the close
    // button at (700 - 30) / 2 = 335, and the report from 470 to 470 + 216 = 686, which leaves 14
    // pixels at the right edge.
    ASSERT_EQ(panel.width(), 700);
    EXPECT_EQ(panel.BtnClose()->x(), 335);
    EXPECT_EQ(panel.ListResults()->width(), 452);
    EXPECT_EQ(panel.ReportBook()->width(), 216);
    EXPECT_EQ(panel.ReportBook()->x(), 470);
    // An odd width: (661 - 30) / 2 is 315.5, and the button must sit on 315, not 316.
    panel.resize(661, 534);
    EXPECT_EQ(panel.BtnClose()->x(), 315) << "truncated towards zero";
}

TEST_F(WebServiceMetadataViewTest, OnlyTheEmbeddedPanelIsDragged)
{
    for (const bool embedded : {true, false}) {
        Setting setting(embedded);
        WebServiceMetadataView& panel = *setting.panel;
        const QPoint before = panel.pos();
        // The body between the list's bottom and the options button.
        const QPoint press(200, 505);
        // Makes sure that no visible child lies under the point. A press on a child would go to
        // that child and say nothing about dragging the panel.
        ASSERT_EQ(panel.childAt(press), nullptr);
        QTest::mousePress(&panel, Qt::LeftButton, {}, press);
        // The move is built by hand so that it carries the left button as held, while no button is
        // named as its cause, which is what a drag looks like. The global position is worked out
        // before the event is sent, while the panel is still in its old place.
        QMouseEvent move(QEvent::MouseMove, QPointF(press + QPoint(30, 20)), panel.mapToGlobal(QPointF(press + QPoint(30, 20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &move);
        // The pointer stays over the same point of the panel that followed it.
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, embedded ? press : press + QPoint(30, 20));
        if (embedded)
            EXPECT_EQ(panel.pos(), before + QPoint(30, 20));
        else
            EXPECT_EQ(panel.pos(), before) << "a panel in a modal window stays put";
    }
}

TEST_F(WebServiceMetadataViewTest, ListingFoundRecords)
{
    // optionsShown and optionsEnabled are checked apart, as they do not go together: with no
    // records the button is visible but disabled, with store offers it is hidden though enabled.
    // helpTag stands for a tool tip on the list, which store offers do not have.
    struct Row {
        const char* name;
        int records;
        bool storeOffers;
        int rows;
        bool optionsShown;
        bool optionsEnabled;
        bool helpTag;
    };
    const Row rows[] = {
        {"none", 0, false, 0, true, false, true},
        {"three", 3, false, 3, true, true, true},
        {"store offers", 2, true, 2, false, true, false},
    };
    for (const Row& r : rows) {
        Setting setting(true);
        WebServiceMetadataView& panel = *setting.panel;
        QList<ZNTEBookLib::ZNTEBookRef> records;
        for (int i = 0; i < r.records; ++i)
            records.append(foundRecord({QStringLiteral("Title %1").arg(i + 1), {QStringLiteral("Author %1").arg(i + 1)}}));
        panel.displayDataFound(records, r.storeOffers);
        EXPECT_EQ(panel.ListResults()->count(), r.rows) << r.name;
        EXPECT_EQ(panel.isBuyingData(), r.storeOffers) << r.name;
        EXPECT_EQ(panel.ButtonOptions()->isVisible(), r.optionsShown) << r.name;
        EXPECT_EQ(panel.ButtonOptions()->isEnabled(), r.optionsEnabled) << r.name;
        EXPECT_EQ(!panel.ListResults()->toolTip().isEmpty(), r.helpTag) << r.name;
        // Compares the references, so the row must hold the very object passed in and not an equal
        // copy; row i belongs to records.at(i).
        for (int i = 0; i < r.rows; ++i)
            EXPECT_EQ(variantObject<ZNTEBookLib::ZNTEBook>(panel.ListResults()->itemAt(i)), records.at(i))
                << r.name << ": the record itself, in order";
        // Listing selects the first row by itself, and its report appears without a click. With no
        // rows there is no active item, given as -1, and the report is blank once trimmed.
        if (r.rows > 0) {
            EXPECT_EQ(panel.ListResults()->activeItemIndex(), 0) << r.name;
            EXPECT_TRUE(reportText(panel).contains(QStringLiteral("Title 1"))) << r.name;
        } else {
            EXPECT_EQ(panel.ListResults()->activeItemIndex(), -1) << r.name;
            EXPECT_TRUE(reportText(panel).trimmed().isEmpty()) << r.name << ": the default report";
        }
    }
}

TEST_F(WebServiceMetadataViewTest, ASecondCallAppendsAndSelectsTheFirstRowAgain)
{
    Setting setting(true);
    WebServiceMetadataView& panel = *setting.panel;
    panel.displayDataFound({foundRecord({QStringLiteral("First")}), foundRecord({QStringLiteral("Second")})}, false);
    // Row 1 is selected by hand so that the return to row 0 after the second call can be seen;
    // were row 0 still selected, the check would pass without a new selection.
    panel.ListResults()->clearSelection();
    panel.ListResults()->setSelected(1, true);
    panel.displayDataFound({foundRecord({QStringLiteral("Third")})}, false);
    ASSERT_EQ(panel.ListResults()->count(), 3);
    EXPECT_EQ(WebResultRows::rowText(panel.ListResults()->itemAt(2), false), QStringLiteral("Third ()"));
    EXPECT_EQ(panel.ListResults()->selectedRows(), QList<qint64>{0});
    EXPECT_TRUE(reportText(panel).contains(QStringLiteral("First")));

    // The first row still selected: its report comes back after the reset.
    panel.displayDataFound({foundRecord({QStringLiteral("Fourth")})}, false);
    EXPECT_EQ(panel.ListResults()->count(), 4);
    EXPECT_TRUE(reportText(panel).contains(QStringLiteral("First")));
    EXPECT_TRUE(panel.ButtonOptions()->isEnabled());
}

TEST_F(WebServiceMetadataViewTest, CoversGoOnTheShelfAlone)
{
    Setting setting(true);
    WebServiceMetadataView& panel = *setting.panel;
    // An offer is listed first, so the covers have something to undo: the buying flag must go back
    // to false, and the list, report and options button must vanish.
    panel.displayDataFound({foundRecord({QStringLiteral("Offer")})}, true);
    QImage red(120, 180, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(120, 180, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    panel.displayCoversFound({red, blue});
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.ListCovers()->isVisible());
    EXPECT_FALSE(panel.ListResults()->isVisible());
    EXPECT_FALSE(panel.ReportBook()->isVisible());
    EXPECT_FALSE(panel.ButtonOptions()->isVisible());
    EXPECT_TRUE(panel.BtnClose()->isVisible());
    EXPECT_FALSE(panel.isBuyingData());
    ASSERT_EQ(panel.ListCovers()->count(), 2);
    const auto first = std::dynamic_pointer_cast<AppBookCover>(panel.ListCovers()->items().at(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cover().pixel(0, 0), red.pixel(0, 0)) << "in array order";

    // Both covers are on the shelf, red left of blue.
    const QImage shelf = panel.ListCovers()->grab().toImage();
    saveScreenshot(setting.host->grab().toImage(), QStringLiteral("metadata-panel-covers"));
    // Row 0, columns 0 and 1 of the shelf's grid. The centre of each cell is sampled, well away
    // from its edges, and the tolerance of 40 leaves room for small changes when the cover is
    // drawn.
    const QRect a = panel.ListCovers()->cellRect(0, 0);
    const QRect b = panel.ListCovers()->cellRect(0, 1);
    EXPECT_TRUE(nearColour(shelf.pixel(a.center()), qRgb(255, 0, 0), 40));
    EXPECT_TRUE(nearColour(shelf.pixel(b.center()), qRgb(0, 0, 255), 40));
}

TEST_F(WebServiceMetadataViewTest, ServiceRecordsAreListedByTheTargetsKind)
{
    struct Row {
        const char* name;
        QVariant target;
        QStringList texts;                           // one per row
    };
    // The same three records go to each target: the target's kind decides what they are converted
    // to and which are left out, giving 3, 2, 1 and 0 rows below the offer.
    const ZNTWebServicesCoreLib::ZNTWSObjectRef records[] = {
        goodReadsAuthor("Frank Herbert"), goodReadsSeries("Dune Chronicles"), goodReadsBook("Dune")};
    const Row rows[] = {
        // The contributor conversion takes any record: the others become
        // contributors without a name.
        {"contributor", objectVariant(std::make_shared<AppBookContributor>(QStringLiteral("Herbert"))),
         {QStringLiteral("Frank Herbert"), QString(), QString()}},
        // The author is no collection: left out.
        {"collection", objectVariant(std::make_shared<AppBookCollection>(QStringLiteral("Dune"))),
         {QStringLiteral("Dune Chronicles"), QStringLiteral("Dune")}},
        {"book", objectVariant(std::make_shared<AppBook>(std::make_shared<ZNTEBookLib::ZNTEBook>())),
         {QStringLiteral("Dune ()")}},
        {"none", QVariant(), {}},
    };
    for (const Row& r : rows) {
        Setting setting(false);
        WebServiceMetadataView& panel = *setting.panel;
        panel.setActiveTarget(r.target);
        // Offers first: the records found next are metadata again, appended after them.
        panel.displayDataFound({foundRecord({QStringLiteral("Offer")})}, true);
        panel.displayItemsFound(QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>(std::begin(records), std::end(records)));
        EXPECT_FALSE(panel.isBuyingData()) << r.name;
        EXPECT_TRUE(panel.ButtonOptions()->isVisible()) << r.name;
        EXPECT_EQ(panel.ButtonOptions()->x(), 15) << r.name << ": modal";
        QStringList texts;
        // Starts at 1 because row 0 is the offer listed before; for the collection target the loop
        // reads rows 1 and 2.
        for (qint64 row = 1; row < panel.ListResults()->count(); ++row)
            texts.append(WebResultRows::rowText(panel.ListResults()->itemAt(row), panel.isBuyingData()));
        EXPECT_EQ(texts, r.texts) << r.name;
        EXPECT_EQ(panel.ListResults()->selectedRows(), QList<qint64>{0}) << r.name;
    }
}

TEST_F(WebServiceMetadataViewTest, RowTexts)
{
    struct Row {
        const char* name;
        FoundRecord record;
        bool storeOffers;
        const char* text;
    };
    // Metadata rows read title, authors joined with "; " in parentheses, then the price in
    // parentheses of its own; the author part stays even when empty, hence " ()" for a record with
    // nothing. Offers drop the authors and add a price when there is one, with an empty price
    // counted as none.
    const Row rows[] = {
        {"authors", {QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")}}, false, "T (A; B)"},
        {"authors and price",
         {QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("GOOGLE_BOOKS"), QStringLiteral("P")},
         false, "T (A; B) (P)"},
        {"no authors", {QStringLiteral("T")}, false, "T ()"},
        {"nothing", {}, false, " ()"},
        {"an offer", {QStringLiteral("T"), {QStringLiteral("A")}}, true, "T"},
        {"a priced offer",
         {QStringLiteral("T"), {QStringLiteral("A")}, QStringLiteral("ITUNES_BOOKS"), QStringLiteral("P")}, true, "T (P)"},
        {"an empty price", {QStringLiteral("T"), {}, QStringLiteral("GOOGLE_BOOKS"), QString("")}, true, "T"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WebResultRows::rowText(objectVariant(foundRecord(r.record)), r.storeOffers), QString::fromUtf8(r.text))
            << r.name;
    // Other objects are named too: a contributor gives its bare name without parentheses. A
    // variant holding a plain string is no record and gives an empty text.
    auto contributor = std::make_shared<AppBookContributor>(QStringLiteral("Ursula"));
    EXPECT_EQ(WebResultRows::rowText(objectVariant(contributor), false), QStringLiteral("Ursula"));
    EXPECT_EQ(WebResultRows::rowText(QVariant(QStringLiteral("text")), false), QString());
}

TEST_F(WebServiceMetadataViewTest, RowsDrawTheIconAt32AndTheTextAt37)
{
    Setting setting(true);
    WebServiceMetadataView& panel = *setting.panel;
    panel.displayDataFound({foundRecord({QStringLiteral("WWWWWWWW"), {QStringLiteral("MMMM")}, QStringLiteral("GOOGLE_BOOKS")}),
                            foundRecord({QStringLiteral("WWWWWWWW"), {QStringLiteral("MMMM")}, QStringLiteral("MULTISRC")})},
                           false);
    panel.ListResults()->clearSelection();                       // the rows in their own colours
    QCoreApplication::processEvents();
    const QImage list = panel.ListResults()->viewport()->grab().toImage();
    saveScreenshot(panel.grab().toImage(), QStringLiteral("metadata-panel-rows"));
    // The expected picture is scaled here to 32 x 32 regardless of its proportions, to be compared
    // pixel by pixel. ARGB32 keeps the alpha, which sorts out the pixels that mix with the row
    // behind them.
    const QImage icon = AppBook::iconForMetadataSource(QStringLiteral("GOOGLE_BOOKS"))
                            .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    // Each row's background is read near its right edge, at y 2 and y 34, the latter being 2
    // pixels into the second row, as rows are 32 high. Separate samples keep the measure right if
    // the two rows differ in colour.
    const QRgb background0 = list.pixel(list.width() - 5, 2);
    const QRgb background1 = list.pixel(list.width() - 5, 34);
    // The icon of row 0 fills its 32 x 32 box: its opaque pixels are the scaled icon's.
    int opaque = 0;
    int matching = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (qAlpha(icon.pixel(x, y)) < 255)
                continue;
            ++opaque;
            matching += nearColour(list.pixel(x, y), icon.pixel(x, y), 8) ? 1 : 0;
        }
    // Guards the ratio below against an icon with hardly an opaque pixel. The share is integer
    // arithmetic: 1024 opaque pixels ask for 1024 * 95 / 100 = 972 matches.
    ASSERT_GT(opaque, 200);
    EXPECT_GE(matching, opaque * 95 / 100);
    // The text starts at 37: nothing of the row's own between 32 and 37.
    const auto firstInk = [&list](int top, QRgb background, int from) {
        for (int x = from; x < list.width(); ++x)
            for (int y = top + 4; y < top + 28; ++y)
                if (!nearColour(list.pixel(x, y), background, 40))
                    return x;
        return -1;
    };
    // The scan starts at 32, right of the icon, and up to 40 is accepted because a glyph may leave
    // a little space before its first stroke.
    const int textStart = firstInk(0, background0, 32);
    EXPECT_GE(textStart, 37);
    EXPECT_LE(textStart, 40);
    // Row 1: no icon for a merged record; its text starts at the list's margin.
    const int noIconStart = firstInk(32, background1, 0);
    // Rules out the -1 of an empty row; the next check then shows that the text is not indented by
    // the width of an icon.
    EXPECT_GE(noIconStart, 0);
    EXPECT_LT(noIconStart, 12);
}
