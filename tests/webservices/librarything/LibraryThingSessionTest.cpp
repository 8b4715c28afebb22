// The LibraryThing session against a stand-in service on 127.0.0.1: what
// reaches the wire, what comes back, the statuses, covers and keys.
#include "LibraryThingTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "webservices/core/SessionTestSupport.h"
#include "webservices/librarything/ZNTLibraryThingSession.h"

#include <QImage>
#include <functional>
#include <thread>

using namespace ZNTLibraryThingsLib;
using Answer = StandInServer::Answer;
using ZNTWebServiceUtilities::imageSizes;

namespace {

const QByteArray kWorks = "/services/rest/1.1/?method=librarything.ck.getwork&";
const QByteArray kAuthor = "/services/rest/1.1/?method=librarything.ck.getauthor&";
const QByteArray kCovers = "/covers/devkey/K/";

// The covers of these tests: 12 x 16.
QByteArray coverBytes()
{
    // Width and height differ on purpose: the tests compare with QSize(12, 16), so a picture with
    // swapped sides would not pass.
    return pngOf(12, 16, Qt::darkRed);
}

Answer xmlAnswer(const QByteArray& body)
{
    return Answer::ok(body, "text/xml");
}

// A user's settings that point the service at the stand-in, with key K,
// and a session made from them.
class LibraryThingSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray base = mServer.url(QString()).toUtf8();
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>librarything</key><dict><key>base</key><string>" + base
                        + "</string><key>covers</key><string>" + base + "/covers</string>"
                          "<key>key</key><string>K</string></dict></dict>"));
    }
    // An omitted key and an empty key are different things. session() takes K from the settings,
    // while session(QString()) passes a value that happens to be empty, so value_or keeps it and
    // the session has no key.
    std::unique_ptr<ZNTLibraryThingSession> session(std::optional<QString> key = std::nullopt) const
    {
        const QString settingsKey =
            ZNTApplicationLib::ServiceSettings::webServices().text(QStringLiteral("librarything"), QStringLiteral("key"));
        return std::make_unique<ZNTLibraryThingSession>(key.value_or(settingsKey));
    }

    FreshHome mHome;
    StandInServer mServer;
};

// The order of the works is kept, so a comparison with the expected titles also checks their
// order.
QStringList titlesOf(const QList<ZNTLibraryThingWorkRef>& works)
{
    QStringList titles;
    for (const auto& work : works)
        titles.append(work->title());
    return titles;
}

// Turns an author into the same type titlesOf gives, so that one table can hold both kinds of
// request. No author gives an empty list; an author without a name would give a list of one empty
// string, which does not compare equal to it.
QStringList nameOf(const ZNTLibraryThingAuthorRef& author)
{
    return author ? QStringList{author->name()} : QStringList();
}

} // namespace

