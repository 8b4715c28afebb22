// The HTML pane on the real web engine (offscreen): a crafted book whose
// pages try to run, to reach a server on 127.0.0.1 and to read outside the
// book; what the reader sees of its styles, pictures and fragments (pixels
// of the grabbed view); its links; the reader's letter keys with the page
// focused; and grabs of the pane for a person to look at.
#include "support/PictureBytes.h"
#include "support/ScreenshotSupport.h"
#include "ui/reader/HTMLBookFixtures.h"
#include "ui/reader/ReaderTestSupport.h"

#include "ebook/viewer/ZNTEBookViewer.h"
#include "http/FolderServer.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/reader/BookWebView.h"
#include "ui/reader/HTMLBasedBookViewer.h"
#include "ui/reader/HTMLContentsList.h"
#include "ui/shared/UrlOpener.h"

#include <QClipboard>
#include <QMenu>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

using namespace ReaderTest;
using namespace HTMLBookFixtures;

namespace {

// A folder server on 127.0.0.1 that counts what it is asked.
class CountingServer final : public HTTP::FolderServer {
public:
    using FolderServer::FolderServer;
    std::atomic<int> requests{0};

protected:
    std::shared_ptr<HTTP::Response> handleRequest(const std::shared_ptr<HTTP::Request>& request) override
    {
        ++requests;
        return FolderServer::handleRequest(request);
    }
};

// The engine's zygotes: processes this one started whose command line
// names them so (the pages' processes they fork are theirs, not ours).
int zygotesStartedHere()
{
    int found = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after.at(1).toLongLong() == QCoreApplication::applicationPid()
            && command.readAll().split('\0').contains("--type=zygote"))
            ++found;
    }
    return found;
}

constexpr QRgb kGreen = 0xff00ff00;   // the style sheet's box
constexpr QRgb kBlue = 0xff0000ff;    // the picture
constexpr QRgb kYellow = 0xffffff00;  // the second chapter's fragment
constexpr QRgb kLinkGrey = 0xffeeeeee; // a link's block

