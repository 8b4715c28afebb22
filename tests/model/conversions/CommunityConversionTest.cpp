// The reading communities to books: GoodReads books and LibraryThing works.
#include "ConversionTestSupport.h"

#include "webservices/goodreads/ZNTGoodReadsBook.h"
#include "webservices/librarything/ZNTLibraryThingWork.h"

using namespace ZNTEBookLib;

namespace {

// The arguments go into the XML as they are, so a title with & or < would break the element. An
// empty position gives an empty user_position element, not a missing one. The series id is 9 and
// the work id 1 in each result, so two series in one record differ only by title, position and the
// numbered flag.
QByteArray seriesWork(const char* position, const char* title, const char* numbered)
{
    // The first literal is wrapped in a QByteArray because + is not defined for two char pointers;
    // the rest of the chain then appends to it.
    return QByteArray("<series_work><id>1</id><user_position>") + position + "</user_position><series><id>9</id><title>" + title
           + "</title><numbered>" + numbered + "</numbered></series></series_work>";
}

// The id and title are fixed and come before the given elements, so an empty argument still makes
// a book with an id and a title. Tests that look at identifiers or title rely on 234225 and Dune.
std::shared_ptr<ZNTGoodReadsLib::ZNTGoodReadsBook> goodReadsBook(const QByteArray& elements)
{
    return ZNTGoodReadsLib::ZNTGoodReadsBook::create(rootOf("<book><id>234225</id><title>Dune</title>" + elements + "</book>"));
}

// The title comes from here and the id 4711 from libraryThingItem, which also wraps the fields as
// Common Knowledge facts. A field may hold several facts, and their order in the list is the order
// in the XML.
std::shared_ptr<ZNTLibraryThingsLib::ZNTLibraryThingWork> libraryThingWork(
    const QByteArray& elements, const QList<std::pair<QByteArray, QList<QByteArray>>>& fields)
{
    return std::make_shared<ZNTLibraryThingsLib::ZNTLibraryThingWork>(
        libraryThingItem("work", "<title>Salt Roads</title>" + elements, fields));
}

} // namespace

TEST(GoodReadsConversion, SetsTheBooksProperties)
{
    // The ratings count of 11 is chosen against the edge case below: 10 ratings give no rating, 11
    // let the average of 4.25 through. The unnumbered series stands first, so that taking simply
    // the first one would fail the test.
    const ZNTEBookRef book = converted(goodReadsBook(
        "<isbn>0441013597</isbn><isbn13>9780441013593</isbn13><asin>B000FA5ZEG</asin><kindle_asin>B00B7NPRY8</kindle_asin>"
        "<marketplace_id>A1F83G8C2ARO7P</marketplace_id><publication_year>2005</publication_year>"
        "<publication_month>8</publication_month><publication_day>2</publication_day><publisher>Ace Books</publisher>"
        "<language_code>eng</language_code><description><![CDATA[Set on <i>Arrakis</i>.<br />Spice &amp; sand.]]></description>"
        "<average_rating>4.25</average_rating><ratings_count>11</ratings_count><num_pages>896</num_pages>"
        "<format>Paperback</format><edition_information>40th Anniversary Edition</edition_information>"
        "<link>https://www.goodreads.example/book/show/234225</link>"
        "<authors><author><id>58</id><name>Frank Herbert</name></author><author><id>16091</id><name>Brian Herbert</name></author></authors>"
        R"(<popular_shelves><shelf name="to-read" count="900"/><shelf name="fantasy" count="700"/><shelf name="fiction" count="600"/></popular_shelves>)"
        "<series_works>" + seriesWork("", "Masterworks", "false") + seriesWork("1", "Dune Chronicles", "true") + "</series_works>"));
    EXPECT_EQ(book->title(), QStringLiteral("Dune"));
    EXPECT_EQ(book->authors(), QStringList({"Frank Herbert", "Brian Herbert"}));
    EXPECT_EQ(book->publisher(), QStringLiteral("Ace Books"));
    // Month 8 and day 2 arrive without leading zeros, and the text has them padded.
    EXPECT_EQ(dateText(*book), QStringLiteral("2005-08-02"));
    EXPECT_EQ(identifierTexts(*book),
              QStringList({"GoodReads ID|234225", "ISBN|0441013597", "ISBN|9780441013593", "Amazon ID|B000FA5ZEG",
                           "Amazon ID|B00B7NPRY8", "marketplace_id|A1F83G8C2ARO7P"}))
        << "the asin and the Kindle asin are both Amazon identifiers";
    EXPECT_EQ(book->language(), QStringLiteral("eng"));
    // The italic tags go, the br becomes a line end, and the &amp; inside the CDATA section, which
    // the XML parser leaves alone, is decoded to a plain &.
    EXPECT_EQ(book->synopsis(), QStringLiteral("Set on Arrakis.\nSpice & sand."));
    EXPECT_DOUBLE_EQ(book->rating(), 4.25);
    EXPECT_EQ(book->location(), QStringLiteral("https://www.goodreads.example/book/show/234225"));
    EXPECT_EQ(book->type(), QStringLiteral("Paperback"));
    EXPECT_EQ(book->source(), QStringLiteral("40th Anniversary Edition"));
    // The to-read shelf has the highest count, 900, and still does not show up as a category. The
    // other two keep their order and are joined with a semicolon.
    EXPECT_EQ(book->category(), QStringLiteral("fantasy;fiction"));
    EXPECT_EQ(book->numberOfPages(), 896);
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Dune Chronicles")) << "the numbered series, not the first";
    EXPECT_EQ(book->indexInOwnerCollection(), 1);
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("GOODREADS"));
}

