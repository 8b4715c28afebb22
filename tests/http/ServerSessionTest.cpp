// Sessions and their cookies across clients, the redirect tables, the page
// cache, and the bounds and expiry of sessions and cached pages.
#include "ServerHarness.h"

#include "http/FolderServer.h"
#include "http/Session.h"

#include "support/TestSupport.h"

#include "PrintBytes.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

using namespace HTTP;

namespace {

// The id of a session cookie as the server sets it, or empty.
QByteArray sessionCookieId(const Reply& reply, quint16 port)
{
    // The pattern is anchored at both ends, so a missing, additional or reordered attribute gives
    // no match and the caller gets an empty id. The port is part of the cookie: a server on port
    // 8080 has to send "port=8080".
    const QRegularExpression shape(QStringLiteral("^SessionID=([0-9a-f]{32}); path=/; port=%1; HttpOnly; SameSite=Lax$")
                                       .arg(port));
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(reply.header("Set-Cookie")));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// SetUp only writes the files; each test calls start itself, so that it can hand in its own
// configuration before the server listens.
class SessionServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mWww = mDir.path() + QStringLiteral("/www");
        writeFile(mWww + QStringLiteral("/a.txt"), "first version");
        writeFile(mWww + QStringLiteral("/b.txt"), "bee");
    }

    void start(std::function<void(BaseServer&)> configure = {})
    {
        mHost = std::make_unique<ServerHost>([this] { return new FolderServer(mWww); },
                                             [this, configure](BaseServer& server) {
                                                 // Set before the test's own configuration runs, so
                                                 // that lines logged by the setters called there are
                                                 // recorded too.
                                                 server.setLogHandler(mLog.handler());
                                                 if (configure)
                                                     configure(server);
                                             });
        ASSERT_TRUE(mHost->listening());
    }

    quint16 port() const { return mHost->port(); }
    int sessionCount()
    {
        int count = 0;
        // The count is read on the server's thread. Since run waits for the function, the local
        // variable is written before it is returned.
        mHost->run([&] { count = mHost->server().sessionCount(); });
        return count;
    }

    QTemporaryDir mDir;
    QString mWww;
    LogRecorder mLog;
    // Declared last and so destroyed first: the server stops while the folder it serves and the
    // recorder it logs to still exist.
    std::unique_ptr<ServerHost> mHost;
};

} // namespace

TEST_F(SessionServerTest, EachClientGetsItsOwnSessionCookieOnce)
{
    start();
    RawClient alice(port());
    const auto first = alice.exchange(get("/a.txt"));
    ASSERT_TRUE(first);
    const QByteArray aliceId = sessionCookieId(*first, port());
    ASSERT_FALSE(aliceId.isEmpty()) << first->head.constData();
    // The connection keeps its session: no second cookie.
    const auto again = alice.exchange(get("/b.txt"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->hasHeader("Set-Cookie"));

    RawClient bob(port());
    const auto bobs = bob.exchange(get("/a.txt"));
    ASSERT_TRUE(bobs);
    const QByteArray bobId = sessionCookieId(*bobs, port());
    ASSERT_FALSE(bobId.isEmpty());
    EXPECT_NE(aliceId, bobId);
    // Three requests so far but two connections without a cookie, hence two sessions.
    EXPECT_EQ(sessionCount(), 2);

    // Back on a new connection with its cookie, Alice is known: no cookie.
    RawClient aliceLater(port());
    const auto known = aliceLater.exchange(get("/b.txt", "Cookie: SessionID=" + aliceId + "\r\n"));
    ASSERT_TRUE(known);
    EXPECT_FALSE(known->hasHeader("Set-Cookie"));
    EXPECT_TRUE(mLog.contains(QStringLiteral("-1|Session found: ") + QString::fromLatin1(aliceId)));
    // Still two: the cookie led back to the existing session instead of opening another.
    EXPECT_EQ(sessionCount(), 2);

    // An id the server never gave out yields a new one.
    RawClient forger(port());
    const auto forged = forger.exchange(get("/a.txt", "Cookie: SessionID=00000000000000000000000000000000\r\n"));
    ASSERT_TRUE(forged);
    // The server does not adopt an id that a client brings along. It makes one of its own, and the
    // count goes from two to three.
    const QByteArray newId = sessionCookieId(*forged, port());
    EXPECT_FALSE(newId.isEmpty());
    EXPECT_NE(newId, QByteArray("00000000000000000000000000000000"));
    EXPECT_EQ(sessionCount(), 3);
}

TEST_F(SessionServerTest, AStoredPageNeverCarriesAnotherClientsCookie)
{
    // Both answers are registered once and then given to three clients in turn. A cookie written
    // into the registered object itself would show up in the next client's answer.
    start([](BaseServer& server) {
        server.addRedirect(Responses::getRedirectResponse("/old", "/a.txt"));
        auto page = Responses::getDataResponse("<p>fixed</p>", "text/html", 0, -1);
        page->Path = URI("/Fixed.html");
        server.addRedirect(page);
    });
    QSet<QByteArray> ids;
    for (int i = 0; i < 3; ++i) {
        RawClient client(port());
        // The query differs for each client, yet the redirect registered for "/old" answers them
        // all: the query takes no part in the match.
        const auto moved = client.exchange(get("/old?from=" + QByteArray::number(i)));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->status, 302);
        EXPECT_EQ(moved->header("Location"), QByteArray("/a.txt"));
        EXPECT_EQ(moved->header("Content-Length"), QByteArray::number(moved->body.size()));
        // Counted, not just looked up: a cookie left over from an earlier client would make it
        // two.
        EXPECT_EQ(moved->head.count("Set-Cookie"), 1);
        ids.insert(sessionCookieId(*moved, port()));
        // Letter case of the path does not matter for a registered page.
        const auto fixed = client.exchange(get("/fixed.HTML"));
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->body, QByteArray("<p>fixed</p>"));
        // The second request on the connection, whose session was announced with the redirect, so
        // no cookie is due here.
        EXPECT_FALSE(fixed->hasHeader("Set-Cookie"));
    }
    EXPECT_EQ(ids.size(), 3);
    // An answer without a well-formed cookie puts the empty id into the set, and two good ids with
    // one empty would also make three.
    EXPECT_FALSE(ids.contains(QByteArray()));
}

