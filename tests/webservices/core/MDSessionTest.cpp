// The metadata session on the fetcher against a stand-in service: what
// reaches the wire (the key filled in, never kept), redirects, statuses,
// asynchronous requests, paging, one request at a time, cancelling.
#include "webservices/core/ZNTMDSessionObject.h"

#include "SessionTestSupport.h"
#include "StandInPage.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"

#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <future>
#include <optional>
#include <thread>

using namespace ZNTWebServicesCoreLib;
using Answer = StandInServer::Answer;

namespace {

// A service session in miniature: it stores each address before it
// sends, and its parser makes a result page that repeats the address,
// or a record that is no page when the answer says "plain".
class StandInSession : public ZNTMDSessionObject {
public:
    // No key and an empty key are different cases: std::nullopt leaves mKeyAuthSession unset, and
    // a request without the marker still goes out, while an empty QString makes a credential whose
    // key is empty, and the request that needs it is not sent.
    explicit StandInSession(std::optional<QString> key)
        : ZNTMDSessionObject(false)
    {
        if (key)
            mKeyAuthSession = std::make_shared<ZNTWSKeyAuth>(*key);
    }

    // The address is stored with its $api_key marker still in it, and before the request, because
    // p_parseRequestContent() copies mLastQueryUsed into the page it makes. In these tests a
    // timeout of -1 starts an asynchronous request, 0 sends nothing, and a positive one waits for
    // the answer.
    bool search(const QString& url, qint64 timeout)
    {
        mLastQueryUsed = url;
        return p_executeRestfulRequest(url, timeout);
    }
    ZNTWSQueryIteratorRef page(const QString& url, qint64 timeout)
    {
        mLastQueryUsed = url;
        return p_requestResultsPage(url, timeout);
    }
    QByteArray content() const { return mLastRequestContent; }

protected:
    // Content that is not a JSON object, such as the body "gone", gives an invalid QVariant, which
    // callers see as requestResults() being invalid.
    QVariant p_parseRequestContent() override
    {
        const JsonItem answer = JsonItem::parse(mLastRequestContent);
        if (!answer.isObject())
            return QVariant();
        // This gives a valid result that is not a results page, so a request for a page has to
        // return null while requestResults() still holds the object.
        if (answer.hasMember(QStringLiteral("plain")))
            return objectVariant(std::make_shared<ZNTWSObject>(answer));
        auto page = std::make_shared<StandInPage>(answer);
        // The answer's body doesn't carry the address it came from, so it is added here; the page
        // needs it to build the addresses of other pages.
        page->setValueForKey(StandInPage::kUsedQueryKey, mLastQueryUsed);
        return objectVariant(page);
    }
};

// The ampersand is deliberate: put into the query unescaped, "k&y" would end the key at "k" and
// begin a new parameter "y". The wire form shows that the key is escaped as it replaces the
// marker.
const QString kKey = QStringLiteral("k&y");
const QByteArray kWireKey = "k%26y";

// Makes a page as if an earlier request had returned it, so paging can be tested without that
// request. Its address holds the marker, so page 3 becomes "/s?q=dune&key=$api_key&page=3" and the
// key is filled in only on sending.
std::shared_ptr<StandInPage> pageOf(const StandInServer& server, qint64 page, qint64 pages)
{
    JsonItem item = JsonItem::object();
    item.setValue(QStringLiteral("page"), page);
    item.setValue(QStringLiteral("pages"), pages);
    auto made = std::make_shared<StandInPage>(item);
    made->setValueForKey(StandInPage::kUsedQueryKey, server.url(QStringLiteral("/s?q=dune&key=$api_key")));
    return made;
}

QByteArray pageBody(int page)
{
    return "{\"page\":" + QByteArray::number(page) + ",\"pages\":5}";
}

} // namespace

