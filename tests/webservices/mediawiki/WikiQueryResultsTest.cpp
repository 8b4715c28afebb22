// MediaWiki answers as result pages: what each kind of answer counts and
// which records it gives, in the answer's order over its own dictionaries;
// the paging read from the request and "continue"; completion.
#include "webservices/mediawiki/WikiTestSupport.h"

#include "webservices/mediawiki/ZNTWikiError.h"
#include "webservices/mediawiki/ZNTWikiItem.h"
#include "webservices/mediawiki/ZNTWikiPageContent.h"
#include "webservices/mediawiki/ZNTWikiPageInfo.h"
#include "webservices/mediawiki/ZNTWikiThumbnail.h"

using namespace ZNTWikiMediaLib;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {

// The record classes of items, by name.
QStringList classesOf(const QList<ZNTWSObjectRef>& items)
{
    QStringList out;
    for (const ZNTWSObjectRef& item : items) {
        // A cast to a base class succeeds for records of its subclasses too, so the plain item is
        // tried last of the known classes. Moved up, it could hide a more special record behind
        // "item".
        if (std::dynamic_pointer_cast<ZNTWikiThumbnail>(item))
            out.append(QStringLiteral("thumbnail"));
        else if (std::dynamic_pointer_cast<ZNTWikiPageInfo>(item))
            out.append(QStringLiteral("info"));
        else if (std::dynamic_pointer_cast<ZNTWikiError>(item))
            out.append(QStringLiteral("error"));
        else if (std::dynamic_pointer_cast<ZNTWikiPageContent>(item))
            out.append(QStringLiteral("content"));
        else if (std::dynamic_pointer_cast<ZNTWikiItem>(item))
            out.append(QStringLiteral("item"));
        else
            out.append(QStringLiteral("other"));
    }
    return out;
}

// Reads the raw "title" member through the common record interface, so it works for a record of
// whatever class without a cast.
QString titleOf(const ZNTWSObjectRef& item)
{
    return item->textForKey(QStringLiteral("title"));
}

} // namespace

TEST(WikiQueryResults, KindsOfAnswer)
{
    // The count and the classes are given apart because count() and items() need not agree. The
    // search fixture counts 25 results in all but carries two hits on this page.
    struct Row {
        const char* why;
        QByteArray json;
        qint64 count;
        QStringList classes;
    };
    // Each kind counts in its own way. Pages count the members of "pages", whether usable or not:
    // three members of which one is an object give 3 and one item. Hits count by "totalhits", so
    // two good hits without a "searchinfo" give 0 and two items. A parse answer counts the members
    // of "parse" but gives one record, and an error counts 1.
    const Row rows[] = {
        {"an error answer", wikiFixture("error_answer.json"), 1, {"error"}},
        {"a null error is no error", R"({"error":null,"query":{"pages":{"1":{"title":"a"}}}})", 1, {"item"}},
        {"a parse answer counts its members", wikiFixture("parse_wikitext.json"), 3, {"content"}},
        {"search hits", wikiFixture("search_hits.json"), 25, {"item", "item"}},
        {"page information", wikiFixture("info_two_pages.json"), 2, {"info", "info"}},
        {"page images: with an image file or a thumbnail", wikiFixture("pageimages.json"), 2, {"thumbnail", "thumbnail"}},
        {"a thumbnail wins over information", R"({"query":{"pages":{"1":{"thumbnail":{},"contentmodel":"wikitext"}}}})", 1, {"thumbnail"}},
        {"an error inside a page", R"({"query":{"pages":{"1":{"title":"a","error":{"code":"x"}}}}})", 1, {"error"}},
        {"a page with nothing more", R"({"query":{"pages":{"1":{"title":"a"}}}})", 1, {"item"}},
        {"values that are no page are skipped", R"({"query":{"pages":{"1":{"title":"a"},"2":"b","3":[1]}}})", 3, {"item"}},
        {"pages that are no object", R"({"query":{"pages":[{"title":"a"}]}})", 0, {}},
        {"a query without pages or hits", R"({"batchcomplete":"","query":{"normalized":[]}})", 0, {}},
        {"searchinfo in MediaWiki's letter case", R"({"query":{"searchinfo":{"totalhits":4120},"search":[]}})", 4120, {}},
        {"hits that are no object are skipped", R"({"query":{"search":[{"title":"a"},7,{"title":"b"}]}})", 0, {"item", "item"}},
        {"nothing", R"({})", 0, {}},
    };
    // The trace puts the row's text into a failure message. The checks are EXPECT, so one bad row
    // does not keep the later ones from running.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = wikiPageOf(r.json);
        EXPECT_EQ(page->count(), r.count);
        EXPECT_EQ(classesOf(page->items()), r.classes);
    }
}

