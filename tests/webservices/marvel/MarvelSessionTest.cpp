// The Marvel session against a stand-in that checks every request as the
// service does (the hash recomputed from the ts it receives): what reaches
// the wire, what each call gives back and its status, further pages with
// fresh authentication, asynchronous requests and one exchange over TLS.
#include "MarvelStandIn.h"
#include "MarvelTestSupport.h"

#include "base/ServiceSettings.h"
#include "http/Fetcher.h"
#include "webservices/marvel/ZNTMarvelAuthor.h"
#include "webservices/marvel/ZNTMarvelComic.h"
#include "webservices/marvel/ZNTMarvelSeries.h"
#include "webservices/marvel/ZNTMarvelSession.h"

#include <QSet>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <functional>

using namespace ZNTMarvelLib;
using ZNTApplicationLib::ServiceSettings;
using ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef;
using Answer = StandInServer::Answer;
using Session = ZNTMarvelSession;

namespace {

const QByteArray kPublic = "0123456789abcdef0123456789abcdef";
const QByteArray kPrivate = "fedcba9876543210fedcba9876543210fedcba98";

// A limit of 0, the default, leaves the limit unset, and the query then carries no limit part: the
// creators search below goes out as nameStartsWith=Quill and nothing more.
ZNTMarvelQueryParamsRef paramsOf(entityTypes entity, const QString& name, qint64 limit = 0)
{
    auto params = std::make_shared<ZNTMarvelQueryParams>(entity);
    params->setName(false, name);
    if (limit > 0)
        params->setLimit(limit);
    return params;
}

// Builds the JSON envelope of one result page. The count is the number of opening braces in the
// records, so these must be flat objects: {"id":1},{"id":2} gives 2, while an object nested in a
// record would be counted as one more. The records are filled in last, so a percent sign with a
// digit inside them is not taken for a placeholder.
QByteArray pageAnswer(qint64 offset, qint64 limit, qint64 total, const QByteArray& results)
{
    return QStringLiteral(R"({"code":200,"status":"Ok","data":{"offset":%1,"limit":%2,"total":%3,"count":%4,"results":[%5]}})")
        .arg(offset)
        .arg(limit)
        .arg(total)
        .arg(results.isEmpty() ? 0 : results.count('{'))
        .arg(QString::fromUtf8(results))
        .toUtf8();
}

class MarvelSession : public ::testing::Test {
protected:
    // A session made as the session factory makes it: both keys from the
    // settings, which point at the stand-in.
    std::shared_ptr<Session> newSession(const QString& publicKey = QString::fromLatin1(kPublic),
                                        const QString& privateKey = QString::fromLatin1(kPrivate))
    {
        // Plain assignment would build the new home first and destroy the old one afterwards, and
        // the old one's clean-up would then undo the environment just set.
        mHome.reset(); // its environment put back before the next is made
        mHome = std::make_unique<MarvelHome>(mStandIn.server().url(QString()), publicKey, privateKey);
        // Read only after the home exists, because the home is what supplies the address and the
        // two keys given to newSession. It stays alive in mHome while the session is in use.
        const ServiceSettings settings = ServiceSettings::webServices();
        return std::make_shared<Session>(settings.text(QStringLiteral("marvel"), QStringLiteral("publickey")),
                                         settings.text(QStringLiteral("marvel"), QStringLiteral("privatekey")));
    }

    // Declared before mHome and therefore destroyed after it: the environment that points at this
    // server is put back before the server goes away.
    MarvelStandIn mStandIn{kPublic, kPrivate};
    std::unique_ptr<MarvelHome> mHome;
};

} // namespace

TEST(MarvelHash, OfTsAndBothKeys)
{
    const Session session(QStringLiteral("1234"), QStringLiteral("abcd"));
    EXPECT_EQ(Session::createQueryHash(&session, QStringLiteral("1")), QStringLiteral("ff99d74367707872b698f4f55afabac4"));
    // Without a ts, a session or a private key there is no hash at all: the result is an empty
    // string, not a digest of the parts that remain.
    EXPECT_EQ(Session::createQueryHash(&session, QString()), QString());
    EXPECT_EQ(Session::createQueryHash(nullptr, QStringLiteral("1")), QString());
    const Session noPrivate(QStringLiteral("1234"), QString());
    EXPECT_FALSE(noPrivate.isAuthenticated());
    EXPECT_EQ(Session::createQueryHash(&noPrivate, QStringLiteral("1")), QString());
    const Session fromCredential(ZNTWebServicesCoreLib::ZNTWSKeyAuth(QStringLiteral("1234")), QStringLiteral("abcd"));
    // The same digest as for the session made from two strings, so both constructors must store
    // the public key alike.
    EXPECT_EQ(Session::createQueryHash(&fromCredential, QStringLiteral("1")), QStringLiteral("ff99d74367707872b698f4f55afabac4"));
    EXPECT_EQ(session.availableFormats(), QStringList{QStringLiteral("json")});
    EXPECT_EQ(session.dataFormat(), QStringLiteral("json"));
}

