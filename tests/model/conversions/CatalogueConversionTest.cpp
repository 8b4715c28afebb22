// The catalogues and stores to books: Google Books, iTunes, WorldCat,
// OpenLibrary and Amazon, and the dispatcher that chooses by class.
#include "ConversionTestSupport.h"

#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "webservices/itunes/ZNTiTunesItem.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"
#include "webservices/openlibrary/ZNTOpenLibraryBook.h"
#include "webservices/worldcat/ZNTWorldcatItem.h"

using namespace ZNTEBookLib;

namespace {

// A volume "v1" with these members of "volumeInfo" and these of its own.
std::shared_ptr<ZNTGoogleBooksLib::ZNTGoogleBook> googleVolume(const QByteArray& info, const QByteArray& own = "")
{
    // Callers pass bare members, without outer braces or an end comma. The comma after own is
    // added here, and only when own has text, so the JSON stays well formed. The info "title":"T"
    // alone gives {"kind":"books#volume","id":"v1","volumeInfo":{"title":"T"}}. The fixed id is
    // why the books below carry "Google ID|v1".
    return jsonRecord<ZNTGoogleBooksLib::ZNTGoogleBook>(R"({"kind":"books#volume","id":"v1",)"
                                                        + (own.isEmpty() ? QByteArray() : own + ",")
                                                        + R"("volumeInfo":{)" + info + "}}");
}

// The attributes land inside ItemAttributes, while more follows as its sibling, which is where the
// editorial reviews go. The ASIN and the page URL are fixed, so even an item made from a title
// alone has both.
std::shared_ptr<ZNTAWSLib::ZNTAWSItem> amazonItem(const QByteArray& attributes, const QByteArray& more = "")
{
    return std::make_shared<ZNTAWSLib::ZNTAWSItem>(
        rootOf("<Item><ASIN>0000000002</ASIN><DetailPageURL>https://www.amazon.example/dp/0000000002</DetailPageURL>"
               "<ItemAttributes>" + attributes + "</ItemAttributes>" + more + "</Item>"));
}

// The root declares the dc and oclcterms prefixes, so callers can write prefixed elements without
// declaring them; a namespace-aware XML parser rejects an undeclared prefix. Nothing else is put
// in, so a record has an OCLC number only if the caller adds a recordIdentifier.
std::shared_ptr<ZNTWorldcatLib::ZNTWorldcatItem> worldcatRecord(const QByteArray& elements)
{
    return std::make_shared<ZNTWorldcatLib::ZNTWorldcatItem>(
        rootOf(R"(<oclcdcs xmlns:oclcterms="http://purl.org/oclc/terms/" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
               + elements + "</oclcdcs>"));
}

} // namespace

TEST(BookDispatch, NoneAndRecordsNoConversionTakesGiveNone)
{
    // The dispatcher is called directly in this test because null is the expected answer; the
    // other tests go through converted() and use its book at once.
    EXPECT_EQ(AppBookWSConversion::ebookForWSObject(nullptr), nullptr);
    const auto author = ZNTGoodReadsLib::ZNTGoodReadsAuthor::create(rootOf("<author><id>58</id><name>Frank Herbert</name></author>"));
    EXPECT_EQ(AppBookWSConversion::ebookForWSObject(author), nullptr) << "a GoodReads author is no book";
    // Comic Vine issues do become books, so the service a record comes from is not enough to
    // decide: the dispatcher has to tell a volume from an issue.
    const auto volume = ZNTComicVineLib::ZNTComicVineQueryResultsItem::fromElement<ZNTComicVineLib::ZNTComicVineCollection>(
        rootOf("<volume><id>2127</id><name>Moon Knight</name></volume>"));
    EXPECT_EQ(AppBookWSConversion::ebookForWSObject(volume), nullptr) << "a Comic Vine volume is no book";
    // The base class belongs to no service, so this checks the answer given when no branch fits.
    EXPECT_EQ(AppBookWSConversion::ebookForWSObject(std::make_shared<ZNTWebServicesCoreLib::ZNTWSObject>()), nullptr)
        << "a plain record";
}

TEST(BookDispatch, ASubclassTakesItsBaseBranch)
{
    // The encyclopedia's records are Amazon items: they reach the Amazon conversion.
    Dictionary page = Dictionary::create();
    // The thumbnail is built from a page dictionary rather than from Amazon XML, and still has to
    // count as an Amazon item.
    page.setValue(QStringLiteral("Title"), QStringLiteral("Lantern"));
    const auto thumbnail = std::make_shared<ZNTWikiMediaLib::ZNTWikiThumbnail>(page);
    const ZNTEBookRef book = converted(thumbnail);
    // The source type shows which branch ran, because the services tested here each leave their
    // own name in it.
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("AMAZON_BOOKS"));
}

