// The comic database session against a stand-in service on 127.0.0.1 that
// speaks TLS with a certificate of the test's own (the session asks over
// HTTPS only): what reaches the wire, what is never sent, and the
// asynchronous contract (start, wait, take the results).
#include "ComicVineTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/comicvine/ZNTComicVineQueryParams.h"
#include "webservices/comicvine/ZNTComicVineSession.h"

#include <QImage>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <functional>

using namespace ZNTComicVineLib;
using ZNTApplicationLib::ServiceSettings;
using Answer = StandInServer::Answer;
using imageSizes = ZNTWebServiceUtilities::imageSizes;

namespace {

// Goes both to makeTestCertificate and to the StandInServer constructor, which has to open what
// the first one made, so the two uses must keep the same value.
const QString kPassword = QStringLiteral("stand-in");
// The routes and expected targets below spell out "api_key=K" by hand. Another value here means
// changing them too.
const QString kKey = QStringLiteral("K");

// One certificate for the whole program (making one runs openssl).
QString testCertificate()
{
    // Both statics live until the program ends, since SetUp goes back to the file for each test
    // and QTemporaryDir deletes its folder when destroyed. The folder stands first because making
    // the certificate needs its path.
    static QTemporaryDir folder;
    static const QString pem = makeTestCertificate(folder.path(), kPassword);
    return pem;
}

Answer xmlAnswer(const QByteArray& body)
{
    return Answer::ok(body, "application/xml");
}

// The cast gives null for an object of another class, so ASSERT_TRUE(pageOf(...)) checks the type
// of the answer as well as its presence.
ZNTComicVineQueryResultRef pageOf(const QVariant& results)
{
    return std::dynamic_pointer_cast<ZNTComicVineQueryResult>(variantObject<ZNTCoreLib::ZNTObject>(results));
}

// Runs fill before it returns, so a row can build its parameters inside the call that sends them.
std::shared_ptr<ZNTComicVineQueryParams> paramsOf(const std::function<void(ZNTComicVineQueryParams&)>& fill)
{
    auto params = std::make_shared<ZNTComicVineQueryParams>();
    fill(*params);
    return params;
}

// A new server and a new home folder for each test, so requests counted in one test don't show up
// in the next. The certificate alone is shared. The trusted certificates are static state of
// Fetcher, set in SetUp and cleared in TearDown.
class ComicVineSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT leaves SetUp at once with mServer possibly still null. The
        // test body is then not run but TearDown is, which is why TearDown must not use mServer.
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        ASSERT_FALSE(testCertificate().isEmpty()) << "the openssl tool could not make a certificate";
        mServer = std::make_unique<StandInServer>(testCertificate(), kPassword);
        ASSERT_TRUE(mServer->isListening());
        HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(testCertificate()));
    }
    void TearDown() override { HTTP::Fetcher::testOnlyTrustCertificates({}); }

    // The service's settings as a user writes them: a made-up key, the
    // stand-in's host and port as its address (no scheme: https).
    std::shared_ptr<ZNTComicVineSession> newSession(const QString& key = kKey)
    {
        // The file has to be written before ServiceSettings is asked for the key, and the port is
        // known only once SetUp has started the server. An empty key still writes its entry, with
        // an empty string as the value.
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>comicvine</key><dict><key>base</key><string>127.0.0.1:" + QByteArray::number(mServer->port())
                        + "</string><key>key</key><string>" + key.toUtf8() + "</string></dict></dict>"));
        return std::make_shared<ZNTComicVineSession>(ServiceSettings::webServices().text(QStringLiteral("comicvine"), QStringLiteral("key")));
    }
    // A fixture whose links name the stand-in instead of the service.
    QByteArray atStandIn(const char* fixture) const
    {
        // The swap matters to entityDetail, which sends nothing to a host other than the
        // configured one. QByteArray::replace changes every occurrence, so links inside the
        // records move too.
        return comicVineFixture(fixture).replace("https://comicvine.gamespot.com", mServer->url(QString()).toUtf8());
    }
    // An item whose "api_detail_url" is link.
    static std::shared_ptr<ZNTComicVineQueryResultsItem> itemLinkedTo(const QString& link)
    {
        // Escaping keeps a link with & or < from breaking the XML around it. An empty link gives
        // an empty element, not a missing one.
        return comicRecordOf("<issue><id>1</id><api_detail_url>" + link.toHtmlEscaped().toUtf8() + "</api_detail_url></issue>");
    }
    // True for a request that failed as well: the tests for a 404, a time-out and a refused
    // certificate all pass through here. Whether there is an answer must be read from error() and
    // requestResults(). The wait is longer than the time-outs of 1 used below, so those run out
    // first.
    static bool finished(ZNTComicVineSession& session) { return session.waitForCompletion(10000) && !session.requestRunning(); }

    FreshHome mHome;
    std::unique_ptr<StandInServer> mServer;
};

} // namespace

