// The WorldCat session against a stand-in service on 127.0.0.1: searches,
// pages and look-ups on the wire, their answers and statuses, and the CQL
// clauses callers build their searches from.
#include "webservices/WebServiceTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "support/StandInServer.h"
#include "webservices/core/SessionTestSupport.h"
#include "webservices/worldcat/ZNTWorldcatKeySession.h"

#include <functional>
#include <optional>

using namespace ZNTWorldcatLib;
using Answer = StandInServer::Answer;
using Kind = ZNTWorldcatKeySession::identifierTypes;

namespace {

const QByteArray kSearch = "/webservices/catalog/search/sru?query=";
// The schema name info:srw/schema/1/dc with its colon and slashes encoded, as it has to stand in a
// parameter.
const QByteArray kSchema = "recordSchema=info%3Asrw%2Fschema%2F1%2Fdc";
const QByteArray kContent = "/webservices/catalog/content/";
// The clause srw.ti all "Notes on the River" as it goes over the wire: blanks as plus signs,
// quotation marks as %22.
const QByteArray kTitleQuery = "srw.ti+all+%22Notes+on+the+River%22";

// The whole target of a search, compared byte for byte, so the order of the parameters counts as
// well. The key comes last here, and a later page adds its startRecord behind it.
QByteArray searchTarget(const QByteArray& query, int maximum)
{
    return kSearch + query + "&" + kSchema + "&maximumRecords=" + QByteArray::number(maximum) + "&wskey=K";
}

// In a look-up the key comes before the schema, the reverse of a search, and there is no maximum.
// The path must be passed in already encoded.
QByteArray lookUpTarget(const QByteArray& path)
{
    return kContent + path + "?wskey=K&" + kSchema;
}

Answer xmlAnswer(const QByteArray& body)
{
    return Answer::ok(body, "text/xml");
}

// A user's settings that point the service at the stand-in, with key K.
class WorldcatSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings have to be on disk before a session is made, because session() reads the
        // key from them. The server already exists as a member at this point, so its address is
        // known.
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>worldcat</key><dict><key>base</key><string>" + mServer.url(QStringLiteral("/")).toUtf8()
                        + "</string><key>key</key><string>K</string></dict></dict>"));
        // A request that no route expects gets a 404, so a wrongly built target shows up as a
        // failed call.
        mServer.fallback(Answer::withStatus(404, "not routed"));
    }
    // Without an argument the session gets the key from the settings file, K. A null QString
    // counts as an argument, so session(QString()) makes a session without a key; that is how rows
    // test the missing key.
    std::unique_ptr<ZNTWorldcatKeySession> session(std::optional<QString> key = std::nullopt) const
    {
        const QString settingsKey =
            ZNTApplicationLib::ServiceSettings::webServices().text(QStringLiteral("worldcat"), QStringLiteral("key"));
        return std::make_unique<ZNTWorldcatKeySession>(key.value_or(settingsKey));
    }
    // The server keeps collecting targets while a test runs. The rows note the count beforehand
    // and look just at what came after it.
    QList<QByteArray> seenSince(int before) const { return mServer.targets().mid(before); }

    FreshHome mHome;
    StandInServer mServer;
};

} // namespace

