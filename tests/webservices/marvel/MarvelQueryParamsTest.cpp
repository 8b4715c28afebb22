// The filters of a Marvel search: which kinds take which filter, what each
// stores, and the query text they make (in the order set, values encoded,
// names and Booleans not).
#include "MarvelTestSupport.h"

#include "webservices/marvel/ZNTMarvelQueryParams.h"

#include <functional>

using namespace ZNTMarvelLib;
using Params = ZNTMarvelQueryParams;

namespace {

const entityTypes kComics = entityTypes::comics;
const entityTypes kSeries = entityTypes::series;
const entityTypes kCharacters = entityTypes::characters;
const entityTypes kStories = entityTypes::stories;
const entityTypes kEvents = entityTypes::events;
const entityTypes kCreators = entityTypes::creators;

// Keeps two cases apart: "no range" when the getter returns nothing, as for stored text that is no
// date, and "-/-" when it returns a range with neither day set, as for a kind without this filter.
QString rangeText(const std::optional<DateRange>& range)
{
    if (!range)
        return QStringLiteral("no range");
    // One side of the range; a missing day becomes "-", so that a range with a start alone reads
    // "2019-08-31/-".
    const auto side = [](const std::optional<QDate>& day) { return day ? dateToSqlText(*day) : QStringLiteral("-"); };
    return side(range->start) + QLatin1Char('/') + side(range->end);
}


} // namespace

