// The store session against a stand-in: searches and look-ups as they reach
// the wire (nothing sent for what cannot be asked), answers into pages,
// the asynchronous road, the one-page paging, and one exchange over TLS.
#include "webservices/itunes/ZNTiTunesSession.h"

#include "core/Variant.h"
#include "webservices/ServiceSettingsHome.h"
#include "webservices/springer/ZNTSpringerQueryResult.h"

#include <functional>

using namespace ZNTiTunesLib;
using Session = ZNTiTunesSession;
using Params = ZNTiTunesQueryParams;
using Media = Params::mediaTypes;
using Answer = StandInServer::Answer;

namespace {

// The answer holds two items, which is why the tests that use it expect a count of 2.
QByteArray recordedAnswer()
{
    return answerFile(QStringLiteral("ebook_title_search.json"));
}

// Points the store's base address at a given place through the settings. The tests build it before
// their session, whose address comes from this setting.
class StoreHome : public ServiceSettingsHome {
public:
    explicit StoreHome(const StandInServer& server) : ServiceSettingsHome({{"itunes", "base", server.url(QString())}}) {}
    explicit StoreHome(const QString& base) : ServiceSettingsHome({{"itunes", "base", base}}) {}
};

// A record with the search text and a time-out of 10 seconds, then fill.
ZNTiTunesQueryParamsRef paramsOf(const char* text, const std::function<void(Params&)>& fill = {})
{
    auto params = std::make_shared<Params>();
    // An empty text means that no search text is set, which is how rows ask for a record without
    // one. The pointer itself must not be null, since its first character is read.
    if (*text)
        params->setSearchString(QString::fromUtf8(text));
    // With a time-out the session's calls wait and return the page. Without one they return null
    // at once, and the tests that compare pages would fail.
    params->setRequestTimeOut(10);
    if (fill)
        fill(*params);
    return params;
}

// Has the signature of the fill argument of paramsOf, so look-up rows can pass it by name.
void ebooks(Params& p)
{
    p.setMediaType(Media::ebook);
}

} // namespace

