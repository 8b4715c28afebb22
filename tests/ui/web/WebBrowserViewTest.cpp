// The embedded browser pane: its own history and the moves it allows, the
// address and progress bar, links of every scheme, windows a page asks for,
// load errors and the Edit commands, on pages served from 127.0.0.1.
#include "WebPageTestSupport.h"

#include "support/DialogAnswerer.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/shared/UrlOpener.h"

#include <QLabel>
#include <QProgressBar>
#include <QTcpServer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

QStringList labels(const WebBrowserView::History& history)
{
    QStringList all;
    for (const auto& entry : history)
        all.append(entry->label());
    return all;
}

QStringList addresses(const WebBrowserView::History& history)
{
    QStringList all;
    for (const auto& entry : history) {
        EXPECT_EQ(entry->dataType(), QStringLiteral("urlType"));
        all.append(QString::fromUtf8(entry->content().value_or(QByteArray())));
    }
    return all;
}

} // namespace

class WebBrowserViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pages.isListening());
        mReplacedDialogs = DialogService::install(answerer);
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        browser = new WebBrowserView;
        browser->resize(800, 600);
        browser->historyChangedHandler = [this](const WebBrowserView::History&) { ++historyChanges; };
        browser->titleChangedHandler = [this](const QString& title) { titles.append(title); };
        browser->show();
    }
    void TearDown() override
    {
        delete browser.data();
        UrlOpener::testOnlySetOpener(nullptr);
        DialogService::install(mReplacedDialogs);
    }
    // Shows name (served) and waits for its title.
    bool show(const QString& name, const QString& title)
    {
        return browser->displayURL(pages.url(name)) && waitForTitle(name, title);
    }
    // The page named ending is shown and the pane has told its title.
    bool waitForTitle(const QString& ending, const QString& title)
    {
        return waitForPage(browser, ending, title)
            && QTest::qWaitFor([&] { return !titles.isEmpty() && titles.last() == title; }, 10000);
    }

    PageFolder pages;
    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();
    QList<QUrl> opened;
    QPointer<WebBrowserView> browser;
    int historyChanges = 0;
    QStringList titles;

private:
    std::shared_ptr<DialogService> mReplacedDialogs;
};

