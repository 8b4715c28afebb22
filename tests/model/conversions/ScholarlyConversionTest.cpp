// The scholarly services to books: DOI content negotiation, Springer and
// IEEE Xplore, with their citation data and the ISSNs moved into it.
#include "ConversionTestSupport.h"

#include "webservices/doi/ZNTDOINegotiationItem.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResultItem.h"
#include "webservices/springer/ZNTSpringerItem.h"

using namespace ZNTEBookLib;

namespace {

// The members are added to a fixed DOI and title. The comma is written only when there are
// members, so an empty argument still gives valid JSON and a record with nothing else in it.
ZNTEBookRef doiBook(const QByteArray& members)
{
    // The parentheses around the conditional are needed: + binds tighter than ?:, so without them
    // the text before it would become part of the condition.
    return converted(jsonRecord<ZNTDOINegotiationLib::ZNTDOINegotiationItem>(
        R"({"DOI":"10.1000/Quern.2008.17","title":"T")" + (members.isEmpty() ? QByteArray() : "," + members) + "}"));
}

// The fixed identifier carries the doi: prefix but is not the doi member. Tests that expect a DOI
// among the identifiers have to send that member themselves.
ZNTEBookRef springerBook(const QByteArray& members)
{
    return converted(jsonRecord<ZNTSpringerLib::ZNTSpringerItem>(
        R"({"identifier":"doi:10.1007/s1","title":"T")" + (members.isEmpty() ? QByteArray() : "," + members) + "}"));
}

// The article number and the DOI are fixed, so each record made here already has two identifiers
// before an ISBN is added.
ZNTEBookRef ieeeBook(const QByteArray& members)
{
    return converted(jsonRecord<ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryResultItem>(
        R"({"article_number":"7412345","doi":"10.1109/JRS.2016.1234567","title":"T")"
        + (members.isEmpty() ? QByteArray() : "," + members) + "}"));
}

} // namespace

TEST(DOIConversion, SetsTheRecordsPropertiesAndCitationData)
{
    // The type is sent as Journal-Article to check that letter case does not matter. Two ISSNs are
    // given because their order changes on the way into the citation data.
    const ZNTEBookRef book = doiBook(
        R"("publisher":"Quernfield Press","issue":"3","published-print":{"date-parts":[[2008,3]]},"type":"Journal-Article",)"
        R"("page":"101-108","volume":"12","author":[{"given":"Ann","family":"Lee"},{"given":"Bo","family":"Marr"}],)"
        R"("container-title":"Journal of River Studies","subject":["Hydrology","Geography"],"ISSN":["1234-5678","8765-4321"],)"
        R"("ISBN":["9780306406157"],"URL":"https://doi.example/10.1000/Quern.2008.17")");
    EXPECT_EQ(book->title(), QStringLiteral("T"));
    EXPECT_EQ(book->authors(), QStringList({"Ann Lee", "Bo Marr"}));
    EXPECT_EQ(book->publisher(), QStringLiteral("Quernfield Press"));
    EXPECT_EQ(dateText(*book), QStringLiteral("2008-03"));
    // The record has no language member; the en comes from the conversion.
    EXPECT_EQ(book->language(), QStringLiteral("en"));
    // Subjects are joined with a bare comma here, while the IEEE terms further down are joined
    // with a semicolon.
    EXPECT_EQ(book->category(), QStringLiteral("Hydrology,Geography"));
    EXPECT_EQ(book->type(), labelOfType("jrnalart")) << "journal-article in any letter case";
    EXPECT_NE(book->type(), QStringLiteral("jrnalart")) << "the label, not the code";
    // The two ISSNs are not among the identifiers. They go into the citation data, which is
    // checked below.
    EXPECT_EQ(identifierTexts(*book), QStringList({"DOI|10.1000/Quern.2008.17", "ISBN|9780306406157"}));
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Journal of River Studies"));
    // The index comes from the volume, 12, and not from the issue, 3.
    EXPECT_EQ(book->indexInOwnerCollection(), 12);
    // Both ends count: 108 - 101 + 1 = 8.
    EXPECT_EQ(book->numberOfPages(), 8);
    EXPECT_EQ(book->source(), QStringLiteral("https://doi.example/10.1000/Quern.2008.17"));
    EXPECT_EQ(book->location(), QStringLiteral("https://doi.example/10.1000/Quern.2008.17"));
    EXPECT_EQ(citationField(*book, "jrnlName"), QStringLiteral("Journal of River Studies"));
    EXPECT_EQ(citationField(*book, "volume"), QStringLiteral("12"));
    EXPECT_EQ(citationField(*book, "issue"), QStringLiteral("3"));
    EXPECT_EQ(citationField(*book, "issn"), QStringLiteral("8765-4321;1234-5678")) << "B then A, read back with \";\"";
    EXPECT_TRUE(book->citationData().contains(QLatin1String("<issn>8765-4321^1234-5678</issn>"))) << "stored as B^A";
    EXPECT_EQ(citationField(*book, "pgrng"), QStringLiteral("101-108"));
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("DOI_NEGOTIATOR"));
}