TEST_F(ComicVineSession, RequestsOnTheWire)
{
    // The target is compared byte for byte with what the server received, so it holds the real key
    // and the percent escapes.
    struct Row { const char* why; std::function<void(ZNTComicVineSession&)> ask; QByteArray target; };
    // A filter is name, colon and value, with commas between pairs, and the colon and comma are
    // escaped too: volume 2866 and number 1 give "volume%3A2866%2Cissue_number%3A1". In the Tom &
    // Jerry row & becomes %26, # becomes %23, = becomes %3D and é its two UTF-8 bytes %C3%A9, so
    // none of them can end the value. The last argument of each call is the time-out; searchEntity
    // gets 10 there and still asks for limit=50. An issue number of 0 adds no filter.
    const Row rows[] = {
        {"a volume search by name", [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("Moon"), entityTypes::volume, 10); },
         "/api/volumes/?api_key=K&filter=name%3AMoon&limit=50"},
        {"kinds by their plural names",
         [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("Moon"), entityTypes::series, 10); },
         "/api/series_list/?api_key=K&filter=name%3AMoon&limit=50"},
        {"story arcs", [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("Moon"), entityTypes::storyArc, 10); },
         "/api/story_arcs/?api_key=K&filter=name%3AMoon&limit=50"},
        {"a name that would break the query stays one filter value",
         [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("Tom & Jerry #1 = \u00e9t\u00e9"), entityTypes::person, 10); },
         "/api/people/?api_key=K&filter=name%3ATom%20%26%20Jerry%20%231%20%3D%20%C3%A9t%C3%A9&limit=50"},
        {"a typed key marker is only text",
         [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("$api_key"), entityTypes::volume, 10); },
         "/api/volumes/?api_key=K&filter=name%3A%24api_key&limit=50"},
        {"comics by an issue number alone", [](ZNTComicVineSession& s) { s.searchComics(QString(), QString(), 7, 10); },
         "/api/issues/?api_key=K&filter=issue_number%3A7&limit=10"},
        {"comics by name, volume and number, in that order",
         [](ZNTComicVineSession& s) { s.searchComics(QStringLiteral("Moon Knight"), QStringLiteral("2866"), 1, 10); },
         "/api/issues/?api_key=K&filter=name%3AMoon%20Knight%2Cvolume%3A2866%2Cissue_number%3A1&limit=10"},
        {"comics by a volume alone", [](ZNTComicVineSession& s) { s.searchComics(QString(), QStringLiteral("2866"), 0, 10); },
         "/api/issues/?api_key=K&filter=volume%3A2866&limit=10"},
        {"a search without parameters ends after the key", [](ZNTComicVineSession& s) { s.search(nullptr, 10); },
         "/api/search/?api_key=K"},
        {"a search with empty parameters ends with &",
         [](ZNTComicVineSession& s) { s.search(paramsOf([](ZNTComicVineQueryParams&) {}), 10); }, "/api/search/?api_key=K&"},
        {"a search with parameters",
         [](ZNTComicVineSession& s) {
             // The target lists the three parameters in the order they are set here, after the
             // key. The space in the value becomes %20, not a plus sign.
             s.search(paramsOf([](ZNTComicVineQueryParams& p) {
                          p.setValueForKey(QStringLiteral("query"), QStringLiteral("moon knight"));
                          p.setValueForKey(QStringLiteral("resources"), QStringLiteral("volume"));
                          p.setLimit(5);
                      }),
                      10);
         },
         "/api/search/?api_key=K&query=moon%20knight&resources=volume&limit=5"},
        {"a volume by id", [](ZNTComicVineSession& s) { s.entityByID(QStringLiteral("4050-2866"), entityTypes::volume, 10); },
         "/api/volumes/?api_key=K&filter=id%3A4050-2866&limit=10"},
        {"a character by id", [](ZNTComicVineSession& s) { s.entityByID(QStringLiteral("1502"), entityTypes::character, 10); },
         "/api/characters/?api_key=K&filter=id%3A1502&limit=10"},
    };
    // Answers whatever target has no route, so a wrongly built address shows up as a mismatch of
    // targets and not as a request without an answer. An error answer is enough, because it is
    // still read as a page that knows its query.
    mServer->fallback(xmlAnswer(comicVineFixture("error_answer.xml")));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto session = newSession();
        // The server is shared by the rows, so its count before the call marks where this row's
        // requests begin. Comparing with a list of one target also catches a second request sent
        // along with the right one.
        const qsizetype before = mServer->requests().size();
        r.ask(*session);
        ASSERT_TRUE(finished(*session));
        const QList<QByteArray> targets = mServer->targets().mid(before);
        EXPECT_EQ(targets, QList<QByteArray>{r.target});
        // Turns the wire target into the form the session keeps: "/api/search/?api_key=K" becomes
        // "/api/search/?api_key=$api_key" behind the server's address. In the row with the typed
        // marker the name stays "%24api_key", so the two can be told apart when the key is put in.
        const QString asked = mServer->url(QString::fromUtf8(r.target)).replace(QStringLiteral("api_key=K"), QStringLiteral("api_key=$api_key"));
        EXPECT_EQ(session->lastQueryUsed(), asked) << "the address kept holds the marker, never the key";
        const auto page = pageOf(session->requestResults());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->usedQuery(), asked);
    }
}