TEST_F(WebBrowserViewTest, HistoryRecordsEachAddressOnceAndNavCapabilitiesFollowTheIndex)
{
    // A names itself "Page A" on its first visit, "Page A renamed" after.
    pages.put(QStringLiteral("a.html"),
              "<html><head><script>document.title = sessionStorage.getItem('seen') ? 'Page A renamed' : 'Page A';"
              "sessionStorage.setItem('seen', '1');</script></head><body><h1>A</h1></body></html>");
    pages.put(QStringLiteral("b.html"), titledPage("Page B", linkBlock("toD", "d.html", 100, "#00ff00")));
    pages.put(QStringLiteral("c.html"), titledPage("Page C"));
    pages.put(QStringLiteral("d.html"), titledPage("Page D"));

    // Nothing shown: no moves, and the first page has nothing to load.
    EXPECT_EQ(browser->navCapabilities(), 0);
    EXPECT_EQ(browser->currentIndex(), -1);
    browser->firstPage();
    browser->lastPage();
    EXPECT_FALSE(browser->displayURL(QString()));
    waitOut(100);                                        // a load would have begun by now
    EXPECT_TRUE(browser->url().isEmpty());

    ASSERT_TRUE(show(QStringLiteral("a.html"), QStringLiteral("Page A")));
    EXPECT_EQ(browser->navCapabilities(), 0) << "one page";
    ASSERT_TRUE(show(QStringLiteral("b.html"), QStringLiteral("Page B")));
    ASSERT_TRUE(show(QStringLiteral("c.html"), QStringLiteral("Page C")));
    EXPECT_EQ(labels(browser->history()), (QStringList{"Page A", "Page B", "Page C"}));
    EXPECT_EQ(addresses(browser->history()),
              (QStringList{pages.url("a.html"), pages.url("b.html"), pages.url("c.html")}));
    EXPECT_EQ(historyChanges, 3);
    EXPECT_EQ(browser->currentIndex(), 2);
    EXPECT_EQ(browser->navCapabilities(), 5);

    // Back to B: only the index moves, and every bit is set in the middle.
    titles.clear();
    browser->previousPage();
    ASSERT_TRUE(waitForTitle(QStringLiteral("b.html"), QStringLiteral("Page B")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->currentIndex() == 1; }, 10000));
    EXPECT_EQ(historyChanges, 3);
    EXPECT_TRUE(titles.contains(QStringLiteral("Page B")));
    EXPECT_EQ(browser->navCapabilities(), 4294967295LL);
    browser->previousPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->currentIndex() == 0; }, 20000));
    EXPECT_TRUE(browser->url().toString().endsWith(QStringLiteral("a.html")));
    EXPECT_EQ(browser->navCapabilities(), 10);

    // From B in the middle, a link to a new page: appended at the end.
    browser->nextPage();
    ASSERT_TRUE(waitForTitle(QStringLiteral("b.html"), QStringLiteral("Page B")));
    ASSERT_TRUE(clickPainted(browser, QPoint(60, 115), qRgb(0, 255, 0)));
    ASSERT_TRUE(waitForTitle(QStringLiteral("d.html"), QStringLiteral("Page D")));
    EXPECT_EQ(labels(browser->history()), (QStringList{"Page A", "Page B", "Page C", "Page D"}));
    EXPECT_EQ(browser->currentIndex(), 3);
    EXPECT_EQ(historyChanges, 4);

    // A, now under another title, keeps the label it was recorded with;
    // the first and last pages come from the pane's own history.
    browser->firstPage();
    ASSERT_TRUE(waitForTitle(QStringLiteral("a.html"), QStringLiteral("Page A renamed")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->currentIndex() == 0; }, 10000));
    EXPECT_EQ(browser->history().first()->label(), QStringLiteral("Page A"));
    browser->lastPage();
    ASSERT_TRUE(waitForTitle(QStringLiteral("d.html"), QStringLiteral("Page D")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->currentIndex() == 3; }, 10000));
    EXPECT_EQ(historyChanges, 4);

    // A later title change of the same document is only told.
    titles.clear();
    evaluateInPage(browser, QStringLiteral("document.title = 'Retitled'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.contains(QStringLiteral("Retitled")); }, 10000));
    EXPECT_EQ(historyChanges, 4);
    EXPECT_EQ(browser->history().last()->label(), QStringLiteral("Page D"));
}

TEST_F(WebBrowserViewTest, TheBottomBarShowsTheAddressAndProgressWhileLoading)
{
    pages.put(QStringLiteral("a.html"), titledPage("Page A"));
    EXPECT_EQ(browser->LabelURL()->text(), QStringLiteral("--"));
    EXPECT_TRUE(browser->LabelURL()->isVisible());
    EXPECT_FALSE(browser->ProgressLoad()->isVisible());
    EXPECT_EQ(browser->ProgressLoad()->maximum(), 100);

    struct Seen {
        bool label = false;
        bool bar = false;
    } atStart;
    QObject::connect(engineView(browser)->page(), &QWebEnginePage::loadingChanged, browser,
                     [&](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                             atStart = {browser->LabelURL()->isVisible(), browser->ProgressLoad()->isVisible()};
                     });
    ASSERT_TRUE(show(QStringLiteral("a.html"), QStringLiteral("Page A")));
    EXPECT_TRUE(atStart.label);
    EXPECT_TRUE(atStart.bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->ProgressLoad()->isVisible(); }, 10000));
    EXPECT_FALSE(browser->LabelURL()->isVisible());
    EXPECT_EQ(browser->ProgressLoad()->value(), 100);
    EXPECT_EQ(browser->LabelURL()->text(), pages.url("a.html"));

    // The bar along the bottom, the page above it.
    const int barTop = browser->height() - WebBrowserView::kBottomHeight;
    EXPECT_EQ(browser->BottomHeaderView1()->geometry(), QRect(0, barTop, 800, WebBrowserView::kBottomHeight));
    EXPECT_EQ(browser->webView()->geometry(), QRect(0, 0, 800, barTop));
    browser->resize(640, 480);
    EXPECT_EQ(browser->BottomHeaderView1()->geometry(), QRect(0, 480 - WebBrowserView::kBottomHeight, 640, WebBrowserView::kBottomHeight));
    EXPECT_EQ(browser->ProgressLoad()->geometry().right(), 640 - 8 - 1);
    const QImage picture = browser->grab().toImage();
    saveScreenshot(picture, QStringLiteral("web-browser-view"));
    EXPECT_TRUE(nearColour(picture.pixel(320, 480 - WebBrowserView::kBottomHeight), qRgb(208, 208, 208), 4));
    EXPECT_TRUE(nearColour(picture.pixel(320, 480 - 3), qRgb(239, 239, 239), 4));
}

