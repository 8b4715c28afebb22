// The GoodReads answer as a page: the records it makes by the class rule,
// the request echo, and the paging it derives from the search summary and
// the address asked.
#include "GoodReadsTestSupport.h"

#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"

using namespace ZNTGoodReadsLib;

namespace {

// Carries no page parameter, so it stands for page 1, and addresses of other pages get "&page=N"
// at its end. "$api_key" stays unfilled in the addresses the page derives.
const QString kSearch = QStringLiteral("https://gr.example/search.xml?key=$api_key&q=Dune");

// A search answer: the summary's elements as given, then works records.
QByteArray searchAnswer(const QByteArray& summary, int works)
{
    // With no works the answer contains exactly "<results></results>". The class rule test
    // replaces that text, so it must keep this form.
    QByteArray results;
    for (int i = 1; i <= works; ++i)
        results += "<work><id>" + QByteArray::number(i) + "</id></work>";
    return "<GoodreadsResponse><Request><authentication>true</authentication></Request><search>" + summary + "<results>" + results
           + "</results></search></GoodreadsResponse>";
}

// First and last position on the page, counted from 1, and the total over all pages. range(41, 57,
// 57) is a last page with 57 - 41 + 1 = 17 records.
QByteArray range(int start, int end, int total)
{
    return "<results-start>" + QByteArray::number(start) + "</results-start><results-end>" + QByteArray::number(end)
           + "</results-end><total-results>" + QByteArray::number(total) + "</total-results>";
}

QStringList classesOf(const ZNTGoodReadsQueryResultRef& page)
{
    QStringList out;
    for (const auto& item : page->items())
        out.append(item->classname());
    return out;
}

} // namespace

