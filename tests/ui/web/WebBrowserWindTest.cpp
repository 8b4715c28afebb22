// The web browser window: its frame and toolbar, the history menu and the
// navigation buttons, the letter keys (and the page's own use of them),
// closing and activation, on pages served from 127.0.0.1.
#include "WebPageTestSupport.h"

#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/shared/BrowserWindow.h"
#include "ui/shared/ToolbarReader.h"
#include "ui/web/WebBrowserWind.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

// Which of the four navigation buttons are enabled, as "FPNL" with "-" for
// a disabled one.
QString navButtons(const WebBrowserWind* window)
{
    // The letters always stand in the order of the table below, so "FP--" reads as first and
    // previous enabled, next and last disabled.
    QString shown;
    const ToolbarReader* toolbar = window->ToolbarWebBrowsing();
    const struct {
        const char* name;
        QChar letter;
    } buttons[] = {{"ToolItemFirstPage", u'F'}, {"ToolItemPrevPage", u'P'}, {"ToolItemNextPage", u'N'}, {"ToolItemLastPage", u'L'}};
    for (const auto& button : buttons) {
        const QAction* item = toolbar->itemNamed(QLatin1String(button.name));
        // An item the toolbar doesn't find also gives "-", so a renamed button reads as a disabled
        // one.
        shown.append(item && item->isEnabled() ? button.letter : QChar(u'-'));
    }
    return shown;
}

QStringList menuTitles(const WebBrowserWind* window)
{
    QStringList titles;
    // A window with no menu yet gives an empty list, the same as a menu with no entries.
    if (const QMenu* menu = window->historyMenu())
        for (const QAction* item : menu->actions())
            titles.append(item->text());
    return titles;
}

// Where key events for the page go.
QWidget* pageInput(WebBrowserView* browser)
{
    // The engine's view takes its input through an inner widget set as its focus proxy. It is
    // looked up on every call, so a test keeps no pointer to a widget the engine may replace.
    QWidget* view = browser->webView();
    return view->focusProxy() ? view->focusProxy() : view;
}

} // namespace

// Each test gets its own pages and at most one live window, which TearDown deletes while the pages
// and the recording shell still exist. The window pointer is a QPointer, so a window that closed
// and deleted itself reads as null and deleting it again does nothing.
class WebBrowserWindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pages.isListening());
        // The input field sits 200 pixels down at the left edge, so the tests' click at (400, 500)
        // lands on the bare body and leaves the field unfocused.
        for (const char* name : {"a", "b", "c"})
            pages.put(QString::fromLatin1(name) + QStringLiteral(".html"),
                      titledPage("Page " + QByteArray(name).toUpper(),
                                 "<input id='field' style='position:absolute;left:10px;top:200px;width:200px'>"));
    }
    void TearDown() override { delete window.data(); }
    // A window on a.html, B and C shown in turn.
    void visitThree()
    {
        // Each page's title is awaited before the next address is given. Without that a new load
        // could cut off the one before it, and the history would lack an entry.
        window = WebBrowserWind::create(pages.url("a.html"));
        ASSERT_TRUE(window);
        window->show();
        WebBrowserView* view = window->WebBrowserView1();
        ASSERT_TRUE(waitForPage(view, QStringLiteral("a.html"), QStringLiteral("Page A")));
        ASSERT_TRUE(window->displayURL(pages.url("b.html")));
        ASSERT_TRUE(waitForPage(view, QStringLiteral("b.html"), QStringLiteral("Page B")));
        ASSERT_TRUE(window->displayURL(pages.url("c.html")));
        ASSERT_TRUE(waitForPage(view, QStringLiteral("c.html"), QStringLiteral("Page C")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("Page C"); }, 10000));
    }
    bool waitForShown(const char* name, const char* title)
    {
        // The view's title and the window's title are awaited separately, because the page may be
        // ready in the view before the window has taken over its title.
        const QString expected = QString::fromLatin1(title);
        return waitForPage(window->WebBrowserView1(), QString::fromLatin1(name), expected)
            && QTest::qWaitFor([&] { return window->windowTitle() == expected; }, 10000);
    }

    // Made before any window, so even the first activation is recorded.
    RecordingShell shell;
    PageFolder pages;
    QPointer<WebBrowserWind> window;
};

