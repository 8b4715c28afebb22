// The Marvel records over the answers' own objects: the catalogue record's
// title, pictures, summary lists, links, description and equality; a
// comic's identifiers, prices, dates, on-sale date, text blurbs and
// description; series and creators.
#include "MarvelTestSupport.h"

#include "webservices/marvel/ZNTMarvelAuthor.h"
#include "webservices/marvel/ZNTMarvelComic.h"
#include "webservices/marvel/ZNTMarvelSeries.h"

using namespace ZNTMarvelLib;
using Item = ZNTMarvelQueryResultItem;
using Sizes = ZNTWebServiceUtilities::imageSizes;

namespace {


// Joins with "\n" and adds none at the end, so an expected description must not end in a line
// break either.
QString lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text));
    return out.join(QLatin1Char('\n'));
}

// The lines of a description after the line first and before the line last.
QStringList linesBetween(const QString& description, const char* first, const char* last)
{
    // Splits into whole lines, so a heading has to match a complete line: "Dates:" is found, but
    // "Published:n/a" would not be found by "Published:".
    const QStringList all = description.split(QLatin1Char('\n'));
    const qsizetype from = all.indexOf(QString::fromLatin1(first));
    const qsizetype to = all.indexOf(QString::fromLatin1(last));
    // An EXPECT and not an ASSERT, because the fatal form returns without a value and can't be
    // used in a function that returns one. The description is printed to show which heading is
    // missing.
    EXPECT_TRUE(from >= 0 && to > from) << description.toStdString();
    // The condition is repeated since the test goes on after a failed check, and the positions
    // could then be -1 or reversed. With the headings at 21 and 24, this takes two lines from 22
    // on; with the headings next to each other it takes none.
    return from >= 0 && to > from ? all.mid(from + 1, to - from - 1) : QStringList();
}

} // namespace

