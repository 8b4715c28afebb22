// The comic services' adapters and the encyclopedia's pictures, each run
// as the search runs it (on a worker, with its own copy of the request)
// with a real session pointed at a stand-in: the requests that reach the
// service, in order; the records and pictures that come back; the
// identifiers left in the request.
#include "websearch/RemoteSearchCatalogue.h"

#include "core/Variant.h"
#include "support/PrintQString.h"
#include "websearch/RemoteSearchAdapterSet.h"
#include "webservices/comicvine/ZNTComicVineQueryResultsItem.h"
#include "webservices/marvel/ZNTMarvelQueryResultItem.h"
#include "webservices/mediawiki/ZNTWikiMediaSession.h"
#include "webservices/sessions/AppMetadataSessions.h"

#include <future>

using namespace RemoteSearchTest;
using A = RemoteSearchAdapter;
using T = RemoteSearchType;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {

// Positions count from one. mServices.server takes them as they are, while sessionAt subtracts one
// to index the list of session codes.
constexpr int kMarvel = kMarvelPosition;
constexpr int kComicVine = kComicVinePosition;

// Gives each identifier as kind=value in list order, so comparing the texts also checks the order
// and the letter case of the kinds. For example, the pair isbn and 9780306406157 becomes
// "isbn=9780306406157".
QStringList identifiersText(const QList<Pair>& identifiers)
{
    QStringList texts;
    for (const Pair& p : identifiers)
        texts.append(p.left.toString() + QLatin1Char('=') + p.right.toString());
    return texts;
}

// A Marvel record by its id; a Comic Vine record by its name (the detail
// records are named apart from the listed ones).
QStringList recordsText(const QList<ZNTWSObjectRef>& records)
{
    QStringList texts;
    for (const ZNTWSObjectRef& record : records) {
        // The cast gives null for a record of another class, so control falls through to the next
        // test. A record of neither class, or a null one, still adds "?", which keeps the number
        // of texts equal to the number of records and makes a stray record show up in the
        // comparison.
        if (const auto marvel = std::dynamic_pointer_cast<ZNTMarvelLib::ZNTMarvelQueryResultItem>(record))
            texts.append(marvel->id());
        else if (const auto comic = std::dynamic_pointer_cast<ZNTComicVineLib::ZNTComicVineQueryResultsItem>(record))
            texts.append(comic->name());
        else
            texts.append(QStringLiteral("?"));
    }
    return texts;
}

// A null title and an empty one are different requests. With nullptr request.title stays as
// constructed, while "" sets it to an empty text; the tables below have rows for both.
RemoteSearchRequest requestOf(T type, const char* title, QList<Pair> identifiers = {}, const char* language = "")
{
    RemoteSearchRequest request;
    request.searchType = type;
    if (title)
        request.title = RemoteSearchText{QString::fromUtf8(title), true};
    request.identifiers = std::move(identifiers);
    request.language = QString::fromUtf8(language);
    return request;
}

// What one run leaves behind, copied out of the work object so that it can be checked after that
// object is gone.
struct Ran {
    QList<ZNTWSObjectRef> records;
    QList<QImage> pictures;
    // The identifiers still in the work's own request after the run. An adapter takes some of them
    // out, so this list can be shorter than the one the row passed in.
    QList<Pair> left;
};

// The adapter run once on a worker, as a pass of the search runs it.
Ran run(A adapter, const RemoteSearchRequest& request, const RemoteSearchSession& session)
{
    // Never set, so the adapter runs to its own end. It is declared before the work that is built
    // with it and therefore outlives it.
    const std::atomic<bool> stop{false};
    // The adapter changes the request inside the work. The caller's request is const here, so what
    // was taken out must be read from work.request.
    RemoteSearchWork work(request, stop);
    const RemoteSearchAdapterFunction function = remoteSearchAdapters().value(adapter);
    // An ASSERT macro returns without a value and so cannot be used in a function that returns
    // Ran. The failure is recorded here instead, and the condition below skips the call, which
    // leaves empty results.
    EXPECT_TRUE(function) << remoteSearchAdapterName(adapter).toStdString();
    // Waiting with get() is what makes capturing the locals by reference sound: the worker has
    // finished before they are read or destroyed. It also throws again, in the test, any exception
    // that left the adapter.
    if (function)
        std::async(std::launch::async, [&] { function(work, session); }).get();
    return {work.records, work.pictures, work.request.identifiers};
}

// GoogleTest builds a new fixture for each test, so the handlers one test installs and the
// requests it counts belong to its own mServices.
class ComicAndEncyclopediaAdapters : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the bodies can use the
    // servers without asking again whether they are ready.
    void SetUp() override
    {
        if (!mServices.isReady())
            GTEST_SKIP() << mServices.skipReason();
    }

    // Position 1 is element 0 of the session codes. The position must lie within that list,
    // because at() does not accept an index outside it.
    RemoteSearchSession sessionAt(int position)
    {
        return AppMetadataSessions::cloudMetadataSessionGet(AppRemoteMDSearch::sessionCodes().at(position - 1));
    }
    // The server's address with an empty path. The catalogues get it to build their answers, and
    // the picture rows then expect the image requests at the same server as the search.
    QByteArray base(int position) const { return mServices.server(position).url(QString()).toUtf8(); }

    void serveMarvel() { mServices.server(kMarvel).handler(marvelCatalogue(base(kMarvel))); }
    // failingDetail is the number of the issue whose detail request fails, and 0 matches no issue.
    // slowSearchMs delays the answer to the search, with 0 for no delay.
    void serveComicVine(int failingDetail = 0, int slowSearchMs = 0)
    {
        mServices.server(kComicVine).handler(comicVineCatalogue(base(kComicVine), failingDetail, slowSearchMs));
    }

    StandInServices mServices;
};