TEST(DOIConversion, PagesVolumesTypesAndGaps)
{
    // A missing volume gives index 0 here, not the -1 of the books from the reading communities.
    // The type is held as a code and compared through its label.
    struct Row {
        const char* why;
        QByteArray members;
        qint64 pages;
        const char* pgrng;
        qint64 index;
        const char* volume;
        const char* issn;
        const char* type;
        const char* date;
    };
    // Pages and volumes are read for numbers but kept as text. "12-13" gives index 12 while the
    // citation keeps "12-13". "108-101" gives 0 pages, not a negative count, and still stays as
    // the page range. A single page "7" is kept as the range without giving a count.
    const Row rows[] = {
        {"a first page alone: no page count", R"("page":"7","type":"dataset")", 0, "7", 0, "none", "none", "dataset", "none"},
        {"no page range", R"("volume":"12-13","type":"book")", 0, "none", 12, "12-13", "none", "monogrph", "none"},
        {"a range that runs backwards", R"("page":"108-101","type":"chapter")", 0, "108-101", 0, "none", "none", "monogrphchp", "none"},
        {"a year", R"("published-print":{"date-parts":[[1999]]},"type":"paper-conference")", 0, "none", 0, "none", "none",
         "confpaper", "1999"},
        {"one ISSN", R"("ISSN":["1234-5678"])", 0, "none", 0, "none", "1234-5678", "", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = doiBook(r.members);
        EXPECT_EQ(book->numberOfPages(), r.pages);
        EXPECT_EQ(citationField(*book, "pgrng"), QString::fromLatin1(r.pgrng));
        EXPECT_EQ(book->indexInOwnerCollection(), r.index);
        EXPECT_EQ(citationField(*book, "volume"), QString::fromLatin1(r.volume));
        EXPECT_EQ(citationField(*book, "issn"), QString::fromLatin1(r.issn));
        EXPECT_EQ(book->type(), labelOfType(r.type));
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
        // An ISSN in the record must not add an identifier, so the list is the DOI alone in each
        // row.
        EXPECT_EQ(identifierTexts(*book), QStringList{"DOI|10.1000/Quern.2008.17"});
    }
    // With no members at all the book still carries the citdata element, so a reader finds an
    // empty set of fields and not an empty text.
    EXPECT_TRUE(doiBook("")->citationData().contains(QLatin1String("citdata"))) << "citation data without fields";
}

TEST(SpringerConversion, SetsTheRecordsPropertiesAndCitationData)
{
    // The first url value is a doi: reference and no web address, so the location has to come from
    // the second entry. The creators cover both forms of name: one with a comma, and one without
    // it but with blanks around it.
    const ZNTEBookRef book = springerBook(
        R"("url":[{"value":"doi:10.1007/s1"},{"value":"https://link.example/article/s1"},{"value":"http://second.example"}],)"
        R"("creators":[{"creator":"Quillon, Mara"},{"creator":" Consortium "}],"publicationName":"Applied Physics B",)"
        R"("issn":"0946-2171","isbn":"9780306406157","doi":"10.1007/s1","journalid":"340","publisher":"Quernfield",)"
        R"("publicationDate":"2019-05-03","volume":"118","number":"3","issuetype":"Regular","topicalCollection":"Optics",)"
        R"("genre":"OriginalPaper","startingPage":"397","endingPage":"410","copyright":"©2015 Quernfield")");
    // "Quillon, Mara" is turned around at the comma. " Consortium " has no comma, so it is only
    // trimmed.
    EXPECT_EQ(book->authors(), QStringList({"Mara Quillon", "Consortium"}));
    EXPECT_EQ(book->publisher(), QStringLiteral("Quernfield"));
    EXPECT_EQ(dateText(*book), QStringLiteral("2019-05-03"));
    EXPECT_EQ(book->language(), QStringLiteral("en"));
    EXPECT_EQ(book->category(), QStringLiteral("Optics"));
    // OriginalPaper leads to the same code as journal-article does for a DOI record.
    EXPECT_EQ(book->type(), labelOfType("jrnalart"));
    EXPECT_EQ(book->rightsHolder(), QStringList{QStringLiteral("©2015 Quernfield")});
    EXPECT_EQ(identifierTexts(*book), QStringList({"DOI|10.1007/s1", "ISBN|9780306406157"}));
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("Applied Physics B"));
    // As with DOI records the index is the volume, 118, and not the number, 3, which becomes the
    // issue of the citation.
    EXPECT_EQ(book->indexInOwnerCollection(), 118);
    EXPECT_EQ(book->numberOfPages(), 0) << "a starting page alone gives no count";
    EXPECT_EQ(citationField(*book, "jrnlName"), QStringLiteral("Applied Physics B"));
    EXPECT_EQ(citationField(*book, "volume"), QStringLiteral("118"));
    EXPECT_EQ(citationField(*book, "issue"), QStringLiteral("3"));
    EXPECT_EQ(citationField(*book, "issn"), QStringLiteral("0946-2171"));
    // The record's endingPage of 410 does not reach the book: the range holds the starting page
    // alone, and that is why the page count above is 0.
    EXPECT_EQ(citationField(*book, "pgrng"), QStringLiteral("397"));
    EXPECT_EQ(citationField(*book, "jrnlID"), QStringLiteral("340"));
    EXPECT_EQ(citationField(*book, "issuetype"), QStringLiteral("Regular"));
    EXPECT_EQ(book->location(), QStringLiteral("https://link.example/article/s1")) << "the first web address";
    EXPECT_EQ(book->source(), QStringLiteral("https://link.example/article/s1"));
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("SPRINGER_META"));
}