TEST(GoogleBooksConversion, SetsEveryPropertyOfTheVolume)
{
    // One volume fills the properties together. The subtitle is there to prove that it stays out
    // of the title, and ratingsCount is 11 because ten ratings are still too few, as the first row
    // of EdgeCases shows.
    const auto volume = googleVolume(
        R"("title":"Dune","authors":["Frank Herbert","Brian Herbert"],"publisher":"Ace","publishedDate":"2005-08",)"
        R"("industryIdentifiers":[{"type":"ISBN_13","identifier":"9780441013593"},{"type":"OTHER","identifier":"OCLC:123"}],)"
        R"("language":"en","description":"<p>A <b>desert</b> planet &amp; spice.</p>","infoLink":"https://books.example/v1",)"
        R"("mainCategory":"Fiction","averageRating":4.5,"ratingsCount":11,"pageCount":896,"subtitle":"Not taken")",
        R"("accessInfo":{"epub":{"isAvailable":true},"pdf":{"isAvailable":true}})");
    const ZNTEBookRef book = converted(volume);
    EXPECT_EQ(book->title(), QStringLiteral("Dune"));
    EXPECT_EQ(book->authors(), QStringList({"Frank Herbert", "Brian Herbert"}));
    EXPECT_EQ(book->publisher(), QStringLiteral("Ace"));
    EXPECT_EQ(dateText(*book), QStringLiteral("2005-08")) << "the month the service gives, no day";
    // The industry identifiers keep their order and the volume's own id comes last. An identifier
    // of type OTHER carries its kind in its text: "OCLC:123" splits at the colon into the kind
    // OCLC and the value 123.
    EXPECT_EQ(identifierTexts(*book), QStringList({"ISBN|9780441013593", "OCLC|123", "Google ID|v1"}));
    EXPECT_EQ(book->language(), QStringLiteral("en"));
    EXPECT_EQ(book->synopsis(), QStringLiteral("A desert planet & spice.")) << "tags gone, entities decoded";
    EXPECT_EQ(book->location(), QStringLiteral("https://books.example/v1"));
    EXPECT_EQ(book->type(), QStringLiteral("EPUB, PDF"));
    EXPECT_EQ(book->category(), QStringLiteral("Fiction"));
    EXPECT_DOUBLE_EQ(book->rating(), 4.5);
    EXPECT_EQ(book->numberOfPages(), 896);
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("GOOGLE_BOOKS"));
    EXPECT_EQ(book->ownerCollection(), QString()) << "no series";
    // Without a series the index is -1, so it cannot be mistaken for a place in one.
    EXPECT_EQ(book->indexInOwnerCollection(), -1);
}

TEST(GoogleBooksConversion, EdgeCases)
{
    // Rows are filled by position, so a new field needs a value at the same place in every row. An
    // empty type, a rating of 0, the date "none" and 0 pages are the results expected when the
    // volume lacks the data.
    struct Row {
        const char* why;
        QByteArray info;
        QByteArray own;
        const char* type;
        double rating;
        QStringList identifiers;
        const char* date;
        qint64 pages;
    };
    // The first row sits on the limit: with 10 ratings the average of 4.5 becomes 0, with 11 it is
    // kept. The PDF row sets the EPUB flag to false, so the flag's value counts and not its
    // presence. In the last row the ISBN loses its hyphens, 0-306-40615-2 to 0306406152, while the
    // ISSN keeps its own.
    const Row rows[] = {
        {"ten ratings give no rating", R"("title":"T","averageRating":4.5,"ratingsCount":10)", "", "", 0, {"Google ID|v1"}, "none", 0},
        {"only a PDF edition", R"("title":"T")", R"("accessInfo":{"epub":{"isAvailable":false},"pdf":{"isAvailable":true}})", "PDF",
         0, {"Google ID|v1"}, "none", 0},
        {"a year stays a year", R"("title":"T","publishedDate":"1965","pageCount":12)", "", "", 0, {"Google ID|v1"}, "1965", 12},
        {"a day with its time keeps the day", R"("title":"T","publishedDate":"2014-05-12T10:30:00Z")", "", "", 0, {"Google ID|v1"},
         "2014-05-12", 0},
        {"an ISBN-10 and an ISSN", R"("title":"T","industryIdentifiers":[{"type":"ISBN_10","identifier":"0-306-40615-2"},{"type":"ISSN","identifier":"1234-5678"}])",
         "", "", 0, {"ISBN|0306406152", "ISSN|1234-5678", "Google ID|v1"}, "none", 0},
    };
    for (const Row& r : rows) {
        // The trace adds the row's reason to a failure in this pass; the line number alone would
        // be the same for every row.
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = converted(googleVolume(r.info, r.own));
        EXPECT_EQ(book->type(), QString::fromLatin1(r.type));
        EXPECT_DOUBLE_EQ(book->rating(), r.rating);
        EXPECT_EQ(identifierTexts(*book), r.identifiers);
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
        EXPECT_EQ(book->numberOfPages(), r.pages);
    }
}