TEST_F(LibraryThingSessionTest, CommonKnowledgeRequestsOnTheWire)
{
    const QByteArray works = answerFile(QStringLiteral("getwork_two_works.xml"));
    const QByteArray author = answerFile(QStringLiteral("getauthor.xml"));
    // The foreign item stands between two works to tell stopping from skipping: skipping it would
    // give W1 and W3, stopping gives W1 alone. Asked for as an author, the same answer fails at
    // its first item.
    const QByteArray mixed = R"(<response stat="ok"><ltml><item type="work" id="1"><title>W1</title></item>)"
                             R"(<item type="author" id="2"/><item type="work" id="3"><title>W3</title></item></ltml></response>)";
    // These helpers return a request to be run later, in the loop. The pairs are therefore
    // captured by value, as the parameter is gone by then; the helpers below may keep a bare
    // pointer because they are given string literals.
    const auto worksOf = [](QList<Pair> pairs) {
        return [pairs](ZNTLibraryThingSession& s) { return titlesOf(s.worksInfo(pairs, 10)); };
    };
    const auto byName = [](const char* name) {
        return [name](ZNTLibraryThingSession& s) { return nameOf(s.authorByName(QString::fromUtf8(name), 10)); };
    };
    // The flag chooses the parameter: true sends authorcode=, false sends id=.
    const auto byId = [](const char* id, bool code) {
        return [id, code](ZNTLibraryThingSession& s) { return nameOf(s.authorByID(QString::fromUtf8(id), code, 10)); };
    };
    // The number in a pair selects the query parameter. The rows below show 1 as isbn, 2 as id, 3
    // as oclc, 4 as lccn and 6 as name; pairs numbered 0 or 9, or with an empty value, are
    // dropped.
    const QList<Pair> isbnAndLccn{Pair(QStringLiteral("9780441013593"), 1), Pair(QStringLiteral("2001012345"), 4)};
    const QByteArray isbnAndLccnTarget = kWorks + "isbn=9780441013593&lccn=2001012345&apikey=K";

    // Status and results are separate expectations because a failed request may still deliver
    // something. 200 is a good answer, 1002 an answer that arrived but could not be used in full,
    // another HTTP status is passed on as it came, and 0 means no request was made.
    struct Row {
        const char* why;
        QByteArray target;                 // answered with answer; "" none
        Answer answer;
        std::function<QStringList(ZNTLibraryThingSession&)> ask;
        QStringList results;
        qint64 status;
        bool sent;
    };
    // The rows for names fix how a name is rearranged: the last word goes first, then a comma,
    // then the other words. " O'Neil  & Sons " splits into O'Neil, & and Sons and becomes
    // Sons,O%27Neil%20%26. Each word is encoded, but the comma between them stays plain, and a
    // single word keeps its comma too.
    const Row rows[] = {
        {"ISBN and LCCN in one request", isbnAndLccnTarget, xmlAnswer(works), worksOf(isbnAndLccn),
         {"Salt Roads", "The Glass Orchard"}, 200, true},
        {"an empty list sends nothing", "", {}, worksOf({}), {}, 0, false},
        {"unusable pairs are left out, a title is encoded",
         kWorks + "name=The%20Glass%20Orchard%20%26%20Co&apikey=K", xmlAnswer(works),
         worksOf({Pair(QString(), 1), Pair(QStringLiteral("x"), 9), Pair(QStringLiteral("The Glass Orchard & Co"), 6)}),
         {"Salt Roads", "The Glass Orchard"}, 200, true},
        {"only unusable pairs send nothing", "", {}, worksOf({Pair(QString(), 1), Pair(QStringLiteral("x"), 0)}), {}, 0, false},
        {"an item of another class ends the works", kWorks + "id=1&apikey=K", xmlAnswer(mixed),
         worksOf({Pair(QStringLiteral("1"), 2)}), {"W1"}, 1002, true},
        {"the service's refusal is a failure", kWorks + "oclc=42&apikey=K", xmlAnswer(answerFile(QStringLiteral("err_answer.xml"))),
         worksOf({Pair(QStringLiteral("42"), 3)}), {}, 1002, true},
        {"a body that is no XML", kWorks + "oclc=42&apikey=K", Answer::ok("<html><body>busy"), worksOf({Pair(QStringLiteral("42"), 3)}),
         {}, 1002, true},
        {"an HTTP error keeps its status", kWorks + "oclc=42&apikey=K", Answer::withStatus(500, "<response stat=\"ok\"/>"),
         worksOf({Pair(QStringLiteral("42"), 3)}), {}, 500, true},
        {"a name of three words", kAuthor + "name=Tolkien,John%20Ronald&apikey=K", xmlAnswer(author),
         byName("John Ronald Tolkien"), {"Mara Quillon"}, 200, true},
        {"a name of one word", kAuthor + "name=Tolkien,&apikey=K", xmlAnswer(author), byName("Tolkien"), {"Mara Quillon"}, 200, true},
        {"each part of a name encoded, extra blanks dropped", kAuthor + "name=Sons,O%27Neil%20%26&apikey=K", xmlAnswer(author),
         byName(" O'Neil  & Sons "), {"Mara Quillon"}, 200, true},
        {"a blank name sends nothing", "", {}, byName("   "), {}, 0, false},
        {"by author code", kAuthor + "authorcode=quillonmara&apikey=K", xmlAnswer(author), byId("quillonmara", true),
         {"Mara Quillon"}, 200, true},
        {"by id", kAuthor + "id=301&apikey=K", xmlAnswer(author), byId("301", false), {"Mara Quillon"}, 200, true},
        {"an empty id sends nothing", "", {}, byId("", false), {}, 0, false},
        {"an author answer that holds a work", kAuthor + "id=1&apikey=K", xmlAnswer(mixed), byId("1", false), {}, 1002, true},
    };
    // The rows share one server and their routes pile up. oclc=42 is routed three times with
    // different answers, so the table relies on the latest route for a target replacing the
    // earlier one. A request with an unexpected target falls to the 404 and shows up in the status
    // as well as in the list of targets.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer& server = mServer;
        server.fallback(Answer::withStatus(404, "not routed"));
        if (!r.target.isEmpty())
            server.route("GET", r.target, r.answer);
        // The list of requests grows over the rows, so its length is noted before asking and only
        // what follows is compared. By the fourth row, for example, two requests have been made,
        // and mid(2) must be empty.
        const int before = int(server.requests().size());
        // A new session for each row keeps the status of the row before from leaking in; the rows
        // that expect 0 depend on this.
        const auto s = session();
        EXPECT_EQ(onWorker([&] { return r.ask(*s); }), r.results);
        EXPECT_EQ(s->error(), r.status);
        const QList<QByteArray> seen = server.targets().mid(before);
        EXPECT_EQ(seen, r.sent ? QList<QByteArray>{r.target} : QList<QByteArray>{});
        if (r.sent) {
            // The wire carries apikey=K, but the text the session keeps for later display must end
            // in the marker instead. Rows that send nothing have no query to look at.
            EXPECT_TRUE(s->lastQueryUsed().endsWith(QStringLiteral("apikey=$api_key"))) << "the key is kept as its marker";
        }
    }
}

