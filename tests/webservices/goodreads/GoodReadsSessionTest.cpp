// The GoodReads session against a stand-in service on 127.0.0.1: what
// reaches the wire (each value one encoded segment, the key from the
// settings only there), what each look-up gives back, and its statuses.
#include "GoodReadsTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "support/TlsStandIn.h"
#include "webservices/core/SessionTestSupport.h"
#include "webservices/core/StandInPage.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/goodreads/ZNTGoodReadsSearchParams.h"
#include "webservices/goodreads/ZNTGoodReadsSeries.h"
#include "webservices/goodreads/ZNTGoodReadsSession.h"

#include <QImage>
#include <QTemporaryDir>
#include <functional>

using namespace ZNTGoodReadsLib;
using ZNTApplicationLib::ServiceSettings;
using ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef;
using Answer = StandInServer::Answer;
using Kind = goodReadsIdentifierTypes;

namespace {

// Gives a body the XML content type with a status of 200, for answers written out in a test.
Answer xmlAnswer(const QByteArray& body)
{
    return Answer::ok(body, "application/xml");
}

Answer fixtureAnswer(const char* name)
{
    return xmlAnswer(goodReadsFixture(QString::fromLatin1(name)));
}

// Joins the identifiers in list order, so one comparison checks number, order and content; no
// books give an empty text.
QString uidsOf(const QList<ZNTGoodReadsBookRef>& books)
{
    QStringList uids;
    for (const auto& book : books)
        uids.append(book->uid());
    return uids.join(QLatin1Char(','));
}

// Turns a look-up's result into text that a table row can hold, with "none" for a null author.
QString authorText(const ZNTGoodReadsAuthorRef& author)
{
    return author ? author->uid() + QLatin1Char(' ') + author->name() : QStringLiteral("none");
}

// The default rating of 0 equals the parameters' own initial value, so a test that leaves it out
// asks without a rating.
std::shared_ptr<ZNTGoodReadsSearchParams> paramsOf(const QString& title, const QStringList& authors, qint64 rating = 0)
{
    auto params = std::make_shared<ZNTGoodReadsSearchParams>();
    params->setTitle(title);
    params->setAuthors(authors);
    params->setRating(rating);
    return params;
}

// Each test gets a fresh home folder and its own server, as the test framework builds a new
// fixture object every time. Nothing a test writes to the settings reaches the next one.
class GoodReadsSession : public ::testing::Test {
protected:
    // The service's settings as a user writes them: a made-up key, the stand-in as its address.
    void useSettings(const QString& base, const QString& key)
    {
        // Writes the whole file anew, so a second call replaces the address and key of the first.
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>goodreads</key><dict><key>base</key><string>" + base.toUtf8() + "</string><key>key</key><string>"
                        + key.toUtf8() + "</string></dict></dict>"));
    }
    std::shared_ptr<ZNTGoodReadsSession> newSession(const QString& key = QStringLiteral("K"))
    {
        useSettings(mServer.url(QString()), key);
        return std::make_shared<ZNTGoodReadsSession>(ServiceSettings::webServices().text(QStringLiteral("goodreads"), QStringLiteral("key")));
    }

    FreshHome mHome;
    StandInServer mServer;
};

} // namespace