// One search and everything expected of it. The rows are written as plain brace lists, so the
// order of these fields is the order of the values in every table; moving a field means rewriting
// the tables.
struct Row {
    const char* why;
    RemoteSearchRequest request;
    QStringList sent;
    QStringList records;
    QStringList left;
    // A row that leaves this out expects no picture at all, since check compares the list in every
    // row.
    QList<int> widths = {};
};

// Runs each row against a fresh record of the stand-in's requests.
void check(const std::vector<Row>& rows, A adapter, const std::function<RemoteSearchSession()>& session,
           const StandInServer& server, qsizetype& seen)
{
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The session is fetched anew for each row, inside the loop, so a row does not use the
        // session object of the row before.
        const Ran ran = run(adapter, r.request, session());
        // The server's list of requests keeps growing, so only the part from seen onwards belongs
        // to this row. In the first Marvel table the first row sends nothing and seen stays 0; the
        // second sends one request and seen becomes 1; the third is compared from index 1.
        EXPECT_EQ(sentBy(server).mid(seen), r.sent);
        // Moved on whatever the comparison above gave. EXPECT does not end the loop, so a row with
        // wrong requests fails alone and the next one still starts at the right place.
        seen = server.requests().size();
        EXPECT_EQ(recordsText(ran.records), r.records);
        EXPECT_EQ(widthsOf(ran.pictures), r.widths);
        EXPECT_EQ(identifiersText(ran.left), r.left);
    }
}

} // namespace

