// The product-advertising item record: what an "Item" element gives its
// accessors (links, pictures and the cover, identifiers, authors, prices,
// languages, reviews), its description and its equality.
#include "AmazonTestSupport.h"

#include "support/StandInServer.h"
#include "webservices/core/SessionTestSupport.h"

#include <QImage>

using namespace ZNTAWSLib;

namespace {

QByteArray itemXml(const QByteArray& inner)
{
    return "<Item>" + inner + "</Item>";
}

QByteArray attributesXml(const QByteArray& inner)
{
    return itemXml("<ASIN>B0TEST</ASIN><ItemAttributes>" + inner + "</ItemAttributes>");
}

QString linksText(const ZNTAWSItem& item)
{
    QStringList out;
    for (const auto& link : item.availableLinks())
        out.append(link->label() + QLatin1Char('=') + link->toString());
    return out.join(QLatin1Char('|'));
}

// A record of another class over the same keys, as the MediaWiki records are.
class OtherRecord : public ZNTAWSItem {
public:
    using ZNTAWSItem::ZNTAWSItem;
};

} // namespace

TEST(AmazonItem, TheRecordedLookUpItem)
{
    const auto item = itemOf(answerFile(QStringLiteral("item_lookup.xml")));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->exists());
    EXPECT_EQ(item->uid(), QStringLiteral("0000000002"));
    EXPECT_EQ(item->title(), QStringLiteral("The Lantern Keeper"));
    EXPECT_EQ(item->detailPage(), QStringLiteral("https://www.amazon.example/Lantern-Keeper/dp/0000000002"));
    EXPECT_EQ(item->author(), QStringLiteral("Kit Harrow")) << "the last author";
    EXPECT_EQ(item->authors(), (QStringList{QStringLiteral("Olaf Fedden"), QStringLiteral("Ines Marrow"), QStringLiteral("Kit Harrow")}));
    EXPECT_EQ(item->publisher(), QStringLiteral("North Press"));
    EXPECT_EQ(item->type(), QStringLiteral("Hardcover"));
    EXPECT_EQ(item->category(), QStringLiteral("Historical Fiction"));
    EXPECT_EQ(item->audience(), QStringLiteral("General Audience"));
    EXPECT_EQ(item->numberOfPages(), 384);
    EXPECT_FALSE(item->adultsOnly());
    ASSERT_TRUE(item->publicationDate());
    EXPECT_EQ(item->publicationDate()->text(), QStringLiteral("2014-08-18"));
    EXPECT_EQ(item->languages(), (QStringList{QStringLiteral("English"), QStringLiteral("French")}));
    EXPECT_EQ(pairsText(item->identifiers()), QStringLiteral("ASIN=0000000002|ISBN=0000000002|EAN=9780000000002"));
    EXPECT_EQ(item->summary(), QStringLiteral("PRODUCT DESCRIPTION\n<b>A keeper</b> of lights and lies.\nREVIEW\nGripping from the first page."));
    EXPECT_DOUBLE_EQ(item->price(), 24.99);
    EXPECT_EQ(item->priceCurrency(), QStringLiteral("EUR"));
    EXPECT_EQ(item->priceFormatted(), QStringLiteral("24,99 EUR"));
    EXPECT_EQ(linksText(*item), QStringLiteral("Technical Details=https://www.amazon.example/Lantern-Keeper/dp/tech-data/0000000002|"
                                               "All Offers=https://www.amazon.example/gp/offer-listing/0000000002"));
    ASSERT_EQ(item->images().size(), 3) << "small, medium and large; the image sets are skipped";
    EXPECT_EQ(item->imageUrl(2), QStringLiteral("https://images.amazon.example/0000000002._SL160_.jpg"));
    EXPECT_FALSE(item->data().hasKey(QStringLiteral("TotalNew"))) << "offers are not read";
    EXPECT_FALSE(item->data().hasKey(QStringLiteral("LowestNewPrice")));
}

