// The OpenLibrary session against a stand-in: searches, the books and
// works services, cover and author pictures, what reaches the wire, the
// statuses, paging and cancelling.
#include "webservices/openlibrary/ZNTOpenLibrarySession.h"

#include "core/Variant.h"
#include "http/Fetcher.h"
#include "webservices/catalogue/CatalogueTestSupport.h"

using namespace ZNTOpenLibraryLib;
using ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef;
using Answer = StandInServer::Answer;

namespace {

// The body says 250 hits but holds one doc, so the tests expect one item and a page count of 3,
// which fits 100 hits to a page. It carries no page number, so any currentPage() read after it has
// to come from the request.
const QByteArray kSearchAnswer = R"({"num_found":250,"docs":[{"key":"/works/OL893415W","title":"Dune","isbn":["0441013597"]}]})";

// Sets the title and leaves everything else at its default, so title is the one search field that
// shows up in the expected targets.
std::shared_ptr<ZNTOpenLibrarySearchParams> titled(const QString& title)
{
    auto parameters = std::make_shared<ZNTOpenLibrarySearchParams>();
    parameters->setTitle(title);
    return parameters;
}

} // namespace

TEST(OpenLibrarySession, Search)
{
    // Locals are destroyed in reverse order, so the session goes first, then the home, and the
    // server last. Keep this order of declaration, or a session could outlive the server it talks
    // to.
    StandInServer server;
    // In a search the space becomes + and the ampersand %26. A raw & would end the title at "Dune
    // " and start another parameter.
    server.route("GET", "/search.json?title=Dune+%26+Co&page=1", jsonAnswer(kSearchAnswer));
    CatalogueHome home(server);
    ZNTOpenLibrarySession session;
    EXPECT_TRUE(session.isAuthenticated());
    EXPECT_EQ(session.availableFormats(), (QStringList{QStringLiteral("bin"), QStringLiteral("json")}));

    // search() hands back the base iterator type. The cast gives null both for a missing page and
    // for one of another class, so the assertion below has to come before any use of page.
    const auto page = std::dynamic_pointer_cast<ZNTOpenLibraryQueryResult>(
        onWorker([&] { return session.search(titled(QStringLiteral("Dune & Co")), 10); }));
    ASSERT_TRUE(page);
    // Comparing the whole list also proves that one search makes exactly one request.
    EXPECT_EQ(server.targets(), QList<QByteArray>{"/search.json?title=Dune+%26+Co&page=1"});
    EXPECT_EQ(session.lastQueryUsed(), server.url(QStringLiteral("/search.json?title=Dune+%26+Co&page=1")));
    EXPECT_EQ(page->usedQuery(), session.lastQueryUsed());
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_EQ(page->pageCount(), 3);
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_EQ(session.error(), 200);

    // Null parameters and empty parameters both give no page, but they differ on the wire: the
    // empty ones still send a request, whose target has "&page=1" straight after the question mark
    // because the query before it is empty. No route matches that target here.
    EXPECT_EQ(onWorker([&] { return session.search(nullptr, 10); }), nullptr);
    EXPECT_EQ(onWorker([&] { return session.search(std::make_shared<ZNTOpenLibrarySearchParams>(), 10); }), nullptr)
        << "no page at the stand-in's empty search";
    EXPECT_EQ(server.targets().last(), "/search.json?&page=1") << "an empty query is still sent";
}

