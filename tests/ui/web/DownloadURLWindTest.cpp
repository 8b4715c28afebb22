// The download and update window offscreen: its frame and controls, the
// texts and bar of a download as it goes, how each end of a download closes
// it (and what it posts), Abort, and the update check against a stand-in
// feed (over TLS with a certificate made for the test).
#include "ui/web/DownloadURLWind.h"

#include "base/ZNTAppUpdateItem.h"
#include "core/Variant.h"
#include "support/DialogAnswerer.h"
#include "support/QuietShell.h"
#include "support/ScreenshotSupport.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"
#include "support/TlsStandIn.h"
#include "ui/shared/AppUpdatesChecker.h"
#include "webservices/core/ZNTHTTPDownloader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using ZNTWebServicesCoreLib::ZNTHTTPDownloader;
using Answer = StandInServer::Answer;

namespace {

// The update check's found row expects this feed's one download address back word for word, so the
// address here and the one in that test must change together. The plist gives version 2.5.0 with
// stage b and holds a single entry, for the platform unix.
const QByteArray kUpdateFeedPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
    "<dict><key>major</key><integer>2</integer><key>minor</key><integer>5</integer>"
    "<key>bug</key><integer>0</integer><key>stage</key><string>b</string>"
    "<key>released</key><date>2026-03-07T10:00:00Z</date><key>sizeinfo</key><string>12 MB</string>"
    "<key>downloads</key><array><dict><key>platform</key><string>unix</string>"
    "<key>url</key><string>https://dl.example/Folvane-2.5.0b.tar.gz</string></dict></array></dict>"
    "\n</plist>\n";

// Hears every notice before the shell and notes whether the window was
// still open when it came.
struct DownloadWindowAtPost : ZNTCoreNotificationLib::ZNTNotificationListener {
    // Returns false and leaves the notice to go on: the tests read the same post from the shell as
    // well, which SetUp puts behind this listener.
    bool handleNotification(const QString& name, const QVariant&, const QVariant&) override
    {
        // Asked at the moment of the post, since by the time a test looks the window is gone
        // either way. No window at all and one that is hidden but not yet destroyed both count as
        // closed.
        const DownloadURLWind* open = DownloadURLWind::openWindow();
        openAtPost.append(QString(name + (open && open->isVisible() ? QStringLiteral(": open") : QStringLiteral(": closed"))));
        return false;
    }
    // One entry for each notice, in order of arrival, such as "appUpdateFound: closed". A test
    // that runs several jobs clears it between them if it compares the whole list.
    QStringList openAtPost;
};

// A server on 127.0.0.1 that never sends a whole head: nothing at all
// (interval 0), or one byte of an endless head each interval.
class HeadlessServer : public QTcpServer {
public:
    // No port is given, so the system picks a free one and url() reads it back through
    // serverPort(). Listening can fail, which is why the test asserts isListening() before it uses
    // either server.
    explicit HeadlessServer(int intervalMs) : mIntervalMs(intervalMs)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained each time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // A request counts once its head has come whole.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, head = QByteArray()]() mutable {
                    // Read before the new bytes are added, so a request counts just once, on the
                    // read that completes its head. If the head comes in two pieces, the first
                    // finds no blank line before or after and the second finds it only after,
                    // giving one increment; later bytes find it already there.
                    const bool counted = head.contains("\r\n\r\n");
                    head += socket->readAll();
                    if (!counted && head.contains("\r\n\r\n"))
                        ++mRequests;
                });
                if (mIntervalMs <= 0)
                    continue;                        // stalled: kept open, silent
                // The timer is the socket's child and the socket is its context, so the writing
                // ends with the connection and never touches a deleted socket.
                auto* timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket, [socket, sent = qsizetype(0)]() mutable {
                    static const QByteArray start("HTTP/1.1 200 OK\r\nX-Slow: ");
                    // The opening is 25 bytes long, sent one at a time, then the letter a for
                    // ever, so the header line never ends. At 200 ms a byte the opening alone
                    // takes 5 seconds; a head limit of 1500 ms cuts in after about seven bytes.
                    socket->write(sent < start.size() ? start.mid(sent, 1) : QByteArray("a"));
                    ++sent;
                });
                timer->start(mIntervalMs);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/dl/new.bin").arg(serverPort()); }
    int requests() const { return mRequests; }       // whose heads came whole