TEST_F(WebBrowserWindTest, FrameToolbarAndFirstTitle)
{
    // A refused address must leave nothing behind: after both calls there is still no frontmost
    // window.
    EXPECT_EQ(WebBrowserWind::create(QString()), nullptr) << "no address, no window";
    EXPECT_EQ(WebBrowserWind::create(QStringLiteral("file:///etc/passwd")), nullptr);
    EXPECT_EQ(WebBrowserWind::frontmost(), nullptr);

    window = WebBrowserWind::create(pages.url("a.html"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Web Browser"));
    EXPECT_EQ(window->centralWidget(), window->WebBrowserView1());
    EXPECT_EQ(window->WebBrowserView1()->size(), QSize(838, 916));
    EXPECT_EQ(window->WebBrowserView1()->minimumSize(), QSize(200, 200));
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(BrowserWindow::is(window));
    // A new window counts as frontmost as soon as it is created, before it is shown.
    EXPECT_EQ(WebBrowserWind::frontmost(), window.data());

    // Each item is written as name/tag, so the lone "/" in the expected list is an item that has
    // neither, between the last-page and history buttons.
    QStringList items;
    for (const QAction* item : window->ToolbarWebBrowsing()->items())
        items.append(item->objectName() + QLatin1Char('/') + item->data().toString());
    EXPECT_EQ(items, (QStringList{"ToolItemFirstPage/go_first", "ToolItemPrevPage/go_prev", "ToolItemNextPage/go_next",
                                  "ToolItemLastPage/go_last", "/", "ToolItemHistory/go_history"}));
    EXPECT_EQ(navButtons(window), QStringLiteral("FPNL")) << "enabled until the first title";
    EXPECT_TRUE(menuTitles(window).isEmpty());

    window->show();
    ASSERT_TRUE(waitForShown("a.html", "Page A"));
    // With a single page in the history there is nowhere to move, so the first title turns all
    // four buttons off.
    EXPECT_EQ(navButtons(window), QStringLiteral("----"));
    window->resize(500, 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->WebBrowserView1()->width() == 500; }, 5000));
    EXPECT_EQ(window->WebBrowserView1()->width(), 500);
    saveScreenshot(window, QStringLiteral("web-browser-window"));
}

// A page's title is data: an "&" in it (or in an address's query) is shown,
// never taken for an access key.
TEST_F(WebBrowserWindTest, TheHistoryMenuShowsAPageTitleAsWritten)
{
    // The entities decode to the title "Tom & Jerry && Co", with one single and one double
    // ampersand.
    pages.put(QStringLiteral("amp.html"), titledPage("Tom &amp; Jerry &amp;&amp; Co"));
    window = WebBrowserWind::create(pages.url("amp.html"));
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(waitForShown("amp.html", "Tom & Jerry && Co"));
    // iconText() drops a single "&" and turns "&&" into "&". A title put in the menu unescaped
    // would come back as "Tom  Jerry & Co"; only one with every "&" doubled comes back whole.
    const auto shown = [&] {
        QStringList texts;
        if (const QMenu* menu = window->historyMenu())
            for (const QAction* item : menu->actions())
                texts.append(item->iconText());      // the text without its access-key marks
        return texts;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == QStringList{"Tom & Jerry && Co"}; }, 10000))
        << shown().join(u'|').toStdString();
}