TEST(OpenLibrarySession, SearchAnswers)
{
    // In each row, page says whether a result comes back, status is what error() must report, and
    // logged says whether the parse error line is written.
    struct Row { const char* why; Answer answer; bool page; qint64 status; bool logged; };
    // A 200 answer that is no result page is reported as 1002, while an HTTP failure keeps its own
    // status, here 503. The parse error is logged just for the body that is not JSON; well-formed
    // JSON of the wrong shape gives 1002 without that line.
    const Row rows[] = {
        {"a result page", jsonAnswer(kSearchAnswer), true, 200, false},
        {"JSON without docs", jsonAnswer(R"({"error":"busy"})"), false, 1002, false},
        {"a JSON array", jsonAnswer("[1,2]"), false, 1002, false},
        {"not JSON", Answer::ok("<html>down</html>", "text/html"), false, 1002, true},
        {"a failure", Answer::withStatus(503, "{}"), false, 503, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(r.answer);
        CatalogueHome home(server);
        ZNTOpenLibrarySession session;
        QStringList logged;
        ZNTWSQueryIteratorRef page;
        {
            // The capture lives in its own block, so it covers the search alone. The lines have to
            // be copied out before the block ends and log is destroyed.
            ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
            page = onWorker([&] { return session.search(titled(QStringLiteral("Dune")), 10); });
            logged = log.lines();
        }
        EXPECT_EQ(page != nullptr, r.page);
        EXPECT_EQ(session.error(), r.status);
        // The expected message comes from running the same body through the parser, so the test
        // does not depend on its wording. contains() on a string list compares whole entries, so
        // prefix and message must both match exactly.
        JsonItem::ParseError failure;
        JsonItem::parse(r.answer.body, &failure);
        const QString line = QStringLiteral("ZNTOpenLibrarySession parsed JSON results error: ") + failure.message;
        EXPECT_EQ(logged.contains(line), r.logged) << logged.join(QLatin1Char('|')).toStdString();
    }
}

TEST(OpenLibrarySession, AnAsynchronousSearch)
{
    StandInServer server;
    server.fallback(jsonAnswer(kSearchAnswer));
    CatalogueHome home(server);
    ZNTOpenLibrarySession session;
    // Start, wait and fetch share one worker call. In asynchronous mode search() returns null at
    // once even when all goes well, so the page has to be fetched with requestResults() after
    // waitForCompletion() has returned true.
    const QVariant results = onWorker([&] {
        EXPECT_EQ(session.search(titled(QStringLiteral("Dune")), ZNTOpenLibrarySession::kAsynchronous), nullptr);
        EXPECT_TRUE(session.waitForCompletion(10000));
        return session.requestResults();
    });
    const auto page = variantObject<ZNTOpenLibraryQueryResult>(results);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->usedQuery(), server.url(QStringLiteral("/search.json?title=Dune&page=1")));
}