private:
    int mIntervalMs;
    // Never set back to zero. A caller using the server for several jobs notes the count first and
    // waits for it to rise.
    int mRequests = 0;
};

// Each test gets its own answerer for alerts, a shell that records posts, a listener that sees the
// window's state at each post, and an empty folder for the files. The window itself is shared by
// the whole program, so TearDown must see it gone before the next test asks for one.
class DownloadWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service in place before is kept and put back in TearDown, so alerts reach the
        // answerer, where tests count them, and no dialog waits for a person.
        mReplaced = DialogService::install(answerer);
        // Taken out and added again behind atPost, because listeners are heard in the order they
        // were added. Otherwise the shell would come first.
        shell.notificationCenter()->remove(&shell);
        shell.notificationCenter()->add(&atPost);
        shell.notificationCenter()->add(&shell);
    }
    void TearDown() override
    {
        // A window a test left open ends as its job would.
        if (QPointer<DownloadURLWind> open = DownloadURLWind::openWindow()) {
            // An idle window has no job to stop, so it is given an address it refuses, which
            // closes it. A busy one is ended through whichever job is running: the update check is
            // killed, a download aborted.
            if (!open->isBusy())
                open->doDownload(QStringLiteral("https://example.org/dl/"));
            else if (open->updatesChecker()->isRunning())
                open->updatesChecker()->kill();
            else
                open->downloader()->abort();
            // Waited for while the test's feed and answerer are still installed, so whatever the
            // ending job asks or shows still meets them. Only then are both put back.
            gone(open);
        }
        DownloadURLWind::testOnlyUseFeed(QString());
        DialogService::install(mReplaced);
    }
    // The three controls are found by object name. A renamed object gives null here, and the tests
    // use the result without checking it.
    QLabel* info(DownloadURLWind* w) { return w->findChild<QLabel*>(QStringLiteral("ProgressInfo")); }
    QProgressBar* bar(DownloadURLWind* w) { return w->findChild<QProgressBar*>(QStringLiteral("ProgressDld")); }
    QPushButton* abortButton(DownloadURLWind* w) { return w->findChild<QPushButton*>(QStringLiteral("BtnAbort")); }
    // Waits until the window has closed and gone.
    static bool gone(const QPointer<DownloadURLWind>& window)
    {
        // A QPointer turns null when the object is destroyed, not when it closes, so this also
        // covers a deletion that waits for the event loop. It gives up after 20 seconds and
        // returns false, and the caller decides whether that is a failure.
        return spinUntil([&] { return window.isNull(); }, 20000);
    }
    QStringList postNames() const
    {
        QStringList names;
        for (const auto& p : shell.posts)
            names.append(p.name);
        return names;
    }

    // Declared before the shell and the listener, and shared with the dialog service while it is
    // installed.
    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();
    QuietShell shell;
    DownloadWindowAtPost atPost;
    QTemporaryDir folder;

private:
    std::shared_ptr<DialogService> mReplaced;
};

} // namespace

