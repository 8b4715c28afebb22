/*
 * Exercises the update feed from request to parsed item against a local server, and then the
 * item's accessors without a network. A fetch gives either an item or null, and the session's
 * error() tells how it went: an HTTP status such as 200 or 404, or one of the session's own codes.
 * Routes, the loopback permit, the time-out and the stop check are all set before the fetch
 * starts. Most fetches go through a helper that runs them on another thread and waits for the
 * result.
 */
#include "AppBaseTestSupport.h"

#include "base/ZNTAppUpdaterSession.h"
#include "core/ZNTGUIThread.h"

#include "support/StandInServer.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <future>

using ZNTAppUpdaterLib::ZNTAppUpdateItem;
using ZNTAppUpdaterLib::ZNTAppUpdaterSession;

namespace {

using Answer = StandInServer::Answer;

// The downloads list is built to test the choice of an entry: a text that is no entry, another
// platform, then two entries for unix, the first in capitals. The description is stored encoded,
// and extra is a key without an accessor of its own.
const QByteArray kFeed = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>appname</key><string>Folvane</string>
  <key>major</key><integer>2</integer>
  <key>minor</key><integer>4</integer>
  <key>bug</key><integer>1</integer>
  <key>stage</key><string>B</string>
  <key>released</key><date>2024-03-05T10:20:30Z</date>
  <key>sizeinfo</key><string>42 MB</string>
  <key>description</key><string>PHA+Tm91dmVhdXTDqXM8L3A+</string>
  <key>downloads</key><array>
    <string>not an entry</string>
    <dict><key>platform</key><string>windows</string><key>url</key><string>https://example.org/f.exe</string></dict>
    <dict><key>platform</key><string>UNIX</string><key>url</key><string>https://example.org/f.tar.gz</string></dict>
    <dict><key>platform</key><string>unix</string><key>url</key><string>https://example.org/second</string></dict>
  </array>
  <key>extra</key><string>ignored</string>
</dict></plist>
)";

// The permit must be given before the fetch. A session without it refuses the server's plain HTTP
// address and does not even connect.
ZNTAppUpdaterSession loopbackSession(const QString& url)
{
    ZNTAppUpdaterSession session(url);
    session.testOnlyAllowLoopbackHttp(true);
    return session;
}

// The session blocks its thread: it runs on a worker, as in the program.
std::shared_ptr<ZNTAppUpdateItem> fetchFeed(ZNTAppUpdaterSession& session)
{
    // Waiting at once keeps the captured session alive for the whole task, and callers read
    // error() only after the worker is done.
    return std::async(std::launch::async, [&session] { return session.getUpdateInfo(); }).get();
}

Answer feedAnswer(const QByteArray& body)
{
    return Answer::ok(body, "application/xml");
}

} // namespace

TEST(UpdateFeed, IsReadFromTheServer)
{
    StandInServer server;
    server.route("GET", "/Apps/Folvane/updateinfo.xml", feedAnswer(kFeed));
    ZNTAppUpdaterSession session = loopbackSession(server.url(QStringLiteral("/Apps/Folvane/updateinfo.xml")));
    ScopedErrorRecorder errors;
    const auto item = fetchFeed(session);
    // The checks below dereference the item, so a null one has to end the test here, with the
    // status and text that explain it.
    ASSERT_TRUE(item) << session.error() << qPrintable(session.lastErrorText());
    // Success leaves the HTTP status in error(), not zero.
    EXPECT_EQ(session.error(), 200);
    EXPECT_EQ(item->version_major(), 2);
    EXPECT_EQ(item->version_minor(), 4);
    EXPECT_EQ(item->version_bug(), 1);
    EXPECT_EQ(item->version_stageCode(), 2);
    // The clock time is taken as written and treated as local: 10:20:30 stays 10:20:30 in whatever
    // zone the machine is, although the feed marks it with Z.
    EXPECT_EQ(item->released(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::LocalTime));
    EXPECT_EQ(item->sizeDescription(), QStringLiteral("42 MB"));
    EXPECT_EQ(item->description(), QString::fromUtf8("<p>Nouveaut\xC3\xA9s</p>"));
    EXPECT_EQ(item->appName(), QStringLiteral("Folvane"));
    // The text and the windows entry are skipped, UNIX matches whatever its letter case, and the
    // first match wins over the later one ending in /second.
    EXPECT_EQ(item->downloadUrlForActivePlatform(), QStringLiteral("https://example.org/f.tar.gz"));
    // Keys without an accessor are kept and can be read by name.
    EXPECT_EQ(item->valueForKey(QStringLiteral("extra")).toString(), QStringLiteral("ignored"));
    EXPECT_TRUE(errors.reports().isEmpty());
}