TEST(WikiQueryResults, PagesKeepTheAnswersOrderAndDictionaries)
{
    const auto page = wikiPageOf(wikiFixture("info_two_pages.json"));
    const QList<ZNTWSObjectRef> items = page->items();
    // Ends the test here if a record is missing, because at(1) below must not go past the end of
    // the list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(titleOf(items.at(0)), QStringLiteral("Nile")) << "listed first, under the key 52301";
    EXPECT_EQ(titleOf(items.at(1)), QStringLiteral("Grand Canyon"));
    const Dictionary pages = Dictionary::fromVariant(page->valueForKeyDictionary(QStringLiteral("query"), QStringLiteral("pages")));
    // Identity is checked, not equal content: the record must read the very dictionary that lies
    // inside the answer. A copy with the same members would fail here.
    EXPECT_TRUE(items.at(0)->data().isSameObject(Dictionary::fromVariant(pages.value(QStringLiteral("52301")))));
    // The list in items still holds the first records, so a new record cannot turn up at a freed
    // address and look like the old one.
    EXPECT_NE(page->items().first().get(), items.first().get()) << "new records at each call";

    // The two single-record kinds differ in what they read: an error record lies over the whole
    // answer, a parse record only over its "parse" member.
    const auto error = wikiPageOf(wikiFixture("error_answer.json"));
    EXPECT_TRUE(error->items().first()->data().isSameObject(error->data())) << "the error record reads the whole answer";
    const auto parse = wikiPageOf(wikiFixture("parse_html.json"));
    EXPECT_TRUE(parse->items().first()->data().isSameObject(Dictionary::fromVariant(parse->valueForKey(QStringLiteral("parse")))));
}