// Runs each kind of look-up once against a server of its own and compares the returned text, the
// exact requests and the final status.
TEST_F(GoodReadsSession, RequestsOnTheWire)
{
    struct Row {
        const char* why;
        // Left empty when the server needs no answers; the loop checks this first, as calling an
        // empty std::function throws.
        std::function<void(StandInServer&)> routes;
        std::function<QString(ZNTGoodReadsSession&)> ask; // what came back, as text
        QString answer;
        // Compared whole and in order, so a request too many or in the wrong place fails the row.
        // An empty list means nothing may be sent.
        QList<QByteArray> targets;
        qint64 status;
    };
    // The target and answer are captured by value, because the returned function runs long after
    // this call has ended.
    const auto serves = [](const QByteArray& target, const Answer& answer) {
        return [target, answer](StandInServer& s) { s.route("GET", target, answer); };
    };
    const auto books = [](const QString& identifier, Kind kind) {
        return [identifier, kind](ZNTGoodReadsSession& session) -> QString { return uidsOf(session.bookInfo(identifier, kind, 10)); };
    };
    const QByteArray bookById = "/book/show/234225.xml?key=K";
    // Identifiers and names go into the path, where a blank is %20 and a slash %2F, so "12 & 3/4"
    // stays one segment; search values go into the query, where a blank is a plus sign. Addresses
    // without a route answer 404.
    const Row rows[] = {
        {"a book by ISBN", serves("/book/isbn/0441013597?key=K", fixtureAnswer("book.xml")), books("0441013597", Kind::isbn),
         "234225", {"/book/isbn/0441013597?key=K"}, 200},
        {"a book by id", serves(bookById, fixtureAnswer("book.xml")), books("234225", Kind::goodReadsId), "234225", {bookById}, 200},
        {"kinds 0 and 3 are ids", serves(bookById, fixtureAnswer("book.xml")),
         [](ZNTGoodReadsSession& session) -> QString {
             // Both values lie outside the named kinds used here, and both must lead to the same
             // address as a look-up by id.
             return uidsOf(session.bookInfo(QStringLiteral("234225"), Kind{0}, 10)) + QLatin1Char('/')
                    + uidsOf(session.bookInfo(QStringLiteral("234225"), Kind{3}, 10));
         },
         "234225/234225", {bookById, bookById}, 200},
        {"an empty identifier is still asked", {}, books("", Kind::isbn), "", {"/book/isbn/?key=K"}, 404},
        {"an identifier with blank, & and / stays one segment", {}, books("12 & 3/4", Kind::goodReadsId), "",
         {"/book/show/12%20%26%203%2F4.xml?key=K"}, 404},
        {"a 404: no books, its status", serves(bookById, Answer::withStatus(404, "<error>not found</error>")),
         books("234225", Kind::goodReadsId), "", {bookById}, 404},
        {"books and works mixed: the books in page order",
         serves(bookById, xmlAnswer("<GoodreadsResponse><book><id>1</id></book><work><id>2</id></work><best_book><id>3</id></best_book>"
                                    "</GoodreadsResponse>")),
         books("234225", Kind::goodReadsId), "1,3", {bookById}, 200},
        {"an author by name: the id by the title-cased name, then the author",
         [](StandInServer& s) {
             // The first request uses the title-cased form "Frank Herbert" although the caller
             // writes it in lower case. Its answer supplies the id 58 that the second request
             // needs.
             s.route("GET", "/api/author_url/Frank%20Herbert?key=K", fixtureAnswer("author_url.xml"));
             s.route("GET", "/author/show/58?format=xml&key=K", fixtureAnswer("author.xml"));
         },
         [](ZNTGoodReadsSession& session) -> QString {
             const auto author = session.authorByName(QStringLiteral("frank herbert"), 10);
             return authorText(author) + (author ? QStringLiteral(" %1").arg(author->worksCount()) : QString());
         },
         "58 Frank Herbert 612", {"/api/author_url/Frank%20Herbert?key=K", "/author/show/58?format=xml&key=K"}, 200},
        {"an author by name without an id: one request",
         serves("/api/author_url/Nobody?key=K",
                xmlAnswer("<GoodreadsResponse><author><name>Nobody</name></author></GoodreadsResponse>")),
         [](ZNTGoodReadsSession& session) -> QString { return authorText(session.authorByName(QStringLiteral("nobody"), 10)); }, "none",
         {"/api/author_url/Nobody?key=K"}, 200},
        {"an author look-up answered with a book: 1002",
         serves("/author/show/58?format=xml&key=K", fixtureAnswer("book.xml")),
         [](ZNTGoodReadsSession& session) -> QString { return authorText(session.authorByID(QStringLiteral("58"), 10)); }, "none",
         {"/author/show/58?format=xml&key=K"}, 1002},
        {"empty ids send nothing", {},
         [](ZNTGoodReadsSession& session) -> QString {
             // An empty id or name ends each look-up before a request is made, so the status keeps
             // its initial 0.
             return authorText(session.authorByID(QString(), 10)) + QLatin1Char('/') + authorText(session.authorByName(QString(), 10))
                    + QLatin1Char('/') + (session.seriesInfo(QString(), 10) ? QStringLiteral("series") : QStringLiteral("none"));
         },
         "none/none/none", {}, 0},
        {"a series", serves("/series/45935?format=xml&key=K", fixtureAnswer("series.xml")),
         [](ZNTGoodReadsSession& session) -> QString {
             const auto series = session.seriesInfo(QStringLiteral("45935"), 10);
             return series ? series->title() + QStringLiteral(" %1").arg(series->seriesWorks().size()) : QStringLiteral("none");
         },
         "Dune 2", {"/series/45935?format=xml&key=K"}, 200},
        {"a book by title and author",
         serves("/book/title.xml?author=Leo+Tolstoy&key=K&title=War+and+Peace&rating=4", fixtureAnswer("book.xml")),
         [](ZNTGoodReadsSession& session) -> QString {
             return uidsOf(session.bookInfo(paramsOf(QStringLiteral("War and Peace"), {QStringLiteral("leo tolstoy")}, 4), 10));
         },
         "234225", {"/book/title.xml?author=Leo+Tolstoy&key=K&title=War+and+Peace&rating=4"}, 200},
        {"no title, no parameters: nothing sent", {},
         [](ZNTGoodReadsSession& session) -> QString {
             // Two ways of having nothing to ask: parameters whose request is empty for want of a
             // title, and no parameters at all. Both give no books and leave the status at 0,
             // unlike a search without parameters, which sets -50.
             return uidsOf(session.bookInfo(paramsOf(QString(), {QStringLiteral("leo tolstoy")}), 10))
                    + uidsOf(session.bookInfo(std::shared_ptr<ZNTGoodReadsSearchParams>(), 10));
         },
         "", {}, 0},
        {"a search without parameters: -50, nothing sent", {},
         [](ZNTGoodReadsSession& session) -> QString {
             return session.search(nullptr, 10) ? QStringLiteral("page") : QStringLiteral("none");
         },
         "none", {}, -50},
        {"a search", serves("/search.xml?key=K&q=Dune%26Frank+Herbert", fixtureAnswer("search_works.xml")),
         [](ZNTGoodReadsSession& session) -> QString {
             // The page holds 20 items while count() gives the 57 that the service reports for the
             // whole search.
             const auto page = session.search(paramsOf(QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")}), 10);
             return page ? QStringLiteral("%1 of %2").arg(page->items().size()).arg(page->count()) : QStringLiteral("none");
         },
         "20 of 57", {"/search.xml?key=K&q=Dune%26Frank+Herbert"}, 200},
        {"an answer whose echo lacks its authentication: -50",
         serves(bookById, xmlAnswer("<GoodreadsResponse><Request><authentication></authentication></Request><book><id>1</id></book>"
                                    "</GoodreadsResponse>")),
         books("234225", Kind::goodReadsId), "", {bookById}, -50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A server for each row starts with no routes and no recorded requests, so rows cannot
        // affect one another.
        StandInServer server;
        if (r.routes)
            r.routes(server);
        // Needed again for each row, because the new server has a new address and the session
        // reads it from the settings.
        useSettings(server.url(QString()), QStringLiteral("K"));
        ZNTGoodReadsSession session(ServiceSettings::webServices().text(QStringLiteral("goodreads"), QStringLiteral("key")));
        EXPECT_EQ(onWorker([&] { return r.ask(session); }), r.answer);
        EXPECT_EQ(server.targets(), r.targets);
        // Holds the status of the last request, or a status the session set itself, such as 1002
        // for an answer of the wrong kind.
        EXPECT_EQ(session.error(), r.status);
        // The address kept for callers and logs has the marker in place of the key, even though
        // the key did reach the wire.
        EXPECT_FALSE(session.lastQueryUsed().contains(QLatin1String("key=K"))) << "the marker is kept, never the key";
    }
}

// Without a key the session must stop every kind of look-up before the network, whichever form the
// question takes.
TEST_F(GoodReadsSession, AnEmptyKeySendsNothing)
{
    // The server would answer anything with a valid book. Empty results below therefore come from
    // the session refusing to ask, not from a failed request.
    mServer.fallback(fixtureAnswer("book.xml"));
    const auto session = newSession(QString());
    EXPECT_FALSE(session->isAuthenticated());
    onWorker([&] {
        EXPECT_TRUE(session->bookInfo(QStringLiteral("0441013597"), Kind::isbn, 10).isEmpty());
        EXPECT_TRUE(session->bookInfo(paramsOf(QStringLiteral("Dune"), {}), 10).isEmpty());
        EXPECT_FALSE(session->authorByName(QStringLiteral("frank herbert"), 10));
        EXPECT_FALSE(session->authorByID(QStringLiteral("58"), 10));
        EXPECT_FALSE(session->seriesInfo(QStringLiteral("45935"), 10));
        EXPECT_FALSE(session->search(paramsOf(QStringLiteral("Dune"), {}), 10));
        EXPECT_TRUE(session->coverImage(QStringLiteral("0441013597"), Kind::isbn, 10).isNull());
        // Only gives onWorker a value to hand back; the checks themselves run inside the function.
        return 0;
    });
    EXPECT_TRUE(mServer.targets().isEmpty());
}

// Further pages are built from the address a page was asked with, so that address must remain the
// search and not the place the server redirected to.
TEST_F(GoodReadsSession, ARedirectKeepsTheAddressAsked)
{
    mServer.route("GET", "/search.xml?key=K&q=Dune", Answer::redirect(302, "/moved"));
    mServer.route("GET", "/moved", fixtureAnswer("search_works.xml"));
    const auto session = newSession();
    const ZNTWSQueryIteratorRef page = onWorker([&] { return session->search(paramsOf(QStringLiteral("Dune"), {}), 10); });
    ASSERT_TRUE(page);
    const QString asked = mServer.url(QStringLiteral("/search.xml?key=$api_key&q=Dune"));
    EXPECT_EQ(std::dynamic_pointer_cast<ZNTGoodReadsQueryResult>(page)->usedQuery(), asked);
    EXPECT_EQ(session->lastQueryUsed(), asked);
    EXPECT_EQ(session->error(), 200);
    // The redirect was really followed: the second request went to the new place, and only there
    // is the fixture served.
    EXPECT_EQ(mServer.targets(), (QList<QByteArray>{"/search.xml?key=K&q=Dune", "/moved"}));
}

TEST_F(GoodReadsSession, AMalformedBodyLogsOneLineWithoutTheKey)
{
    // A long and distinctive key, so that looking for it in the log line means something; the
    // single letter used elsewhere could turn up by chance.
    const QString key = QStringLiteral("made-up-key-4711");
    mServer.fallback(fixtureAnswer("malformed.xml"));
    const auto session = newSession(key);
    QStringList lines;
    QList<ZNTGoodReadsBookRef> books;
    {
        // Switches the category's debug output on and collects it only within this block. The
        // lines are copied out before the capture ends.
        ScopedLogCapture log(QStringLiteral("folvane.webservices.goodreads.debug=true"));
        books = onWorker([&] { return session->bookInfo(QStringLiteral("234225"), Kind::goodReadsId, 10); });
        lines = log.lines();
    }
    EXPECT_TRUE(books.isEmpty());
    EXPECT_EQ(session->error(), ZNTGoodReadsSession::kStatusNotAResultPage);
    // Guards the first() calls below, which need a line to be there, and prints what was logged if
    // the number is wrong.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("ZNTGoodReadsSession parsed XML results error: "))) << lines.first().toStdString();
    // The fixed beginning is 46 characters long, so more than 47 means that at least two
    // characters of the parser's message follow it.
    EXPECT_GT(lines.first().size(), 47) << "the parser's message follows";
    EXPECT_FALSE(lines.first().contains(key));
    EXPECT_EQ(mServer.targets(), QList<QByteArray>{"/book/show/234225.xml?key=" + key.toUtf8()});
}

// Pages are asked for relative to the first one, both by stepping on and by number, and must stay
// within the number of pages.
TEST_F(GoodReadsSession, FurtherPagesOfASearch)
{
    // The same page is served whatever is asked, so the page asked for can be told only from the
    // requests recorded by the server.
    mServer.fallback(fixtureAnswer("search_works.xml"));
    const auto session = newSession();
    const auto page = onWorker([&] { return session->search(paramsOf(QStringLiteral("Dune"), {}), 10); });
    ASSERT_TRUE(page);
    // 57 results at 20 to a page fill two pages and leave 17 for a third.
    EXPECT_EQ(page->pageCount(), 3);
    const auto second = onWorker([&] { return session->nextResultsPage(page, 10); });
    const auto third = onWorker([&] { return session->indexedResultsPage(page, 3, 10); });
    EXPECT_TRUE(second && third);
    // Page 4 is past the last of 3, so it gives nothing and, as the list of requests below shows,
    // is not asked for.
    EXPECT_FALSE(onWorker([&] { return session->indexedResultsPage(page, 4, 10); }));
    // A page of another class whose address even lies on the same server. The session must go by
    // the kind of page, not by its address.
    auto otherService = std::make_shared<StandInPage>();
    otherService->setValueForKey(StandInPage::kUsedQueryKey, mServer.url(QStringLiteral("/other?q=x")));
    EXPECT_FALSE(onWorker([&] { return session->nextResultsPage(otherService, 10); })) << "another service's page";
    EXPECT_FALSE(onWorker([&] { return session->nextResultsPage(nullptr, 10); }));
    // Three requests in all: the refused page 4, the other service's page and the null page sent
    // nothing. The page number is added to the end of the original query.
    EXPECT_EQ(mServer.targets(),
              (QList<QByteArray>{"/search.xml?key=K&q=Dune", "/search.xml?key=K&q=Dune&page=2", "/search.xml?key=K&q=Dune&page=3"}));
    EXPECT_EQ(std::dynamic_pointer_cast<ZNTGoodReadsQueryResult>(third)->usedQuery(),
              mServer.url(QStringLiteral("/search.xml?key=$api_key&q=Dune&page=3")));
}

TEST_F(GoodReadsSession, AnAsynchronousSearchComesThroughRequestResults)
{
    Answer late = fixtureAnswer("search_works.xml");
    // Keeps the answer back long enough for requestRunning() to be asked while the request is
    // still open.
    late.delayMs = 200;
    mServer.fallback(late);
    const auto session = newSession();
    // With kAsynchronous in place of a time limit the call returns at once with no page, so a null
    // result is no sign of failure here.
    EXPECT_FALSE(session->search(paramsOf(QStringLiteral("Dune"), {}), ZNTGoodReadsSession::kAsynchronous));
    EXPECT_TRUE(session->requestRunning());
    ASSERT_TRUE(session->waitForCompletion(10000));
    // Read only after waitForCompletion() has returned true. The result comes as a variant and has
    // to be converted back to a page.
    const auto page = variantObject<ZNTGoodReadsQueryResult>(session->requestResults());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items().size(), 20);
    EXPECT_EQ(page->usedQuery(), mServer.url(QStringLiteral("/search.xml?key=$api_key&q=Dune")));
}

TEST_F(GoodReadsSession, ACancelledLookUpGivesNothing)
{
    // The server takes the request and does not answer, so only the cancellation can end the
    // look-up soon.
    mServer.fallback(Answer::silence());
    const auto session = newSession();
    auto books = std::async(std::launch::async, [&] { return session->bookInfo(QStringLiteral("1"), Kind::goodReadsId, 30); });
    // Waits until the request has arrived. Cancelling sooner could come before the look-up had
    // started, and there would be nothing to cancel.
    ASSERT_TRUE(mServer.waitForRequests(1));
    session->cancel();
    // get() also waits for the second thread to finish, so the status below is read after the
    // look-up has set it.
    EXPECT_TRUE(books.get().isEmpty());
    EXPECT_EQ(session->error(), HTTP::Fetcher::kStatusCancelled);
}

// Looks for a cover among all books of an answer: a book without a usable picture is passed over
// and the next one is tried.
TEST_F(GoodReadsSession, CoverImage)
{
    struct Row {
        const char* why;
        QByteArray firstLink;
        QSize picture; // empty: none
    };
    const QByteArray cover = mServer.url(QStringLiteral("/covers/1.png")).toUtf8();
    const QByteArray second = mServer.url(QStringLiteral("/covers/2.png")).toUtf8();
    // The two covers differ in size, so the size of the result tells which book it came from.
    mServer.route("GET", "/covers/1.png", Answer::ok(pngOf(30, 45), "image/png"));
    mServer.route("GET", "/covers/2.png", Answer::ok(pngOf(12, 18), "image/png"));
    const Row rows[] = {
        {"the first book's picture", cover, QSize(30, 45)},
        {"a placeholder: the next book's", mServer.url(QStringLiteral("/nophoto/book.png")).toUtf8(), QSize(12, 18)},
        {"no link: the next book's", "", QSize(12, 18)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QByteArray answer = "<GoodreadsResponse><book><id>1</id><image_url>" + r.firstLink + "</image_url></book>"
                                  "<book><id>2</id><image_url>" + second + "</image_url></book></GoodreadsResponse>";
        // Routes the same address again in each round with a new answer, so the new one must take
        // the place of the one before.
        mServer.route("GET", "/book/isbn/0441013597?key=K", xmlAnswer(answer));
        const auto session = newSession();
        const QImage picture = onWorker([&] { return session->coverImage(QStringLiteral("0441013597"), Kind::isbn, 10); });
        EXPECT_EQ(picture.size(), r.picture);
    }
    // The server is shared by the rows, so this covers the requests of all of them: the
    // placeholder is recognised by its address, without a download.
    for (const QByteArray& target : mServer.targets())
        EXPECT_FALSE(target.contains("nophoto"));
}

TEST_F(GoodReadsSession, AnAddressWithoutASchemeGoesOverTls)
{
    TlsStandIn secure;
    if (!secure.server())
        GTEST_SKIP() << secure.skipReason();
    secure.server()->route("GET", "/book/isbn/0441013597?key=K", fixtureAnswer("book.xml"));
    useSettings(QStringLiteral("127.0.0.1:%1/").arg(secure.server()->port()), QStringLiteral("K"));
    ZNTGoodReadsSession session(ServiceSettings::webServices().text(QStringLiteral("goodreads"), QStringLiteral("key")));
    const auto books = onWorker([&] { return session.bookInfo(QStringLiteral("0441013597"), Kind::isbn, 10); });
    EXPECT_EQ(session.baseAddress(), QStringLiteral("https://127.0.0.1:%1").arg(secure.server()->port()));
    EXPECT_EQ(uidsOf(books), QStringLiteral("234225"));
    // The request arrived at the TLS server in the same form as over plain HTTP, with a single
    // slash at the start of the path.
    EXPECT_EQ(secure.server()->targets(), QList<QByteArray>{"/book/isbn/0441013597?key=K"});
}