TEST(UpdateFeed, MalformedFeedsGiveAStatusAndNoReport)
{
    // Each body is delivered with a successful answer, so the failure comes from the content
    // alone. The last two rows show that a feed using an entity it declares is refused, whether
    // the entity is internal or points to a file.
    struct Row { const char* why; QByteArray body; };
    const Row rows[] = {
        {"empty", QByteArray()},
        {"not XML", "Service temporarily unavailable"},
        {"cut short", kFeed.left(kFeed.size() / 2)},
        {"root is an array", plist("<array><string>a</string></array>")},
        {"root is a string", plist("<string>a</string>")},
        {"no root", plist("")},
        {"a key without its value", plist("<dict><key>major</key></dict>")},
        {"an empty key", plist("<dict><key></key><string>a</string></dict>")},
        {"an entity of its own", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"x\">]><plist><dict><key>a</key>"
                                 "<string>&e;</string></dict></plist>"},
        {"an external entity", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                               "<plist><dict><key>a</key><string>&e;</string></dict></plist>"},
    };
    StandInServer server;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Setting the route again replaces the previous answer, so one server does for all rows.
        server.route("GET", "/feed", feedAnswer(r.body));
        ZNTAppUpdaterSession session = loopbackSession(server.url(QStringLiteral("/feed")));
        ScopedErrorRecorder errors;
        EXPECT_FALSE(fetchFeed(session));
        // The parse failure takes the place of the HTTP status: error() no longer says 200 here.
        EXPECT_EQ(session.error(), statusNumber(ZNTAppUpdaterSession::Status::MalformedFeed));
        EXPECT_FALSE(session.lastErrorText().isEmpty());
        EXPECT_TRUE(errors.reports().isEmpty());
    }
    // The counterpart to the rows above: a dictionary without entries is a valid feed. Its item
    // exists, its numbers read as 0 and its date is invalid.
    server.route("GET", "/feed", feedAnswer(plist("<dict/>")));
    ZNTAppUpdaterSession session = loopbackSession(server.url(QStringLiteral("/feed")));
    const auto empty = fetchFeed(session);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->version_major() + empty->version_minor() + empty->version_bug() + empty->version_stageCode(), 0);
    EXPECT_FALSE(empty->released().isValid());
}

TEST(UpdateFeed, FailedRequestsGiveTheirStatus)
{
    StandInServer server;
    server.route("GET", "/moved/updateinfo.xml", feedAnswer(kFeed));
    // The target is given without a host, so it has to be resolved against the address of the
    // request.
    server.route("GET", "/old", Answer::redirect(302, "/moved/updateinfo.xml"));
    server.route("GET", "/loop", Answer::redirect(301, "/loop"));
    // The permit for plain HTTP covers loopback only, so a redirect to another host is refused
    // even in a session that has it.
    server.route("GET", "/away", Answer::redirect(302, "http://example.org/feed"));
    server.route("GET", "/big", Answer::ok(QByteArray(1100000, 'x')));
    server.route("GET", "/slow", Answer::silence());

    {
        ZNTAppUpdaterSession session = loopbackSession(server.url(QStringLiteral("/old")));
        EXPECT_TRUE(fetchFeed(session));
        // The server's own record shows that both steps were requested, in this order.
        EXPECT_EQ(server.targets().mid(0, 2), QList<QByteArray>({"/old", "/moved/updateinfo.xml"}));
    }
    struct Row { const char* why; const char* path; qint64 status; };
    const Row rows[] = {
        {"not found", "/missing", 404},
        {"a redirect loop", "/loop", ZNTAppUpdaterSession::kStatusTooManyRedirects},
        {"a redirect to plain HTTP elsewhere", "/away", ZNTAppUpdaterSession::kStatusRefusedAddress},
        {"too large", "/big", ZNTAppUpdaterSession::kStatusTooLarge},
        {"no answer in time", "/slow", ZNTAppUpdaterSession::kStatusTimedOut},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTAppUpdaterSession session = loopbackSession(server.url(QString::fromUtf8(r.path)));
        // Only the silent server meets the time-out; the others answer,
        // however slowly a busy machine lets them.
        session.testOnlySetTimeout(r.status == ZNTAppUpdaterSession::kStatusTimedOut ? 500 : 60000);
        EXPECT_FALSE(fetchFeed(session));
        EXPECT_EQ(session.error(), r.status);
    }
    // The first request is not a redirect, hence the one extra: with a limit of n, /loop is asked
    // for n + 1 times before the session gives up. The count holds only while this test fetches
    // /loop a single time.
    EXPECT_EQ(server.targets().count("/loop"), ZNTAppUpdaterSession::kMaxRedirects + 1);

    // Nothing listens: the connection fails.
    QTcpServer closed;
    // Without a port argument the system picks a free one. It has to be read before close(),
    // because a server that is not listening reports port 0.
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    ZNTAppUpdaterSession refused = loopbackSession(QStringLiteral("http://127.0.0.1:%1/feed").arg(port));
    EXPECT_FALSE(fetchFeed(refused));
    EXPECT_EQ(refused.error(), ZNTAppUpdaterSession::kStatusConnectionFailed);
}

