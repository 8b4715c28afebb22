// The always-asynchronous metadata session against a stand-in service:
// the scheme its secure flag forces, bodies kept as bytes or as UTF-8,
// time-outs that end their own request only, a new request ending the old.
#include "webservices/core/ZNTTesselMDSessionObject.h"

#include "SessionTestSupport.h"
#include "StandInPage.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"

#include <gtest/gtest.h>


using namespace ZNTWebServicesCoreLib;
using Answer = StandInServer::Answer;

namespace {

class StandInTesselSession : public ZNTTesselMDSessionObject {
public:
    explicit StandInTesselSession(bool secure = false, const QString& format = QStringLiteral("json"))
        : ZNTTesselMDSessionObject(secure)
    {
        mDataFormat = format;
    }

    bool search(const QString& url, qint64 timeout)
    {
        mLastQueryUsed = url;
        return p_executeRestfulRequest(url, timeout);
    }
    QString sentAs(const QString& url) const { return p_addressWithScheme(url); }
    QByteArray content() const { return mLastRequestContent; }
    QString lastErrorMessage() const { return mLastErrMessage; }

protected:
    // The body itself, as the parser sees it.
    QVariant p_parseRequestContent() override { return mLastRequestContent; }
};

} // namespace

TEST(TesselSession, TheSecureFlagForcesTheScheme)
{
    struct Row { bool secure; const char* given; const char* sent; };
    const Row rows[] = {
        {true, "http://h.example/p?q=1", "https://h.example/p?q=1"},
        {true, "h.example/p", "https://h.example/p"},
        {true, "https://h.example/p", "https://h.example/p"},
        {true, "HTTPS://h.example/p", "HTTPS://h.example/p"},
        {true, "ftp://h.example/p", "https://h.example/p"},
        {false, "https://h.example/p", "http://h.example/p"},
        {false, "h.example/p", "http://h.example/p"},
        {false, "http://h.example/p", "http://h.example/p"},
        {false, "http://h.example/a?next=https://x.example/", "http://h.example/a?next=https://x.example/"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.given);
        const StandInTesselSession session(r.secure);
        EXPECT_EQ(session.sentAs(QString::fromUtf8(r.given)), QString::fromUtf8(r.sent));
    }

    // On the wire: a plain session asks the plain stand-in whatever the
    // address said, and keeps the address as given.
    StandInServer server;
    server.route("GET", "/p", Answer::ok("plain"));
    StandInTesselSession session(false);
    const QString given = server.url(QStringLiteral("/p")).replace(QStringLiteral("http://"), QStringLiteral("https://"));
    ASSERT_TRUE(session.search(given, 10));
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_EQ(session.error(), 200);
    EXPECT_EQ(session.content(), QByteArray("plain"));
    EXPECT_EQ(session.lastQueryUsed(), given);
}

