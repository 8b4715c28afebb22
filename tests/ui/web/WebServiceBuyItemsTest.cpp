// The store buying view over the embedded browser: offers listed with their
// prices, their pages served from 127.0.0.1, the history buttons, links
// that may not load, and dismissal.
#include "WebPageTestSupport.h"
#include "support/SizedScreen.h"
#include "WebResultsTestSupport.h"
#include "support/ScreenshotSupport.h"

#include "http/FolderServer.h"
#include "support/TestSupport.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/shared/UrlOpener.h"
#include "ui/web/WebBrowserView.h"
#include "ui/web/WebResultsList.h"
#include "ui/web/WebServiceBuyItems.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// The store link is green at (10, 100), the file link yellow at (10, 150).
QByteArray offerPage(const char* title)
{
    // Both links are placed absolutely, so the tests can click by coordinates: the store box
    // covers x 10 to 129 and y 100 to 129, the file box y 150 to 179. The title goes into the
    // heading as well as the page title, and each box has a plain colour that a click can be
    // checked against.
    return QByteArray("<html><head><title>") + title + "</title></head><body style='margin:0'><h1>" + title
         + "</h1>"
           "<a id='store' href='itms-bookss://x' style='position:absolute;left:10px;top:100px;width:120px;"
           "height:30px;display:block;background:#00ff00'>store</a>"
           "<a id='file' href='file:///etc/passwd' style='position:absolute;left:10px;top:150px;width:120px;"
           "height:30px;display:block;background:#ffff00'>file</a>"
           "</body></html>";
}

} // namespace

// Holds what each test needs around the view: a folder served on the loopback address, a list of
// the addresses handed to the system, and the window hosting the view. Google Test builds a new
// object per test, so folder, server and list start fresh.
class WebServiceBuyItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        const QString www = mDir.filePath(QStringLiteral("www"));
        writeFile(www + QStringLiteral("/a.html"), offerPage("Offer A"));
        writeFile(www + QStringLiteral("/b.html"), offerPage("Offer B"));
        mServer = std::make_unique<HTTP::FolderServer>(www);
        // Port 0 lets the system pick a free port. The number is known once listen() has
        // succeeded, which is why mBase is put together after it.
        mServer->setPort(0);
        ASSERT_TRUE(mServer->listen());
        mBase = QStringLiteral("http://127.0.0.1:%1/").arg(mServer->serverPort());
        // The opener is set through a static function while the lambda holds this fixture, so
        // TearDown must take it out again. It records each address and answers true, as if the
        // system had opened it.
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            mOpened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The QPointer is null when the test did not call hosted() or the window is already gone,
        // and deleting null does nothing. The window goes here, while the server, a member
        // destroyed later, still stands.
        delete mWindow.data();
        UrlOpener::testOnlySetOpener(nullptr);
    }
    WebServiceBuyItems* hosted()
    {
        mWindow = new PanelUtilsModalWindow;
        auto* view = new WebServiceBuyItems;
        mWindow->embedView(view);
        mWindow->show();
        return view;
    }
    // An empty page gives a record with an empty location, thus an offer that is listed but loads
    // nothing; otherwise a.html becomes mBase followed by a.html. mBase is filled in SetUp, so
    // offers are made inside the test body.
    ZNTEBookLib::ZNTEBookRef offer(const QString& title, const QString& type, const QString& price, const QString& page)
    {
        FoundRecord values{title, {}, QStringLiteral("ITUNES_BOOKS"), price};
        auto record = foundRecord(values);
        record->setType(type);
        record->setLocation(page.isEmpty() ? QString() : mBase + page);
        return record;
    }

    RecordingShell shell;
    QTemporaryDir mDir;
    // Declared after mDir, so it is destroyed before the folder it serves is removed.
    std::unique_ptr<HTTP::FolderServer> mServer;
    QString mBase;
    QList<QUrl> mOpened;
    QPointer<PanelUtilsModalWindow> mWindow;
};

