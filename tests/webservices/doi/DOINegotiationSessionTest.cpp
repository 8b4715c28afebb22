// The DOI session against a stand-in resolver: the "Accept" it negotiates
// by and how the data format switches, the DOI as it reaches the path,
// redirects (each hop with the same "Accept"), error pages and answers that
// do not read, and the asynchronous road.
#include "webservices/doi/ZNTDOINegotiationContentSession.h"

#include "core/Variant.h"
#include "webservices/ScholarlyTestSupport.h"

#include <functional>

using namespace ZNTDOINegotiationLib;
using Answer = StandInServer::Answer;
using Session = ZNTDOINegotiationContentSession;

namespace {

// Both values name the same two media types, and the order alone tells a JSON-first session from
// an XML-first one. The tests compare the header byte for byte, so a changed blank or order fails
// them.
const QByteArray kAcceptJson = "application/vnd.citationstyles.csl+json, application/rdf+xml";
const QByteArray kAcceptXml = "application/rdf+xml, application/vnd.citationstyles.csl+json";
// The mixed case matters: a row below answers with the same DOI in capitals and still expects a
// record, while the path sent must keep this spelling.
const QString kDoi = QStringLiteral("10.1000/Quern.2008.17");
const QByteArray kDoiPath = "/10.1000/Quern.2008.17";

// The recorded record must carry the title "T" and the DOI of kDoi. A session refuses a record of
// another DOI, so editing either in the recorded file breaks tests throughout this suite.
QByteArray cslArticle()
{
    return answerFile(QStringLiteral("csl_article.json"));
}

} // namespace