TEST(MDSession, RequestsOnTheWire)
{
    // Every row: a fresh stand-in and session, the routes, what the session
    // is asked (on a worker), then its state and what reached the wire.
    struct Row {
        const char* why;
        // std::nullopt is a session with no credential; an empty string is a credential with an
        // empty key.
        std::optional<QString> key;
        std::function<void(StandInServer&)> routes;
        // Runs on a worker, because a synchronous request on the event-loop thread trips a debug
        // assertion.
        std::function<bool(StandInSession&, StandInServer&)> ask;
        bool returns;
        // What error() gives afterwards: the HTTP status when an answer came, a code such as -50
        // or 1002 when the session itself stopped, and 0 when nothing was asked.
        qint64 error;
        QByteArray content;
        const char* lastQuery;                   // the path after the host; "" none
        QList<QByteArray> seen;                  // the targets the stand-in saw
        bool hasResults = false;
    };
    // The status is captured by value, since the returned function outlives this call. The second
    // route has no key in its target, so the list of seen targets tells the first request from the
    // followed one.
    const auto redirectsOnce = [](int status) {
        return [status](StandInServer& s) {
            s.route("GET", "/s?q=dune&key=" + kWireKey, Answer::redirect(status, "/moved"));
            s.route("GET", "/moved", Answer::ok(pageBody(1)));
        };
    };
    const auto searches = [](qint64 timeout) {
        return [timeout](StandInSession& session, StandInServer& s) {
            return session.search(s.url(QStringLiteral("/s?q=dune&key=$api_key")), timeout);
        };
    };
    // The running check comes right after the start, so the routes used with this delay their
    // answer; an instant one could finish first. The result is true for a 500 as well, because
    // waitForCompletion() reports that the request ended, not that it succeeded.
    const auto searchesAndWaits = [](StandInSession& session, StandInServer& s) {
        const bool started = session.search(s.url(QStringLiteral("/s?q=dune&key=$api_key")), -1);
        const bool runningWithoutResults = session.requestRunning() && !session.requestResults().isValid();
        return started && runningWithoutResults && session.waitForCompletion(10000);
    };
    const QByteArray searched = "/s?q=dune&key=" + kWireKey;
    const Row rows[] = {
        {"a new session: finished, nothing asked, no format taken", kKey, {},
         [](StandInSession& session, StandInServer&) {
             // True here means that one of the expectations failed, so the row expects false. The
             // format just set has to read back as empty.
             session.setDataFormat(QStringLiteral("json"));
             return session.requestRunning() || !session.requestCompleted() || session.requestResults().isValid()
                    || !session.dataFormat().isEmpty();
         },
         false, 0, "", "", {}},
        {"an empty key sends nothing", QString(), {}, searches(10), false, 200, "", "/s?q=dune&key=$api_key", {}},
        {"no credential at all: a service without a key", std::nullopt,
         [](StandInServer& s) { s.route("GET", "/open?q=dune", Answer::ok(pageBody(1))); },
         [](StandInSession& session, StandInServer& s) { return session.search(s.url(QStringLiteral("/open?q=dune")), 10); },
         true, 200, pageBody(1), "/open?q=dune", {"/open?q=dune"}, true},
        {"200: the key filled in on the wire only", kKey,
         [&](StandInServer& s) { s.route("GET", searched, Answer::ok(pageBody(1))); }, searches(10), true, 200,
         pageBody(1), "/s?q=dune&key=$api_key", {searched}, true},
        {"404 keeps its body", kKey, [&](StandInServer& s) { s.route("GET", searched, Answer::withStatus(404, "gone")); },
         searches(10), false, 404, "gone", "/s?q=dune&key=$api_key", {searched}},
        {"302 then 200: the second body, the first address kept", kKey, redirectsOnce(302), searches(10), true, 200,
         pageBody(1), "/s?q=dune&key=$api_key", {searched, "/moved"}, true},
        {"301 is followed", kKey, redirectsOnce(301), searches(10), true, 200, pageBody(1), "/s?q=dune&key=$api_key",
         {searched, "/moved"}, true},
        {"303 is followed", kKey, redirectsOnce(303), searches(10), true, 200, pageBody(1), "/s?q=dune&key=$api_key",
         {searched, "/moved"}, true},
        {"307 is followed", kKey, redirectsOnce(307), searches(10), true, 200, pageBody(1), "/s?q=dune&key=$api_key",
         {searched, "/moved"}, true},
        {"308 is followed", kKey, redirectsOnce(308), searches(10), true, 200, pageBody(1), "/s?q=dune&key=$api_key",
         {searched, "/moved"}, true},
        {"302 without a Location is the answer", kKey,
         [&](StandInServer& s) { s.route("GET", searched, Answer::redirect(302, "")); }, searches(10), false, 302, "",
         "/s?q=dune&key=$api_key", {searched}},
        {"six hops: five followed, then -4", kKey,
         [&](StandInServer& s) {
             // The first target leads to /h1 and each hop to the next. Five redirects are
             // followed, up to /h5, whose own redirect to /h6 is one too many. /h6 has a route as
             // well, so a sixth hop would show up among the seen targets.
             s.route("GET", searched, Answer::redirect(302, "/h1"));
             for (int hop = 1; hop <= 6; ++hop)
                 s.route("GET", "/h" + QByteArray::number(hop), Answer::redirect(302, "/h" + QByteArray::number(hop + 1)));
         },
         searches(10), false, HTTP::Fetcher::kStatusTooManyRedirects, "", "/s?q=dune&key=$api_key",
         {searched, "/h1", "/h2", "/h3", "/h4", "/h5"}},
        {"a time-out of 0 sends nothing", kKey, {}, searches(0), false, -50, "", "/s?q=dune&key=$api_key", {}},
        {"asynchronous 500: running until the answer, then parsed", kKey,
         [&](StandInServer& s) {
             // The 200 ms keep the request under way while searchesAndWaits looks at
             // requestRunning() and the missing results.
             Answer failed = Answer::withStatus(500, "{\"error\":\"boom\"}");
             failed.delayMs = 200;
             s.route("GET", searched, failed);
         },
         searchesAndWaits, true, 500, "{\"error\":\"boom\"}", "/s?q=dune&key=$api_key", {searched}, true},
        {"asynchronous 302 without a Location finishes with 302", kKey,
         [&](StandInServer& s) {
             Answer nowhere = Answer::redirect(302, "");
             nowhere.delayMs = 200;
             s.route("GET", searched, nowhere);
         },
         searchesAndWaits, true, 302, "",
         "/s?q=dune&key=$api_key", {searched}},
        {"a parser that gives no page: none, 1002", kKey,
         [&](StandInServer& s) { s.route("GET", searched, Answer::ok("{\"plain\":true}")); },
         [](StandInSession& session, StandInServer& s) {
             // Only the returned page is null: the parsed object stays in requestResults(), which
             // is why this row has results.
             return session.page(s.url(QStringLiteral("/s?q=dune&key=$api_key")), 10) != nullptr;
         },
         false, 1002, "{\"plain\":true}", "/s?q=dune&key=$api_key", {searched}, true},
        {"pages 0 and pageCount + 1 send nothing", kKey, {},
         [](StandInSession& session, StandInServer& s) {
             // Each call has to return null for the whole to be false: 0 and 6 lie outside pages 1
             // to 5, a null page has no address to build on, and page 5 of 5 has no next. The
             // error stays 0 and no address is stored, so they are turned down before any request.
             const auto page = pageOf(s, 2, 5);
             return session.indexedResultsPage(page, 0, 10) || session.indexedResultsPage(page, 6, 10)
                    || session.indexedResultsPage(nullptr, 1, 10) || session.nextResultsPage(pageOf(s, 5, 5), 10);
         },
         false, 0, "", "", {}},
        {"the page after page 2 of 5 is pageUrl(3)", kKey,
         [&](StandInServer& s) { s.route("GET", searched + "&page=3", Answer::ok(pageBody(3))); },
         [](StandInSession& session, StandInServer& s) {
             // nextResultsPage() doesn't pass through this session's page(), so the new address
             // has to be in mLastQueryUsed by the time the parser runs; the comparison with
             // usedQuery() checks that.
             const ZNTWSQueryIteratorRef next = session.nextResultsPage(pageOf(s, 2, 5), 10);
             const auto page = std::dynamic_pointer_cast<StandInPage>(next);
             return page && page->currentPage() == 3 && page->usedQuery() == session.lastQueryUsed();
         },
         true, 200, pageBody(3), "/s?q=dune&key=$api_key&page=3", {searched + "&page=3"}, true},
        {"page 4 by its number", kKey,
         [&](StandInServer& s) { s.route("GET", searched + "&page=4", Answer::ok(pageBody(4))); },
         [](StandInSession& session, StandInServer& s) { return session.indexedResultsPage(pageOf(s, 2, 5), 4, 10) != nullptr; },
         true, 200, pageBody(4), "/s?q=dune&key=$api_key&page=4", {searched + "&page=4"}, true},
        {"a synchronous request during an asynchronous one answers its own", kKey,
         [&](StandInServer& s) {
             Answer late = Answer::ok("{\"late\":true}");
             late.delayMs = 600;
             s.route("GET", "/late", late);
             s.route("GET", searched, Answer::ok(pageBody(1)));
         },
         [](StandInSession& session, StandInServer& s) {
             const bool started = session.search(s.url(QStringLiteral("/late")), -1) && s.waitForRequests(1);
             const bool answered = session.search(s.url(QStringLiteral("/s?q=dune&key=$api_key")), 10);
             // The late answer is due 600 ms after its request, so a second's sleep outlasts it.
             // If it still landed, the content checked below would be the late body, not page 1.
             QThread::msleep(1000); // past the late answer, which must not land
             return started && answered;
         },
         true, 200, pageBody(1), "/s?q=dune&key=$api_key", {"/late", searched}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        // Rows that send nothing leave this empty, and calling an empty std::function throws.
        if (r.routes)
            r.routes(server);
        StandInSession session(r.key);
        const bool returned = onWorker([&] { return r.ask(session, server); });
        EXPECT_EQ(returned, r.returns);
        EXPECT_EQ(session.error(), r.error);
        EXPECT_EQ(session.content(), r.content);
        EXPECT_EQ(session.lastQueryUsed(), *r.lastQuery ? server.url(QString::fromUtf8(r.lastQuery)) : QString());
        // The whole list is compared, so a request too many or in another order fails the row too.
        EXPECT_EQ(server.targets(), r.seen);
        EXPECT_FALSE(session.requestRunning());
        EXPECT_TRUE(session.requestCompleted());
        EXPECT_EQ(session.requestResults().isValid(), r.hasResults);
    }
}

TEST(MDSession, ThePagesItParsesKeepTheMarkerNeverTheKey)
{
    StandInServer server;
    server.route("GET", "/s?q=dune&key=" + kWireKey, Answer::ok(pageBody(1)));
    StandInSession session(kKey);
    const auto page = onWorker([&] { return session.page(server.url(QStringLiteral("/s?q=dune&key=$api_key")), 10); });
    const auto parsed = std::dynamic_pointer_cast<StandInPage>(page);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->usedQuery(), server.url(QStringLiteral("/s?q=dune&key=$api_key")));
    // The key is looked for in both spellings, plain and escaped, since either would give it away.
    EXPECT_FALSE(parsed->objectDescription().contains(QStringLiteral("k&y")));
    EXPECT_FALSE(parsed->objectDescription().contains(QString::fromLatin1(kWireKey)));
    // The key did go out on the wire, so its absence from the page is not just a request sent
    // without one.
    EXPECT_EQ(server.requests().first().target, "/s?q=dune&key=" + kWireKey);
}

