// The Springer session against a stand-in service: the query-part builders,
// the requests as they reach the wire (the key only there), page sizes,
// open access without touching the caller's list, answers and their
// status, the asynchronous road and paging through the session.
#include "webservices/springer/ZNTSpringerSession.h"

#include "core/Variant.h"
#include "webservices/ScholarlyTestSupport.h"

#include <functional>

using namespace ZNTSpringerLib;
using Answer = StandInServer::Answer;
using Session = ZNTSpringerSession;

namespace {

// The stock answer of this file: a total of 25 with two readable records.
QByteArray recordedPage()
{
    return answerFile(QStringLiteral("two_records_page.json"));
}

} // namespace

TEST(SpringerSession, QueryPartBuilders)
{
    struct Row { const char* why; QString made; const char* expected; };
    // A value is trimmed and cut at its blanks. One word stands bare, several are put in encoded
    // quotation marks and joined with %20, and an empty word between two blanks still gets its own
    // %20. Several values are each given the field name, joined with OR and put in brackets, so
    // that they hold together beside other parts. A value that is blank throughout gives an empty
    // part, which adds no condition.
    const Row rows[] = {
        {"one word", Session::createQueryPartForTitle({"Optics"}), "title:Optics"},
        {"two words", Session::createQueryPartForTitle({"Modern Optics"}), "title:%22Modern%20Optics%22"},
        {"two blanks leave an empty word", Session::createQueryPartForTitle({"Modern  Optics"}), "title:%22Modern%20%20Optics%22"},
        {"blanks around one word", Session::createQueryPartForTitle({"  Optics "}), "title:Optics"},
        {"blanks only", Session::createQueryPartForTitle({"   "}), ""},
        {"an empty list", Session::createQueryPartForAuthor({}), ""},
        {"Smith and Ann Lee", Session::createQueryPartForAuthor({"Smith", "Ann Lee"}),
         "(name:Smith%20OR%20name:%22Ann%20Lee%22)"},
        {"an empty value keeps its place", Session::createQueryPartForAuthor({"Smith", ""}), "(name:Smith%20OR%20)"},
        {"subject", Session::createQueryPartForSubject({"Physics"}), "subject:Physics"},
        {"keyword", Session::createQueryPartForKeyword({"laser beams"}), "keyword:%22laser%20beams%22"},
        {"book", Session::createQueryPartForTypeBook(), "type:Book"},
        {"journal", Session::createQueryPartForTypeJournal(), "type:Journal"},
        {"& # + = cannot add a parameter", Session::createQueryPartForTitle({"Tom & Jerry #1 a+b=c"}),
         "title:%22Tom%20%26%20Jerry%20%231%20a%2Bb%3Dc%22"},
        {"a quotation mark cannot close the quote", Session::createQueryPartForTitle({"say \"hi\""}),
         "title:%22say%20%22hi%22%22"},
        {"percent and the key marker", Session::createQueryPartForTitle({"50% $api_key"}), "title:%2250%25%20%24api_key%22"},
        {"non-ASCII as UTF-8", Session::createQueryPartForAuthor({QString::fromUtf8("\xC3\x89mile")}), "name:%C3%89mile"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.made, QString::fromUtf8(r.expected));
    }
}