TEST_F(ComicVineSession, ADetailAtTheServicesOwnAddressOnly)
{
    mServer->route("GET", "/api/issue/4000-23841/?api_key=K", xmlAnswer(atStandIn("issue_detail.xml")));
    const QString own = mServer->url(QStringLiteral("/api/issue/4000-23841/"));
    const auto session = newSession();
    EXPECT_EQ(session->entityDetail(itemLinkedTo(own), 10), nullptr) << "the record comes through requestResults";
    ASSERT_TRUE(finished(*session));
    const auto page = pageOf(session->requestResults());
    ASSERT_TRUE(page);
    const auto issue = comicRecordAt<ZNTComicVineIssue>(page, 0);
    ASSERT_TRUE(issue) << "the detail's class comes from its own link, at the configured host";
    EXPECT_EQ(issue->uid(), QStringLiteral("23841"));
    EXPECT_EQ(page->usedQuery(), own + QStringLiteral("?api_key=$api_key"));
    EXPECT_EQ(mServer->targets(), QList<QByteArray>{"/api/issue/4000-23841/?api_key=K"});

    // Anywhere else the key would go with it: nothing is sent.
    const QString port = QString::number(mServer->port());
    // The absolute links each break one rule or more of the configured address: host, port,
    // scheme, path below /api/, or no user name. The last two, a relative link and an empty one,
    // name no host at all. The port row takes the next port up, except after 65535, the highest
    // there is, where it falls back to 1.
    const QString rows[] = {
        QStringLiteral("https://127.0.0.2:%1/api/issue/4000-1/").arg(port),
        QStringLiteral("https://evil.example/api/issue/4000-1/"),
        QStringLiteral("https://127.0.0.1:%1/api/issue/4000-1/").arg(mServer->port() == 65535 ? 1 : mServer->port() + 1),
        QStringLiteral("http://127.0.0.1:%1/api/issue/4000-1/").arg(port),
        QStringLiteral("https://127.0.0.1:%1/other/issue/4000-1/").arg(port),
        QStringLiteral("https://user@127.0.0.1:%1/api/issue/4000-1/").arg(port),
        QStringLiteral("/api/issue/4000-1/"),
        QString(),
    };
    // The session is the one that has just fetched a detail, so an invalid result here means that
    // the refusal dropped the earlier page. Nothing is started, so there is nothing to wait for.
    for (const QString& link : rows) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_EQ(session->entityDetail(itemLinkedTo(link), 10), nullptr);
        EXPECT_FALSE(session->requestRunning());
        EXPECT_FALSE(session->requestResults().isValid()) << "no earlier answer stands for this one";
    }
    EXPECT_EQ(session->entityDetail(nullptr, 10), nullptr);
    EXPECT_FALSE(session->requestRunning());
    // The one request is the detail fetched at the start; none of the refused links reached the
    // server.
    EXPECT_EQ(mServer->requests().size(), 1);

    // A link whose path would carry the marker gets it escaped: the key stays out.
    mServer->fallback(xmlAnswer(comicVineFixture("error_answer.xml")));
    // The key is put in where the marker stands, so a marker in the path would carry it there as
    // well. Escaped to %24api_key it no longer matches, and the key appears in the query alone.
    session->entityDetail(itemLinkedTo(mServer->url(QStringLiteral("/api/issue/$api_key/"))), 10);
    ASSERT_TRUE(finished(*session));
    EXPECT_EQ(mServer->targets().last(), QByteArray("/api/issue/%24api_key/?api_key=K"));
}