// The identifiers decide which way the search goes, and the title counts only when there are none.
// Marvel ids are asked first, one request each; the other identifiers follow in a single request,
// and only if no Marvel id was found.
TEST_F(ComicAndEncyclopediaAdapters, MarvelListsByIdsThenIdentifiersElseByName)
{
    serveMarvel();
    // In the row with id 999, comics/999 finds nothing, so the ISBN is asked and brings 2001 and
    // 2002; afterwards only the ISBN is left in the request. In the row with 01001 and 1001 the
    // texts differ, so both are asked, but both answers hold record 1001, which is kept once.
    const std::vector<Row> rows = {
        {"a buyable-book search has no entity: nothing asked, the id stays",
         requestOf(T::buyableBook, "Night Harbor", {id("marvel_id", "1001")}), {}, {}, {"marvel_id=1001"}},
        {"a book search by title asks for comics", requestOf(T::bookMetadata, "Night Harbor & Co"),
         {"GET /v1/public/comics?title=Night Harbor & Co"}, {"2001", "2002"}, {}},
        {"an author search by name asks for creators by the start of their names", requestOf(T::authorMetadata, "Ann Quill"),
         {"GET /v1/public/creators?nameStartsWith=Ann Quill"}, {"71"}, {}},
        {"a collection search asks for series", requestOf(T::collectionMetadata, "Night Harbor"),
         {"GET /v1/public/series?title=Night Harbor"}, {"501"}, {}},
        {"an empty title sets no filter: nothing asked", requestOf(T::bookMetadata, ""), {}, {}, {}},
        {"no identifier and no title: nothing asked", requestOf(T::bookMetadata, nullptr), {}, {}, {}},
        {"a Marvel id found stops: the ISBN is neither asked nor taken out",
         requestOf(T::bookMetadata, "Night Harbor", {id("isbn", "9780306406157"), id("marvel_id", "1001")}),
         {"GET /v1/public/comics/1001"}, {"1001"}, {"isbn=9780306406157"}},
        {"a Marvel id not found: one search by the other identifiers",
         requestOf(T::bookMetadata, "Night Harbor", {id("isbn", "9780306406157"), id("marvel_id", "999")}),
         {"GET /v1/public/comics/999", "GET /v1/public/comics?isbn=9780306406157"}, {"2001", "2002"}, {"isbn=9780306406157"}},
        {"every Marvel id, the last first, in any letter case; each taken out",
         requestOf(T::bookMetadata, nullptr, {id("marvel_id", "1001"), id("isbn", "9780306406157"), id("MARVEL_ID", "1002")}),
         {"GET /v1/public/comics/1002", "GET /v1/public/comics/1001"}, {"1002", "1001"}, {"isbn=9780306406157"}},
        {"an id found twice is listed once",
         requestOf(T::bookMetadata, nullptr, {id("marvel_id", "1001"), id("marvel_id", "01001")}),
         {"GET /v1/public/comics/01001", "GET /v1/public/comics/1001"}, {"1001"}, {}},
        {"an ISBN and a Diamond code go in one request",
         requestOf(T::bookMetadata, nullptr, {id("isbn", "9780306406157"), id("diamond_code", "JUN190834")}),
         {"GET /v1/public/comics?isbn=9780306406157&diamondCode=JUN190834"}, {"2001", "2002"},
         {"isbn=9780306406157", "diamond_code=JUN190834"}},
        {"identifiers of other kinds only: nothing asked, no title search",
         requestOf(T::bookMetadata, "Night Harbor", {id("google", "zyTCAlFPjgYC")}), {}, {}, {"google=zyTCAlFPjgYC"}},
        {"a collection search takes no ISBN: nothing asked",
         requestOf(T::collectionMetadata, "Night Harbor", {id("isbn", "9780306406157")}), {}, {}, {"isbn=9780306406157"}},
    };
    // Zero fits because no request has reached this test's server yet. check then carries the
    // count from row to row through the reference.
    qsizetype seen = 0;
    check(rows, A::listItemsByMarvel, [this] { return sessionAt(kMarvel); }, mServices.server(kMarvel), seen);
}

TEST_F(ComicAndEncyclopediaAdapters, MarvelPicturesAreTheComicsFullSizeImages)
{
    serveMarvel();
    // The widths tell the pictures apart: 2001a.png is 300 wide, 2001b.png 200 and 2002a.png 5, so
    // the list proves the order as well as the count. The records are expected to be empty even
    // where comics were found, because this adapter hands back pictures only.
    const std::vector<Row> rows = {
        {"every image of every comic, in order, whatever its size; the placeholder is none",
         requestOf(T::bookCover, "Night Harbor"),
         {"GET /v1/public/comics?title=Night Harbor", "GET /img/2001a.png", "GET /img/2001b.png", "GET /img/2002a.png"}, {}, {},
         {300, 200, 5}},
        {"a Marvel id's comic, the id taken out", requestOf(T::bookCover, nullptr, {id("marvel_id", "1001")}),
         {"GET /v1/public/comics/1001", "GET /img/1001a.png"}, {}, {}, {40}},
        {"creators bring no picture", requestOf(T::authorImage, "Ann Quill"),
         {"GET /v1/public/creators?nameStartsWith=Ann Quill"}, {}, {}},
        {"series bring no picture", requestOf(T::collectionImage, "Night Harbor"), {"GET /v1/public/series?title=Night Harbor"}, {}, {}},
    };
    qsizetype seen = 0;
    check(rows, A::searchImageByMarvel, [this] { return sessionAt(kMarvel); }, mServices.server(kMarvel), seen);
}