TEST_F(MarvelSession, RequestsOnTheWire)
{
    struct Row {
        const char* why;
        QString publicKey;
        QString privateKey;
        std::function<bool(Session&)> ask;     // whether it gave something back
        // A look-up has no parameters but the authentication, so its target still ends in the
        // question mark once those parts are taken out.
        QList<QByteArray> sent;                // without the authentication parts
    };
    // The parameters are built with the table and shared by the closure; a null pointer is passed
    // through to search, which has to refuse it.
    const auto searches = [](ZNTMarvelQueryParamsRef params) {
        return [params](Session& s) { return s.search(params, 10) != nullptr; };
    };
    // Takes the entity as a plain number so that rows can also try 0 and 7. The closure keeps only
    // the pointer to the id, which holds because the rows pass string literals.
    const auto looksUp = [](const char* id, qint64 entity) {
        return [id, entity](Session& s) { return s.entityByID(QString::fromUtf8(id), entityTypes{entity}, 10) != nullptr; };
    };
    const QString pub = QString::fromLatin1(kPublic);
    const QString priv = QString::fromLatin1(kPrivate);
    const Row rows[] = {
        {"a series search", pub, priv, searches(paramsOf(entityTypes::series, QStringLiteral("Night Harbor"), 20)),
         {"/v1/public/series?title=Night%20Harbor&limit=20"}},
        {"a creators search", pub, priv, searches(paramsOf(entityTypes::creators, QStringLiteral("Quill"))),
         {"/v1/public/creators?nameStartsWith=Quill"}},
        {"a comics look-up of 123", pub, priv, looksUp("123", 1), {"/v1/public/comics/123?"}},
        {"a creator look-up", pub, priv, looksUp("71", 6), {"/v1/public/creators/71?"}},
        {"type 0 sends nothing", pub, priv, looksUp("123", 0), {}},
        {"type 7 sends nothing", pub, priv, looksUp("123", 7), {}},
        {"a search of type 7 sends nothing", pub, priv, searches(paramsOf(entityTypes{7}, QStringLiteral("X"))), {}},
        {"an id that climbs sends nothing", pub, priv, looksUp("12/../3", 1), {}},
        {"an id with a blank sends nothing", pub, priv, looksUp("1 2", 1), {}},
        {"an empty id sends nothing", pub, priv, looksUp("", 1), {}},
        {"no parameters send nothing", pub, priv, searches(nullptr), {}},
        {"parameters without a filter send nothing", pub, priv, searches(std::make_shared<ZNTMarvelQueryParams>(entityTypes::comics)), {}},
        {"parameters of kind 0 send nothing", pub, priv, searches(paramsOf(entityTypes{0}, QStringLiteral("X"))), {}},
        {"an empty public key sends nothing", QString(), priv, searches(paramsOf(entityTypes::series, QStringLiteral("X"))), {}},
        {"an empty private key sends nothing", pub, QString(), searches(paramsOf(entityTypes::series, QStringLiteral("X"))), {}},
        {"an empty private key: no look-up either", pub, QString(), looksUp("123", 1), {}},
    };
    // One answer serves every row, the creators and series searches too, since this test only
    // looks at whether something came back and not at what it holds.
    mStandIn.server().fallback(jsonAnswer(marvelFixture("comic_lookup.json")));
    qsizetype seenBefore = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto session = newSession(r.publicKey, r.privateKey);
        // Taken before the call so that a refusal is compared with the session's own starting
        // status, whatever number that is.
        const qint64 statusBefore = session->error();
        const bool answered = onWorker([&] { return r.ask(*session); });
        const QList<SignedRequest> received = mStandIn.received().mid(seenBefore);
        seenBefore += received.size();
        QList<QByteArray> sent;
        for (const SignedRequest& request : received) {
            sent.append(request.unsignedTarget);
            EXPECT_TRUE(request.signedRight) << "the stand-in recomputes the hash from the ts it got";
            EXPECT_EQ(request.ts, request.ts.toLower());
            EXPECT_FALSE(request.unsignedTarget.contains(kPrivate));
        }
        // Comparing whole lists checks number, order and text at once, so a request sent twice
        // fails as surely as a wrong one.
        EXPECT_EQ(sent, r.sent);
        EXPECT_EQ(answered, !r.sent.isEmpty());
        if (r.sent.isEmpty()) {
            EXPECT_EQ(session->error(), statusBefore) << "a refusal keeps the status";
        } else {
            EXPECT_EQ(session->error(), 200);
            EXPECT_EQ(session->lastQueryUsed(), mStandIn.server().url(QString::fromUtf8(r.sent.first())))
                << "the last query is kept without its authentication";
        }
    }
    // The check inside the loop sees targets stripped of their authentication; this one searches
    // the raw requests, where a key sent among those parts would show.
    for (const StandInServer::Request& request : mStandIn.server().requests())
        EXPECT_FALSE(request.raw.contains(kPrivate)) << "the private key never goes out";
}

