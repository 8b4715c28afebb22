// A page of a Marvel answer: its envelope, the records it makes by kind
// over the answer's own objects, and paging: how many pages, which one
// this is, and the address of any other (the "offset" parameter set by
// name in the request kept without its authentication parts).
#include "MarvelTestSupport.h"

#include "webservices/marvel/ZNTMarvelAuthor.h"
#include "webservices/marvel/ZNTMarvelComic.h"
#include "webservices/marvel/ZNTMarvelSeries.h"

using namespace ZNTMarvelLib;

namespace {

// Builds the smallest answer that pages: the four paging numbers and an empty result list. As
// "results" stays empty whatever the count says, the rows that use it prove that paging comes from
// the numbers and not from the records present.
QByteArray answerWith(qint64 offset, qint64 limit, qint64 total, qint64 count)
{
    return QStringLiteral(R"({"code":200,"data":{"offset":%1,"limit":%2,"total":%3,"count":%4,"results":[]}})")
        .arg(offset)
        .arg(limit)
        .arg(total)
        .arg(count)
        .toUtf8();
}

// The request holds a limit but no offset, so a next address is expected to be this text with
// "&offset=N" added at its end. The encoded space in the title must come back unchanged.
const QString kUsed = QStringLiteral("https://catalogue.example/v1/public/series?title=Night%20Harbor&limit=20");

} // namespace

