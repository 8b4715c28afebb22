// WorldCat's answers read into pages, Dublin Core records and citations.
#include "webservices/WebServiceTestSupport.h"

#include "webservices/worldcat/ZNTWorldcatCitation.h"
#include "webservices/worldcat/ZNTWorldcatQueryResults.h"

using namespace ZNTWorldcatLib;

namespace {

// Gives null both past the end of the list and for an item of another class, so one check by the
// caller covers both. A negative index is not caught and must not be passed.
std::shared_ptr<ZNTWorldcatItem> recordAt(const ZNTWorldcatQueryResults& page, qsizetype index)
{
    const auto items = page.items();
    return index < items.size() ? std::dynamic_pointer_cast<ZNTWorldcatItem>(items.at(index)) : nullptr;
}

// Puts the given XML inside the root element a page is read from, together with the prefixes the
// records use. The rows below can then show just the part that matters to them.
QByteArray searchAnswer(const QByteArray& inside)
{
    return "<searchRetrieveResponse xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:oclcterms=\"http://purl.org/oclc/terms/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           + inside + "</searchRetrieveResponse>";
}

} // namespace

TEST(WorldcatPage, ReadsAPageOfTenRecords)
{
    const ZNTWorldcatQueryResults page(rootOf(answerFile(QStringLiteral("sru_page_ten_records.xml"))));
    EXPECT_EQ(page.count(), 25);
    // Records are numbered from 1, so a first page of ten ends at 10 and the next one starts at
    // 11.
    EXPECT_EQ(page.nextRecordPosition(), 11);
    EXPECT_EQ(page.version(), QStringLiteral("1.1"));
    EXPECT_EQ(page.queryUsed(), QStringLiteral("srw.ti all \"Notes on the River\""));
    EXPECT_EQ(page.querySchema(), QStringLiteral("info:srw/schema/1/dc"));
    // 25 records at 10 a page give 3 pages, the last one with 5.
    EXPECT_EQ(page.pageCount(), 3);
    EXPECT_EQ(page.currentPage(), 1);
    EXPECT_TRUE(page.bof());
    EXPECT_FALSE(page.eof());
    // Unlike the Springer page, this one offers no address for its neighbour, so callers have to
    // page through the session.
    EXPECT_EQ(page.nextPageUrl(), QString()) << "the session builds the other pages";
    ASSERT_EQ(page.items().size(), 10);

    const auto first = recordAt(page, 0);
    // Both pointers are checked before use: the cast may fail, and a record may come without a
    // Dublin Core set.
    ASSERT_TRUE(first && first->dcElements());
    EXPECT_EQ(first->oclcUID(), QStringLiteral("1000001")) << "the typed identifier is another number";
    // Repeated elements are kept as a list in document order, with the punctuation of the
    // catalogue left as it is.
    EXPECT_EQ(first->dcElements()->creator(), (QStringList{"Quillon, Mara.", "Fedden, Olaf"}));
    EXPECT_EQ(first->dcElements()->subject(), (QStringList{"Rivers -- Fiction.", "Science fiction."}));
    EXPECT_EQ(first->dcElements()->title(), QStringList{"Notes on the River"});
    EXPECT_EQ(first->dcElements()->language(), QStringList{"eng"});
    EXPECT_FALSE(first->dcElements()->objectDescription().contains(QStringLiteral("foo"))) << "not a Dublin Core element";

    const auto ninth = recordAt(page, 8);
    ASSERT_TRUE(ninth && ninth->dcElements());
    EXPECT_EQ(ninth->dcElements()->title(), QStringList{"The Ferryman's Year"});
    EXPECT_EQ(recordAt(page, 9)->oclcUID(), QStringLiteral("1000064"));
}