// Unescaped, the ampersand would start a second parameter and the hash sign would cut the rest off
// as a fragment. The title has to come back whole as the value of a single item.
TEST_F(MarvelSession, AHostileTitleStaysOneValue)
{
    // A hex escape runs on for as long as hex digits follow. Here a t and a blank end the two
    // accented letters; a letter from a to f in their place would be drawn into the escape.
    const QString title = QString::fromUtf8("Tom & Jerry #1 = \xc3\x89t\xc3\xa9 ?x=1");
    mStandIn.server().fallback(jsonAnswer(pageAnswer(0, 20, 0, "")));
    const auto session = newSession();
    const auto page = onWorker([&] { return session->search(paramsOf(entityTypes::comics, title), 10); });
    // A page without records is still a result: total 0 gives an object, not null.
    ASSERT_TRUE(page);
    const QList<SignedRequest> received = mStandIn.received();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received.first().signedRight);
    // The query is split while still encoded and each item decoded afterwards. Decoding first
    // would turn an escaped ampersand of the title into a separator and spoil the count.
    const QUrlQuery query(QUrl::fromEncoded(received.first().unsignedTarget).query(QUrl::FullyEncoded));
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 1) << received.first().unsignedTarget.toStdString();
    EXPECT_EQ(items.first().first, QStringLiteral("title"));
    EXPECT_EQ(items.first().second, title);
}