TEST_F(WorldcatSessionTest, ASearchOnTheWire)
{
    // The route is set for a maximum of 10 although the call below passes 0, so the search finds
    // an answer just when 0 has been turned into 10.
    mServer.route("GET", searchTarget(kTitleQuery, 10), xmlAnswer(answerFile(QStringLiteral("sru_page_ten_records.xml"))));
    const auto s = session();
    const QString query = ZNTWorldcatKeySession::createQueryPartForTitle(QStringLiteral("Notes on the River"));
    const ZNTWorldcatQueryResultsRef page = onWorker([&] { return s->dbObjectSearch(query, 0, 10); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count(), 25);
    EXPECT_EQ(page->items().size(), 10);
    EXPECT_EQ(s->error(), 200);
    EXPECT_EQ(mServer.targets(), QList<QByteArray>{searchTarget(kTitleQuery, 10)});
    EXPECT_TRUE(s->lastQueryUsed().endsWith(QStringLiteral("&wskey=$api_key"))) << "the key is kept as its marker";
    // The pair holds the first record asked for and the number of records.
    EXPECT_EQ(s->lastQueryRangeUsed(), (QPair<qint64, qint64>(1, 10)));
}

TEST_F(WorldcatSessionTest, SearchesAndTheirAnswers)
{
    const QByteArray page = answerFile(QStringLiteral("sru_page_ten_records.xml"));
    struct Row {
        const char* why;
        // Empty braces mean the key from the settings, and QString() means no key.
        std::optional<QString> key;
        QString query;
        qint64 maximum;
        Answer answer;               // for the target below
        QByteArray target;           // "" nothing sent
        bool page;
        qint64 status;
    };
    // The maximum is brought into 1 to 100: -5 becomes 10 and not 1, while 101 becomes 100. The
    // query is encoded so that it stays one parameter, with & as %26 and # as %23. Status 0
    // belongs to calls that sent nothing. An HTTP error is reported as it is, even when its body
    // is a good page. A 200 whose body gives no page ends as 1002, whether it is broken XML, a
    // single record or an unknown root.
    const Row rows[] = {
        {"a maximum below 1 asks 10", {}, "q", -5, xmlAnswer(page), searchTarget("q", 10), true, 200},
        {"1 stays", {}, "q", 1, xmlAnswer(page), searchTarget("q", 1), true, 200},
        {"100 stays", {}, "q", 100, xmlAnswer(page), searchTarget("q", 100), true, 200},
        {"101 asks 100", {}, "q", 101, xmlAnswer(page), searchTarget("q", 100), true, 200},
        {"a query's own & and # cannot add parameters", {}, "a&wskey=x#y", 10, xmlAnswer(page),
         searchTarget("a%26wskey=x%23y", 10), true, 200},
        {"an empty query sends nothing", {}, "", 10, {}, "", false, 0},
        {"no key sends nothing", QString(), "q", 10, {}, "", false, 0},
        {"a 500 page is not read", {}, "q", 10, Answer::withStatus(500, page), searchTarget("q", 10), false, 500},
        {"a body that is no XML", {}, "q", 10, Answer::ok("<html><body>busy"), searchTarget("q", 10), false, 1002},
        {"a search answered with a record", {}, "q", 10, xmlAnswer(answerFile(QStringLiteral("oclcdcs_lookup.xml"))),
         searchTarget("q", 10), false, 1002},
        {"XML of no known kind", {}, "q", 10, xmlAnswer("<diagnostics/>"), searchTarget("q", 10), false, 1002},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Several rows share the target for "q" and 10, each with its own answer. They work
        // because the route set last is the one that answers.
        if (!r.target.isEmpty())
            mServer.route("GET", r.target, r.answer);
        const int before = int(mServer.targets().size());
        // A new session for each row, so that status 0 means "nothing sent" and is not left over
        // from the row before.
        const auto s = session(r.key);
        const ZNTWorldcatQueryResultsRef result = onWorker([&] { return s->dbObjectSearch(r.query, r.maximum, 10); });
        EXPECT_EQ(result != nullptr, r.page);
        EXPECT_EQ(s->error(), r.status);
        EXPECT_EQ(seenSince(before), r.target.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{r.target});
    }
}

TEST_F(WorldcatSessionTest, AnUnreadableAnswerWritesTheParserLine)
{
    // The root element is not closed, so the body arrives in good order but cannot be parsed.
    mServer.route("GET", searchTarget("q", 10), Answer::ok("<searchRetrieveResponse>"));
    const auto s = session();
    // The capture has to be in place before the search runs, with debug lines switched on, or the
    // parser's line would be missed.
    ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
    EXPECT_FALSE(onWorker([&] { return s->dbObjectSearch(QStringLiteral("q"), 10, 10); }));
    // Exactly one line is expected, so logging the same failure twice would fail as well.
    EXPECT_EQ(log.lines().filter(QStringLiteral("ZNTWorldcatKeySession parsed Xml results error: ")).size(), 1);
}

TEST_F(WorldcatSessionTest, AnAsynchronousSearchComesLater)
{
    Answer later = xmlAnswer(answerFile(QStringLiteral("sru_page_ten_records.xml")));
    // The delay keeps the answer away long enough for the check below to find no content yet.
    later.delayMs = 200;
    mServer.route("GET", searchTarget("q", 10), later);
    const auto s = session();
    // A timeout of -1 makes the call return at once, and the null says nothing about success.
    // Status and content are read after waitForCompletion.
    EXPECT_FALSE(s->dbObjectSearch(QStringLiteral("q"), 10, -1));
    EXPECT_FALSE(s->lastRequestContent()) << "nothing before the answer";
    ASSERT_TRUE(s->waitForCompletion(10000));
    EXPECT_EQ(s->error(), 200);
    const auto page = std::dynamic_pointer_cast<ZNTWorldcatQueryResults>(s->lastRequestContent());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items().size(), 10);
    // The same page is also reachable as a variant, the form for callers that do not know the
    // class.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZNTWorldcatQueryResults>(variantObject<ZNTCoreLib::ZNTObject>(s->requestResults())));
}