TEST(GoodReadsPage, Paging)
{
    struct Row {
        const char* why;
        QByteArray answer;
        // The address the answer came from; other page addresses are built from it, and without it
        // they are empty.
        QString usedQuery;
        qint64 count;
        qint64 pageCount;
        qint64 currentPage;
        bool bof;
        bool eof;
        QString next;
        // Page number and expected address; an empty address means that the page cannot be asked
        // for, as with 0 or a number past the last page.
        QList<std::pair<qint64, QString>> pageUrls;
    };
    const QByteArray book = "<GoodreadsResponse><Request><authentication>true</authentication></Request><book><id>1</id></book>"
                            "</GoodreadsResponse>";
    // Pages are rounded up: 57 records at 20 a page make 3. The last page lists 17, and dividing
    // by that would give 4, so the size of a full page has to be used there too. An existing page
    // parameter is replaced where it stands, whatever its case, and "&x=1" stays behind it;
    // "per_page=50" must not be taken for it. With nothing found the current page is 0, bof is
    // false and eof is true.
    const Row rows[] = {
        {"57 of 20, first page", searchAnswer(range(1, 20, 57), 20), kSearch, 57, 3, 1, true, false, kSearch + "&page=2",
         {{2, kSearch + "&page=2"}, {3, kSearch + "&page=3"}, {4, ""}, {0, ""}}},
        {"57 of 20, page 2: page 3 can be asked for", searchAnswer(range(21, 40, 57), 20), kSearch + "&page=2", 57, 3, 2, false, false,
         kSearch + "&page=3", {{1, kSearch + "&page=1"}}},
        {"57 of 20, the last page lists 17", searchAnswer(range(41, 57, 57), 17), kSearch + "&page=3", 57, 3, 3, false, true, "",
         {{1, kSearch + "&page=1"}, {4, ""}}},
        {"40 of 20: 2 pages", searchAnswer(range(1, 20, 40), 20), kSearch, 40, 2, 1, true, false, kSearch + "&page=2", {{3, ""}}},
        {"no range: the page holds what it lists", searchAnswer("<total-results>57</total-results>", 20), kSearch, 57, 3, 1, true, false,
         kSearch + "&page=2", {}},
        {"a page parameter in capitals", searchAnswer(range(61, 80, 100), 20), kSearch + "&PAGE=4&x=1", 100, 5, 4, false, false,
         kSearch + "&page=5&x=1", {{2, kSearch + "&page=2&x=1"}}},
        {"per_page is not the page", searchAnswer(range(1, 20, 57), 20), kSearch + "&per_page=50", 57, 3, 1, true, false,
         kSearch + "&per_page=50&page=2", {}},
        {"the page right after the question mark", searchAnswer(range(21, 40, 57), 20), "https://gr.example/s?page=2&q=Dune", 57, 3, 2,
         false, false, "https://gr.example/s?page=3&q=Dune", {}},
        {"nothing found", searchAnswer(range(1, 0, 0), 0), kSearch, 0, 0, 0, false, true, "", {{1, ""}}},
        {"a look-up of one book", book, "https://gr.example/book/show/1.xml?key=$api_key", 1, 1, 1, true, true, "", {{1, "https://gr.example/book/show/1.xml?key=$api_key&page=1"}}},
        {"no address asked: no page addresses", searchAnswer(range(1, 20, 57), 20), QString(), 57, 3, 1, true, false, "", {{2, ""}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = pageOf(r.answer, r.usedQuery);
        EXPECT_EQ(page->count(), r.count);
        EXPECT_EQ(page->pageCount(), r.pageCount);
        EXPECT_EQ(page->currentPage(), r.currentPage);
        EXPECT_EQ(page->bof(), r.bof);
        EXPECT_EQ(page->eof(), r.eof);
        EXPECT_EQ(page->nextPageUrl(), r.next);
        for (const auto& [number, url] : r.pageUrls)
            EXPECT_EQ(page->pageUrl(number), url) << "page " << number;
    }
}

TEST(GoodReadsPage, CountFallsBackToTheRecords)
{
    const auto lookUp = pageOf(goodReadsFixture(QStringLiteral("book.xml")));
    EXPECT_EQ(lookUp->count(), 1);
    EXPECT_EQ(lookUp->integerForKey(QStringLiteral("total-results")), 1) << "stored for later readers";
    // "many" is no number, so the three records listed are counted instead.
    const auto unreadable = pageOf(searchAnswer("<total-results>many</total-results>", 3));
    EXPECT_EQ(unreadable->count(), 3);
    EXPECT_EQ(unreadable->itemsPerPage(), 3);
    // The total does not make records: 5 are announced, none is listed, and the list stays empty.
    EXPECT_EQ(pageOf(searchAnswer("<total-results>5</total-results>", 0))->items().size(), 0) << "an empty results";
    // A null answer still gives a page object, and its page count is 0 although there is no page
    // size to divide by.
    const auto none = ZNTGoodReadsQueryResult::create(nullptr);
    EXPECT_EQ(none->count(), 0);
    EXPECT_EQ(none->pageCount(), 0);
}

TEST(GoodReadsPage, TheClassRule)
{
    struct Row {
        const char* element;
        const char* className;
    };
    // The whole element name is matched, without regard to case. "series_works" is therefore not
    // taken for "series_work" or "series" and falls to the general item class, as does "shelf".
    const Row rows[] = {
        {"author", "ZNTGoodReadsAuthor"},
        {"AUTHOR", "ZNTGoodReadsAuthor"},
        {"book", "ZNTGoodReadsBook"},
        {"best_book", "ZNTGoodReadsBook"},
        {"Book", "ZNTGoodReadsBook"},
        {"work", "ZNTGoodReadsWork"},
        {"series_work", "ZNTGoodReadsSeriesWork"},
        {"series", "ZNTGoodReadsSeries"},
        {"shelf", "ZNTGoodReadsQueryResultItem"},
        {"series_works", "ZNTGoodReadsQueryResultItem"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.element);
        const QByteArray xml = QByteArray("<") + r.element + "><id>7</id></" + r.element + ">";
        const auto made = ZNTGoodReadsQueryResultItem::createWithNode(elementOf(xml));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->classname(), QString::fromLatin1(r.className));
        // The general class has to read the id as well, since "shelf" and "series_works" are in
        // the table.
        EXPECT_EQ(made->uid(), QStringLiteral("7")) << "read by its own class";
        // The page makes its records by the same rule, on the top level and in "results".
        const auto onTop = pageOf("<GoodreadsResponse>" + xml + "</GoodreadsResponse>");
        EXPECT_EQ(classesOf(onTop), QStringList{QString::fromLatin1(r.className)});
        const auto inResults = pageOf("<GoodreadsResponse><search><results>" + xml + "</results></search></GoodreadsResponse>");
        EXPECT_EQ(classesOf(inResults), QStringList{QString::fromLatin1(r.className)});
    }
    // Here a null element gives null, unlike create() of the book and of the page, which return an
    // empty object.
    EXPECT_FALSE(ZNTGoodReadsQueryResultItem::createWithNode(nullptr));

    // Starts from an answer with no works and fills its empty results. The shelf between two works
    // shows that an unknown element is kept in its place and not skipped.
    const auto mixed = pageOf(searchAnswer(range(1, 3, 3), 0).replace(
        "<results></results>", "<results><work><id>1</id></work><shelf><id>2</id></shelf><work><id>3</id></work></results>"));
    EXPECT_EQ(classesOf(mixed), (QStringList{"ZNTGoodReadsWork", "ZNTGoodReadsQueryResultItem", "ZNTGoodReadsWork"}));
}

TEST(GoodReadsPage, TheRequestEchoAndSummary)
{
    const auto page = pageOf(goodReadsFixture(QStringLiteral("search_works.xml")), kSearch);
    EXPECT_TRUE(page->requestAuthentication());
    EXPECT_EQ(page->requestMethod(), QStringLiteral("search_index"));
    EXPECT_EQ(page->requestAPIKey(), QStringLiteral("K"));
    EXPECT_DOUBLE_EQ(page->queryTimeInSec(), 0.18);
    EXPECT_EQ(page->responseSource(), QStringLiteral("Goodreads"));
    EXPECT_EQ(page->textForKey(QStringLiteral("query")), QStringLiteral("Dune")) << "CDATA";
    EXPECT_EQ(page->items().size(), 20);
    EXPECT_EQ(page->itemsPerPage(), 20);
    // 0 is the status of an answer read without trouble; the answer with an empty authentication
    // element below reports another one.
    EXPECT_EQ(page->parseStatus(), 0);

    // The echoed key is the service's key: kept apart, never described.
    const auto echo = pageOf("<GoodreadsResponse><Request><authentication>false</authentication><key><![CDATA[made-up-key-4711]]></key>"
                             "<method></method></Request></GoodreadsResponse>");
    // The key can be had through this accessor, while the checks below make sure that neither the
    // description nor a stored value gives it away.
    EXPECT_EQ(echo->requestAPIKey(), QStringLiteral("made-up-key-4711"));
    EXPECT_FALSE(echo->requestAuthentication());
    EXPECT_TRUE(echo->requestMethod().isEmpty()) << "an empty method stores nothing";
    EXPECT_FALSE(echo->objectDescription().contains(QStringLiteral("made-up-key-4711")));
    for (const QVariant& value : echo->data().values())
        EXPECT_NE(value.toString(), QStringLiteral("made-up-key-4711"));

    // The Request holds nothing but an authentication element without text. That is reported as a
    // missing node, where a complete echo gives 0.
    const auto broken = pageOf("<GoodreadsResponse><Request><authentication/></Request><book><id>1</id></book></GoodreadsResponse>");
    EXPECT_EQ(broken->parseStatus(), ZNTGoodReadsQueryResult::kStatusMissingNode);

    // There is no GoodreadsResponse around the content, so the root itself becomes the single
    // record. Its bare text is not stored, and the request fields stay empty.
    const auto bare = pageOf("<answer>only text</answer>");
    ASSERT_EQ(bare->items().size(), 1) << "a root of another name is a record";
    EXPECT_EQ(bare->items().first()->classname(), QStringLiteral("ZNTGoodReadsQueryResultItem"));
    EXPECT_TRUE(bare->items().first()->data().isEmpty());
    EXPECT_TRUE(bare->requestMethod().isEmpty());
}