TEST(SpringerSession, RequestsOnTheWire)
{
    // Makes the call a row will run later against its session. The kind travels as a number, which
    // lets rows pass 0 and 4, values outside the three kinds that send a request.
    const auto lookup = [](const char* id, qint64 kind) {
        return [id, kind](Session& s) { return s.lookupMetadata(QString::fromUtf8(id), Session::identifierTypes(kind), 10) != nullptr; };
    };
    // The parts are captured by value because the lists in the rows are temporaries, gone by the
    // time the call runs.
    const auto searches = [](QStringList parts, bool open, qint64 size) {
        return [parts, open, size](Session& s) { return s.searchMetadata(parts, open, size, 10) != nullptr; };
    };
    const QStringList optics = {QStringLiteral("title:Optics"), QStringLiteral("name:Smith")};
    // A row holds its name, the key, the call and the requests expected on the wire; an empty list
    // means that nothing may be sent. Look-ups ask for p=10 and s=1. Search sizes are brought into
    // 10 to 100: 0 and 5 become 10, 30 stays, 250 becomes 100. Parts are joined with an encoded
    // blank, and the open-access condition comes last as one more part. In a raw part & and # are
    // encoded while = stays, so "title:a&p=1#x" remains inside q.
    const WireCase<Session> rows[] = {
        {"an ISBN", "K", lookup("9780306406157", 1), {"/metadata/json?q=isbn:9780306406157&p=10&s=1&api_key=K"}},
        {"an ISSN", "K", lookup("0946-2171", 2), {"/metadata/json?q=issn:0946-2171&p=10&s=1&api_key=K"}},
        {"a DOI, its slash encoded", "K", lookup("10.1007/s00340-015-6100-1", 3),
         {"/metadata/json?q=doi:10.1007%2Fs00340-015-6100-1&p=10&s=1&api_key=K"}},
        {"a DOI with a bracket is quoted", "K", lookup("10.1002/(SICI)1097-4571", 3),
         {"/metadata/json?q=doi:%2210.1002%2F%28SICI%291097-4571%22&p=10&s=1&api_key=K"}},
        {"a hostile DOI stays one value", "K", lookup("10.1/x&api_key=Z#f", 3),
         {"/metadata/json?q=doi:10.1%2Fx%26api_key%3DZ%23f&p=10&s=1&api_key=K"}},
        {"kind 4 sends nothing", "K", lookup("9780306406157", 4), {}},
        {"kind 0 sends nothing", "K", lookup("9780306406157", 0), {}},
        {"an empty identifier sends nothing", "K", lookup("", 1), {}},
        {"no key: no look-up", "", lookup("9780306406157", 1), {}},
        {"a search, open access only", "K", searches(optics, true, 30),
         {"/metadata/json?q=title:Optics%20name:Smith%20openaccess:true&p=30&s=1&api_key=K"}},
        {"a search", "K", searches(optics, false, 30), {"/metadata/json?q=title:Optics%20name:Smith&p=30&s=1&api_key=K"}},
        {"page size 5 asks 10", "K", searches(optics, false, 5), {"/metadata/json?q=title:Optics%20name:Smith&p=10&s=1&api_key=K"}},
        {"page size 0 asks 10", "K", searches(optics, false, 0), {"/metadata/json?q=title:Optics%20name:Smith&p=10&s=1&api_key=K"}},
        {"page size 250 asks 100", "K", searches(optics, false, 250),
         {"/metadata/json?q=title:Optics%20name:Smith&p=100&s=1&api_key=K"}},
        {"a raw part cannot split the query", "K", searches({QStringLiteral("title:a&p=1#x")}, false, 10),
         {"/metadata/json?q=title:a%26p=1%23x&p=10&s=1&api_key=K"}},
        {"no parts send nothing", "K", searches({}, true, 10), {}},
        {"no key: no search", "", searches(optics, false, 30), {}},
        {"a key that needs encoding", "k&y=1", lookup("9780306406157", 1),
         {"/metadata/json?q=isbn:9780306406157&p=10&s=1&api_key=k%26y%3D1"}},
    };
    // The page served is the same for all rows, since the requests are what counts here. The last
    // argument is the key parameter in its marker form, the form in which a session keeps its
    // request.
    expectOnTheWire<Session>(rows, [](StandInServer& server) { server.fallback(jsonAnswerOf(recordedPage())); },
                             QLatin1String("&api_key=$api_key"));
}

TEST(SpringerSession, OpenAccessLeavesTheCallersListAlone)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(recordedPage()));
    ScholarlyHome home(server);
    Session session(QStringLiteral("K"));
    // The untouched original to compare with. The copy below is the one handed to the session.
    const QStringList parts = {Session::createQueryPartForTitle({"Optics"})};
    QStringList callers = parts;
    // Two searches with one list: a condition appended to the caller's list would show up twice in
    // the second request.
    onWorker([&] { return session.searchMetadata(callers, true, 30, 10); });
    onWorker([&] { return session.searchMetadata(callers, true, 30, 10); });
    EXPECT_EQ(callers, parts);
    EXPECT_EQ(server.targets(), QList<QByteArray>(2, "/metadata/json?q=title:Optics%20openaccess:true&p=30&s=1&api_key=K"))
        << "the second search sends one open-access part, not two";
}

TEST(SpringerSession, APageKeepsItsRequestWithTheKeyMarker)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(recordedPage()));
    ScholarlyHome home(server);
    // A key with a text of its own, so that finding it anywhere in the page's description is no
    // accident.
    Session session(QStringLiteral("made-up-key-4711"));
    const auto page = onWorker([&] { return session.lookupMetadata(QStringLiteral("9780306406157"), Session::identifierTypes::isbn, 10); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count(), 25);
    EXPECT_EQ(page->items().size(), 2);
    // The page keeps the full address that was sent, except that $api_key stands where the key
    // was. That makes the text fit for showing and storing, and the paging requests are built from
    // it.
    EXPECT_EQ(page->usedQuery(), server.url(QStringLiteral("/metadata/json?q=isbn:9780306406157&p=10&s=1&api_key=$api_key")));
    EXPECT_EQ(page->usedQuery(), session.lastQueryUsed());
    EXPECT_FALSE(page->objectDescription().contains(QLatin1String("made-up-key-4711")));
    // Stops here on an empty list, because first() below needs an element.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().target.endsWith("&api_key=made-up-key-4711")) << "on the wire only";
}