TEST(GoodReadsConversion, EdgeCases)
{
    // The expected values have their own signs for nothing: rating 0, date "none" from dateText,
    // an empty series title and index -1.
    struct Row {
        const char* why;
        QByteArray elements;
        double rating;
        const char* date;
        const char* series;
        qint64 index;
    };
    // The row with only an unnumbered series gives position 3 on purpose: the index must stay -1,
    // so a position counts only together with a numbered series. The last row puts the numbered
    // series second and expects its title and its 4, not the values of the first entry.
    const Row rows[] = {
        {"ten ratings give no rating", "<average_rating>4.25</average_rating><ratings_count>10</ratings_count>", 0, "none", "", -1},
        {"no date fields: no date, never today", "", 0, "none", "", -1},
        {"a year alone stays a year", "<publication_year>1965</publication_year>", 0, "1965", "", -1},
        {"a year and a month", "<publication_year>1965</publication_year><publication_month>8</publication_month>", 0, "1965-08", "", -1},
        {"only unnumbered series: none", "<series_works>" + seriesWork("3", "Masterworks", "false") + "</series_works>", 0, "none", "", -1},
        {"a numbered series in a later series work",
         "<series_works>" + seriesWork("", "Masterworks", "false") + seriesWork("4", "Saga", "true") + "</series_works>", 0, "none",
         "Saga", 4},
    };
    for (const Row& r : rows) {
        // The same checks run for every row, so the trace is what tells which row failed.
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = converted(goodReadsBook(r.elements));
        EXPECT_DOUBLE_EQ(book->rating(), r.rating);
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
        EXPECT_EQ(book->ownerCollection(), QString::fromLatin1(r.series));
        EXPECT_EQ(book->indexInOwnerCollection(), r.index);
        EXPECT_EQ(book->category(), QString()) << "no shelves";
    }
}