TEST(UpdateFeed, OnlyHttpsUnlessATestAllowsLoopback)
{
    StandInServer server;
    server.route("GET", "/feed", feedAnswer(kFeed));
    struct Row { const char* why; QString address; bool secure; const char* infoUrl; };
    const Row rows[] = {
        {"https in any letter case", QStringLiteral("HTTPS://host/x"), true, "host/x"},
        {"http", QStringLiteral("http://host/x"), false, "host/x"},
        {"no scheme: https all the same", QStringLiteral("host/Apps/Folvane/updateinfo.xml"), true, "host/Apps/Folvane/updateinfo.xml"},
        {"a second :// stays in the address", QStringLiteral("https://host/x?u=http://other"), true, "host/x?u=http://other"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // These sessions only take their address apart; nothing is fetched, so the host need not
        // exist.
        const ZNTAppUpdaterSession session(r.address);
        EXPECT_EQ(session.isSecure(), r.secure);
        EXPECT_EQ(session.infoUrl(), QString::fromUtf8(r.infoUrl));
        EXPECT_EQ(session.availableDataFormats(), QStringList{QStringLiteral("xml")});
    }

    // Made directly and not by the helper, so the permit for loopback is missing.
    ZNTAppUpdaterSession plain(server.url(QStringLiteral("/feed")));
    EXPECT_FALSE(fetchFeed(plain));
    EXPECT_EQ(plain.error(), ZNTAppUpdaterSession::kStatusRefusedAddress);
    // The refusal comes before any connection, not after an answer.
    EXPECT_EQ(server.connections(), 0);

    // The braces matter: with round brackets this line would declare a function.
    ZNTAppUpdaterSession empty{QString()};
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(fetchFeed(empty));
    EXPECT_EQ(empty.error(), 0); // no request was made
}

TEST(UpdateFeed, RunsOnTheCheckersWorkerThread)
{
    StandInServer server;
    server.route("GET", "/feed", feedAnswer(kFeed));
    // The address is taken before the worker starts, so the handler needs only this text and not
    // the server.
    const QString url = server.url(QStringLiteral("/feed"));
    ZNTCoreThreadLib::ZNTGUIThread checker;
    std::shared_ptr<ZNTAppUpdateItem> found;
    // The handler writes to locals of this test by reference, so they must outlive the run. The
    // result is looked at once the loop has ended.
    checker.runHandler = [&] {
        ZNTAppUpdaterSession session = loopbackSession(url);
        found = session.getUpdateInfo();
    };
    QEventLoop loop;
    checker.finishedHandler = [&] { loop.quit(); };
    checker.killedHandler = [&] { loop.quit(); };
    // Bounds the wait to ten seconds. If neither handler is called, the loop still ends and the
    // null item fails the test.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Started only after the handlers are set, so that an early finish is not missed.
    checker.start();
    loop.exec();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version_major(), 2);
}

TEST(UpdateFeed, TheWorkersStopCheckEndsTheRequest)
{
    StandInServer server;
    server.route("GET", "/slow", Answer::silence());
    ZNTAppUpdaterSession session = loopbackSession(server.url(QStringLiteral("/slow")));
    // Atomic because this thread sets it while the worker reads it.
    std::atomic<bool> stop{false};
    session.setStopCheck([&stop] { return stop.load(); });
    // The future is declared after the session and the flag and so is destroyed before them. A
    // future from std::async waits for its task in its destructor, so both are still there for the
    // task if the test ends early.
    auto running = std::async(std::launch::async, [&session] { return session.getUpdateInfo(); });
    // The flag may be raised only once the request has arrived. Raised earlier, it could stop a
    // fetch that had not begun, which is not the case tested here.
    ASSERT_TRUE(server.waitForRequests(1));
    stop = true;
    EXPECT_FALSE(running.get());
    EXPECT_EQ(session.error(), ZNTAppUpdaterSession::kStatusStopped);
}