TEST_F(DownloadWindow, AFixedFrameWithACloseButtonOnly)
{
    QPointer<DownloadURLWind> window = DownloadURLWind::shared();
    ASSERT_TRUE(window);
    EXPECT_EQ(DownloadURLWind::shared(), window.data()) << "one window at a time";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal) << "the other windows stay usable";
    // The layout below hangs together with this size: the label and bar run from 20 to 580, the
    // button ends at 471 + 109 = 580 and at 84 + 20 = 104, which leaves a margin of 20 at the
    // right and the bottom.
    EXPECT_EQ(window->size(), QSize(600, 124));
    // Equal limits are what makes the frame fixed: no drag can change the size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowTitle().isEmpty());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(info(window)->text(), QStringLiteral("--"));
    EXPECT_EQ(info(window)->geometry(), QRect(20, 20, 560, 17));
    EXPECT_EQ(bar(window)->geometry(), QRect(20, 46, 560, 20));
    EXPECT_EQ(abortButton(window)->geometry(), QRect(471, 84, 109, 20));
    EXPECT_EQ(bar(window)->maximum(), 100);
    EXPECT_EQ(bar(window)->value(), 0);
    EXPECT_EQ(abortButton(window)->text(), QStringLiteral("Abort"));
    // Nothing runs yet, so there is nothing to abort. The button comes on with a job.
    EXPECT_FALSE(abortButton(window)->isEnabled());

    // Taken now, as the refused address that follows closes the window.
    saveScreenshot(window, QStringLiteral("download_window_new"));

    // A refused address ends it at once, quietly.
    window->doDownload(QStringLiteral("https://example.org/dl/"));
    EXPECT_TRUE(gone(window));
    EXPECT_TRUE(shell.posts.isEmpty());
    // This leaves a new idle window open on purpose of the check; TearDown ends it through its
    // branch for a window that is not busy.
    EXPECT_NE(DownloadURLWind::shared(), nullptr) << "the next job gets a fresh window";
}

