// The found records: one of each set of equal records, at its first place,
// as each record's own class judges; the books made of them, leaving out
// what does not convert; the price texts of a search for offers; results
// handed out as copies.
#include "websearch/RemoteSearchTestSupport.h"

#include "core/JsonItem.h"
#include "support/PrintQString.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "webservices/itunes/ZNTiTunesItem.h"
#include "webservices/marvel/ZNTMarvelComic.h"

using namespace RemoteSearchTest;
using ZNTWebServicesCoreLib::ZNTWSObjectRef;

namespace {

JsonItem json(const char* text)
{
    return JsonItem::parse(QByteArray(text));
}

// The id goes into the JSON text unescaped, so it must not contain quotes or backslashes. The sale
// text is added after the last member and has to start with its own comma; left empty, it gives a
// volume without sale data.
ZNTWSObjectRef volume(const char* id, const char* sale = "")
{
    const QByteArray text = QByteArray(R"({"kind":"books#volume","id":")") + id + R"(","volumeInfo":{"title":"Dune"})" + sale + "}";
    return std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(text));
}

// Built like a volume: the price text needs its leading comma, and without it the item has neither
// price nor currency.
ZNTWSObjectRef storeItem(const char* uid, const char* price = "")
{
    const QByteArray text = QByteArray(R"({"trackId":")") + uid + R"(","trackName":"Dune","kind":"ebook")" + price + "}";
    return std::make_shared<ZNTiTunesLib::ZNTiTunesItem>(JsonItem::parse(text));
}

// Takes the price objects separated by commas, without the brackets; an empty text gives an empty
// price list. The id is the same each time.
ZNTWSObjectRef comic(const char* prices)
{
    const QByteArray text = QByteArray(R"({"id":1009,"title":"Dune #1","prices":[)") + prices + "]}";
    return std::make_shared<ZNTMarvelLib::ZNTMarvelComic>(JsonItem::parse(text));
}

// Volumes and items are told apart by class and prefixed, so a volume and an item with the same id
// would still read differently. Any other record is described by its "from" value and must not be
// null.
QStringList describe(const QList<ZNTWSObjectRef>& records)
{
    QStringList texts;
    for (const ZNTWSObjectRef& r : records) {
        if (const auto v = std::dynamic_pointer_cast<ZNTGoogleBooksLib::ZNTGoogleBook>(r))
            texts.append(QStringLiteral("volume ") + v->id());
        else if (const auto i = std::dynamic_pointer_cast<ZNTiTunesLib::ZNTiTunesItem>(r))
            texts.append(QStringLiteral("item ") + i->uid());
        else
            texts.append(r->valueForKey(QStringLiteral("from")).toString());
    }
    return texts;
}

// Google Books gives volumes, iTunes items, Amazon a record no book is made of.
Recorder::Script stores()
{
    // Adapters not named here leave their work empty, so they add nothing to the results. Of the
    // two volumes "AbC" only the first has a price, and the same holds for "X1" against "x1", so a
    // price in the books shows that the first one was kept.
    return [](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        using A = RemoteSearchAdapter;
        if (adapter == A::listItemsByGoogleBooks)
            work.records = {volume("AbC", R"(,"saleInfo":{"retailPrice":{"amount":3.5,"currencyCode":"EUR"}})"), volume("abc"), volume("AbC")};
        else if (adapter == A::listItemsByiTunes)
            work.records = {storeItem("X1", R"(,"price":0.99,"currency":"USD")"), storeItem("x1")};
        else if (adapter == A::listItemsByAmazon)
            work.records = {markerRecord(QStringLiteral("unconvertible"))};
    };
}

} // namespace

TEST(RemoteMDSearchResults, KeepTheFirstOfEqualRecordsAsTheirClassJudges)
{
    AppRemoteMDSearch search;
    Recorder recorder(stores());
    // The recorder's adapters have to be in place before the search starts.
    search.setAdapters(recorder.adaptersFor(search));
    search.searchMetadataByIdentifier({id("ISBN", "9780306406157")});
    ASSERT_TRUE(waitUntilEnded(search));
    // Volume ids compare exactly; store ids with letter case ignored; a
    // volume and an item about one book are both kept.
    EXPECT_EQ(describe(search.metadataFound()),
              (QStringList{"volume AbC", "volume abc", "item X1", "unconvertible"}));
    // Six records come in, three volumes, two items and one other; the second "AbC" and "x1" drop
    // out, which leaves four.
    EXPECT_EQ(search.foundCount(), 4);
    // The record asked for is a new object, so the place is found by equality and not by pointer.
    // It is 2 because the two volumes come first.
    EXPECT_EQ(search.p_indexOfMetadataOb(storeItem("X1")), 2);
    EXPECT_EQ(search.p_indexOfMetadataOb(nullptr), -1);
    // Neither "AbC" nor "abc" equals "ABC", as letter case counts for volumes.
    EXPECT_EQ(search.p_indexOfMetadataOb(volume("ABC")), -1);
}

TEST(RemoteMDSearchResults, BooksLeaveOutWhatDoesNotConvertAndOnlyOffersHavePrices)
{
    struct Row {
        const char* why;
        std::function<void(AppRemoteMDSearch&)> start;
        QStringList prices;                  // of each book, "-" for none
    };
    // Both rows use the same adapters and differ only in how the search is started, so the prices
    // must depend on the kind of search. Three entries stand for four records, since the last one
    // makes no book.
    const Row rows[] = {
        {"a metadata search: no price", [](AppRemoteMDSearch& s) { s.searchMetadataByIdentifier({id("ISBN", "9780306406157")}); },
         {"-", "-", "-"}},
        {"a search for offers: the price each service gives",
         [](AppRemoteMDSearch& s) { s.searchBuyableBookMetadata(bookOf({.identifiers = {id("ISBN", "9780306406157")}})); },
         {"3.50 EUR", "-", ".99 USD"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        AppRemoteMDSearch search;
        Recorder recorder(stores());
        search.setAdapters(recorder.adaptersFor(search));
        r.start(search);
        ASSERT_TRUE(waitUntilEnded(search));
        QStringList prices;
        for (const ZNTEBookLib::ZNTEBookRef& book : search.metadataBookFound()) {
            // A null value means the book has no price, which "-" makes visible in the list and
            // keeps apart from an empty text.
            const QVariant price = book->valueForKey(QStringLiteral("price"));
            prices.append(price.isNull() ? QStringLiteral("-") : price.toString());
        }
        EXPECT_EQ(prices, r.prices);
        EXPECT_EQ(search.foundCount(), 4) << "the record no book is made of is still counted";
    }
}

TEST(RemoteMDSearchResults, PriceTexts)
{
    struct Row { const char* why; ZNTWSObjectRef record; const char* text; };
    // Amounts are rounded to two decimals and lose a leading zero: 12.999 becomes 13.00, 0.99
    // becomes .99 and a missing iTunes price becomes .00. Marvel's data names no currency, yet its
    // texts say USD. Several prices are joined with a semicolon.
    const Row rows[] = {
        {"Marvel, two prices", comic(R"({"type":"A","price":3.99},{"type":"B","price":1.99})"), "3.99 USD (A); 1.99 USD (B)"},
        {"Marvel, one price", comic(R"({"type":"printPrice","price":12.999})"), "13.00 USD (printPrice)"},
        {"Marvel, none", comic(""), ""},
        {"iTunes under one", storeItem("1", R"(,"price":0.99,"currency":"USD")"), ".99 USD"},
        {"iTunes without a price still gets one", storeItem("2", R"(,"currency":"EUR")"), ".00 EUR"},
        {"Google Books, retail price", volume("v", R"(,"saleInfo":{"retailPrice":{"amount":3.5,"currencyCode":"USD"}})"), "3.50 USD"},
        {"Google Books, not for sale", volume("v"), ""},
        {"another record", markerRecord(QStringLiteral("x")), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppRemoteMDSearch::priceText(r.record), QString::fromUtf8(r.text));
    }
}

TEST(RemoteMDSearchResults, AListTakenBeforeARunStaysAsItWas)
{
    AppRemoteMDSearch search;
    Recorder recorder([](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        // One script serves both runs. The kind of search decides whether an adapter leaves a
        // picture or a record, each marked with the adapter's name so that no two records are
        // equal.
        if (work.request.searchType == RemoteSearchType::authorImage)
            work.pictures.append(markerPicture(remoteSearchAdapterName(adapter)));
        else
            work.records.append(markerRecord(remoteSearchAdapterName(adapter)));
    });
    search.setAdapters(recorder.adaptersFor(search));
    search.searchAuthorImage(std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert")));
    ASSERT_TRUE(waitUntilEnded(search));
    // Taken before the second run starts, which is the point of the test: that run empties the
    // search's own list but must not reach this one.
    const QList<QImage> pictures = search.coversFound();
    search.searchCollectionMetadata(std::make_shared<AppBookCollection>(QStringLiteral("Dune")), false);
    ASSERT_TRUE(waitUntilEnded(search));
    // One picture from each of the five adapters that an author image search runs; the collection
    // search below runs two.
    EXPECT_EQ(pictures.size(), 5);
    EXPECT_TRUE(search.coversFound().isEmpty()) << "a run empties its own results";
    EXPECT_EQ(search.foundCount(), 2);
    // Sets the count to zero but keeps the records, so after a reset foundCount no longer matches
    // the size of metadataFound.
    search.p_reset();
    EXPECT_EQ(search.foundCount(), 0);
    EXPECT_EQ(search.metadataFound().size(), 2) << "a reset leaves the results";
}