TEST_F(WebBrowserViewTest, OnlyWebPagesLoadInPlaceAndMailGoesToTheSystem)
{
    pages.put(QStringLiteral("b.html"), titledPage("Page B"));
    pages.put(QStringLiteral("a.html"),
              titledPage("Page A", linkBlock("blank", "b.html", 60, "#ff0000", "_blank")
                                       + linkBlock("file", "file:///etc/passwd", 100, "#00ff00")
                                       + linkBlock("data", "data:text/html,<title>Data</title>", 140, "#0000ff")
                                       + linkBlock("script", "javascript:document.title='Script'", 180, "#ffff00")
                                       + linkBlock("mail", "mailto:someone@example.org", 220, "#ff00ff")));
    ASSERT_TRUE(show(QStringLiteral("a.html"), QStringLiteral("Page A")));

    // Links that may not load leave the page as it was.
    struct Row {
        const char* why;
        QPoint at;
        QRgb colour;
    };
    const Row rows[] = {
        {"file:", QPoint(60, 115), qRgb(0, 255, 0)},
        {"data:", QPoint(60, 155), qRgb(0, 0, 255)},
        {"javascript:", QPoint(60, 195), qRgb(255, 255, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(clickPainted(browser, r.at, r.colour));
        waitOut(300);                                    // the engine refuses such a link without a word
        EXPECT_TRUE(browser->url().toString().endsWith(QStringLiteral("a.html")));
        EXPECT_EQ(browser->title(), QStringLiteral("Page A"));
        EXPECT_EQ(browser->history().size(), 1);
    }

    // mailto: with no host's handler, the system's mail client.
    ASSERT_TRUE(clickPainted(browser, QPoint(60, 235), qRgb(255, 0, 255)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))}));
    EXPECT_TRUE(browser->url().toString().endsWith(QStringLiteral("a.html")));

    // A host's handler takes every other address instead; none loads.
    QStringList cancelled;
    browser->urlNonStandardCancelLoadHandler = [&](const QString& url) { cancelled.append(url); };
    const QStringList others{QStringLiteral("file:///etc/passwd"), QStringLiteral("data:text/html,x"),
                             QStringLiteral("javascript:alert(1)"), QStringLiteral("ftp://127.0.0.1/x"),
                             QStringLiteral("about:blank"), QStringLiteral("mailto:someone@example.org")};
    for (const QString& address : others)
        EXPECT_FALSE(browser->displayURL(address)) << qPrintable(address);
    EXPECT_EQ(cancelled, others);
    EXPECT_EQ(opened.size(), 1) << "the host answered the mail address";

    // A page that asks for a new window loads in this one; capitals are http.
    ASSERT_TRUE(clickPainted(browser, QPoint(60, 75), qRgb(255, 0, 0)));
    ASSERT_TRUE(waitForTitle(QStringLiteral("b.html"), QStringLiteral("Page B")));
    EXPECT_EQ(labels(browser->history()), (QStringList{"Page A", "Page B"}));
    QString shouted = pages.url("a.html");
    shouted.replace(QStringLiteral("http:"), QStringLiteral("HTTP:"));
    EXPECT_TRUE(browser->displayURL(shouted));
    ASSERT_TRUE(waitForTitle(QStringLiteral("a.html"), QStringLiteral("Page A")));
}