TEST(UpdateFeed, FeedAddressIsASetting)
{
    FreshHome home;
    TestResources r;
    // With no settings at all the address is empty, not a bare scheme.
    EXPECT_EQ(ZNTAppUpdaterSession::configuredFeedAddress(), QString());
    // This path has no leading slash and one is put in after the host. The user's path further
    // down has its own, which is not doubled.
    r.add(QStringLiteral("updatefeed.plist"),
          plist("<dict><key>host</key><string>updates.example.org</string><key>path</key><string>Apps/Folvane/updateinfo.xml</string></dict>"));
    EXPECT_EQ(ZNTAppUpdaterSession::configuredFeedAddress(), QStringLiteral("https://updates.example.org/Apps/Folvane/updateinfo.xml"));
    writeFile(home.configFolder() + QStringLiteral("/updatefeed.plist"),
              plist("<dict><key>host</key><string>mirror.example.net</string><key>path</key><string>/feed.xml</string></dict>"));
    // The three calls give three results as files are added, so the settings are read again for
    // each call.
    EXPECT_EQ(ZNTAppUpdaterSession::configuredFeedAddress(), QStringLiteral("https://mirror.example.net/feed.xml"));
}

TEST(UpdateItem, AccessorsOfTheRelease)
{
    ZNTAppUpdateItem item;
    // Only a, b and f have codes of their own, and B shows that letter case does not count. Any
    // other text tried here, even an empty one, gives 0.
    struct Stage { const char* stored; qint64 code; };
    const Stage stages[] = {{"a", 1}, {"B", 2}, {"f", 3}, {"d", 0}, {"rc", 0}, {"", 0}};
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.stored);
        item.setVersion_stage(QString::fromUtf8(s.stored));
        EXPECT_EQ(item.version_stageCode(), s.code);
    }
    // A code without a letter is stored as d, which reads back as 0: 7 does not survive the round
    // trip, while 3 does.
    item.setVersion_stageCode(7);
    EXPECT_EQ(item.version_stage(), QStringLiteral("d"));
    item.setVersion_stageCode(3);
    EXPECT_EQ(item.version_stage(), QStringLiteral("f"));

    // The notes have 107 characters, too many for one stored line of at most 76, so the stored
    // form must be broken up and reading must join it again.
    const QString notes = QString::fromUtf8("<p>") + QString(100, QChar(0xE9)) + QStringLiteral("</p>");
    item.setDescription(notes);
    const QString stored = item.valueForKey(QStringLiteral("description")).toString();
    for (const QString& line : stored.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 76);
    EXPECT_GT(stored.count(QLatin1Char('\n')), 0);
    EXPECT_EQ(item.description(), notes);

    item.setValueForKey(QStringLiteral("major"), QStringLiteral("12"));
    // A number kept as text is converted, and a text that is no number counts as 0.
    item.setValueForKey(QStringLiteral("minor"), QStringLiteral("twelve"));
    EXPECT_EQ(item.version_major(), 12);
    EXPECT_EQ(item.version_minor(), 0);
    item.setValueForKey(QStringLiteral("released"), QStringLiteral("yesterday"));
    EXPECT_FALSE(item.released().isValid());

    // In the third row the first unix entry has no url. The search ends there with an empty
    // result, although the second entry has one.
    struct Downloads { const char* why; const char* xml; const char* url; };
    const Downloads downloads[] = {
        {"no downloads", "<dict/>", ""},
        {"not a list", "<dict><key>downloads</key><string>x</string></dict>", ""},
        {"a match without url stops the walk",
         "<dict><key>downloads</key><array><dict><key>platform</key><string>unix</string></dict>"
         "<dict><key>platform</key><string>unix</string><key>url</key><string>u</string></dict></array></dict>", ""},
        {"another platform only",
         "<dict><key>downloads</key><array><dict><key>platform</key><string>osx</string><key>url</key><string>u</string>"
         "</dict></array></dict>", ""},
    };
    for (const Downloads& d : downloads) {
        SCOPED_TRACE(d.why);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(plist(d.xml)));
        const ZNTAppUpdateItem fromNode(document);
        EXPECT_EQ(fromNode.downloadUrlForActivePlatform(), QString::fromUtf8(d.url));
    }
    QDomDocument feed;
    ASSERT_TRUE(feed.setContent(kFeed));
    // An item can be made from the root element as well as from the whole document, as in the loop
    // above.
    EXPECT_EQ(ZNTAppUpdateItem(feed.documentElement()).version_major(), 2);
    QDomDocument array;
    ASSERT_TRUE(array.setContent(plist("<array/>")));
    // The item itself reports no failure for a root that is an array; it just stays empty. It is
    // the session that turns such a feed into a status.
    EXPECT_TRUE(ZNTAppUpdateItem(array).data().isEmpty());
}
