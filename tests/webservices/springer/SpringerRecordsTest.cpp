// The Springer result page and record: totals and paging (the "s"
// parameter found by its name), items, creators' names, identifiers, links,
// the source text, the 16-line description and equality by id.
#include "webservices/springer/ZNTSpringerQueryResult.h"

#include "webservices/ScholarlyTestSupport.h"

using namespace ZNTSpringerLib;

namespace {

// The text "s=1&" stands here once, and the paging rows rely on that when they swap the start
// number.
const QString kQuery = QStringLiteral("http://127.0.0.1:1/metadata/json?q=title:Optics&p=10&s=1&api_key=$api_key");

// Parses an answer and adds the request it belongs to before the page is made. The page builds its
// links from that request, so a null usedQuery still gives right counts but leaves the links
// empty.
ZNTSpringerQueryResultRef pageOf(const QByteArray& json, const QString& usedQuery = kQuery)
{
    JsonItem answer = JsonItem::parse(json);
    EXPECT_TRUE(answer.isObject()) << json.constData();
    answer.setValue(QStringLiteral("usedQuery"), usedQuery);
    return std::make_shared<ZNTSpringerQueryResult>(std::move(answer));
}

ZNTSpringerItemRef recordOf(const QByteArray& json)
{
    return std::make_shared<ZNTSpringerItem>(JsonItem::parse(json));
}

// Writes the three numbers as JSON strings; the row "numbers as numbers" covers the bare form.
// resultOf("25", "11", "10") describes the second page of 25 records at 10 a page.
QByteArray resultOf(const QByteArray& total, const QByteArray& start, const QByteArray& pageLength)
{
    return R"({"result":[{"total":")" + total + R"(","start":")" + start + R"(","pageLength":")" + pageLength + R"("}]})";
}

} // namespace

// Pages are the total divided by the page length, rounded up, and the current page follows from
// the start: 25 records at 10 a page give 3 pages, and a start of 11 gives (11 - 1) / 10 + 1 = 2.
// A total of 0 still makes one page, while a missing page length makes none.
TEST(SpringerQueryResult, Paging)
{
    const QString q = kQuery;
    // Works on a copy of q. The trailing & belongs to the searched text, so the whole value is
    // replaced: withStart("21") turns "&s=1&" into "&s=21&" and leaves the key marker alone.
    const auto withStart = [&q](const char* start) { return QString(q).replace(QStringLiteral("s=1&"), QStringLiteral("s=%1&").arg(QLatin1String(start))); };
    // After the request come the total, the page count, the current page and the links. The link
    // list has two entries more than there are pages, because it starts at page 0 and ends one
    // past the last, and both of those are empty. Page n starts at (n - 1) * length + 1, hence 1,
    // 11 and 21 for three pages of 10.
    const PagingCase rows[] = {
        {"25 at 10 a page", resultOf("25", "1", "10"), q, 25, 3, 1, {"", q, withStart("11"), withStart("21"), ""}},
        {"an exact multiple fills no extra page", resultOf("20", "1", "10"), q, 20, 2, 1, {"", q, withStart("11"), ""}},
        {"the second page", resultOf("25", "11", "10"), withStart("11"), 25, 3, 2,
         {"", withStart("1"), withStart("11"), withStart("21"), ""}},
        {"nine records", resultOf("9", "1", "10"), q, 9, 1, 1, {"", q, ""}},
        {"nothing found is one empty page", resultOf("0", "1", "10"), q, 0, 1, 1, {"", q, ""}},
        {"one record a page", resultOf("3", "2", "1"), withStart("2"), 3, 3, 2,
         {"", withStart("1"), withStart("2"), withStart("3"), ""}},
        {"numbers as numbers", R"({"result":[{"total":25,"start":1,"pageLength":10}]})", q, 25, 3, 1,
         {"", q, withStart("11"), withStart("21"), ""}},
        {"the first result entry that holds each number",
         R"({"result":[7,{"start":"1"},{"total":"25","pageLength":"10"}]})", q, 25, 3, 1,
         {"", q, withStart("11"), withStart("21"), ""}},
        {"no page length: no paging", R"({"result":[{"total":"25","start":"1"}]})", q, 25, 0, 0, {"", ""}},
        {"no result", R"({"records":[]})", q, 0, 0, 0, {"", ""}},
        {"a query without s", resultOf("25", "1", "10"), QStringLiteral("http://h/metadata/json?q=x&p=10"), 25, 3, 1,
         {"", "", "", "", ""}},
        {"s is found by its name, never inside another parameter", resultOf("25", "1", "10"),
         QStringLiteral("http://h/metadata/json?q=ids=5&ids=5&p=10&s=1&api_key=$api_key"), 25, 3, 1,
         {"", "http://h/metadata/json?q=ids=5&ids=5&p=10&s=1&api_key=$api_key",
          "http://h/metadata/json?q=ids=5&ids=5&p=10&s=11&api_key=$api_key",
          "http://h/metadata/json?q=ids=5&ids=5&p=10&s=21&api_key=$api_key", ""}},
        {"no used query", resultOf("25", "1", "10"), QString(), 25, 3, 1, {"", "", "", "", ""}},
    };
    for (const PagingCase& r : rows) {
        SCOPED_TRACE(r.why);
        // The page is a temporary that lives until the call has returned, so the helper may use
        // the reference but must not keep it.
        expectPaging(*pageOf(r.answer, r.usedQuery), r);
    }
}