TEST(AmazonItem, Links)
{
    struct Row {
        const char* why;
        QByteArray links;
        const char* expected;
    };
    const Row rows[] = {
        {"description then URL: one labelled link each",
         "<ItemLink><Description>A</Description><URL>http://a</URL></ItemLink><ItemLink><Description>B</Description><URL>http://b</URL></ItemLink>",
         "A=http://a|B=http://b"},
        {"URL before description: an unlabelled link, then a labelled one",
         "<ItemLink><URL>http://a</URL><Description>A</Description></ItemLink>", "=http://a|A=http://a"},
        {"an empty description: an empty label", "<ItemLink><Description/><URL>http://a</URL></ItemLink>", "=http://a"},
        {"no URL: no link", "<ItemLink><Description>A</Description></ItemLink>", ""},
        {"an empty URL: no link", "<ItemLink><Description>A</Description><URL></URL></ItemLink>", ""},
        {"other children are skipped", "<Other><URL>http://x</URL></Other><ItemLink><URL>http://a</URL></ItemLink>", "=http://a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = itemOf(itemXml("<ASIN>B1</ASIN><ItemLinks>" + r.links + "</ItemLinks><DetailPageURL>http://d</DetailPageURL>"));
        EXPECT_EQ(linksText(*item), QString::fromLatin1(r.expected));
        EXPECT_EQ(item->detailPage(), QStringLiteral("http://d")) << "the rest of the item is read";
    }
}

TEST(AmazonItem, PictureUrlsAndTheirProperties)
{
    struct Row {
        const char* why;
        QByteArray pictures;
        bool hasImages;
        const char* small;
        const char* medium;
        const char* large;
    };
    const Row rows[] = {
        {"small and large", "<SmallImage><URL>s</URL></SmallImage><LargeImage><URL>l</URL></LargeImage>", true, "s", "", "l"},
        {"a large picture without URL still counts", "<LargeImage><Width>5</Width></LargeImage>", true, "", "", ""},
        {"of two small pictures the first", "<SmallImage><URL>s1</URL></SmallImage><SmallImage><URL>s2</URL></SmallImage>", true, "s1", "", ""},
        {"an empty URL element", "<MediumImage><URL/></MediumImage>", true, "", "", ""},
        {"no pictures", "<Other><URL>x</URL></Other>", false, "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = itemOf(itemXml("<ASIN>B1</ASIN>" + r.pictures));
        EXPECT_EQ(item->hasImages(), r.hasImages);
        EXPECT_EQ(item->imageUrl(1), QString::fromLatin1(r.small));
        EXPECT_EQ(item->imageUrl(2), QString::fromLatin1(r.medium));
        EXPECT_EQ(item->imageUrl(3), QString::fromLatin1(r.large));
    }

    const auto sized = itemOf(itemXml("<SmallImage><URL>s</URL><Width Units=\"pixels\">75</Width><Height>49</Height></SmallImage>"));
    ASSERT_EQ(sized->images().size(), 1);
    EXPECT_EQ(sized->images().first().size, 1);
    EXPECT_EQ(sized->images().first().properties.value(QStringLiteral("Width")).toString(), QStringLiteral("75 pixels"));
    EXPECT_EQ(sized->images().first().properties.value(QStringLiteral("Height")).toString(), QStringLiteral("49 ")) << "the blank stays";
}

TEST(AmazonItem, TheCoverFallsBackFromLargeToSmall)
{
    StandInServer server;
    server.route("GET", "/large.png", StandInServer::Answer::ok(pngOf(30, 40), "image/png"));
    server.route("GET", "/medium.png", StandInServer::Answer::ok(pngOf(20, 20), "image/png"));
    server.route("GET", "/small.png", StandInServer::Answer::ok(pngOf(10, 10), "image/png"));
    const auto picture = [&server](const char* element, const char* file) -> QByteArray {
        return "<" + QByteArray(element) + "><URL>" + (file ? server.url(QString::fromLatin1(file)).toUtf8() : QByteArray()) + "</URL></"
               + element + ">";
    };
    struct Row {
        const char* why;
        QByteArray pictures;
        QSize cover;
    };
    const Row rows[] = {
        {"all three: the large one", picture("SmallImage", "/small.png") + picture("MediumImage", "/medium.png") + picture("LargeImage", "/large.png"),
         QSize(30, 40)},
        {"small and large: the large one", picture("SmallImage", "/small.png") + picture("LargeImage", "/large.png"), QSize(30, 40)},
        {"a large one without URL: the medium one",
         picture("LargeImage", nullptr) + picture("MediumImage", "/medium.png") + picture("SmallImage", "/small.png"), QSize(20, 20)},
        {"only small: the small one", picture("SmallImage", "/small.png"), QSize(10, 10)},
        {"a picture that is missing: none", picture("LargeImage", "/gone.png"), QSize(0, 0)},
        {"no pictures: none", QByteArray(), QSize(0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = itemOf(itemXml("<ASIN>B1</ASIN>" + r.pictures));
        EXPECT_EQ(onWorker([&] { return item->cover(); }).size(), r.cover);
    }
    const auto item = itemOf(itemXml(picture("SmallImage", "/small.png") + picture("LargeImage", "/large.png")));
    EXPECT_EQ(onWorker([&] { return item->image(1); }).size(), QSize(10, 10));
    EXPECT_TRUE(onWorker([&] { return item->image(2); }).isNull()) << "no other size is tried";
}

TEST(AmazonItem, Identifiers)
{
    struct Row {
        const char* why;
        QByteArray xml;
        const char* identifiers;
    };
    const Row rows[] = {
        {"ASIN and ISBN", itemXml("<ASIN>B1</ASIN><ItemAttributes><ISBN>0306406152</ISBN></ItemAttributes>"), "ASIN=B1|ISBN=0306406152"},
        {"no ASIN: still first, empty", itemXml("<ItemAttributes><ISBN>0306406152</ISBN></ItemAttributes>"), "ASIN=|ISBN=0306406152"},
        {"all five in their order, whatever the answer's",
         itemXml("<ASIN>B1</ASIN><ItemAttributes><UPC>5</UPC><SKU>4</SKU><EAN>3</EAN><ISBN>2</ISBN><EISBN>1</EISBN></ItemAttributes>"),
         "ASIN=B1|EISBN=1|ISBN=2|EAN=3|SKU=4|UPC=5"},
        {"empty values are left out", itemXml("<ASIN>B1</ASIN><ItemAttributes><ISBN/><EAN></EAN></ItemAttributes>"), "ASIN=B1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(pairsText(itemOf(r.xml)->identifiers()), QString::fromLatin1(r.identifiers));
    }
}

TEST(AmazonItem, AuthorsKeepTheirOrder)
{
    struct Row {
        const char* why;
        QByteArray attributes;
        const char* author;
        QStringList authors;
    };
    const Row rows[] = {
        {"three: the last is author, all are authors", "<Author>A One</Author><Title>T</Title><Author>B Two</Author><Author>C Three</Author>",
         "C Three", {QStringLiteral("A One"), QStringLiteral("B Two"), QStringLiteral("C Three")}},
        {"one", "<Author>A One</Author>", "A One", {QStringLiteral("A One")}},
        {"none", "<Title>T</Title>", "", {}},
        {"an empty author element is no author", "<Author/><Author>B Two</Author>", "B Two", {QStringLiteral("B Two")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = itemOf(attributesXml(r.attributes));
        EXPECT_EQ(item->author(), QString::fromLatin1(r.author));
        EXPECT_EQ(item->authors(), r.authors);
    }
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral("Author"), QStringLiteral("Given Alone"));
    EXPECT_EQ(ZNTAWSItem(data).authors(), QStringList{QStringLiteral("Given Alone")}) << "a record built from a dictionary";
}

TEST(AmazonItem, Prices)
{
    struct Row {
        const char* why;
        QByteArray listPrice;
        double price;
        const char* formatted;
    };
    const Row rows[] = {
        {"cents of a dollar", "<Amount>1234</Amount><CurrencyCode>USD</CurrencyCode><FormattedPrice>$12.34</FormattedPrice>", 12.34, "$12.34"},
        {"the code before the amount changes places",
         "<Amount>1234</Amount><CurrencyCode>EUR</CurrencyCode><FormattedPrice>EUR 12,34</FormattedPrice>", 12.34, "12,34 EUR"},
        {"a zero amount before the code stays", "<Amount>0</Amount><CurrencyCode>EUR</CurrencyCode><FormattedPrice>0,00 EUR</FormattedPrice>", 0,
         "0,00 EUR"},
        {"the amount before the code stays", "<FormattedPrice>12,34 EUR</FormattedPrice>", 0, "12,34 EUR"},
        {"yen have no minor unit", "<Amount>1234</Amount><CurrencyCode>JPY</CurrencyCode><FormattedPrice>JPY 1234</FormattedPrice>", 1234,
         "1234 JPY"},
        {"dinars have three decimals", "<Amount>1234</Amount><CurrencyCode>KWD</CurrencyCode>", 1.234, ""},
        {"no currency: cents", "<Amount>1234</Amount>", 12.34, ""},
        {"three words stay", "<FormattedPrice>EUR 1 234,56</FormattedPrice>", 0, "EUR 1 234,56"},
        {"no price", "", 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = itemOf(attributesXml("<ListPrice>" + r.listPrice + "</ListPrice>"));
        EXPECT_DOUBLE_EQ(item->price(), r.price);
        EXPECT_EQ(item->priceFormatted(), QString::fromLatin1(r.formatted));
    }
}

TEST(AmazonItem, LanguagesWithoutRepeats)
{
    const auto item = itemOf(attributesXml("<Languages>"
                                           "<Language><Name>German</Name><Type>Published</Type></Language>"
                                           "<Language><Type>Original Language</Type><Name>English</Name></Language>"
                                           "<Language><Name>german</Name><Type>Original Language</Type></Language>"
                                           "<Language><Type>Unknown</Type></Language>"
                                           "<Other><Name>Latin</Name></Other>"
                                           "</Languages>"));
    EXPECT_EQ(item->languages(), (QStringList{QStringLiteral("German"), QStringLiteral("English")}));
    item->languages().append(QStringLiteral("Latin"));
    EXPECT_EQ(item->languages().size(), 3) << "the record's own list";
}

TEST(AmazonItem, ReviewsMakeTheSummary)
{
    struct Row {
        const char* why;
        QByteArray reviews;
        const char* summary;
    };
    const Row rows[] = {
        {"two reviews: four lines",
         "<EditorialReview><Source>Amazon</Source><Content>X</Content></EditorialReview>"
         "<EditorialReview><Content>Y</Content><Source>Pub</Source></EditorialReview>",
         "AMAZON\nX\nPUB\nY"},
        {"markup kept", "<EditorialReview><Source>s</Source><Content>&lt;p&gt;a&lt;/p&gt;</Content></EditorialReview>", "S\n<p>a</p>"},
        {"an empty source", "<EditorialReview><Source/><Content>X</Content></EditorialReview>", "\nX"},
        {"none", "<Other/>", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(itemOf(itemXml("<ASIN>B1</ASIN><EditorialReviews>" + r.reviews + "</EditorialReviews>"))->summary(),
                  QString::fromLatin1(r.summary));
    }
}

TEST(AmazonItem, ValuesAndTheirAbsence)
{
    const auto full = itemOf(attributesXml("<NumberOfPages>312</NumberOfPages><IsAdultProduct>1</IsAdultProduct>"
                                           "<PublicationDate>1999</PublicationDate><Binding>Kindle Edition</Binding>"));
    EXPECT_EQ(full->numberOfPages(), 312);
    EXPECT_TRUE(full->adultsOnly());
    ASSERT_TRUE(full->publicationDate());
    EXPECT_EQ(full->publicationDate()->year(), 1999);
    EXPECT_EQ(full->type(), QStringLiteral("Kindle Edition"));

    const auto empty = itemOf(itemXml("<ASIN>B1</ASIN>"));
    EXPECT_EQ(empty->numberOfPages(), 0);
    EXPECT_FALSE(empty->adultsOnly());
    EXPECT_FALSE(empty->publicationDate());
    EXPECT_EQ(empty->title(), QString());
    EXPECT_DOUBLE_EQ(empty->price(), 0);
    EXPECT_TRUE(empty->languages().isEmpty());
    EXPECT_TRUE(empty->cover().isNull());

    for (const QByteArray& xml : {QByteArray("<Other><ASIN>B1</ASIN></Other>"), QByteArray("<Item/>")}) {
        SCOPED_TRACE(xml.constData());
        const auto record = std::make_shared<ZNTAWSItem>(documentOf(xml)->documentElement());
        EXPECT_TRUE(record->isValid());
        EXPECT_FALSE(record->exists());
        EXPECT_TRUE(record->data().isEmpty());
    }
}

TEST(AmazonItem, AJsonItemIsNotRead)
{
    const ZNTAWSItem item(JsonItem::parse(R"({"ASIN": "B1", "Title": "Read Me", "Author": "Someone"})"));
    EXPECT_TRUE(item.isValid());
    EXPECT_EQ(item.uid(), QString());
    EXPECT_EQ(item.title(), QString());
    EXPECT_FALSE(item.exists());
    EXPECT_EQ(pairsText(item.identifiers()), QStringLiteral("ASIN="));
}

TEST(AmazonItem, Description)
{
    const auto item = itemOf(itemXml("<ASIN>B1</ASIN><DetailPageURL>http://d</DetailPageURL><ItemLinks>"
                                     "<ItemLink><Description>A</Description><URL>http://a</URL></ItemLink>"
                                     "<ItemLink><Description>B</Description><URL>http://b</URL></ItemLink></ItemLinks>"));
    const QStringList lines = item->objectDescription().split(QLatin1Char('\n'));
    const QString rule(24, QLatin1Char('='));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ASIN: B1"), QStringLiteral("Detail Page: http://d"), rule, QStringLiteral("Links"), rule,
                                  QStringLiteral("A=http://a"), QStringLiteral("B=http://b")}));
    EXPECT_EQ(ZNTAWSItem(Dictionary()).objectDescription(), rule + QStringLiteral("\nLinks\n") + rule) << "without a store";
}

TEST(AmazonItem, EqualByAsinAndClass)
{
    const auto first = itemOf(itemXml("<ASIN>B1</ASIN><ItemAttributes><Title>One</Title></ItemAttributes>"));
    const auto sameAsin = itemOf(itemXml("<ASIN>b1</ASIN><ItemAttributes><Title>Other</Title></ItemAttributes>"));
    const auto otherAsin = itemOf(itemXml("<ASIN>B2</ASIN>"));
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral("ASIN"), QStringLiteral("B1"));
    const OtherRecord otherClass(data);
    EXPECT_TRUE(first->equal(sameAsin.get()));
    EXPECT_FALSE(first->equal(otherAsin.get()));
    EXPECT_FALSE(first->equal(&otherClass)) << "another class";
    EXPECT_FALSE(first->equal(nullptr));
}
