// The MediaWiki and Wikipedia sessions against a stand-in: the queries as
// they reach the wire (the language in the address, the user agent, every
// value encoded), what each answer gives back, page content, paging through
// the session, the asynchronous road and one exchange over TLS.
#include "webservices/mediawiki/WikiTestSupport.h"

#include "core/Variant.h"
#include "webservices/mediawiki/ZNTWikiError.h"
#include "webservices/mediawiki/ZNTWikiPageInfo.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"
#include "webservices/itunes/ZNTiTunesQueryResults.h"
#include "webservices/mediawiki/ZNTWikipediaSession.h"

#include <QCoreApplication>
#include <functional>

using namespace ZNTWikiMediaLib;
using Answer = StandInServer::Answer;

namespace {

// The application's version for the life of the scope.
class ApplicationVersion {
public:
    // The old version is saved in the initializer list, before the body overwrites it.
    explicit ApplicationVersion(const QString& version) : mOld(QCoreApplication::applicationVersion())
    {
        // The version is one value for the whole process, and the user agent is made from it. An
        // object of this class must therefore exist before the session is made.
        QCoreApplication::setApplicationVersion(version);
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not see the version
    // set here.
    ~ApplicationVersion() { QCoreApplication::setApplicationVersion(mOld); }

private:
    QString mOld;
};

// A session made as the program's callers make it: "en", then the language
// and the application's user agent.
std::unique_ptr<ZNTWikipediaSession> wikipedia(const QString& language = QStringLiteral("de"))
{
    // The language and the agent are set apart from the constructor. The agent is required:
    // without one a session sends nothing and answers with an empty page.
    auto session = std::make_unique<ZNTWikipediaSession>(QStringLiteral("en"));
    session->setActiveLanguage(language);
    // The agent's text is formed now, so a later change of the application's version does not
    // reach this session.
    session->setUserAgent(ZNTWikiMediaSession::applicationUserAgent());
    return session;
}

// The wire form of a query string as the fetcher sends it: URIs carry "|"
// as "%7C".
QString onTheWire(const QString& target)
{
    // replace() changes the string it is called on, so it works on a copy. Other characters are
    // left alone: expected queries already write them encoded, for example "%20" for a blank.
    return QString(target).replace(QLatin1Char('|'), QStringLiteral("%7C"));
}

// The first record's title; an error's is its code.
QString firstTitleOf(const ZNTWikiQueryResultsRef& page)
{
    // Kept in a variable because items() makes new records at each call, and the checks below must
    // look at the same ones.
    const auto items = page->items();
    if (items.isEmpty())
        return QString();
    // An error record lies over the whole answer, where the code sits inside "error". It is read
    // through title(), which knows the way there.
    if (const auto error = std::dynamic_pointer_cast<ZNTWikiError>(items.first()))
        return error->title();
    return items.first()->textForKey(QStringLiteral("title"));
}

} // namespace

TEST(WikipediaSession, TheTitleSearchAsItLeaves)
{
    // Set before wikipedia() is called, because that is when the user agent takes up the version.
    ApplicationVersion version(QStringLiteral("2.1"));
    StandInServer server;
    server.fallback(jsonAnswerOf(wikiFixture("info_two_pages.json")));
    WikiHome home(server);
    const auto session = wikipedia();
    // The flag true asks for the titles themselves (titles=), where false would run a full text
    // search. The 30 leaves no trace in the query, so it does not limit the results.
    const auto page = onWorker([&] { return session->search({QStringLiteral("Grand Canyon"), QStringLiteral("Nile")}, 30, true, {}); });
    const QString query = QStringLiteral(
        "/de/w/api.php?action=query&prop=info&inprop=url|displaytitle|subjectid|readable&titles=Grand%20Canyon|Nile&format=json&utf8=");
    // Exactly one request is needed before first() may be used, and it shows that the search asks
    // nothing else on the side.
    ASSERT_EQ(server.requests().size(), 1);
    // The expected text is written as the session keeps it, with "|", and only changed to "%7C"
    // for the comparison with the wire. The checks of lastQueryUsed() and queryUsed() below use it
    // unchanged.
    EXPECT_EQ(QString::fromUtf8(server.requests().first().target), onTheWire(query));
    EXPECT_EQ(server.requests().first().header("User-Agent"), QByteArray("FolvaneApp -2.1"));
    EXPECT_EQ(session->lastQueryUsed(), server.url(query));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count(), 2);
    EXPECT_EQ(page->queryUsed(), server.url(query)) << "the page keeps its request, to \"&utf8=\"";
    EXPECT_EQ(firstTitleOf(page), QStringLiteral("Nile")) << "the first page the answer lists";
}