TEST_F(WebBrowserViewTest, DisguisedScriptAndAboutLinksLeaveThePageAsItWas)
{
    // Each link would retitle the page if it ran; an about: link would put
    // the engine's blocked page in its place.
    struct Row {
        const char* why;
        QByteArray href;
    };
    const Row rows[] = {
        {"a tab entity inside the scheme", "java&#x09;script:document.title=&quot;Ran&quot;"},
        {"a line break inside the scheme", "java\nscript:document.title=&quot;Ran&quot;"},
        {"a carriage return and a new-line entity", "jav\r&#x0A;ascript:document.title=&quot;Ran&quot;"},
        {"capitals after controls and spaces", "&#x01; \t JaVaScRiPt:document.title=&quot;Ran&quot;"},
        {"about:blank", "about:blank"},
        {"another about: page in capitals", "ABOUT:config"},
        {"about: split by a tab", "ab&#x09;out:blank"},
    };
    const char* const colours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff", "#808000"};
    QByteArray body;
    int top = 60;
    for (std::size_t i = 0; i < std::size(rows); ++i, top += 40)
        body += linkBlock(QByteArray("l" + QByteArray::number(int(i))).constData(), rows[i].href, top, colours[i]);
    pages.put(QStringLiteral("a.html"), titledPage("Page A", body));
    ASSERT_TRUE(show(QStringLiteral("a.html"), QStringLiteral("Page A")));

    top = 60;
    for (std::size_t i = 0; i < std::size(rows); ++i, top += 40) {
        SCOPED_TRACE(rows[i].why);
        const QColor colour(QLatin1String(colours[i]));
        ASSERT_TRUE(clickPainted(browser, QPoint(60, top + 15), colour.rgb()));
        waitOut(400);                                    // the engine refuses such a link without a word
        EXPECT_TRUE(browser->url().toString().endsWith(QStringLiteral("a.html"))) << qPrintable(browser->url().toString());
        EXPECT_EQ(browser->title(), QStringLiteral("Page A"));
        // The page is still drawn: its link is where it was.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return nearColour(browser->webView()->grab().toImage().pixel(QPoint(60, top + 15)), colour.rgb(), 10); },
            5000));
        // A link that got through: the next row starts from the page again.
        if (browser->title() != QStringLiteral("Page A") || !browser->url().toString().endsWith(QStringLiteral("a.html"))) {
            ASSERT_TRUE(show(QStringLiteral("a.html"), QStringLiteral("Page A")));
        }
    }
    EXPECT_EQ(browser->history().size(), 1);
}

TEST_F(WebBrowserViewTest, AFirstLoadErrorIsShownOnceAndThePaneStays)
{
    // A port nothing listens on any more.
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    EXPECT_TRUE(browser->displayURL(QStringLiteral("http://127.0.0.1:%1/none.html").arg(closed)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer->alerts.isEmpty(); }, 20000));
    EXPECT_TRUE(browser->isVisible());
    // In words, never the engine's code.
    EXPECT_EQ(answerer->alerts.first().message, QStringLiteral("The page could not be loaded."));
    EXPECT_EQ(answerer->alerts.first().explanation, QStringLiteral("The server refused the connection."));
    EXPECT_TRUE(answerer->alerts.first().window.isNull()) << "modal for the application";

    // A second error: not shown again; nothing recorded for either.
    bool failed = false;
    QObject::connect(browser.data(), &WebBrowserView::loadFinished, browser, [&](bool ok) { failed = failed || !ok; });
    EXPECT_TRUE(browser->displayURL(QStringLiteral("http://127.0.0.1:%1/other.html").arg(closed)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed; }, 20000));
    deliverQueued();                                     // an alert for it would be queued by now
    EXPECT_EQ(answerer->alerts.size(), 1);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(browser->history().isEmpty());

    // The pane goes on showing pages.
    pages.put(QStringLiteral("a.html"), titledPage("Page A"));
    ASSERT_TRUE(show(QStringLiteral("a.html"), QStringLiteral("Page A")));
    EXPECT_EQ(browser->history().size(), 1);
}

