// The IEEE Xplore query parameters and session against a stand-in service:
// the query text, the requests as they reach the wire (the key only there,
// always last), DOI batches, identifiers, JSON and XML answers, answers that
// are no result page, paging and the asynchronous road.
#include "webservices/ieeexplore/ZNTIEEEXPloreSession.h"

#include "core/Variant.h"
#include "webservices/ScholarlyTestSupport.h"

#include <functional>

using namespace ZNTIEEEXPloreLib;
using Answer = StandInServer::Answer;
using Session = ZNTIEEEXPloreSession;
using Params = ZNTIEEEXPloreQueryParams;

namespace {

QByteArray threeArticles()
{
    return answerFile(QStringLiteral("three_articles.json"));
}

QStringList someDois(int count)
{
    QStringList dois;
    for (int i = 1; i <= count; ++i)
        dois.append(QStringLiteral("10.1109/5.%1").arg(i));
    return dois;
}

} // namespace

TEST(IEEEXPloreParams, QueryText)
{
    struct Row { const char* why; std::function<void(Params&)> fill; const char* query; };
    const auto titleAndAuthor = [](Params& p) {
        p.setTitle(QStringLiteral("Deep Nets"));
        p.setAuthor(QStringLiteral("Lee"));
    };
    const Row rows[] = {
        {"title and author, in the order set", titleAndAuthor, "article_title=Deep%20Nets&author=Lee"},
        {"with XML", [&](Params& p) { titleAndAuthor(p); p.setUseXML(true); }, "article_title=Deep%20Nets&author=Lee&format=xml"},
        {"a free text with \"or\" inside a word goes in brackets", [](Params& p) { p.setFreetext(QStringLiteral("information flow")); },
         "querytext=(information%20flow)"},
        {"a free text without boolean words", [](Params& p) { p.setFreetext(QStringLiteral("river flow")); }, "querytext=river%20flow"},
        {"an article number wins over the rest",
         [&](Params& p) { titleAndAuthor(p); p.setIdentifier(ieeeidentifierTypes::articleNumber, QStringLiteral("7412345")); },
         "article_number=7412345"},
        {"and is followed by the XML switch only",
         [&](Params& p) {
             titleAndAuthor(p);
             p.setUseXML(true);
             p.setIdentifier(ieeeidentifierTypes::articleNumber, QStringLiteral("7412345"));
         },
         "article_number=7412345&format=xml"},
        {"the article number wins over a DOI",
         [](Params& p) {
             p.setIdentifier(ieeeidentifierTypes::doi, QStringLiteral("10.1109/x"));
             p.setIdentifier(ieeeidentifierTypes::articleNumber, QStringLiteral("7"));
         },
         "article_number=7"},
        {"a DOI wins over a title, its slash kept",
         [&](Params& p) { titleAndAuthor(p); p.setIdentifier(ieeeidentifierTypes::doi, QStringLiteral("10.1109/JRS.2016.1234567")); },
         "doi=10.1109/JRS.2016.1234567"},
        {"a hostile DOI stays one value", [](Params& p) { p.setIdentifier(ieeeidentifierTypes::doi, QStringLiteral("10.1/a&apikey=Z#b")); },
         "doi=10.1/a%26apikey%3DZ%23b"},
        {"hostile fields stay values", [](Params& p) { p.setTitle(QStringLiteral("a&b=c#d e+f")); },
         "article_title=a%26b%3Dc%23d%20e%2Bf"},
        {"numbers", [](Params& p) { p.setIssue(42); p.setMaxRecordsNumber(10); }, "is_number=42&max_records=10"},
        {"an emptied title is still sent", [](Params& p) { p.setTitle(QString()); }, "article_title="},
        {"ISBN and ISSN", [](Params& p) {
             p.setIdentifier(ieeeidentifierTypes::isbn, QStringLiteral("978-1-4799-0000-1"));
             p.setIdentifier(ieeeidentifierTypes::issn, QStringLiteral("1234-5678"));
         },
         "isbn=978-1-4799-0000-1&issn=1234-5678"},
        {"nothing", [](Params&) {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Params params;
        r.fill(params);
        EXPECT_EQ(params.query(), QString::fromUtf8(r.query));
    }
}

TEST(IEEEXPloreParams, FiltersWhatTheyStore)
{
    Params params;
    for (const qint64 refused : {200, 0, -5})
        params.setMaxRecordsNumber(refused);
    EXPECT_EQ(params.maxRecordsNumber(), 0) << "fresh parameters refuse them all";
    params.setMaxRecordsNumber(199);
    for (const qint64 refused : {200, 0, -5})
        params.setMaxRecordsNumber(refused);
    EXPECT_EQ(params.maxRecordsNumber(), 199);

    params.setIdentifier(ieeeidentifierTypes::isbn, QStringLiteral("9781479900001"));
    params.setIdentifier(ieeeidentifierTypes::isbn, QString());
    EXPECT_EQ(params.identifier(ieeeidentifierTypes::isbn), QStringLiteral("9781479900001")) << "an empty value never clears";
    params.setIdentifier(ieeeidentifierTypes::none, QStringLiteral("x"));
    params.setIdentifier(ieeeidentifierTypes(5), QStringLiteral("x"));
    EXPECT_EQ(params.identifier(ieeeidentifierTypes(5)), QString());
    EXPECT_EQ(params.query(), QStringLiteral("max_records=199&isbn=9781479900001"));
}

TEST(IEEEXPloreSession, RequestsOnTheWire)
{
    const auto searches = [](std::function<void(Params&)> fill) {
        return [fill](Session& s) {
            auto params = std::make_shared<Params>();
            fill(*params);
            return s.search(params, 10) != nullptr;
        };
    };
    const auto byIdentifier = [](const char* value, qint64 kind) {
        return [value, kind](Session& s) { return s.searchByIdentifier(QString::fromUtf8(value), ieeeidentifierTypes(kind), 10) != nullptr; };
    };
    const auto looksUp = [](const char* number) {
        return [number](Session& s) { return s.lookupItem(QString::fromUtf8(number), 10) != nullptr; };
    };
    const auto byDois = [](QStringList dois) { return [dois](Session& s) { return s.searchByDOIs(dois, 10) != nullptr; }; };
    const auto deepNets = [](Params& p) {
        p.setTitle(QStringLiteral("Deep Nets"));
        p.setAuthor(QStringLiteral("Lee"));
    };
    QByteArray batch = "/api/v1/articles/doi/";
    for (const QString& doi : someDois(25))
        batch += doi.toUtf8() + (doi.endsWith(QLatin1String(".25")) ? "" : ",");
    const WireCase<Session> rows[] = {
        {"a search", "K", searches(deepNets), {"/api/v1/search/articles?article_title=Deep%20Nets&author=Lee&apikey=K"}},
        {"XML before the key", "K", searches([&](Params& p) { deepNets(p); p.setUseXML(true); }),
         {"/api/v1/search/articles?article_title=Deep%20Nets&author=Lee&format=xml&apikey=K"}},
        {"one DOI", "K", byDois({QStringLiteral("10.1109/5.771073")}), {"/api/v1/articles/doi/10.1109/5.771073?apikey=K"}},
        {"30 DOIs: one request of the first 25", "K", byDois(someDois(30)), {batch + "?apikey=K"}},
        {"a DOI cannot end the path or split the list", "K", byDois({QStringLiteral("10.1/x?apikey=Z,y"), QString()}),
         {"/api/v1/articles/doi/10.1/x%3Fapikey%3DZ%2Cy?apikey=K"}},
        {"no DOIs", "K", byDois({}), {}},
        {"only empty DOIs", "K", byDois({QString(), QString()}), {}},
        {"an ISBN", "K", byIdentifier("978-1-4799-0000-1", 1), {"/api/v1/search/articles?isbn=978-1-4799-0000-1&apikey=K"}},
        {"a DOI", "K", byIdentifier("10.1109/x", 4), {"/api/v1/search/articles?doi=10.1109/x&apikey=K"}},
        {"kind 5 names no parameter: nothing sent", "K", byIdentifier("x", 5), {}},
        {"kind 0: nothing sent", "K", byIdentifier("x", 0), {}},
        {"an empty identifier: nothing sent", "K", byIdentifier("", 1), {}},
        {"an article number", "K", looksUp("7412345"), {"/api/v1/search/articles?article_number=7412345&apikey=K"}},
        {"an article number of letters: nothing sent", "K", looksUp("12a"), {}},
        {"an article number with a query in it: nothing sent", "K", looksUp("1&querytext=x"), {}},
        {"an article number by identifier, checked too", "K", byIdentifier("1 OR 1", 3), {}},
        {"no key: no search", "", searches(deepNets), {}},
        {"no key: no batch", "", byDois({QStringLiteral("10.1109/5.771073")}), {}},
        {"a key that needs encoding", "k&y=1", searches(deepNets),
         {"/api/v1/search/articles?article_title=Deep%20Nets&author=Lee&apikey=k%26y%3D1"}},
    };
    const QByteArray xmlArticles = answerFile(QStringLiteral("two_articles.xml"));
    expectOnTheWire<Session>(rows,
                             [&](StandInServer& server) {
                                 server.handler([&](const StandInServer::Request& request) -> std::optional<Answer> {
                                     return request.target.contains("&format=xml&") ? xmlAnswerOf(xmlArticles)
                                                                                     : jsonAnswerOf(threeArticles());
                                 });
                             },
                             QLatin1String("apikey=$api_key"));

    StandInServer server;
    server.fallback(jsonAnswerOf(threeArticles()));
    ScholarlyHome home(server);
    Session session(QStringLiteral("K"));
    const QStringList thirty = someDois(30);
    const QStringList callers = thirty;
    onWorker([&] { return session.searchByDOIs(callers, 10); });
    EXPECT_EQ(callers, thirty) << "the caller's list keeps its 30";
}

TEST(IEEEXPloreSession, JsonAndXmlAnswers)
{
    StandInServer server;
    server.route("GET", "/api/v1/search/articles?article_title=Rivers&apikey=K", jsonAnswerOf(threeArticles()));
    server.route("GET", "/api/v1/search/articles?article_title=Rivers&format=xml&apikey=K",
                 xmlAnswerOf(answerFile(QStringLiteral("two_articles.xml"))));
    ScholarlyHome home(server);
    Session session(QStringLiteral("K"));
    const auto ask = [&](bool xml) {
        auto params = std::make_shared<Params>();
        params->setTitle(QStringLiteral("Rivers"));
        params->setUseXML(xml);
        return onWorker([&] { return session.search(params, 10); });
    };
    const auto fromJson = ask(false);
    ASSERT_TRUE(fromJson);
    EXPECT_EQ(session.dataFormat(), QStringLiteral("json"));
    EXPECT_EQ(fromJson->count(), 60);
    EXPECT_EQ(fromJson->items().size(), 3);
    const auto fromXml = ask(true);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(session.dataFormat(), QStringLiteral("xml"));
    EXPECT_EQ(fromXml->count(), 60) << "from \"totalfound\"";
    ASSERT_EQ(fromXml->items().size(), 2);
    EXPECT_EQ(fromXml->usedQuery(), server.url(QStringLiteral("/api/v1/search/articles?article_title=Rivers&format=xml&apikey=$api_key")));
    EXPECT_EQ(fromXml->items().first()->objectDescription(), fromJson->items().first()->objectDescription());

    // The next page of the XML search is read as XML again.
    const auto next = onWorker([&] { return session.nextResultsPage(fromXml, 10); });
    EXPECT_EQ(server.targets().last(), "/api/v1/search/articles?article_title=Rivers&format=xml&apikey=K&start_record=26");
    EXPECT_EQ(next, nullptr) << "the stand-in has no second page";
    EXPECT_EQ(session.error(), 404);
}

TEST(IEEEXPloreSession, AnswersAndStatus)
{
    struct Row { const char* why; Answer answer; bool xml; bool answers; qint64 status; };
    const Row rows[] = {
        {"a page", jsonAnswerOf(threeArticles()), false, true, 200},
        {"JSON that is no object", jsonAnswerOf("[1,2]"), false, false, 1002},
        {"an answer that is not JSON", Answer::ok("<h1>Developer Inactive</h1>", "text/html"), false, false, 1002},
        {"XML whose root is not \"articles\"", xmlAnswerOf("<error>quota</error>"), true, false, 1002},
        {"an answer that is not XML", jsonAnswerOf(threeArticles()), true, false, 1002},
        {"a refused key", Answer::withStatus(403, "<h1>Developer Inactive</h1>"), false, false, 403},
        {"a failing service", Answer::withStatus(500), false, false, 500},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(r.answer);
        ScholarlyHome home(server);
        Session session(QStringLiteral("K"));
        auto params = std::make_shared<Params>();
        params->setTitle(QStringLiteral("Rivers"));
        params->setUseXML(r.xml);
        const auto page = onWorker([&] { return session.search(params, 10); });
        EXPECT_EQ(page != nullptr, r.answers);
        EXPECT_EQ(session.error(), r.status);
    }

    ScholarlyHome nowhere(QByteArray(""));
    Session session(QStringLiteral("K"));
    EXPECT_EQ(onWorker([&] { return session.lookupItem(QStringLiteral("7"), 10); }), nullptr);
    EXPECT_EQ(session.error(), Session::kStatusBadArgument);
}

TEST(IEEEXPloreSession, LookUpsAndTheKeyMarker)
{
    StandInServer server;
    server.route("GET", "/api/v1/search/articles?article_number=7412345&apikey=made-up-key-4711", jsonAnswerOf(threeArticles()));
    server.route("GET", "/api/v1/search/articles?article_number=1&apikey=made-up-key-4711",
                 jsonAnswerOf(R"({"total_records":0,"articles":[]})"));
    server.route("GET", "/api/v1/search/articles?article_number=2&apikey=made-up-key-4711",
                 jsonAnswerOf(R"({"total_records":1,"articles":[]})"));
    ScholarlyHome home(server);
    Session session(QStringLiteral("made-up-key-4711"));
    const auto found = onWorker([&] { return session.lookupItem(QStringLiteral("7412345"), 10); });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uid(), QStringLiteral("7412345"));
    EXPECT_EQ(session.lastQueryUsed(), server.url(QStringLiteral("/api/v1/search/articles?article_number=7412345&apikey=$api_key")));
    EXPECT_FALSE(found->objectDescription().contains(QLatin1String("made-up-key-4711")));
    EXPECT_EQ(onWorker([&] { return session.lookupItem(QStringLiteral("1"), 10); }), nullptr) << "nothing found";
    EXPECT_EQ(onWorker([&] { return session.lookupItem(QStringLiteral("2"), 10); }), nullptr) << "a count without articles";
}

TEST(IEEEXPloreSession, AsynchronousAndPaging)
{
    StandInServer server;
    // The page asked for by its "start_record": the first, or the second of 60.
    server.handler([](const StandInServer::Request& request) -> std::optional<Answer> {
        const bool second = request.target.endsWith("&start_record=26");
        return jsonAnswerOf(R"({"total_records":60,"articles":[{"article_number":")" + QByteArray(second ? "26" : "1") + R"("}]})");
    });
    ScholarlyHome home(server);
    Session session(QStringLiteral("K"));
    const QVariant first = onWorker([&] {
        EXPECT_EQ(session.searchByIdentifier(QStringLiteral("10.1109/x"), ieeeidentifierTypes::doi, Session::kAsynchronous), nullptr);
        EXPECT_TRUE(session.waitForCompletion(10000));
        return session.requestResults();
    });
    const auto page = std::dynamic_pointer_cast<ZNTIEEEXPloreQueryResults>(variantObject<ZNTCoreLib::ZNTObject>(first));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageCount(), 3);
    EXPECT_EQ(page->usedQuery(), server.url(QStringLiteral("/api/v1/search/articles?doi=10.1109/x&apikey=$api_key")));

    const auto next = onWorker([&] { return session.nextResultsPage(page, 10); });
    ASSERT_TRUE(next);
    EXPECT_EQ(next->currentPage(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZNTIEEEXPloreQueryResultItem>(next->items().value(0))->uid(), QStringLiteral("26"));
    EXPECT_EQ(server.targets().last(), "/api/v1/search/articles?doi=10.1109/x&apikey=K&start_record=26");
    EXPECT_EQ(onWorker([&] { return session.indexedResultsPage(page, 4, 10); }), nullptr) << "only 3 pages";
    EXPECT_EQ(server.targets().size(), 2);
}