// Each search here has two stages: all list requests go out first, then one detail request per
// distinct record, in the order of the records. The names show which stage a record comes from, as
// a detailed one ends in "in detail".
TEST_F(ComicAndEncyclopediaAdapters, ComicVineDetailsEachNewRecord)
{
    serveComicVine(/*failingDetail*/ 0);
    const QString detail1 = QStringLiteral("GET /api/issue/4000-1/");
    const QString detail2 = QStringLiteral("GET /api/issue/4000-2/");
    const QString detail3 = QStringLiteral("GET /api/issue/4000-3/");
    // With ids 1 and 2 the requests are id:2, id:1, then detail 2 and detail 1, so no detail is
    // asked before the last list request. A search by name asks for up to 50 entries, one by id
    // for 10. Unlike Marvel, an ISBN is never sent here, and its presence alone still rules out
    // the search by name.
    const std::vector<Row> rows = {
        {"a buyable-book search has no entity: nothing asked, the id stays",
         requestOf(T::buyableBook, "Moon", {id("comicvine_id", "1")}), {}, {}, {"comicvine_id=1"}},
        {"no identifier and no title: nothing asked", requestOf(T::bookMetadata, nullptr), {}, {}, {}},
        {"by name: a detail request per new record, none for the one listed twice; an issue whose detail the service does "
         "not know stays as listed",
         requestOf(T::bookMetadata, "Moon & Sun"),
         {"GET /api/issues/?filter=name:Moon & Sun&limit=50", detail1, detail2, detail3},
         {"Moon Knight #1 in detail", "Moon Knight #2 in detail", "Moon Knight #3"}, {}},
        {"an author search asks for people", requestOf(T::authorMetadata, "Ann Quill"),
         {"GET /api/people/?filter=name:Ann Quill&limit=50", "GET /api/person/4040-7/"}, {"Ann Quill"}, {}},
        {"a collection search asks for volumes", requestOf(T::collectionMetadata, "Moon Knight"),
         {"GET /api/volumes/?filter=name:Moon Knight&limit=50", "GET /api/volume/4050-9/"}, {"Moon Knight"}, {}},
        {"every Comic Vine id, the last first, in any letter case; each taken out, the others kept",
         requestOf(T::bookMetadata, "Moon", {id("comicvine_id", "1"), id("isbn", "9780306406157"), id("COMICVINE_ID", "2")}),
         {"GET /api/issues/?filter=id:2&limit=10", "GET /api/issues/?filter=id:1&limit=10", detail2, detail1},
         {"Moon Knight #2 in detail", "Moon Knight #1 in detail"}, {"isbn=9780306406157"}},
        {"an id not found is taken out all the same", requestOf(T::bookMetadata, nullptr, {id("comicvine_id", "404")}),
         {"GET /api/issues/?filter=id:404&limit=10"}, {}, {}},
        {"identifiers of other kinds only: nothing asked, no name search",
         requestOf(T::bookMetadata, "Moon", {id("isbn", "9780306406157")}), {}, {}, {"isbn=9780306406157"}},
        {"an empty name: nothing asked", requestOf(T::bookMetadata, ""), {}, {}, {}},
    };
    qsizetype seen = 0;
    check(rows, A::searchMetaByComicVine, [this] { return sessionAt(kComicVine); }, mServices.server(kComicVine), seen);
}