TEST_F(WorldcatSessionTest, LookUpsByKind)
{
    const QByteArray record = answerFile(QStringLiteral("oclcdcs_lookup.xml"));
    const QByteArray citation = answerFile(QStringLiteral("citation_paragraph.xml"));
    struct Row {
        const char* why;
        std::optional<QString> key;
        QString identifier;
        qint64 kind;
        QByteArray path;             // "" nothing sent
        QByteArray answer;
        const char* made;            // the class of what comes back; "" none
    };
    // The kind chooses the path in front of the identifier: none for 1, then isbn, issn, sn and
    // citations for 2 to 5. Values outside that range send nothing. What comes back depends on the
    // XML and not on the kind, so an OCLC look-up answered with a search response gives a page.
    // The identifier is encoded as one segment: "12/34?x" becomes 12%2F34%3Fx, since a bare slash
    // or question mark would change the address.
    const Row rows[] = {
        {"an OCLC number alone", {}, "38916044", 1, "38916044", record, "ZNTWorldcatItem"},
        {"an ISBN", {}, "9780441013593", 2, "isbn/9780441013593", record, "ZNTWorldcatItem"},
        {"an ISSN", {}, "0028-0836", 3, "issn/0028-0836", record, "ZNTWorldcatItem"},
        {"a standard number", {}, "12345", 4, "sn/12345", record, "ZNTWorldcatItem"},
        {"a citation", {}, "38916044", 5, "citations/38916044", citation, "ZNTWorldcatCitation"},
        {"a search answer comes back as a page", {}, "1", 1, "1", answerFile(QStringLiteral("sru_page_ten_records.xml")),
         "ZNTWorldcatQueryResults"},
        {"an identifier is one path segment", {}, "12/34?x", 2, "isbn/12%2F34%3Fx", record, "ZNTWorldcatItem"},
        {"kind 0 sends nothing", {}, "38916044", 0, "", {}, ""},
        {"kind 6 sends nothing", {}, "38916044", 6, "", {}, ""},
        {"an empty identifier sends nothing", {}, "", 1, "", {}, ""},
        {"no key sends nothing", QString(), "38916044", 1, "", {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        if (!r.path.isEmpty())
            mServer.route("GET", lookUpTarget(r.path), xmlAnswer(r.answer));
        const int before = int(mServer.targets().size());
        const auto s = session(r.key);
        // The cast from a number lets 0 and 6 through, which the enumeration has no names for.
        const auto answer = onWorker([&] { return s->dbObjectInfo(r.identifier, Kind(r.kind)); });
        // Null is compared as an empty class name, so a single check covers both the rows with an
        // answer and those without.
        EXPECT_EQ(answer ? answer->classname() : QString(), QLatin1String(r.made));
        EXPECT_EQ(seenSince(before), r.path.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{lookUpTarget(r.path)});
        if (!r.path.isEmpty()) {
            EXPECT_EQ(s->error(), 200);
            // A look-up sets the range back to 1 and 10 although its request carries neither
            // number.
            EXPECT_EQ(s->lastQueryRangeUsed(), (QPair<qint64, qint64>(1, 10)));
        }
    }
    const auto s = session();
    // The body is a good record, so it must be the status that keeps it from being read.
    mServer.route("GET", lookUpTarget("404"), Answer::withStatus(404, record));
    EXPECT_FALSE(onWorker([&] { return s->dbObjectInfo(QStringLiteral("404"), Kind::oclcNumber); }));
    EXPECT_EQ(s->error(), 404) << "an error page is not read";
}

TEST_F(WorldcatSessionTest, PagesAskTheirOwnStartRecord)
{
    const QByteArray pageOne = answerFile(QStringLiteral("sru_page_ten_records.xml"));
    // The copy becomes the second page through two changes, and pageOne itself stays as it was.
    // With a start of 11 and 10 a page it reads as page 2, and its next record is 21.
    QByteArray pageTwo = pageOne;
    pageTwo.replace("<startRecord>1</startRecord>", "<startRecord>11</startRecord>");
    pageTwo.replace("<nextRecordPosition>11<", "<nextRecordPosition>21<");
    const QByteArray first = searchTarget(kTitleQuery, 10);
    mServer.route("GET", first, xmlAnswer(pageOne));
    mServer.route("GET", first + "&startRecord=11", xmlAnswer(pageTwo));
    // The first page's body serves for the third as well: here the request matters, not the
    // content.
    mServer.route("GET", first + "&startRecord=21", xmlAnswer(pageOne));
    mServer.route("GET", lookUpTarget("38916044"), xmlAnswer(answerFile(QStringLiteral("oclcdcs_lookup.xml"))));
    const auto s = session();

    onWorker([&] {
        // The page is held as the general iterator type, which is what the session's paging
        // methods work with.
        const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef page1 =
            s->dbObjectSearch(ZNTWorldcatKeySession::createQueryPartForTitle(QStringLiteral("Notes on the River")), 10, 10);
        // ASSERT_TRUE cannot be used here, because it returns without a value and this function
        // returns an int. Hence the EXPECT followed by a return of its own.
        EXPECT_TRUE(page1);
        if (!page1)
            return 0;
        // Page 3 starts at (3 - 1) * 10 + 1 = 21, as the range below confirms.
        EXPECT_TRUE(s->indexedResultsPage(page1, 3, 10)) << "page 3 of 25 records";
        EXPECT_EQ(s->lastQueryRangeUsed(), (QPair<qint64, qint64>(21, 10)));
        // This look-up is placed between two paging calls on purpose. If the session built pages
        // from whatever it sent last, the next call would ask the content address.
        s->dbObjectInfo(QStringLiteral("38916044"), Kind::oclcNumber);
        const auto page2 = s->nextResultsPage(page1, 10);
        EXPECT_TRUE(page2) << "after a look-up, pages still follow the search";
        EXPECT_EQ(page2 ? page2->currentPage() : 0, 2);
        // Page 2 was itself fetched with a startRecord. The next request must replace that number
        // and not add a second one, or it would miss its route.
        if (page2)
            EXPECT_TRUE(s->nextResultsPage(page2, 10)) << "the page after page 2 sets its start record once";
        // Pages outside 1 to 3 are refused without a request, which the list of five targets below
        // confirms.
        EXPECT_FALSE(s->indexedResultsPage(page1, 4, 10)) << "there is no fourth page";
        EXPECT_FALSE(s->indexedResultsPage(page1, 0, 10));
        return 0;
    });
    EXPECT_EQ(mServer.targets(), (QList<QByteArray>{first, first + "&startRecord=21", lookUpTarget("38916044"),
                                                    first + "&startRecord=11", first + "&startRecord=21"}));
    // The start record is added for the single request and not stored, so later pages begin again
    // from the plain search address.
    EXPECT_FALSE(s->lastQueryUsed().contains(QStringLiteral("startRecord"))) << "the search's address is kept as it was";
}

TEST(WorldcatClauses, BuildEncodedCqlClauses)
{
    using S = ZNTWorldcatKeySession;
    struct Row { const char* why; QString clause; const char* expected; };
    // Around the operators blanks become plus signs. Inside a phrase, authors and titles use a
    // plus too, while subjects and keywords use %20. The given name goes before the surname; a
    // missing given name is left out, but without a surname the clause is empty. Titles are not
    // trimmed, so " a  b " keeps its four blanks. A backslash is put before each quotation mark or
    // backslash before encoding: a\" becomes a, then %5C%5C for the backslash and %5C%22 for the
    // quote. The flag joins terms with "and" or "or".
    const Row rows[] = {
        {"author", S::createQueryPartForAuthor(QStringLiteral("Quillon"), QStringLiteral("Mara")), "srw.au+all+%22Mara+Quillon%22"},
        {"author without a given name", S::createQueryPartForAuthor(QStringLiteral("Quillon"), QString()), "srw.au+all+%22Quillon%22"},
        {"author without a surname", S::createQueryPartForAuthor(QString(), QStringLiteral("Mara")), ""},
        {"author names encoded", S::createQueryPartForAuthor(QStringLiteral("O'Neil & Co"), QStringLiteral("Ann Lee")),
         "srw.au+all+%22Ann+Lee+O%27Neil+%26+Co%22"},
        {"title", S::createQueryPartForTitle(QStringLiteral("Notes on the River")), "srw.ti+all+%22Notes+on+the+River%22"},
        {"title blanks each a plus", S::createQueryPartForTitle(QStringLiteral(" a  b ")), "srw.ti+all+%22+a++b+%22"},
        {"a quote cannot end the phrase", S::createQueryPartForTitle(QStringLiteral("Say \"Hi\" or srw.au=x")),
         "srw.ti+all+%22Say+%5C%22Hi%5C%22+or+srw.au%3Dx%22"},
        {"a backslash is escaped too", S::createQueryPartForTitle(QStringLiteral("a\\\"")), "srw.ti+all+%22a%5C%5C%5C%22%22"},
        {"empty title", S::createQueryPartForTitle(QString()), ""},
        {"subjects, all", S::createQueryPartForSubjects({QStringLiteral("science fiction"), QStringLiteral("space")}, true),
         "srw.su+%3D+%22science%20fiction%22+and+srw.su+%3D+%22space%22"},
        {"subjects, any", S::createQueryPartForSubjects({QStringLiteral("science fiction"), QStringLiteral("space")}, false),
         "srw.su+%3D+%22science%20fiction%22+or+srw.su+%3D+%22space%22"},
        {"one keyword", S::createQueryPartForKeywords({QStringLiteral("salt & \"roads\"")}, true),
         "srw.kw+%3D+%22salt%20%26%20%5C%22roads%5C%22%22"},
        {"no terms", S::createQueryPartForKeywords({}, true), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.clause, QString::fromUtf8(r.expected));
    }
}