// A null result alone does not tell failure from absence: a look-up that finds nothing gives null
// with status 200, a refused one gives null with 404. Callers need error() to tell them apart.
TEST_F(MarvelSession, AnswersAndStatus)
{
    struct Row {
        const char* why;
        Answer answer;
        bool lookUp;                  // entityByID of comic 123, else a comics search
        const char* gives;            // the class of what came back, or "none"
        qint64 status;
    };
    // The status follows the HTTP answer, not the code in the body, so a 409 written inside a 200
    // answer stays 200. A body that cannot be parsed replaces the 200 with 1002. The row with
    // total 1 and an empty list makes sure that a look-up does not rely on the total before taking
    // the first record.
    const Row rows[] = {
        {"a search page", jsonAnswer(marvelFixture("comics_search.json")), false, "ZNTMarvelQueryResult", 200},
        {"a look-up: the first record", jsonAnswer(marvelFixture("comic_lookup.json")), true, "ZNTMarvelComic", 200},
        {"a look-up whose total is 0", jsonAnswer(marvelFixture("empty_lookup.json")), true, "none", 200},
        {"a look-up with a total but no records", jsonAnswer(pageAnswer(0, 20, 1, "")), true, "none", 200},
        {"a 404", Answer::withStatus(404, R"({"code":404,"status":"We couldn't find that comic_issue"})"), true, "none", 404},
        {"a 409 on a search", Answer::withStatus(409, R"({"code":"MissingParameter"})"), false, "none", 409},
        {"an error reported inside a 200 answer is a page", jsonAnswer(R"({"code":409,"status":"Limit greater than 100."})"), false,
         "ZNTMarvelQueryResult", 200},
        {"a body that is not JSON", Answer::ok(marvelFixture("not_json.html"), "text/html"), false, "none", 1002},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mStandIn.server().fallback(r.answer);
        const auto session = newSession();
        const QString gives = onWorker([&]() -> QString {
            if (r.lookUp) {
                const auto record = session->entityByID(QStringLiteral("123"), entityTypes::comics, 10);
                return record ? record->classname() : QStringLiteral("none");
            }
            const auto page = session->search(paramsOf(entityTypes::comics, QStringLiteral("Night Harbor")), 10);
            return page ? page->classname() : QStringLiteral("none");
        });
        EXPECT_EQ(gives, QString::fromLatin1(r.gives));
        EXPECT_EQ(session->error(), r.status);
    }
}

TEST_F(MarvelSession, ALookUpGivesItsRecord)
{
    // The key is the target as it stands without its authentication, trailing question mark
    // included.
    mStandIn.answer("/v1/public/comics/123?", jsonAnswer(marvelFixture("comic_lookup.json")));
    const auto session = newSession();
    const auto record = onWorker([&] { return session->entityByID(QStringLiteral("123"), entityTypes::comics, 10); });
    // The cast gives null both for a missing record and for one of another class, so the assertion
    // after it covers the two cases before comic is used.
    const auto comic = std::dynamic_pointer_cast<ZNTMarvelComic>(record);
    ASSERT_TRUE(comic);
    EXPECT_EQ(comic->title(), QStringLiteral("Tide Table (2021) #4"));
    EXPECT_EQ(dateToSqlText(comic->published()), QStringLiteral("2021-05-12"));
}

TEST_F(MarvelSession, ABodyThatIsNotJsonLogsOneLine)
{
    mStandIn.server().fallback(Answer::ok(marvelFixture("not_json.html"), "text/html"));
    const auto session = newSession();
    // Declared outside the block because the checks come after the capture has ended; the lines
    // have to be copied out while it still exists.
    QStringList lines;
    ZNTMarvelQueryResultRef page;
    {
        // Debug messages of this category are switched on, so the count of one line below also
        // rules out extra debug output.
        ScopedLogCapture log(QStringLiteral("folvane.webservices.marvel.debug=true"));
        page = onWorker([&] { return session->search(paramsOf(entityTypes::comics, QStringLiteral("Night Harbor")), 10); });
        lines = log.lines();
    }
    EXPECT_FALSE(page);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    const QString prefix = QStringLiteral("ZNTMarvelSession parsed JSON results error: ");
    EXPECT_TRUE(lines.first().startsWith(prefix)) << lines.first().toStdString();
    EXPECT_GT(lines.first().size(), prefix.size()) << "the parser's message follows";
    // The word Night stands for the search text, so neither the keys, the query nor the host may
    // appear in the message.
    for (const QString& secret : {QString::fromLatin1(kPublic), QString::fromLatin1(kPrivate), QStringLiteral("Night"),
                                  QStringLiteral("127.0.0.1")})
        EXPECT_FALSE(lines.first().contains(secret)) << "no key and no address: " << lines.first().toStdString();
}

// With a total of 45 and a limit of 20 there are three pages, at offsets 0, 20 and 40. The first
// answer holds only two records, which shows that the page count comes from total and limit and
// not from the records received.
TEST_F(MarvelSession, FurtherPagesCarryFreshAuthentication)
{
    const QByteArray asked = "/v1/public/series?title=Night%20Harbor&limit=20";
    mStandIn.answer(asked, jsonAnswer(pageAnswer(0, 20, 45, R"({"id":1},{"id":2})")));
    mStandIn.answer(asked + "&offset=20", jsonAnswer(pageAnswer(20, 20, 45, R"({"id":21})")));
    mStandIn.answer(asked + "&offset=40", jsonAnswer(pageAnswer(40, 20, 45, R"({"id":41})")));
    mStandIn.answer("/v1/public/creators/71?", jsonAnswer(pageAnswer(0, 20, 1, R"({"id":71})")));
    const auto session = newSession();
    const auto first = onWorker([&] { return session->search(paramsOf(entityTypes::series, QStringLiteral("Night Harbor"), 20), 10); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pageCount(), 3);
    EXPECT_EQ(first->usedQuery(), mStandIn.server().url(QString::fromLatin1(asked)));
    // A look-up of another kind in between: the pages that follow are still series.
    ASSERT_TRUE(onWorker([&] { return session->entityByID(QStringLiteral("71"), entityTypes::creators, 10); }));

    // The page is passed in, and paging has to work from its own query: the session's last query
    // is by now the creators look-up.
    const ZNTWSQueryIteratorRef second = onWorker([&] { return session->nextResultsPage(first, 10); });
    ASSERT_TRUE(second);
    const auto secondPage = std::dynamic_pointer_cast<ZNTMarvelQueryResult>(second);
    ASSERT_TRUE(secondPage);
    EXPECT_EQ(secondPage->currentPage(), 2);
    EXPECT_EQ(secondPage->usedQuery(), mStandIn.server().url(QString::fromLatin1(asked + "&offset=20")));
    EXPECT_EQ(session->lastQueryUsed(), secondPage->usedQuery());
    ASSERT_EQ(second->items().size(), 1);
    EXPECT_EQ(second->items().first()->classname(), QStringLiteral("ZNTMarvelSeries"));

    // Page numbers start at 1, so page 3 means offset 40. It is asked for from the first page,
    // without going through the second.
    const ZNTWSQueryIteratorRef third = onWorker([&] { return session->indexedResultsPage(first, 3, 10); });
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->eof()) << "the last page is reachable";
    // There is nothing after the last page, and page 4 of 3 does not exist. Both give null, and
    // the count of requests below shows that neither was sent.
    EXPECT_FALSE(onWorker([&] { return session->nextResultsPage(third, 10); }));
    EXPECT_FALSE(onWorker([&] { return session->indexedResultsPage(first, 4, 10); }));

    const QList<SignedRequest> received = mStandIn.received();
    // In order: the search, the creators look-up, page 2 and page 3. The further pages are
    // therefore at indexes 2 and 3.
    ASSERT_EQ(received.size(), 4);
    EXPECT_EQ(received[2].unsignedTarget, asked + "&offset=20");
    EXPECT_EQ(received[3].unsignedTarget, asked + "&offset=40");
    // A set drops duplicates, so equal sizes mean that no two requests share a ts. A stamp made of
    // whole seconds alone could repeat here, as the requests follow each other quickly.
    QSet<QByteArray> stamps;
    for (const SignedRequest& request : received) {
        EXPECT_TRUE(request.signedRight) << request.unsignedTarget.toStdString();
        stamps.insert(request.ts);
    }
    EXPECT_EQ(stamps.size(), received.size()) << "every request has a ts of its own";
    EXPECT_EQ(received[2].unsignedTarget.count("ts="), 0) << "the first request's parts are not sent again";
}

TEST_F(MarvelSession, AsynchronousSearch)
{
    mStandIn.server().fallback(jsonAnswer(marvelFixture("creators_search.json")));
    const auto session = newSession();
    // In this mode null is the normal return and no sign of failure; the page is fetched from
    // requestResults once the request has finished.
    EXPECT_FALSE(session->search(paramsOf(entityTypes::creators, QStringLiteral("Quill")), Session::kAsynchronous));
    // An assertion, because the results must not be read before completion.
    ASSERT_TRUE(session->waitForCompletion(10000));
    const auto page = variantObject<ZNTMarvelQueryResult>(session->requestResults());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->targetEntity(), entityTypes::creators);
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZNTMarvelAuthor>(page->items().first()));
    EXPECT_EQ(page->usedQuery(), mStandIn.server().url(QStringLiteral("/v1/public/creators?nameStartsWith=Quill")));
    ASSERT_EQ(mStandIn.received().size(), 1);
    EXPECT_TRUE(mStandIn.received().first().signedRight);
}

