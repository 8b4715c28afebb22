// A page of Google Books volumes: its count, its items, and the paging
// read from and written into the address of its request, by the name of
// its "startIndex" parameter.
#include "webservices/googlebooks/ZNTGoogleBooksQueryResult.h"

#include <gtest/gtest.h>

using ZNTGoogleBooksLib::ZNTGoogleBook;
using ZNTGoogleBooksLib::ZNTGoogleBooksQueryResult;

namespace {

// The start index stands in the middle, between an encoded title and the key marker, so a page
// address that disturbs its neighbours fails the comparison.
const QString kUsed = QStringLiteral("https://books.example/books/v1/volumes?q=intitle%3A%22Dune%22&projection=full"
                                     "&maxResults=40&startIndex=0&orderBy=relevance&key=$api_key");

// Works on a copy, so kUsed stays as it is for the other rows.
QString withStart(const QString& index)
{
    QString out = kUsed;
    return out.replace(QStringLiteral("startIndex=0"), QStringLiteral("startIndex=") + index);
}

std::shared_ptr<ZNTGoogleBooksQueryResult> page(qint64 total, const QString& used)
{
    // A null address leaves the member out altogether, whereas an empty but non-null one would be
    // written. The rows without a used query rely on that difference and pass QString().
    JsonItem item = JsonItem::parse("{\"kind\":\"books#volumes\",\"totalItems\":" + QByteArray::number(total) + "}");
    if (!used.isNull())
        item.setValue(QStringLiteral("usedQuery"), used);
    return std::make_shared<ZNTGoogleBooksQueryResult>(item);
}

} // namespace

// The page count rounds up: 100 results make pages of 40, 40 and 20, so three. The current page is
// the start index divided by 40, rounded down, plus one: 39 gives 1 and 40 gives 2. In these rows
// bof goes with current page 1 and eof with a current page equal to the page count, which is why
// no results with a used query is not eof (page 1 of 0).
TEST(GoogleBooksQueryResult, PagesOfForty)
{
    struct Row {
        const char* why;
        qint64 total;
        QString used;
        qint64 pageCount;
        qint64 currentPage;
        bool bof;
        bool eof;
        QList<QString> urls;        // pageUrl of 0, 1, 2, ... up to pageCount + 1
        QString next;
    };
    const Row rows[] = {
        {"no results", 0, kUsed, 0, 1, true, false, {"", ""}, ""},
        {"one full page", 40, kUsed, 1, 1, true, true, {"", kUsed, ""}, ""},
        {"two pages", 80, kUsed, 2, 1, true, false, {"", kUsed, withStart("40"), ""}, withStart("40")},
        {"three pages", 100, kUsed, 3, 1, true, false, {"", kUsed, withStart("40"), withStart("80"), ""}, withStart("40")},
        {"the second page", 100, withStart("40"), 3, 2, false, false,
         {"", kUsed, withStart("40"), withStart("80"), ""}, withStart("80")},
        {"index 39 is still the first page", 100, withStart("39"), 3, 1, true, false,
         {"", kUsed, withStart("40"), withStart("80"), ""}, withStart("40")},
        {"no used query: page 1 when there are results, no addresses", 100, QString(), 3, 1, true, false,
         {"", "", "", "", ""}, ""},
        {"no used query and no results", 0, QString(), 0, 0, false, true, {"", ""}, ""},
        {"a used query without startIndex has no page addresses", 100,
         QStringLiteral("https://books.example/books/v1/volumes?q=x&key=$api_key"), 3, 1, true, false, {"", "", "", "", ""}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto p = page(r.total, r.used);
        EXPECT_EQ(p->count(), r.total);
        EXPECT_EQ(p->pageCount(), r.pageCount);
        EXPECT_EQ(p->currentPage(), r.currentPage);
        EXPECT_EQ(p->bof(), r.bof);
        EXPECT_EQ(p->eof(), r.eof);
        // Each list starts with page 0 and ends one past the last page; both must give an empty
        // address.
        for (qsizetype n = 0; n < r.urls.size(); ++n)
            EXPECT_EQ(p->pageUrl(n), r.urls.at(n)) << "page " << n;
        EXPECT_EQ(p->nextPageUrl(), r.next);
    }
}

TEST(GoogleBooksQueryResult, ATitleHoldingStartIndexIsNeverThePageParameter)
{
    // The title "startIndex=80" as the term builders send it, and as an
    // unencoded older address would have held it.
    const QString encoded = QStringLiteral("https://b/books/v1/volumes?q=intitle%3A%22startIndex%3D80%22&projection=full"
                                           "&maxResults=40&startIndex=40&orderBy=relevance&key=$api_key");
    // Here the title itself contains the text "startIndex=80" ahead of the real parameter. Taking
    // the first match would read page 3 instead of page 2.
    const QString raw = QStringLiteral("https://b/books/v1/volumes?q=startIndex=80&startIndex=40&key=$api_key");
    for (const QString& used : {encoded, raw}) {
        SCOPED_TRACE(used.toStdString());
        // 200 results make five pages, so page 4 exists; it starts at (4 - 1) * 40 = 120.
        const auto p = page(200, used);
        EXPECT_EQ(p->currentPage(), 2);
        QString expected = used;
        // The leading ampersand ties the replacement to the parameter, since in neither address
        // does the title follow one.
        expected.replace(QStringLiteral("&startIndex=40"), QStringLiteral("&startIndex=120"));
        EXPECT_EQ(p->pageUrl(4), expected) << "only the parameter changes, the title and the key marker stay";
    }
}

TEST(GoogleBooksQueryResult, ItemsAreVolumesOfTheObjectsOnly)
{
    // The number and the text among the items are dropped, and the list has two records although
    // the total says three: the total does not pad or limit it.
    const JsonItem item = JsonItem::parse(R"({"kind":"books#volumes","totalItems":3,"items":[)"
                                          R"({"kind":"books#volume","id":"a","volumeInfo":{"title":"One"}},7,"x",)"
                                          R"({"kind":"books#volume","id":"b","volumeInfo":{"title":"Two"}}]})");
    const ZNTGoogleBooksQueryResult p(item);
    const auto items = p.items();
    // Stops the test here on a wrong size, because reading the second item below would go out of
    // range.
    ASSERT_EQ(items.size(), 2);
    const auto second = std::dynamic_pointer_cast<ZNTGoogleBook>(items.at(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title(), QStringLiteral("Two"));
    // The first list still holds its records, so a new record cannot reuse an old address and the
    // comparison of pointers is reliable.
    EXPECT_NE(p.items().first().get(), items.first().get()) << "new records at every call";

    // Items given as an object, or not given at all, yield an empty list even though the total
    // claims three.
    EXPECT_TRUE(ZNTGoogleBooksQueryResult(JsonItem::parse(R"({"totalItems":3,"items":{"a":1}})")).items().isEmpty());
    EXPECT_TRUE(ZNTGoogleBooksQueryResult(JsonItem::parse(R"({"totalItems":3})")).items().isEmpty());
}

TEST(GoogleBooksQueryResult, APageMadeFromItsAddressAlone)
{
    // Built from the address, the page has no answer behind it. The current page still comes from
    // the start index, 80 / 40 + 1 = 3, while the count stays 0 and so even page 1 has no address.
    const ZNTGoogleBooksQueryResult p(withStart("80"));
    EXPECT_EQ(p.queryUsed(), withStart("80"));
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.currentPage(), 3);
    EXPECT_TRUE(p.items().isEmpty());
    EXPECT_EQ(p.pageUrl(1), QString()) << "no count, no pages";
}