TEST_F(SessionServerTest, RedirectTablesAreAskedSessionServerGlobal)
{
    start();
    auto global = Responses::getDataResponse("global", "text/plain", 0, -1);
    global->Path = URI("/shared");
    // The global table is static and belongs to no single server, so the entry outlives this
    // test's host unless it is removed, as is done at the end.
    ASSERT_TRUE(BaseServer::addGlobalRedirect(global));
    auto own = Responses::getDataResponse("server", "text/plain", 0, -1);
    own->Path = URI("/shared");

    // Past the page cache, which would answer a repeated read of the session.
    const QByteArray request = get("/shared", "Cache-Control: no-cache\r\n");
    RawClient client(port());
    EXPECT_EQ(client.exchange(request)->body, QByteArray("global"));
    // Both tables now hold "/shared", and the server's own entry wins. The change is made on the
    // server's thread and run waits for it, so the next request already sees it.
    mHost->run([&] { mHost->server().addRedirect(own); });
    EXPECT_EQ(client.exchange(request)->body, QByteArray("server"));
    // Removal ignores letter case as well. With the server's entry gone, the global one shows
    // through again; it was hidden, not replaced.
    mHost->run([&] { mHost->server().removeRedirect("/SHARED"); });
    EXPECT_EQ(client.exchange(request)->body, QByteArray("global"));
    BaseServer::removeGlobalRedirect("/shared");
    EXPECT_EQ(client.exchange(request)->status, 404);
}

TEST_F(SessionServerTest, ThePageCacheAnswersRepeatedReadsOfOneSession)
{
    start();
    RawClient client(port());
    const auto first = client.exchange(get("/a.txt"));
    ASSERT_TRUE(first);
    // The first read has to be a miss, or the hit looked for below would prove nothing.
    EXPECT_FALSE(mLog.contains(QStringLiteral("(hit!)")));

    // The page changes on disk; the session's cached copy still answers.
    writeFile(mWww + QStringLiteral("/a.txt"), "second version");
    const auto cached = client.exchange(get("/a.txt"));
    ASSERT_TRUE(cached);
    // The file already holds the second version, so the old text can only come from the cache.
    EXPECT_EQ(cached->body, QByteArray("first version"));
    EXPECT_TRUE(mLog.contains(QStringLiteral("-1|(hit!) Get cache item: /a.txt")));

    // A conditional read of a cached page is answered from the cache too.
    const auto notModified =
        client.exchange(get("/a.txt", "If-Modified-Since: " + cached->header("Last-Modified") + "\r\n"));
    ASSERT_TRUE(notModified);
    EXPECT_EQ(notModified->status, 304);

    // "no-cache" goes past the cache, and so does another session.
    const auto fresh = client.exchange(get("/a.txt", "Cache-Control: no-cache\r\n"));
    EXPECT_EQ(fresh->body, QByteArray("second version"));
    EXPECT_TRUE(mLog.contains(QStringLiteral("-2|Cache control override: no-cache")));
    // Without a cookie this client gets a session of its own, whose cache holds nothing yet, so
    // the file is read.
    RawClient other(port());
    EXPECT_EQ(other.exchange(get("/a.txt"))->body, QByteArray("second version"));

}