TEST(OpenLibrarySession, BookInfo)
{
    struct Row {
        const char* why;
        // Pairs of a value and a numeric kind. In the rows below kind 1 is sent as oclc, 2 as
        // isbn, 4 as olid and 5 as lccn; 3, 6, 7 and 42 have no bibkeys name and are left out.
        QList<Pair> identifiers;
        QByteArray answer;
        // The full list of targets the server must have received; an empty list means that no
        // request may be sent.
        QList<QByteArray> seen;
        QStringList titles;
        qint64 status;
    };
    const auto id = [](const char* value, qint64 kind) { return Pair(QString::fromUtf8(value), kind); };
    // The answer puts oclc before isbn, while the request asks for isbn first and sorting the keys
    // would also put isbn first. Expecting "Second" and then "First" therefore proves that the
    // answer's own order is kept.
    const QByteArray twoBooks = R"({"oclc:12345":{"key":"/books/OL2M","title":"Second"},)"
                                R"("isbn:0441013597":{"key":"/books/OL1M","title":"First"}})";
    // Commas between bibkeys and the colon after a kind stay raw, but the same characters inside a
    // value are encoded: "a:b" of kind 1 becomes oclc:a%3Ab. A space is %20 here, not the + of a
    // search. An empty object is a success with no books (200), whereas having nothing to ask by
    // gives -50 and the refused works id gives -1.
    const Row rows[] = {
        {"an ISBN and an OCLC number in one request, books in the answer's order", {id("0441013597", 2), id("12345", 1)},
         twoBooks, {"/api/books?bibkeys=isbn:0441013597,oclc:12345&format=json&jscmd=data"}, {"Second", "First"}, 200},
        {"LCCN and OLID", {id("65-22366", 5), id("OL1M", 4)}, "{}",
         {"/api/books?bibkeys=lccn:65-22366,olid:OL1M&format=json&jscmd=data"}, {}, 200},
        {"kinds without a books key are passed over", {id("6257", 3), id("0441013597", 2), id("99", 6), id("1", 7), id("x", 42)},
         "{}", {"/api/books?bibkeys=isbn:0441013597&format=json&jscmd=data"}, {}, 200},
        {"values are encoded, the bibkeys syntax kept", {id("0441,0135 97&x=1", 2), id("a:b", 1)}, "{}",
         {"/api/books?bibkeys=isbn:0441%2C0135%2097%26x%3D1,oclc:a%3Ab&format=json&jscmd=data"}, {}, 200},
        {"a works OLID asks for the work alone", {id("0441013597", 2), id("/works/OL893415W", 4), id("12345", 1)},
         R"({"key":"/works/OL893415W","title":"Dune","covers":[1]})", {"/works/OL893415W"}, {"Dune"}, 200},
        {"a works id is one path segment", {id("/Works/..", 4)}, "{}", {}, {}, -1},
        {"a members that is no object is skipped", {id("1", 2)}, R"({"isbn:1":7,"isbn:2":{"title":"Kept"}})",
         {"/api/books?bibkeys=isbn:1&format=json&jscmd=data"}, {"Kept"}, 200},
        {"an empty answer", {id("1", 2)}, "{}", {"/api/books?bibkeys=isbn:1&format=json&jscmd=data"}, {}, 200},
        {"an answer that is no JSON", {id("1", 2)}, "nope", {"/api/books?bibkeys=isbn:1&format=json&jscmd=data"}, {}, 1002},
        {"an answer that is a JSON array", {id("1", 2)}, "[1]", {"/api/books?bibkeys=isbn:1&format=json&jscmd=data"}, {}, 1002},
        {"only picture ids: nothing sent", {id("6257", 3), id("6258", 3)}, "{}", {}, {}, -50},
        {"no identifiers", {}, "{}", {}, {}, -50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        // The fallback answers whatever target arrives, so a wrongly built address shows up as a
        // difference in targets() and not as a failed request.
        server.fallback(jsonAnswer(r.answer));
        CatalogueHome home(server);
        ZNTOpenLibrarySession session;
        const QList<ZNTOpenLibraryBookRef> books = onWorker([&] { return session.bookInfo(r.identifiers, 10); });
        EXPECT_EQ(server.targets(), r.seen);
        QStringList titles;
        for (const auto& book : books)
            titles << book->title();
        EXPECT_EQ(titles, r.titles);
        EXPECT_EQ(session.error(), r.status);
    }
}

TEST(OpenLibrarySession, CoverPictures)
{
    StandInServer server;
    // Size 0 tries large, medium and small in turn until a picture is usable. A 404 and a picture
    // of 1 by 1 both move the search on to the next size.
    server.route("GET", "/covers/b/isbn/0441013597-L.jpg", Answer::withStatus(404));
    server.route("GET", "/covers/b/isbn/0441013597-M.jpg", jpegAnswer(1, 1));
    server.route("GET", "/covers/b/isbn/0441013597-S.jpg", jpegAnswer(5, 5));
    server.route("GET", "/covers/b/olid/OL1M-S.jpg", Answer::ok("not a picture", "image/jpeg"));
    // Together with the 5 by 5 picture accepted above, this one sets the limit on width: 4 pixels
    // are refused although the height is 30, and 5 are enough.
    server.route("GET", "/covers/b/id/1-M.jpg", jpegAnswer(4, 30));
    CatalogueHome home(server);
    ZNTOpenLibrarySession session;

    const QImage picture = onWorker([&] { return session.coverImage(QStringLiteral("0441013597"), olibIdentifierTypes::isbn, 0, 10); });
    EXPECT_EQ(picture.size(), QSize(5, 5));
    EXPECT_EQ(server.targets(), (QList<QByteArray>{"/covers/b/isbn/0441013597-L.jpg", "/covers/b/isbn/0441013597-M.jpg",
                                                   "/covers/b/isbn/0441013597-S.jpg"}))
        << "large (404), medium (1 by 1, dropped), then small";
    EXPECT_EQ(session.lastRequestContentFormat(), QStringLiteral("bin"));

    // The answer has status 200 and the type image/jpeg, so the refusal has to come from decoding
    // the bytes. Size 1 asks for the small picture alone and adds one request.
    EXPECT_TRUE(onWorker([&] { return session.coverImage(QStringLiteral("OL1M"), olibIdentifierTypes::olid, 1, 10); }).isNull())
        << "bytes that are no picture";
    EXPECT_TRUE(onWorker([&] { return session.coverImage(QStringLiteral("1"), olibIdentifierTypes::pictureId, 2, 10); }).isNull())
        << "4 pixels wide is too narrow";
    EXPECT_TRUE(onWorker([&] { return session.coverImage(QString(), olibIdentifierTypes::isbn, 1, 10); }).isNull());
    // Three requests for the first cover and one each for the next two make 5; the empty value
    // adds none.
    EXPECT_EQ(server.targets().size(), 5) << "no value, no request";
}

TEST(OpenLibrarySession, AuthorPictures)
{
    StandInServer server;
    // The first doc has two authors and the second has none, so both are passed over. The third
    // has exactly one, OL79034A, and is taken before the fourth is considered.
    server.route("GET", "/search.json?author=Frank+Herbert&page=1",
                 jsonAnswer(R"({"num_found":3,"docs":[{"author_key":["OL1A","OL2A"]},{"title":"no author"},)"
                            R"({"author_key":["OL79034A"]},{"author_key":["OL9A"]}]})"));
    server.route("GET", "/search.json?author=Nobody&page=1", jsonAnswer(R"({"num_found":1,"docs":[{"author_key":["OL1A","OL2A"]}]})"));
    server.route("GET", "/covers/a/olid/OL79034A-L.jpg", jpegAnswer(12, 16));
    server.route("GET", "/covers/a/id/6257-S.jpg", jpegAnswer(9, 9));
    CatalogueHome home(server);
    ZNTOpenLibrarySession session;

    // Looking up by name takes two requests: a search to find the author's key, then the picture
    // under that key. Size 3 is the large one, hence the -L.
    EXPECT_EQ(onWorker([&] { return session.authorImage(QStringLiteral("Frank Herbert"), 3, 10); }).size(), QSize(12, 16));
    EXPECT_EQ(server.targets(), (QList<QByteArray>{"/search.json?author=Frank+Herbert&page=1", "/covers/a/olid/OL79034A-L.jpg"}))
        << "the first hit with exactly one author";
    // With an identifier and its type the search step is skipped, so this adds a single request
    // and brings the total to 3.
    EXPECT_EQ(onWorker([&] { return session.authorImage(QStringLiteral("6257"), olibIdentifierTypes::pictureId, 1, 10); }).size(),
              QSize(9, 9));

    // The one hit has two authors, so no key is chosen and the call ends after its search, the
    // fourth request. The JSON of that search must not remain as the result of a call that was
    // asked for a picture.
    EXPECT_TRUE(onWorker([&] { return session.authorImage(QStringLiteral("Nobody"), 3, 10); }).isNull());
    EXPECT_EQ(session.lastRequestContentFormat(), QStringLiteral("bin")) << "left as a picture request that found nothing";
    EXPECT_FALSE(session.requestResults().isValid());
    EXPECT_EQ(server.targets().size(), 4);

    // Both calls are turned down before anything is sent, so the count stays at 4 and error() is
    // -50.
    struct Refused { const char* why; std::function<QImage()> ask; };
    const Refused refused[] = {
        {"an author by ISBN", [&] { return session.authorImage(QStringLiteral("0441013597"), olibIdentifierTypes::isbn, 1, 10); }},
        {"an empty name", [&] { return session.authorImage(QString(), 1, 10); }},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.why);
        EXPECT_TRUE(onWorker(r.ask).isNull());
        EXPECT_EQ(session.error(), -50);
        EXPECT_EQ(server.targets().size(), 4) << "nothing sent";
    }
}