TEST(WikipediaSession, QueriesOnTheWire)
{
    using Ask = std::function<ZNTWikiQueryResultsRef(ZNTWikipediaSession&)>;
    // The pairs are captured by value because the returned function is called long after this
    // helper's parameter is gone. The two helpers below do the same with their arguments.
    const auto fullText = [](QList<Pair> extra) -> Ask {
        return [extra](ZNTWikipediaSession& s) { return s.search({QStringLiteral("Grand Canyon"), QStringLiteral("Nile")}, 10, false, extra); };
    };
    const auto byTitles = [](QStringList titles, QList<Pair> extra = {}) -> Ask {
        return [titles, extra](ZNTWikipediaSession& s) { return s.search(titles, 10, true, extra); };
    };
    // The size is passed on as given, also at 0 or below, so that the session's own replacement is
    // what the rows see.
    const auto images = [](QStringList titles, qint64 size) -> Ask {
        return [titles, size](ZNTWikipediaSession& s) { return s.searchImage(titles, size, 10); };
    };
    // The part that title and full text searches share. A full text search adds a generator, so
    // that it too is answered with page information.
    const QString info = QStringLiteral("/de/w/api.php?action=query&prop=info&inprop=url|displaytitle|subjectid|readable");
    // The texts are sent as one search value joined by "|", with each text encoded on its own.
    const QString search = info + QStringLiteral("&generator=search&gsrsearch=Grand%20Canyon|Nile");
    struct Row { const char* why; Ask ask; QString seen; };
    // In a full text search each extra key gets a "g" in front and keeps its letter case: "limit"
    // becomes "glimit", "SRLIMIT" becomes "gSRLIMIT". If one of them is a limit, the default
    // gsrlimit=10 is dropped. A title search passes keys on unchanged and adds no default.
    // Encoding is done per value, before joining: in "A|B" the bar becomes "%7C", while the bars
    // between titles stay as they are in the session's own record of the query.
    const Row rows[] = {
        {"full text: the default limit", fullText({}), search + "&gsrlimit=10&format=json&utf8="},
        {"full text: an offset gets the prefix, the limit stays", fullText({Pair(QStringLiteral("sroffset"), 20)}),
         search + "&gsroffset=20&gsrlimit=10&format=json&utf8="},
        {"full text: srlimit replaces the default", fullText({Pair(QStringLiteral("srlimit"), 50)}), search + "&gsrlimit=50&format=json&utf8="},
        {"full text: limit replaces it too", fullText({Pair(QStringLiteral("limit"), 5)}), search + "&glimit=5&format=json&utf8="},
        {"full text: a limit anywhere, any letter case",
         fullText({Pair(QStringLiteral("sroffset"), 20), Pair(QStringLiteral("SRLIMIT"), 40), Pair(QStringLiteral("srwhat"), QStringLiteral("text"))}),
         search + "&gsroffset=20&gSRLIMIT=40&gsrwhat=text&format=json&utf8="},
        {"by titles: extra pairs as given, no default", byTitles({QStringLiteral("Nile")}, {Pair(QStringLiteral("srlimit"), 50)}),
         info + "&titles=Nile&srlimit=50&format=json&utf8="},
        {"a true flag is key=, a false one is left out",
         byTitles({QStringLiteral("Nile")}, {Pair(QStringLiteral("redirects"), true), Pair(QStringLiteral("converttitles"), false)}),
         info + "&titles=Nile&redirects=&format=json&utf8="},
        {"& = # in titles add or cut nothing", byTitles({QStringLiteral("Tom & Jerry"), QStringLiteral("E=mc2#x"), QStringLiteral("A|B")}),
         info + "&titles=Tom%20%26%20Jerry|E%3Dmc2%23x|A%7CB&format=json&utf8="},
        {"titles in UTF-8", byTitles({QString::fromUtf8("Z\xC3\xBCrich")}), info + "&titles=Z%C3%BCrich&format=json&utf8="},
        {"two blanks give two %20", byTitles({QStringLiteral("A  B")}), info + "&titles=A%20%20B&format=json&utf8="},
        {"an extra value is encoded", byTitles({QStringLiteral("Nile")}, {Pair(QStringLiteral("inprop"), QStringLiteral("a&b=c"))}),
         info + "&titles=Nile&inprop=a%26b%3Dc&format=json&utf8="},
        {"page images at 350", images({QStringLiteral("Grand Canyon")}, 350),
         "/de/w/api.php?action=query&prop=pageimages&pithumbsize=350&titles=Grand%20Canyon&format=json&utf8="},
        {"page images at 0 ask 128", images({QStringLiteral("A"), QStringLiteral("B")}, 0),
         "/de/w/api.php?action=query&prop=pageimages&pithumbsize=128&titles=A|B&format=json&utf8="},
        {"page images below 0 ask 128", images({QStringLiteral("A")}, -5),
         "/de/w/api.php?action=query&prop=pageimages&pithumbsize=128&titles=A&format=json&utf8="},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(jsonAnswerOf(wikiFixture("info_two_pages.json")));
        WikiHome home(server);
        const auto session = wikipedia();
        const ZNTWikiQueryResultsRef page = onWorker([&] { return r.ask(*session); });
        EXPECT_TRUE(page) << "never none";
        // The whole list is compared, so a second request would fail the row as well as a wrong
        // one.
        EXPECT_EQ(targetsOf(server), QStringList{onTheWire(r.seen)});
        // The session's record of the query keeps plain bars between the titles, so this check can
        // tell them from a bar inside a title, which the wire form cannot.
        EXPECT_EQ(session->lastQueryUsed(), server.url(r.seen));
    }
}