// Each row runs one request against its own server and compares the targets that arrived. An empty
// list states that nothing may be sent, and then no page may come back either.
TEST(ITunesSession, RequestsOnTheWire)
{
    using Ask = std::function<ZNTiTunesQueryResultsRef(Session&)>;
    // The record is captured as a shared reference, so it lives as long as the row that holds the
    // function.
    const auto search = [](ZNTiTunesQueryParamsRef params) -> Ask { return [params](Session& s) { return s.dbObjectSearch(params); }; };
    // The kind is a plain number so that rows can also pass 0 and 6, which lie on either side of
    // the kinds 1 to 5.
    const auto lookup = [](QStringList ids, qint64 kind, ZNTiTunesQueryParamsRef params) -> Ask {
        return [=](Session& s) { return s.dbObjectLookup(ids, Session::identifierTypes(kind), params); };
    };
    struct Row { const char* why; Ask ask; QStringList seen; };
    // In a look-up the comma between identifiers stays bare, while one inside an identifier is
    // encoded: "978&media=music" and "a,b c" become 978%26media%3Dmusic,a%2Cb+c. The store can
    // thus still tell two identifiers from three.
    const Row rows[] = {
        {"the title search of e-books",
         search(paramsOf("the hobbit", [](Params& p) {
             p.setMediaType(Media::ebook);
             p.setEntity(QStringLiteral("ebook"));
             p.setAttribute(QStringLiteral("titleTerm"));
         })),
         {"/search?term=the+hobbit&media=ebook&entity=ebook&attribute=titleTerm"}},
        {"a search text alone", search(paramsOf("war and peace")), {"/search?term=war+and+peace"}},
        {"limit 500 asks 200", search(paramsOf("sea", [](Params& p) { p.setMaxRecords(500); })), {"/search?term=sea&limit=200"}},
        {"explicit off, the store's way", search(paramsOf("sea", [](Params& p) { p.setExplicitContent(false); })),
         {"/search?term=sea&explicit=False"}},
        {"country us sends none", search(paramsOf("sea", [](Params& p) { p.setCountry(QStringLiteral("us")); })), {"/search?term=sea"}},
        {"& = # in a title stay one term", search(paramsOf("Tom & Jerry = #1")), {"/search?term=Tom+%26+Jerry+%3D+%231"}},
        {"E=mc2 is a term", search(paramsOf("E=mc2")), {"/search?term=E%3Dmc2"}},
        {"no search text sends nothing", search(paramsOf("")), {}},
        {"no record sends nothing", search(nullptr), {}},
        {"ids of the store", lookup({"123", "456"}, 1, paramsOf("", ebooks)), {"/lookup?id=123,456&media=ebook"}},
        {"ISBNs", lookup({"9780306406157"}, 2, paramsOf("", ebooks)), {"/lookup?isbn=9780306406157&media=ebook"}},
        {"ISSN", lookup({"0946-2171"}, 3, paramsOf("")), {"/lookup?issn=0946-2171"}},
        {"an artist id", lookup({"468749"}, 4, paramsOf("")), {"/lookup?amgArtistId=468749"}},
        {"a UPC", lookup({"720642462928"}, 5, paramsOf("")), {"/lookup?upc=720642462928"}},
        {"the caller's search text is not sent, nor an attribute",
         lookup({"123"}, 1, paramsOf("the hobbit", [](Params& p) {
             // Of these settings the media type and the entity reach the look-up, while the
             // attribute and the search text are left out.
             p.setMediaType(Media::ebook);
             p.setEntity(QStringLiteral("ebook"));
             p.setAttribute(QStringLiteral("titleTerm"));
         })),
         {"/lookup?id=123&media=ebook&entity=ebook"}},
        {"each identifier is encoded", lookup({"978&media=music", "a,b c"}, 2, paramsOf("", ebooks)),
         {"/lookup?isbn=978%26media%3Dmusic,a%2Cb+c&media=ebook"}},
        {"kind 0 sends nothing", lookup({"123"}, 0, paramsOf("", ebooks)), {}},
        {"kind 6 sends nothing", lookup({"123"}, 6, paramsOf("", ebooks)), {}},
        {"no identifiers send nothing", lookup({}, 1, paramsOf("", ebooks)), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new server for each row keeps the recorded targets to this row's request.
        StandInServer server;
        server.fallback(jsonAnswerOf(recordedAnswer()));
        StoreHome home(server);
        Session session;
        const ZNTiTunesQueryResultsRef page = onWorker([&] { return r.ask(session); });
        EXPECT_EQ(targetsOf(server), r.seen);
        // A page and a request go together: null is expected exactly where the row lists no
        // target.
        EXPECT_EQ(page != nullptr, !r.seen.isEmpty());
        if (page) {
            EXPECT_EQ(page->count(), 2);
            // The session keeps the full address, base included. This is checked only when there
            // is a page, because first() needs a non-empty list.
            EXPECT_EQ(session.lastQueryUsed(), server.url(r.seen.first()));
        }
    }
}

TEST(ITunesSession, ALookUpLeavesTheCallersRecordAlone)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(recordedAnswer()));
    StoreHome home(server);
    Session session;
    // The record carries two things that a look-up leaves out, so any change the session made to
    // it would show afterwards.
    const auto params = paramsOf("the hobbit", [](Params& p) { p.setAttribute(QStringLiteral("titleTerm")); });
    ASSERT_TRUE(onWorker([&] { return session.dbObjectLookup({QStringLiteral("1")}, Session::identifierTypes::id, params); }));
    // The plus sign is not the session's work: the setter already stores the text in wire form.
    EXPECT_EQ(params->searchString(), QStringLiteral("the+hobbit"));
    EXPECT_EQ(params->attribute(), QStringLiteral("titleTerm"));
    // The same record is used again for a search. Had the look-up emptied it, the second target
    // would lack its term or its attribute.
    ASSERT_TRUE(onWorker([&] { return session.dbObjectSearch(params); }));
    EXPECT_EQ(targetsOf(server), (QStringList{"/lookup?id=1", "/search?term=the+hobbit&attribute=titleTerm"}));
}

