// A Google Books volume read from the service's JSON: validity, the
// identifiers, prices, formats, equality, its Dublin Core set, its
// description and its pictures (through a stand-in picture host).
#include "webservices/googlebooks/ZNTGoogleBook.h"

#include "webservices/catalogue/CatalogueTestSupport.h"

#include <QStringList>

using ZNTGoogleBooksLib::ZNTGoogleBook;

namespace {

// A volume "v1" with these members of "volumeInfo" and these members of
// its own (each list ends without a comma).
std::shared_ptr<ZNTGoogleBook> volume(const QByteArray& info, const QByteArray& own = QByteArray(),
                                      const QByteArray& kind = "books#volume", const QByteArray& id = "v1")
{
    // The extra members go in front of "volumeInfo", and their comma is added only when there are
    // any, because an empty list would otherwise leave two commas in a row. With "etag":"E1" as
    // own the text runs kind, id, etag, volumeInfo. The kind and id are pasted in unescaped, so
    // neither may hold a quotation mark.
    const QByteArray json = "{\"kind\":\"" + kind + "\",\"id\":\"" + id + "\"," + (own.isEmpty() ? QByteArray() : own + ",")
                            + "\"volumeInfo\":{" + info + "}}";
    const JsonItem item = JsonItem::parse(json);
    // A failed expectation does not stop the helper: the volume is still built from whatever the
    // parser gave, and the printed text shows which literal was malformed.
    EXPECT_TRUE(item.isObject()) << json.constData();
    return std::make_shared<ZNTGoogleBook>(item);
}

// Keeps the order of the pairs, so comparing the result also checks the sequence of the
// identifiers, and a mismatch prints as readable "type=value" texts.
QStringList pairTexts(const QList<Pair>& pairs)
{
    QStringList out;
    for (const Pair& p : pairs)
        out << p.left.toString() + QLatin1Char('=') + p.right.toString();
    return out;
}

// Naming QImage as the result type here lets the tests pass short lambdas that call straight into
// the volume.
QImage onWorkerPicture(const std::function<QImage()>& fetch)
{
    return onWorker(fetch);
}

} // namespace