// A link as a block at a known place.
QByteArray link(const char* id, const QByteArray& href, int top, const char* target = nullptr)
{
    return "<a id=\"" + QByteArray(id) + "\" href=\"" + href + "\"" + (target ? QByteArray(" target=\"" + QByteArray(target) + "\"") : QByteArray())
           + " style=\"position:absolute;left:200px;top:" + QByteArray::number(top)
           + "px;width:100px;height:20px;display:block;background:#eeeeee\">" + id + "</a>";
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        const QString www = mDir.filePath(QStringLiteral("www"));
        writeFile(www + QStringLiteral("/remote.png"), QByteArray(10, 'x'));
        writeFile(www + QStringLiteral("/index.html"), "<html><body>remote</body></html>");
        mServer = std::make_unique<CountingServer>(www);
        mServer->setPort(0);
        ASSERT_TRUE(mServer->listen());
        mRemote = QStringLiteral("http://127.0.0.1:%1").arg(mServer->serverPort()).toUtf8();
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            mOpened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        UrlOpener::testOnlySetOpener(nullptr);
        delete mPane.data();
        for (BookReaderWind* w : readerWindows())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mServer.reset();
    }

    // The crafted book: a first chapter that tries everything, a second with
    // a fragment far down, a third.
    QString craftedBook()
    {
        const QByteArray remote = mRemote;
        const QByteArray hostile =
            "<meta http-equiv=\"refresh\" content=\"0;url=" + remote + "/index.html\"/>"
            "<link rel=\"stylesheet\" href=\"" + remote + "/remote.css\"/>"
            "<style>@font-face{font-family:F;src:url(" + remote + "/f.ttf)} p{font-family:F}</style>";
        const QByteArray body =
            "<div id=\"box\" style=\"position:absolute;left:0;top:0\"></div>"
            "<img src=\"../Images/pic.png\" style=\"position:absolute;left:0;top:120px;width:60px;height:60px\"/>"
            "<img src=\"" + remote + "/remote.png\"/>"
            "<iframe src=\"" + remote + "/index.html\" style=\"position:absolute;left:400px;top:0\"></iframe>"
            "<img src=\"file:///etc/hostname\"/><img src=\"../../../../../../etc/hostname\"/>"
            "<img src=\"%2e%2e/%2e%2e/%2e%2e/etc/hostname\"/><img src=\"planted.png\"/>"
            "<script>document.body.style.background='red';document.getElementById('box').style.background='red'</script>"
            + link("https", "https://example.org/page", 200) + link("mail", "mailto:reader@example.org", 230)
            + link("js", "javascript:document.body.style.background='red'", 260) + link("data", "data:text/html,x", 290)
            + link("file", "file:///etc/hostname", 320) + link("blank", "ch2.xhtml", 350, "_blank")
            + link("up", "../../../../../../etc/passwd", 380);
        QByteArray chapter1 = page("One", body, "../Styles/style.css");
        chapter1.replace("</head>", QByteArray(hostile + "</head>"));
        const Entries files = {
            {QStringLiteral("Text/ch1.xhtml"), chapter1},
            {QStringLiteral("Text/ch2.xhtml"),
             page("Two", "<div style=\"height:3000px;background:#ffffff\">two</div>"
                         "<div id=\"s2\" style=\"height:2000px;background:#ffff00\">s2</div>")},
            {QStringLiteral("Text/ch3.xhtml"), page("Three", "<p>three</p>")},
            {QStringLiteral("Styles/style.css"), "body{margin:0;background:#ffffff} #box{width:100px;height:100px;background:#00ff00}"},
            {QStringLiteral("Images/pic.png"), pngOf(8, 8, Qt::blue)},
        };
        const QByteArray map = navPoint("One", "Text/ch1.xhtml")
                               + navPoint("Two", "Text/ch2.xhtml", navPoint("Down there", "Text/ch2.xhtml#s2"))
                               + navPoint("Three", "Text/ch3.xhtml") + navPoint("Escape", "../../../etc/passwd");
        return writeZip(mDir.filePath(QStringLiteral("Crafted.epub")),
                        epub(QStringLiteral("Crafted"), files,
                             {"Text/ch1.xhtml", "Text/ch2.xhtml", "Text/ch3.xhtml"}, map));
    }

    // A shown pane of 800 x 600 on record, its book loaded.
    HTMLBasedBookViewer* openPane(const ZNTEBookLib::ZNTEBookRef& record)
    {
        mPane = new HTMLBasedBookViewer();
        mPane->resize(800, 600);
        mPane->show();
        bool loaded = false;
        mPane->loadedHandler = [&loaded] { loaded = true; };
        mPane->setBook(record);
        EXPECT_TRUE(spinUntil([&] { return loaded; }, 120'000));
        mPane->loadedHandler = nullptr;
        return mPane;
    }
    // The same, page 1 of the crafted book loaded.
    HTMLBasedBookViewer* showPane(const ZNTEBookLib::ZNTEBookRef& record)
    {
        openPane(record);
        EXPECT_TRUE(waitForPage(QStringLiteral("ch1.xhtml")) || record->classname() != QLatin1String("ZNTEBookEPUB"));
        return mPane;
    }

    // The engine's view of the pane, once the engine has come (at once when
    // it had started before the pane).
    QWebEngineView* view() const
    {
        auto* page = dynamic_cast<BookWebView*>(mPane->PageViewer());
        spinUntil([page] { return !page->isAwaitingEngine(); }, 60'000);
        return qobject_cast<QWebEngineView*>(page->engineView());
    }

    bool waitForPage(const QString& ending)
    {
        return spinUntil([&] { return view()->url().path().endsWith(ending); }, 30'000);
    }

    // The view's pixel at p once it is painted as wanted (or the last seen).
    QRgb pixelAt(QPoint p, const std::function<bool(QRgb)>& wanted)
    {
        QRgb seen = 0;
        spinUntil(
            [&] {
                seen = view()->grab().toImage().pixel(p);
                return wanted(seen);
            },
            10'000);
        return seen;
    }

    void click(QPoint at)
    {
        QWidget* target = view()->focusProxy() ? view()->focusProxy() : view();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    QTemporaryDir mDir;
    std::unique_ptr<CountingServer> mServer;
    QByteArray mRemote;
    QList<QUrl> mOpened;
    QPointer<HTMLBasedBookViewer> mPane;
};

} // namespace

// The first chapter shows its own styles and pictures, and nothing of it
// runs or reaches the server; its links go where they may.
TEST_F(EngineTest, NothingOfABookRunsOrLeaves)
{
    const auto record = ReaderBook::of(recordOf(craftedBook())).record;
    showPane(record);
    // The style sheet from ../Styles and the picture from ../Images show; the script did not run.
    EXPECT_EQ(pixelAt({50, 50}, [](QRgb c) { return c == kGreen; }), kGreen);
    EXPECT_EQ(pixelAt({30, 150}, [](QRgb c) { return c == kBlue; }), kBlue);
    EXPECT_NE(view()->grab().toImage().pixel(150, 500) & 0xffffff, 0xff0000u);
    waitOut(1500);                                       // a refresh of 0 s would have left by now
    EXPECT_TRUE(view()->url().path().endsWith(QLatin1String("ch1.xhtml")));
    EXPECT_EQ(mServer->requests.load(), 0) << "picture, style sheet, font, frame and refresh stay home";

    struct Row {
        const char* link;
        int top;
        const char* opened;      // what reaches the system; none: nothing
    };
    const Row rows[] = {
        {"https", 200, "https://example.org/page"}, {"mail", 230, "mailto:reader@example.org"},
        {"js", 260, nullptr},   {"data", 290, nullptr}, {"file", 320, nullptr}, {"up", 380, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.link);
        mOpened.clear();
        click({250, r.top + 10});
        if (r.opened) {
            EXPECT_TRUE(spinUntil([&] { return !mOpened.isEmpty(); }, 10'000));
            EXPECT_EQ(mOpened.value(0), QUrl(QLatin1String(r.opened)));
        } else {
            waitOut(500);                                // the engine refuses such a link without a word
            EXPECT_TRUE(mOpened.isEmpty());
        }
        EXPECT_TRUE(view()->url().path().endsWith(QLatin1String("ch1.xhtml"))) << view()->url().toString().toStdString();
        EXPECT_EQ(mPane->renderedPageNumber(), 1u);
        EXPECT_NE(view()->grab().toImage().pixel(150, 500) & 0xffffff, 0xff0000u);
    }
    // A link for a new window opens here, and its page becomes current.
    click({250, 360});
    EXPECT_TRUE(waitForPage(QStringLiteral("ch2.xhtml")));
    EXPECT_EQ(mPane->renderedPageNumber(), 2u);
    EXPECT_EQ(mServer->requests.load(), 0);
}

// An HTML folder book on the engine: its page with its own style sheet and
// picture, none of its script, nothing fetched from the server nor from a
// file beside the book's folder; its link to its next page followed.
TEST_F(EngineTest, AnHtmlFolderBookShowsItselfAndNothingLeavesIt)
{
    const QString folder = mDir.filePath(QStringLiteral("Site"));
    writeFile(mDir.filePath(QStringLiteral("beside.png")), pngOf(8, 8, Qt::red));
    const QByteArray remote = mRemote;
    QByteArray first = page("One",
                            "<div id=\"box\" style=\"position:absolute;left:0;top:0\"></div>"
                            "<img src=\"img/pic.png\" style=\"position:absolute;left:0;top:120px;width:60px;height:60px\"/>"
                            "<img src=\"../beside.png\" style=\"position:absolute;left:100px;top:120px;width:60px;height:60px\"/>"
                            "<img src=\"" + remote + "/remote.png\"/>"
                            "<iframe src=\"" + remote + "/index.html\" style=\"position:absolute;left:400px;top:0\"></iframe>"
                            "<script>document.body.style.background='red';document.getElementById('box').style.background='red'</script>"
                            + link("next", "two.html", 260) + link("up", "../beside.png", 300),
                            "css/style.css");
    first.replace("</head>", QByteArray("<link rel=\"stylesheet\" href=\"" + remote + "/remote.css\"/></head>"));
    writeFile(folder + QStringLiteral("/index.html"), first);
    writeFile(folder + QStringLiteral("/two.html"), page("Two", "<div style=\"height:2000px;background:#ffff00\">two</div>"));
    writeFile(folder + QStringLiteral("/css/style.css"), "body{margin:0;background:#ffffff} #box{width:100px;height:100px;background:#00ff00}");
    writeFile(folder + QStringLiteral("/img/pic.png"), pngOf(8, 8, Qt::blue));

    const auto record = ReaderBook::of(recordOf(folder)).record;
    ASSERT_EQ(record->classname(), QStringLiteral("ZNTEBookHTML"));
    openPane(record);
    ASSERT_TRUE(waitForPage(QStringLiteral("index.html")));
    EXPECT_EQ(pixelAt({50, 50}, [](QRgb c) { return c == kGreen; }), kGreen) << "its own style sheet";
    EXPECT_EQ(pixelAt({30, 150}, [](QRgb c) { return c == kBlue; }), kBlue) << "its own picture";
    const QImage shown = view()->grab().toImage();
    saveScreenshot(shown, QStringLiteral("reader-html-folder"));
    EXPECT_NE(shown.pixel(130, 150) & 0xffffff, 0xff0000u) << "a file beside the book is not served";
    EXPECT_NE(shown.pixel(150, 500) & 0xffffff, 0xff0000u) << "the script did not run";
    EXPECT_EQ(mServer->requests.load(), 0) << "picture, style sheet and frame stay home";

    click({250, 310});                               // out of the book: nothing
    waitOut(500);                                    // the engine refuses such a link without a word
    EXPECT_TRUE(view()->url().path().endsWith(QLatin1String("index.html"))) << view()->url().toString().toStdString();
    click({250, 270});
    ASSERT_TRUE(waitForPage(QStringLiteral("two.html")));
    EXPECT_EQ(mPane->renderedPageNumber(), 2u);
    EXPECT_EQ(pixelAt({50, 50}, [](QRgb c) { return c == kYellow; }), kYellow);
    EXPECT_EQ(mServer->requests.load(), 0);
}


// Pages that move by themselves: one that reloads itself at once, and two
// that send the reader to each other, come to rest (nothing more is loaded
// while the reader waits) and let the reader turn the page.
TEST_F(EngineTest, PagesThatRefreshThemselvesComeToRest)
{
    const QString folder = mDir.filePath(QStringLiteral("Site"));
    const auto refreshing = [](const char* title, const char* to, const char* colour) -> QByteArray {
        return QByteArray("<html><head><meta http-equiv=\"refresh\" content=\"0;url=") + to + "\"/><title>" + title
               + "</title></head><body style=\"margin:0;background:" + colour + "\">" + title + "</body></html>";
    };
    writeFile(folder + QStringLiteral("/index.html"), page("One", "<p>one</p>"));
    writeFile(folder + QStringLiteral("/loop.html"), refreshing("Loop", "loop.html", "#00ff00"));
    writeFile(folder + QStringLiteral("/ping.html"), refreshing("Ping", "pong.html", "#0000ff"));
    writeFile(folder + QStringLiteral("/pong.html"), refreshing("Pong", "ping.html", "#ffff00"));
    const auto record = ReaderBook::of(recordOf(folder)).record;
    openPane(record);
    ASSERT_EQ(mPane->listOfPages(), (QStringList{"index.html", "loop.html", "ping.html", "pong.html"}));
    ASSERT_TRUE(waitForPage(QStringLiteral("index.html")));
    // Pages loaded while the reader waits on one, once its own load is done
    // (a refused move begins a load too, which fails).
    // The page's own load may end as failed when a refused move begins before
    // it ends, so any end of a load on the page says it is settled.
    int loaded = 0;
    QString lastSettled;
    QWebEngineView* engineView = view();
    QObject::connect(engineView, &QWebEngineView::loadFinished, mPane, [&, engineView](bool ok) {
        lastSettled = engineView->url().path();
        if (ok)
            ++loaded;
    });
    const auto loadsWhileWaitingOn = [&](const QString& page) {
        EXPECT_TRUE(spinUntil([&] { return lastSettled.endsWith(page); }, 30'000)) << page.toStdString();
        loaded = 0;
        waitOut(1500);                               // a refresh of 0 s comes dozens of times by now
        return loaded;
    };

    ASSERT_TRUE(mPane->renderPage(2));
    ASSERT_TRUE(waitForPage(QStringLiteral("loop.html")));
    EXPECT_EQ(pixelAt({30, 30}, [](QRgb c) { return c == kGreen; }), kGreen);
    EXPECT_EQ(loadsWhileWaitingOn(QStringLiteral("loop.html")), 0) << "a page reloading itself";
    ASSERT_TRUE(mPane->renderPage(1));
    EXPECT_TRUE(waitForPage(QStringLiteral("index.html")));

    ASSERT_TRUE(mPane->renderPage(3));
    EXPECT_TRUE(waitForPage(QStringLiteral("pong.html"))) << "a page's move of its own is followed";
    EXPECT_EQ(pixelAt({30, 30}, [](QRgb c) { return c == kYellow; }), kYellow);
    EXPECT_EQ(loadsWhileWaitingOn(QStringLiteral("pong.html")), 0) << "two pages sending the reader to each other";
    ASSERT_TRUE(mPane->renderPage(1));
    EXPECT_TRUE(waitForPage(QStringLiteral("index.html")));
    EXPECT_EQ(mServer->requests.load(), 0);
}

// Links that ask for a new window, to a page of the book and to the web,
// leave every later page under the pane's filter: a page full of remote
// resources, loaded after them, reaches nothing.
TEST_F(EngineTest, PagesAfterNewWindowLinksStayHome)
{
    // A bare listener: any connection at all counts.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            ++connections;
            socket->close();
            socket->deleteLater();
        }
    });
    const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(listener.serverPort());
    const QByteArray fetching =
        "<link rel=\"stylesheet\" href=\"" + remote + "/late.css\"/>"
        "<link rel=\"prefetch\" href=\"" + remote + "/prefetched.html\"/>"
        "<link rel=\"preload\" as=\"image\" href=\"" + remote + "/preloaded.png\"/>"
        "<style>@font-face{font-family:L;src:url(" + remote + "/late.ttf)} p{font-family:L}</style>";
    QByteArray last = page("Three", "<p>three</p><img src=\"" + remote + "/remote.png\"/>"
                                    "<iframe src=\"" + remote + "/index.html\"></iframe>"
                                    "<div style=\"width:50px;height:50px;background:url(" + remote + "/bg.png)\"></div>");
    last.replace("</head>", QByteArray(fetching + "</head>"));
    const Entries files = {
        {QStringLiteral("Text/ch1.xhtml"), page("One", link("inside", "ch2.xhtml", 260, "_blank"))},
        {QStringLiteral("Text/ch2.xhtml"), page("Two", link("web", remote + "/index.html", 200, "_blank"))},
        {QStringLiteral("Text/ch3.xhtml"), last},
    };
    const QString path = writeZip(mDir.filePath(QStringLiteral("Windows.epub")),
                                  epub(QStringLiteral("Windows"), files,
                                       {"Text/ch1.xhtml", "Text/ch2.xhtml", "Text/ch3.xhtml"}, navPoint("One", "Text/ch1.xhtml")));
    showPane(ReaderBook::of(recordOf(path)).record);
    // The page's text once it shows text holding what.
    const auto shows = [this](const char* what) {
        return spinUntil(
            [&] {
                bool answered = false;
                QString text;
                view()->page()->toPlainText([&](const QString& shown) {
                    text = shown;
                    answered = true;
                });
                spinUntil([&] { return answered; });
                return text.contains(QLatin1String(what));
            },
            10'000);
    };

    // The book's link opens here.
    ASSERT_TRUE(shows("inside"));
    EXPECT_EQ(pixelAt({250, 270}, [](QRgb c) { return c == kLinkGrey; }), kLinkGrey) << "the link is drawn where it is clicked";
    click({250, 270});
    ASSERT_TRUE(waitForPage(QStringLiteral("ch2.xhtml")));
    EXPECT_EQ(mPane->renderedPageNumber(), 2u);
    // The web link goes to the system, and the page stays.
    ASSERT_TRUE(shows("web"));
    EXPECT_EQ(pixelAt({250, 210}, [](QRgb c) { return c == kLinkGrey; }), kLinkGrey) << "the link is drawn where it is clicked";
    click({250, 210});
    EXPECT_TRUE(spinUntil([&] { return !mOpened.isEmpty(); }, 10'000));
    EXPECT_EQ(mOpened.value(0), QUrl(QString::fromUtf8(remote + "/index.html")));
    waitOut(500);                                        // a load in place as well would have begun by now
    EXPECT_TRUE(view()->url().path().endsWith(QLatin1String("ch2.xhtml"))) << view()->url().toString().toStdString();
    EXPECT_TRUE(shows("web")) << "the page is still drawn";
    EXPECT_EQ(mPane->renderedPageNumber(), 2u);

    // A later page of remote resources fetches none of them.
    ASSERT_TRUE(mPane->renderPage(3));
    ASSERT_TRUE(waitForPage(QStringLiteral("ch3.xhtml")));
    waitOut(1500);                                       // a late fetch (a prefetch, a font) would have come
    EXPECT_EQ(connections, 0) << "style sheet, font, pictures, frame, prefetch and preload stay home";
}

// What the scheme serves: files inside the pane's folder only.
TEST_F(EngineTest, TheSchemeServesTheBooksFilesOnly)
{
    const auto record = ReaderBook::of(recordOf(craftedBook())).record;
    showPane(record);
    const QString token = mPane->token();
    const QString folder = mPane->bookFolder().path();
    const QString outside = writeFile(mDir.filePath(QStringLiteral("secret.txt")), "secret");
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/OEBPS/Text/planted.png")));
    const QString other = BookWebEngine::newToken();
    struct Row {
        const char* why;
        QUrl url;
        bool served;
    };
    const Row rows[] = {
        {"a chapter", BookWebEngine::pageUrl(token, QStringLiteral("OEBPS/Text/ch1.xhtml")), true},
        {"climbing out", QUrl(QStringLiteral("fvbook://%1/OEBPS/../../../../etc/hostname").arg(token)), false},
        {"escaped dots", QUrl(QStringLiteral("fvbook://%1/%2e%2e/%2e%2e/etc/hostname").arg(token)), false},
        {"a planted link", BookWebEngine::pageUrl(token, QStringLiteral("OEBPS/Text/planted.png")), false},
        {"another pane's token", BookWebEngine::pageUrl(other, QStringLiteral("OEBPS/Text/ch1.xhtml")), false},
        {"a file address", QUrl(QStringLiteral("file:///etc/hostname")), false},
        {"a folder", BookWebEngine::pageUrl(token, QStringLiteral("OEBPS/Text")), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(!BookWebEngine::servedFile(r.url).isNull(), r.served);
    }
    EXPECT_EQ(BookWebEngine::mimeTypeFor(QStringLiteral("a.xhtml")), QByteArray("application/xhtml+xml"));
    EXPECT_EQ(BookWebEngine::mimeTypeFor(QStringLiteral("s.css")), QByteArray("text/css"));

    // The contents entry that climbs out loads nothing.
    HTMLContentsList* list = mPane->ThumbsList();
    const QUrl before = view()->url();
    list->setCurrentItem(list->findItems(QStringLiteral("Escape"), Qt::MatchExactly).value(0));
    waitOut(300);                                        // a load would have begun by now
    EXPECT_EQ(view()->url(), before);
    // Another pane's address typed into this one loads nothing.
    BookWebEngine::serve(other, FolderItem(folder));
    view()->load(BookWebEngine::pageUrl(other, QStringLiteral("OEBPS/Text/ch3.xhtml")));
    waitOut(800);                                        // the engine's refusal says nothing here
    EXPECT_TRUE(view()->url().path().endsWith(QLatin1String("ch1.xhtml")));
    BookWebEngine::withdraw(other);
    EXPECT_EQ(mServer->requests.load(), 0);
}

// A MOBI book shows the letters its EPUB shows: every line of the EPUB's
// pages is a line of the MOBI's, and nothing is garbled on the way.
TEST_F(EngineTest, MobiBooksShowTheTextTheirEpubShows)
{
    // Each page's text as the engine shows it, one line a paragraph.
    const auto shownLines = [this](const QString& path) {
        QStringList lines;
        openPane(ReaderBook::of(recordOf(path)).record);
        for (qsizetype page = 1; page <= mPane->listOfPages().size(); ++page) {
            if (page > 1) {
                bool finished = false;
                const auto connection = QObject::connect(view()->page(), &QWebEnginePage::loadFinished,
                                                         [&finished](bool) { finished = true; });
                EXPECT_TRUE(mPane->renderPage(page));
                EXPECT_TRUE(spinUntil([&] { return finished; }, 30'000));
                QObject::disconnect(connection);
            }
            QString text;
            EXPECT_TRUE(spinUntil(
                [&] {
                    bool answered = false;
                    view()->page()->toPlainText([&](const QString& shown) {
                        text = shown;
                        answered = true;
                    });
                    spinUntil([&] { return answered; }, 10'000);
                    return !text.trimmed().isEmpty();
                },
                30'000));
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
        }
        delete mPane.data();
        return lines;
    };
    for (const char* language : {"tr", "fr"}) {
        SCOPED_TRACE(language);
        const QString epub = languageBook(QStringLiteral("epub2"), QLatin1String(language));
        ASSERT_FALSE(epub.isEmpty()) << whyNot(QStringLiteral("epub2-") + QLatin1String(language)).toStdString();
        const QString mobi = languageBook(QStringLiteral("mobi"), QLatin1String(language));
        ASSERT_FALSE(mobi.isEmpty()) << whyNot(QStringLiteral("mobi-") + QLatin1String(language)).toStdString();
        const QStringList fromEpub = shownLines(epub);
        const QStringList fromMobi = shownLines(mobi);
        ASSERT_GE(fromEpub.size(), 4) << fromEpub.join(QLatin1Char('|')).toStdString();
        for (const QString& line : fromEpub)
            EXPECT_TRUE(fromMobi.contains(line)) << line.toStdString() << " not in "
                                                 << fromMobi.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(mServer->requests.load(), 0);
}

// A fragment scrolls to its place; the letter keys turn pages with the page focused.
TEST_F(EngineTest, FragmentsScrollAndLetterKeysTurnPages)
{
    const auto record = ReaderBook::of(recordOf(craftedBook())).record;
    auto* pane = new HTMLBasedBookViewer();
    bool loaded = false;
    pane->loadedHandler = [&loaded] { loaded = true; };
    auto* window = new BookReaderWind(ReaderBook::of(record), pane);
    window->show();
    ASSERT_TRUE(spinUntil([&] { return loaded; }, 120'000));
    pane->loadedHandler = nullptr;
    mPane = pane;
    ASSERT_TRUE(waitForPage(QStringLiteral("ch1.xhtml")));

    pane->showTOC(true);
    HTMLContentsList* list = pane->ThumbsList();
    list->topLevelItem(2)->setExpanded(true);
    list->setCurrentItem(list->topLevelItem(2)->child(0));
    EXPECT_EQ(pane->renderedPageNumber(), 2u);
    EXPECT_TRUE(waitForPage(QStringLiteral("ch2.xhtml")));
    EXPECT_EQ(pixelAt({400, 100}, [](QRgb c) { return c == kYellow; }), kYellow) << "the fragment's block is at the top";
    saveScreenshot(window, QStringLiteral("rd3-epub-contents"));

    view()->setFocus();
    QWidget* page = view()->focusProxy() ? view()->focusProxy() : view();
    struct Key {
        Qt::Key key;
        quint32 page;
    };
    for (const Key& k : {Key{Qt::Key_D, 3}, Key{Qt::Key_A, 2}, Key{Qt::Key_W, 1}, Key{Qt::Key_Z, 3}}) {
        SCOPED_TRACE(k.page);
        QTest::keyClick(page, k.key);
        EXPECT_TRUE(spinUntil([&] { return pane->renderedPageNumber() == k.page; }, 10'000));
    }
    mPane = nullptr;                                 // the window's
    window->close();
}

// Grabs of a help book and an ODT book, for a person to look at. The two
// take about a minute on the engine, so they are made only when asked for;
// that both books open, pages and contents, HTMLBasedBookViewerTest checks
// on every run.
TEST_F(EngineTest, HelpAndOdtBooksShow)
{
    if (qEnvironmentVariableIntValue("FOLVANE_PICTURE_TESTS") != 1)
        GTEST_SKIP() << "pictures for a person: set FOLVANE_PICTURE_TESTS=1 (and FOLVANE_SCREENSHOTS to a folder) to run";
    for (const char* kind : {"chm", "odt"}) {
        SCOPED_TRACE(kind);
        const QString path = toolBook(QLatin1String(kind));
        ASSERT_FALSE(path.isEmpty()) << whyNot(QLatin1String(kind)).toStdString();
        showPane(ReaderBook::of(recordOf(path)).record);
        mPane->showTOC(mPane->canDisplayTOC());
        ASSERT_TRUE(spinUntil([&] { return !view()->url().isEmpty() && view()->url().scheme() == QLatin1String("fvbook"); }));
        // Some text is drawn: dark pixels on the page.
        EXPECT_TRUE(spinUntil(
            [&] {
                const QImage shown = view()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
                for (int y = 0; y < shown.height(); ++y) {
                    const uchar* row = shown.constScanLine(y);
                    if (std::any_of(row, row + shown.width(), [](uchar grey) { return grey < 80; }))
                        return true;
                }
                QTest::qWait(50);
                return false;
            },
            20'000));
        saveScreenshot(mPane, QStringLiteral("rd3-%1").arg(QLatin1String(kind)));
        delete mPane.data();
    }
}

// A page is read, not edited: the Edit menu and the context menu copy and
// select all, nothing else.
TEST_F(EngineTest, ThePageOnlyCopiesAndSelects)
{
    showPane(ReaderBook::of(recordOf(craftedBook())).record);
    ASSERT_TRUE(mPane->renderPage(3));
    ASSERT_TRUE(waitForPage(QStringLiteral("ch3.xhtml")));
    auto* menus = dynamic_cast<MenuWindow*>(mPane->PageViewer());
    ASSERT_TRUE(menus);
    QApplication::clipboard()->clear();
    EXPECT_TRUE(menus->menuHandlers().run(QStringLiteral("EditSelectAll")));
    EXPECT_TRUE(menus->menuHandlers().run(QStringLiteral("EditCopy")));
    EXPECT_TRUE(spinUntil([] { return QApplication::clipboard()->text().contains(QLatin1String("three")); }, 10'000));
    for (const char* name : {"EditCut", "EditPaste", "EditClear"})
        EXPECT_TRUE(menus->menuHandlers().run(QLatin1String(name))) << name << " is taken and does nothing";

    std::unique_ptr<QMenu> menu(dynamic_cast<BookWebView*>(mPane->PageViewer())->newContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text().remove(QLatin1Char('&')).toLower();
    EXPECT_EQ(entries, (QStringList{"copy", "select all"}));
}

// The engine's switches of this process: what it needs added, what was
// given kept as given.
TEST(BookEngineFlags, AddsWhatTheProcessNeedsAndKeepsWhatWasGiven)
{
    struct Row {
        const char* name;
        QByteArray given;
        bool root;
        bool offscreen;
        QByteArray wanted;
    };
    const Row rows[] = {
        {"a user with a screen", "", false, false, "--no-unsandboxed-zygote --js-flags=--expose-gc"},
        {"root offscreen", "", true, true, "--no-sandbox --disable-gpu --no-zygote --js-flags=--expose-gc"},
        {"root, given the same", "--disable-gpu  --no-sandbox --no-zygote", true, true,
         "--disable-gpu --no-sandbox --no-zygote --js-flags=--expose-gc"},
        {"a switch that only begins alike", "--no-sandboxes", true, false,
         "--no-sandboxes --no-sandbox --no-zygote --js-flags=--expose-gc"},
        {"a user who turned the sandbox off", "--no-sandbox", false, false,
         "--no-sandbox --no-zygote --js-flags=--expose-gc"},
        {"a user's sandbox switch that only begins alike", "--no-sandboxes", false, false,
         "--no-sandboxes --no-unsandboxed-zygote --js-flags=--expose-gc"},
        {"script switches of the user's", "--js-flags=--max-old-space-size=512", false, false,
         "--js-flags=--max-old-space-size=512 --no-unsandboxed-zygote"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BookWebEngine::engineFlags(r.given, r.root, r.offscreen), r.wanted) << r.name;
}

// Started ahead of a book, the engine is there when the book comes; each
// page's process can collect its garbage from the application's own
// script world, while the book's scripts still do not run.
TEST_F(EngineTest, TheEngineStartsAheadAndPagesCollectTheirGarbage)
{
    BookWebEngine::startSoon();
    EXPECT_TRUE(spinUntil([] { return BookWebEngine::isStarted(); }, 60'000));
    ASSERT_NE(BookWebEngine::engine(), nullptr);
    EXPECT_TRUE(BookWebEngine::engine()->hasBookProfile());
    // Without the sandbox the pages' processes are started without a
    // zygote, and the start waits for none.
    const bool sandboxed = !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--no-sandbox");
    EXPECT_EQ(zygotesStartedHere(), sandboxed ? 1 : 0) << "the start waits for no zygote the pages do not come from";

    showPane(ReaderBook::of(recordOf(craftedBook())).record);
    QVariant collector;
    bool answered = false;
    view()->page()->runJavaScript(QStringLiteral("typeof gc"), QWebEngineScript::ApplicationWorld,
                                  [&](const QVariant& result) {
                                      collector = result;
                                      answered = true;
                                  });
    ASSERT_TRUE(spinUntil([&] { return answered; }, 10'000));
    EXPECT_EQ(collector.toString().toStdString(), "function");
    EXPECT_NE(view()->grab().toImage().pixel(150, 500) & 0xffffff, 0xff0000u) << "the book's script did not run";
}

// The start ahead's steps that hold the event loop wait while the reader is
// at work: keys keep coming, the engine's module is loaded but no profile
// is made; once the keys stop it is made, no sooner than the idle time
// after the last one.
TEST_F(EngineTest, TheStartAheadWaitsWhileTheReaderIsAtWork)
{
    QWidget typedInto;
    typedInto.resize(200, 100);
    typedInto.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&typedInto));
    const auto profileMade = [] {
        WebEngineModule::Engine* loaded = WebEngineModule::engineIfLoaded();
        return loaded && loaded->hasBookProfile();
    };
    QElapsedTimer sinceKey;
    const auto typeFor = [&](int ms, const std::function<bool()>& until) {
        QElapsedTimer typing;
        typing.start();
        while (typing.elapsed() < ms && !(until && until())) {
            // Started before the key is seen: the idle time runs from
            // the key, however late this thread runs after it.
            sinceKey.start();
            QTest::keyClick(&typedInto, Qt::Key_A);
            QTest::qWait(100);
            if (profileMade())
                return false;
        }
        return true;
    };
    BookWebEngine::startSoon(0);
    ASSERT_TRUE(typeFor(60'000, [] { return WebEngineModule::engineIfLoaded() != nullptr; }))
        << "no profile while the module loads and keys come";
    ASSERT_NE(WebEngineModule::engineIfLoaded(), nullptr);
    EXPECT_TRUE(typeFor(2 * BookWebEngine::kUserIdleMs, nullptr)) << "no profile while keys keep coming";
    EXPECT_FALSE(BookWebEngine::isStarted());

    ASSERT_TRUE(spinUntil(profileMade, 60'000)) << "made once the keys stop";
    EXPECT_GE(sinceKey.elapsed(), BookWebEngine::kUserIdleMs) << "not before the reader was idle";
    EXPECT_TRUE(spinUntil([] { return BookWebEngine::isStarted(); }, 60'000));
}

// The engine's start ahead of the books waits for a window's paint: the
// function runs once, after the widget's own next paint, and never for a
// widget that went first.
TEST(BookEngineStart, WaitsForTheNextPaintOfItsWidget)
{
    QWidget shown;
    shown.resize(200, 100);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));

    int runs = 0;
    BookWebEngine::afterNextPaint(&shown, [&runs] { ++runs; });
    EXPECT_EQ(runs, 0) << "not before the event loop has painted";
    EXPECT_TRUE(spinUntil([&] { return runs > 0; }, 5'000)) << "the widget is painted again when asked";
    shown.repaint();
    deliverQueued();                                     // the turn after the paint
    EXPECT_EQ(runs, 1) << "once only";

    bool ranForHidden = false;
    auto* hidden = new QWidget;
    BookWebEngine::afterNextPaint(hidden, [&ranForHidden] { ranForHidden = true; });
    shown.repaint();                                     // a paint of another widget meanwhile
    deliverQueued();
    EXPECT_FALSE(ranForHidden) << "a hidden widget does not paint";
    delete hidden;
    deliverQueued();
    EXPECT_FALSE(ranForHidden) << "nor does one that went";
}

// A page view asks for the engine once its window has painted (the
// window's chrome first, then the engine's libraries); a view whose window
// is not shown, or a context that is no widget, is given it all the same;
// one that went first is not.
TEST(BookEngineStart, APageViewAsksForTheEngineOnceItsWindowHasPainted)
{
    QWidget window;
    auto* place = new QWidget(&window);
    window.resize(200, 100);
    bool painted = false;
    class PaintSeen final : public QObject {
    public:
        explicit PaintSeen(bool& seen) : mSeen(seen) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            mSeen = mSeen || event->type() == QEvent::Paint;
            return false;
        }

    private:
        bool& mSeen;
    } paints(painted);
    window.installEventFilter(&paints);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted; }, 5000));
    deliverQueued();                                     // the first paints are through
    painted = false;

    bool paintedFirst = false;
    WebEngineModule::Engine* given = nullptr;
    BookWebEngine::whenPaintedAndLoaded(place, [&](WebEngineModule::Engine* engine) {
        paintedFirst = painted;
        given = engine;
    });
    ASSERT_TRUE(spinUntil([&] { return given != nullptr; }, 60'000)) << WebEngineModule::loadError().toStdString();
    EXPECT_TRUE(paintedFirst) << "the window painted before the engine was asked for";
    EXPECT_EQ(given, BookWebEngine::engine());

    QWidget hidden;
    QObject plain;
    WebEngineModule::Engine* givenHidden = nullptr;
    WebEngineModule::Engine* givenPlain = nullptr;
    BookWebEngine::whenPaintedAndLoaded(&hidden, [&](WebEngineModule::Engine* engine) { givenHidden = engine; });
    BookWebEngine::whenPaintedAndLoaded(&plain, [&](WebEngineModule::Engine* engine) { givenPlain = engine; });
    EXPECT_TRUE(spinUntil([&] { return givenHidden && givenPlain; }, 5'000)) << "no paint is waited for";

    bool calledForGone = false;
    auto* gone = new QWidget(&window);
    BookWebEngine::whenPaintedAndLoaded(gone, [&](WebEngineModule::Engine*) { calledForGone = true; });
    delete gone;
    painted = false;
    window.update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted; }, 5000));
    deliverQueued();                                     // the turn after the paint
    EXPECT_FALSE(calledForGone);
}

// Panes show their books whenever they come: while the start ahead is
// still waiting (the pane then starts the engine itself, and the start
// ahead ends with nothing left to do) and once it is done.
TEST_F(EngineTest, PanesShowTheirBooksBeforeAndAfterTheEngineStartsAhead)
{
    struct Row {
        const char* when;
        bool waitForStart;
    };
    const Row rows[] = {{"the start ahead asked but not yet run", false}, {"the start ahead done", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.when);
        if (r.waitForStart) {
            BookWebEngine::startSoon(0);
            ASSERT_TRUE(spinUntil([] { return BookWebEngine::isStarted(); }, 60'000));
        } else {
            BookWebEngine::startSoon(600'000);
        }
        showPane(ReaderBook::of(recordOf(craftedBook())).record);
        EXPECT_EQ(pixelAt({50, 50}, [](QRgb c) { return c == kGreen; }), kGreen);
        EXPECT_EQ(pixelAt({30, 150}, [](QRgb c) { return c == kBlue; }), kBlue);
        delete mPane.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(BookWebEngine::isStarted());
}

// A book's page asked for before the start ahead has run starts the
// engine's page process itself: the start ahead, whichever makes the
// profile, makes no page of its own beside it; the book's page shows.
TEST_F(EngineTest, TheStartAheadMakesNoPageOnceABookPageIsAsked)
{
    std::function<void(WebEngineModule::Engine*)> give;
    BookWebView pane(
        BookWebEngine::newToken(),
        [&give](QObject* context, std::function<void(WebEngineModule::Engine*)> then) {
            give = [context = QPointer<QObject>(context), then = std::move(then)](WebEngineModule::Engine* engine) {
                if (context)
                    then(engine);
            };
        },
        nullptr);
    pane.navigationHandler = [](const QUrl&, BookPageView::Navigation, bool) { return true; };
    pane.resize(300, 200);
    pane.show();
    const auto startAheadPage = [] {
        const QObjectList children = QCoreApplication::instance()->children();
        return std::any_of(children.cbegin(), children.cend(),
                           [](const QObject* child) { return child->inherits("QWebEnginePage"); });
    };
    bool pageOfItsOwn = false;
    BookWebEngine::startSoon(0);
    ASSERT_TRUE(spinUntil(
        [&] {
            pageOfItsOwn = pageOfItsOwn || startAheadPage();
            return BookWebEngine::isStarted() && give;
        },
        60'000));
    ASSERT_TRUE(BookWebEngine::engine()->hasBookProfile()) << "the start ahead made the profile";
    deliverQueued();                                     // its steps are done: nothing of it is left to run
    EXPECT_FALSE(pageOfItsOwn || startAheadPage());

    give(BookWebEngine::engine());
    ASSERT_TRUE(spinUntil([&] { return pane.engineView() != nullptr; }, 10'000));
    pane.loadHtml(QStringLiteral("<html><body style=\"background:#00ff00\"></body></html>"));
    EXPECT_TRUE(spinUntil([&] { return pane.engineView()->grab().toImage().pixel(150, 100) == kGreen; }, 20'000));
}
