// The Google Books session against a stand-in service: the requests as they
// reach the wire (the key only there), what it answers and its status,
// answers that are not JSON, asynchronous requests, paging, cancelling.
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"

#include "base/ServiceSettings.h"
#include "core/Variant.h"
#include "http/Fetcher.h"
#include "webservices/catalogue/CatalogueTestSupport.h"

#include <functional>
#include <thread>

using namespace ZNTGoogleBooksLib;
using ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef;
using Answer = StandInServer::Answer;
using Session = ZNTGoogleBooksSession;

namespace {

// The total says 100 while one item is carried, so tests can tell hits from items received; at 40
// a page it makes three pages.
const QByteArray kVolumes = R"({"kind":"books#volumes","totalItems":100,"items":[)"
                            R"({"kind":"books#volume","id":"AbC12","volumeInfo":{"title":"Dune"}}]})";
// The 412 pages mark this volume, so a test can tell that this body was the one read.
const QByteArray kVolume = R"({"kind":"books#volume","id":"AbC12","volumeInfo":{"title":"Dune","pageCount":412}})";

// Gives a quoted term that is already encoded; search() puts it into the address without encoding
// it a second time.
QString title(const QString& value) { return Session::queryCreateTitleParam(value, true); }
QString author(const QString& value) { return Session::queryCreateAuthorParam(value, true); }

// Reads the key from the settings at the moment of the call, so the CatalogueHome that holds them
// has to be built first.
std::shared_ptr<Session> sessionFromSettings()
{
    return std::make_shared<Session>(ZNTApplicationLib::ServiceSettings::webServices().text(QStringLiteral("googlebooks"),
                                                                                             QStringLiteral("key")));
}

} // namespace

TEST(GoogleBooksSession, TermBuilders)
{
    struct Row { const char* why; QString made; const char* expected; };
    const QString war = QStringLiteral("War and Peace");
    // Terms come out encoded for the q parameter: a colon is %3A, a quotation mark %22 and a space
    // a plus sign. A plus sign in the value has to become %2B, or it would read as a space, so C++
    // unquoted gives intitle%3AC%2B%2B. The full text term has no prefix. Letters outside ASCII
    // are encoded by their UTF-8 bytes, so C3 89 becomes %C3%89.
    const Row rows[] = {
        {"title, quoted", Session::queryCreateTitleParam(war, true), "intitle%3A%22War+and+Peace%22"},
        {"title", Session::queryCreateTitleParam(war, false), "intitle%3AWar+and+Peace"},
        {"author", Session::queryCreateAuthorParam(war, true), "inauthor%3A%22War+and+Peace%22"},
        {"publisher", Session::queryCreatePublisherParam(war, false), "inpublisher%3AWar+and+Peace"},
        {"subject", Session::queryCreateSubjectParam(war, true), "subject%3A%22War+and+Peace%22"},
        {"full text", Session::queryCreateFullTextParam(war, true), "%22War+and+Peace%22"},
        {"an empty value is no term", Session::queryCreateTitleParam(QString(), true), ""},
        {"C++", Session::queryCreateTitleParam(QStringLiteral("C++"), false), "intitle%3AC%2B%2B"},
        {"a quotation mark cannot close the quote", Session::queryCreateTitleParam(QStringLiteral("say \"hi\""), true),
         "intitle%3A%22say+%22hi%22%22"},
        {"& # % cannot end the query", Session::queryCreateTitleParam(QStringLiteral("C++ & Co #1 50%"), true),
         "intitle%3A%22C%2B%2B+%26+Co+%231+50%25%22"},
        {"a typed key marker", Session::queryCreateTitleParam(QStringLiteral("$api_key"), false), "intitle%3A%24api_key"},
        {"non-ASCII", Session::queryCreateAuthorParam(QString::fromUtf8("\xC3\x89mile"), false), "inauthor%3A%C3%89mile"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.made, QString::fromUtf8(r.expected));
    }
}

