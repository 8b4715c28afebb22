// The OpenLibrary records: picture addresses, search parameters, result
// pages and their paging, search documents and book records.
#include "webservices/openlibrary/ZNTOpenLibraryBook.h"
#include "webservices/openlibrary/ZNTOpenLibraryLib.h"
#include "webservices/openlibrary/ZNTOpenLibraryQueryResult.h"
#include "webservices/openlibrary/ZNTOpenLibrarySearchParams.h"

#include "webservices/catalogue/CatalogueTestSupport.h"

using namespace ZNTOpenLibraryLib;

namespace {

// The address table passes this base explicitly, so its rows depend on no settings; the expected
// column holds just the part after it.
const QString kCovers = QStringLiteral("https://covers.example");

// Flattens pairs to "left=right" texts, so that one comparison checks order, repeats and both
// halves. Each half goes through toString(), so a number and its digits compare alike here.
QStringList pairTexts(const QList<Pair>& pairs)
{
    QStringList out;
    for (const Pair& p : pairs)
        out << p.left.toString() + QLatin1Char('=') + p.right.toString();
    return out;
}

// Parses a literal for the tests below. A none item is reported together with its text, but the
// item is still returned and the calling test runs on, because a fatal assertion cannot be used in
// a function that returns a value.
JsonItem json(const QByteArray& text)
{
    const JsonItem item = JsonItem::parse(text);
    EXPECT_FALSE(item.isNone()) << text.constData();
    return item;
}

} // namespace

