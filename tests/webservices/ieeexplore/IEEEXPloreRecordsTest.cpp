// The IEEE Xplore article record and result page: kinds of publication,
// source texts, author order (stable, nobody lost), identifiers, terms, the
// description, the XML form read as the JSON form, publication dates, and
// the page's totals, items and page addresses.
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResults.h"

#include "webservices/ScholarlyTestSupport.h"

using namespace ZNTIEEEXPloreLib;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {

// Holds neither max_records nor start_record, so page tests that use it get 25 records a page and
// start on page 1.
const QString kSearch = QStringLiteral("http://127.0.0.1:1/api/v1/search/articles?article_title=Rivers&apikey=$api_key");

ZNTIEEEXPloreQueryResultItemRef articleOf(const QByteArray& json)
{
    return std::make_shared<ZNTIEEEXPloreQueryResultItem>(JsonItem::parse(json));
}

// The page number is worked out from the used query and not from the answer, so the query is set
// before a test asks for it.
ZNTIEEEXPloreQueryResultsRef pageOf(const QByteArray& json, const QString& usedQuery = kSearch)
{
    auto page = std::make_shared<ZNTIEEEXPloreQueryResults>(JsonItem::parse(json));
    page->setValueForKey(QStringLiteral("usedQuery"), usedQuery);
    return page;
}

// value() gives a null reference for an index out of range and the cast passes it on, so a short
// list shows up as null and not as a crash in here.
ZNTIEEEXPloreQueryResultItemRef itemAt(const QList<ZNTWSObjectRef>& items, qsizetype i)
{
    return std::dynamic_pointer_cast<ZNTIEEEXPloreQueryResultItem>(items.value(i));
}

// Keeps the order of the pairs, because the tests compare it along with the contents.
QStringList pairsOf(const QList<Pair>& pairs)
{
    QStringList out;
    for (const Pair& pair : pairs)
        out.append(pair.left.toString() + QLatin1Char('=') + pair.right.toString());
    return out;
}

QString dateText(const std::optional<ZNTEBookLib::PublicationDate>& date)
{
    return date ? date->text() : QStringLiteral("none");
}

} // namespace

TEST(IEEEXPloreItem, KindsOfPublication)
{
    struct Row { const char* contentType; ieeeContentsTypes kind; };
    // Case is ignored, and Journals decides in a combined name: "Journals & Magazines" is a
    // journal, while "Magazines" alone is Other, as is an empty type.
    const Row rows[] = {
        {"Journals", ieeeContentsTypes::Journals},
        {"Journals & Magazines", ieeeContentsTypes::Journals},
        {"Magazines", ieeeContentsTypes::Other},
        {"Conferences", ieeeContentsTypes::Conferences},
        {"Standards", ieeeContentsTypes::Standards},
        {"Early Access Articles", ieeeContentsTypes::EarlyAccess},
        {"eBooks", ieeeContentsTypes::Books},
        {"Books", ieeeContentsTypes::Books},
        {"Courses", ieeeContentsTypes::Courses},
        {"JOURNALS", ieeeContentsTypes::Journals},
        {"", ieeeContentsTypes::Other},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.contentType);
        EXPECT_EQ(articleOf(R"({"content_type":")" + QByteArray(r.contentType) + R"("})")->type(), r.kind);
    }
}