TEST_F(ComicVineSession, NothingIsSentForEmptyValuesUnknownKindsOrNoKey)
{
    struct Row { const char* why; QString key; std::function<void(ZNTComicVineSession&)> ask; };
    // The kinds 0 and 7 are made straight from numbers and name no kind the session can ask for.
    // For comics a number of 0 or below counts as not given, so with the name and volume also
    // empty there is no filter left to send.
    const Row rows[] = {
        {"an empty key", QString(), [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("Moon"), entityTypes::volume, 10); }},
        {"an empty key, a search", QString(), [](ZNTComicVineSession& s) { s.search(nullptr, 10); }},
        {"an empty name", kKey, [](ZNTComicVineSession& s) { s.searchEntity(QString(), entityTypes::volume, 10); }},
        {"kind 0", kKey, [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("Moon"), entityTypes{0}, 10); }},
        {"kind 7", kKey, [](ZNTComicVineSession& s) { s.searchEntity(QStringLiteral("Moon"), entityTypes{7}, 10); }},
        {"an empty id", kKey, [](ZNTComicVineSession& s) { s.entityByID(QString(), entityTypes::issue, 10); }},
        {"an id of kind 7", kKey, [](ZNTComicVineSession& s) { s.entityByID(QStringLiteral("1"), entityTypes{7}, 10); }},
        {"comics without anything", kKey, [](ZNTComicVineSession& s) { s.searchComics(QString(), QString(), 0, 10); }},
        {"comics with a negative number", kKey, [](ZNTComicVineSession& s) { s.searchComics(QString(), QString(), -3, 10); }},
        {"an invalid item's detail", kKey,
         [](ZNTComicVineSession& s) { s.entityDetail(std::make_shared<ZNTComicVineQueryResultsItem>(Dictionary()), 10); }},
        {"a picture without a link", kKey,
         [](ZNTComicVineSession& s) { s.imageForObject(comicRecordOf("<volume><id>1</id></volume>"), imageSizes{0}, 10); }},
        {"a picture of no item", kKey, [](ZNTComicVineSession& s) { s.imageForObject(nullptr, imageSizes{0}, 10); }},
    };
    // A good page for whatever is asked: a request sent by mistake would be answered and counted,
    // and not pass for a refusal.
    mServer->fallback(xmlAnswer(comicVineFixture("volume_list.xml")));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto session = newSession(r.key);
        r.ask(*session);
        // Checked straight after the call, because a refusal is decided before the call returns. A
        // refused request counts as completed, so a caller that waits for completion isn't left
        // hanging. The 0 is the status of a session that has sent nothing yet.
        EXPECT_FALSE(session->requestRunning());
        EXPECT_TRUE(session->requestCompleted());
        EXPECT_FALSE(session->requestResults().isValid());
        EXPECT_EQ(session->error(), 0) << "the status is left as it was";
    }
    // The item has a usable link this time, so the missing key is what stops the request, although
    // pictures are fetched without the key.
    const auto noKey = newSession(QString());
    noKey->imageForObject(comicRecordOf("<volume><image><super_url>" + mServer->url(QStringLiteral("/p.png")).toUtf8()
                                        + "</super_url></image></volume>"),
                          imageSizes{0}, 10);
    EXPECT_FALSE(noKey->requestRunning());
    // This constructor takes the address directly, so the key is present and the empty address
    // alone is the reason to refuse.
    ZNTComicVineSession noEndpoint(kKey, QString());
    noEndpoint.searchEntity(QStringLiteral("Moon"), entityTypes::volume, 10);
    noEndpoint.search(nullptr, 10);
    EXPECT_FALSE(noEndpoint.requestRunning()) << "a setting without a host";
    EXPECT_TRUE(mServer->requests().isEmpty());
}

