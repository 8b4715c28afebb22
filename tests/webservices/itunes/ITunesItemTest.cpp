// A store record: its fields under the store's names, the price fall-back
// and text, genres, the Dublin Core set, equality, and which artwork it
// fetches (the downloads against a stand-in picture host).
#include "webservices/itunes/ZNTiTunesQueryResults.h"

#include "webservices/ServiceSettingsHome.h"
#include "webservices/amazon/ZNTAWSItem.h"

#include <functional>

using namespace ZNTiTunesLib;

namespace {

Dictionary dictionaryOf(const QByteArray& json)
{
    JsonItem::ParseError failure;
    const JsonItem item = JsonItem::parse(json, &failure);
    EXPECT_TRUE(item.isObject()) << failure.message.toStdString() << json.toStdString();
    return item.toDictionary();
}

ZNTiTunesItem itemOf(const QByteArray& json)
{
    return ZNTiTunesItem(dictionaryOf(json));
}

} // namespace

TEST(ITunesItem, ReadsTheRecordedAnswer)
{
    const ZNTiTunesQueryResults page(JsonItem::parse(answerFile(QStringLiteral("ebook_title_search.json"))));
    ASSERT_EQ(page.items().size(), 2);
    const auto first = std::static_pointer_cast<ZNTiTunesItem>(page.items().first());
    EXPECT_EQ(first->title(), QStringLiteral("The Hollow Hill"));
    EXPECT_EQ(first->artistName(), QStringLiteral("Ora Quillfeather"));
    EXPECT_EQ(first->uid(), QStringLiteral("1234567890")) << "a JSON number reads as its digits";
    EXPECT_EQ(first->artistUID(), QStringLiteral("2893756"));
    EXPECT_EQ(first->kind(), QStringLiteral("ebook"));
    EXPECT_EQ(first->releaseDate(), QStringLiteral("2012-09-18T07:00:00Z"));
    EXPECT_EQ(first->synopsis(), QStringLiteral("<p>Under the <b>hollow hill</b> a road runs to the sea.</p>"));
    EXPECT_EQ(first->viewUrl(), QStringLiteral("https://books.store.example/us/book/the-hollow-hill/id1234567890?uo=4"));
    EXPECT_DOUBLE_EQ(first->price(), 9.99);
    EXPECT_DOUBLE_EQ(first->fileSizeBytes(), 1742201);
    EXPECT_EQ(first->formattedPrice(), QStringLiteral("$9.99"));
    EXPECT_EQ(first->genres(), (QStringList{QStringLiteral("Fantasy"), QStringLiteral("Books")}));
    EXPECT_EQ(first->artworkUrl(true), QStringLiteral("https://art.store.example/image/thumb/Publication/v4/hollow-hill/100x100bb.jpg"));
    EXPECT_EQ(first->collectionName(), QString());
    EXPECT_DOUBLE_EQ(first->timeInMillisecs(), 0);

    const auto second = std::static_pointer_cast<ZNTiTunesItem>(page.items().at(1));
    EXPECT_DOUBLE_EQ(second->price(), 4.99) << "a price of 0 falls back to trackPrice";
    EXPECT_EQ(second->country(), QStringLiteral("USA"));
    EXPECT_TRUE(second->data().isSameObject(Dictionary::fromVariant(page.valueForKey(QStringLiteral("results")).toList().at(1))))
        << "an item reads the answer's own dictionary";
}