TEST(GoogleBooksSession, RequestsOnTheWire)
{
    // Every row: a fresh home and stand-in answering every request with a
    // page; the session made from the settings' key, set up, asked on a
    // worker; then what the stand-in saw, raw.
    struct Row {
        const char* why;
        QByteArray key;
        std::function<void(Session&)> setUp;
        std::function<bool(Session&)> ask;           // whether it answered something
        // The raw targets in order of arrival. An empty list means both that nothing may be sent
        // and that the ask has to come back without an answer.
        QList<QByteArray> seen;
    };
    // Takes the terms by value, because the returned function runs after this call has ended. The
    // 10 is no page size: the addresses below carry maxResults=40, and other tests pass
    // Session::kAsynchronous in the same place.
    const auto searches = [](QStringList terms, bool full = true) {
        return [terms, full](Session& s) { return s.search(terms, full, 10) != nullptr; };
    };
    // The kind is a plain number converted here, so the rows can also pass 0 and 4, on either side
    // of the accepted 1 to 3. The id is kept as a pointer and has to outlive the row, as a string
    // literal does.
    const auto byUID = [](const char* id, qint64 kind) {
        return [id, kind](Session& s) {
            return s.searchByUID(QString::fromUtf8(id), Session::identifierTypes(kind), 10) != nullptr;
        };
    };
    const auto gets = [](const char* id, bool full) {
        return [id, full](Session& s) { return s.getBook(QString::fromUtf8(id), full) != nullptr; };
    };
    const QStringList dune = {title(QStringLiteral("Dune")), author(QStringLiteral("Frank Herbert"))};
    // The two terms are joined by an encoded space, plus sign and space, written +%2B+.
    const QByteArray duneQuery = "/books/v1/volumes?q=intitle%3A%22Dune%22+%2B+inauthor%3A%22Frank+Herbert%22";
    // Targets are compared as exact text, so the order of parameters counts: q, projection,
    // maxResults, startIndex, langRestrict, orderBy, source, key. The term builders write a space
    // as a plus sign, while a raw term and the source get %20, so "my app" becomes my%20app. A
    // typed $api_key turns into %24api_key and so no longer matches the marker that the real key
    // replaces. The key itself is encoded too: k&y=1 goes out as k%26y%3D1 and cannot start a
    // parameter of its own.
    const Row rows[] = {
        {"Dune by Frank Herbert, quoted, full", "K", {}, searches(dune),
         {duneQuery + "&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"lite", "K", {}, searches(dune, false),
         {duneQuery + "&projection=lite&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"a language before orderBy", "K", [](Session& s) { s.setLanguageForSearch(QStringLiteral("fr")); }, searches(dune),
         {duneQuery + "&projection=full&maxResults=40&startIndex=0&langRestrict=fr&orderBy=relevance&key=K"}},
        {"newest", "K", [](Session& s) { s.setOrderByNovelty(true); }, searches(dune),
         {duneQuery + "&projection=full&maxResults=40&startIndex=0&orderBy=newest&key=K"}},
        {"a source before the key", "K", [](Session& s) { s.setSource(QStringLiteral("my app")); }, searches(dune),
         {duneQuery + "&projection=full&maxResults=40&startIndex=0&orderBy=relevance&source=my%20app&key=K"}},
        {"an empty last term is joined too", "K", {}, searches({title(QStringLiteral("Dune")), QString()}),
         {"/books/v1/volumes?q=intitle%3A%22Dune%22+%2B+&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"hostile title", "K", {}, searches({title(QStringLiteral("C++ & Co #1")), title(QStringLiteral("50%"))}),
         {"/books/v1/volumes?q=intitle%3A%22C%2B%2B+%26+Co+%231%22+%2B+intitle%3A%2250%25%22"
          "&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"a raw term cannot split the query either", "K", {}, searches({QStringLiteral("Dune & Co #1")}),
         {"/books/v1/volumes?q=Dune%20%26%20Co%20%231&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"a typed key marker never becomes the key", "K", {}, searches({title(QStringLiteral("$api_key"))}),
         {"/books/v1/volumes?q=intitle%3A%22%24api_key%22&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"a key that needs encoding", "k&y=1", {}, searches({title(QStringLiteral("Dune"))}),
         {"/books/v1/volumes?q=intitle%3A%22Dune%22&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=k%26y%3D1"}},
        {"OCLC", "K", {}, byUID("12345", 1),
         {"/books/v1/volumes?q=oclc:12345&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"ISBN", "K", {}, byUID("0441013597", 2),
         {"/books/v1/volumes?q=isbn:0441013597&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"LCCN, encoded", "K", {}, byUID("65 22366&x", 3),
         {"/books/v1/volumes?q=lccn:65+22366%26x&projection=full&maxResults=40&startIndex=0&orderBy=relevance&key=K"}},
        {"kind 0 sends nothing", "K", {}, byUID("1", 0), {}},
        {"kind 4 sends nothing", "K", {}, byUID("1", 4), {}},
        {"no terms send nothing", "K", {}, searches({}), {}},
        {"a volume, lite", "K", {}, gets("AbC12", false), {"/books/v1/volumes/AbC12?&projection=lite&key=K"}},
        {"a volume, full", "K", {}, gets("AbC12", true), {"/books/v1/volumes/AbC12?&projection=full&key=K"}},
        {"a volume id is one path segment", "K", {}, gets("a/b?c#d", true),
         {"/books/v1/volumes/a%2Fb%3Fc%23d?&projection=full&key=K"}},
        {"an id of \"..\" cannot climb: the fetcher refuses it", "K", {}, gets("..", true), {}},
        {"an empty id sends nothing", "K", {}, gets("", true), {}},
        {"an empty key: no search", "", {}, searches(dune), {}},
        {"an empty key: no identifier search", "", {}, byUID("0441013597", 2), {}},
        {"an empty key: no volume", "", {}, gets("AbC12", true), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Declared before the home and the session, so it is destroyed after them. A new one for
        // each row keeps the targets of one row out of the next.
        StandInServer server;
        // The slash after volumes tells a look-up from a search, whose path is followed by a
        // question mark. Returning nullopt leaves a search to the answers set below.
        server.handler([](const StandInServer::Request& request) -> std::optional<Answer> {
            if (request.target.startsWith("/books/v1/volumes/"))
                return jsonAnswer(kVolume);
            return std::nullopt;
        });
        server.any(duneQuery, jsonAnswer(kVolumes));
        server.fallback(jsonAnswer(kVolumes));
        CatalogueHome home(server, r.key);
        auto session = sessionFromSettings();
        if (r.setUp)
            r.setUp(*session);
        const bool answered = onWorker([&] { return r.ask(*session); });
        // Compares text, number and order at once, so a repeated or additional request fails the
        // row too.
        EXPECT_EQ(server.targets(), r.seen);
        for (const StandInServer::Request& request : server.requests())
            EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(answered, !r.seen.isEmpty());
        if (!r.seen.isEmpty()) {
            EXPECT_TRUE(session->lastQueryUsed().endsWith(QLatin1String("&key=$api_key")))
                << "the kept address holds the marker, not the key: " << session->lastQueryUsed().toStdString();
        }
    }
}

TEST(GoogleBooksSession, AnswersAndStatus)
{
    struct Row {
        const char* why;
        QByteArray base;                              // "" the stand-in's
        Answer answer;
        std::function<ZNTObjectRef(Session&)> ask;
        bool answers;
        // What error() has to return afterwards, on success too: 200 for an accepted answer, the
        // HTTP status of a failed request, or a number of the session's own.
        qint64 status;
        bool sent;
    };
    const auto searchesDune = [](Session& s) -> ZNTObjectRef {
        // Casting a null pointer gives null again, so a failed search is still recognisable after
        // the change of type.
        return std::dynamic_pointer_cast<ZNTCoreLib::ZNTObject>(s.search({title(QStringLiteral("Dune"))}, true, 10));
    };
    const auto getsVolume = [](Session& s) -> ZNTObjectRef { return s.getBook(QStringLiteral("AbC12"), true); };
    // A 200 from the service is not enough: the body has to fit the call. A volume given to a
    // search, a page given to a look-up and an object without a kind end in 1002 although the
    // transfer succeeded. The 404 and 500 rows keep their HTTP status, even though their bodies
    // are valid JSON.
    const Row rows[] = {
        {"a page", "", jsonAnswer(kVolumes), searchesDune, true, 200, true},
        {"a volume", "", jsonAnswer(kVolume), getsVolume, true, 200, true},
        {"a volume that is not there", "", Answer::withStatus(404, R"({"error":{"code":404}})"), getsVolume, false, 404, true},
        {"a failing search", "", Answer::withStatus(500, "{}"), searchesDune, false, 500, true},
        {"one volume is no page of a search", "", jsonAnswer(kVolume), searchesDune, false, 1002, true},
        {"a page of volumes is no volume", "", jsonAnswer(kVolumes), getsVolume, false, 1002, true},
        {"any other object is no volume", "", jsonAnswer(R"({"a":1})"), getsVolume, false, 1002, true},
        {"any other object is no page", "", jsonAnswer(R"({"items":[]})"), searchesDune, false, 1002, true},
        {"no service address", "none", jsonAnswer(kVolumes), searchesDune, false, -50, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(r.answer);
        CatalogueHome home(server);
        // Overwrites the home's settings, so it has to come after the home is built and before the
        // session is made. A key is still present, so the expected -50 concerns the address and
        // not a missing key.
        if (r.base == "none")
            writeFile(home.home().configFolder() + QStringLiteral("/webservices.plist"),
                      plist("<dict><key>googlebooks</key><dict><key>base</key><string></string><key>key</key><string>K</string></dict></dict>"));
        auto session = sessionFromSettings();
        const ZNTObjectRef answer = onWorker([&] { return r.ask(*session); });
        EXPECT_EQ(answer != nullptr, r.answers);
        EXPECT_EQ(session->error(), r.status);
        EXPECT_EQ(server.targets().isEmpty(), !r.sent);
    }
}

TEST(GoogleBooksSession, APageKeepsItsRequestWithTheKeyMarker)
{
    StandInServer server;
    server.fallback(jsonAnswer(kVolumes));
    // A long, distinctive key makes the searches for it below meaningful; a single letter such as
    // K could occur in the description by chance.
    CatalogueHome home(server, "made-up-key-4711");
    auto session = sessionFromSettings();
    const auto page = std::dynamic_pointer_cast<ZNTGoogleBooksQueryResult>(
        onWorker([&] { return session->search({title(QStringLiteral("Dune"))}, true, 10); }));
    ASSERT_TRUE(page);
    // The count is the service's total, not the number of items in this answer.
    EXPECT_EQ(page->count(), 100);
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_EQ(page->usedQuery(), session->lastQueryUsed());
    // The whole address is compared, with the marker in its unencoded form; a marker typed as
    // search text would show as %24api_key instead.
    EXPECT_EQ(page->usedQuery(), server.url(QStringLiteral("/books/v1/volumes?q=intitle%3A%22Dune%22&projection=full"
                                                           "&maxResults=40&startIndex=0&orderBy=relevance&key=$api_key")));
    EXPECT_FALSE(page->objectDescription().contains(QLatin1String("made-up-key-4711")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().target.endsWith("&key=made-up-key-4711")) << "on the wire only";
}

TEST(GoogleBooksSession, AnAnswerThatIsNotJsonIsAFailureOfItsOwn)
{
    // Each body, answered with 200 to a search and to a volume look-up,
    // synchronously and not: no page, no volume, status 1002 and the
    // reader's message in one debug line.
    struct Row { const char* why; QByteArray body; };
    const QByteArray volumes = kVolumes;
    // The bytes FF and FE never occur in UTF-8; they stand in an ordinary literal between the raw
    // ones, because a raw string does not read escapes. The last body gives its length of 8, one
    // NUL and seven letters; without it the text would end at the NUL and nothing would be added
    // to the valid page.
    const Row rows[] = {
        {"a page of HTML", "<html>quota exceeded</html>"},
        {"cut in half", volumes.left(volumes.size() / 2)},
        {"empty", ""},
        {"not UTF-8", R"({"kind":"books#volumes","totalItems":1,"items":[{"kind":"books#volume","volumeInfo":{"title":"D)"
                      "\xFF\xFE" R"("}}]})"},
        {"a NUL and bytes after the page", volumes + QByteArray("\0garbage", 8)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        JsonItem::ParseError failure;
        // The body is first parsed directly to obtain the reader's own message for the expected
        // log line. The assertion after it makes sure that the row really is unreadable.
        JsonItem::parse(r.body, &failure);
        ASSERT_TRUE(failure.isError());
        const QString line = QStringLiteral("ZNTGoogleBooksSession parsed JSON results error: ") + failure.message;

        StandInServer server;
        server.fallback(Answer::ok(r.body, "application/json"));
        CatalogueHome home(server, "made-up-key-4711");
        auto session = sessionFromSettings();
        QStringList logged;
        {
            // Debug output is switched on for this block, and the lines are copied out before the
            // capture goes out of scope.
            ScopedLogCapture log(QStringLiteral("folvane.*.debug=true"));
            EXPECT_EQ(onWorker([&] { return session->search({title(QStringLiteral("Dune"))}, true, 10); }), nullptr);
            EXPECT_EQ(session->error(), Session::kStatusNotAResultPage) << "the request succeeded; the answer is what failed";
            EXPECT_EQ(onWorker([&] { return session->getBook(QStringLiteral("AbC12"), true); }), nullptr);
            EXPECT_EQ(session->error(), Session::kStatusNotAResultPage);
            // An asynchronous search returns nothing useful at once, so its outcome is fetched
            // with requestResults() after the wait.
            const QVariant asynchronous = onWorker([&] {
                session->search({title(QStringLiteral("Dune"))}, true, Session::kAsynchronous);
                session->waitForCompletion(10000);
                return session->requestResults();
            });
            EXPECT_FALSE(asynchronous.isValid());
            EXPECT_EQ(session->error(), Session::kStatusNotAResultPage);
            logged = log.lines();
        }
        // count() compares complete lines, so the message must not be split. Three requests were
        // made, and the line has to appear at least twice.
        EXPECT_GE(logged.count(line), 2) << logged.join(QLatin1Char('|')).toStdString();
        for (const QString& text : logged)
            EXPECT_FALSE(text.contains(QLatin1String("made-up-key-4711"))) << text.toStdString();
    }
}

TEST(GoogleBooksSession, AsynchronousAnswersByTheirKind)
{
    struct Row { const char* why; QByteArray body; const char* className; };
    // An asynchronous answer gets its type from the kind in the body, not from the call that
    // asked. Each row sends a search, yet a single volume comes back as a ZNTGoogleBook, where a
    // synchronous search refuses it with 1002. A null class name means that no object is expected.
    const Row rows[] = {
        {"a page of volumes", kVolumes, "ZNTGoogleBooksQueryResult"},
        {"one volume", kVolume, "ZNTGoogleBook"},
        {"another kind", R"({"kind":"books#bookshelf"})", nullptr},
        {"no kind", R"({"items":[]})", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(jsonAnswer(r.body));
        CatalogueHome home(server);
        auto session = sessionFromSettings();
        const QVariant results = onWorker([&] {
            const auto none = session->search({title(QStringLiteral("Dune"))}, false, Session::kAsynchronous);
            // EXPECT and not ASSERT, because a failed ASSERT returns without a value and does not
            // compile in a function that returns one.
            EXPECT_EQ(none, nullptr) << "nothing at once";
            EXPECT_TRUE(session->waitForCompletion(10000));
            return session->requestResults();
        });
        const auto object = variantObject<ZNTCoreLib::ZNTObject>(results);
        if (!r.className) {
            EXPECT_FALSE(object);
            continue;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(object->classname(), QString::fromLatin1(r.className));
        if (const auto page = std::dynamic_pointer_cast<ZNTGoogleBooksQueryResult>(object)) {
            EXPECT_EQ(page->usedQuery(), session->lastQueryUsed());
        }
    }
}

TEST(GoogleBooksSession, ASynchronousRequestDuringAnAsynchronousOneAnswersItsOwn)
{
    StandInServer server;
    // Without a reply the search stays open, so it is still running when the look-up starts.
    server.fallback(Answer::silence());
    // The one request that is answered. The target has to match exactly, key included, or the
    // look-up would meet the silence too.
    server.route("GET", "/books/v1/volumes/AbC12?&projection=full&key=K", jsonAnswer(kVolume));
    CatalogueHome home(server);
    auto session = sessionFromSettings();
    const ZNTGoogleBookRef volume = onWorker([&] {
        session->search({title(QStringLiteral("Dune"))}, true, Session::kAsynchronous);
        EXPECT_TRUE(session->requestRunning());
        return session->getBook(QStringLiteral("AbC12"), true);
    });
    ASSERT_TRUE(volume);
    // The number comes from the volume's body, so the result belongs to the look-up and not to the
    // search before it.
    EXPECT_EQ(volume->numberOfPages(), 412);
    EXPECT_FALSE(session->requestRunning()) << "the older request was ended";
}

TEST(GoogleBooksSession, ARequestCanBeCancelled)
{
    StandInServer server;
    server.fallback(Answer::silence());
    CatalogueHome home(server);
    auto session = sessionFromSettings();
    // getBook() blocks, so it needs a thread of its own while this one cancels. The launch policy
    // matters: a deferred call would not start until get(), and the wait below would see no
    // request.
    auto pending = std::async(std::launch::async, [&] { return session->getBook(QStringLiteral("AbC12"), true); });
    ASSERT_TRUE(server.waitForRequests(1));
    session->cancel();
    // get() also waits for the call to end, so the status below is read when the request is over.
    EXPECT_EQ(pending.get(), nullptr);
    EXPECT_EQ(session->error(), HTTP::Fetcher::kStatusCancelled);
}

TEST(GoogleBooksSession, PagesThroughItsOwnResults)
{
    StandInServer server;
    server.fallback(jsonAnswer(kVolumes));
    CatalogueHome home(server);
    auto session = sessionFromSettings();
    // The title itself contains startIndex=9, encoded as startIndex%3D9. Paging has to change the
    // real parameter and leave this text alone.
    const QByteArray first = "/books/v1/volumes?q=intitle%3A%22C%2B%2B+%26+startIndex%3D9%22&projection=full&maxResults=40";
    const ZNTWSQueryIteratorRef page = onWorker([&] { return session->search({title(QStringLiteral("C++ & startIndex=9"))}, true, 10); });
    ASSERT_TRUE(page);
    // 100 hits at 40 a page make two full pages and one of 20.
    ASSERT_EQ(page->pageCount(), 3);

    const ZNTWSQueryIteratorRef second = onWorker([&] { return session->nextResultsPage(page, 10); });
    // Starts from the first page again, not from the second. Page numbers begin at 1, so page 3
    // starts at (3 - 1) * 40 = 80.
    const ZNTWSQueryIteratorRef third = onWorker([&] { return session->indexedResultsPage(page, 3, 10); });
    ASSERT_TRUE(second);
    ASSERT_TRUE(third);
    EXPECT_EQ(second->currentPage(), 2);
    EXPECT_EQ(third->currentPage(), 3);
    EXPECT_TRUE(third->eof());
    EXPECT_EQ(server.targets(), (QList<QByteArray>{first + "&startIndex=0&orderBy=relevance&key=K",
                                                   first + "&startIndex=40&orderBy=relevance&key=K",
                                                   first + "&startIndex=80&orderBy=relevance&key=K"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZNTGoogleBooksQueryResult>(third)->usedQuery().endsWith(QLatin1String("&key=$api_key")));

    // A page past the third and a null page are both refused before anything is sent, which the
    // unchanged number of targets shows.
    EXPECT_EQ(onWorker([&] { return session->indexedResultsPage(page, 4, 10); }), nullptr);
    EXPECT_EQ(onWorker([&] { return session->nextResultsPage(nullptr, 10); }), nullptr);
    EXPECT_EQ(server.targets().size(), 3) << "nothing asked beyond the last page";
}