TEST(WorldcatPage, PageNumbersFromTheEcho)
{
    struct Row { const char* why; QByteArray echo; qint64 found; qint64 pages; qint64 current; };
    // The page size and the start are read from the request the service echoes, not from the
    // records. Pages are found / maximum rounded up, and the current page is (start - 1) / maximum
    // + 1: a start of 21 with 10 a page gives 20 / 10 + 1 = 3. A maximum of 0 or none at all
    // cannot be divided by, so both numbers become 1 even with a start of 11. With nothing found
    // there are 0 pages, yet the current page stays 1.
    const Row rows[] = {
        {"25 found, 10 a page", "<maximumRecords>10</maximumRecords><startRecord>1</startRecord>", 25, 3, 1},
        {"20 found, second page", "<maximumRecords>10</maximumRecords><startRecord>11</startRecord>", 20, 2, 2},
        {"third page", "<maximumRecords>10</maximumRecords><startRecord>21</startRecord>", 25, 3, 3},
        {"nothing found", "<maximumRecords>10</maximumRecords><startRecord>1</startRecord>", 0, 0, 1},
        {"a maximum of 0", "<maximumRecords>0</maximumRecords><startRecord>11</startRecord>", 25, 1, 1},
        {"no maximum echoed", "<startRecord>11</startRecord>", 25, 1, 1},
        {"no start echoed", "<maximumRecords>10</maximumRecords>", 25, 3, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The total stands outside the echo element, and the two paging numbers stand inside it.
        const ZNTWorldcatQueryResults page(rootOf(searchAnswer("<numberOfRecords>" + QByteArray::number(r.found)
                                                               + "</numberOfRecords><echoedSearchRetrieveRequest>" + r.echo
                                                               + "</echoedSearchRetrieveRequest>")));
        EXPECT_EQ(page.count(), r.found);
        EXPECT_EQ(page.pageCount(), r.pages);
        EXPECT_EQ(page.currentPage(), r.current);
    }
}

TEST(WorldcatPage, RecordsAtTheEdges)
{
    // The smallest record data that makes an item: an oclcdcs element with one identifier.
    const QByteArray dcs = "<oclcdcs><oclcterms:recordIdentifier>1</oclcterms:recordIdentifier></oclcdcs>";
    struct Row { const char* why; QByteArray xml; qsizetype items; qint64 count; };
    // The root decides first: under another root neither the total of 5 nor the record is read.
    // Then an item needs the whole chain of record, recordData and oclcdcs, and a record yields at
    // most one. The count is what the service reported, so a page can hold one item and still
    // count 0.
    const Row rows[] = {
        {"another root", "<searchResponse><numberOfRecords>5</numberOfRecords><records><record><recordData>" + dcs
                             + "</recordData></record></records></searchResponse>", 0, 0},
        {"a record without oclcdcs", searchAnswer("<records><record><recordData><other/></recordData></record></records>"), 0, 0},
        {"a record without recordData", searchAnswer("<records><record><recordSchema>dc</recordSchema></record></records>"), 0, 0},
        {"two oclcdcs in one record make one item",
         searchAnswer("<records><record><recordData>" + dcs + dcs + "</recordData></record></records>"), 1, 0},
        {"only record children count", searchAnswer("<records><note/><record><recordData>" + dcs + "</recordData></record></records>"), 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTWorldcatQueryResults page(rootOf(r.xml));
        EXPECT_EQ(page.items().size(), r.items);
        EXPECT_EQ(page.count(), r.count);
        // No row has an echo, so page count and current page fall back to 1.
        EXPECT_EQ(page.pageCount(), 1);
        EXPECT_EQ(page.currentPage(), 1);
    }
    // A page can also be made from a stored dictionary. The total is held there as text and read
    // as a number, and without stored records the item list is empty.
    Dictionary stored = Dictionary::create();
    stored.setValue(QStringLiteral("numberOfRecords"), QStringLiteral("12"));
    const ZNTWorldcatQueryResults fromDictionary(stored);
    EXPECT_EQ(fromDictionary.count(), 12);
    EXPECT_TRUE(fromDictionary.items().isEmpty());
}

TEST(WorldcatRecord, ReadsALookUp)
{
    // For a look-up the record is the root element itself, without the search response around it.
    const ZNTWorldcatItem record(rootOf(answerFile(QStringLiteral("oclcdcs_lookup.xml"))));
    EXPECT_EQ(record.oclcUID(), QStringLiteral("38916044"));
    const auto dc = record.dcElements();
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->creator(), (QStringList{"Penn, Lis.", "Marrow, Ada."}));
    // The ISBNs are Dublin Core identifiers and stay in that set. The OCLC number above is read
    // from another element.
    EXPECT_EQ(dc->identifier(), (QStringList{"9780441013593", "0441013597"}));
    EXPECT_EQ(dc->subject(), (QStringList{"Orchards -- Fiction.", "Glass."}));
    EXPECT_EQ(dc->title(), QStringList{"The glass orchard /"});
    EXPECT_TRUE(record.objectDescription().startsWith(QStringLiteral("OCLC Number:38916044\nBiblio Info\n")));
    // Several values of one element share a line, joined with a bar and no blanks.
    EXPECT_TRUE(record.objectDescription().contains(QStringLiteral("creator:Penn, Lis.|Marrow, Ada.")));
}

TEST(WorldcatRecord, IdentifiersSetsAndEquality)
{
    struct Row { const char* why; QByteArray xml; const char* oclc; bool hasSet; };
    // The OCLC number is the text of an identifier element that has no type or an empty one; typed
    // ones, such as lccn, hold other numbers and are passed over. With two untyped ones, 1 and
    // then 2, the later replaces the earlier. Element names match in either letter case.
    const Row rows[] = {
        {"every identifier typed",
         R"(<oclcdcs xmlns:xsi="x"><oclcterms:recordIdentifier xsi:type="lccn">9</oclcterms:recordIdentifier><dc:title>T</dc:title></oclcdcs>)", "",
         true},
        {"an empty type counts as none", R"(<oclcdcs xmlns:xsi="x"><oclcterms:recordIdentifier xsi:type="">7</oclcterms:recordIdentifier></oclcdcs>)",
         "7", true},
        {"the last untyped identifier wins",
         "<oclcdcs><oclcterms:recordIdentifier>1</oclcterms:recordIdentifier><oclcterms:recordIdentifier>2</oclcterms:recordIdentifier></oclcdcs>", "2",
         true},
        {"an identifier without text", "<oclcdcs><oclcterms:recordIdentifier/></oclcdcs>", "", true},
        {"names in other letter case", "<OCLCDCS><OCLCTERMS:RECORDIDENTIFIER>5</OCLCTERMS:RECORDIDENTIFIER></OCLCDCS>", "5", true},
        {"another element stores nothing", "<record><oclcterms:recordIdentifier>3</oclcterms:recordIdentifier></record>", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTWorldcatItem record(rootOf(r.xml));
        EXPECT_EQ(record.oclcUID(), QLatin1String(r.oclc));
        // The set exists as soon as the root is oclcdcs, even with no Dublin Core element inside.
        // Under another root it is null, so callers must check it.
        EXPECT_EQ(record.dcElements() != nullptr, r.hasSet);
        // section() with 0 and 0 takes the first line. The label stands there even when there is
        // no number to follow it.
        EXPECT_EQ(record.objectDescription().section(QLatin1Char('\n'), 0, 0), QStringLiteral("OCLC Number:") + QLatin1String(r.oclc));
    }
    // A dictionary that carries the identifier directly under its XML name gives no OCLC number.
    EXPECT_FALSE(ZNTWorldcatItem(JsonItem::parse(R"({"oclcterms:recordIdentifier":"1"})")).oclcUID().size());

    // Records a and b share the number but not the title, while a and c share the title but not
    // the number. Comparing titles would turn both results round.
    const ZNTWorldcatItem a(rootOf("<oclcdcs><oclcterms:recordIdentifier>38916044</oclcterms:recordIdentifier><dc:title>A</dc:title></oclcdcs>"));
    const ZNTWorldcatItem b(rootOf("<oclcdcs><oclcterms:recordIdentifier>38916044</oclcterms:recordIdentifier><dc:title>B</dc:title></oclcdcs>"));
    const ZNTWorldcatItem c(rootOf("<oclcdcs><oclcterms:recordIdentifier>38916045</oclcterms:recordIdentifier><dc:title>A</dc:title></oclcdcs>"));
    EXPECT_TRUE(a.equal(&b)) << "the OCLC number decides, whatever the Dublin Core";
    EXPECT_FALSE(a.equal(&c));
}

TEST(WorldcatCitation, KeepsTheParagraphsOwnMarkup)
{
    const ZNTWorldcatCitation citation(rootOf(answerFile(QStringLiteral("citation_paragraph.xml"))));
    // The content starts with the paragraph's own tag and class, so it is markup and not plain
    // text. Whoever shows it must treat it as such.
    EXPECT_TRUE(citation.content().startsWith(QStringLiteral("<p class=\"citation_style_MLA\">Penn, Lis, and Ada Marrow. ")));
    EXPECT_TRUE(citation.content().contains(QStringLiteral("<i>The Glass Orchard</i>")));
    EXPECT_TRUE(citation.content().endsWith(QStringLiteral("Quernfield Press, 1998.</p>")));

    struct Row { const char* why; const char* xml; bool content; };
    // Two conditions must both hold: the element is a p, and its class contains the citation
    // style, in either letter case and also beside other class names. Otherwise the content is
    // empty, which is how a caller notices that no citation was read.
    const Row rows[] = {
        {"the class holds the style anywhere", R"(<p class="x CITATION_STYLE_APA">Text</p>)", true},
        {"a paragraph of another class", R"(<p class="note">Text</p>)", false},
        {"a paragraph without a class", "<p>Text</p>", false},
        {"another element", R"(<div class="citation_style_MLA">Text</div>)", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(!ZNTWorldcatCitation(rootOf(r.xml)).content().isEmpty(), r.content);
    }
}