TEST_F(ComicVineSession, ARefusedRequestEndsTheOneBeforeAndLeavesNoAnswer)
{
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3AMoon&limit=50", xmlAnswer(comicVineFixture("volume_list.xml")));
    // Keeps the request open without an answer, so that a later call finds it still under way.
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3AQuiet&limit=50", Answer::silence());
    const auto session = newSession();
    session->searchEntity(QStringLiteral("Moon"), entityTypes::volume, 10);
    ASSERT_TRUE(finished(*session));
    ASSERT_TRUE(pageOf(session->requestResults()));

    // The empty name is refused before sending. The results are cleared, but error() keeps the 200
    // of the request before, so a status of 200 alone does not prove that there is an answer.
    session->searchEntity(QString(), entityTypes::volume, 10);
    EXPECT_FALSE(session->requestResults().isValid()) << "the earlier page is not this request's answer";
    EXPECT_EQ(session->error(), 200);

    // With -1 no deadline is near, so it is the refused call below that ends this request.
    session->searchEntity(QStringLiteral("Quiet"), entityTypes::volume, -1);
    // The request must have arrived before the next call ends it. Otherwise the server might have
    // no connection to see closed, and the count of 2 at the end would not be certain.
    ASSERT_TRUE(mServer->waitForRequests(2));
    session->searchEntity(QStringLiteral("Moon"), entityTypes{0}, 10);
    EXPECT_FALSE(session->requestRunning()) << "the request under way ended";
    // Seen from the server's side: the session dropped the connection and did not just forget the
    // request.
    EXPECT_TRUE(mServer->waitForClosedConnections(1));
    EXPECT_FALSE(session->requestResults().isValid());
    // A time-out of 0 is refused before anything is sent, but unlike an empty name or an unknown
    // kind it does set a status.
    EXPECT_EQ(session->searchEntity(QStringLiteral("Moon"), entityTypes::volume, 0), nullptr);
    EXPECT_EQ(session->error(), -50) << "a time-out of 0";
    EXPECT_FALSE(session->requestRunning());
    EXPECT_EQ(mServer->requests().size(), 2);
}

TEST_F(ComicVineSession, TheAsynchronousContract)
{
    Answer answer = xmlAnswer(comicVineFixture("volume_list.xml"));
    // Holds the answer back, so that the checks right after the call find the request running and
    // without results.
    answer.delayMs = 300;
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3AMoon&limit=50", answer);
    // An error answer for page 2, so the second page can't be mistaken for the first one read
    // again.
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3AMoon&limit=50&page=2", xmlAnswer(comicVineFixture("error_answer.xml")));
    const auto session = newSession();
    EXPECT_FALSE(session->synchronousMode());
    EXPECT_EQ(session->availableFormats(), (QStringList{QStringLiteral("xml"), QStringLiteral("bin")}));

    // The return value is null because the session is not in synchronous mode; the page is there
    // to take after the wait.
    EXPECT_EQ(session->searchEntity(QStringLiteral("Moon"), entityTypes::volume, 10), nullptr);
    EXPECT_TRUE(session->requestRunning());
    EXPECT_FALSE(session->requestCompleted());
    EXPECT_FALSE(session->requestResults().isValid()) << "nothing before the answer";
    ASSERT_TRUE(finished(*session));
    EXPECT_TRUE(session->requestCompleted());
    EXPECT_EQ(session->error(), 200);
    const auto page = pageOf(session->requestResults());
    ASSERT_TRUE(page);
    // The number of records on this page. The total the service reports is another value: count()
    // gives 120 for the same fixture.
    EXPECT_EQ(page->items().size(), 3);
    EXPECT_EQ(page->usedQuery(), mServer->url(QStringLiteral("/api/volumes/?api_key=$api_key&filter=name%3AMoon&limit=50")));
    EXPECT_TRUE(comicRecordAt<ZNTComicVineCollection>(page, 0));

    // The next page is a request of its own, read the same way.
    EXPECT_EQ(session->nextResultsPage(page, 10), nullptr);
    ASSERT_TRUE(finished(*session));
    const auto second = pageOf(session->requestResults());
    ASSERT_TRUE(second);
    // The HTTP exchange itself went well. The failure is told by the service in its answer, so it
    // has to be read from the page and not from the session's error().
    EXPECT_FALSE(second->success());
    EXPECT_EQ(second->status(), 100) << "a service error is a page that says so";
    EXPECT_EQ(second->usedQuery(), page->pageUrl(2));
    EXPECT_EQ(mServer->targets().last(), QByteArray("/api/volumes/?api_key=K&filter=name%3AMoon&limit=50&page=2"));

    // A page whose address names another host is not asked for.
    auto forged = std::make_shared<ZNTComicVineQueryResult>(Dictionary::create());
    // A total of 300 promises further pages, so it is the foreign host in the used query that
    // stands in the way.
    forged->setValueForKey(QStringLiteral("number_of_total_results"), QStringLiteral("300"));
    forged->setValueForKey(ZNTComicVineQueryResult::kUsedQueryKey, QStringLiteral("https://evil.example/api/x/?api_key=$api_key"));
    EXPECT_EQ(session->indexedResultsPage(forged, 2, 10), nullptr);
    EXPECT_FALSE(session->requestRunning());
    EXPECT_EQ(mServer->requests().size(), 2);
}