TEST_F(ComicAndEncyclopediaAdapters, ComicVineKeepsTheListedRecordWhenItsDetailFails)
{
    // Only issue 2 fails. Issue 1 before it and the request for issue 3 after it must be
    // unaffected, so one failure may not end the loop over the records.
    serveComicVine(/*failingDetail*/ 2);
    const Ran ran = run(A::searchMetaByComicVine, requestOf(T::bookMetadata, "Moon"), sessionAt(kComicVine));
    // The extra parentheses keep the commas inside the braces from being read as separate
    // arguments of the macro.
    EXPECT_EQ(recordsText(ran.records), (QStringList{"Moon Knight #1 in detail", "Moon Knight #2", "Moon Knight #3"}));
}

TEST_F(ComicAndEncyclopediaAdapters, ComicVineNameSearchThatTimesOutFindsNothing)
{
    serveComicVine(0, /*slowSearchMs*/ 4000);
    RemoteSearchRequest request = requestOf(T::bookMetadata, "Moon");
    request.timeout = 1;
    const Ran ran = run(A::searchMetaByComicVine, request, sessionAt(kComicVine));
    // The run also has to end normally: an exception from the adapter would come out of run and
    // fail the test before this line.
    EXPECT_TRUE(ran.records.isEmpty());
    EXPECT_EQ(sentBy(mServices.server(kComicVine)), QStringList{"GET /api/issues/?filter=name:Moon&limit=50"}) << "no detail asked";
}

TEST_F(ComicAndEncyclopediaAdapters, ComicVinePicturesAreEachRecordsLargestImage)
{
    serveComicVine();
    // The pictures come from the listed records, so no detail request appears. Repeats are not
    // merged as they are in the metadata search: 1.png is asked twice and gives two pictures of
    // width 120, with the 4 wide one between them.
    const std::vector<Row> rows = {
        {"a cover search: each listed issue's picture once asked, whatever its size; one without an image asks nothing",
         requestOf(T::bookCover, "Moon"),
         {"GET /api/issues/?filter=name:Moon&limit=50", "GET /img/1.png", "GET /img/2.png", "GET /img/1.png"}, {}, {},
         {120, 4, 120}},
        {"an author picture is a person's", requestOf(T::authorImage, "Ann Quill"),
         {"GET /api/people/?filter=name:Ann Quill&limit=50", "GET /img/7.png"}, {}, {}, {70}},
        {"a collection picture is a volume's", requestOf(T::collectionImage, "Moon Knight"),
         {"GET /api/volumes/?filter=name:Moon Knight&limit=50", "GET /img/9.png"}, {}, {}, {90}},
        {"by Comic Vine id, taken out", requestOf(T::bookCover, nullptr, {id("comicvine_id", "2"), id("isbn", "9780306406157")}),
         {"GET /api/issues/?filter=id:2&limit=10", "GET /img/2.png"}, {}, {"isbn=9780306406157"}, {4}},
    };
    qsizetype seen = 0;
    check(rows, A::searchImageByComicVine, [this] { return sessionAt(kComicVine); }, mServices.server(kComicVine), seen);
}