TEST(MarvelSessionTls, OneExchangeOverTls)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    // Declared before the server so that it is destroyed after it; the directory and the
    // certificate in it are deleted with this object.
    QTemporaryDir folder;
    const QString pem = makeTestCertificate(folder.path(), QStringLiteral("stand-in"));
    ASSERT_FALSE(pem.isEmpty()) << "the openssl tool could not make a certificate";
    MarvelStandIn secure(kPublic, kPrivate, pem, QStringLiteral("stand-in"));
    ASSERT_TRUE(secure.server().isListening());
    secure.answer("/v1/public/series?title=Night%20Harbor", jsonAnswer(marvelFixture("series_search.json")));
    // The address as shipped settings write it, without a scheme: https.
    MarvelHome home(QStringLiteral("127.0.0.1:%1").arg(secure.server().port()), QString::fromLatin1(kPublic),
                    QString::fromLatin1(kPrivate));
    HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(pem));
    Session session(QString::fromLatin1(kPublic), QString::fromLatin1(kPrivate));
    const auto page = onWorker([&] { return session.search(paramsOf(entityTypes::series, QStringLiteral("Night Harbor")), 10); });
    // The trust is set through a static function and would outlast this test. It is withdrawn
    // before the first assertion that follows, because a failed ASSERT returns at once and would
    // leave the certificate trusted for later tests.
    HTTP::Fetcher::testOnlyTrustCertificates({});
    EXPECT_EQ(session.host(), QStringLiteral("https://127.0.0.1:%1").arg(secure.server().port()));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_EQ(std::static_pointer_cast<ZNTMarvelSeries>(page->items().first())->previousSeries(), QStringLiteral("Harbor Lights (2017)"));
    ASSERT_EQ(secure.received().size(), 1);
    EXPECT_TRUE(secure.received().first().signedRight);
}