TEST_F(DownloadWindow, TheTextAndBarFollowTheDownload)
{
    QPointer<DownloadURLWind> window = DownloadURLWind::shared();
    ZNTHTTPDownloader* downloader = window->downloader();
    // The signals are sent by hand from the window's own downloader, so the texts can be checked
    // with exact byte counts and without a server.
    Q_EMIT downloader->begin(QStringLiteral("setup.bin"));
    EXPECT_EQ(info(window)->text(), QStringLiteral("Downloading setup.bin (0 of 0 KB)..."));
    EXPECT_TRUE(abortButton(window)->isEnabled());

    struct Row {
        const char* why;
        qint64 received;
        qint64 total;
        int value;
        int maximum;
        const char* text;
    };
    // The rows run in order on one window and build on each other: once the fourth has reported no
    // length, the fifth shows that a known total does not bring the percentage back. In the
    // second, 999 of 1000 bytes is 99.9 percent and shows as 99, while 999 / 1024 = 0.98 KB is
    // written as 1.0.
    const Row rows[] = {
        {"half", 1536, 3072, 50, 100, "Downloading setup.bin (1.5 of 3.0 KB)..."},
        {"truncated, not rounded", 999, 1000, 99, 100, "Downloading setup.bin (1.0 of 1.0 KB)..."},
        {"all", 3072, 3072, 100, 100, "Downloading setup.bin (3.0 of 3.0 KB)..."},
        {"no length: indeterminate", 2048, 0, 0, 0, "Downloading setup.bin (2.0 of n/a KB)..."},
        {"and it stays so", 1536, 3072, 0, 0, "Downloading setup.bin (1.5 of 3.0 KB)..."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Q_EMIT downloader->progress(QStringLiteral("setup.bin"), r.received, r.total);
        EXPECT_EQ(bar(window)->maximum(), r.maximum);
        // With a maximum of 0 the bar is indeterminate and its value says nothing, so it is
        // compared only where there is a percentage.
        if (r.maximum > 0)
            EXPECT_EQ(bar(window)->value(), r.value);
        EXPECT_EQ(info(window)->text(), QString::fromLatin1(r.text));
    }
    // Ends the pretended job; the window has to close on this signal alone, without an alert or a
    // post.
    Q_EMIT downloader->aborted();
    EXPECT_TRUE(gone(window));
    EXPECT_TRUE(shell.posts.isEmpty());
}

TEST_F(DownloadWindow, TheBarIsDrawnToItsShare)
{
    QPointer<DownloadURLWind> window = DownloadURLWind::shared();
    Q_EMIT window->downloader()->begin(QStringLiteral("setup.bin"));
    Q_EMIT window->downloader()->progress(QStringLiteral("setup.bin"), 1536, 3072);
    const QImage picture = window->grab().toImage();
    saveScreenshot(picture, QStringLiteral("download_window_half"));
    // The picture is in device pixels and the bar's geometry in logical ones, so each sample point
    // is multiplied by the ratio.
    const qreal ratio = picture.devicePixelRatio();
    const QRect area = bar(window)->geometry();
    const int y = int((area.center().y()) * ratio);
    // The bar starts at 20 and is 560 wide, so half filled it changes colour at 300. The samples
    // lie at 160 and 440, well away from that edge.
    const QColor filled = picture.pixelColor(int((area.left() + area.width() / 4) * ratio), y);
    const QColor empty = picture.pixelColor(int((area.left() + area.width() * 3 / 4) * ratio), y);
    EXPECT_NE(filled, empty) << "the first half is filled, the second not";
    // Second samples at 90 and 510 show that each half has one even colour, so the difference
    // found above is the fill and not a pattern or a text.
    EXPECT_EQ(picture.pixelColor(int((area.left() + area.width() / 8) * ratio), y), filled);
    EXPECT_EQ(picture.pixelColor(int((area.left() + area.width() * 7 / 8) * ratio), y), empty);
    Q_EMIT window->downloader()->aborted();
    EXPECT_TRUE(gone(window));
}

TEST_F(DownloadWindow, EachEndOfADownloadClosesIt)
{
    TlsStandIn secure;
    // Without a TLS server the addresses cannot be served, so the test is skipped with the reason
    // instead of failing.
    if (!secure.server())
        GTEST_SKIP() << secure.skipReason();
    StandInServer& server = *secure.server();
    // 307201 bytes, one more than a round 300 KB, so a last piece of a single byte would be missed
    // in the comparison if it were dropped.
    const QByteArray content = distinctBytes(300 * 1024 + 1);
    server.route("GET", "/dl/setup.bin", Answer::ok(content, "application/octet-stream"));
    server.route("GET", "/dl/missing.bin", Answer::withStatus(404, "<html>Not here</html>"));
    Answer stalled = Answer::ok(distinctBytes(2 * 1024 * 1024), "application/octet-stream");
    // The server announces 2097152 bytes and stops after 409600. The download can then never
    // finish by itself, and Abort is sure to meet it half way.
    stalled.stallAfterBytes = 400 * 1024;
    server.route("GET", "/dl/slow.bin", stalled);
    server.route("GET", "/Apps/Folvane/updateinfo.xml", Answer::ok(kUpdateFeedPlist, "text/xml"));
    // A working feed is set although no check is meant to run: if the ignored request did run
    // after all, it would show among the server's requests at the end.
    DownloadURLWind::testOnlyUseFeed(server.url(QStringLiteral("/Apps/Folvane/updateinfo.xml")));

    // Not found: the person is told why; nothing is posted, nothing written.
    QPointer<DownloadURLWind> window = DownloadURLWind::shared();
    window->doDownload(server.url(QStringLiteral("/dl/missing.bin")), FolderItem(folder.path()));
    EXPECT_TRUE(gone(window));
    // Asserted before first() is used, which must not be called on an empty list.
    ASSERT_EQ(answerer->alerts.size(), 1);
    EXPECT_EQ(answerer->alerts.first().message, QStringLiteral("The download of missing.bin failed."));
    EXPECT_TRUE(answerer->alerts.first().explanation.contains(QLatin1String("404")))
        << qPrintable(answerer->alerts.first().explanation);
    EXPECT_TRUE(shell.posts.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // Whole: closed, then the file is announced.
    window = DownloadURLWind::shared();
    // Kept before the job starts, as the window is gone when the sender is checked. It is compared
    // as an address only and never used as an object.
    const QObject* const downloader = window->downloader();
    window->doDownload(server.url(QStringLiteral("/dl/setup.bin")), FolderItem(folder.path()));
    EXPECT_TRUE(gone(window));
    ASSERT_EQ(postNames(), QStringList{QStringLiteral("downloadURLCompleted")});
    EXPECT_EQ(atPost.openAtPost, QStringList{QStringLiteral("downloadURLCompleted: closed")});
    const FolderItem file = shell.posts.first().data.value<FolderItem>();
    EXPECT_EQ(file, FolderItem(folder.path()).child(QStringLiteral("setup.bin")));
    EXPECT_EQ(readFile(file.path()), content);
    EXPECT_EQ(shell.posts.first().sender.value<QObject*>(), downloader) << "sent by the downloader";
    // Still the one alert of the missing file; a finished download adds none.
    EXPECT_EQ(answerer->alerts.size(), 1);

    // Abort while it runs: closed, nothing posted, nothing left; a second
    // job asked meanwhile is ignored.
    shell.posts.clear();
    window = DownloadURLWind::shared();
    window->doDownload(server.url(QStringLiteral("/dl/slow.bin")), FolderItem(folder.path()));
    // Two waits: the first for the job to start, the second for the text to leave 0 of 0. By then
    // bytes have arrived, so Abort has something to clean up.
    ASSERT_TRUE(spinUntil([&] { return abortButton(window)->isEnabled(); }, 20000));
    ASSERT_TRUE(spinUntil([&] { return info(window)->text() != QLatin1String("Downloading slow.bin (0 of 0 KB)..."); },
                          20000));
    saveScreenshot(window, QStringLiteral("download_window_running"));
    // While a job runs shared() returns the same window, so both calls reach a busy one and must
    // change nothing.
    DownloadURLWind::shared()->doCheckForUpdates();
    DownloadURLWind::shared()->doDownload(server.url(QStringLiteral("/dl/setup.bin")), FolderItem(folder.path()));
    QTest::mouseClick(abortButton(window), Qt::LeftButton);
    EXPECT_TRUE(gone(window));
    EXPECT_TRUE(shell.posts.isEmpty());
    // Hidden files are listed too, so a leftover part under a hidden name would show. The one file
    // expected comes from the finished download before.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("setup.bin")});
    for (const auto& request : server.requests())
        EXPECT_NE(request.target, "/Apps/Folvane/updateinfo.xml") << "the check asked meanwhile never ran";
}

TEST_F(DownloadWindow, TheUpdateCheckClosesItBeforeTellingWhatItFound)
{
    TlsStandIn secure;
    if (!secure.server())
        GTEST_SKIP() << secure.skipReason();
    StandInServer& server = *secure.server();
    Answer late = Answer::ok(kUpdateFeedPlist, "text/xml");
    // Long enough that the wait for the checking text and the screenshot fall before the answer.
    late.delayMs = 2000;
    server.route("GET", "/late/updateinfo.xml", late);
    server.route("GET", "/silent/updateinfo.xml", Answer::silence());

    struct Row {
        const char* why;
        const char* feed;
        bool pressAbort;
        bool found;
    };
    // Three ends of a check, told apart by what the post carries: an update item, a dictionary
    // with the reason of the failure, or no value at all after Abort.
    const Row rows[] = {
        {"a feed answering after two seconds", "/late/updateinfo.xml", false, true},
        {"a silent feed: nothing found, and why", "/silent/updateinfo.xml", false, false},
        {"Abort kills the check", "/silent/updateinfo.xml", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        atPost.openAtPost.clear();
        DownloadURLWind::testOnlyUseFeed(server.url(QString::fromLatin1(r.feed)));
        QPointer<DownloadURLWind> window = DownloadURLWind::shared();
        // The window sends this notice itself and is gone when the sender is compared, so its
        // address is noted now.
        const QObject* const sender = window.data();
        window->doCheckForUpdates();
        // The window is tested first inside the wait: a check that ended early would have
        // destroyed it, and the condition must then be false, not a null access.
        ASSERT_TRUE(spinUntil([&] { return window && info(window)->text() == QLatin1String("Check For Updates..."); }));
        EXPECT_EQ(bar(window)->maximum(), 0) << "indeterminate";
        if (r.pressAbort) {
            ASSERT_TRUE(abortButton(window)->isEnabled());
            QTest::mouseClick(abortButton(window), Qt::LeftButton);
        } else {
            saveScreenshot(window, QStringLiteral("download_window_checking"));
        }
        EXPECT_TRUE(gone(window));
        // Unlike a download, a check posts one notice however it ends, Abort included. The
        // listener's entry shows that the window had closed before.
        ASSERT_EQ(postNames(), QStringList{QStringLiteral("appUpdateFound")});
        EXPECT_EQ(atPost.openAtPost, QStringList{QStringLiteral("appUpdateFound: closed")});
        EXPECT_EQ(shell.posts.first().sender.value<QObject*>(), sender) << "sent by the window";
        const auto item = variantObject<ZNTAppUpdaterLib::ZNTAppUpdateItem>(shell.posts.first().data);
        if (r.found) {
            ASSERT_TRUE(item);
            EXPECT_EQ(item->downloadUrlForActivePlatform(), QStringLiteral("https://dl.example/Folvane-2.5.0b.tar.gz"));
        } else if (r.pressAbort) {
            EXPECT_FALSE(item);
            EXPECT_FALSE(shell.posts.first().data.isValid()) << "a check stopped tells nothing";
        } else {
            EXPECT_FALSE(item);
            const Dictionary failure = Dictionary::fromVariant(shell.posts.first().data);
            ASSERT_FALSE(failure.isNull()) << "a feed that could not be had is told as such, never as no news";
            EXPECT_TRUE(failure.value(QString(AppUpdatesChecker::kFailureKey)).toString().contains(QLatin1String("127.0.0.1")));
        }
    }
}

TEST_F(DownloadWindow, ClosedFromOutsideItEndsItsJobQuietly)
{
    TlsStandIn secure;
    if (!secure.server())
        GTEST_SKIP() << secure.skipReason();
    StandInServer& server = *secure.server();
    Answer stalled = Answer::ok(distinctBytes(2 * 1024 * 1024), "application/octet-stream");
    stalled.stallAfterBytes = 400 * 1024;
    server.route("GET", "/dl/slow.bin", stalled);
    server.route("GET", "/silent/updateinfo.xml", Answer::silence());
    DownloadURLWind::testOnlyUseFeed(server.url(QStringLiteral("/silent/updateinfo.xml")));

    struct Row {
        const char* why;
        bool download;
    };
    // One window after the other, each closed in the middle of its job. Both servers hold back the
    // end of their answer, so neither job can finish before close() is called.
    const Row rows[] = {
        {"a download under way", true},
        {"an update check under way", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QPointer<DownloadURLWind> window = DownloadURLWind::shared();
        if (r.download) {
            window->doDownload(server.url(QStringLiteral("/dl/slow.bin")), FolderItem(folder.path()));
            ASSERT_TRUE(spinUntil([&] { return abortButton(window)->isEnabled(); }, 20000));
        } else {
            window->doCheckForUpdates();
            // Waits for the checker to run and for the bar to have turned indeterminate, so the
            // window has taken the job on in full.
            ASSERT_TRUE(spinUntil([&] { return window->updatesChecker()->isRunning() && bar(window)->maximum() == 0; }));
        }
        // As the application's quit closes every window.
        EXPECT_TRUE(window->close());
        // Checked before any event is handled: a closed window stops being the open one at once,
        // although its destruction may come later.
        EXPECT_EQ(DownloadURLWind::openWindow(), nullptr);
        EXPECT_TRUE(gone(window));
        deliverQueued();                              // its jobs went with it: what they queued lands now
        // Here even the update check posts nothing, where Abort would have brought an
        // appUpdateFound without a value.
        EXPECT_TRUE(shell.posts.isEmpty());
        EXPECT_TRUE(answerer->alerts.isEmpty());
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "no part of the file is left";
    }
}

// A server that holds the head back cannot hold the window: Abort works
// before the first byte, Escape and the close button abort too, and a head
// that has not come whole in the downloader's head limit fails the download.
TEST_F(DownloadWindow, ItStopsBeforeTheFirstByte)
{
    // The headless servers speak plain HTTP on the loopback, which has to be allowed for this
    // test. The setting is not tied to a window, so the end of the test turns it off again.
    DownloadURLWind::testOnlyAllowLoopbackHttp(true);
    HeadlessServer stalled(0);
    // One byte each 200 ms keeps the connection from ever being idle for long, so these rows show
    // that the head limit counts the time for the whole head, not the silence between bytes.
    HeadlessServer trickling(200);
    ASSERT_TRUE(stalled.isListening() && trickling.isListening());
    enum class Stop { AbortButton, Escape, CloseButton, HeadLimit };
    struct Row {
        const char* why;
        HeadlessServer* server;
        Stop stop;
    };
    const Row rows[] = {
        {"stalled, Abort", &stalled, Stop::AbortButton},
        {"trickling, Abort", &trickling, Stop::AbortButton},
        {"stalled, Escape", &stalled, Stop::Escape},
        {"trickling, the close button", &trickling, Stop::CloseButton},
        {"stalled, past the head limit", &stalled, Stop::HeadLimit},
        {"trickling, past the head limit", &trickling, Stop::HeadLimit},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        answerer->alerts.clear();
        shell.posts.clear();
        QPointer<DownloadURLWind> window = DownloadURLWind::shared();
        window->downloader()->testOnlySetIdleLimit(60'000);   // only the head limit may end it by itself
        // In the rows that stop by hand both limits are 60 seconds, far beyond the 20 seconds
        // gone() waits, so a window that closes in time was closed by the stop itself. The limit
        // rows use 1.5 seconds.
        window->downloader()->setHeadLimit(r.stop == Stop::HeadLimit ? 1500 : 60'000);
        // The servers serve several rows, so the request of this row is seen as a rise above the
        // count noted here.
        const int asked = r.server->requests();
        window->doDownload(r.server->url(), FolderItem(folder.path()));
        // Checked straight after the call, before any event is handled, so the button cannot
        // depend on an answer from the server.
        EXPECT_TRUE(abortButton(window)->isEnabled()) << "from the first moment";
        if (r.stop == Stop::AbortButton && r.server == &stalled)
            saveScreenshot(window.data(), QStringLiteral("download_window_before_the_first_byte"));
        // The request is out; the head does not come.
        ASSERT_TRUE(spinUntil([&] { return r.server->requests() > asked; }));
        // The steps below use the window directly; if it had gone already they would act on null.
        ASSERT_TRUE(window);
        switch (r.stop) {
        case Stop::AbortButton:
            QTest::mouseClick(abortButton(window), Qt::LeftButton);
            break;
        case Stop::Escape:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case Stop::CloseButton:
            window->close();                        // what the close button asks
            break;
        case Stop::HeadLimit:
            break;
        }
        EXPECT_TRUE(gone(window)) << "the window closes";
        deliverQueued();                             // its downloader went with it: what it queued lands now
        EXPECT_TRUE(shell.posts.isEmpty());
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing is left";
        // Only an end the person did not ask for is explained to them. The name in the message is
        // the last part of the server's address, new.bin.
        if (r.stop == Stop::HeadLimit) {
            ASSERT_EQ(answerer->alerts.size(), 1);
            EXPECT_EQ(answerer->alerts.first().message, QStringLiteral("The download of new.bin failed."));
        } else {
            EXPECT_TRUE(answerer->alerts.isEmpty());
        }
    }
    DownloadURLWind::testOnlyAllowLoopbackHttp(false);
}