TEST(TesselSession, BodiesAreKeptAsBytesOrAsUtf8)
{
    const QByteArray hostile("a\0b\xFF\xFE\xC3(z", 8);
    struct Row { const char* why; const char* format; QByteArray body; qint64 error; QByteArray kept; };
    const Row rows[] = {
        {"bin keeps NUL and invalid UTF-8 byte for byte", "bin", hostile, 200, hostile},
        {"bin in any letter case", "BIN", hostile, 200, hostile},
        {"json keeps UTF-8", "json", "{\"t\":\"\xC3\xA9\"}", 200, "{\"t\":\"\xC3\xA9\"}"},
        {"json refuses invalid UTF-8 at once", "json", hostile, 1002, ""},
        {"an error status keeps its body", "json", "{\"error\":1}", 503, "{\"error\":1}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        Answer answer = Answer::withStatus(r.error == 1002 ? 200 : int(r.error), r.body);
        server.route("GET", "/body", answer);
        StandInTesselSession session(false, QString::fromUtf8(r.format));
        ASSERT_TRUE(session.search(server.url(QStringLiteral("/body")), -1));
        ASSERT_TRUE(session.waitForCompletion(10000));
        EXPECT_FALSE(session.requestRunning());
        EXPECT_EQ(session.error(), r.error);
        EXPECT_EQ(session.content(), r.kept);
        EXPECT_EQ(session.requestResults().isValid(), !r.kept.isEmpty());
    }
}

TEST(TesselSession, ATimeOutEndsItsOwnRequestOnly)
{
    StandInServer server;
    server.route("GET", "/quiet", Answer::silence());
    server.route("GET", "/now", Answer::ok("now"));
    Answer later = Answer::ok("later");
    later.delayMs = 1500;
    server.route("GET", "/later", later);
    StandInTesselSession session;

    // A silent server: finished at the deadline, 200, no result.
    ASSERT_TRUE(session.search(server.url(QStringLiteral("/quiet")), 1));
    EXPECT_TRUE(session.requestRunning());
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_FALSE(session.requestRunning());
    EXPECT_TRUE(session.requestCompleted());
    EXPECT_EQ(session.error(), 200);
    EXPECT_FALSE(session.requestResults().isValid());

    // The deadline of an answered request never ends a later one.
    ASSERT_TRUE(session.search(server.url(QStringLiteral("/now")), 1));
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_EQ(session.content(), QByteArray("now"));
    ASSERT_TRUE(session.search(server.url(QStringLiteral("/later")), -1));
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_EQ(session.error(), 200);
    EXPECT_EQ(session.content(), QByteArray("later"));
}

TEST(TesselSession, ANewRequestClosesTheOldOne)
{
    StandInServer server;
    server.route("GET", "/quiet", Answer::silence());
    server.route("GET", "/next", Answer::ok("next"));
    StandInTesselSession session;
    ASSERT_TRUE(session.search(server.url(QStringLiteral("/quiet")), -1));
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(session.search(server.url(QStringLiteral("/next")), -1));
    EXPECT_TRUE(server.waitForClosedConnections(1)) << "the old request's connection stayed open";
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_EQ(session.error(), 200);
    EXPECT_EQ(session.content(), QByteArray("next"));
    EXPECT_EQ(session.lastQueryUsed(), server.url(QStringLiteral("/next")));
}

TEST(TesselSession, FailuresAndRefusals)
{
    const QString closed = addressNobodyListensAt();

    StandInTesselSession session;
    ASSERT_TRUE(session.search(closed, 10));
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_EQ(session.error(), HTTP::Fetcher::kStatusConnectionFailed);
    EXPECT_TRUE(session.lastErrorMessage().contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(session.requestResults().isValid());

    EXPECT_FALSE(session.search(closed, 0));
    EXPECT_EQ(session.error(), -50);
    EXPECT_TRUE(session.requestCompleted());

    StandInServer server;
    server.fallback(Answer::silence());
    ASSERT_TRUE(session.search(server.url(QStringLiteral("/quiet")), -1));
    ASSERT_TRUE(server.waitForRequests(1));
    session.cancel();
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_EQ(session.error(), HTTP::Fetcher::kStatusCancelled);
    EXPECT_FALSE(session.requestResults().isValid());
}

TEST(TesselSession, PagingStartsTheRequestAndAnswersNone)
{
    StandInServer server;
    server.route("GET", "/s?q=x&page=3", Answer::ok("{\"page\":3,\"pages\":5}"));
    JsonItem item = JsonItem::object();
    item.setValue(QStringLiteral("page"), 2);
    item.setValue(QStringLiteral("pages"), 5);
    auto page = std::make_shared<StandInPage>(item);
    page->setValueForKey(StandInPage::kUsedQueryKey, server.url(QStringLiteral("/s?q=x")));
    StandInTesselSession session;
    EXPECT_EQ(session.nextResultsPage(page, 10), nullptr);
    ASSERT_TRUE(session.waitForCompletion(10000));
    EXPECT_EQ(session.content(), QByteArray("{\"page\":3,\"pages\":5}"));
    EXPECT_EQ(session.lastQueryUsed(), server.url(QStringLiteral("/s?q=x&page=3")));
    EXPECT_EQ(session.indexedResultsPage(page, 6, 10), nullptr);
    EXPECT_EQ(server.requests().size(), 1);
}