// Book and author pictures share one scheme: base, "/b" or "/a", a segment for the kind, then
// value and size letter. Kind 2 with value 0441013597 and size 3 gives /b/isbn/0441013597-L.jpg.
// The author form has segments for fewer kinds, so the same ISBN there leaves the segment empty.
TEST(OpenLibraryPictures, Addresses)
{
    // kind is a plain number so that a row can hold values such as 0 and 9; author picks which of
    // the two functions is called, and an empty expected means that no address is made.
    struct Row { const char* why; qint64 kind; const char* value; qint64 size; bool author; const char* expected; };
    // Sizes 1, 2 and 3 become S, M and L, and the other sizes tried become M. The dots of ".." are
    // encoded although a path may normally carry them bare, since a bare ".." segment would be
    // resolved away and change the path.
    const Row rows[] = {
        {"a cover by ISBN, large", 2, "0441013597", 3, false, "/b/isbn/0441013597-L.jpg"},
        {"small", 1, "12345", 1, false, "/b/oclc/12345-S.jpg"},
        {"medium", 3, "240726", 2, false, "/b/id/240726-M.jpg"},
        {"size 0 is medium", 4, "OL1M", 0, false, "/b/olid/OL1M-M.jpg"},
        {"size 7 is medium", 5, "65-22366", 7, false, "/b/lccn/65-22366-M.jpg"},
        {"GoodReads", 6, "234225", 1, false, "/b/goodreads/234225-S.jpg"},
        {"LibraryThing", 7, "1234", 1, false, "/b/librarything/1234-S.jpg"},
        {"an unknown kind has an empty segment", 9, "x", 1, false, "/b//x-S.jpg"},
        {"no value", 2, "", 1, false, ""},
        {"kind 0", 0, "x", 1, false, ""},
        {"a value is one path segment", 2, "a/b?c#d", 1, false, "/b/isbn/a%2Fb%3Fc%23d-S.jpg"},
        {"a value cannot climb", 2, "..", 1, false, "/b/isbn/%2E%2E-S.jpg"},
        {"a value cannot fill a placeholder", 2, "$size", 1, false, "/b/isbn/%24size-S.jpg"},
        {"an author by OLID", 4, "OL79034A", 3, true, "/a/olid/OL79034A-L.jpg"},
        {"an author by picture id", 3, "6257", 2, true, "/a/id/6257-M.jpg"},
        {"an author by ISBN has no segment", 2, "0441013597", 1, true, "/a//0441013597-S.jpg"},
        {"an author without value", 4, "", 1, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto kind = olibIdentifierTypes(r.kind);
        const QString value = QString::fromUtf8(r.value);
        const QString made = r.author ? pp_authorCoverURL(kind, value, r.size, kCovers) : pp_imageCoverURL(kind, value, r.size, kCovers);
        // The first character of expected is tested because an empty row must compare with an
        // empty string; adding the base first would demand the bare base address instead.
        EXPECT_EQ(made, *r.expected ? kCovers + QString::fromUtf8(r.expected) : QString());
    }
    // With an empty base the result is empty too, not a path without a host such as
    // /b/isbn/1-S.jpg.
    EXPECT_EQ(pp_imageCoverURL(olibIdentifierTypes::isbn, QStringLiteral("1"), 1, QString()), QString()) << "no covers base";
}

TEST(OpenLibraryPictures, TheCoversBaseIsASetting)
{
    // The server comes first because the home is built from it; destruction runs in reverse, so
    // the home goes while the server still exists.
    StandInServer server;
    CatalogueHome home(server);
    EXPECT_EQ(coversAddress(), server.url(QStringLiteral("/covers")));
    EXPECT_EQ(pp_imageCoverURL(olibIdentifierTypes::isbn, QStringLiteral("1"), 3), server.url(QStringLiteral("/covers/b/isbn/1-L.jpg")));
}

// Setters collect fields and query() joins them with & after encoding names and values. A field
// set to an empty text still appears as "title=", whereas one never set is left out.
TEST(OpenLibrarySearchParams, Query)
{
    struct Row { const char* why; std::function<void(ZNTOpenLibrarySearchParams&)> fill; const char* query; };
    // In "Dune & Co=1+%" the blanks turn into + while the literal plus becomes %2B, so the two
    // stay distinct; & becomes %26, = becomes %3D and % becomes %25.
    const Row rows[] = {
        {"nothing set", [](ZNTOpenLibrarySearchParams&) {}, ""},
        {"a blank as +", [](ZNTOpenLibrarySearchParams& p) { p.setAuthor(QStringLiteral("Frank Herbert")); }, "author=Frank+Herbert"},
        {"& and = cannot split the query", [](ZNTOpenLibrarySearchParams& p) { p.setTitle(QStringLiteral("Dune & Co=1+%")); },
         "title=Dune+%26+Co%3D1%2B%25"},
        {"an empty field is sent empty", [](ZNTOpenLibrarySearchParams& p) { p.setTitle(QString()); }, "title="},
        {"in the order they were set",
         [](ZNTOpenLibrarySearchParams& p) {
             // The order is deliberately not alphabetical: a store that sorted its keys would put
             // person before place and fail this row.
             p.setPlace(QStringLiteral("Arrakis"));
             p.setTitle(QStringLiteral("Dune"));
             p.setPerson(QStringLiteral("Paul"));
             p.setSubject(QStringLiteral("sand"));
             p.setPublisher(QStringLiteral("Ace"));
         },
         "place=Arrakis&title=Dune&person=Paul&subject=sand&publisher=Ace"},
        {"any other entry is a field, its name encoded too",
         [](ZNTOpenLibrarySearchParams& p) { p.setValueForKey(QStringLiteral("first_publish_year&x"), 1965); },
         "first_publish_year%26x=1965"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new object for each row, since fields set by one fill would otherwise show up in the
        // next query.
        ZNTOpenLibrarySearchParams parameters;
        r.fill(parameters);
        EXPECT_EQ(parameters.query(), QString::fromUtf8(r.query));
    }
    ZNTOpenLibrarySearchParams parameters;
    parameters.setTitle(QStringLiteral("Dune"));
    EXPECT_EQ(parameters.title(), QStringLiteral("Dune"));
    EXPECT_EQ(parameters.author(), QString());
}

// A page holds 100 hits and the division rounds up: 100 hits make 1 page, 101 make 2, 250 make 3,
// and 0 make none. The total is read from num_found, or from numFound when the first is zero or
// absent.
TEST(OpenLibraryQueryResult, CountsAndPages)
{
    struct Row { const char* why; QByteArray answer; qint64 count; qint64 pages; };
    const Row rows[] = {
        {"0 hits", R"({"num_found":0})", 0, 0},
        {"1 hit", R"({"num_found":1})", 1, 1},
        {"100 hits", R"({"num_found":100})", 100, 1},
        {"101 hits", R"({"num_found":101})", 101, 2},
        {"200 hits", R"({"num_found":200})", 200, 2},
        {"250 hits", R"({"numFound":250})", 250, 3},
        {"num_found 0 gives way to numFound", R"({"num_found":0,"numFound":7})", 7, 1},
        {"neither", R"({"docs":[]})", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTOpenLibraryQueryResult page(json(r.answer));
        EXPECT_EQ(page.count(), r.count);
        EXPECT_EQ(page.pageCount(), r.pages);
    }
}

TEST(OpenLibraryQueryResult, PagesByThePageParameter)
{
    // The search holds two near misses, "Page+One" in the title and per_page=7. Matching "page="
    // anywhere would read 7 as the current page or rewrite per_page when making the address of
    // another page.
    const QString search = QStringLiteral("https://ol.example/search.json?title=Page+One&per_page=7");
    // The index in urls is the page number asked for. For 250 hits it runs from 0 to 4: pages 1 to
    // 3 have addresses, while 0 and 4 lie outside and give an empty text. An empty list skips the
    // address check for that row.
    struct Row { const char* why; qint64 hits; QString used; qint64 current; QList<QString> urls; };
    const Row rows[] = {
        {"the first page", 250, search + "&page=1", 1, {"", search + "&page=1", search + "&page=2", search + "&page=3", ""}},
        {"the third", 250, search + "&page=3", 3, {"", search + "&page=1", search + "&page=2", search + "&page=3", ""}},
        {"without page=: appended", 250, search, 1, {"", search + "&page=1", search + "&page=2", search + "&page=3", ""}},
        {"no used query, hits", 250, QString(), 1, {"", "", ""}},
        {"no used query, no hits", 0, QString(), 0, {"", ""}},
        {"a page that is no number", 250, search + "&page=x", 1, {}},
        {"its leading number", 250, search + "&page=2.9abc", 2, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        JsonItem answer = json("{\"num_found\":" + QByteArray::number(r.hits) + ",\"docs\":[]}");
        // The key is added just for rows that have a request, so a null text stands for an answer
        // without usedQuery rather than one holding an empty value.
        if (!r.used.isNull())
            answer.setValue(QStringLiteral("usedQuery"), r.used);
        const ZNTOpenLibraryQueryResult page(answer);
        // The page number is the leading digits of the parameter: "2.9abc" gives 2. With no usable
        // number it is 1 when there are hits and 0 when there are none.
        EXPECT_EQ(page.currentPage(), r.current);
        for (qsizetype n = 0; n < r.urls.size(); ++n)
            EXPECT_EQ(page.pageUrl(n), r.urls.at(n)) << "page " << n;
    }
    // Built from an address instead of an answer, the result takes its request and current page
    // from that address and has no items.
    const ZNTOpenLibraryQueryResult fromUrl(search + "&page=2");
    EXPECT_EQ(fromUrl.usedQuery(), search + "&page=2");
    EXPECT_EQ(fromUrl.currentPage(), 2);
    EXPECT_TRUE(fromUrl.items().isEmpty());
}

// Elements of docs that are not objects are dropped and the rest close up, so three elements with
// 42 in the middle give two items and OL2W moves to index 1. num_found plays no part in the number
// of items.
TEST(OpenLibraryQueryResult, ItemsAreTheObjectsOfDocs)
{
    const ZNTOpenLibraryQueryResult page(json(R"({"num_found":3,"docs":[{"key":"/works/OL1W"},42,{"key":"/works/OL2W"}]})"));
    const auto items = page.items();
    // Fatal, because items.at(1) below would be out of range with fewer items.
    ASSERT_EQ(items.size(), 2);
    const auto second = std::dynamic_pointer_cast<ZNTOpenLibraryQueryResultItem>(items.at(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->key(), QStringLiteral("/works/OL2W"));
    // A missing docs and a docs that is an object both give an empty list, even though the answer
    // claims three hits.
    EXPECT_TRUE(ZNTOpenLibraryQueryResult(json(R"({"num_found":3})")).items().isEmpty());
    EXPECT_TRUE(ZNTOpenLibraryQueryResult(json(R"({"num_found":3,"docs":{"a":{}}})")).items().isEmpty());
}

TEST(OpenLibrarySearchDocument, Fields)
{
    // The adjacent raw strings join into one JSON object. Several members have an unexpected shape
    // on purpose: a number among the publishers, a plain text for contributor, an object inside
    // place, and empty lists for time and lccn.
    const ZNTOpenLibraryQueryResultItem document(json(
        R"({"key":"/works/OL893415W","title":"Dune","subtitle":"<i>Deluxe</i>","has_fulltext":true,"cover_i":240726,)"
        R"("author_name":["Frank Herbert"],"author_key":["OL79034A"],"public_scan_b":false,"edition_count":120,)"
        R"("first_publish_year":1965,"subject":["Fiction","Arrakis"],"language":["eng","fre"],"publisher":["Ace",7],)"
        R"("type":"work","contributor":"Someone","ebook_count_i":3,"publish_place":["New York"],"person":["Paul"],)"
        R"("cover_edition_key":"OL26242482M","place":["Arrakis",{"x":1},"Caladan"],"time":[],)"
        R"("publish_year":[1999,1987,2003,1987],"edition_key":["OL1M","OL2M"],)"
        R"("isbn":["a","b"],"oclc":["c"],"lccn":[],"id_goodreads":["g"],"id_librarything":["l"]})"));
    EXPECT_EQ(document.subTitle(), QStringLiteral("<i>Deluxe</i>")) << "markup as sent";
    EXPECT_TRUE(document.hasFullText());
    EXPECT_EQ(document.coverID(), QStringLiteral("240726")) << "a number as its digits";
    EXPECT_EQ(document.numberOfEditions(), 120);
    EXPECT_EQ(document.firstYearOfPubblication(), 1965);
    EXPECT_EQ(document.publishers(), (QStringList{QStringLiteral("Ace"), QStringLiteral("7")}));
    EXPECT_EQ(document.contributors(), QStringList()) << "a single text is no list";
    EXPECT_EQ(document.places(), QStringList{QStringLiteral("Arrakis")}) << "the walk stops at an element that is no text";
    // Sorted ascending with repeats kept: 1999, 1987, 2003, 1987 comes back as 1987, 1987, 1999,
    // 2003.
    EXPECT_EQ(document.yearsOfPubblication(), (QList<qint64>{1987, 1987, 1999, 2003}));
    EXPECT_EQ(document.coverEditionID(), QStringLiteral("OL26242482M"));
    // The kinds come in a fixed order, not in that of the JSON, where isbn stands before oclc.
    // Each value makes its own pair, and the empty lccn list adds none.
    EXPECT_EQ(pairTexts(document.identifiers()),
              (QStringList{QStringLiteral("oclc=c"), QStringLiteral("isbn=a"), QStringLiteral("isbn=b"),
                           QStringLiteral("id_goodreads=g"), QStringLiteral("id_librarything=l")}));
    EXPECT_EQ(document.isbnIDs(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    const QStringList lines = document.objectDescription().split(QLatin1Char('\n'));
    // 21 labelled lines, as in the empty document below, plus one for each of the five
    // identifiers. Those follow "Other IDs:" at index 11 and fill 12 to 16, which pushes the ebook
    // count to 17.
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines.at(7), QStringLiteral("Full Text:TRUE"));
    EXPECT_EQ(lines.at(11), QStringLiteral("Other IDs:"));
    EXPECT_EQ(lines.at(12), QStringLiteral("\toclc:c"));
    EXPECT_EQ(lines.at(16), QStringLiteral("\tid_librarything:l"));
    EXPECT_EQ(lines.at(17), QStringLiteral("EBooks Count:3"));
}

// Each label is printed even when its value is missing: texts and lists end after the colon, flags
// read FALSE and numbers 0. The lines are joined without a trailing newline, so label text and
// order are both fixed by this comparison.
TEST(OpenLibrarySearchDocument, AnEmptyDocument)
{
    const ZNTOpenLibraryQueryResultItem empty(Dictionary::create());
    const QStringList expected = {
        "Title:", "SubTitle:", "Item Key:", "Cover ID:", "Authors:", "Authors Picture ID:", "Contributors:",
        "Full Text:FALSE", "Public Scan:FALSE", "Editions Count:0", "Editions OLID:", "Other IDs:", "EBooks Count:0",
        "Publishers:", "First Year Of Pubblication:0", "Places of Pubblication:", "Languages:", "Type:", "Places:",
        "Persons:", "Times:",
    };
    EXPECT_EQ(empty.objectDescription(), expected.join(QLatin1Char('\n')));
    EXPECT_TRUE(empty.authors().isEmpty());
    EXPECT_TRUE(empty.identifiers().isEmpty());
    EXPECT_TRUE(empty.yearsOfPubblication().isEmpty());
}

// Only the key counts: rows with titles A and B are equal when their keys match apart from case.
// Two records that both lack a key are equal as well. The same rows are run on search documents
// and on books, which must agree.
TEST(OpenLibrarySearchDocument, EqualByKeyWhateverItsCase)
{
    struct Row { const char* why; QByteArray a; QByteArray b; bool equal; };
    const Row rows[] = {
        {"keys differing by case", R"({"key":"/works/OL1W","title":"A"})", R"({"key":"/WORKS/ol1w","title":"B"})", true},
        {"both without key", R"({"title":"A"})", R"({"title":"B"})", true},
        {"different keys", R"({"key":"/works/OL1W"})", R"({"key":"/works/OL2W"})", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTOpenLibraryQueryResultItem a(json(r.a));
        const ZNTOpenLibraryQueryResultItem b(json(r.b));
        EXPECT_EQ(a.equal(&b), r.equal);
        const ZNTOpenLibraryBook bookA(json(r.a));
        const ZNTOpenLibraryBook bookB(json(r.b));
        EXPECT_EQ(bookA.equal(&bookB), r.equal);
    }
}

TEST(OpenLibrarySearchDocument, PicturesFromTheConfiguredCoversBase)
{
    StandInServer server;
    // Whatever path is asked for gets the same 20 by 30 JPEG, so the sizes below show merely that
    // a picture arrived; the list of targets at the end shows that the right one was requested.
    server.fallback(jpegAnswer(20, 30));
    CatalogueHome home(server);
    const ZNTOpenLibraryQueryResultItem document(json(R"({"cover_i":240726,"cover_edition_key":"OL2M"})"));
    const ZNTOpenLibraryQueryResultItem bare(json(R"({"title":"no cover"})"));
    EXPECT_EQ(onWorker([&] { return document.cover(0); }).size(), QSize(20, 30));
    EXPECT_EQ(onWorker([&] { return document.coverEdition(1); }).size(), QSize(20, 30));
    EXPECT_EQ(onWorker([&] { return document.authorImage(QStringLiteral("OL79034A"), 3); }).size(), QSize(20, 30));
    EXPECT_TRUE(onWorker([&] { return bare.cover(2); }).isNull());
    EXPECT_TRUE(onWorker([&] { return bare.coverEdition(2); }).isNull());
    EXPECT_TRUE(onWorker([&] { return document.authorImage(QString(), 2); }).isNull());
    // Six calls leave three requests. The cover goes by picture id, the edition cover and the
    // author by OLID; the calls on the bare document and with an empty author id return null
    // images without reaching the server.
    EXPECT_EQ(server.targets(), (QList<QByteArray>{"/covers/b/id/240726-M.jpg", "/covers/b/olid/OL2M-S.jpg",
                                                   "/covers/a/olid/OL79034A-L.jpg"}))
        << "size 0 asks for medium; nothing to ask for sends nothing";
}

TEST(OpenLibraryBook, Fields)
{
    // The second author has no name and the third no URL, one publisher is a plain text, lccn is a
    // text instead of a list, and the cover has the medium size alone; the checks below depend on
    // these gaps.
    const ZNTOpenLibraryBook book(json(
        R"({"key":"/books/OL1M","title":"Dune","subtitle":"x","url":"https://ol.example/books/OL1M/Dune",)"
        R"("publish_date":"June 1965","number_of_pages":412,"weight":"1 pound",)"
        R"("cover":{"medium":"https://c.example/m.jpg"},)"
        R"("authors":[{"name":"Frank Herbert","url":"https://a/1"},{"url":"https://a/2"},{"name":"Brian Herbert"}],)"
        R"("publishers":[{"name":"Chilton"},"Ace"],"subjects":[{"name":"Fiction"}],)"
        R"("excerpts":[{"text":"<p>A beginning</p>"}],)"
        R"("identifiers":{"isbn_10":["0441013597","0801950775"],"lccn":"65-22366","openlibrary":["OL1M"]},)"
        R"("links":[{"title":"One","url":"https://l/1"},{"url":"https://l/2"},{"title":"Three","url":"https://l/3"}]})"));
    EXPECT_EQ(book.pubblicationDate(), QStringLiteral("June 1965"));
    EXPECT_EQ(book.numberOfPages(), 412);
    // Names and URLs are gathered separately, each skipping authors that lack it, so an index in
    // one list need not mean the same author in the other.
    EXPECT_EQ(book.authors(), (QStringList{QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")}));
    EXPECT_EQ(book.authorsURLs(), (QStringList{QStringLiteral("https://a/1"), QStringLiteral("https://a/2")}));
    // A book's publishers are objects with a name, so the bare "Ace" is skipped; a search
    // document, by contrast, takes its publishers as plain texts.
    EXPECT_EQ(book.publishers(), QStringList{QStringLiteral("Chilton")});
    EXPECT_EQ(book.genres(), QStringList{QStringLiteral("Fiction")});
    EXPECT_EQ(book.description(), QStringList{QStringLiteral("<p>A beginning</p>")}) << "markup as sent";
    EXPECT_EQ(pairTexts(book.identifiers()), (QStringList{QStringLiteral("isbn_10=0441013597"), QStringLiteral("isbn_10=0801950775"),
                                                          QStringLiteral("openlibrary=OL1M")}))
        << "in the object's order; a member that is no list gives nothing";
    // Size 0 does not fall back to medium here, unlike in the built picture addresses: a book
    // returns just the address stored for the exact size.
    for (const qint64 size : {0, 1, 3, 4})
        EXPECT_EQ(book.coverUrl(size), QString()) << size;
    EXPECT_EQ(book.coverUrl(2), QStringLiteral("https://c.example/m.jpg"));
    EXPECT_TRUE(book.thumbnail().isNull()) << "no small cover, nothing fetched";

    const auto links = book.availableLinks();
    ASSERT_EQ(links.size(), 2) << "paired by position: the third URL has no title left";
    EXPECT_EQ(links.at(0)->toString(), QStringLiteral("https://l/1"));
    EXPECT_EQ(links.at(0)->label(), QStringLiteral("One"));
    EXPECT_EQ(links.at(0)->dataType(), QStringLiteral("urlType"));
    EXPECT_EQ(links.at(1)->toString(), QStringLiteral("https://l/2"));
    EXPECT_EQ(links.at(1)->label(), QStringLiteral("Three"));

    const QStringList lines = book.objectDescription().split(QLatin1Char('\n'));
    // 13 fixed lines plus three identifiers, two for isbn_10 and one for openlibrary. They start
    // at index 13 with neither the heading nor the tab that a search document gives them.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines.at(5), QStringLiteral("Medium Cover URL:https://c.example/m.jpg"));
    EXPECT_EQ(lines.at(12), QStringLiteral("Authors URL:https://a/1,https://a/2"));
    EXPECT_EQ(lines.at(13), QStringLiteral("isbn_10:0441013597"));
}

// The 13 labels appear without values, and pages read 0. Identifiers have no label of their own,
// so nothing marks their absence.
TEST(OpenLibraryBook, AnEmptyBook)
{
    const ZNTOpenLibraryBook empty(Dictionary::create());
    const QStringList expected = {
        "Title:", "Subtitle:", "Item Key:", "URL:", "Small Cover URL:", "Medium Cover URL:", "Large Cover URL:",
        "Publishers:", "Pubblication Date:", "Pages:0", "Weight:", "Authors:", "Authors URL:",
    };
    EXPECT_EQ(empty.objectDescription(), expected.join(QLatin1Char('\n')));
    EXPECT_TRUE(empty.availableLinks().isEmpty());
    EXPECT_TRUE(empty.identifiers().isEmpty());
}

// A book's pictures are fetched from the full address in its record, so no home with a covers base
// is set up.
TEST(OpenLibraryBook, CoverPicturesAsStored)
{
    StandInServer server;
    server.route("GET", "/s.jpg", jpegAnswer(7, 8));
    const ZNTOpenLibraryBook book(json("{\"cover\":{\"small\":\"" + server.url(QStringLiteral("/s.jpg")).toUtf8() + "\"}}"));
    EXPECT_EQ(onWorker([&] { return book.thumbnail(); }).size(), QSize(7, 8));
    // The record has no large cover, so the image is null and the small one is not used in its
    // place; the single target below confirms that no second request went out.
    EXPECT_TRUE(onWorker([&] { return book.cover(3); }).isNull());
    EXPECT_EQ(server.targets(), QList<QByteArray>{"/s.jpg"});
}