TEST_F(ComicAndEncyclopediaAdapters, EncyclopediaAsksTheLanguageThenEnglish)
{
    StandInServer& wiki = mServices.encyclopedia();
    // The handler takes its own copy, because the server belongs to the fixture and outlives this
    // local.
    const QByteArray base = wiki.url(QString()).toUtf8();
    // Pages with pictures in German and English, in French a page without
    // one; in English "Two Pictures" has three thumbnails, the second gone
    // from its host.
    wiki.handler([=](const StandInServer::Request& r) -> std::optional<Answer> {
        // Titles arrive percent-encoded, a space as %20, while the comparisons below use plain
        // text such as "Two Pictures".
        const QByteArray target = QByteArray::fromPercentEncoding(r.target);
        if (target.startsWith("/pic/de.png"))
            return pictureAnswer(350);
        if (target.startsWith("/pic/en.png"))
            return pictureAnswer(360);
        if (target.startsWith("/pic/tiny.png"))
            return pictureAnswer(3);
        // Must stay after the three known pictures, as it answers every other picture path,
        // gone.png among them, with 404.
        if (target.startsWith("/pic/"))
            return Answer::withStatus(404);
        const bool german = target.startsWith("/de/");
        const bool english = target.startsWith("/en/");
        // The two special titles are tested before the languages. Further down, the German and
        // English answers would give them an ordinary page with one picture.
        if (target.contains("titles=Two Pictures"))
            return english ? encyclopediaPages(base, {"en.png", "gone.png", "tiny.png"}) : encyclopediaWithoutPage();
        if (target.contains("titles=Nobody"))
            return encyclopediaWithoutPage();
        if (german)
            return encyclopediaPages(base, {"de.png"});
        if (english)
            return encyclopediaPages(base, {"en.png"});
        // Reached by any other language, as in the French row, whose page exists but has no image.
        return encyclopediaPageWithoutImage();
    });
    const auto asked = [](const char* language, int size, const char* title) {
        return QStringLiteral("GET /%1/w/api.php?action=query&prop=pageimages&pithumbsize=%2&titles=%3&format=json&utf8=")
            .arg(QLatin1String(language))
            .arg(size)
            .arg(QString::fromUtf8(title));
    };
    // The size is checked in the request, not in the picture: de.png is always 350 wide, so the
    // collection row asks for 600 and still gets 350. Both "de-DE" and "de_DE" are cut to "de".
    // "EN-GB" becomes "EN", sent in capitals yet treated as English, so one request is enough.
    const std::vector<Row> rows = {
        {"an author's picture: 350 px, in the primary language of a language with a region", requestOf(T::authorImage, "Ann Writer", {}, "de-DE"),
         {asked("de", 350, "Ann Writer"), "GET /pic/de.png"}, {}, {}, {350}},
        {"a collection's picture: 600 px", requestOf(T::collectionImage, "Night Harbor", {}, "de_DE"),
         {asked("de", 600, "Night Harbor"), "GET /pic/de.png"}, {}, {}, {350}},
        {"no page image in French: then in English", requestOf(T::authorImage, "Ann Writer", {}, "fr"),
         {asked("fr", 350, "Ann Writer"), asked("en", 350, "Ann Writer"), "GET /pic/en.png"}, {}, {}, {360}},
        {"no page in German nor in English: two requests, nothing", requestOf(T::authorImage, "Nobody", {}, "de"),
         {asked("de", 350, "Nobody"), asked("en", 350, "Nobody")}, {}, {}},
        {"nothing in English: no second request", requestOf(T::authorImage, "Nobody", {}, "en"), {asked("en", 350, "Nobody")}, {}, {}},
        {"English in capitals: no second request", requestOf(T::authorImage, "Nobody", {}, "EN-GB"),
         {asked("EN", 350, "Nobody")}, {}, {}},
        {"a code the encyclopedia has no site for asks in English", requestOf(T::authorImage, "Nobody", {}, "deu"),
         {asked("en", 350, "Nobody")}, {}, {}},
        {"a picture per thumbnail that downloads, in order, however small",
         requestOf(T::authorImage, "Two Pictures", {}, "en"),
         {asked("en", 350, "Two Pictures"), "GET /pic/en.png", "GET /pic/gone.png", "GET /pic/tiny.png"}, {}, {}, {360, 3}},
        {"no title: nothing asked", requestOf(T::authorImage, nullptr, {}, "de"), {}, {}, {}},
    };
    qsizetype seen = 0;
    // The encyclopedia is searched with a default-constructed session, unlike the two comic
    // services.
    check(rows, A::searchImageByWikipedia, [] { return RemoteSearchSession(); }, wiki, seen);
    for (const StandInServer::Request& r : wiki.requests()) {
        // The picture downloads are left out; only the requests to the query interface are held to
        // this header.
        if (r.target.contains("api.php"))
            EXPECT_EQ(r.header("User-Agent"), ZNTWikiMediaLib::ZNTWikiMediaSession::applicationUserAgent().toUtf8());
    }
    // The loop above compares the header with the same function that supplies the text, so it
    // would accept any value. This line pins down how the text begins.
    EXPECT_TRUE(ZNTWikiMediaLib::ZNTWikiMediaSession::applicationUserAgent().startsWith(QStringLiteral("FolvaneApp -")));
}