TEST(MarvelItem, TitleFallsBackToNameThenFullName)
{
    // Empty and null values count as missing, so the title passes on to "name" and then to
    // "fullName"; with none of them it is empty.
    struct Row { const char* why; QByteArray json; const char* title; };
    const Row rows[] = {
        {"title first", R"({"title":"Night Harbor","name":"N","fullName":"F"})", "Night Harbor"},
        {"a name without title", R"({"name":"Harbor Watch"})", "Harbor Watch"},
        {"an empty title", R"({"title":"","name":"Harbor Watch"})", "Harbor Watch"},
        {"a null title and name", R"({"title":null,"name":null,"fullName":"Ada Quill"})", "Ada Quill"},
        {"only the full name", R"({"fullName":"Ada Quill"})", "Ada Quill"},
        {"none", R"({})", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(recordOf<Item>(r.json)->title(), QString::fromUtf8(r.title));
    }
}

TEST(MarvelItem, PictureAddressesBySizeAndOrientation)
{
    // The pieces below are joined into larger JSON texts by the rows. The placeholder has its name
    // in capitals, to show that it is recognised whatever the letter case.
    const QByteArray p = R"({"path":"http://img.example/i/p","extension":"jpg"})";
    const QByteArray png = R"({"path":"http://img.example/i/q","extension":"png"})";
    const QByteArray noExtension = R"({"path":"http://img.example/i/r"})";
    const QByteArray placeholder = R"({"path":"http://img.example/i/IMAGE_NOT_AVAILABLE","extension":"jpg"})";
    // The size chooses the ending of the picture name: 1 gives "_medium", 2 "_xlarge" and 3
    // "_uncanny", while 0 and 4 give the full picture with no size part. The orientation chooses
    // its beginning, with 0 read as portrait, 2 as standard and 3 as landscape. So size 2 with
    // orientation 3 is "landscape_xlarge".
    struct Row { const char* why; QByteArray json; qint64 size; qint64 orientation; const char* thumbnail; QStringList images; bool hasImage; };
    const Row rows[] = {
        {"small standard", R"({"thumbnail":)" + p + "}", 1, 2, "http://img.example/i/p/standard_medium.jpg", {}, true},
        {"large, orientation 0 is portrait", R"({"thumbnail":)" + p + "}", 3, 0, "http://img.example/i/p/portrait_uncanny.jpg", {}, true},
        {"medium landscape", R"({"thumbnail":)" + p + "}", 2, 3, "http://img.example/i/p/landscape_xlarge.jpg", {}, true},
        {"size 0 is the full picture", R"({"thumbnail":)" + p + "}", 0, 0, "http://img.example/i/p.jpg", {}, true},
        {"size 4 too", R"({"thumbnail":)" + p + "}", 4, 3, "http://img.example/i/p.jpg", {}, true},
        {"no extension: .jpg", R"({"thumbnail":)" + noExtension + "}", 1, 2, "http://img.example/i/r/standard_medium.jpg", {}, true},
        {"a null extension: .jpg", R"({"thumbnail":{"path":"http://img.example/i/r","extension":null}})", 0, 0,
         "http://img.example/i/r.jpg", {}, true},
        {"the placeholder is no picture, any letter case", R"({"thumbnail":)" + placeholder + "}", 1, 0, "", {}, false},
        {"an empty path is no picture", R"({"thumbnail":{"path":"","extension":"jpg"}})", 1, 0, "", {}, false},
        {"a null thumbnail", R"({"thumbnail":null})", 1, 0, "", {}, false},
        {"images in order, the placeholder left out",
         R"({"images":[)" + p + "," + placeholder + ",7," + png + "]}", 1, 0, "",
         {"http://img.example/i/p/portrait_medium.jpg", "http://img.example/i/q/portrait_medium.png"}, true},
        {"full-size images", R"({"images":[)" + p + "," + noExtension + "]}", 0, 0, "",
         {"http://img.example/i/p.jpg", "http://img.example/i/r.jpg"}, true},
        {"only placeholders: no image", R"({"thumbnail":)" + placeholder + R"(,"images":[)" + placeholder + "]}", 1, 0, "", {}, false},
        {"the placeholder thumbnail beside a real image", R"({"thumbnail":)" + placeholder + R"(,"images":[)" + p + "]}", 1, 0, "",
         {"http://img.example/i/p/portrait_medium.jpg"}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = recordOf<Item>(r.json);
        // The braces turn the plain numbers of the row into the parameter types, which allows
        // values without a name, such as 0, to be tested. They also refuse a narrowing conversion,
        // so the types must be able to take a qint64.
        EXPECT_EQ(item->thumbnailURL(Sizes{r.size}, imageOrientation{r.orientation}), QString::fromUtf8(r.thumbnail));
        // The images follow the same rules as the thumbnail, for each element. Placeholders and
        // elements that are no objects are left out without disturbing the order of the rest.
        EXPECT_EQ(item->imagesUrls(Sizes{r.size}, imageOrientation{r.orientation}), r.images);
        // One usable picture is enough, whether it is the thumbnail or among the images;
        // placeholders don't count.
        EXPECT_EQ(item->hasImage(), r.hasImage);
    }
}

TEST(MarvelItem, SummaryListsHoldNamedItemsOnly)
{
    // Makes a reader for one summary list from its name, so that a row can say which getter it
    // checks.
    const auto names = [](const char* list) {
        // The pointer is captured, not the text, so the name must outlive the function; the rows
        // pass string literals, which do.
        return [list](const Item& item) -> QStringList {
            const QString which = QString::fromLatin1(list);
            if (which == QLatin1String("creators"))
                return item.authors();
            if (which == QLatin1String("characters"))
                return item.characters();
            if (which == QLatin1String("events"))
                return item.events();
            if (which == QLatin1String("series"))
                return item.series();
            // Any name not matched above ends here, so a misspelt list name in a row would read
            // the comics instead of failing by itself.
            return item.comics();
        };
    };
    // The "returned" number acts as a switch and not as a length: 0 or a missing number gives an
    // empty list, while 2 with five items gives all five. Of the items, those without a name, with
    // an empty or null one, or with the literal name "n/a" are dropped.
    struct Row { const char* why; QByteArray json; std::function<QStringList(const Item&)> read; QStringList expected; };
    const Row rows[] = {
        {"\"returned\" 0 with items gives nothing", R"({"creators":{"returned":0,"items":[{"name":"A"},{"name":"B"}]}})",
         names("creators"), {}},
        {"\"returned\" 2 with five items gives all five",
         R"({"characters":{"returned":2,"items":[{"name":"A"},{"name":"B"},{"name":"C"},{"name":"D"},{"name":"E"}]}})",
         names("characters"), {"A", "B", "C", "D", "E"}},
        {"items without a name are left out, no n/a",
         R"({"events":{"returned":4,"items":[{"name":"A"},{"resourceURI":"x"},{"name":""},{"name":null},{"name":"n/a"},{"name":"B"}]}})",
         names("events"), {"A", "B"}},
        {"elements that are no objects are skipped", R"({"comics":{"returned":3,"items":[{"name":"A"},"B",3,{"name":"C"}]}})",
         names("comics"), {"A", "C"}},
        {"\"items\" that is no list", R"({"comics":{"returned":1,"items":{"name":"A"}}})", names("comics"), {}},
        {"no \"returned\"", R"({"series":{"items":[{"name":"A"}]}})", names("series"), {}},
        {"a comic's own series is no summary list", R"({"series":{"resourceURI":"x","name":"Night Harbor"}})", names("series"), {}},
        {"a series summary list", R"({"series":{"returned":1,"items":[{"name":"Night Harbor"}]}})", names("series"), {"Night Harbor"}},
        {"no list at all", R"({})", names("characters"), {}},
        {"a list that is no object", R"({"creators":"Ada"})", names("creators"), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The record is a temporary that lives until the end of this statement. That is enough, as
        // the reader returns its list by value.
        EXPECT_EQ(r.read(*recordOf<Item>(r.json)), r.expected);
    }
}

// The two fields are treated differently: an item without a name is dropped, while one without a
// type or role is kept and reads "n/a". A "returned" of 0 empties these lists too.
TEST(MarvelItem, StoriesAndRolesPairNamesWithTheirKind)
{
    struct Row { const char* why; QByteArray json; bool roles; const char* expected; };
    const Row rows[] = {
        {"stories with their types", R"({"stories":{"returned":2,"items":[{"name":"Cover","type":"cover"},{"name":"Story","type":"interiorStory"}]}})",
         false, "Cover=cover|Story=interiorStory"},
        {"a story without type reads n/a", R"({"stories":{"returned":1,"items":[{"name":"Cover"},{"name":"Story","type":null}]}})", false,
         "Cover=n/a|Story=n/a"},
        {"a story without name is left out", R"({"stories":{"returned":2,"items":[{"type":"cover"},{"name":"Story","type":"x"}]}})", false,
         "Story=x"},
        {"creators with roles", R"({"creators":{"returned":2,"items":[{"name":"A","role":"writer"},{"name":"B"}]}})", true,
         "A=writer|B=n/a"},
        {"an unnamed creator is left out", R"({"creators":{"returned":2,"items":[{"role":"writer"},{"name":"B","role":"inker"}]}})", true,
         "B=inker"},
        {"\"returned\" 0", R"({"creators":{"returned":0,"items":[{"name":"A","role":"writer"}]}})", true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto item = recordOf<Item>(r.json);
        // The roles column selects the getter: creators with their roles when true, stories with
        // their types when false. Both return pairs, so one text form serves for both.
        EXPECT_EQ(pairsText(r.roles ? item->authorsAndRoles() : item->stories()), QString::fromUtf8(r.expected));
    }
}

TEST(MarvelItem, LinksWithTheirLabels)
{
    // Four entries, of which the text "x" is skipped, so the positions of the links checked below
    // are those after skipping.
    const auto item = recordOf<Item>(R"({"urls":[{"type":"detail","url":"http://catalogue.example/c/1"},"x",)"
                                     R"({"type":"wiki"},{"url":"http://catalogue.example/p/1"}]})");
    const auto links = item->urls();
    // Fatal on a wrong size, because the checks below index the list directly.
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0]->dataType(), ZNTCoreLib::ZNTDataReference::kUrlType);
    // The content is optional; the fallback makes a reference without content compare as empty
    // instead of being read while unset.
    EXPECT_EQ(links[0]->content().value_or(QByteArray()), QByteArray("http://catalogue.example/c/1"));
    EXPECT_EQ(links[0]->label(), QStringLiteral("detail"));
    EXPECT_TRUE(links[1]->isValid()) << "an entry without \"url\" still gives a reference";
    EXPECT_TRUE(links[1]->content().value_or(QByteArray()).isEmpty());
    EXPECT_EQ(links[1]->label(), QStringLiteral("wiki"));
    // The last entry has an address but no "type", so its label is empty and, unlike a story's
    // missing type, not "n/a".
    EXPECT_EQ(links[2]->label(), QString());
    EXPECT_TRUE(recordOf<Item>(R"({})")->urls().isEmpty());
    EXPECT_TRUE(recordOf<Item>(R"({"urls":"http://x"})")->urls().isEmpty());
}

TEST(MarvelItem, Description)
{
    // A record with no values still writes all its headings, in a fixed order and without a space
    // after the colon. The heading of the images ends in a full stop, and tests that look for it
    // must spell it that way.
    EXPECT_EQ(recordOf<Item>("{}")->objectDescription(),
              lines({"Marvel ID:", "URI:", "Title:", "Last Modification Date:", "Thumbnail URL:", "Images URLs.", "Creators:",
                     "Characters:", "Stories:", "Events:", "Description:", "Comics:"}));
    // Gives each heading a value, and the lists at least one item, to show the forms they take in
    // the text.
    const auto character = recordOf<Item>(
        R"({"id":9001,"name":"Harbor Watch","resourceURI":"http://catalogue.example/v1/public/characters/9001",)"
        R"("modified":"2014-04-29T14:18:17-0400","description":"Keeps the lights.",)"
        R"("thumbnail":{"path":"http://img.example/hw","extension":"jpg"},)"
        R"("images":[{"path":"http://img.example/hw1","extension":"jpg"},{"path":"http://img.example/hw2","extension":"gif"}],)"
        R"("creators":{"returned":2,"items":[{"name":"A","role":"W"},{"name":"B","role":"P"}]},)"
        R"("characters":{"returned":2,"items":[{"name":"C1"},{"name":"C2"}]},)"
        R"("stories":{"returned":1,"items":[{"name":"S1","type":"cover"}]},)"
        R"("events":{"returned":1,"items":[{"name":"E1"}]},)"
        R"("comics":{"returned":2,"items":[{"name":"K1"},{"name":"K2"}]}})");
    // The description uses the large portrait thumbnail but the full-size images. Image addresses
    // are joined by a space and names by "; ", with a role or type in brackets, as in "A (W); B
    // (P)".
    EXPECT_EQ(character->objectDescription(),
              lines({"Marvel ID:9001", "URI:http://catalogue.example/v1/public/characters/9001", "Title:Harbor Watch",
                     "Last Modification Date:2014-04-29T14:18:17-0400", "Thumbnail URL:http://img.example/hw/portrait_uncanny.jpg",
                     "Images URLs.http://img.example/hw1.jpg http://img.example/hw2.gif", "Creators:A (W); B (P)",
                     "Characters:C1; C2", "Stories:S1 (cover)", "Events:E1", "Description:Keeps the lights.", "Comics:K1; K2"}));
}

TEST(MarvelItem, EqualWhenOfOneClassWithOneId)
{
    // Equality needs the same class and the same id, and nothing else: a different title doesn't
    // matter, and the number 1001 equals the text "1001". A series or a plain record with that id
    // is a different thing.
    const auto comic = recordOf<ZNTMarvelComic>(R"({"id":1001})");
    struct Row { const char* why; std::shared_ptr<Item> other; bool equal; };
    const Row rows[] = {
        {"a comic of the same id", recordOf<ZNTMarvelComic>(R"({"id":1001,"title":"other"})"), true},
        {"the id as text", recordOf<ZNTMarvelComic>(R"({"id":"1001"})"), true},
        {"a series of the same id", recordOf<ZNTMarvelSeries>(R"({"id":1001})"), false},
        {"a plain record of the same id", recordOf<Item>(R"({"id":1001})"), false},
        {"another id", recordOf<ZNTMarvelComic>(R"({"id":1002})"), false},
        {"no id", recordOf<ZNTMarvelComic>(R"({})"), false},
        {"none", nullptr, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // For the last row the pointer is null, and equal() must answer false instead of reading
        // from it.
        EXPECT_EQ(comic->equal(r.other.get()), r.equal);
    }
    // Two missing ids count as the same id, so records without one are equal within a class,
    // though neither equals a record that has an id.
    EXPECT_TRUE(recordOf<ZNTMarvelComic>("{}")->equal(recordOf<ZNTMarvelComic>("{}").get())) << "two comics without id";
}

TEST(MarvelComic, IdentifiersInTheirOrder)
{
    // The expected order is fixed and independent of the order in the JSON, as the first row shows
    // by listing the members nearly backwards. The Marvel id is present in each row, empty if the
    // record has none, while the other identifiers appear only with a value.
    struct Row { const char* why; QByteArray json; const char* expected; };
    const Row rows[] = {
        {"all of them", R"({"id":1,"diamondCode":"JUN19","ean":"E","upc":"U","issn":"S","isbn":"I"})",
         "marvel_id=1|isbn=I|issn=S|upc=U|ean=E|diamond_code=JUN19"},
        {"empty ones left out", R"({"id":1,"isbn":"","issn":null,"upc":"","ean":"","diamondCode":""})", "marvel_id=1"},
        {"the Marvel id even when missing", R"({"upc":"U"})", "marvel_id=|upc=U"},
        {"only the diamond code", R"({"id":7,"diamondCode":"JUN190834"})", "marvel_id=7|diamond_code=JUN190834"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(pairsText(recordOf<ZNTMarvelComic>(r.json)->identifiers()), QString::fromUtf8(r.expected));
    }
}

TEST(MarvelComic, PricesAndTheirLines)
{
    // Declared before the rows and kept until the test ends, since the price lines below are
    // expected with a point as decimal mark.
    CLocale c;
    // The pairs give the price as it was sent and the lines give it formatted, so one row checks
    // both: 12.5 stays "12.5" in the pair and becomes "12.50" in the line. Amounts below one have
    // no leading zero, as in ".50". A missing price reads "n/a" in the pair but ".00" in the line.
    struct Row { const char* why; QByteArray json; const char* pairs; QStringList lines; };
    const Row rows[] = {
        {"prices as sent", R"({"prices":[{"type":"printPrice","price":3.99},{"type":"digitalPurchasePrice","price":12.5}]})",
         "printPrice=3.99|digitalPurchasePrice=12.5", {"\tprintPrice: 3.99 (USD)", "\tdigitalPurchasePrice: 12.50 (USD)"}},
        {"below one and zero", R"({"prices":[{"type":"printPrice","price":0.5},{"type":"free","price":0}]})",
         "printPrice=0.5|free=0", {"\tprintPrice: .50 (USD)", "\tfree: .00 (USD)"}},
        {"a missing price or type reads n/a", R"({"prices":[{"type":"printPrice"},{"price":2}]})", "printPrice=n/a|n/a=2",
         {"\tprintPrice: .00 (USD)", "\tn/a: 2.00 (USD)"}},
        {"a price as text", R"({"prices":[{"type":"printPrice","price":"4.5"}]})", "printPrice=4.5", {"\tprintPrice: 4.50 (USD)"}},
        {"elements that are no objects are skipped", R"({"prices":[7,{"type":"p","price":1}]})", "p=1", {"\tp: 1.00 (USD)"}},
        {"\"prices\" that is no list", R"({"prices":{"type":"p","price":1}})", "", {}},
        {"no prices", R"({})", "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto comic = recordOf<ZNTMarvelComic>(r.json);
        EXPECT_EQ(pairsText(comic->prices()), QString::fromUtf8(r.pairs));
        // In a comic's description the price lines stand between these two headings. Both headings
        // are written even without prices, so an empty list here means no price line and not a
        // missing section.
        EXPECT_EQ(linesBetween(comic->objectDescription(), "Prices:", "Format:"), r.lines);
    }
}

TEST(MarvelComic, DatesAndTheOnSaleDate)
{
    // dateTypes, dateForType of the type asked, published and the lines
    // under "Dates:" of the description.
    struct Row {
        const char* why;
        QByteArray dates;
        // Given in a different letter case from the data in one row, where "ONSALEDATE" finds
        // "OnSaleDate".
        const char* askedType;
        // The types as written in the record, repeated ones included; an entry without a type adds
        // nothing here, though its date is still listed as "n/a".
        const char* types;
        // The date of the first entry with the type asked for. If that date can't be read the
        // result is empty, even when a later entry of the same type has a good one.
        const char* dateOfType;
        // The on-sale date, or "n/a" when there is none. An unreadable on-sale date is not
        // replaced by the readable "digitalOnsaleDate" that follows it.
        const char* published;
        // Entries whose date can't be read have no line, while both entries of a repeated type
        // have theirs. The day is the one written in the data: "2019-08-21T00:00:00-0400" gives
        // 2019-08-21.
        QStringList lines;
    };
    const Row rows[] = {
        {"an on-sale date", R"([{"type":"onsaleDate","date":"2019-08-21T00:00:00-0400"},{"type":"focDate","date":"2019-07-29T00:00:00-0400"}])",
         "focDate", "onsaleDate,focDate", "2019-07-29", "2019-08-21", {"\tonsaleDate: 2019-08-21", "\tfocDate: 2019-07-29"}},
        {"mixed case is still on sale", R"([{"type":"focDate","date":"2019-07-29T00:00:00-0400"},{"type":"OnSaleDate","date":"2019-08-21T00:00:00-0400"}])",
         "ONSALEDATE", "focDate,OnSaleDate", "2019-08-21", "2019-08-21", {"\tfocDate: 2019-07-29", "\tOnSaleDate: 2019-08-21"}},
        {"the first on-sale date unreadable: none",
         R"([{"type":"onsaleDate","date":"-0001-11-30T00:00:00-0500"},{"type":"digitalOnsaleDate","date":"2019-08-21T00:00:00-0400"}])",
         "onsaleDate", "onsaleDate,digitalOnsaleDate", "", "n/a", {"\tdigitalOnsaleDate: 2019-08-21"}},
        {"no on-sale type: none", R"([{"type":"focDate","date":"2019-07-29T00:00:00-0400"}])", "onsaleDate", "focDate", "", "n/a",
         {"\tfocDate: 2019-07-29"}},
        {"two of one type: the first", R"([{"type":"focDate","date":"2019-07-01"},{"type":"focDate","date":"2019-07-02"}])", "focDate",
         "focDate,focDate", "2019-07-01", "n/a", {"\tfocDate: 2019-07-01", "\tfocDate: 2019-07-02"}},
        {"the first of a type without date hides the second", R"([{"type":"focDate","date":"soon"},{"type":"focDate","date":"2019-07-02"}])",
         "focDate", "focDate,focDate", "", "n/a", {"\tfocDate: 2019-07-02"}},
        {"a date without type: listed as n/a, not a type", R"([{"date":"2019-07-29T00:00:00-0400"},{"type":"onsaleDate"}])",
         "onsaleDate", "onsaleDate", "", "n/a", {"\tn/a: 2019-07-29"}},
        {"elements that are no objects are skipped", R"(["2019-07-29",{"type":"onsaleDate","date":"2019-08-21"}])", "onsaleDate",
         "onsaleDate", "2019-08-21", "2019-08-21", {"\tonsaleDate: 2019-08-21"}},
        {"no dates", R"([])", "onsaleDate", "", "", "n/a", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto comic = recordOf<ZNTMarvelComic>(R"({"id":1,"dates":)" + r.dates + "}");
        EXPECT_EQ(comic->dateTypes().join(QLatin1Char(',')), QString::fromUtf8(r.types));
        // A date that was not found becomes empty text here, so the rows use "" for it, while a
        // missing on-sale date below reads "n/a".
        EXPECT_EQ(dateToSqlText(comic->dateForType(QString::fromUtf8(r.askedType))), QString::fromUtf8(r.dateOfType));
        const std::optional<QDateTime> published = comic->published();
        // The optional is tested first so that "no date" gets the same text as in the description,
        // and one column can serve for both checks.
        EXPECT_EQ(published ? dateToSqlText(published) : QStringLiteral("n/a"), QString::fromUtf8(r.published));
        const QString description = comic->objectDescription();
        // The line breaks and the following heading are part of the text searched for, so this
        // also proves that nothing follows the date on its line and that "Dates:" comes next.
        EXPECT_TRUE(description.contains(QStringLiteral("\nPublished:") + QString::fromUtf8(r.published) + QStringLiteral("\nDates:")))
            << description.toStdString();
        EXPECT_EQ(linesBetween(description, "Dates:", "Prices:"), r.lines);
    }
}

TEST(MarvelComic, TextBlurbsAreReadOnceOverTheComicsOwnObjects)
{
    // The loose text between the two objects must be skipped, while the object with an empty text
    // must be kept.
    const auto comic = recordOf<ZNTMarvelComic>(
        R"({"textObjects":[{"type":"issue_solicit_text","language":"en-us","text":"The harbour wakes."},"loose text",)"
        R"({"type":"issue_preview_text","language":"en-us","text":""}]})");
    // Held by reference, because the address of the list itself is compared below. The comic must
    // stay alive for as long as this reference is used.
    const QList<ZNTMarvelTextBlurbRef>& blurbs = comic->textBlurbs();
    ASSERT_EQ(blurbs.size(), 2);
    EXPECT_EQ(blurbs[0]->contents(), QStringLiteral("The harbour wakes."));
    EXPECT_EQ(blurbs[0]->type(), QStringLiteral("issue_solicit_text"));
    EXPECT_EQ(blurbs[0]->language(), QStringLiteral("en-us"));
    EXPECT_TRUE(blurbs[0]->isValid());
    EXPECT_FALSE(blurbs[1]->isValid()) << "an empty text is kept, not valid";
    // Compares addresses, not contents: a second call must not build the list again, unlike the
    // items of a page, which are new at each call.
    EXPECT_EQ(&comic->textBlurbs(), &blurbs) << "the same list at every call";
    // The comic's own first element, read past the blurb list, to show by identity that the blurb
    // refers to it and holds no copy.
    const Dictionary first = Dictionary::fromVariant(comic->valueForKey(QStringLiteral("textObjects")).toList().first());
    EXPECT_TRUE(blurbs[0]->data().isSameObject(first)) << "the blurb shares the comic's object";
    EXPECT_TRUE(recordOf<ZNTMarvelComic>("{}")->textBlurbs().isEmpty());
    EXPECT_TRUE(recordOf<ZNTMarvelComic>(R"({"textObjects":"text"})")->textBlurbs().isEmpty());
    // A blurb made over a default Dictionary can be constructed and simply reports itself as not
    // valid.
    EXPECT_FALSE(ZNTMarvelTextBlurb(Dictionary()).isValid());
}

TEST(MarvelComic, ItsOwnMembers)
{
    // Missing members read as empty text, 0 or false. An issue number of 1.5 loses its fraction
    // and becomes 1. The digital version depends on the id being a number other than 0, which may
    // be sent as text: "12" counts, "none" and 0 do not.
    struct Row { const char* why; QByteArray json; const char* series; qint64 issue; bool digital; qint64 pages; };
    const Row rows[] = {
        {"all given", R"({"series":{"name":"Night Harbor"},"issueNumber":3,"digitalId":3344,"pageCount":32})", "Night Harbor", 3, true, 32},
        {"a fractional issue", R"({"issueNumber":1.5,"digitalId":"12"})", "", 1, true, 0},
        {"digital id 0", R"({"digitalId":0})", "", 0, false, 0},
        {"a digital id that is no number", R"({"digitalId":"none"})", "", 0, false, 0},
        {"a series that is no object", R"({"series":"Night Harbor"})", "", 0, false, 0},
        {"nothing", R"({})", "", 0, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto comic = recordOf<ZNTMarvelComic>(r.json);
        // The series name comes from the object under "series"; a plain text there gives an empty
        // name, even if it looks like one.
        EXPECT_EQ(comic->ownerCollection(), QString::fromUtf8(r.series));
        EXPECT_EQ(comic->indexInOwnerCollection(), r.issue);
        EXPECT_EQ(comic->hasDigitalVersion(), r.digital);
        EXPECT_EQ(comic->numberOfPages(), r.pages);
        // No row sends a publisher, so the name must come from the class and not from the data.
        EXPECT_EQ(comic->publisher(), QStringLiteral("Marvel"));
    }
}

TEST(MarvelComic, DescriptionOfARecordedComic)
{
    CLocale c;
    // Reads the records through a recorded answer, so this test covers the way from a whole page
    // to a description, where the tests above start from a single object.
    const auto comics = recordsOf<ZNTMarvelComic>("comics_search.json", entityTypes::comics);
    ASSERT_EQ(comics.size(), 3);
    // The first twelve lines are those of a plain record and the comic adds its own after them.
    // The identifiers appear here by their own names, "marvel_id" included, so the id is written
    // twice. The events and comics are empty but keep their headings.
    EXPECT_EQ(comics[0]->objectDescription(),
              lines({"Marvel ID:1001", "URI:http://catalogue.example/v1/public/comics/1001", "Title:Night Harbor (2019) #1",
                     "Last Modification Date:2019-08-16T09:38:07-0400",
                     "Thumbnail URL:http://img.example/i/mg/3/40/5d5d1/portrait_uncanny.jpg",
                     "Images URLs.http://img.example/i/mg/3/40/5d5d1.jpg http://img.example/i/mg/7/20/5d5d2.png",
                     "Creators:Ada Quill (writer); Bo Penn (penciller (cover)); Cy Inkwell (inker)",
                     "Characters:Harbor Watch; The Tidecaller",
                     "Stories:cover from Night Harbor (2019) #1 (cover); story from Night Harbor (2019) #1 (interiorStory)",
                     "Events:", "Description:The harbour wakes, and so does the thing beneath it.", "Comics:",
                     "Marvel Digital ID:3344", "Issue Number:1", "Pages:32", "Series:Night Harbor (2019)", "Description For Variant:",
                     "marvel_id:1001", "upc:75960609142400111", "diamond_code:JUN190834", "Publisher:Marvel", "Published:2019-08-21",
                     "Dates:", "\tonsaleDate: 2019-08-21", "\tfocDate: 2019-07-29", "\tunlimitedDate: 2020-02-24", "Prices:",
                     "\tprintPrice: 3.99 (USD)", "\tdigitalPurchasePrice: 1.99 (USD)", "Format:Comic"}));
    EXPECT_EQ(comics[1]->descriptionForVariant(), QStringLiteral("Foil edition"));
    EXPECT_EQ(comics[1]->description(), QString()) << "a null description";
    // The "ean" value holds a space and a second group of digits and must be passed on whole,
    // without being split or trimmed.
    EXPECT_EQ(pairsText(comics[1]->identifiers()), QStringLiteral("marvel_id=1002|isbn=978-1-302-91234-5|ean=9781302912345 52499"));
    EXPECT_FALSE(comics[1]->hasImage()) << "a placeholder thumbnail and no images";
    EXPECT_EQ(comics[2]->urls().size(), 0);
}

TEST(MarvelComic, DescriptionOfAComicWithItsIdAlone)
{
    // Shows the fallbacks side by side: numbers such as the issue and the pages read 0, the
    // digital id and the texts stay empty, and the on-sale date reads "n/a". The Marvel id is
    // still listed among the identifiers, the one line of that part.
    EXPECT_EQ(recordOf<ZNTMarvelComic>(R"({"id":5})")->objectDescription(),
              lines({"Marvel ID:5", "URI:", "Title:", "Last Modification Date:", "Thumbnail URL:", "Images URLs.", "Creators:",
                     "Characters:", "Stories:", "Events:", "Description:", "Comics:", "Marvel Digital ID:", "Issue Number:0", "Pages:0",
                     "Series:", "Description For Variant:", "marvel_id:5", "Publisher:Marvel", "Published:n/a", "Dates:", "Prices:",
                     "Format:"}));
}

TEST(MarvelSeries, MembersAndDescription)
{
    const auto series = recordsOf<ZNTMarvelSeries>("series_search.json", entityTypes::series);
    // Fatal, as the next check reads the first record without testing that there is one.
    ASSERT_EQ(series.size(), 1);
    // After the twelve common lines the series adds its audience, its years and its neighbours.
    // "Next Series:" stays empty while "Previous Series:" shows the name, so the two are read
    // independently.
    EXPECT_EQ(series[0]->objectDescription(),
              lines({"Marvel ID:501", "URI:http://catalogue.example/v1/public/series/501", "Title:Night Harbor (2019)",
                     "Last Modification Date:2020-03-02T10:01:55-0500",
                     "Thumbnail URL:http://img.example/i/mg/5/01/series501/portrait_uncanny.jpg", "Images URLs.",
                     "Creators:Ada Quill (writer)", "Characters:", "Stories:", "Events:",
                     "Description:A port town and what the tide brings in.", "Comics:Night Harbor (2019) #1; Night Harbor (2019) #2",
                     "Audience:Rated T+", "Start Year:2019", "End Year:2020", "Next Series:", "Previous Series:Harbor Lights (2017)"}));
    // Neither neighbour is an object here, one being a text and the other null. Both must read as
    // no series, and the text "Later" must not be taken for a name.
    const auto bare = recordOf<ZNTMarvelSeries>(R"({"next":"Later","previous":null})");
    EXPECT_EQ(bare->nextSeries(), QString()) << "a next that is no object";
    EXPECT_EQ(bare->endYear(), 0);
    // Only the end of the description is compared, as the common lines before it are covered by
    // the tests of the plain record. The missing years are written as 0 and not left empty.
    EXPECT_TRUE(bare->objectDescription().endsWith(
        QStringLiteral("\nAudience:\nStart Year:0\nEnd Year:0\nNext Series:\nPrevious Series:")));
}

TEST(MarvelAuthor, MembersAndDescription)
{
    const auto creators = recordsOf<ZNTMarvelAuthor>("creators_search.json", entityTypes::creators);
    ASSERT_EQ(creators.size(), 1);
    // Creators have no "title" of their own here, so this passes through the fallback to the full
    // name tested at the top.
    EXPECT_EQ(creators[0]->title(), QStringLiteral("Ada Quill Jr.")) << "the full name";
    EXPECT_EQ(creators[0]->comics(), QStringList{QStringLiteral("Night Harbor (2019) #1")});
    EXPECT_EQ(creators[0]->series(), QStringList{QStringLiteral("Night Harbor (2019)")});
    // Starting the expected ending at "Comics:" pins the place where the creator's own lines join
    // the common ones. The missing middle name keeps its heading, so the number of lines stays the
    // same for any creator.
    EXPECT_TRUE(creators[0]->objectDescription().endsWith(
        QStringLiteral("\nComics:Night Harbor (2019) #1\nFirst Name:Ada\nMiddle Name:\nLast Name:Quill\nSuffix:Jr.")))
        << creators[0]->objectDescription().toStdString();
    // With an empty record the four name parts are still written, each as a bare heading, and the
    // text ends without a line break.
    EXPECT_TRUE(recordOf<ZNTMarvelAuthor>("{}")->objectDescription().endsWith(
        QStringLiteral("\nComics:\nFirst Name:\nMiddle Name:\nLast Name:\nSuffix:")));
}