TEST_F(WebServiceBuyItemsTest, OffersAndTheirPagesWithTheHistoryButtons)
{
    // The panel at its design size (1536 x 926) needs a screen that holds it.
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1920, 1080}});
        return;
    }
    WebServiceBuyItems* view = hosted();
    EXPECT_EQ(view->size(), QSize(1536, 926));
    EXPECT_EQ(view->ListResults()->geometry(), QRect(0, 48, 438, 876));
    EXPECT_EQ(view->ZNTButtonClose()->geometry(), QRect(1502, 6, 25, 33));
    WebBrowserView* browser = view->WebBrowserView1();
    view->displayDataFound({offer(QStringLiteral("Dune"), QStringLiteral("Paperback"), QStringLiteral("3.50 USD"), QStringLiteral("a.html")),
                            offer(QStringLiteral("Dune Messiah"), QString(), QString(), QStringLiteral("b.html")),
                            offer(QStringLiteral("No page"), QString(), QString(), QString())});
    ASSERT_EQ(view->ListResults()->count(), 3);

    // The first offer's page; one page: no move either way.
    ASSERT_TRUE(waitForPage(browser, QStringLiteral("a.html"), QStringLiteral("Offer A")));
    EXPECT_EQ(browser->title(), QStringLiteral("Offer A"));
    EXPECT_EQ(browser->navCapabilities(), 0);
    EXPECT_FALSE(view->ZNTButtonPrevious()->isEnabled());
    EXPECT_FALSE(view->ZNTButtonForward()->isEnabled());

    // Another offer, then back shows the first again.
    view->ListResults()->clearSelection();
    view->ListResults()->setSelected(1, true);
    ASSERT_TRUE(waitForPage(browser, QStringLiteral("b.html"), QStringLiteral("Offer B")));
    // The page is recorded when the pane hears its title, a moment after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->ZNTButtonPrevious()->isEnabled(); }, 10000));
    // The capabilities are flags joined by OR: on the second of two pages both backward moves are
    // offered and neither forward one. After the step back it is the other way round, and with a
    // single page the value is 0.
    EXPECT_EQ(browser->navCapabilities(), WebBrowserView::toFirst | WebBrowserView::toPrevious);
    EXPECT_TRUE(view->ZNTButtonPrevious()->isEnabled());
    EXPECT_FALSE(view->ZNTButtonForward()->isEnabled());
    QTest::mouseClick(view->ZNTButtonPrevious(), Qt::LeftButton, {}, QPoint(16, 16));
    ASSERT_TRUE(waitForPage(browser, QStringLiteral("a.html"), QStringLiteral("Offer A")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->ZNTButtonForward()->isEnabled(); }, 10000));
    EXPECT_EQ(browser->navCapabilities(), WebBrowserView::toLast | WebBrowserView::toNext);
    EXPECT_FALSE(view->ZNTButtonPrevious()->isEnabled());

    // An offer without a page leaves the page shown.
    view->ListResults()->clearSelection();
    view->ListResults()->setSelected(2, true);
    waitOut(200);                                        // a load would have begun by now
    // The page shown is the one reached by the step back, so the address must still end in a.html
    // even though row 1 was the last offer with a page to be selected.
    EXPECT_TRUE(browser->url().toString().endsWith(QStringLiteral("a.html")));
    saveScreenshot(view, QStringLiteral("store-buying-view"));
}

TEST_F(WebServiceBuyItemsTest, LinksToOtherSchemesLeaveThePageAsItWas)
{
    WebServiceBuyItems* view = hosted();
    WebBrowserView* browser = view->WebBrowserView1();
    QStringList cancelled;
    browser->urlNonStandardCancelLoadHandler = [&](const QString& url) { cancelled.append(url); };
    view->displayDataFound({offer(QStringLiteral("Dune"), QString(), QString(), QStringLiteral("a.html"))});
    ASSERT_TRUE(waitForPage(browser, QStringLiteral("a.html"), QStringLiteral("Offer A")));

    // A file link: the engine refuses it, or it is cancelled; then the
    // store link, which is always cancelled here.
    ASSERT_TRUE(clickPainted(browser, QPoint(60, 165), qRgb(255, 255, 0)));
    ASSERT_TRUE(clickPainted(browser, QPoint(60, 115), qRgb(0, 255, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.contains(QStringLiteral("itms-bookss://x")); }, 10000));
    deliverQueued();                                     // the two clicks went in turn: the first's end is in too
    EXPECT_TRUE(browser->url().toString().endsWith(QStringLiteral("a.html")));
    EXPECT_EQ(browser->title(), QStringLiteral("Offer A"));
    EXPECT_EQ(browser->navCapabilities(), 0) << "no page was added to the history";
    EXPECT_TRUE(mOpened.isEmpty()) << "nothing is handed to the system";
    EXPECT_FALSE(browser->displayURL(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(browser->displayURL(QString()));
}

TEST_F(WebServiceBuyItemsTest, NoOfferDismissesTheView)
{
    WebServiceBuyItems* view = hosted();
    ASSERT_TRUE(mWindow->isVisible());
    // An empty list closes more than the view: the window that hosts it must be hidden too.
    view->displayDataFound({});
    EXPECT_TRUE(view->isDismissed());
    EXPECT_FALSE(mWindow->isVisible());
}

TEST_F(WebServiceBuyItemsTest, OfferRowsShowTitleTypeAndPriceInBlue)
{
    WebServiceBuyItems* view = hosted();
    view->displayDataFound({offer(QStringLiteral("Dune"), QString(), QStringLiteral("3.50 USD"), QString()),
                            offer(QStringLiteral("Children of Dune"), QStringLiteral("Hardcover"), QString(), QString())});
    // With nothing selected the rows are painted in their own colours, which the pixel counts
    // below depend on.
    view->ListResults()->clearSelection();
    QCoreApplication::processEvents();
    const QImage list = view->ListResults()->viewport()->grab().toImage();
    saveScreenshot(list, QStringLiteral("store-offer-rows"));
    // Counts the pixels within a tolerance of 30. QRect's bottom and right are the last row and
    // column inside it, so the loops include them: QRect(53, 45, 200, 35) covers x 53 to 252 and y
    // 45 to 79.
    const auto countNear = [&list](QRect area, QRgb colour) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += nearColour(list.pixel(x, y), colour, 30) ? 1 : 0;
        return count;
    };
    const QRgb blue = WebServiceBuyItems::kPriceColour | 0xFF000000;
    // Row 0 has a price line under its title and type; row 1 has none.
    EXPECT_GT(countNear(QRect(53, 45, 200, 35), blue), 10);
    // Rows are 80 pixels high, so row 1 fills y 80 to 159; a single blue pixel there would mean a
    // price line for an offer without a price.
    EXPECT_EQ(countNear(QRect(0, 80, list.width(), 80), blue), 0);
    // The service's icon at (0, 5), 48 pixels wide; the text from 53.
    EXPECT_FALSE(nearColour(list.pixel(24, 29), list.pixel(list.width() - 3, 40), 10));
    EXPECT_EQ(WebResultRows::priceText(view->ListResults()->itemAt(0)), QStringLiteral("3.50 USD"));
}