// The page count is the total over the limit, rounded up, and the current page is the offset over
// the limit, plus one: 45 at limit 20 and offset 40 gives 3 pages and page 3. With no results or
// no data object both are 0, bof is false and eof is true. A limit of 0 with results counts as one
// page, which is first and last at once.
TEST(MarvelPage, Paging)
{
    struct Row {
        const char* why;
        QByteArray answer;
        qint64 pageCount;
        qint64 currentPage;
        bool bof;
        bool eof;
        const char* nextPageUrl;
    };
    const QString next = kUsed + QStringLiteral("&offset=");
    const Row rows[] = {
        {"45 at 20, first page", answerWith(0, 20, 45, 20), 3, 1, true, false, "&offset=20"},
        {"45 at 20, second page", answerWith(20, 20, 45, 20), 3, 2, false, false, "&offset=40"},
        {"45 at 20, the last page is reachable", answerWith(40, 20, 45, 5), 3, 3, false, true, ""},
        {"40 at 20, offset 20: page 2 of 2", answerWith(20, 20, 40, 20), 2, 2, false, true, ""},
        {"41 at 20", answerWith(0, 20, 41, 20), 3, 1, true, false, "&offset=20"},
        {"39 at 20", answerWith(0, 20, 39, 20), 2, 1, true, false, "&offset=20"},
        {"no results", answerWith(0, 20, 0, 0), 0, 0, false, true, ""},
        {"limit 0", answerWith(0, 0, 5, 5), 1, 1, true, true, ""},
        {"5 at 20", answerWith(0, 20, 5, 5), 1, 1, true, true, ""},
        {"no data", R"({"code":200})", 0, 0, false, true, ""},
        {"data that is no object", R"({"code":200,"data":[1,2]})", 0, 0, false, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = pageOf(r.answer, entityTypes::series, kUsed);
        EXPECT_EQ(page->pageCount(), r.pageCount);
        EXPECT_EQ(page->currentPage(), r.currentPage);
        EXPECT_EQ(page->bof(), r.bof);
        EXPECT_EQ(page->eof(), r.eof);
        // An empty suffix in the row stands for "no next page", so the expected address is then an
        // empty string and not the bare request.
        const QString expectedNext = *r.nextPageUrl ? kUsed + QString::fromLatin1(r.nextPageUrl) : QString();
        EXPECT_EQ(page->nextPageUrl(), expectedNext);
    }
}

TEST(MarvelPage, PageAddressesSetTheOffsetByName)
{
    // The title value holds the encoded text "offset=7" ahead of the real parameter, so a plain
    // text search for "offset" would change the wrong place. Page n needs offset (n - 1) * 20:
    // page 3 gives 40. A total of 100 at 20 makes 5 pages, so 0 and 6 lie outside and give no
    // address.
    const auto page = pageOf(answerWith(0, 20, 100, 20), entityTypes::comics,
                             QStringLiteral("https://c.example/v1/public/comics?titleStartsWith=offset%3D7&offset=20&limit=20"));
    struct Row { qint64 page; const char* expected; };
    const Row rows[] = {
        {0, ""},
        {1, "https://c.example/v1/public/comics?titleStartsWith=offset%3D7&offset=0&limit=20"},
        {3, "https://c.example/v1/public/comics?titleStartsWith=offset%3D7&offset=40&limit=20"},
        {5, "https://c.example/v1/public/comics?titleStartsWith=offset%3D7&offset=80&limit=20"},
        {6, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.page);
        EXPECT_EQ(page->pageUrl(r.page), QString::fromLatin1(r.expected));
    }
    EXPECT_EQ(pageOf(answerWith(0, 20, 100, 20), entityTypes::comics)->pageUrl(2), QString()) << "no used query, no address";
    // An address that ends in "?" already has its separator, so the parameter follows directly,
    // without "&".
    EXPECT_EQ(pageOf(answerWith(0, 20, 100, 20), entityTypes::comics, QStringLiteral("https://c.example/v1/public/comics/12?"))
                  ->pageUrl(2),
              QStringLiteral("https://c.example/v1/public/comics/12?offset=20"));
}

TEST(MarvelPage, RecordsByKindOverTheAnswersOwnObjects)
{
    // Six elements, of which three are objects; the number, the text and the null must leave no
    // gap and no empty record.
    const QByteArray answer = R"({"data":{"total":3,"results":[{"id":1},7,"x",{"id":2},null,{"id":3}]}})";
    struct Row { entityTypes entity; const char* className; };
    const Row rows[] = {
        {entityTypes::comics, "ZNTMarvelComic"},
        {entityTypes::series, "ZNTMarvelSeries"},
        {entityTypes::creators, "ZNTMarvelAuthor"},
        {entityTypes::characters, "ZNTMarvelQueryResultItem"},
        {entityTypes::stories, "ZNTMarvelQueryResultItem"},
        {entityTypes::events, "ZNTMarvelQueryResultItem"},
        {entityTypes{0}, "ZNTMarvelQueryResultItem"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        const auto page = pageOf(answer, r.entity);
        const auto items = page->items();
        // This has to stop the test on a wrong size, because first() is called on the list further
        // down and needs an element.
        ASSERT_EQ(items.size(), 3) << "what is no object is skipped";
        QStringList ids;
        for (const auto& item : items) {
            EXPECT_EQ(item->classname(), QString::fromLatin1(r.className));
            // The list hands out a more general pointer type without id(). The cast is unchecked
            // and relies on the record classes of this table deriving from
            // ZNTMarvelQueryResultItem.
            ids.append(std::static_pointer_cast<ZNTMarvelQueryResultItem>(item)->id());
        }
        EXPECT_EQ(ids, (QStringList{"1", "2", "3"}));
        // Walks the page's own tree down to the first result, to compare it by identity with the
        // data the record holds.
        const Dictionary first = Dictionary::fromVariant(
            Dictionary::fromVariant(page->valueForKey(QStringLiteral("data"))).value(QStringLiteral("results")).toList().first());
        EXPECT_TRUE(items.first()->data().isSameObject(first)) << "shared, not copied";
        // The records in items are still alive here, so a new record can't be given the same
        // address by chance.
        EXPECT_NE(page->items().first().get(), items.first().get()) << "new records at every call";
    }
    // A missing "results" and one that is an object both give an empty list, even though "total"
    // says 3.
    EXPECT_TRUE(pageOf(R"({"data":{"total":3}})", entityTypes::comics)->items().isEmpty());
    EXPECT_TRUE(pageOf(R"({"data":{"total":3,"results":{"id":1}}})", entityTypes::comics)->items().isEmpty());
}

TEST(MarvelPage, Envelope)
{
    const auto page = pageOf(marvelFixture("comics_search.json"), entityTypes::comics);
    EXPECT_EQ(page->errCode(), 200);
    EXPECT_EQ(page->errMsg(), QStringLiteral("Ok"));
    EXPECT_EQ(page->etag(), QStringLiteral("6c1d0f2e9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d"));
    EXPECT_EQ(page->copyright(), QString::fromUtf8("\xc2\xa9 2024 Quernfield Comics"));
    EXPECT_EQ(page->attributionText(false), QString::fromUtf8("Data provided by Quernfield. \xc2\xa9 2024 Quernfield"));
    EXPECT_TRUE(page->attributionText(true).startsWith(QStringLiteral("<a href=")));
    // The count is the total of the whole search, while items holds the three records of this
    // page.
    EXPECT_EQ(page->count(), 45);
    EXPECT_EQ(page->items().size(), 3);
    EXPECT_EQ(page->targetEntity(), entityTypes::comics);

    // This answer has "status" but no "data", so code and message are read from the envelope while
    // the count falls back to 0.
    const auto refused = pageOf(R"({"code":409,"status":"You must provide a user key."})", entityTypes::comics);
    EXPECT_EQ(refused->errCode(), 409) << "an answer reporting an error is a page all the same";
    EXPECT_EQ(refused->errMsg(), QStringLiteral("You must provide a user key."));
    EXPECT_TRUE(refused->items().isEmpty());
    EXPECT_EQ(refused->count(), 0);
}