TEST(IEEEXPloreItem, SourceTexts)
{
    const QByteArray links = R"("html_url":"H","pdf_url":"P","abstract_url":"A")";
    struct Row { const char* why; QByteArray json; const char* source; };
    // A text built from the article's own fields goes before the links. A conference needs a
    // location for it; dates alone are not enough, so that row falls back to H. A location on a
    // journal is ignored. Among the links the order is HTML, PDF, abstract, which the three
    // different letters make visible.
    const Row rows[] = {
        {"a conference with location and dates",
         R"({"content_type":"Conferences","conference_location":"Lisbon","conference_dates":"12-14 Sept. 2014",)" + links + "}",
         "Conference Lisbon, 12-14 Sept. 2014"},
        {"a conference without dates", R"({"content_type":"Conferences","conference_location":"Lisbon"})", "Conference Lisbon"},
        {"a conference without location falls back to the links",
         R"({"content_type":"Conferences","conference_dates":"2014",)" + links + "}", "H"},
        {"a standard with number and status",
         R"({"content_type":"Standards","standard_number":"1234-2016","standard_status":"Active"})", "Standard 1234-2016 (Active)"},
        {"a standard without status", R"({"content_type":"Standards","standard_number":"1234-2016"})", "Standard 1234-2016"},
        {"a location on a journal is no conference", R"({"content_type":"Journals","conference_location":"Lisbon",)" + links + "}",
         "H"},
        {"the PDF link without an HTML one", R"({"pdf_url":"P","abstract_url":"A"})", "P"},
        {"the abstract link last", R"({"abstract_url":"A"})", "A"},
        {"nothing", "{}", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(articleOf(r.json)->source(), QString::fromUtf8(r.source));
    }
}

TEST(IEEEXPloreItem, AuthorOrder)
{
    struct Row { const char* why; QByteArray authors; QStringList names; };
    // Sorting is by author_order and stable, with authors lacking a usable order after the others.
    // An order is a rank to compare, not an index: 5, 1, 9 for A, B, C give B, A, C. Zero,
    // negative numbers and text that is no number count as missing, while the text "1" is read as
    // 1, so 0, x, -1 and "1" give D and then A, B, C as they came. Entries with an empty name and
    // entries that are not objects are dropped.
    const Row rows[] = {
        {"orders 2, 3, 1", R"([{"full_name":"A","author_order":2},{"full_name":"B","author_order":3},{"full_name":"C","author_order":1}])",
         {"C", "A", "B"}},
        {"no orders: the answer's order", R"([{"full_name":"A"},{"full_name":"B"},{"full_name":"C"}])", {"A", "B", "C"}},
        {"colliding orders keep the answer's order",
         R"([{"full_name":"A","author_order":1},{"full_name":"B","author_order":1},{"full_name":"C","author_order":2}])",
         {"A", "B", "C"}},
        {"orders past the number of authors",
         R"([{"full_name":"A","author_order":5},{"full_name":"B","author_order":1},{"full_name":"C","author_order":9}])",
         {"B", "A", "C"}},
        {"authors without an order come last",
         R"([{"full_name":"A"},{"full_name":"B","author_order":2},{"full_name":"C","author_order":1}])", {"C", "B", "A"}},
        {"unusable orders count as none",
         R"([{"full_name":"A","author_order":0},{"full_name":"B","author_order":"x"},{"full_name":"C","author_order":-1},{"full_name":"D","author_order":"1"}])",
         {"D", "A", "B", "C"}},
        {"an empty name keeps no place", R"([{"full_name":"","author_order":1},{"full_name":"B","author_order":2}])", {"B"}},
        {"members that are not objects", R"([7,"X",{"full_name":"B","author_order":2}])", {"B"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The list sits one level down, as authors inside authors; a list directly under the outer
        // name is not read, as the check after the loop shows.
        EXPECT_EQ(articleOf(R"({"authors":{"authors":)" + r.authors + "}}")->authors(), r.names);
    }
    EXPECT_TRUE(articleOf(R"({"authors":[{"full_name":"A"}]})")->authors().isEmpty()) << "\"authors\" not an object";
    EXPECT_TRUE(articleOf("{}")->authors().isEmpty());
}

TEST(IEEEXPloreItem, IdentifiersTermsAndValidity)
{
    struct Row { const char* why; QByteArray json; QStringList pairs; };
    // The DOI is listed even when empty, ISSN and ISBN only when they have text. The order is
    // fixed: the last row has the ISBN first in its JSON and still lists the ISSN before it. A
    // numeric article_number is turned into text.
    const Row rows[] = {
        {"no article number: not valid, no identifiers", R"({"doi":"10.1/x","issn":"1"})", {}},
        {"an empty DOI is still listed", R"({"article_number":"7"})", {"ieee_id=7", "DOI="}},
        {"ISSN without ISBN", R"({"article_number":"7","doi":"10.1/x","issn":"1234-5678","isbn":""})",
         {"ieee_id=7", "DOI=10.1/x", "issn=1234-5678"}},
        {"both, ISSN first", R"({"isbn":"9","issn":"1","article_number":7})", {"ieee_id=7", "DOI=", "issn=1", "isbn=9"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto article = articleOf(r.json);
        EXPECT_EQ(pairsOf(article->identifiers()), r.pairs);
        // An empty list of pairs stands for a record without an article number, so validity is
        // read off the same column.
        EXPECT_EQ(article->isValid(), !r.pairs.isEmpty());
    }
    // Equality goes by the article number and not by the title. Two records without a number are
    // equal, and 7 as text equals 7 as a number.
    EXPECT_TRUE(articleOf(R"({"title":"a"})")->equal(articleOf(R"({"title":"b"})").get())) << "two records without a number";
    EXPECT_TRUE(articleOf(R"({"article_number":"7"})")->equal(articleOf(R"({"article_number":7,"title":"b"})").get()));
    EXPECT_FALSE(articleOf(R"({"article_number":"7"})")->equal(articleOf(R"({"article_number":"8"})").get()));

    const auto terms = articleOf(R"({"index_terms":{"ieee_terms":{"terms":["x","y"]},"author_terms":{"terms":["y","z"]}}})");
    EXPECT_EQ(terms->ieeeKeywords(), QStringList({"x", "y"}));
    EXPECT_EQ(terms->keywords(), QStringList({"y", "z", "x", "y"})) << "author terms first, repeats kept";
    EXPECT_TRUE(articleOf("{}")->keywords().isEmpty());
    // A text where a list is expected yields no terms.
    EXPECT_TRUE(articleOf(R"({"index_terms":{"ieee_terms":{"terms":"x"}}})")->ieeeKeywords().isEmpty());
    // Two spellings of the key are read; an empty value under the first lets the second through.
    EXPECT_EQ(articleOf(R"({"accessType":"","access_type":"LOCKED"})")->accessType(), QStringLiteral("LOCKED"));
}

TEST(IEEEXPloreItem, Descriptions)
{
    // Without an article number there are no identifier lines, and the empty abstract leaves out
    // the description block at the end.
    const auto plain = articleOf(R"({"title":"T","start_page":"12","end_page":"19","abstract":""})");
    const QStringList lines = linesOf(plain->objectDescription());
    // Fields without a value keep their label, and missing numbers are printed as 0, so these
    // eighteen lines are the fixed part of a description.
    EXPECT_EQ(lines, QStringList({"Title:T", "UID:", "Rank:0", "Type:", "Access:", "Authors:", "Date:", "Publisher:", "Collection:",
                                  "Collection UID:", "Issue:0", "Volume:", "Pages:12 - 19", "URL:", "Source:", "Keywords:",
                                  "Citations in Papers:0", "Citations in Patentes:0"}));
    EXPECT_EQ(lines.size(), 18);
    // Entry 12, counted from 0, is the one for the pages.
    EXPECT_EQ(linesOf(articleOf("{}")->objectDescription()).value(12), QStringLiteral("Pages:0 - 0"));

    const auto page = pageOf(answerFile(QStringLiteral("three_articles.json")));
    const auto journal = itemAt(page->items(), 0);
    ASSERT_TRUE(journal);
    // Three identifier lines now stand between Pages and URL, and the abstract closes the text
    // between two rulers. Rivers appears twice because it is both an author term and an IEEE term.
    // The source equals the URL, as a journal falls back to its link.
    EXPECT_EQ(linesOf(journal->objectDescription()),
              QStringList({"Title:Deep Nets for River Flow", "UID:7412345", "Rank:1", "Type:JOURNALS", "Access:LOCKED",
                           "Authors:Mara Quillon, Olaf Fedden, Ann Lee", "Date:Jan. 2016", "Publisher:IEEE",
                           "Collection:IEEE Journal of River Studies", "Collection UID:4711", "Issue:3", "Volume:12", "Pages:12 - 19",
                           "ieee_id:7412345", "DOI:10.1109/JRS.2016.1234567", "issn:1234-5678",
                           "URL:https://ieeexplore.example/document/7412345/", "Source:https://ieeexplore.example/document/7412345/",
                           "Keywords:flow, deep learning, Rivers, Rivers, Neural networks", "Citations in Papers:5",
                           "Citations in Patentes:1", "===========DESCRIPTION===========", "We model rivers.",
                           "================================="}));
}

TEST(IEEEXPloreItem, XmlArticlesReadAsJsonOnes)
{
    const auto document = ZNTMetadataLib::XmlNode::parse(answerFile(QStringLiteral("two_articles.xml")));
    ASSERT_TRUE(document);
    // Built from the XML document directly and without a used query, which reading the items does
    // not need.
    const ZNTIEEEXPloreQueryResults xmlPage(document);
    const auto jsonPage = pageOf(answerFile(QStringLiteral("three_articles.json")));
    const auto fromXml = itemAt(xmlPage.items(), 0);
    const auto fromJson = itemAt(jsonPage->items(), 0);
    ASSERT_TRUE(fromXml && fromJson);
    EXPECT_EQ(fromXml->authors(), QStringList({"Mara Quillon", "Olaf Fedden", "Ann Lee"}));
    EXPECT_EQ(fromXml->ieeeKeywords(), QStringList({"Rivers", "Neural networks"})) << "the empty term is skipped";
    EXPECT_EQ(fromXml->countOfCitationsInPatents(), 1) << "what follows the empty term is read";
    // Comparing complete descriptions covers each printed field in one step, whereas equal() below
    // is already satisfied by the article number.
    EXPECT_EQ(fromXml->objectDescription(), fromJson->objectDescription());
    EXPECT_EQ(pairsOf(fromXml->identifiers()), pairsOf(fromJson->identifiers()));
    EXPECT_TRUE(fromXml->equal(fromJson.get()));

    // An authors element without an author inside has to give an empty list and not end the
    // reading: the title after it still has to arrive.
    const auto noAuthors = ZNTMetadataLib::XmlNode::parse(QByteArray(
        "<article><article_number>7</article_number><authors><editor>X</editor></authors><title>T</title></article>"));
    const ZNTIEEEXPloreQueryResultItem withoutAuthors(noAuthors->documentElement());
    EXPECT_TRUE(withoutAuthors.authors().isEmpty());
    EXPECT_EQ(withoutAuthors.title(), QStringLiteral("T"));

    // The root has to be an article. Under another name nothing is taken over, not even the
    // article number inside it.
    const auto other = ZNTMetadataLib::XmlNode::parse(QByteArray("<record><article_number>7</article_number></record>"));
    const ZNTIEEEXPloreQueryResultItem notAnArticle(other->documentElement());
    EXPECT_FALSE(notAnArticle.isValid());
    EXPECT_TRUE(notAnArticle.data().isEmpty());
}

TEST(IEEEXPloreItem, PublicationDates)
{
    struct Row { const char* text; const char* date; };
    // Months are recognised by short or long English name, with or without a full stop; days and
    // words such as Spring are skipped. In a range the later date in the text counts, so "Dec.
    // 2014 - Jan. 2015" gives 2015-01. The month may also follow the year. A year needs four
    // digits and has to be above 1800: 1801 is accepted, 1800 is not. Without a year there is no
    // date, so "Jan. 16" gives none although the month is known.
    const Row rows[] = {
        {"Jan. 2016", "2016-01"},
        {"May 2015", "2015-05"},
        {"12-14 Sept. 2014", "2014-09"},
        {"Sep. 2014", "2014-09"},
        {"September 2014", "2014-09"},
        {"sept 2014", "2014-09"},
        {"June 2013", "2013-06"},
        {"Jun 2013", "2013-06"},
        {"Dec. 2014 - Jan. 2015", "2015-01"},
        {"2015", "2015"},
        {"Spring 2015", "2015"},
        {"2015, Mar.", "2015-03"},
        {"1801", "1801"},
        {"1800", "none"},
        {"Spring", "none"},
        {"Jan. 16", "none"},
        {"", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(dateText(ieeeDateToDate(QString::fromUtf8(r.text))), QString::fromUtf8(r.date));
    }
    // The record has to give the same result as the free function for the same text.
    EXPECT_EQ(dateText(articleOf(R"({"publication_date":"Jan. 2016"})")->pubblicationDate()), QStringLiteral("2016-01"));
}

TEST(IEEEXPloreResults, TotalsItemsAndPages)
{
    const QString q = kSearch;
    // The page count is the total divided by the page size, rounded up, and at least 1: 60 at 25
    // gives 3, 50 gives 2. Page n starts at (n - 1) * size + 1, hence 1, 26 and 51. Backwards, a
    // start_record of 26 means (26 - 1) / 25 + 1 = page 2, and that parameter is replaced, not
    // added again. An encoded max_records%3D5 inside a title is ignored; using it would give 12
    // pages. The address lists run from page 0 to one past the last.
    const PagingCase rows[] = {
        {"nothing found", R"({"total_records":0})", q, 0, 1, 1, {"", q + "&start_record=1", ""}},
        {"60 at 25 a page", R"({"total_records":60})", q, 60, 3, 1,
         {"", q + "&start_record=1", q + "&start_record=26", q + "&start_record=51", ""}},
        {"50 at 25 fill two pages", R"({"total_records":50})", q, 50, 2, 1, {"", q + "&start_record=1", q + "&start_record=26", ""}},
        {"the second page", R"({"total_records":60})", q + "&start_record=26", 60, 3, 2,
         {"", q + "&start_record=1", q + "&start_record=26", q + "&start_record=51", ""}},
        {"ten a page", R"({"totalfound":"35"})", "http://h/api?max_records=10&apikey=$api_key", 35, 4, 1,
         {"", "http://h/api?max_records=10&apikey=$api_key&start_record=1", "http://h/api?max_records=10&apikey=$api_key&start_record=11",
          "http://h/api?max_records=10&apikey=$api_key&start_record=21",
          "http://h/api?max_records=10&apikey=$api_key&start_record=31", ""}},
        {"parameters are read by their name, never inside a value", R"({"total_records":60})",
         "http://h/api?article_title=max_records%3D5start_record%3D51&apikey=$api_key", 60, 3, 1,
         {"", "http://h/api?article_title=max_records%3D5start_record%3D51&apikey=$api_key&start_record=1",
          "http://h/api?article_title=max_records%3D5start_record%3D51&apikey=$api_key&start_record=26",
          "http://h/api?article_title=max_records%3D5start_record%3D51&apikey=$api_key&start_record=51", ""}},
        {"no used query", R"({"total_records":60})", QString(), 60, 3, 1, {"", "", "", "", ""}},
    };
    for (const PagingCase& r : rows) {
        SCOPED_TRACE(r.why);
        expectPaging(*pageOf(r.answer, r.usedQuery), r);
    }

    const auto recorded = pageOf(answerFile(QStringLiteral("three_articles.json")));
    EXPECT_EQ(recorded->count(), 60);
    EXPECT_EQ(recorded->totalSearched(), 4123456);
    const auto items = recorded->items();
    ASSERT_EQ(items.size(), 3) << "the number among the articles is skipped";
    EXPECT_EQ(itemAt(items, 0)->uid(), QStringLiteral("7412345"));
    EXPECT_EQ(itemAt(items, 1)->source(), QStringLiteral("Conference Lisbon, Portugal, 12-14 Sept. 2014"));
    EXPECT_EQ(itemAt(items, 2)->uid(), QStringLiteral("7786995"));
    EXPECT_EQ(itemAt(items, 2)->source(), QStringLiteral("Standard 1234-2016 (Active)"));
    EXPECT_FALSE(recorded->data().hasKey(QStringLiteral("articles"))) << "the articles live in their items";
    // Comparing the references, not the contents, shows that items() hands out the same object on
    // a second call.
    EXPECT_EQ(recorded->items().first(), items.first()) << "the page keeps its items";

    // An articles value that is no list gives no items, so it stays in the data and is not lost.
    const auto notAList = pageOf(R"({"total_records":1,"articles":{"article_number":"7"}})");
    EXPECT_TRUE(notAList->items().isEmpty());
    EXPECT_TRUE(notAList->data().hasKey(QStringLiteral("articles")));
}

TEST(IEEEXPloreResults, XmlPages)
{
    const auto document = ZNTMetadataLib::XmlNode::parse(answerFile(QStringLiteral("two_articles.xml")));
    ASSERT_TRUE(document);
    // The document node and its root element are both accepted and have to give the same page.
    for (const auto& node : {document, document->documentElement()}) {
        const ZNTIEEEXPloreQueryResults page(node);
        EXPECT_EQ(page.count(), 60) << "from \"totalfound\"";
        EXPECT_EQ(page.totalSearched(), 4123456);
        // Asserted before the second item is used, because itemAt() would give null for a missing
        // one.
        ASSERT_EQ(page.items().size(), 2);
        EXPECT_EQ(itemAt(page.items(), 1)->type(), ieeeContentsTypes::Conferences);
    }
    // With a different root name the content is ignored: neither the total of 3 nor the article is
    // taken, so the count is 0 while the page count keeps its minimum of 1.
    const auto other = ZNTMetadataLib::XmlNode::parse(QByteArray("<results><totalfound>3</totalfound><article/></results>"));
    const ZNTIEEEXPloreQueryResults empty(other);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.pageCount(), 1);
    EXPECT_TRUE(empty.items().isEmpty());
}