TEST_F(ComicVineSession, ATimeOutAndASecondRequest)
{
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3AQuiet&limit=50", Answer::silence());
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3AMoon&limit=50", xmlAnswer(comicVineFixture("volume_list.xml")));
    const auto session = newSession();

    // A stand-in that never answers: the request ends at its time-out.
    session->searchEntity(QStringLiteral("Quiet"), entityTypes::volume, 1);
    EXPECT_TRUE(session->requestRunning());
    ASSERT_TRUE(finished(*session));
    EXPECT_TRUE(session->requestCompleted());
    EXPECT_EQ(session->error(), 200);
    EXPECT_FALSE(session->requestResults().isValid());

    // The deadline of an answered request never ends a later one.
    Answer later = xmlAnswer(comicVineFixture("error_answer.xml"));
    // The answer comes after 1500 ms, later than the one-second deadline of the Moon request sent
    // just before. Moon is answered early, so if its timer were left running it would fire in the
    // middle of this wait and leave no page.
    later.delayMs = 1500;
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3ALater&limit=50", later);
    session->searchEntity(QStringLiteral("Moon"), entityTypes::volume, 1);
    ASSERT_TRUE(finished(*session));
    ASSERT_TRUE(pageOf(session->requestResults()));
    session->searchEntity(QStringLiteral("Later"), entityTypes::volume, -1);
    ASSERT_TRUE(finished(*session));
    EXPECT_EQ(session->error(), 200);
    ASSERT_TRUE(pageOf(session->requestResults()));
    EXPECT_EQ(pageOf(session->requestResults())->status(), 100);

    // A second request ends the first and is answered.
    session->searchEntity(QStringLiteral("Quiet"), entityTypes::volume, -1);
    // Four requests by now: Quiet, Moon, Later and Quiet again. The wait makes sure that the last
    // one is open at the server before the next call replaces it.
    ASSERT_TRUE(mServer->waitForRequests(4));
    session->searchEntity(QStringLiteral("Moon"), entityTypes::volume, -1);
    // Two, because the Quiet request that timed out at the start has closed its connection
    // already.
    EXPECT_TRUE(mServer->waitForClosedConnections(2)) << "the first request's connection stayed open";
    ASSERT_TRUE(finished(*session));
    const auto page = pageOf(session->requestResults());
    ASSERT_TRUE(page);
    // The total in the volume list shows that this is the answer to Moon, the second request, and
    // not a page kept from Later, whose status was 100.
    EXPECT_EQ(page->count(), 120);
    EXPECT_EQ(page->usedQuery(), mServer->url(QStringLiteral("/api/volumes/?api_key=$api_key&filter=name%3AMoon&limit=50")));
}