TEST(DOINegotiationSession, NegotiatesByAcceptAndSwitchesFormats)
{
    struct Row {
        const char* why;
        std::function<void(Session&)> ask;
        // Compared as a whole list, so it also fixes how many requests go out: a surplus request
        // fails the row just as a wrong header does.
        QList<QByteArray> accepts;      // of each request, in order
        const char* formatAfter;
    };
    const auto search = [](Session& s) { s.search(kDoi, 10); };
    // A citation leaves the session in "txt", and this is how the rows below reach that format;
    // they use setDataFormat for "json" and "xml".
    const auto cite = [](Session& s) { s.searchCitation(kDoi, 10, QStringLiteral("apa")); };
    // The format is state that outlives a call. In the row that starts in xml, the citation moves
    // the session to "txt" and the search after it goes to "json", not back to "xml". The row with
    // "XML" in capitals shows that the name is taken in either case and reported in small letters.
    const Row rows[] = {
        {"json first", search, {kAcceptJson}, "json"},
        {"xml first", [&](Session& s) { s.setDataFormat(QStringLiteral("XML")); search(s); }, {kAcceptXml}, "xml"},
        {"a citation in a style", cite, {"text/x-bibliography; style=apa"}, "txt"},
        {"the style goes as it is", [](Session& s) { s.searchCitation(kDoi, 10, QStringLiteral("chicago-author-date")); },
         {"text/x-bibliography; style=chicago-author-date"}, "txt"},
        {"a search after a citation negotiates JSON again", [&](Session& s) { cite(s); search(s); },
         {"text/x-bibliography; style=apa", kAcceptJson}, "json"},
        {"even when the session was in xml before the citation",
         [&](Session& s) { s.setDataFormat(QStringLiteral("xml")); cite(s); search(s); },
         {"text/x-bibliography; style=apa", kAcceptJson}, "json"},
        {"an unknown format is ignored", [&](Session& s) { s.setDataFormat(QStringLiteral("pdf")); search(s); },
         {kAcceptJson}, "json"},
        {"a style with a line break adds no header of its own",
         [](Session& s) { s.searchCitation(kDoi, 10, QStringLiteral("apa\r\nX-Injected: 1")); }, {""}, "txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A server, home and session of its own for each row keep a format set in one row out of
        // the next. Destruction runs backwards, so the session goes before the home and the server
        // it talks to.
        StandInServer server;
        server.fallback(jsonAnswerOf(cslArticle()));
        ScholarlyHome home(server);
        Session session;
        onWorker([&] { r.ask(session); });
        QList<QByteArray> accepts;
        for (const StandInServer::Request& request : server.requests()) {
            EXPECT_EQ(request.target, kDoiPath);
            // A header that was not sent reads as an empty byte array. That is why the row with
            // the line break expects {""}: one request goes out, its "Accept" missing or empty,
            // and nothing from the style becomes a header.
            EXPECT_EQ(request.header("X-Injected"), QByteArray());
            accepts.append(request.header("Accept"));
        }
        EXPECT_EQ(accepts, r.accepts);
        EXPECT_EQ(session.dataFormat(), QString::fromUtf8(r.formatAfter));
    }
}

// In "json" and "xml" the format decides which reader is tried first, and the other one is tried
// after it. In "txt" neither is used: the body itself becomes the raw data.
TEST(DOINegotiationSession, ReadsWhatTheFormatExpects)
{
    const QByteArray rdf = answerFile(QStringLiteral("rdf_article.xml"));
    const QByteArray citation = "Lee, A. (2008). T. Journal of River Studies, 12(3), 101-117.";
    struct Row {
        const char* why;
        const char* format;             // "txt": searchCitation
        QByteArray body;
        // False stands for a null record together with kStatusNotAResultPage, although the server
        // answered with 200.
        bool answers;
        const char* title;              // of the record
        bool rawIsBody;                 // its raw data is the body as sent
    };
    // A body that parses is not enough. The object must name the DOI asked for, compared without
    // regard to case: "10.1000/QUERN.2008.17" passes for "10.1000/Quern.2008.17", "10.1000/other"
    // does not. The row with the NUL gives its length, 1 + 7 letters = 8, because a plain C string
    // would end at the NUL and add nothing.
    const Row rows[] = {
        {"CSL-JSON in json", "json", cslArticle(), true, "T", false},
        {"CSL-JSON in xml: XML fails, JSON reads", "xml", cslArticle(), true, "T", false},
        {"RDF/XML in json: JSON fails, XML reads (its text only)", "json", rdf, true, "", false},
        {"RDF/XML in xml", "xml", rdf, true, "", false},
        {"plain text in json", "json", citation, false, "", false},
        {"plain text in xml", "xml", citation, false, "", false},
        {"the DOI in another letter case", "json", R"({"DOI":"10.1000/QUERN.2008.17","title":"T"})", true, "T", false},
        {"an empty object is no record", "json", "{}", false, "", false},
        {"an object of another shape", "json", R"({"status":"ok","message":{"title":"T"}})", false, "", false},
        {"a record of another DOI", "json", R"({"DOI":"10.1000/other","title":"T"})", false, "", false},
        {"an array of records", "json", "[" + cslArticle() + "]", false, "", false},
        {"a page of XHTML is no RDF", "xml", "<html><body><p>Not found</p></body></html>", false, "", false},
        {"a page of XHTML in json", "json", "<html><body><p>Not found</p></body></html>", false, "", false},
        {"a NUL and bytes after the record", "json", cslArticle() + QByteArray("\0garbage", 8), false, "", false},
        {"a reference in txt", "txt", citation, true, "", true},
        {"JSON in txt stays text", "txt", cslArticle(), true, "", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        // The same "text/plain" goes with each body, so the outcome rests on the session's format
        // and the body and not on the declared type.
        server.fallback(Answer::ok(r.body, "text/plain"));
        ScholarlyHome home(server);
        Session session;
        const QString format = QString::fromUtf8(r.format);
        const ZNTDOINegotiationItemRef record = onWorker([&] {
            // "txt" is entered through searchCitation, which needs a style; the other formats are
            // set first and then searched.
            if (format == QLatin1String("txt"))
                return session.searchCitation(kDoi, 10, QStringLiteral("apa"));
            session.setDataFormat(format);
            return session.search(kDoi, 10);
        });
        // A failed ASSERT leaves the whole test function, so the rows after it do not run. It
        // keeps a missing record from being read below.
        ASSERT_EQ(record != nullptr, r.answers);
        // On success error() holds the HTTP status, so 200 here means no error.
        EXPECT_EQ(session.error(), r.answers ? 200 : Session::kStatusNotAResultPage) << "an answer that is no record is a failure";
        if (!record)
            continue;
        EXPECT_EQ(record->title(), QString::fromUtf8(r.title));
        if (r.rawIsBody) {
            EXPECT_EQ(record->rawData(), QString::fromUtf8(r.body));
        }
        // RDF/XML yields a record with an empty title, so non-empty raw data is the sign that
        // something was read.
        EXPECT_FALSE(record->rawData().isEmpty());
    }
}

TEST(DOINegotiationSession, RedirectsKeepTheirAcceptAndErrorsGiveNothing)
{
    // A redirect to "/final", fetched with the same "Accept".
    {
        StandInServer server;
        server.route("GET", kDoiPath, Answer::redirect(302, "/final"));
        server.route("GET", "/final", jsonAnswerOf(cslArticle()));
        ScholarlyHome home(server);
        Session session;
        const auto record = onWorker([&] { return session.search(kDoi, 10); });
        ASSERT_TRUE(record);
        EXPECT_EQ(record->title(), QStringLiteral("T"));
        // The order of the targets shows that the redirect was followed and that the first path
        // was asked once.
        EXPECT_EQ(server.targets(), QList<QByteArray>({kDoiPath, "/final"}));
        for (const StandInServer::Request& request : server.requests())
            EXPECT_EQ(request.header("Accept"), kAcceptJson) << request.target.constData();
    }

    struct Row {
        const char* why;
        std::function<void(StandInServer&)> script;
        bool citation;
        // What error() must return: the HTTP status of the last answer, or -4 once there are too
        // many redirects. A record is expected just where it is 200.
        qint64 status;
        // Counts what reached the server, the first request included.
        int requests;
    };
    // Builds a script with the given number of redirects, alternating 302 and 303, and the article
    // at the end. chainOf(2) sends the DOI's path to /hop1 by 302, /hop1 to /hop2 by 303, and
    // /hop2 answers. The inner lambda copies the number because it runs after this call has
    // returned.
    const auto chainOf = [](int hops) {
        return [hops](StandInServer& server) {
            QByteArray from = kDoiPath;
            for (int hop = 1; hop <= hops; ++hop) {
                const QByteArray to = "/hop" + QByteArray::number(hop);
                server.route("GET", from, Answer::redirect(hop % 2 ? 302 : 303, to));
                from = to;
            }
            server.route("GET", from, jsonAnswerOf(cslArticle()));
        };
    };
    // Five hops make 1 + 5 = 6 requests. With six hops there are 6 as well and not 7: the sixth
    // redirect arrives but is not followed, so /hop6 is not asked for. The error pages carry a
    // readable record on purpose, to show that the status decides before the body does.
    const Row rows[] = {
        {"five redirects are followed", chainOf(5), false, 200, 6},
        {"six redirects are too many", chainOf(6), false, -4, 6},
        {"a 404 whose body is CSL-JSON", [](StandInServer& s) { s.fallback(Answer::withStatus(404, cslArticle())); }, false, 404, 1},
        {"a 404 is no citation either",
         [](StandInServer& s) { s.fallback(Answer::withStatus(404, "DOI Not Found")); }, true, 404, 1},
        {"a redirect to an error page",
         [](StandInServer& s) {
             s.route("GET", kDoiPath, Answer::redirect(301, "/gone"));
             s.route("GET", "/gone", Answer::withStatus(500, cslArticle()));
         },
         false, 500, 2},
        {"a redirect without a Location is the answer", [](StandInServer& s) { s.fallback(Answer::redirect(302, "")); }, false, 302, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        r.script(server);
        ScholarlyHome home(server);
        Session session;
        const auto record = onWorker([&] {
            return r.citation ? session.searchCitation(kDoi, 10, QStringLiteral("apa")) : session.search(kDoi, 10);
        });
        EXPECT_EQ(record != nullptr, r.status == 200);
        EXPECT_EQ(session.error(), r.status);
        EXPECT_EQ(server.requests().size(), r.requests);
    }
}

TEST(DOINegotiationSession, HostileDoisNeverChangeTheRequest)
{
    // The targets are the raw ones the server saw. An empty list means that the text was turned
    // down before a request went out, and then no record may come back either.
    struct Row { const char* why; QString text; QList<QByteArray> seen; };
    // The text is taken literally, not as something already encoded: the percent sign in "%41"
    // becomes "%25", giving "%2541", so the resolver decodes it to "%41" again and not to "A".
    const Row rows[] = {
        {"query and fragment marks stay in the path", QStringLiteral("10.1000/a?b#c"), {"/10.1000/a%3Fb%23c"}},
        {"\"doi:\" and blanks around are dropped", QStringLiteral(" doi:10.1000/x "), {"/10.1000/x"}},
        {"a resolver's address is dropped", QStringLiteral("https://doi.org/10.1000/x"), {"/10.1000/x"}},
        {"trailing punctuation of running text", QStringLiteral("(see 10.1000/x)."), {"/10.1000/x"}},
        {"percent and brackets are encoded", QStringLiteral("10.1002/(SICI)1097%41"), {"/10.1002/%28SICI%291097%2541"}},
        {"non-ASCII as UTF-8", QString::fromUtf8("10.1000/\xC3\xA9t\xC3\xA9"), {"/10.1000/%C3%A9t%C3%A9"}},
        {"a piece \"..\" cannot climb: the fetcher refuses it", QStringLiteral("10.1000/../admin"), {}},
        {"another directory is no DOI", QStringLiteral("11.1/x"), {}},
        {"no suffix is no DOI", QStringLiteral("10.1000"), {}},
        {"nothing", QString(), {}},
        {"blanks only", QStringLiteral("   "), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        // A record of the DOI the path names.
        server.handler([](const StandInServer::Request& request) -> std::optional<Answer> {
            // The session refuses a record of another DOI, so the answer has to echo the one asked
            // for. The leading slash is cut and the rest decoded: "/10.1000/a%3Fb%23c" gives
            // "10.1000/a?b#c".
            return jsonAnswerOf(R"({"DOI":")" + QByteArray::fromPercentEncoding(request.target.mid(1)) + R"(","title":"T"})");
        });
        ScholarlyHome home(server);
        Session session;
        const auto record = onWorker([&] { return session.search(r.text, 10); });
        EXPECT_EQ(server.targets(), r.seen);
        EXPECT_EQ(record != nullptr, !r.seen.isEmpty());
    }
}

TEST(DOINegotiationSession, AsynchronousSearch)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(cslArticle()));
    ScholarlyHome home(server);
    Session session;
    const QVariant results = onWorker([&] {
        // kAsynchronous stands where the other tests pass 10. The search then returns null at
        // once, and the record is fetched through requestResults() after the wait, within the same
        // worker call.
        EXPECT_EQ(session.search(kDoi, Session::kAsynchronous), nullptr) << "nothing at once";
        EXPECT_TRUE(session.waitForCompletion(10000));
        return session.requestResults();
    });
    const auto record = variantObject<ZNTDOINegotiationItem>(results);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->doi(), kDoi);
    // Must be an ASSERT, since first() on an empty list is undefined.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("Accept"), kAcceptJson);

    // An error page that arrives later is no record either.
    StandInServer failing;
    failing.fallback(Answer::withStatus(404, cslArticle()));
    // The first home is still in scope here; the session made next must reach the server of the
    // newest home.
    ScholarlyHome failingHome(failing);
    Session other;
    const QVariant none = onWorker([&] {
        other.search(kDoi, Session::kAsynchronous);
        other.waitForCompletion(10000);
        return other.requestResults();
    });
    EXPECT_FALSE(none.isValid());
    // The status tells a refused answer from one that has not arrived, which would leave the
    // results invalid too.
    EXPECT_EQ(other.error(), 404);

    // Nor is an object of another shape, though it came with 200.
    StandInServer shapeless;
    shapeless.fallback(jsonAnswerOf(R"({"title":"T"})"));
    ScholarlyHome shapelessHome(shapeless);
    Session third;
    const QVariant noRecord = onWorker([&] {
        third.search(kDoi, Session::kAsynchronous);
        third.waitForCompletion(10000);
        return third.requestResults();
    });
    EXPECT_FALSE(noRecord.isValid());
    EXPECT_EQ(third.error(), Session::kStatusNotAResultPage);
}

TEST(DOINegotiationSession, NoResolverAddressSendsNothing)
{
    ScholarlyHome home(QByteArray(""));
    Session session;
    EXPECT_EQ(onWorker([&] { return session.search(kDoi, 10); }), nullptr);
    // The DOI is a good one, so the error comes from the missing address.
    EXPECT_EQ(session.error(), Session::kStatusBadArgument);
    // Asked without a record to continue from, the call must bear the null and return null.
    EXPECT_EQ(session.nextResultsPage(nullptr, 10), nullptr);
}