TEST(WikiQueryResults, Paging)
{
    // The list holds one address more than the pages at either end, so a row with 3 pages has five
    // entries, the first and last of them empty.
    struct Row {
        const char* why;
        QByteArray answer;
        QString usedQuery;
        qint64 pageCount, currentPage;
        QStringList pageUrls;   // of pages 0 to pageCount + 1
    };
    // The two queries differ in how the limit is spelled: rows on the first add "srlimit=", rows
    // on the second "gsrlimit=".
    const QString base = QStringLiteral("https://w.example/w/api.php?action=query&list=search&srsearch=Nile");
    const QString gen = QStringLiteral("https://w.example/w/api.php?action=query&generator=search&gsrsearch=Nile");
    // The continuation goes into the text unquoted, so it must itself be a JSON object. "{}"
    // stands for an answer that names no next offset.
    const auto hits = [](int total, const char* continuation) -> QByteArray {
        return QByteArray(R"({"continue":)") + continuation + R"(,"query":{"searchinfo":{"totalhits":)" + QByteArray::number(total)
               + R"(},"search":[]}})";
    };
    // The page count is the total divided by the limit, rounded up: 45 at 30 gives 2. Page n
    // starts at (n - 1) * limit + 1, so page 3 at 10 asks sroffset=21, written right after the
    // limit. The current page follows from the continue offset divided by the limit, rounded down:
    // 21 at 10 is page 2, 40 at 20 is page 2, and without an offset it is page 1. An address needs
    // a limit that has further text behind it in the used query.
    const Row rows[] = {
        {"20 results at 10 fill 2 pages", hits(20, "{}"), base + "&srlimit=10&format=json&utf8=", 2, 1,
         {"", base + "&srlimit=10&sroffset=1&format=json&utf8=", base + "&srlimit=10&sroffset=11&format=json&utf8=", ""}},
        {"25 results at 10 fill 3", hits(25, "{}"), base + "&srlimit=10&format=json&utf8=", 3, 1,
         {"", base + "&srlimit=10&sroffset=1&format=json&utf8=", base + "&srlimit=10&sroffset=11&format=json&utf8=",
          base + "&srlimit=10&sroffset=21&format=json&utf8=", ""}},
        {"the limit found inside gsrlimit", hits(45, "{}"), gen + "&gsrlimit=30&format=json&utf8=", 2, 1,
         {"", gen + "&gsrlimit=30&sroffset=1&format=json&utf8=", gen + "&gsrlimit=30&sroffset=31&format=json&utf8=", ""}},
        {"an offset already there is replaced", hits(90, R"({"sroffset":61})"), gen + "&gsrlimit=30&sroffset=31&format=json&utf8=", 3, 2,
         {"", gen + "&gsrlimit=30&sroffset=1&format=json&utf8=", gen + "&gsrlimit=30&sroffset=31&format=json&utf8=",
          gen + "&gsrlimit=30&sroffset=61&format=json&utf8=", ""}},
        {"continue at the page size is the first page", hits(25, R"({"sroffset":10})"), base + "&srlimit=10&format=json&utf8=", 3, 1,
         {"", base + "&srlimit=10&sroffset=1&format=json&utf8=", base + "&srlimit=10&sroffset=11&format=json&utf8=",
          base + "&srlimit=10&sroffset=21&format=json&utf8=", ""}},
        {"continue 21 at 10 is the second page", hits(25, R"({"sroffset":21})"), base + "&srlimit=10&format=json&utf8=", 3, 2,
         {"", base + "&srlimit=10&sroffset=1&format=json&utf8=", base + "&srlimit=10&sroffset=11&format=json&utf8=",
          base + "&srlimit=10&sroffset=21&format=json&utf8=", ""}},
        {"the second offset key when the first is 0", hits(100, R"({"sroffset":0,"gpsoffset":40})"), base + "&srlimit=20&format=json&utf8=",
         5, 2, {"", base + "&srlimit=20&sroffset=1&format=json&utf8=", base + "&srlimit=20&sroffset=21&format=json&utf8=",
                base + "&srlimit=20&sroffset=41&format=json&utf8=", base + "&srlimit=20&sroffset=61&format=json&utf8=",
                base + "&srlimit=20&sroffset=81&format=json&utf8=", ""}},
        {"no limit: 10 a page, no page addresses", hits(25, "{}"), base + "&format=json&utf8=", 3, 1, {"", "", "", "", ""}},
        {"a limit that is no number: no pages", hits(25, "{}"), base + "&srlimit=max&format=json&utf8=", 0, 0, {"", ""}},
        {"a limit that ends the address", hits(25, "{}"), base + "&srlimit=10", 3, 1, {"", "", "", "", ""}},
        {"nothing found is one page", hits(0, "{}"), base + "&srlimit=10&format=json&utf8=", 1, 1,
         {"", base + "&srlimit=10&sroffset=1&format=json&utf8=", ""}},
        {"an error answer is one page of one", wikiFixture("error_answer.json"), base + "&srlimit=10&format=json&utf8=", 1, 1,
         {"", base + "&srlimit=10&sroffset=1&format=json&utf8=", ""}},
        {"no used query: no addresses", hits(25, "{}"), QString(), 3, 1, {"", "", "", "", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A null QString marks the row without a used query. It is turned into an empty, non-null
        // text first, so the helper gets no null string.
        const auto page = wikiPageOf(r.answer, r.usedQuery.isNull() ? QStringLiteral("") : r.usedQuery);
        EXPECT_EQ(page->pageCount(), r.pageCount);
        EXPECT_EQ(page->currentPage(), r.currentPage);
        // Both ends follow from the current page alone. One page of one is first and last at once;
        // with no pages, 0 of 0, bof() is false and eof() true.
        EXPECT_EQ(page->bof(), r.currentPage == 1);
        EXPECT_EQ(page->eof(), r.currentPage == r.pageCount);
        QStringList urls;
        // Runs from page 0 to one past the last, so both numbers just outside the range are asked
        // for and must give no address.
        for (qint64 n = 0; n <= r.pageCount + 1; ++n)
            urls.append(page->pageUrl(n));
        // Qt compares a null and an empty QString as equal, so the "" in the rows matches either
        // form of "no address".
        EXPECT_EQ(urls, r.pageUrls);
        // On the last page this asks for the page after it, so the next address must be empty
        // there: 2 pages and current page 2 would compare with pageUrl(3).
        EXPECT_EQ(page->nextPageUrl(), page->pageUrl(r.currentPage + 1));
    }
}

TEST(WikiQueryResults, BuiltWithoutAnAnswer)
{
    // The empty page is what a session hands out in place of a missing result, so its getters must
    // work without an answer behind them.
    const auto empty = ZNTWikiQueryResults::empty();
    EXPECT_EQ(empty->count(), 0);
    EXPECT_TRUE(empty->items().isEmpty());
    EXPECT_EQ(empty->queryUsed(), QString());
    EXPECT_FALSE(empty->completed());

    QString message;
    const auto document = ZNTMetadataLib::XmlNode::parse(QByteArray("<api><query/></api>"), nullptr, &message);
    // Stops before the null document would be dereferenced, and shows the parser's message.
    ASSERT_TRUE(document) << message.toStdString();
    // A page over XML knows no request, so even page 1 has no address.
    const ZNTWikiQueryResults fromXml(document->documentElement());
    EXPECT_EQ(fromXml.queryUsed(), QString());
    EXPECT_EQ(fromXml.pageUrl(1), QString());
}

TEST(WikiQueryResults, CompletedWhenTheBatchIsComplete)
{
    EXPECT_TRUE(wikiPageOf(wikiFixture("info_two_pages.json"))->completed());
    // This answer has a "continue" and no "batchcomplete", so more is to come.
    EXPECT_FALSE(wikiPageOf(R"({"continue":{"sroffset":10},"query":{"search":[]}})")->completed());
    // These texts are looked for inside the used query. "srlimit=" is also found within
    // "gsrlimit=30", which the paging rows with a generator rely on. The order counts as well: for
    // offsets, "gpsoffset" has its turn when "sroffset" gives 0.
    EXPECT_EQ(ZNTWikiQueryResults::allowedKeysForLimits(), (QStringList{"srlimit=", "limit=", "gsrlimit"}));
    EXPECT_EQ(ZNTWikiQueryResults::allowedKeysForOffsets(), (QStringList{"sroffset", "gpsoffset"}));
}