TEST_F(LibraryThingSessionTest, TheKeyReachesTheWireOnlyAndARefusalIsLogged)
{
    // A long, unusual key makes the search at the end meaningful, since a single letter such as K
    // would turn up in ordinary log lines. The service's message repeats the key, so the refusal
    // text is a second way by which it could reach the log.
    const QString key = QStringLiteral("made-up-key-4711");
    mServer.route("GET", kWorks + "isbn=1&apikey=" + key.toUtf8(),
                  xmlAnswer("<response stat=\"fail\"><err code=\"101\">Unknown key " + key.toUtf8() + "</err></response>"));
    const auto s = session(key);
    QStringList logged;
    {
        // Debug lines are switched on so that the quietest messages are searched for the key too.
        // The capture lasts for this block, so its lines are copied out before it ends.
        ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
        EXPECT_TRUE(onWorker([&] { return s->worksInfo({Pair(QStringLiteral("1"), 1)}, 10); }).isEmpty());
        logged = log.lines();
    }
    EXPECT_EQ(s->error(), 1002);
    ASSERT_EQ(mServer.requests().size(), 1) << "the key was sent";
    const QStringList refusals = logged.filter(QStringLiteral("ZNTLibraryThingSession"));
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals.first().contains(QStringLiteral("101")));
    EXPECT_TRUE(refusals.first().contains(QStringLiteral("Unknown key")));
    // The last query and the session's description are searched along with all captured lines, not
    // just with the refusal.
    for (const QString& line : logged + QStringList{s->lastQueryUsed(), s->objectDescription()})
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

TEST_F(LibraryThingSessionTest, AnUnreadableAnswerWritesTheParserLine)
{
    // The answer has status 200 but both of its elements stay open, so the failure comes from the
    // parser and not from HTTP. The error must then be 1002, and the parser's complaint must be
    // logged exactly once.
    mServer.route("GET", kWorks + "isbn=1&apikey=K", Answer::ok("<response><ltml>"));
    const auto s = session();
    ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
    EXPECT_TRUE(onWorker([&] { return s->worksInfo({Pair(QStringLiteral("1"), 1)}, 10); }).isEmpty());
    EXPECT_EQ(log.lines().filter(QStringLiteral("ZNTLibraryThingSession parsed XML results error: ")).size(), 1);
    EXPECT_EQ(s->error(), 1002);
}

TEST_F(LibraryThingSessionTest, WithoutAKeyNothingIsSent)
{
    // A good answer is ready for whatever is asked, so a request that slipped out would yield
    // works and not pass as an ordinary failure.
    mServer.fallback(xmlAnswer(answerFile(QStringLiteral("getwork_two_works.xml"))));
    const auto s = session(QString());
    EXPECT_FALSE(s->isAuthenticated());
    // The checks inside are EXPECT because ASSERT leaves a function with a bare return, which a
    // lambda returning int cannot have.
    onWorker([&] {
        EXPECT_TRUE(s->worksInfo({Pair(QStringLiteral("9780441013593"), 1)}, 10).isEmpty());
        EXPECT_FALSE(s->authorByName(QStringLiteral("Mara Quillon"), 10));
        EXPECT_FALSE(s->authorByID(QStringLiteral("301"), false, 10));
        EXPECT_TRUE(s->coverImage(QStringLiteral("9780441013593"), imageSizes::large, 10).isNull());
        // Size 0 is asked separately because it goes through several sizes, each of which could
        // send a request.
        EXPECT_TRUE(s->coverImage(QStringLiteral("9780441013593"), imageSizes(0), 10).isNull());
        return 0;
    });
    EXPECT_TRUE(mServer.targets().isEmpty());
}