TEST(SpringerQueryResult, ItemsOfARecordedPage)
{
    const auto page = pageOf(answerFile(QStringLiteral("two_records_page.json")));
    // The total comes from the result entry, not from the two records the page holds.
    EXPECT_EQ(page->count(), 25);
    EXPECT_EQ(page->nextPageUrl(), QString(kQuery).replace(QStringLiteral("s=1&"), QStringLiteral("s=11&")));
    const auto items = page->items();
    // ASSERT is needed here because items.at(1) below must not run on a shorter list.
    ASSERT_EQ(items.size(), 2) << "the text among the records is skipped";
    // The list holds the general item type, and the cast gives null for an item of another class,
    // which the check below catches before the pointers are used.
    const auto article = std::dynamic_pointer_cast<ZNTSpringerItem>(items.at(0));
    const auto book = std::dynamic_pointer_cast<ZNTSpringerItem>(items.at(1));
    ASSERT_TRUE(article && book);
    EXPECT_EQ(article->title(), QStringLiteral("Modern Optics of Rivers"));
    EXPECT_EQ(book->title(), QStringLiteral("Optics, a Book"));
    EXPECT_TRUE(book->openAccess());
    // The labels and their order are compared letter for letter. This record has 19 lines: the 16
    // of a bare record, one for its issn, one for its doi, and one for the second link, which
    // follows the URL line without a label. The missing isbn leaves no line, but the empty topical
    // collection keeps its label.
    EXPECT_EQ(linesOf(article->objectDescription()), QStringList({
                                                         "Title: Modern Optics of Rivers",
                                                         "Authors: Mara Quillon,Olaf Fedden,Consortium",
                                                         "Publisher: Quernfield",
                                                         "Pubblicated: 2015-03-01",
                                                         "issn: 0946-2171",
                                                         "doi: 10.1007/s00340-015-6100-1",
                                                         "Copyright: ©2015 Quernfield",
                                                         "Type: OriginalPaper",
                                                         "Collection: Applied Physics B",
                                                         "Journal ID: 340",
                                                         "Index in Collection: 118",
                                                         "Issue: 3",
                                                         "Starting Page: 397",
                                                         "Topical Collection: ",
                                                         "Source: Applied Physics B, vol. 118, (3), p. 397-, 2015",
                                                         "Abstract: AbstractWe study light in water.",
                                                         "Open Access: NO",
                                                         "URL: http://dx.doi.example/10.1007/s00340-015-6100-1",
                                                         "https://link.example/content/pdf/10.1007/s00340-015-6100-1.pdf",
                                                     }));
    // The items share the page's record dictionaries.
    EXPECT_TRUE(article->data().isSameObject(page->items().at(0)->data()));
}