TEST(WikipediaSession, LanguageAndUserAgent)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(wikiFixture("pageimages.json")));
    WikiHome home(server);

    // Made directly and not through wikipedia(), because the first part of this test needs a
    // session that has no user agent yet.
    ZNTWikipediaSession session(QStringLiteral("en"));
    EXPECT_EQ(session.activeLanguage(), QStringLiteral("en"));
    EXPECT_EQ(session.apiEndPoint(), server.url(QStringLiteral("/en/w/api.php")));
    struct Row { const char* code; const char* active; };
    // The rows share one session and build on each other: a refused code leaves the language of
    // the row before, so "de" stays until "Fr" is accepted, with its capital kept. The refused
    // ones are too long, empty, or have a character that is no plain letter. The literal for the
    // third from last is split because an "a" directly after "\xBC" would be read as another hex
    // digit.
    const Row rows[] = {
        {"de", "de"}, {"fra", "de"}, {"", "de"}, {"x/", "de"}, {"a@", "de"}, {"\xC3\xBC" "a", "de"}, {"Fr", "Fr"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        session.setActiveLanguage(QString::fromUtf8(r.code));
        EXPECT_EQ(session.activeLanguage(), QString::fromUtf8(r.active));
        EXPECT_EQ(session.apiEndPoint(), server.url(QLatin1Char('/') + QString::fromUtf8(r.active) + QStringLiteral("/w/api.php")));
    }

    // Without a user agent nothing is sent, and the answer is an empty page.
    const auto page = onWorker([&] { return session.searchImage({QStringLiteral("Nile")}, 350, 10); });
    // The pointer must be there even though nothing was asked, because callers use the page
    // without testing it.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count(), 0);
    EXPECT_TRUE(page->items().isEmpty());
    // The empty page looks like a search without results; isValid() and the empty list of targets
    // show that the request was never made.
    EXPECT_FALSE(session.isValid());
    EXPECT_TRUE(server.targets().isEmpty());

    // The second call must not clear the agent, or the session would fall silent again.
    session.setUserAgent(QStringLiteral("FolvaneApp -9"));
    session.setUserAgent(QString());
    EXPECT_EQ(session.userAgent(), QStringLiteral("FolvaneApp -9")) << "an empty agent keeps the one before";
    // The same call as before now gets its answer, so the missing agent was the only thing in the
    // way.
    EXPECT_EQ(onWorker([&] { return session.searchImage({QStringLiteral("Nile")}, 350, 10); })->count(), 2);
    ASSERT_EQ(server.requests().size(), 1);
    // The language is the last one accepted in the rows above.
    EXPECT_TRUE(server.requests().first().target.startsWith("/Fr/w/api.php?"));
    EXPECT_EQ(server.requests().first().header("User-Agent"), QByteArray("FolvaneApp -9"));

    // The constructor refuses a bad code just as the setter does, but here there is no earlier
    // language to fall back on.
    ZNTWikipediaSession nowhere(QStringLiteral("english"));
    nowhere.setUserAgent(QStringLiteral("FolvaneApp -9"));
    EXPECT_EQ(nowhere.apiEndPoint(), QString()) << "no language yet: no host";
    // With an agent but no host the search still gives a page, which is why count() can be called
    // on the result directly. The next check shows that the number of requests has not moved.
    EXPECT_EQ(onWorker([&] { return nowhere.search({QStringLiteral("Nile")}, 10, true, {}); })->count(), 0);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(WikipediaSession, WhatTheAnswersGive)
{
    using Ask = std::function<ZNTWikiQueryResultsRef(ZNTWikipediaSession&)>;
    // The three ways of asking judge an answer differently, so the rows can send the same answer
    // to more than one of them.
    const Ask byTitles = [](ZNTWikipediaSession& s) { return s.search({QStringLiteral("Nile")}, 10, true, {}); };
    const Ask fullText = [](ZNTWikipediaSession& s) { return s.search({QStringLiteral("Nile")}, 10, false, {}); };
    const Ask images = [](ZNTWikipediaSession& s) { return s.searchImage({QStringLiteral("Nile")}, 350, 10); };
    // The first title is what tells a record from an error; it is empty where the page has no
    // records.
    struct Row {
        const char* why;
        Answer answer;
        Ask ask;
        qint64 count;
        const char* firstTitle;
    };
    // A title or image search looks at the first record: if that is not an existing page or a
    // thumbnail, the whole answer gives way to the empty page, even if later records would do. A
    // full text search passes an error on, so the same fixture counts 1 with "badvalue" there and
    // 0 by titles. Failed requests and answers that cannot be read end in the empty page too.
    const Row rows[] = {
        {"by titles: page information", jsonAnswerOf(wikiFixture("info_two_pages.json")), byTitles, 2, "Nile"},
        {"by titles: a first title without a page", jsonAnswerOf(wikiFixture("info_first_title_missing.json")), byTitles, 0, ""},
        {"by titles: a first page of another kind", jsonAnswerOf(wikiFixture("pageimages.json")), byTitles, 0, ""},
        {"by titles: an error answer", jsonAnswerOf(wikiFixture("error_answer.json")), byTitles, 0, ""},
        {"full text: the pages found", jsonAnswerOf(wikiFixture("fulltext_pages.json")), fullText, 1, "Grand Canyon"},
        {"full text: an error answer as it came", jsonAnswerOf(wikiFixture("error_answer.json")), fullText, 1, "badvalue"},
        {"full text: nothing found", jsonAnswerOf(R"({"batchcomplete":""})"), fullText, 0, ""},
        {"images: thumbnails", jsonAnswerOf(wikiFixture("pageimages.json")), images, 2, "Grand Canyon"},
        {"images: a first title without an image", jsonAnswerOf(wikiFixture("pageimages_first_without_image.json")), images, 0, ""},
        {"images: an error answer", jsonAnswerOf(wikiFixture("error_answer.json")), images, 0, ""},
        {"a failing service", Answer::withStatus(503, R"({"error":{"code":"maxlag"}})"), images, 0, ""},
        {"an answer that is not JSON", Answer::ok("<html>busy</html>", "text/html"), byTitles, 0, ""},
        {"an empty answer", Answer::ok("", "application/json"), fullText, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(r.answer);
        WikiHome home(server);
        const auto session = wikipedia();
        const ZNTWikiQueryResultsRef page = onWorker([&] { return r.ask(*session); });
        // ASSERT and not EXPECT, because the lines below use the pointer.
        ASSERT_TRUE(page) << "never none";
        EXPECT_EQ(page->count(), r.count);
        EXPECT_EQ(firstTitleOf(page), QString::fromUtf8(r.firstTitle));
        // The request did go out in these rows, yet the page names no query. That shows that it is
        // the shared kind of empty page and not the received answer with its records left out.
        if (r.count == 0) {
            EXPECT_TRUE(page->items().isEmpty());
            EXPECT_EQ(page->queryUsed(), QString()) << "the empty page";
        }
    }
}

TEST(WikiMediaSession, PageContentFromTheProjectsOwnWiki)
{
    // An empty list in seen means that no request may go out.
    struct Row {
        const char* why;
        QString pageId;
        bool asHtml;
        Answer answer;
        QStringList seen;
        const char* page;   // htmlPage of the content; nullptr: none
    };
    // The targets are written in wire form here, "%7C" included. The id is encoded like any other
    // value, so "1&action=edit" stays one parameter. When only wiki text is asked for, the HTML
    // page is the default frame with nothing in it. Unlike a search, this call gives a null
    // pointer for an error, another kind of answer or a failed request.
    const Row rows[] = {
        {"as HTML", QStringLiteral("52301"), true, jsonAnswerOf(wikiFixture("parse_html.json")),
         {"/w/api.php?action=parse&pageid=52301&prop=text%7Cheadhtml&format=json&utf8="},
         "<!DOCTYPE html>\n<html class=\"client-nojs\" lang=\"de\" dir=\"ltr\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>Nile</title>\n</head>\n"
         "<body class=\"mediawiki\"><div class=\"mw-parser-output\"><p>The <b>Nile</b> flows north.</p></div></body></html>"},
        {"as wiki text", QStringLiteral("52301"), false, jsonAnswerOf(wikiFixture("parse_wikitext.json")),
         {"/w/api.php?action=parse&pageid=52301&prop=wikitext&format=json&utf8="},
         "<!DOCTYPE html><html><head></head><body></body></html>"},
        {"an id that would add a parameter", QStringLiteral("1&action=edit"), false, jsonAnswerOf(wikiFixture("parse_wikitext.json")),
         {"/w/api.php?action=parse&pageid=1%26action%3Dedit&prop=wikitext&format=json&utf8="}, "<!DOCTYPE html><html><head></head><body></body></html>"},
        {"an error answer gives none", QStringLiteral("52301"), false, jsonAnswerOf(wikiFixture("error_answer.json")),
         {"/w/api.php?action=parse&pageid=52301&prop=wikitext&format=json&utf8="}, nullptr},
        {"an answer that is no parse gives none", QStringLiteral("52301"), false, jsonAnswerOf(R"({"batchcomplete":""})"),
         {"/w/api.php?action=parse&pageid=52301&prop=wikitext&format=json&utf8="}, nullptr},
        {"a failed request gives none", QStringLiteral("52301"), false, Answer::withStatus(500),
         {"/w/api.php?action=parse&pageid=52301&prop=wikitext&format=json&utf8="}, nullptr},
        {"an empty id sends nothing", QString(), true, jsonAnswerOf(wikiFixture("parse_html.json")), {}, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInServer server;
        server.fallback(r.answer);
        WikiHome home(server);
        // The general session has no language, and its path starts at "/w/" without a language
        // part.
        ZNTWikiMediaSession session;
        session.setUserAgent(QStringLiteral("FolvaneApp -2.1"));
        const auto content = onWorker([&] { return session.getPageContent(r.pageId, 10, r.asHtml); });
        EXPECT_EQ(targetsOf(server), r.seen);
        // Compares only whether there is content and whether some was expected. Where they agree,
        // r.page can be used safely inside the condition below.
        ASSERT_EQ(content != nullptr, r.page != nullptr);
        if (content)
            EXPECT_EQ(content->htmlPage(), QString::fromUtf8(r.page));
    }
}

TEST(WikipediaSession, PagingThroughTheSessionCarriesTheUserAgent)
{
    StandInServer server;
    // The answer depends on the request alone and not on how many came before. Asking for offset
    // 11 gives title "B" and continues at 21, anything else gives "A" and continues at 10.
    server.handler([](const StandInServer::Request& request) -> std::optional<Answer> {
        const bool second = request.target.contains("sroffset=11");
        return jsonAnswerOf(QByteArray(R"({"continue":{"sroffset":)") + (second ? "21" : "10")
                         + R"(},"query":{"searchinfo":{"totalhits":25},"search":[{"title":")" + (second ? "B" : "A") + R"("}]}})");
    });
    WikiHome home(server);
    const auto session = wikipedia();
    // Replaces the agent set by wikipedia(), so that the second request can be seen to carry this
    // session's agent and not the application's.
    session->setUserAgent(QStringLiteral("FolvaneApp -3"));
    const auto first = onWorker([&] { return session->search({QStringLiteral("Nile")}, 10, false, {}); });
    ASSERT_TRUE(first);
    // 25 results at the 10 of gsrlimit fill three pages. The continue offset 10 divided by 10
    // makes this the first of them.
    EXPECT_EQ(first->pageCount(), 3);
    EXPECT_EQ(first->currentPage(), 1);
    // The session hands out pages under a type common to its services, so the cast is needed to
    // read the wiki's own getters.
    const auto next = std::dynamic_pointer_cast<ZNTWikiQueryResults>(onWorker([&] { return session->nextResultsPage(first, 10); }));
    ASSERT_TRUE(next);
    // Comes from the new answer: its continue offset 21 divided by 10, rounded down, is 2.
    EXPECT_EQ(next->currentPage(), 2);
    EXPECT_EQ(firstTitleOf(next), QStringLiteral("B"));
    // The second request is the first one with the offset put in behind the limit. Page 2 at 10
    // starts at 11, and the key is "sroffset" without the "g" that a full text search gives to its
    // extra pairs.
    const QString second = QStringLiteral("/de/w/api.php?action=query&prop=info&inprop=url|displaytitle|subjectid|readable"
                                          "&generator=search&gsrsearch=Nile&gsrlimit=10&sroffset=11&format=json&utf8=");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(QString::fromUtf8(server.requests().at(1).target), onTheWire(second));
    EXPECT_EQ(server.requests().at(1).header("User-Agent"), QByteArray("FolvaneApp -3"));
    // The new page keeps its own request, offset included, so paging can go on from it.
    EXPECT_EQ(next->queryUsed(), server.url(second));

    // The empty page has no used query from which an address could be made. Paging then gives a
    // null pointer, not an empty page, so its callers have to test the result.
    EXPECT_EQ(onWorker([&] { return session->indexedResultsPage(ZNTWikiQueryResults::empty(), 1, 10); }), nullptr)
        << "a page without a request";
    // Paging takes a page of the common type, so one from another service can be passed in and has
    // to be refused.
    const auto storePage = std::make_shared<ZNTiTunesLib::ZNTiTunesQueryResults>(Dictionary::create());
    EXPECT_EQ(onWorker([&] { return session->indexedResultsPage(storePage, 1, 10); }), nullptr) << "another service's page";
    // Still the two requests from above: both refusals happened before anything was sent.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(WikipediaSession, AsynchronousQueriesAnswerThroughRequestResults)
{
    StandInServer server;
    server.fallback(jsonAnswerOf(wikiFixture("pageimages.json")));
    WikiHome home(server);
    const auto session = wikipedia();
    // The query, the wait and the reading of the result are done in a single onWorker call, one
    // after the other.
    const QVariant answer = onWorker([&] {
        // The constant goes where the other tests pass 10. The page returned here is only a
        // placeholder and is not filled later; the real one comes from requestResults().
        EXPECT_EQ(session->searchImage({QStringLiteral("Grand Canyon")}, 350, ZNTWikipediaSession::kAsynchronous)->count(), 0)
            << "an empty page at once, however soon the answer lands";
        // Has to come before requestResults(), which would otherwise be read while the answer may
        // still be on its way.
        EXPECT_TRUE(session->waitForCompletion(10000));
        return session->requestResults();
    });
    // The result travels in a QVariant and is taken out as a wiki page. Something else in it would
    // give null and stop the test here.
    const auto page = variantObject<ZNTWikiQueryResults>(answer);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZNTWikiThumbnail>(page->items().first()));
}

TEST(WikipediaSession, OneExchangeOverTls)
{
    TlsStandIn secure;
    if (!secure.server())
        GTEST_SKIP() << secure.skipReason();
    secure.server()->fallback(jsonAnswerOf(wikiFixture("pageimages.json")));
    // The template as shipped settings write it, the scheme left out: https.
    WikiHome home(QStringLiteral("127.0.0.1:%1/^0").arg(secure.server()->port()), QString());
    const auto session = wikipedia(QStringLiteral("fr"));
    EXPECT_EQ(session->apiEndPoint(), QStringLiteral("https://127.0.0.1:%1/fr/w/api.php").arg(secure.server()->port()));
    const auto page = onWorker([&] { return session->searchImage({QStringLiteral("Grand Canyon")}, 350, 10); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count(), 2);
    // One request in all, so first() below is valid.
    ASSERT_EQ(secure.server()->targets().size(), 1);
    // Only the beginning is compared: the full query is checked over plain HTTP, and this test is
    // about the scheme and the connection.
    EXPECT_TRUE(secure.server()->targets().first().startsWith("/fr/w/api.php?action=query&prop=pageimages&pithumbsize=350"));
}