TEST(MDSession, AnAsynchronousPageComesThroughRequestResults)
{
    StandInServer server;
    server.route("GET", "/s?q=dune&key=" + kWireKey + "&page=2", Answer::ok(pageBody(2)));
    StandInSession session(kKey);
    // Asynchronous requests start on the event-loop thread too.
    EXPECT_EQ(session.indexedResultsPage(pageOf(server, 1, 5), 2, -1), nullptr);
    ASSERT_TRUE(session.waitForCompletion(10000));
    // The variant holds the object under its base type, so it is taken out as a ZNTObject first
    // and then cast to the page type; a result of another type gives null here.
    const auto page = std::dynamic_pointer_cast<StandInPage>(variantObject<ZNTCoreLib::ZNTObject>(session.requestResults()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->currentPage(), 2);
    EXPECT_EQ(session.error(), 200);
}

TEST(MDSession, CancelEndsARequestFromAnotherThread)
{
    StandInServer server;
    server.fallback(Answer::silence());
    StandInSession session(kKey);

    // Synchronous: the waiting worker returns false, -6, no content.
    auto waiting = std::async(std::launch::async, [&] { return session.search(server.url(QStringLiteral("/quiet")), 30); });
    // Without this the cancel could run before the request starts, and a cancel with nothing under
    // way changes nothing.
    ASSERT_TRUE(server.waitForRequests(1));
    std::thread([&] { session.cancel(); }).join();
    // get() waits for the worker to finish, so the session's state is read only after the request
    // has returned.
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(session.error(), HTTP::Fetcher::kStatusCancelled);
    EXPECT_TRUE(session.content().isEmpty());
    EXPECT_TRUE(session.requestCompleted());

    // Asynchronous: completed, -6, no result.
    ASSERT_TRUE(session.search(server.url(QStringLiteral("/quiet")), -1));
    // The count runs over the whole test: the synchronous request was the first, this is the
    // second.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_TRUE(session.requestRunning());
    std::thread([&] { session.cancel(); }).join();
    EXPECT_TRUE(session.waitForCompletion(10000));
    EXPECT_FALSE(session.requestRunning());
    EXPECT_EQ(session.error(), HTTP::Fetcher::kStatusCancelled);
    EXPECT_FALSE(session.requestResults().isValid());

    // Nothing under way: nothing changes.
    session.cancel();
    // The code left by the cancelled request stays as it was.
    EXPECT_EQ(session.error(), HTTP::Fetcher::kStatusCancelled);
}

TEST(MDSession, WaitForCompletionReturnsAtTheAnswerOrAtItsBound)
{
    StandInServer server;
    Answer later = Answer::ok(pageBody(1));
    later.delayMs = 300;
    server.route("GET", "/later", later);
    server.route("GET", "/quiet", Answer::silence());
    StandInSession session(kKey);

    ASSERT_TRUE(session.search(server.url(QStringLiteral("/later")), -1));
    // The answer comes after 300 ms, well inside the bound, so true means that the wait ended with
    // the request and not with its time.
    EXPECT_TRUE(onWorker([&] { return session.waitForCompletion(10000); }));
    EXPECT_EQ(session.content(), pageBody(1));

    ASSERT_TRUE(session.search(server.url(QStringLiteral("/quiet")), -1));
    // Running out of time ends only the wait: the request goes on, as the next check shows, and
    // has to be cancelled for the last wait to succeed.
    EXPECT_FALSE(onWorker([&] { return session.waitForCompletion(50); }));
    EXPECT_TRUE(session.requestRunning());
    session.cancel();
    EXPECT_TRUE(session.waitForCompletion(10000));
}

TEST(MDSession, AnEndedSessionDropsItsRequest)
{
    StandInServer server;
    server.fallback(Answer::silence());
    {
        StandInSession session(kKey);
        ASSERT_TRUE(session.search(server.url(QStringLiteral("/quiet")), -1));
        ASSERT_TRUE(server.waitForRequests(1));
    }
    EXPECT_TRUE(server.waitForClosedConnections(1)) << "the request of a session that ended was left open";
}

TEST(MDSession, ASynchronousRequestOnTheEventLoopThreadIsAFault)
{
#ifdef QT_NO_DEBUG
    GTEST_SKIP() << "a debug assertion: checked in debug builds";
#else
    // This style starts the test program afresh for the child process instead of going on from a
    // fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StandInSession session(kKey);
    // The call dies in the child process only. The text is matched against what the child writes
    // to standard error, so a death for another reason doesn't pass.
    EXPECT_DEATH(session.search(QStringLiteral("http://127.0.0.1:1/"), 10), "freeze the interface");
#endif
}