// Three outcomes are told apart by page and status: a page with items, a page without items, and
// no page. An error object from the store still gives a page with status 200, so an empty page
// alone does not prove that nothing matched.
TEST(ITunesSession, AnswersIntoPages)
{
    struct Row {
        const char* why;
        Answer answer;
        bool page;
        // For a failing store this is the HTTP status. For an answer that is not JSON it is 1002,
        // although the server itself answered with success.
        qint64 status, count;
        QStringList titles;
    };
    const Row rows[] = {
        {"the recorded answer", jsonAnswerOf(recordedAnswer()), true, 200, 2,
         {QStringLiteral("The Hollow Hill"), QStringLiteral("The Hollow Hill (Annotated)")}},
        {"what is no object is skipped", jsonAnswerOf(R"({"resultCount":2,"results":[{"trackName":"A"},"text",{"trackName":"B"}]})"), true,
         200, 2, {QStringLiteral("A"), QStringLiteral("B")}},
        {"nothing found", jsonAnswerOf(R"({"resultCount":0,"results":[]})"), true, 200, 0, {}},
        {"an error object is a page without items", jsonAnswerOf(R"({"errorMessage":"Invalid value(s) for key(s): [mediaType]"})"), true, 200,
         0, {}},
        {"an answer that is not JSON", Answer::ok("<html>busy</html>", "text/html"), false, 1002, 0, {}},
        {"a failing store", Answer::withStatus(503), false, 503, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(r.answer);
        StoreHome home(server);
        Session session;
        const auto page = onWorker([&] { return session.dbObjectSearch(paramsOf("sea")); });
        EXPECT_EQ(session.error(), r.status);
        ASSERT_EQ(page != nullptr, r.page);
        // A null page was expected here, as the check above has passed, and there is nothing more
        // to read.
        if (!page)
            continue;
        EXPECT_EQ(page->count(), r.count);
        QStringList titles;
        // The items are held by a base type and the cast is not checked at run time, so it relies
        // on the page holding ZNTiTunesItem objects.
        for (const auto& item : page->items())
            titles.append(std::static_pointer_cast<ZNTiTunesItem>(item)->title());
        EXPECT_EQ(titles, r.titles);
    }

    // The braces matter: with QString() in their place this line would declare a function instead
    // of creating an object.
    StoreHome nowhere(QString{});
    Session session;
    // With an empty base address there is nowhere to send the request. The record is valid, so the
    // bad-argument status comes from the setting.
    EXPECT_EQ(onWorker([&] { return session.dbObjectSearch(paramsOf("sea")); }), nullptr);
    EXPECT_EQ(session.error(), Session::kStatusBadArgument);
}

// The store's answer is treated as complete: page 1 of 1, first and last at once. Asking for a
// further page therefore returns null without a request, which the final count of targets
// confirms.
TEST(ITunesSession, EveryAnswerIsOnePage)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(recordedAnswer()));
    StoreHome home(server);
    Session session;
    const ZNTiTunesQueryResultsRef page = onWorker([&] { return session.dbObjectSearch(paramsOf("sea")); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_EQ(page->pageCount(), 1);
    EXPECT_TRUE(page->bof());
    EXPECT_TRUE(page->eof());
    EXPECT_FALSE(page->data().hasKey(ZNTWebServicesCoreLib::ZNTWSQueryResults::kUsedQueryKey)) << "it keeps no request";
    EXPECT_EQ(onWorker([&] { return session.nextResultsPage(page, 10); }), nullptr);
    EXPECT_EQ(onWorker([&] { return session.indexedResultsPage(page, 2, 10); }), nullptr);
    // The foreign page is given this server's own search address, so a request made from it would
    // reach the server and be counted.
    const auto other = std::make_shared<ZNTSpringerLib::ZNTSpringerQueryResult>(server.url(QStringLiteral("/search?term=sea")));
    EXPECT_EQ(onWorker([&] { return session.indexedResultsPage(other, 1, 10); }), nullptr) << "another service's page";
    EXPECT_EQ(server.targets().size(), 1) << "no further request";
}

TEST(ITunesSession, WithoutATimeOutTheRequestIsAsynchronous)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(recordedAnswer()));
    StoreHome home(server);
    Session session;
    // Built by hand, because paramsOf sets a time-out and would make the call wait.
    auto params = std::make_shared<Params>();
    params->setSearchString(QStringLiteral("sea"));
    ASSERT_EQ(params->requestTimeOut(), Session::kAsynchronous);
    // Call, wait and fetch run inside one function, in that order: the result is read after the
    // wait has ended. Only EXPECT checks are used in it, since ASSERT returns without a value and
    // does not compile in a function that returns one.
    const QVariant answer = onWorker([&] {
        EXPECT_EQ(session.dbObjectSearch(params), nullptr) << "none at once, however soon the answer lands";
        EXPECT_TRUE(session.waitForCompletion(10000));
        return session.requestResults();
    });
    const auto page = variantObject<ZNTiTunesQueryResults>(answer);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items().size(), 2);
    const auto items = session.lastRequestContent();
    // Guards first() on the next line, which must not be called on an empty list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(std::static_pointer_cast<ZNTiTunesItem>(items.first())->uid(), QStringLiteral("1234567890"));
    EXPECT_EQ(targetsOf(server), QStringList{"/search?term=sea"});
}

// The look-up is the same as in the plain tests. What is new is the scheme, which the session adds
// to an address given as host and port.
TEST(ITunesSession, OneExchangeOverTls)
{
    TlsStandIn secure;
    // Without a usable TLS server the test is skipped with its reason, not failed. It also has to
    // end here because the next lines use the server.
    if (!secure.server())
        GTEST_SKIP() << secure.skipReason();
    // The answer is bound to one exact target and no fallback is set, so a query written
    // differently would not receive it.
    secure.server()->route("GET", "/lookup?id=1234567890&media=ebook", jsonAnswerOf(recordedAnswer()));
    // The address as a setting without a scheme: https.
    StoreHome home(QStringLiteral("127.0.0.1:%1").arg(secure.server()->port()));
    Session session;
    EXPECT_EQ(session.baseAddress(), QStringLiteral("https://127.0.0.1:%1").arg(secure.server()->port()));
    const auto page = onWorker([&] {
        return session.dbObjectLookup({QStringLiteral("1234567890")}, Session::identifierTypes::id, paramsOf("", ebooks));
    });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items().size(), 2);
    EXPECT_EQ(session.error(), 200);
}