TEST_F(LibraryThingSessionTest, AnAsynchronousWorksRequestDeliversNothing)
{
    mServer.route("GET", kWorks + "isbn=1&apikey=K", xmlAnswer(answerFile(QStringLiteral("getwork_two_works.xml"))));
    const auto s = session();
    // Asynchronous requests may start on the event-loop thread.
    EXPECT_TRUE(s->worksInfo({Pair(QStringLiteral("1"), 1)}, -1).isEmpty());
    // The timeout of -1 makes the call return before the answer is in. The status therefore has
    // its meaning only after waitForCompletion, and the 200 read there proves that the answer did
    // arrive although no works are handed over.
    EXPECT_FALSE(s->requestResults().isValid());
    ASSERT_TRUE(s->waitForCompletion(10000));
    EXPECT_EQ(s->error(), 200);
    EXPECT_FALSE(s->requestResults().isValid()) << "only covers come through requestResults";
    EXPECT_EQ(mServer.targets(), QList<QByteArray>{kWorks + "isbn=1&apikey=K"});
}

TEST_F(LibraryThingSessionTest, CoversBySize)
{
    const QByteArray png = coverBytes();
    // The field seen lists the requests in order, so a row checks which sizes were tried, in what
    // sequence, and that nothing followed the first picture.
    struct Row {
        const char* why;
        QList<QPair<QByteArray, Answer>> routes;
        QString isbn;
        qint64 size;
        bool picture;
        QList<QByteArray> seen;
    };
    const QByteArray isbn = "isbn/9780441013593";
    // The redirect carries a body of its own, which is no picture. The row passes only if that
    // body is ignored and the new address is fetched, hence two targets in its list.
    Answer movedWithBody = Answer::redirect(302, "/elsewhere/cover.png");
    movedWithBody.body = "<a href=/elsewhere/cover.png>moved</a>";
    // Sizes 1 and 2 ask for small and medium, 3 and also 7 for large, and 0 tries large, medium
    // and small in turn. In the last row the slash and question mark must become %2F and %3F; left
    // plain, they would start a new path segment and a query.
    const Row rows[] = {
        {"size 2 asks medium", {{kCovers + "medium/" + isbn, Answer::ok(png, "image/png")}}, "9780441013593", 2, true,
         {kCovers + "medium/" + isbn}},
        {"size 1 asks small", {{kCovers + "small/" + isbn, Answer::ok(png, "image/png")}}, "9780441013593", 1, true,
         {kCovers + "small/" + isbn}},
        {"size 7 asks large", {{kCovers + "large/" + isbn, Answer::ok(png, "image/png")}}, "9780441013593", 7, true,
         {kCovers + "large/" + isbn}},
        {"size 0 falls back from large to medium to small",
         {{kCovers + "small/" + isbn, Answer::ok(png, "image/png")}}, "9780441013593", 0, true,
         {kCovers + "large/" + isbn, kCovers + "medium/" + isbn, kCovers + "small/" + isbn}},
        {"size 0 stops at the first picture", {{kCovers + "large/" + isbn, Answer::ok(png, "image/png")}}, "9780441013593", 0,
         true, {kCovers + "large/" + isbn}},
        {"size 0 without any picture", {}, "9780441013593", 0, false,
         {kCovers + "large/" + isbn, kCovers + "medium/" + isbn, kCovers + "small/" + isbn}},
        {"a 302 with a body is followed",
         {{kCovers + "large/" + isbn, movedWithBody}, {"/elsewhere/cover.png", Answer::ok(png, "image/png")}},
         "9780441013593", 3, true, {kCovers + "large/" + isbn, "/elsewhere/cover.png"}},
        {"a page that is no picture", {{kCovers + "large/" + isbn, Answer::ok("<html>no cover</html>", "text/html")}},
         "9780441013593", 3, false, {kCovers + "large/" + isbn}},
        {"an ISBN holding ^ sends nothing", {}, "97804^41013593", 3, false, {}},
        {"an empty ISBN sends nothing", {}, "", 3, false, {}},
        {"an ISBN is one path segment", {{kCovers + "large/isbn/12%2F34%3Fx", Answer::ok(png, "image/png")}}, "12/34?x", 3, true,
         {kCovers + "large/isbn/12%2F34%3Fx"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row has its own server, unlike the table of lookups. With shared routes, the row
        // without any picture would be served the large cover routed for the row before it.
        StandInServer server;
        server.fallback(Answer::withStatus(404, "no cover"));
        for (const auto& route : r.routes)
            server.route("GET", route.first, route.second);
        // Replaces the file from SetUp, which points at the fixture's server. This has to come
        // before the session is made and the cover is asked for.
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>librarything</key><dict><key>covers</key><string>" + server.url(QStringLiteral("/covers")).toUtf8()
                        + "</string><key>key</key><string>K</string></dict></dict>"));
        const auto s = session();
        const QImage cover = onWorker([&] { return s->coverImage(r.isbn, imageSizes(r.size), 10); });
        EXPECT_EQ(!cover.isNull(), r.picture);
        if (r.picture) {
            EXPECT_EQ(cover.size(), QSize(12, 16));
        }
        EXPECT_EQ(server.targets(), r.seen);
    }
}