TEST(ITunesItem, FieldsGenresPriceAndDublinCore)
{
    struct Row {
        const char* why;
        QByteArray json;
        std::function<void(const ZNTiTunesItem&)> check;
    };
    const auto dc = [](const ZNTiTunesItem& item) { return item.dcElements(); };
    const Row rows[] = {
        {"price falls back to trackPrice", R"({"price":0,"trackPrice":4.99})",
         [](const ZNTiTunesItem& i) { EXPECT_DOUBLE_EQ(i.price(), 4.99); }},
        {"without either price 0", R"({})", [](const ZNTiTunesItem& i) { EXPECT_DOUBLE_EQ(i.price(), 0); }},
        {"a price given wins", R"({"price":2.5,"trackPrice":4.99})", [](const ZNTiTunesItem& i) { EXPECT_DOUBLE_EQ(i.price(), 2.5); }},
        {"the primary genre first, repeats kept", R"({"primaryGenreName":"Fiction","genres":["Fiction","Books"]})",
         [dc](const ZNTiTunesItem& i) {
             EXPECT_EQ(i.genres(), (QStringList{QStringLiteral("Fiction"), QStringLiteral("Fiction"), QStringLiteral("Books")}));
             EXPECT_EQ(dc(i)->subject(), QStringList{QStringLiteral("Fiction")});
         }},
        {"without a primary genre the subject joins the genres", R"({"genres":["Books","Poetry"]})",
         [dc](const ZNTiTunesItem& i) {
             EXPECT_EQ(i.genres(), (QStringList{QStringLiteral("Books"), QStringLiteral("Poetry")}));
             EXPECT_EQ(dc(i)->subject(), QStringList{QStringLiteral("Books,Poetry")});
         }},
        {"genres that are no list add nothing", R"({"genres":"Books"})",
         [dc](const ZNTiTunesItem& i) {
             EXPECT_TRUE(i.genres().isEmpty());
             EXPECT_EQ(dc(i)->subject(), QStringList{QString()});
         }},
        {"the Dublin Core set",
         R"({"trackName":"The Hollow Hill","artistName":"Ora Quillfeather & Len Marrow","releaseDate":"2012-09-18T07:00:00Z",)"
         R"("country":"USA","description":"<p>A road.</p>","kind":"ebook","trackId":1234567890,"primaryGenreName":"Fantasy"})",
         [dc](const ZNTiTunesItem& i) {
             const auto set = dc(i);
             EXPECT_EQ(set->title(), QStringList{QStringLiteral("The Hollow Hill")});
             EXPECT_EQ(set->creator(), QStringList{QStringLiteral("Ora Quillfeather & Len Marrow")}) << "one text, not split";
             EXPECT_EQ(set->date(), QStringList{QStringLiteral("2012-09-18T07:00:00Z")});
             EXPECT_EQ(set->language(), QStringList{QStringLiteral("USA")}) << "the store's country, unchanged";
             EXPECT_EQ(set->description(), QStringList{QStringLiteral("<p>A road.</p>")});
             EXPECT_EQ(set->type(), QStringList{QStringLiteral("ebook")});
             EXPECT_EQ(set->identifier(), QStringList{QStringLiteral("iTunes ID|1234567890")});
             EXPECT_EQ(set->subject(), QStringList{QStringLiteral("Fantasy")});
         }},
        {"without a track id the identifier is the prefix alone", R"({"trackName":"x"})",
         [dc](const ZNTiTunesItem& i) {
             const auto set = dc(i);
             EXPECT_EQ(set->identifier(), QStringList{QStringLiteral("iTunes ID|")});
             EXPECT_EQ(set->creator(), QStringList{QString()}) << "an empty field is an element holding the empty text";
         }},
        {"a collection price and its currency", R"({"collectionPrice":9.99,"currency":"USD"})",
         [](const ZNTiTunesItem& i) { EXPECT_EQ(i.collectionPrice(), QStringLiteral("9.99 USD")); }},
        {"the leading 0 place shows a digit", R"({"collectionPrice":0.99,"currency":"EUR"})",
         [](const ZNTiTunesItem& i) { EXPECT_EQ(i.collectionPrice(), QStringLiteral("0.99 EUR")); }},
        {"no decimals, no point", R"({"collectionPrice":12,"currency":"USD"})",
         [](const ZNTiTunesItem& i) { EXPECT_EQ(i.collectionPrice(), QStringLiteral("12 USD")); }},
        {"at most two decimals", R"({"collectionPrice":1234.567,"currency":"USD"})",
         [](const ZNTiTunesItem& i) { EXPECT_EQ(i.collectionPrice(), QStringLiteral("1234.57 USD")); }},
        {"a price as text reads its leading number", R"({"collectionPrice":"7.5 dollars","currency":"USD"})",
         [](const ZNTiTunesItem& i) { EXPECT_EQ(i.collectionPrice(), QStringLiteral("7.5 USD")); }},
        {"without a currency the text ends in a blank", R"({"collectionPrice":9.99})",
         [](const ZNTiTunesItem& i) { EXPECT_EQ(i.collectionPrice(), QStringLiteral("9.99 ")); }},
        {"without a price 0", R"({"currency":"USD"})", [](const ZNTiTunesItem& i) { EXPECT_EQ(i.collectionPrice(), QStringLiteral("0 USD")); }},
        {"the small artwork only",
         R"({"artworkUrl60":"https://art.example/60.jpg"})",
         [](const ZNTiTunesItem& i) {
             EXPECT_TRUE(i.hasThumbnail());
             EXPECT_EQ(i.artworkUrl(true), QString()) << "the other address is never tried";
             EXPECT_EQ(i.artworkUrl(false), QStringLiteral("https://art.example/60.jpg"));
         }},
        {"no artwork", R"({"artworkUrl100":""})", [](const ZNTiTunesItem& i) { EXPECT_FALSE(i.hasThumbnail()); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        r.check(itemOf(r.json));
    }
}

TEST(ITunesItem, EqualByTrackId)
{
    struct Row { const char* why; QByteArray a; QByteArray b; bool equal; };
    const Row rows[] = {
        {"the same id, other titles and prices", R"({"trackId":42,"trackName":"A","price":1})", R"({"trackId":42,"trackName":"B"})", true},
        {"an id as a number and as a text", R"({"trackId":42})", R"({"trackId":"42"})", true},
        {"other ids, one title", R"({"trackId":42,"trackName":"A"})", R"({"trackId":43,"trackName":"A"})", false},
        {"no ids on either side", R"({"trackName":"A"})", R"({"trackName":"B"})", true},
        {"an id on one side only", R"({"trackId":42})", R"({})", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTiTunesItem a = itemOf(r.a);
        const ZNTiTunesItem b = itemOf(r.b);
        EXPECT_EQ(a.equal(&b), r.equal);
        EXPECT_EQ(b.equal(&a), r.equal);
    }
    const ZNTiTunesItem item = itemOf(R"({"trackId":42})");
    const ZNTAWSLib::ZNTAWSItem other(dictionaryOf(R"({"trackId":42})"));
    EXPECT_FALSE(item.equal(&other)) << "a record of another class";
    EXPECT_FALSE(item.equal(nullptr));
}

TEST(ITunesItem, ArtworkIsFetchedFromTheAddressChosen)
{
    StandInServer server;
    server.route("GET", "/100.png", StandInServer::Answer::ok(pngOf(100, 100), "image/png"));
    server.route("GET", "/60.png", StandInServer::Answer::ok(pngOf(60, 60), "image/png"));
    server.route("GET", "/broken.png", StandInServer::Answer::withStatus(500));
    const auto urlOf = [&server](const char* path) { return server.url(QString::fromLatin1(path)).toUtf8(); };

    struct Row {
        const char* why;
        QByteArray json;
        int thumbnailWidth;                 // 0: none
        int largeWidth, smallWidth;         // artwork(true), artwork(false)
        QList<QByteArray> fetched;          // by thumbnail() alone
    };
    const Row rows[] = {
        {"both: the large one", R"({"artworkUrl100":")" + urlOf("/100.png") + R"(","artworkUrl60":")" + urlOf("/60.png") + R"("})",
         100, 100, 60, {"/100.png"}},
        {"the small one only", R"({"artworkUrl60":")" + urlOf("/60.png") + R"("})", 60, 0, 60, {"/60.png"}},
        {"a failing large one is not replaced by the small one",
         R"({"artworkUrl100":")" + urlOf("/broken.png") + R"(","artworkUrl60":")" + urlOf("/60.png") + R"("})", 0, 0, 60, {"/broken.png"}},
        {"none: nothing fetched", R"({"trackName":"x"})", 0, 0, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTiTunesItem item = itemOf(r.json);
        const qsizetype before = server.targets().size();
        const QImage thumbnail = onWorker([&] { return item.thumbnail(); });
        EXPECT_EQ(server.targets().mid(before), r.fetched);
        EXPECT_EQ(thumbnail.isNull() ? 0 : thumbnail.width(), r.thumbnailWidth);
        const QImage large = onWorker([&] { return item.artwork(true); });
        const QImage small = onWorker([&] { return item.artwork(false); });
        EXPECT_EQ(large.isNull() ? 0 : large.width(), r.largeWidth);
        EXPECT_EQ(small.isNull() ? 0 : small.width(), r.smallWidth);
    }
}