TEST_F(SessionServerTest, IdleSessionsAreForgotten)
{
    ServerLimits limits;
    limits.housekeepingIntervalMs = 20;
    start([limits](BaseServer& server) {
        server.setLimits(limits);
        // With a timeout of 0 a session is due as soon as housekeeping, here every 20 ms, finds it
        // idle.
        server.setSessionTimeout(0);
    });
    RawClient client(port());
    const auto first = client.exchange(get("/a.txt"));
    ASSERT_TRUE(first);
    const QByteArray id = sessionCookieId(*first, port());
    ASSERT_FALSE(id.isEmpty());

    // Housekeeping runs on its own schedule, so the count is polled for up to three seconds. The
    // loop ends quietly in either case; the check after it decides.
    QDeadlineTimer deadline(3000);
    while (sessionCount() > 0 && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(sessionCount(), 0);
    EXPECT_TRUE(mLog.contains(QStringLiteral("-1|Session timed out (") + QString::fromLatin1(id) + u')'));

    RawClient back(port());
    // The forgotten id now counts as one the server does not know, so the client starts over with
    // a new session.
    const auto renewed = back.exchange(get("/a.txt", "Cookie: SessionID=" + id + "\r\n"));
    ASSERT_TRUE(renewed);
    const QByteArray newId = sessionCookieId(*renewed, port());
    EXPECT_FALSE(newId.isEmpty());
    EXPECT_NE(newId, id);
}

TEST(SessionObject, CachedPagesAreCopiesBoundedAndExpiring)
{
    // Shared by both sessions below, so what one of them stores leaves less for the other.
    auto budget = std::make_shared<CacheBudget>(4000);
    Session session("0123456789abcdef0123456789abcdef", budget);

    auto page = Responses::getDataResponse("body", "text/plain", 0, -1);
    page->Path = URI("/p?x=1");
    page->setExpires(QDateTime::currentDateTimeUtc().addSecs(2));
    // The 3 bounds the number of pages in the session and the 1000 the size of one page; both are
    // tried further down.
    ASSERT_TRUE(session.addCacheItem(*page, 3, 1000));

    // Copies both ways: neither the owner's object nor a reader's copy
    // changes what is stored.
    page->MessageBody = "changed";
    auto copy = session.getCacheItem("/p?x=1");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->MessageBody, QByteArray("body"));
    copy->setHeader("Set-Cookie", "SessionID=someone");
    EXPECT_EQ(session.getCacheItem("/p?x=1")->getCookie("SessionID"), QByteArray());
    EXPECT_FALSE(session.getCacheItem("/p?x=2")) << "the query is part of the key";

    // A hit does not move the expiry: once passed, the page is gone.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(5);
    // The time is passed in, so the test need not wait: the page expires two seconds from now and
    // the cache is cleaned as of five seconds from now. Its share of the budget has to come back
    // in full.
    session.cleanCache(later);
    EXPECT_FALSE(session.getCacheItem("/p?x=1"));
    EXPECT_EQ(budget->used(), 0);

    // The bounds: a page too large, a full session, a spent budget.
    auto big = Responses::getDataResponse(QByteArray(2000, 'x'), "text/plain", 0, -1);
    big->Path = URI("/big");
    // Refused for its own size, 2000 bytes against 1000, although the budget of 4000 would have
    // room.
    EXPECT_FALSE(session.addCacheItem(*big, 3, 1000));
    for (int i = 0; i < 5; ++i) {
        auto small = Responses::getDataResponse("s", "text/plain", 0, -1);
        small->Path = URI("/s" + QByteArray::number(i));
        EXPECT_TRUE(session.addCacheItem(*small, 3, 1000));
    }
    // All five pages were accepted but three remain: a full session drops stored pages to make
    // room and does not refuse the new one.
    EXPECT_EQ(session.cacheCount(), 3);
    EXPECT_LE(budget->used(), 4000);
    Session other("ffffffffffffffffffffffffffffffff", budget);
    int stored = 0;
    for (int i = 0; i < 10; ++i) {
        auto small = Responses::getDataResponse("s", "text/plain", 0, -1);
        small->Path = URI("/o" + QByteArray::number(i));
        // The limit of 100 pages is out of reach for ten, so only the budget can refuse. The
        // bodies are one byte each, so a refusal also means that a page is charged for more than
        // its body.
        stored += other.addCacheItem(*small, 100, 1000) ? 1 : 0;
    }
    EXPECT_LT(stored, 10) << "the shared budget bounds every session together";
    EXPECT_LE(budget->used(), 4000);

    // A page that has expired already is not stored.
    auto stale = Responses::getErrorResponse(200, QByteArray());
    stale->Path = URI("/stale");
    // The size limit is far larger than before, so that the refusal comes from the expiry and not
    // from the length of the error page.
    EXPECT_FALSE(session.addCacheItem(*stale, 3, 100000));
}