TEST(SpringerItem, CreatorsLinksAndIdentifiers)
{
    struct Names { const char* why; const char* creator; QStringList names; };
    // A creator is cut at its commas, the first two pieces are trimmed and then swapped: "Smith,
    // John, Jr." gives "Smith" and "John", hence "John Smith". The blank between them is written
    // just when both pieces hold text.
    const Names names[] = {
        {"family name first", "Smith, John", {"John Smith"}},
        {"a name without a comma", "Consortium", {"Consortium"}},
        {"pieces after the second are dropped", "Smith, John, Jr.", {"John Smith"}},
        {"blanks around both pieces", "Lee , Ann", {"Ann Lee"}},
        {"no given names: no trailing blank", "Smith,", {"Smith"}},
        {"no family name: no leading blank", ", Ann", {"Ann"}},
        {"an empty creator names nobody", "", {}},
    };
    for (const Names& r : names) {
        SCOPED_TRACE(r.why);
        // The name is pasted into the JSON unescaped, so a row must not hold a quotation mark or a
        // backslash.
        EXPECT_EQ(recordOf(R"({"creators":[{"creator":")" + QByteArray(r.creator) + R"("}]})")->authors(), r.names);
    }
    EXPECT_EQ(recordOf(R"({"creators":[7,{"name":"x"},{"creator":"B, A"}]})")->authors(), QStringList({"A B"}))
        << "entries that are no objects or lack a creator are skipped";

    // An empty value and an entry without a value are both passed over, and the remaining links
    // keep their order.
    EXPECT_EQ(recordOf(R"({"url":[{"value":"http://a"},{"value":""},{"format":"pdf"},{"value":"http://b"}]})")->urls(),
              QStringList({"http://a", "http://b"}));

    QStringList pairs;
    for (const Pair& pair : recordOf(R"({"isbn":"","doi":"10.1/x","issn":"1234-5678"})")->identifiers())
        pairs.append(pair.left.toString() + QLatin1Char('=') + pair.right.toString());
    // The issn comes before the doi although the record names them the other way round, so the
    // order is the class's own. The empty isbn gives no pair.
    EXPECT_EQ(pairs, QStringList({"issn=1234-5678", "doi=10.1/x"}));
}

TEST(SpringerItem, SourceTexts)
{
    struct Row { const char* why; QByteArray json; const char* source; };
    // The parts are joined with ", " and a missing part takes its separator and its decoration
    // with it, so no "vol. " or empty brackets remain. Of the date just the year is used. The
    // publication name is the condition for the whole text: without it even a known volume and
    // page give an empty source.
    const Row rows[] = {
        {"everything", R"({"publicationName":"J","volume":"12","number":"3","startingPage":"45","publicationDate":"2015-03-01"})",
         "J, vol. 12, (3), p. 45-, 2015"},
        {"a starting page alone", R"({"publicationName":"J","startingPage":"45"})", "J, p. 45-"},
        {"a year alone", R"({"publicationName":"J","publicationDate":"2009"})", "J, 2009"},
        {"the publication name alone", R"({"publicationName":"J"})", "J"},
        {"no publication name", R"({"volume":"12","startingPage":"45"})", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(recordOf(r.json)->source(), QString::fromUtf8(r.source));
    }
}

TEST(SpringerItem, DescriptionOfAnEmptyRecordAndOpenAccess)
{
    const QStringList empty = linesOf(recordOf("{}")->objectDescription());
    // Labels without a value stay in place, so a caller can rely on these lines. Identifier lines
    // are the exception and appear just for identifiers the record has.
    EXPECT_EQ(empty, QStringList({"Title: ", "Authors: ", "Publisher: ", "Pubblicated: ", "Copyright: ", "Type: ", "Collection: ",
                                  "Journal ID: ", "Index in Collection: ", "Issue: ", "Starting Page: ", "Topical Collection: ",
                                  "Source: ", "Abstract: ", "Open Access: NO", "URL: "}));
    EXPECT_EQ(empty.size(), 16);

    // The openaccess field holds raw JSON, quotes included, so that a row can tell the text "true"
    // from the Boolean true.
    struct Row { const char* why; QByteArray openaccess; bool open; };
    const Row rows[] = {
        {"the text true", R"("true")", true},
        {"in capitals", R"("TRUE")", true},
        {"a JSON Boolean", "true", true},
        {"the text false", R"("false")", false},
        {"another text", R"("yes")", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto record = recordOf(R"({"openaccess":)" + r.openaccess + "}");
        EXPECT_EQ(record->openAccess(), r.open);
        // Index 14 counts from 0 and is the fifteenth line. It holds here because these records
        // have no identifiers, whose lines would push it down. value() gives an empty string for a
        // short list, so the comparison fails without ending the run.
        EXPECT_EQ(linesOf(record->objectDescription()).value(14), r.open ? QStringLiteral("Open Access: YES") : QStringLiteral("Open Access: NO"));
    }
}

TEST(SpringerItem, EqualByIdWhateverTheCase)
{
    // The titles differ on purpose: equality must come from the identifier, compared without
    // regard to letter case. The third record differs in one letter, c against d, and must stay
    // unequal.
    const auto upper = recordOf(R"({"identifier":"doi:10.1007/ABC","title":"One"})");
    const auto lower = recordOf(R"({"identifier":"doi:10.1007/abc","title":"Two"})");
    const auto other = recordOf(R"({"identifier":"doi:10.1007/abd"})");
    EXPECT_TRUE(upper->equal(lower.get()));
    EXPECT_FALSE(upper->equal(other.get()));
}