TEST(OpenLibrarySession, PagesItsSearchEvenAfterAPicture)
{
    StandInServer server;
    server.fallback(jsonAnswer(kSearchAnswer));
    // This target has its own answer, while the search pages share the fallback. The cover request
    // in between switches the session to pictures, and the page requests after it must switch back
    // to JSON.
    server.route("GET", "/covers/b/isbn/1-S.jpg", jpegAnswer(6, 6));
    CatalogueHome home(server);
    ZNTOpenLibrarySession session;
    const ZNTWSQueryIteratorRef page = onWorker([&] { return session.search(titled(QStringLiteral("Page One")), 10); });
    ASSERT_TRUE(page);
    ASSERT_FALSE(onWorker([&] { return session.coverImage(QStringLiteral("1"), olibIdentifierTypes::isbn, 1, 10); }).isNull());
    // The next page is built from the query of the page passed in: title=Page+One stays as it is
    // and page=1 becomes page=2, although the title itself contains the word Page.
    const ZNTWSQueryIteratorRef second = onWorker([&] { return session.nextResultsPage(page, 10); });
    ASSERT_TRUE(second) << "a page request reads JSON whatever came before it";
    EXPECT_EQ(second->currentPage(), 2);
    const ZNTWSQueryIteratorRef third = onWorker([&] { return session.indexedResultsPage(second, 3, 10); });
    ASSERT_TRUE(third);
    EXPECT_EQ(third->currentPage(), 3);
    EXPECT_EQ(server.targets(), (QList<QByteArray>{"/search.json?title=Page+One&page=1", "/covers/b/isbn/1-S.jpg",
                                                   "/search.json?title=Page+One&page=2", "/search.json?title=Page+One&page=3"}));
}