TEST_F(LibraryThingSessionTest, ACoverOfNoSizeGivesEachTryItsOwnFiveSeconds)
{
    // The caller would wait a minute; a silent "large" must not hold the
    // other sizes back that long.
    mServer.route("GET", kCovers + "large/isbn/1", Answer::silence());
    // Since large stays silent, a picture can come only from a later try, and medium is the next
    // in turn. The list of targets confirms that small was not asked after that.
    mServer.route("GET", kCovers + "medium/isbn/1", Answer::ok(coverBytes(), "image/png"));
    const auto s = session();
    const QImage cover = onWorker([&] { return s->coverImage(QStringLiteral("1"), imageSizes(0), 60); });
    EXPECT_FALSE(cover.isNull());
    EXPECT_EQ(mServer.targets(), (QList<QByteArray>{kCovers + "large/isbn/1", kCovers + "medium/isbn/1"}));
}

TEST_F(LibraryThingSessionTest, ACancelledCoverTriesNoFurtherSize)
{
    mServer.fallback(Answer::silence());
    const auto s = session();
    // The launch policy matters: a deferred task would not start until get(), and the wait for the
    // first request would be in vain. The future is declared after the session, so it is destroyed
    // first, and its destructor waits for the task that still uses the session.
    auto waiting = std::async(std::launch::async, [&] { return s->coverImage(QStringLiteral("1"), imageSizes(0), 60); });
    // Cancelling must hit a request that is under way, so the test waits until the server has seen
    // it.
    ASSERT_TRUE(mServer.waitForRequests(1));
    // The join makes sure that cancel() has returned before the result is collected. As all sizes
    // are silent, a session that went on after the cancel would add medium to the targets.
    std::thread([&] { s->cancel(); }).join();
    EXPECT_TRUE(waiting.get().isNull());
    EXPECT_EQ(s->error(), HTTP::Fetcher::kStatusCancelled);
    EXPECT_EQ(mServer.targets(), QList<QByteArray>{kCovers + "large/isbn/1"});
}

TEST_F(LibraryThingSessionTest, AnAsynchronousCoverComesThroughRequestResults)
{
    mServer.route("GET", kCovers + "medium/isbn/1", Answer::ok(coverBytes(), "image/png"));
    mServer.route("GET", kCovers + "large/isbn/2", Answer::withStatus(404, "none"));
    const auto s = session();
    EXPECT_TRUE(s->coverImage(QStringLiteral("1"), imageSizes::medium, -1).isNull());
    ASSERT_TRUE(s->waitForCompletion(10000));
    const QImage cover = s->requestResults().value<QImage>();
    EXPECT_EQ(cover.size(), QSize(12, 16));

    // The same session is used again on purpose: the picture of the first request must no longer
    // be in requestResults once the second one has failed.
    EXPECT_TRUE(s->coverImage(QStringLiteral("2"), imageSizes::large, -1).isNull());
    ASSERT_TRUE(s->waitForCompletion(10000));
    EXPECT_EQ(s->error(), 404);
    EXPECT_FALSE(s->requestResults().isValid()) << "a failed answer is no picture";

    // No particular size: trying the sizes in turn would wait, so the
    // event-loop thread's request asks the large one alone.
    mServer.route("GET", kCovers + "large/isbn/3", Answer::ok(coverBytes(), "image/png"));
    EXPECT_TRUE(s->coverImage(QStringLiteral("3"), imageSizes(0), -1).isNull());
    ASSERT_TRUE(s->waitForCompletion(10000));
    EXPECT_EQ(s->requestResults().value<QImage>().size(), QSize(12, 16));
    EXPECT_EQ(mServer.targets().last(), kCovers + "large/isbn/3");
    // Three requests for three covers: medium for the first, large for the second and the third. A
    // fallback after the 404, or after the request without a size, would raise the count.
    EXPECT_EQ(mServer.targets().size(), 3);
}