TEST(SpringerSession, AnswersAndStatus)
{
    struct Row { const char* why; Answer answer; bool answers; qint64 status; };
    // A row's status is the HTTP status except where a good reply cannot be read: text that is no
    // JSON arrives with 200 but ends as 1002. JSON without the expected members is no error and
    // gives a page, so callers must look at the count and not just for null.
    const Row rows[] = {
        {"a page", jsonAnswerOf(recordedPage()), true, 200},
        {"JSON without the members is an empty page", jsonAnswerOf(R"({"apiMessage":"nothing"})"), true, 200},
        {"an answer that is not JSON", Answer::ok("<html>over quota</html>", "text/html"), false, 1002},
        {"a refused key", Answer::withStatus(401, R"({"status":"Fail"})"), false, 401},
        {"a failing service", Answer::withStatus(500), false, 500},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Server, home and session are made anew for each row, so no answer or status carries
        // over. The server is declared first and is therefore destroyed last.
        StandInServer server;
        server.fallback(r.answer);
        ScholarlyHome home(server);
        Session session(QStringLiteral("K"));
        const auto page = onWorker([&] { return session.searchMetadata({QStringLiteral("title:Optics")}, false, 10, 10); });
        EXPECT_EQ(page != nullptr, r.answers);
        EXPECT_EQ(session.error(), r.status);
    }

    // This home is given a text in place of a server. The look-up gives null, and the status is
    // the session's own kStatusBadArgument, not one taken from an answer.
    ScholarlyHome nowhere(QByteArray(""));
    Session session(QStringLiteral("K"));
    EXPECT_EQ(onWorker([&] { return session.lookupMetadata(QStringLiteral("1"), Session::identifierTypes::isbn, 10); }), nullptr);
    EXPECT_EQ(session.error(), Session::kStatusBadArgument);
}

TEST(SpringerSession, AsynchronousAndPaging)
{
    StandInServer server;
    // The page asked for by its "s": the first, or the second of 25 records.
    server.handler([](const StandInServer::Request& request) -> std::optional<Answer> {
        // Both ampersands belong to the searched text, so s must be a whole parameter with the
        // value 11. Any other request gets the first page.
        const bool second = request.target.contains("&s=11&");
        return jsonAnswerOf(R"({"result":[{"total":"25","start":")" + QByteArray(second ? "11" : "1")
                            + R"(","pageLength":"10"}],"records":[{"identifier":")" + (second ? "b" : "a") + R"("}]})");
    });
    ScholarlyHome home(server);
    Session session(QStringLiteral("K"));
    const QVariant first = onWorker([&] {
        // With kAsynchronous the null means "not yet" and not "failed"; the page is fetched after
        // waitForCompletion has returned true.
        EXPECT_EQ(session.lookupMetadata(QStringLiteral("9780306406157"), Session::identifierTypes::isbn, Session::kAsynchronous),
                  nullptr);
        EXPECT_TRUE(session.waitForCompletion(10000));
        return session.requestResults();
    });
    // Two steps: the variant is unwrapped to the general object type, then cast to the page class.
    // Either step can end in null, which the assertion catches.
    const auto page = std::dynamic_pointer_cast<ZNTSpringerQueryResult>(variantObject<ZNTCoreLib::ZNTObject>(first));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->currentPage(), 1);

    // The position comes from the page passed in, not from a counter in the session: start 1 plus
    // length 10 asks for s=11.
    const auto next = onWorker([&] { return session.nextResultsPage(page, 10); });
    ASSERT_TRUE(next);
    EXPECT_EQ(next->currentPage(), 2);
    ASSERT_EQ(next->items().size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZNTSpringerItem>(next->items().first())->id(), QStringLiteral("b"));
    // Just s has changed against the first request, and the real key is back in the place of its
    // marker.
    EXPECT_EQ(server.targets().last(), "/metadata/json?q=isbn:9780306406157&p=10&s=11&api_key=K");
    // 25 records at 10 a page make 3 pages, so page 4 is turned down before anything is sent; the
    // count of 2 requests below confirms it.
    EXPECT_EQ(onWorker([&] { return session.indexedResultsPage(page, 4, 10); }), nullptr) << "only 3 pages";
    EXPECT_EQ(server.targets().size(), 2);
}