TEST_F(ComicVineSession, APictureAFailureAndABodyThatIsNotXml)
{
    // The thumbnail named in the item gets no route. Only the large picture can be answered, and
    // its size of 30 by 45 identifies it.
    mServer->route("GET", "/a/uploads/scale_large/1.png", Answer::ok(pngOf(30, 45), "image/png"));
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3AGone&limit=50", Answer::withStatus(404, "<html>not here</html>"));
    mServer->route("GET", "/api/volumes/?api_key=K&filter=name%3ABroken&limit=50", Answer::ok("<response><error>OK</err", "text/xml"));
    const auto session = newSession();

    // Both links are offered, and size 0 has to choose super_url. The list of targets below would
    // show a request for the thumbnail.
    const auto item = comicRecordOf("<volume><image><thumb_url>" + mServer->url(QStringLiteral("/a/uploads/thumb/1.png")).toUtf8()
                                    + "</thumb_url><super_url>" + mServer->url(QStringLiteral("/a/uploads/scale_large/1.png")).toUtf8()
                                    + "</super_url></image></volume>");
    EXPECT_TRUE(session->imageForObject(item, imageSizes{0}, 10).isNull()) << "the picture comes through requestResults";
    ASSERT_TRUE(finished(*session));
    const QVariant picture = session->requestResults();
    ASSERT_EQ(picture.metaType(), QMetaType::fromType<QImage>());
    EXPECT_EQ(picture.value<QImage>().size(), QSize(30, 45));
    // The format follows the latest request: "bin" after a picture, and "xml" again after the
    // search that comes next, even though that one fails.
    EXPECT_EQ(session->dataFormat(), QStringLiteral("bin"));
    EXPECT_EQ(mServer->targets(), QList<QByteArray>{"/a/uploads/scale_large/1.png"}) << "no key goes to a picture";

    session->searchEntity(QStringLiteral("Gone"), entityTypes::volume, 10);
    ASSERT_TRUE(finished(*session));
    // An HTTP error ends the request in the usual way, and its status is handed on as it came.
    EXPECT_EQ(session->error(), 404);
    EXPECT_EQ(session->dataFormat(), QStringLiteral("xml"));

    QStringList lines;
    QVariant results;
    session->searchEntity(QStringLiteral("Broken"), entityTypes::volume, 10);
    ASSERT_TRUE(finished(*session));
    {
        // The XML is read when the results are taken, not when they arrive, so the capture needs
        // to surround only this call. The lines and the result are declared outside because they
        // are checked after the capture has ended.
        ScopedLogCapture log(QStringLiteral("folvane.webservices.comicvine.debug=true"));
        results = session->requestResults();
        lines = log.lines();
    }
    EXPECT_FALSE(results.isValid());
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("ZNTComicVineSession parsed XML results error: "))) << lines.first().toStdString();
    // The fixed text is 46 characters long with its last space, so more than 47 asks for at least
    // two characters of the reader's message.
    EXPECT_GT(lines.first().size(), 47) << "the reader's message follows";
    EXPECT_FALSE(lines.first().contains(QStringLiteral("/api/"))) << "no URL";
    EXPECT_FALSE(lines.first().contains(QStringLiteral("api_key")));
}

TEST_F(ComicVineSession, CertificatesAreChecked)
{
    mServer->fallback(xmlAnswer(comicVineFixture("volume_list.xml")));
    const auto session = newSession();
    // Takes back the trust that SetUp gave, while the server keeps running with the same
    // certificate. The fallback answer is ready, so a failure can only come from the connection.
    HTTP::Fetcher::testOnlyTrustCertificates({});
    session->searchEntity(QStringLiteral("Moon"), entityTypes::volume, 10);
    ASSERT_TRUE(finished(*session));
    EXPECT_EQ(session->error(), HTTP::Fetcher::kStatusConnectionFailed) << "a certificate nobody vouches for";
    EXPECT_FALSE(session->requestResults().isValid());

    // The same session succeeds once the certificate is trusted, so trust is looked up for each
    // request and not fixed when the session is made.
    HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(testCertificate()));
    session->searchEntity(QStringLiteral("Moon"), entityTypes::volume, 10);
    ASSERT_TRUE(finished(*session));
    EXPECT_EQ(session->error(), 200);
    ASSERT_TRUE(pageOf(session->requestResults()));
    // One target for two searches: the first broke off before its request was sent, so neither its
    // address nor the key reached the server.
    EXPECT_EQ(mServer->targets(), QList<QByteArray>{"/api/volumes/?api_key=K&filter=name%3AMoon&limit=50"});
}