// The engine's failures as a person reads them: by the error's name where
// the engine gives one, else by its number; no code is ever the words.
TEST(WebBrowserViewFailures, AreToldInWords)
{
    struct Row {
        int code;
        const char* engine;
        const char* words;
    };
    const Row rows[] = {
        {-105, "net::ERR_NAME_NOT_RESOLVED", "The server's name could not be found."},
        {-105, "", "The server's name could not be found."},
        {-102, "net::ERR_CONNECTION_REFUSED", "The server refused the connection."},
        {-118, "net::ERR_CONNECTION_TIMED_OUT", "The server did not answer in time."},
        {-106, "net::ERR_INTERNET_DISCONNECTED", "The network could not be reached."},
        {-101, "net::ERR_CONNECTION_RESET", "The connection to the server was lost."},
        {-310, "net::ERR_TOO_MANY_REDIRECTS", "The page was redirected too many times."},
        {-312, "net::ERR_UNSAFE_PORT", "The address names a port that web pages may not use."},
        {-202, "net::ERR_CERT_AUTHORITY_INVALID", "The server's certificate could not be trusted."},
        {-201, "", "The server's certificate could not be trusted."},
        {-107, "net::ERR_SSL_PROTOCOL_ERROR", "A secure connection to the server could not be made."},
        {-102, "net::ERR_NAME_NOT_RESOLVED", "The server's name could not be found."},   // the name wins
        {-3, "net::ERR_ABORTED", ""},
        {0, "", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WebBrowserView::loadFailureReason(r.code, QString::fromLatin1(r.engine)), QString::fromLatin1(r.words))
            << r.code << " " << r.engine;
}

TEST_F(WebBrowserViewTest, EditCommandsActOnThePage)
{
    pages.put(QStringLiteral("f.html"), titledPage("Form", "<input id='field' value='hello world'>"));
    ASSERT_TRUE(show(QStringLiteral("f.html"), QStringLiteral("Form")));
    const MenuHandlers& handlers = browser->menuHandlers();
    for (const char* name : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"})
        EXPECT_TRUE(handlers.binds(QLatin1String(name))) << name;

    evaluateInPage(browser, QStringLiteral("document.getElementById('field').focus()"));
    browser->webView()->setFocus();
    EXPECT_TRUE(handlers.run(QStringLiteral("EditSelectAll")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return evaluateInPage(browser, QStringLiteral("String(document.getElementById('field').selectionEnd)")) == QStringLiteral("11");
    }, 10000));
    EXPECT_TRUE(handlers.run(QStringLiteral("EditClear")));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return evaluateInPage(browser, QStringLiteral("document.getElementById('field').value")).isEmpty();
    }, 10000));
}

// Without the web engine's module the pane says why in the page's place,
// reports it once as it is made, and its addresses, moves and commands load
// nothing and record nothing; another scheme is still handed over.
TEST(WebBrowserViewWithoutEngine, SaysWhyAndLoadsNothing)
{
    ScopedErrorRecorder recorder;
    QList<QUrl> opened;
    UrlOpener::testOnlySetOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    {
        WebBrowserView browser(nullptr, nullptr);
        browser.resize(800, 600);
        browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
        ASSERT_EQ(recorder.reports().size(), 1);
        EXPECT_EQ(recorder.reports().first().message, QStringLiteral("Web pages cannot be shown."));
        auto* missing = qobject_cast<QLabel*>(browser.webView());
        ASSERT_TRUE(missing);
        EXPECT_TRUE(missing->text().startsWith(QLatin1String("Web pages cannot be shown.")));
        EXPECT_EQ(missing->geometry(), QRect(0, 0, 800, 600 - WebBrowserView::kBottomHeight));

        EXPECT_TRUE(browser.displayURL(QStringLiteral("http://127.0.0.1:9/a.html")));
        EXPECT_FALSE(browser.displayURL(QStringLiteral("mailto:someone@example.org")));
        EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))}));
        browser.nextPage();
        browser.previousPage();
        for (const char* name : {"EditCopy", "EditCut", "EditPaste", "EditSelectAll", "EditClear"})
            EXPECT_TRUE(browser.menuHandlers().run(QLatin1String(name))) << name;
        waitOut(100);                                    // a load would have begun by now
        EXPECT_TRUE(browser.url().isEmpty());
        EXPECT_TRUE(browser.title().isEmpty());
        EXPECT_TRUE(browser.history().isEmpty());
        EXPECT_EQ(browser.navCapabilities(), 0);
    }
    UrlOpener::testOnlySetOpener(nullptr);
    EXPECT_EQ(recorder.reports().size(), 1);
}