// Each row fills new parameters, compares the query text and, where a getter is given, the value
// read back. The two can differ: a type is stored as "ONGOING" just as written, a prefix and a
// title are both sent while name() returns the title, and an empty identifier is sent as "issn="
// but not listed by identifiers().
TEST(MarvelQueryParams, FiltersAndTheirQuery)
{
    struct Row {
        const char* why;
        entityTypes entity;
        // Calls the setters under test. Their order matters, since the query follows the order in
        // which the filters were first set.
        std::function<void(Params&)> fill;
        const char* query;
        // The defaults let a row end after its query text. An empty function means that no getter
        // is checked, which is different from a getter expected to return an empty text.
        std::function<QString(const Params&)> read = {}; // a getter, when the row checks one
        const char* readsAs = "";
    };
    // The lambdas that use these two days capture them by value, so the stored functions hold
    // their own copies.
    const QDate july(2019, 7, 1);
    const QDate august(2019, 8, 31);
    // Limits from 0 to 100 are kept and others become 0, so -1 and 101 both write "limit=0". Start
    // years count from 1901 on. Setting a filter again replaces its value but keeps its place:
    // limit 20, title X, then limit 50 gives "limit=50&title=X". A filter the kind does not take
    // leaves the query empty, and its getter returns the default, such as 0 for the year and true
    // for variants, where the parameter "noVariants" holds the opposite of the flag.
    const Row rows[] = {
        // limits
        {"limit 0", kComics, [](Params& p) { p.setLimit(0); }, "limit=0"},
        {"limit 100", kCreators, [](Params& p) { p.setLimit(100); }, "limit=100"},
        {"limit -1 stores 0", kSeries, [](Params& p) { p.setLimit(-1); }, "limit=0"},
        {"limit 101 stores 0", kStories, [](Params& p) { p.setLimit(101); }, "limit=0",
         [](const Params& p) { return QString::number(p.limit()); }, "0"},
        {"a later limit replaces the first in its place", kComics,
         [](Params& p) { p.setLimit(20); p.setName(false, QStringLiteral("X")); p.setLimit(50); }, "limit=50&title=X"},
        // years
        {"start year 1900 is ignored", kComics, [](Params& p) { p.setStartYear(1900); }, ""},
        {"start year 1901 for comics", kComics, [](Params& p) { p.setStartYear(1901); }, "startYear=1901"},
        {"start year for series", kSeries, [](Params& p) { p.setStartYear(2019); }, "startYear=2019",
         [](const Params& p) { return QString::number(p.startYear()); }, "2019"},
        {"no start year for characters", kCharacters, [](Params& p) { p.setStartYear(2019); }, "",
         [](const Params& p) { return QString::number(p.startYear()); }, "0"},
        // types
        {"one shot for series", kSeries, [](Params& p) { p.setType(QStringLiteral("one shot")); }, "seriesType=one%20shot"},
        {"one shot is no comics type", kComics, [](Params& p) { p.setType(QStringLiteral("one shot")); }, ""},
        {"ongoing in capitals is stored as written", kSeries, [](Params& p) { p.setType(QStringLiteral("ONGOING")); },
         "seriesType=ONGOING", [](const Params& p) { return p.type(); }, "ONGOING"},
        {"collection for comics", kComics, [](Params& p) { p.setType(QStringLiteral("collection")); }, "formatType=collection",
         [](const Params& p) { return p.type(); }, "collection"},
        {"no type for creators", kCreators, [](Params& p) { p.setType(QStringLiteral("comic")); }, "",
         [](const Params& p) { return p.type(); }, ""},
        // variants
        {"variants refused", kComics, [](Params& p) { p.setVariantsAccepted(false); }, "noVariants=true",
         [](const Params& p) { return QVariant(p.variantsAccepted()).toString(); }, "false"},
        {"variants accepted", kComics, [](Params& p) { p.setVariantsAccepted(true); }, "noVariants=false"},
        {"no variants filter for series", kSeries, [](Params& p) { p.setVariantsAccepted(false); }, "",
         [](const Params& p) { return QVariant(p.variantsAccepted()).toString(); }, "true"},
        // names by kind
        {"comics, exact", kComics, [](Params& p) { p.setName(false, QStringLiteral("Night Harbor")); }, "title=Night%20Harbor"},
        {"series, prefix", kSeries, [](Params& p) { p.setName(true, QStringLiteral("Night")); }, "titleStartsWith=Night"},
        {"comics: the exact title wins", kComics,
         [](Params& p) { p.setName(true, QStringLiteral("Ni")); p.setName(false, QStringLiteral("Night")); }, "titleStartsWith=Ni&title=Night",
         [](const Params& p) { return p.name(); }, "Night"},
        {"comics: the prefix without a title", kComics, [](Params& p) { p.setName(true, QStringLiteral("Ni")); }, "titleStartsWith=Ni",
         [](const Params& p) { return p.name(); }, "Ni"},
        {"creators: a prefix whatever the flag", kCreators, [](Params& p) { p.setName(false, QStringLiteral("Quill")); },
         "nameStartsWith=Quill", [](const Params& p) { return p.name(); }, "Quill"},
        {"stories take no name", kStories, [](Params& p) { p.setName(false, QStringLiteral("Cover")); }, "",
         [](const Params& p) { return p.name(); }, ""},
        {"characters, exact", kCharacters, [](Params& p) { p.setName(false, QStringLiteral("Harbor Watch")); }, "name=Harbor%20Watch"},
        {"events, prefix", kEvents, [](Params& p) { p.setName(true, QStringLiteral("Tide")); }, "nameStartsWith=Tide"},
        {"an empty name is ignored", kComics, [](Params& p) { p.setName(false, QString()); }, ""},
        {"kind 0: nothing at all", entityTypes{0}, [](Params& p) { p.setName(false, QStringLiteral("X")); p.setLimit(5); }, ""},
        // identifiers
        {"identifiers for comics", kComics,
         [](Params& p) {
             // The kinds are matched without regard to case and "asin" is dropped as unknown. The
             // query keeps the order given here and writes "diamondCode", whereas identifiers()
             // returns its own fixed order and spells it "diamond_code", so "upc" comes before it
             // there.
             p.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("978-1")), Pair(QStringLiteral("Diamond_Code"), QStringLiteral("JUN19")),
                               Pair(QStringLiteral("asin"), QStringLiteral("B00")), Pair(QStringLiteral("upc"), QStringLiteral("7596"))});
         },
         "isbn=978-1&diamondCode=JUN19&upc=7596", [](const Params& p) { return pairsText(p.identifiers()); },
         "isbn=978-1|upc=7596|diamond_code=JUN19"},
        {"an empty identifier is stored, not listed", kComics,
         [](Params& p) { p.setIdentifiers({Pair(QStringLiteral("issn"), QString()), Pair(QStringLiteral("ean"), QStringLiteral("97"))}); },
         "issn=&ean=97", [](const Params& p) { return pairsText(p.identifiers()); }, "ean=97"},
        {"a later identifier of a kind replaces the first", kComics,
         [](Params& p) { p.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("1"))}); p.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("2"))}); },
         "isbn=2"},
        {"no identifiers for series", kSeries, [](Params& p) { p.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("1"))}); }, "",
         [](const Params& p) { return pairsText(p.identifiers()); }, ""},
        // creators
        {"creator ids, the empty one dropped", kComics,
         [](Params& p) { p.setAuthorsIDs({QStringLiteral("71"), QString(), QStringLiteral("73")}); }, "creators=71%2C73",
         [](const Params& p) { return p.authorsIDs().join(QLatin1Char('/')); }, "71/73"},
        {"no creator ids: an empty value is written", kSeries, [](Params& p) { p.setAuthorsIDs({}); }, "creators=",
         [](const Params& p) { return QString::number(p.authorsIDs().size()); }, "0"},
        {"creators take no creator ids", kCreators, [](Params& p) { p.setAuthorsIDs({QStringLiteral("71")}); }, ""},
        // date ranges
        {"a range of two days", kComics, [=](Params& p) { p.setDateRange({july, august}); }, "dateRange=2019-07-01%2C2019-08-31",
         [](const Params& p) { return rangeText(p.dateRange()); }, "2019-07-01/2019-08-31"},
        {"only an end", kComics, [=](Params& p) { p.setDateRange({std::nullopt, august}); }, "dateRange=2019-08-31",
         [](const Params& p) { return rangeText(p.dateRange()); }, "2019-08-31/-"},
        {"no day at all changes nothing", kComics,
         [=](Params& p) { p.setDateRange({july, std::nullopt}); p.setDateRange({}); }, "dateRange=2019-07-01"},
        {"no range for series", kSeries, [=](Params& p) { p.setDateRange({july, august}); }, "",
         [](const Params& p) { return rangeText(p.dateRange()); }, "-/-"},
        {"a stored range that is no date", kComics,
         [](Params& p) { p.setValueForKey(QStringLiteral("dateRange"), QStringLiteral("2019-07-01,soon")); }, "dateRange=2019-07-01%2Csoon",
         [](const Params& p) { return rangeText(p.dateRange()); }, "no range"},
        // order and encoding
        {"the order set: title, noVariants, limit", kComics,
         [](Params& p) { p.setName(false, QStringLiteral("Night Harbor")); p.setVariantsAccepted(false); p.setLimit(20); },
         "title=Night%20Harbor&noVariants=true&limit=20"},
        {"a hostile title stays one value", kComics, [](Params& p) { p.setName(false, QString::fromUtf8("Tom & Jerry #1 = \xc3\x89t\xc3\xa9?")); },
         "title=Tom%20%26%20Jerry%20%231%20%3D%20%C3%89t%C3%A9%3F"},
        {"a dictionary value: key:value joined by \",\", encoded", kComics,
         [](Params& p) {
             // Sets a value that is itself a dictionary, through the general setter and not one of
             // the filter setters. Its entries become "a:1" and "b:x y", joined by a comma, and
             // the whole is encoded as one value, so the colons and the comma turn into %3A and
             // %2C.
             Dictionary d = Dictionary::create();
             d.setValue(QStringLiteral("a"), 1);
             d.setValue(QStringLiteral("b"), QStringLiteral("x y"));
             p.setValueForKey(QStringLiteral("orderBy"), d.toVariant());
         },
         "orderBy=a%3A1%2Cb%3Ax%20y"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // New parameters for each row, as stored filters would otherwise show up in the next row's
        // query.
        Params params(r.entity);
        r.fill(params);
        // The query is compared before the getter runs, so the text checked is that of the setters
        // alone. With separators such as "&" and "=" inside a title, it also shows that they can't
        // split the value into further parameters.
        EXPECT_EQ(params.query(), QString::fromUtf8(r.query));
        if (r.read)
            EXPECT_EQ(r.read(params), QString::fromUtf8(r.readsAs));
    }
}

TEST(MarvelQueryParams, TypesEachKindTakes)
{
    // The lists differ in more than length: "collection" is in both, "comic" in this one alone and
    // "one shot" in the series list. This is why a type accepted for one kind is ignored for
    // another in the table above.
    EXPECT_EQ(suitableQueryTypesForEntity(kComics), (QStringList{"comic", "collection"}));
    EXPECT_EQ(suitableQueryTypesForEntity(kSeries), (QStringList{"collection", "one shot", "limited", "ongoing"}));
    EXPECT_TRUE(suitableQueryTypesForEntity(kCreators).isEmpty());
    EXPECT_TRUE(suitableQueryTypesForEntity(entityTypes{0}).isEmpty());
    // Kind 0 makes invalid parameters, whose setters have no effect. A valid kind needs no filter
    // to be valid, as the next check shows for stories.
    EXPECT_FALSE(Params(entityTypes{0}).isValid());
    EXPECT_TRUE(Params(kStories).isValid());
    EXPECT_EQ(Params(kComics).query(), QString()) << "no filter, no query";
}