TEST(ITunesConversion, SetsTheStoreRecordsProperties)
{
    struct Row {
        const char* why;
        QByteArray json;
        QStringList authors;
        const char* date;
        const char* category;
    };
    // The artist text is split at the comma. The category is the primary genre followed by the
    // whole genres list, with repeats kept: "Fiction" and then "Fiction", "Books" give "Fiction,
    // Fiction, Books". A date that cannot be read leaves the book without one but does not stop
    // the conversion, and a missing artist gives an empty list, not a list with one empty name.
    const Row rows[] = {
        {"two artists, trimmed", R"({"trackName":"Salt","artistName":"Jane Doe, Richard Roe","releaseDate":"2014-05-12T07:00:00Z",)"
                                 R"("primaryGenreName":"Fiction","genres":["Fiction","Books"]})",
         {"Jane Doe", "Richard Roe"}, "2014-05-12", "Fiction, Fiction, Books"},
        {"a date that does not read", R"({"trackName":"Salt","artistName":"Ann","releaseDate":"soon"})", {"Ann"}, "none", ""},
        {"no artist: no author", R"({"trackName":"Salt"})", {}, "none", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = converted(jsonRecord<ZNTiTunesLib::ZNTiTunesItem>(r.json));
        EXPECT_EQ(book->title(), QStringLiteral("Salt"));
        EXPECT_EQ(book->authors(), r.authors);
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
        EXPECT_EQ(book->category(), QString::fromLatin1(r.category));
        EXPECT_EQ(book->metadataSourceType(), QStringLiteral("ITUNES_BOOKS"));
    }

    // This record holds members the table leaves out. The country and the playing time are there
    // as lures: they could be taken for a language and a page count, and must reach neither
    // property.
    const ZNTEBookRef book = converted(jsonRecord<ZNTiTunesLib::ZNTiTunesItem>(
        R"({"trackId":1234567,"trackName":"Salt","description":"<i>Brine</i> &amp; sea","country":"USA",)"
        R"("trackViewUrl":"https://store.example/1234567","collectionName":"Sea Books","trackTimeMillis":1234.9})"));
    // The track id is a JSON number and must come out as plain digits. Printed as a double with
    // Qt's default six significant digits it would read 1.23457e+06.
    EXPECT_EQ(identifierTexts(*book), QStringList{"iTunes ID|1234567"});
    EXPECT_EQ(book->synopsis(), QStringLiteral("Brine & sea"));
    EXPECT_EQ(book->location(), QStringLiteral("https://store.example/1234567"));
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Sea Books"));
    EXPECT_EQ(book->language(), QString()) << "a store's country is no language";
    EXPECT_EQ(book->numberOfPages(), 0) << "a playing time is no page count";
}

TEST(OpenLibraryConversion, SetsTheEditionsProperties)
{
    // The record's key "/books/OL1M" adds no identifier of its own; those of the book come from
    // the "identifiers" object.
    const ZNTEBookRef book = converted(jsonRecord<ZNTOpenLibraryLib::ZNTOpenLibraryBook>(
        R"({"key":"/books/OL1M","title":"Salt Roads","authors":[{"name":"Mara Quillon"},{"name":"Olaf Fedden"}],)"
        R"("publishers":[{"name":"Penguin"},{"name":"Vintage"}],"subjects":[{"name":"Rivers"},{"name":"Salt"}],)"
        R"("identifiers":{"isbn_13":["9780306406157","9780441013593"],"openlibrary":["OL1M"]},)"
        R"("excerpts":[{"text":"<b>First</b> line."},{"text":"Second."}],"url":"https://openlibrary.example/books/OL1M",)"
        R"("number_of_pages":320,"publish_date":"March 1961"})"));
    EXPECT_EQ(book->title(), QStringLiteral("Salt Roads"));
    EXPECT_EQ(book->authors(), QStringList({"Mara Quillon", "Olaf Fedden"}));
    // Several publishers become one text joined by ";" without a space, and so do the subjects,
    // while the authors stay a list.
    EXPECT_EQ(book->publisher(), QStringLiteral("Penguin;Vintage"));
    EXPECT_EQ(book->category(), QStringLiteral("Rivers;Salt"));
    // Every value of an array becomes an identifier of its own. The key isbn_13 is turned into the
    // kind ISBN, while the key openlibrary is kept as the kind unchanged.
    EXPECT_EQ(identifierTexts(*book), QStringList({"ISBN|9780306406157", "ISBN|9780441013593", "openlibrary|OL1M"}));
    // Both excerpts are used, one to a line, with the markup removed.
    EXPECT_EQ(book->synopsis(), QStringLiteral("First line.\nSecond."));
    EXPECT_EQ(book->location(), QStringLiteral("https://openlibrary.example/books/OL1M"));
    EXPECT_EQ(book->numberOfPages(), 320);
    EXPECT_EQ(dateText(*book), QStringLiteral("none")) << "the edition's date does not reach the book";
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("OPENLIBRARY"));

    const ZNTEBookRef bare = converted(jsonRecord<ZNTOpenLibraryLib::ZNTOpenLibraryBook>(R"({"title":"T"})"));
    EXPECT_EQ(bare->synopsis(), QString()) << "no excerpts";
}

TEST(AmazonConversion, SetsTheItemsProperties)
{
    // The review text is escaped twice. The XML parser undoes the outer layer and leaves HTML,
    // with a b tag and an amp entity, which the conversion then strips and decodes. With one round
    // less the synopsis would still show the entity.
    const ZNTEBookRef book = converted(amazonItem(
        "<Author>Olaf Fedden</Author><Author>Ines Marrow</Author><Author>Kit Harrow</Author>"
        "<AudienceRating>General Audience</AudienceRating><Binding>Hardcover</Binding><EAN>9780000000002</EAN>"
        "<Genre>Historical Fiction</Genre><ISBN>0000000002</ISBN><Languages><Language><Name>English</Name></Language>"
        "<Language><Name>German</Name></Language></Languages><NumberOfPages>384</NumberOfPages>"
        "<PublicationDate>2014-08</PublicationDate><Publisher>North Press</Publisher><Title>The Lantern Keeper</Title>",
        "<EditorialReviews><EditorialReview><Source>Product Description</Source>"
        "<Content>&lt;b&gt;A keeper&lt;/b&gt; of lights &amp;amp; lies.</Content></EditorialReview></EditorialReviews>"));
    EXPECT_EQ(book->title(), QStringLiteral("The Lantern Keeper"));
    EXPECT_EQ(book->authors(), QStringList({"Olaf Fedden", "Ines Marrow", "Kit Harrow"})) << "every author, in order";
    EXPECT_EQ(book->publisher(), QStringLiteral("North Press"));
    EXPECT_EQ(dateText(*book), QStringLiteral("2014-08"));
    // The order is ASIN, ISBN, EAN, although the EAN is written before the ISBN above. The ASIN
    // and the ISBN have the same value here and both are kept, since they differ in kind.
    EXPECT_EQ(identifierTexts(*book), QStringList({"Amazon ID|0000000002", "ISBN|0000000002", "EAN|9780000000002"}));
    EXPECT_EQ(book->language(), QStringLiteral("English, German"));
    // The source of the review becomes a heading in capitals on the line above its text.
    EXPECT_EQ(book->synopsis(), QStringLiteral("PRODUCT DESCRIPTION\nA keeper of lights & lies."));
    EXPECT_EQ(book->audience(), QStringLiteral("General Audience"));
    EXPECT_EQ(book->location(), QStringLiteral("https://www.amazon.example/dp/0000000002"));
    EXPECT_EQ(book->type(), QStringLiteral("Hardcover"));
    EXPECT_EQ(book->category(), QStringLiteral("Historical Fiction"));
    EXPECT_EQ(book->numberOfPages(), 384);
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("AMAZON_BOOKS"));

    const ZNTEBookRef anonymous = converted(amazonItem("<Title>Nobody's</Title>"));
    EXPECT_EQ(anonymous->authors(), QStringList()) << "no author: no names, not one empty name";
    EXPECT_EQ(dateText(*anonymous), QStringLiteral("none"));
}

TEST(WorldcatConversion, SetsTheRecordsProperties)
{
    // Two title elements make one title, joined by a space, and the subjects are joined the same
    // way; of the two dates only the first counts. The four identifiers differ in shape: a
    // 13-digit number, an ISSN, a hyphenated ISBN-10 and a short number, so the conversion has to
    // pick out the two ISBNs by itself.
    const ZNTEBookRef book = converted(worldcatRecord(
        "<dc:title>The glass</dc:title><dc:title>orchard</dc:title><dc:creator>Penn, Lis.</dc:creator>"
        "<dc:creator>Marrow, Ada.</dc:creator><dc:language>eng</dc:language><dc:publisher>Quernfield Press,</dc:publisher>"
        "<dc:date>2004</dc:date><dc:date>2005</dc:date><dc:identifier>9780441013593</dc:identifier>"
        "<dc:identifier>0317-8471</dc:identifier><dc:identifier>0-306-40615-2</dc:identifier><dc:identifier>12345</dc:identifier>"
        "<dc:description>Includes bibliographical references.</dc:description><dc:subject>Orchards</dc:subject>"
        "<dc:subject>Glass.</dc:subject><dc:type>Text</dc:type><dc:relation>Orchard books</dc:relation>"
        "<dc:format>1 v. (xii, 345 p.) ; 24 cm</dc:format>"
        "<oclcterms:recordIdentifier>38916044</oclcterms:recordIdentifier>"));
    EXPECT_EQ(book->title(), QStringLiteral("The glass orchard"));
    // Catalogue punctuation is not trimmed: the full stops after the names stay, and so does the
    // comma after the publisher.
    EXPECT_EQ(book->authors(), QStringList({"Penn, Lis.", "Marrow, Ada."}));
    EXPECT_EQ(book->language(), QStringLiteral("eng"));
    EXPECT_EQ(book->publisher(), QStringLiteral("Quernfield Press,"));
    EXPECT_EQ(dateText(*book), QStringLiteral("2004")) << "the first date, as a year";
    // The OCLC number comes first although its element is the last of the record, and the ISBN-10
    // loses its hyphens.
    EXPECT_EQ(identifierTexts(*book), QStringList({"OCLC|38916044", "ISBN|9780441013593", "ISBN|0306406152"}))
        << "the ISSN and the other number are no ISBNs";
    EXPECT_EQ(book->synopsis(), QStringLiteral("Includes bibliographical references."));
    EXPECT_EQ(book->category(), QStringLiteral("Orchards Glass."));
    EXPECT_EQ(book->type(), QStringLiteral("Text"));
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Orchard books"));
    // The format text also offers 1 and 24, so neither the first nor the last number would do.
    EXPECT_EQ(book->numberOfPages(), 345) << "the count before \"p.\", not the volume";
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("WORLDCAT_META"));
}