TEST(OpenLibrarySession, APictureSearchCanBeCancelled)
{
    StandInServer server;
    server.fallback(Answer::silence());
    CatalogueHome home(server);
    ZNTOpenLibrarySession session;
    // The future is declared last on purpose of lifetime: one made by std::async blocks in its
    // destructor until the task ends. If the assertion below returns early, the session and server
    // are therefore still alive while the task uses them.
    auto pending = std::async(std::launch::async, [&] {
        return session.coverImage(QStringLiteral("0441013597"), olibIdentifierTypes::isbn, 0, 10);
    });
    // Cancelling has to wait until the request has reached the server. An earlier cancel could run
    // before the fetch has begun and would not test the interruption of a pending request.
    ASSERT_TRUE(server.waitForRequests(1));
    session.cancel();
    EXPECT_TRUE(pending.get().isNull());
    EXPECT_EQ(session.error(), HTTP::Fetcher::kStatusCancelled);
    // Size 0 would go on to medium and small after a failed large picture, so a count of 1 shows
    // that a cancel ends the whole series and not just the current request.
    EXPECT_EQ(server.targets().size(), 1) << "the other sizes are not tried";
}

TEST(OpenLibrarySession, WithoutServiceAddresses)
{
    FreshHome home;
    // Empty strings in the user's file replace the shipped addresses. With no base or covers
    // address the calls return empty results, and the search and the book lookup report -50.
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>openlibrary</key><dict><key>base</key><string></string><key>covers</key><string></string></dict></dict>"));
    ZNTOpenLibrarySession session;
    EXPECT_EQ(onWorker([&] { return session.search(titled(QStringLiteral("Dune")), 10); }), nullptr);
    EXPECT_EQ(session.error(), -50);
    EXPECT_TRUE(onWorker([&] { return session.bookInfo({Pair(QStringLiteral("1"), 2)}, 10); }).isEmpty());
    EXPECT_EQ(session.error(), -50);
    EXPECT_TRUE(onWorker([&] { return session.coverImage(QStringLiteral("1"), olibIdentifierTypes::isbn, 1, 10); }).isNull());
}