TEST(LibraryThingConversion, SetsTheWorksProperties)
{
    const ZNTEBookRef book = converted(libraryThingWork(
        R"(<author authorcode="quillonmara">Mara Quillon</author><author authorcode="feddenolaf">Olaf Fedden</author>)"
        "<rating>7</rating><url>https://www.librarything.example/works/4711</url>",
        {{"originaltitle", {"Salzstrassen", "Salt"}},
         {"originalpublicationdate", {"circa 1961", "1961-03"}},
         {"originallanguage", {"German", "English"}},
         {"description", {"A <i>journey</i>.", "Second &amp; last."}},
         {"awards", {"River Prize", "Salt Medal"}},
         {"publisherseries", {"Quernfield Classics (17)", "Other (3)"}},
         {"isbn", {"9780306406157"}}}));
    EXPECT_EQ(book->title(), QStringLiteral("Salt Roads"));
    EXPECT_EQ(book->authors(), QStringList({"Mara Quillon", "Olaf Fedden"}));
    // Several original titles are joined with a bare semicolon, while the languages below are
    // joined with a comma and a space.
    EXPECT_EQ(book->source(), QStringLiteral("Salzstrassen;Salt"));
    EXPECT_EQ(book->type(), QStringLiteral("work"));
    EXPECT_EQ(dateText(*book), QStringLiteral("1961-03")) << "the first date that reads, at its precision";
    // The record also holds an isbn field, and the expected list shows that it does not become an
    // identifier.
    EXPECT_EQ(identifierTexts(*book), QStringList{"LibraryThing ID|4711"}) << "the work's own id only";
    EXPECT_EQ(book->language(), QStringLiteral("German, English"));
    // The sent rating of 7 is halved to 3.5.
    EXPECT_DOUBLE_EQ(book->rating(), 3.5);
    EXPECT_EQ(book->location(), QStringLiteral("https://www.librarything.example/works/4711"));
    EXPECT_EQ(book->synopsis(), QStringLiteral("A journey.\nSecond & last.\nRiver Prize\nSalt Medal"))
        << "one line end between the synopsis and the awards";
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Quernfield Classics (17)"));
    // The 17 is read from the parentheses of the first publisher series, while the collection
    // title above keeps the whole text. The second series, with its 3, has no effect.
    EXPECT_EQ(book->indexInOwnerCollection(), 17);
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("LIBRARYTHING"));
}

TEST(LibraryThingConversion, EdgeCases)
{
    struct Row {
        const char* why;
        QByteArray elements;
        QList<std::pair<QByteArray, QList<QByteArray>>> fields;
        const char* date;
        const char* language;
        double rating;
        const char* synopsis;
        const char* series;
        qint64 index;
    };
    // The awards row also sends a rating of 0, which must count as no rating, just like the rows
    // without the element. The series row shows that a collection can be set while its index stays
    // -1.
    const Row rows[] = {
        {"a bare year after one that does not read", "", {{"originalpublicationdate", {"about 1900", "1961"}}}, "1961", "", 0, "", "", -1},
        {"no rating: none set, not 0", "", {}, "none", "", 0, "", "", -1},
        {"a series without a number", "", {{"publisherseries", {"Coast Books"}}}, "none", "", 0, "", "Coast Books", -1},
        {"awards alone", "<rating>0</rating>", {{"awards", {"Medal"}}}, "none", "", 0, "Medal", "", -1},
        {"the summary when there is no description", "", {{"haikusummary", {"Salt, roads."}}}, "none", "", 0, "Salt, roads.", "", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = converted(libraryThingWork(r.elements, r.fields));
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
        EXPECT_EQ(book->language(), QString::fromLatin1(r.language));
        EXPECT_DOUBLE_EQ(book->rating(), r.rating);
        // rating() gives 0 both for a stored 0 and for no value, so the comparison above cannot
        // tell them apart. Asking for the key does. The condition holds in each of the present
        // rows and leaves room for one with a real rating.
        if (r.rating == 0)
            EXPECT_FALSE(book->valueForKey(QStringLiteral("rating")).isValid()) << "no rating stored";
        EXPECT_EQ(book->synopsis(), QString::fromLatin1(r.synopsis));
        EXPECT_EQ(book->ownerCollection(), QString::fromLatin1(r.series));
        EXPECT_EQ(book->indexInOwnerCollection(), r.index);
    }
}