TEST(WorldcatConversion, PageCountsAndGaps)
{
    struct Row {
        const char* why;
        QByteArray elements;
        qint64 pages;
        QStringList identifiers;
        const char* date;
    };
    // Within one format text a number followed by "p." or "pages" wins over an earlier one, and
    // roman numerals do not count: "viii, 120 pages" gives 120. Without a page word the first
    // positive number is taken, even a count of volumes. A text that yields nothing passes the
    // search on to the next: 0.5 cuts to 0, so "77 leaves" supplies 77. With no format at all the
    // count is 0.
    const Row rows[] = {
        {"a roman count, pages and a size", "<dc:format>xii, 345 p. ; 24 cm</dc:format>", 345, {}, "none"},
        {"\"pages\" spelt out", "<dc:format>viii, 120 pages</dc:format>", 120, {}, "none"},
        {"no page word: the first positive number", "<dc:format>1 v. ; 24 cm</dc:format>", 1, {}, "none"},
        {"the second text when the first has no number", "<dc:format>illustrated</dc:format><dc:format>ca. 300</dc:format>",
         300, {}, "none"},
        {"0.5 cuts to nothing: the next text", "<dc:format>0.5 in thick</dc:format><dc:format>77 leaves</dc:format>", 77, {}, "none"},
        {"no OCLC number and no identifier", "<dc:title>T</dc:title>", 0, {}, "none"},
        {"a month", "<dc:date>2005-07</dc:date>", 0, {}, "2005-07"},
        {"the OCLC number alone", "<oclcterms:recordIdentifier>12</oclcterms:recordIdentifier>", 0, {"OCLC|12"}, "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = converted(worldcatRecord(r.elements));
        EXPECT_EQ(book->numberOfPages(), r.pages);
        // For most rows this list is empty: a missing OCLC number must not leave an identifier
        // with an empty value.
        EXPECT_EQ(identifierTexts(*book), r.identifiers);
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
    }
}