TEST(SpringerConversion, GenresDatesAndGaps)
{
    struct Row {
        const char* why;
        QByteArray members;
        const char* type;
        const char* date;
        const char* location;
    };
    // A genre outside the table is not dropped: it is put in lower case and used as the code, so
    // ReviewPaper is looked up as reviewpaper. "2019" keeps year precision, while "May 2019" gives
    // no date here, although the IEEE conversion below reads "Jan. 2016".
    const Row rows[] = {
        {"a chapter", R"("genre":"Chapter")", "monogrphchp", "none", ""},
        {"a genre the table does not list", R"("genre":"ReviewPaper")", "reviewpaper", "none", ""},
        {"a year stays a year", R"("publicationDate":"2019")", "", "2019", ""},
        {"a date that does not read", R"("publicationDate":"May 2019")", "", "none", ""},
        {"no web address", R"("url":[{"value":"doi:10.1007/s1"}])", "", "none", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = springerBook(r.members);
        EXPECT_EQ(book->type(), labelOfType(r.type));
        EXPECT_EQ(dateText(*book), QString::fromLatin1(r.date));
        EXPECT_EQ(book->location(), QString::fromLatin1(r.location));
        // Source and location come from the same address, so both are empty when the record has no
        // web address.
        EXPECT_EQ(book->source(), QString::fromLatin1(r.location));
        // A list with one empty string differs from an empty list. The IEEE conversion gives the
        // empty list when it sets no holder.
        EXPECT_EQ(book->rightsHolder(), QStringList{QString()}) << "an empty copyright is still one holder";
        EXPECT_EQ(citationField(*book, "issn"), QStringLiteral("none"));
    }
}

TEST(IEEEXploreConversion, SetsTheArticlesPropertiesAndCitationData)
{
    // The authors are sent in the wrong order, with author_order 2 first, and the volume is a
    // span, so that sorting and number reading are both put to work. The terms come in two groups
    // because category and keywords use them differently.
    const ZNTEBookRef book = ieeeBook(
        R"("publisher":"IEEE","issn":"1234-5678","isbn":"9780306406157",)"
        R"("authors":{"authors":[{"full_name":"Olaf Fedden","author_order":2},{"full_name":"Mara Quillon","author_order":1}]},)"
        R"("access_type":"LOCKED","content_type":"Journals","abstract":"We model <i>rivers</i>.",)"
        R"("abstract_url":"https://ieeexplore.example/document/7412345/","publication_title":"IEEE Journal of River Studies",)"
        R"("publication_number":4711,"volume":"12-13","issue":"3","start_page":"12","end_page":"19","publication_date":"Jan. 2016",)"
        R"("conference_location":"Quern","conference_dates":"1-3 May 2016",)"
        R"("index_terms":{"ieee_terms":{"terms":["Rivers","Neural networks"]},"author_terms":{"terms":["flow"]}})");
    // The order follows author_order and not the position in the array.
    EXPECT_EQ(book->authors(), QStringList({"Mara Quillon", "Olaf Fedden"}));
    EXPECT_EQ(book->publisher(), QStringLiteral("IEEE"));
    // The markup stays, unlike the GoodReads and LibraryThing descriptions, where tags are
    // removed.
    EXPECT_EQ(book->synopsis(), QStringLiteral("We model <i>rivers</i>.")) << "the abstract as sent";
    // The abbreviated month with its full stop is read, and the date stops at the month because no
    // day is given.
    EXPECT_EQ(dateText(*book), QStringLiteral("2016-01"));
    EXPECT_EQ(book->language(), QStringLiteral("en"));
    EXPECT_EQ(book->category(), QStringLiteral("Rivers;Neural networks"));
    EXPECT_EQ(book->type(), labelOfType("jrnalart"));
    // Set because the access type is LOCKED; the table in the next test shows the list empty for
    // other access types.
    EXPECT_EQ(book->rightsHolder(), QStringList{"IEEE"});
    EXPECT_EQ(identifierTexts(*book), QStringList({"ieee_id|7412345", "DOI|10.1109/JRS.2016.1234567", "ISBN|9780306406157"}));
    // The author's terms come first, then the IEEE terms. The category above holds the IEEE terms
    // only.
    EXPECT_EQ(book->keywords(), QStringList({"flow", "Rivers", "Neural networks"}));
    EXPECT_EQ(book->ownerCollection(), QStringLiteral("IEEE Journal of River Studies"));
    // The first number of "12-13"; the citation data below keeps the whole text.
    EXPECT_EQ(book->indexInOwnerCollection(), 12);
    EXPECT_EQ(citationField(*book, "jrnlName"), QStringLiteral("IEEE Journal of River Studies"));
    EXPECT_EQ(citationField(*book, "volume"), QStringLiteral("12-13"));
    EXPECT_EQ(citationField(*book, "issue"), QStringLiteral("3"));
    EXPECT_EQ(citationField(*book, "issn"), QStringLiteral("1234-5678"));
    // With a start and an end page the two are joined with a hyphen, while a start page without an
    // end is kept alone, as the standards row below shows.
    EXPECT_EQ(citationField(*book, "pgrng"), QStringLiteral("12-19"));
    // The publication number is a JSON number in the record and is stored as text.
    EXPECT_EQ(citationField(*book, "jrnlID"), QStringLiteral("4711"));
    EXPECT_EQ(citationField(*book, "issuetype"), QStringLiteral("Journals"));
    EXPECT_EQ(citationField(*book, "confloc"), QStringLiteral("Quern"));
    EXPECT_EQ(citationField(*book, "confdate"), QStringLiteral("1-3 May 2016"));
    EXPECT_EQ(book->location(), QStringLiteral("https://ieeexplore.example/document/7412345/"));
    EXPECT_EQ(book->source(), QStringLiteral("https://ieeexplore.example/document/7412345/"));
    EXPECT_EQ(book->metadataSourceType(), QStringLiteral("IEEEXPLORE_META"));
}

TEST(IEEEXploreConversion, ContentTypesAccessPagesAndIssues)
{
    // rights is a list because no holder means an empty list, not one empty name. The other
    // missing values read "none", as citationField returns it.
    struct Row {
        const char* why;
        QByteArray members;
        const char* type;
        const char* issuetype;
        QStringList rights;
        const char* pgrng;
        const char* issue;
    };
    // Locked in mixed case still gives the holder, while OPEN_ACCESS or no access type gives an
    // empty list. A start page of "0" counts as missing even with an end page of 9, and an issue
    // of "0" is not stored. Magazines and a missing content type both fall back to docm, the code
    // that early access articles also get.
    const Row rows[] = {
        {"standards", R"("content_type":"Standards","access_type":"Locked","start_page":"101")", "techrprt", "Standards", {"IEEE"}, "101",
         "none"},
        {"early access", R"("content_type":"Early Access Articles","start_page":"0","end_page":"9")", "docm", "Early Access Articles", {},
         "none", "none"},
        {"books", R"("content_type":"Books and eBooks","issue":"0")", "monogrph", "Books and eBooks", {}, "none", "none"},
        {"courses", R"("content_type":"Courses","access_type":"OPEN_ACCESS")", "anthlgy", "Courses", {}, "none", "none"},
        {"an unknown content type", R"("content_type":"Magazines")", "docm", "Magazines", {}, "none", "none"},
        {"no content type", "", "docm", "none", {}, "none", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTEBookRef book = ieeeBook(r.members);
        EXPECT_EQ(book->type(), labelOfType(r.type));
        // The content type is stored as sent, even where the type code is only the fallback:
        // Magazines stays readable here.
        EXPECT_EQ(citationField(*book, "issuetype"), QString::fromLatin1(r.issuetype));
        EXPECT_EQ(book->rightsHolder(), r.rights);
        EXPECT_EQ(citationField(*book, "pgrng"), QString::fromLatin1(r.pgrng)) << "a first page alone is no range to 0";
        EXPECT_EQ(citationField(*book, "issue"), QString::fromLatin1(r.issue));
        // No row sends a date, index terms or a language, so these checks confirm that date and
        // category stay empty while the language is still en.
        EXPECT_EQ(dateText(*book), QStringLiteral("none"));
        EXPECT_EQ(book->category(), QString());
        EXPECT_EQ(book->language(), QStringLiteral("en"));
    }
}
