// The comic services to books: Comic Vine issues and Marvel comics.
#include "ConversionTestSupport.h"

#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/marvel/ZNTMarvelComic.h"

using namespace ZNTEBookLib;

namespace {

// The id and the name are fixed, so an issue made with no elements still gives a title and one
// identifier.
ZNTEBookRef comicVineBook(const QByteArray& elements)
{
    return converted(ZNTComicVineLib::ZNTComicVineQueryResultsItem::fromElement<ZNTComicVineLib::ZNTComicVineIssue>(
        rootOf("<issue><id>23841</id><name>The Macabre Moon Knight</name>" + elements + "</issue>")));
}

ZNTEBookRef marvelBook(const QByteArray& members)
{
    // The comma before the members is added here, and only when there are some, so callers pass
    // them without a leading comma; marvelSeries expects the opposite.
    return converted(jsonRecord<ZNTMarvelLib::ZNTMarvelComic>(
        R"({"id":123,"title":"Tide Table (2021) #4")" + (members.isEmpty() ? QByteArray() : "," + members) + "}"));
}

// Builds one credit list with ids counted up from 1: person_credits, person and the names A, B
// give two person elements with the ids 1 and 2. The names go in unescaped, so they must not
// contain XML markup.
QByteArray credits(const char* list, const char* entry, const QList<const char*>& names)
{
    QByteArray xml = QByteArray("<") + list + ">";
    int id = 1;
    for (const char* name : names)
        xml += QByteArray("<") + entry + "><id>" + QByteArray::number(id++) + "</id><name>" + name + "</name></" + entry + ">";
    return xml + "</" + list + ">";
}

} // namespace

TEST(ComicVineConversion, SetsTheIssuesProperties)
{
    // The issue has its own name and that of its volume. The first must become the title, the
    // second the collection, and the issue number the place in it.
    const ZNTEBookRef book = comicVineBook(
        "<cover_date>1980-11-01</cover_date><deck>Origin retold.</deck><description><![CDATA[<p>Marc dies &amp; returns.</p>]]></description>"
        "<issue_number>1</issue_number><site_detail_url>https://comicvine.example/4000-23841/</site_detail_url>"
        "<publisher><id>31</id><name>Marvel</name></publisher><volume><id>2127</id><name>Moon Knight</name></volume>"
        + credits("person_credits", "person", {"Doug Moench", "Bill Sienkiewicz"}) + credits("character_credits", "character", {"A", "B"})
        + credits("story_arc_credits", "story_arc", {"S"}));
    EXPECT_EQ(book->title(), QStringLiteral("The Macabre Moon Knight"));
    EXPECT_EQ(book->authors(), QStringList({"Doug Moench", "Bill Sienkiewicz"}));
    EXPECT_EQ(book->publisher(), QStringLiteral("Marvel"));
    EXPECT_EQ(dateText(*book), QStringLiteral("1980-11-01"));
    EXPECT_EQ(identifierTexts(*book), QStringList{"ComicVine ID|23841"});
    // The synopsis puts the deck, the description, the characters and the story arcs each on a
    // line of its own, in that order. No space follows the colon of a label.
    EXPECT_EQ(book->synopsis(), QStringLiteral("Origin retold.\nMarc dies & returns.\nCharacters:A, B\nStory Arcs:S"));
    EXPECT_EQ(book->location(), QStringLiteral("https://comicvine.example/4000-23841/"));
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Moon Knight"));
    EXPECT_EQ(book->indexInOwnerCollection(), 1);
    EXPECT_EQ(book->type(), QString());
    // No language is set for Comic Vine, unlike Marvel, whose books are expected to be "en".
    EXPECT_EQ(book->language(), QString());
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("COMICVINE"));
}

TEST(ComicVineConversion, SynopsisLines)
{
    struct Row {
        const char* why;
        QByteArray elements;
        const char* synopsis;
    };
    // Parts that are missing leave no empty line behind: story arcs without anything before them
    // start the synopsis at once.
    const Row rows[] = {
        {"nothing at all", "", ""},
        {"story arcs without characters", credits("story_arc_credits", "story_arc", {"S", "T"}), "Story Arcs:S, T"},
        {"a description alone", "<description>x</description>", "x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = comicVineBook(r.elements);
        EXPECT_EQ(book->synopsis(), QString::fromLatin1(r.synopsis));
        EXPECT_EQ(dateText(*book), QStringLiteral("none"));
    }
}

TEST(MarvelConversion, SetsTheComicsProperties)
{
    // The series line uses the raw string delimiter j because its text has a closing parenthesis
    // right before a quote, in "Tide Table (2021)", which would end a plain raw string too early.
    const ZNTEBookRef book = marvelBook(
        R"("issueNumber":4,"format":"Comic","pageCount":28,"description":"<p>Tides</p> &amp; moons",)"
        R"("variantDescription":"Variant B","isbn":"978-1-302-00000-1","upc":"75960609999900411","diamondCode":"JAN210001",)"
        R"j("series":{"resourceURI":"http://catalogue.example/v1/public/series/600","name":"Tide Table (2021)"},)j"
        R"("dates":[{"type":"focDate","date":"2021-04-01T00:00:00-0400"},{"type":"onsaleDate","date":"2021-05-12T00:00:00-0400"}],)"
        R"("creators":{"returned":2,"items":[{"name":"Ann Lee","role":"writer"},{"name":"n/a"},{"name":"Bo Marr","role":"artist"}]},)"
        R"("characters":{"returned":2,"items":[{"name":"Tide"},{"name":"Moon"}]},)"
        R"("urls":[{"type":"detail","url":"https://marvel.example/comics/123"},{"type":"reader","url":"https://read.example/123"}])");
    EXPECT_EQ(book->title(), QStringLiteral("Tide Table (2021) #4"));
    // The name "n/a" is dropped. The "returned" count of 2 does not cut the list, since Bo Marr is
    // the third item and is still taken.
    EXPECT_EQ(book->authors(), QStringList({"Ann Lee", "Bo Marr"}));
    EXPECT_EQ(book->publisher(), QStringLiteral("Marvel"));
    // The date is chosen by its type, as the other one stands first in the list. Midnight at -0400
    // is still 11 May further west, so a change to local time could shift the day.
    EXPECT_EQ(dateText(*book), QStringLiteral("2021-05-12")) << "the on-sale day as written";
    // The comic's own id leads the list. The ISBN loses its hyphens, while the two trade codes
    // keep their values as given.
    EXPECT_EQ(identifierTexts(*book),
              QStringList({"Marvel ID|123", "ISBN|9781302000001", "upc|75960609999900411", "diamond_code|JAN210001"}));
    EXPECT_EQ(book->language(), QStringLiteral("en"));
    EXPECT_EQ(book->synopsis(), QStringLiteral("Tides & moons\nVariant B\nCharacters:Tide, Moon"));
    // The link of type "detail" is taken and the one of type "reader" is not.
    EXPECT_EQ(book->location(), QStringLiteral("https://marvel.example/comics/123"));
    EXPECT_EQ(book->type(), QStringLiteral("Comic"));
    EXPECT_EQ(book->numberOfPages(), 28);
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Tide Table (2021)"));
    EXPECT_EQ(book->indexInOwnerCollection(), 4);
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("MARVEL"));
}

TEST(MarvelConversion, Gaps)
{
    struct Row {
        const char* why;
        QByteArray members;
        const char* synopsis;
        const char* date;
        const char* location;
    };
    // The first row differs from Comic Vine: the missing description keeps its place, so the
    // synopsis begins with a line break. In the second row the other date must not stand in for
    // the on-sale date.
    const Row rows[] = {
        {"a variant without a description starts with an empty line", R"("variantDescription":"Variant B")", "\nVariant B", "none", ""},
        {"no on-sale date: no date, not the moment of the search", R"("dates":[{"type":"focDate","date":"2021-04-01T00:00:00-0400"}])",
         "", "none", ""},
        {"no urls: no location", R"("urls":[])", "", "none", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = marvelBook(r.members);
        EXPECT_EQ(book->synopsis(), QString::fromLatin1(r.synopsis));
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
        EXPECT_EQ(book->location(), QString::fromLatin1(r.location));
        // An absent ISBN, upc or diamond code adds no identifier, so the comic's own id stands
        // alone.
        EXPECT_EQ(identifierTexts(*book), QStringList{"Marvel ID|123"});
        // The language does not come from the record, which has no member for it here.
        EXPECT_EQ(book->language(), QStringLiteral("en"));
    }
}