// Validity needs both the volume kind, compared without letter case, and an id that is not empty.
// The rows also show how far it reaches: an invalid volume hides its title and cover, while its
// price can still be read.
TEST(GoogleBook, ValidOnlyAsAVolumeWithAnId)
{
    struct Row { const char* why; QByteArray kind; QByteArray id; bool valid; };
    const Row rows[] = {
        {"a volume", "books#volume", "v1", true},
        {"the kind in any letter case", "BOOKS#Volume", "v1", true},
        {"a page's kind", "books#volumes", "v1", false},
        {"an empty id", "books#volume", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Title, picture link and price are the same in each row, so a difference in the results
        // can only come from the kind or the id.
        const auto v = volume(R"("title":"Dune","imageLinks":{"large":"http://127.0.0.1:9/l.jpg"})",
                              R"("saleInfo":{"listPrice":{"amount":3,"currencyCode":"EUR"}})", r.kind, r.id);
        EXPECT_EQ(v->isValid(), r.valid);
        EXPECT_EQ(v->title(), r.valid ? QStringLiteral("Dune") : QString());
        EXPECT_EQ(v->hasCover(), r.valid);
        EXPECT_FALSE(v->priceList().isEmpty()) << "the volume's own members read either way";
        // The cover is asked for only on invalid volumes, where no request may follow. A valid row
        // would go to the link, and this test has no server running behind it.
        if (!r.valid) {
            EXPECT_TRUE(v->cover(0).isNull()) << "nothing to fetch";
        }
    }
}

TEST(GoogleBook, ReadsTheVolumeInformation)
{
    // The adjacent raw literals join into one member list, so each piece but the last must end
    // with a comma. The same goes for members added here later.
    const auto v = volume(R"("title":"Dune","subtitle":"Book One","publisher":"Chilton","publishedDate":"1965-08",)"
                          R"("description":"<p>Desert &amp; <b>spice</b></p>","language":"en","mainCategory":"Fiction",)"
                          R"("printType":"BOOK","contentVersion":"1.2","pageCount":320,"averageRating":4.5,"ratingsCount":12,)"
                          R"("authors":["Frank Herbert","Brian Herbert"],"infoLink":"http://i","previewLink":"http://p",)"
                          R"("canonicalVolumeLink":"http://c")",
                          R"("etag":"E1","selfLink":"http://self")");
    EXPECT_EQ(v->id(), QStringLiteral("v1"));
    EXPECT_EQ(v->eTag(), QStringLiteral("E1"));
    EXPECT_EQ(v->selfLink(), QStringLiteral("http://self"));
    EXPECT_EQ(v->subTitle(), QStringLiteral("Book One"));
    // A date of year and month only has to come back as text; turning it into a full date would
    // invent a day.
    EXPECT_EQ(v->publishedDate(), QStringLiteral("1965-08")) << "as sent";
    EXPECT_EQ(v->synopsis(), QStringLiteral("<p>Desert &amp; <b>spice</b></p>")) << "markup kept as sent";
    EXPECT_EQ(v->numberOfPages(), 320);
    EXPECT_DOUBLE_EQ(v->rating(), 4.5);
    EXPECT_EQ(v->ratingCount(), 12);
    EXPECT_EQ(v->authors(), (QStringList{QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")}));
    EXPECT_EQ(v->linkToCanonicalVolume(), QStringLiteral("http://c"));

    // Here the members have the wrong shape or are absent: one text instead of a list of authors,
    // one object instead of a list of identifiers, no page count and no access information. Each
    // must give a plain default instead of spoiling the volume.
    const auto bare = volume(R"("title":"x","authors":"One Author","industryIdentifiers":{"type":"ISBN_10"})");
    EXPECT_EQ(bare->numberOfPages(), 0);
    EXPECT_EQ(bare->authors(), QStringList{QStringLiteral("One Author")}) << "a single text is one author";
    EXPECT_TRUE(bare->identifiers().isEmpty()) << "identifiers that are no list";
    EXPECT_FALSE(bare->isEPUBAvailable());
    EXPECT_FALSE(bare->isPDFAvailable());
}

// An entry of type OTHER, in any letter case, carries its real type inside the text and is split
// at the colon: "OCLC:12345" becomes OCLC=12345. From "A:B:C" only the first two parts survive,
// and "nocolon" yields nothing. Entries with an empty or absent type, an empty identifier, or no
// object at all are skipped, so ten entries leave five pairs in their original order.
TEST(GoogleBook, Identifiers)
{
    const auto v = volume(R"("industryIdentifiers":[)"
                          R"({"type":"ISBN_13","identifier":"9780441013593"},)"
                          R"({"type":"OTHER","identifier":"OCLC:12345"},)"
                          R"({"type":"OTHER","identifier":"A:B:C"},)"
                          R"({"type":"OTHER","identifier":"nocolon"},)"
                          R"({"type":"other","identifier":"LCCN:65-22366"},)"
                          R"({"type":"","identifier":"1"},)"
                          R"({"type":"ISBN_10","identifier":""},)"
                          R"({"identifier":"2"},)"
                          R"("not an entry",)"
                          R"({"type":"ISSN","identifier":"0028-0836"}])");
    EXPECT_EQ(pairTexts(v->identifiers()), (QStringList{QStringLiteral("ISBN_13=9780441013593"), QStringLiteral("OCLC=12345"),
                                                        QStringLiteral("A=B"), QStringLiteral("LCCN=65-22366"),
                                                        QStringLiteral("ISSN=0028-0836")}));
}

TEST(GoogleBook, Prices)
{
    // The expected texts have a decimal point, while the price text follows the default locale, as
    // the next test shows. This object therefore has to live until the end of the test.
    CLocale c;
    struct Row { const char* why; QByteArray saleInfo; const char* list; const char* retail; };
    // Amounts get two decimals and no leading zero, so 0.99 reads ".99". The blank between amount
    // and currency is written even without a currency, hence "7.00 " with its trailing blank. List
    // and retail price are read independently, so one may be empty while the other is filled.
    const Row rows[] = {
        {"two decimals", R"("saleInfo":{"listPrice":{"amount":12.5,"currencyCode":"EUR"},"retailPrice":{"amount":0.99,"currencyCode":"USD"}})",
         "12.50 EUR", ".99 USD"},
        {"an amount of 0 is no price", R"("saleInfo":{"listPrice":{"amount":0,"currencyCode":"EUR"}})", "", ""},
        {"no currency: the blank stays", R"("saleInfo":{"retailPrice":{"amount":7}})", "", "7.00 "},
        {"no sale information", "", "", ""},
        {"a price that is no object", R"("saleInfo":{"listPrice":12,"retailPrice":"3 EUR"})", "", ""},
        {"sale information that is no object", R"("saleInfo":"FOR_SALE")", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto v = volume(R"("title":"x")", r.saleInfo);
        EXPECT_EQ(v->priceList(), QString::fromUtf8(r.list));
        EXPECT_EQ(v->priceRetail(), QString::fromUtf8(r.retail));
    }
}

TEST(GoogleBook, PricesUseTheSystemsDecimalSeparator)
{
    // A default-constructed QLocale is the current default, so it must be taken before the default
    // is replaced.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // The text is made while the Italian locale is in force and checked only after the old one is
    // back. The amount lies above one thousand so that a grouping separator would have a place to
    // show.
    const QString price = volume(R"("title":"x")", R"("saleInfo":{"listPrice":{"amount":1234.5,"currencyCode":"EUR"}})")->priceList();
    QLocale::setDefault(previous);
    EXPECT_EQ(price, QStringLiteral("1234,50 EUR")) << "no grouping";
}

TEST(GoogleBook, EqualOnlyWithTheSameIdExactly)
{
    struct Row { const char* why; QByteArray a; QByteArray b; bool equal; };
    const Row rows[] = {
        {"the same id", "AbC12", "AbC12", true},
        {"ids that differ by letter case are two volumes", "AbC12", "abc12", false},
        {"different ids", "AbC12", "XyZ98", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The two titles differ in each row, so the equal row proves that the id decides and the
        // rest of the volume is not compared.
        const auto a = volume(R"("title":"One")", QByteArray(), "books#volume", r.a);
        const auto b = volume(R"("title":"Other")", QByteArray(), "books#volume", r.b);
        EXPECT_EQ(a->equal(b.get()), r.equal);
    }
    // Both volumes share the id "v1" and the title; only the kind of the second makes it invalid,
    // and that alone must break the equality.
    const auto valid = volume(R"("title":"One")");
    const auto invalid = volume(R"("title":"One")", QByteArray(), "books#volumes");
    EXPECT_FALSE(valid->equal(invalid.get())) << "validity differs";
}

TEST(GoogleBook, DublinCoreSet)
{
    const auto v = volume(R"("title":"Dune","authors":["Frank Herbert","Brian Herbert"],"publisher":"Chilton",)"
                          R"("publishedDate":"1965","language":"en","description":"<i>Spice</i>","mainCategory":"Fiction",)"
                          R"("industryIdentifiers":[{"type":"ISBN_13","identifier":"9780441013593"}])",
                          R"("accessInfo":{"epub":{"isAvailable":true},"pdf":{"isAvailable":true}})");
    const auto set = v->dcElements();
    EXPECT_EQ(set->title(), QStringList{QStringLiteral("Dune")});
    EXPECT_EQ(set->creator(), (QStringList{QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")}));
    EXPECT_EQ(set->publisher(), QStringList{QStringLiteral("Chilton")});
    EXPECT_EQ(set->date(), QStringList{QStringLiteral("1965")});
    EXPECT_EQ(set->language(), QStringList{QStringLiteral("en")});
    EXPECT_EQ(set->description(), QStringList{QStringLiteral("<i>Spice</i>")});
    // Type and value are joined by a bar. The volume's own id is added after the listed
    // identifiers, and it is there even when the volume lists none, as the plain volume below
    // shows.
    EXPECT_EQ(set->identifier(), (QStringList{QStringLiteral("ISBN_13|9780441013593"), QStringLiteral("Google ID|v1")}));
    EXPECT_EQ(set->subject(), QStringList{QStringLiteral("Fiction")});
    // The available formats become the types, EPUB before PDF.
    EXPECT_EQ(set->type(), (QStringList{QStringLiteral("EPUB"), QStringLiteral("PDF")}));
    EXPECT_EQ(v->identifiers().size(), 1) << "the volume's own id stays out of identifiers";

    // One format is explicitly unavailable and the other is a text where an object belongs;
    // neither may count as available.
    const auto plain = volume(R"("title":"Dune")", R"("accessInfo":{"epub":{"isAvailable":false},"pdf":"yes"})");
    EXPECT_TRUE(plain->dcElements()->type().isEmpty());
    EXPECT_EQ(plain->dcElements()->identifier(), QStringList{QStringLiteral("Google ID|v1")});
    EXPECT_EQ(plain->dcElements()->creator(), QStringList()) << "no author, no creator";
}

TEST(GoogleBook, Description)
{
    CLocale c;
    // Only some members are filled, because a line with an empty value must still appear:
    // "SubTitle:" and "Cover Medium:" stay in the text. The order is 14 fixed lines, six picture
    // lines, the synopsis, then one line for each identifier, 22 in all here.
    const auto full = volume(R"("title":"Dune","authors":["A","B"],"description":"Spice",)"
                             R"("imageLinks":{"smallThumbnail":"http://st","thumbnail":"http://t","small":"http://s","extraLarge":"http://xl"},)"
                             R"("industryIdentifiers":[{"type":"ISBN_10","identifier":"0441013597"}])",
                             R"("saleInfo":{"retailPrice":{"amount":9.5,"currencyCode":"EUR"}})");
    const QStringList expected = {
        "Title:Dune", "SubTitle:", "Google ID:v1", "Version:", "Authors:A,B", "Publisher:", "Published:", "Language:",
        "Genre:", "List Price:", "Retail Price:9.50 EUR", "Link Info:", "Link Preview:", "Link Canonical Vol:",
        "Cover Small:http://s", "Cover Medium:", "Cover Large:", "Cover Extra Large:http://xl", "Thumb Small:http://st",
        "Thumbnail:http://t", "Synopsis:Spice", "ISBN_10:0441013597",
    };
    EXPECT_EQ(full->objectDescription(), expected.join(QLatin1Char('\n')));

    // The synopsis is a single line, so splitting at line breaks counts the lines of the
    // description correctly. Without picture links the whole group of six is left out, not printed
    // with empty values.
    const QStringList lines = volume(R"("title":"Dune","description":"Spice")")->objectDescription().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 15) << "14 lines and the synopsis, without pictures or identifiers";
    EXPECT_EQ(lines.last(), QStringLiteral("Synopsis:Spice"));
}

TEST(GoogleBook, PictureLinksBySize)
{
    const auto v = volume(R"("imageLinks":{"smallThumbnail":"st","thumbnail":"t","small":"s","medium":"m","large":"l","extraLarge":"xl"})");
    // The index is the size asked for. Covers answer to 1 to 4 and thumbnails to 1 and 2; anything
    // else gives an empty link. That includes 0, although cover(0) fetches the largest picture.
    // Both arrays need an entry for each size the loop visits.
    const char* covers[] = {"", "s", "m", "l", "xl", ""};
    const char* thumbnails[] = {"", "st", "t", "", "", ""};
    for (qint64 size = 0; size <= 5; ++size) {
        EXPECT_EQ(v->coverUrl(size), QString::fromLatin1(covers[size])) << size;
        EXPECT_EQ(v->thumbnailUrl(size), QString::fromLatin1(thumbnails[size])) << size;
    }
    EXPECT_FALSE(volume(R"("imageLinks":"http://x")")->hasCover()) << "links that are no object";
    // A thumbnail does not count as a cover, so a volume with thumbnails alone reports no cover.
    EXPECT_FALSE(volume(R"("imageLinks":{"thumbnail":"t"})")->hasCover());
    EXPECT_TRUE(volume(R"("imageLinks":{"thumbnail":"t"})")->hasThumbnail());
}

TEST(GoogleBook, CoversThroughAStandIn)
{
    StandInServer server;
    // Each picture has its own dimensions, so the size of the image received tells which link was
    // followed.
    server.route("GET", "/s.jpg", jpegAnswer(8, 10));
    server.route("GET", "/l.jpg", jpegAnswer(40, 60));
    server.route("GET", "/st.jpg", jpegAnswer(6, 9));
    // The server's address is known only at run time, so these members are put together from
    // ordinary strings instead of one raw literal.
    const QByteArray links = "\"imageLinks\":{\"small\":\"" + server.url(QStringLiteral("/s.jpg")).toUtf8() + "\",\"large\":\""
                             + server.url(QStringLiteral("/l.jpg")).toUtf8() + "\"}";
    const auto v = volume(links);

    // An explicit size does not fall back to another one: small and large exist, yet asking for
    // medium gives a null picture.
    EXPECT_TRUE(onWorkerPicture([&] { return v->cover(2); }).isNull()) << "no medium link";
    EXPECT_TRUE(server.targets().isEmpty()) << "and nothing asked for it";

    const QImage largest = onWorkerPicture([&] { return v->cover(0); });
    EXPECT_EQ(largest.size(), QSize(40, 60));
    EXPECT_EQ(server.targets(), QList<QByteArray>{"/l.jpg"}) << "size 0: the largest link, one request";

    EXPECT_EQ(onWorkerPicture([&] { return v->cover(1); }).size(), QSize(8, 10));
    EXPECT_FALSE(v->hasThumbnail());
    EXPECT_TRUE(onWorkerPicture([&] { return v->thumbnail(); }).isNull());
    // The targets add up over the whole test, so the two are the large cover and then the small
    // one.
    EXPECT_EQ(server.targets().size(), 2) << "no thumbnail asked for";
}

TEST(GoogleBook, ThumbnailsFallBackToTheSmallOne)
{
    StandInServer server;
    server.route("GET", "/st.jpg", jpegAnswer(6, 9));
    // The link exists but its picture does not, which is a different case from having no thumbnail
    // link at all.
    server.route("GET", "/t.jpg", StandInServer::Answer::withStatus(404));

    // With no thumbnail link the small one is fetched directly, without a failed request first.
    const auto onlySmall = volume("\"imageLinks\":{\"smallThumbnail\":\"" + server.url(QStringLiteral("/st.jpg")).toUtf8() + "\"}");
    EXPECT_TRUE(onlySmall->hasThumbnail());
    EXPECT_EQ(onWorkerPicture([&] { return onlySmall->thumbnail(); }).size(), QSize(6, 9));
    EXPECT_EQ(server.targets(), QList<QByteArray>{"/st.jpg"}) << "one request";

    const auto broken = volume("\"imageLinks\":{\"smallThumbnail\":\"" + server.url(QStringLiteral("/st.jpg")).toUtf8()
                               + "\",\"thumbnail\":\"" + server.url(QStringLiteral("/t.jpg")).toUtf8() + "\"}");
    EXPECT_EQ(onWorkerPicture([&] { return broken->thumbnail(); }).size(), QSize(6, 9));
    // The first entry is still the request of the volume above; the broken volume adds the other
    // two, the failed thumbnail and then its replacement.
    EXPECT_EQ(server.targets(), (QList<QByteArray>{"/st.jpg", "/t.jpg", "/st.jpg"})) << "the thumbnail, then the small one";
}