TEST_F(WebBrowserWindTest, HistoryMenuAndButtonsFollowThePages)
{
    visitThree();
    EXPECT_EQ(menuTitles(window), (QStringList{"Page A", "Page B", "Page C"}));
    // Page C is the last of three, so only the moves backwards are open.
    EXPECT_EQ(navButtons(window), QStringLiteral("FP--"));
    QAction* history = window->ToolbarWebBrowsing()->itemNamed(QStringLiteral("ToolItemHistory"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->menu(), window->historyMenu());
    EXPECT_TRUE(history->isEnabled());

    // Choosing B loads B; B is known, so the menu stays the one it was.
    QMenu* menu = window->historyMenu();
    menu->actions().at(1)->trigger();
    ASSERT_TRUE(waitForShown("b.html", "Page B"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navButtons(window) == QStringLiteral("FPNL"); }, 10000));
    EXPECT_EQ(window->historyMenu(), menu);

    // The toolbar's buttons move as their tags say.
    struct Row {
        const char* button;
        const char* page;
        const char* title;
        const char* buttons;
    };
    // The rows build on each other, starting from B. The engine has by then loaded A, B, C, B; the
    // first two rows add A and C. Back from C is therefore A, not its neighbour B in the menu, and
    // forward from there is C again.
    const Row rows[] = {
        {"ToolItemFirstPage", "a.html", "Page A", "--NL"},
        {"ToolItemLastPage", "c.html", "Page C", "FP--"},
        {"ToolItemPrevPage", "a.html", "Page A", "--NL"}, // the engine's own back list
        {"ToolItemNextPage", "c.html", "Page C", "FP--"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        window->ToolbarWebBrowsing()->itemNamed(QLatin1String(r.button))->trigger();
        ASSERT_TRUE(waitForShown(r.page, r.title));
        // The wait also readies the next row: a disabled action ignores trigger(), so its button
        // must be enabled by then.
        EXPECT_TRUE(QTest::qWaitFor([&] { return navButtons(window) == QLatin1String(r.buttons); }, 10000))
            << qPrintable(navButtons(window));
    }
    EXPECT_TRUE(history->isEnabled());
    saveScreenshot(window, QStringLiteral("web-browser-window-history"));
}

TEST_F(WebBrowserWindTest, LetterKeysNavigateOnlyWhenThePageLeavesThem)
{
    visitThree();
    WebBrowserView* view = window->WebBrowserView1();
    // A widget can hold the keyboard focus only in the active window, which the focus check below
    // relies on.
    window->activateWindow();
    // Focus in the page's body.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->webView()->grab().toImage().isNull(); }, 10000));
    QTest::mouseClick(pageInput(view), Qt::LeftButton, Qt::NoModifier, QPoint(400, 500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageInput(view)->hasFocus(); }, 10000));

    struct Row {
        char key;
        const char* page;
        const char* title;
    };
    // Starting on C, the keys go first, last, back and forward. 'w' must reach A, where a single
    // step back would give B. The capital 'Z' shows that a capital letter works too.
    const Row rows[] = {{'w', "a.html", "Page A"}, {'Z', "c.html", "Page C"}, {'a', "a.html", "Page A"},
                        {'d', "c.html", "Page C"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        // The spy is set up before the key is sent, so a load that finishes before the title check
        // returns is still counted.
        QSignalSpy loaded(engineView(view)->page(), &QWebEnginePage::loadFinished);
        QTest::keyClick(pageInput(view), r.key);
        ASSERT_TRUE(waitForShown(r.page, r.title));
        ASSERT_TRUE(!loaded.isEmpty() || loaded.wait(10000)) << "the page is loaded whole before the next key";
    }

    // Typed into a field, the letters stay there.
    evaluateInPage(view, QStringLiteral("document.getElementById('field').focus()"));
    // The text holds all four navigation letters. The page shown is C, so a leaked 'w' would move
    // to A and show up in the checks below.
    QTest::keyClicks(pageInput(view), QStringLiteral("wadz"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return evaluateInPage(view, QStringLiteral("document.getElementById('field').value")) == QStringLiteral("wadz");
    }, 10000));
    waitOut(300);                                        // a letter the page gave back would have moved by now
    EXPECT_TRUE(view->url().toString().endsWith(QStringLiteral("c.html")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Page C"));
}

TEST_F(WebBrowserWindTest, ActivationAndCtrlWArePosted)
{
    window = WebBrowserWind::create(pages.url("a.html"));
    ASSERT_TRUE(window);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.names().contains(QStringLiteral("windfront")); }, 10000));
    // The window's own activation must be the very first post, with the window as its sender.
    EXPECT_EQ(shell.posts.first().sender.value<QObject*>(), window.data());
    ASSERT_TRUE(waitForShown("a.html", "Page A"));

    // Ctrl+W from the page closes the window, which tells it once.
    QTest::mouseClick(pageInput(window->WebBrowserView1()), Qt::LeftButton, Qt::NoModifier, QPoint(400, 500));
    // The key goes to the page's input widget, not to the window, so the shortcut has to work
    // while the page has the focus.
    QTest::keyClick(pageInput(window->WebBrowserView1()), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.names().contains(QStringLiteral("windclosed")); }, 10000));
    EXPECT_EQ(shell.names().count(QStringLiteral("windclosed")), 1);
    // The QPointer turns null once the window is destroyed, so a match with the sender also shows
    // that deletion comes after the post.
    EXPECT_EQ(shell.posts.last().sender.value<QObject*>(), window.data()) << "sent while the window still exists";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000)) << "deleted after closing";
    EXPECT_EQ(WebBrowserWind::frontmost(), nullptr);
}
