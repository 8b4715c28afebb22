// The parameters of a store request: what each setter admits, and the
// ordered pairs of the query, the search text in wire form.
#include "webservices/itunes/ZNTiTunesQueryParams.h"

#include "webservices/WebServiceTestSupport.h"
#include "webservices/core/ZNTWSObject.h"

#include <functional>

using namespace ZNTiTunesLib;
using Params = ZNTiTunesQueryParams;
using Media = Params::mediaTypes;

namespace {

// The pairs as "name=value" joined by "&" (a Boolean "true"/"false").
QString pairsOf(const Params& params)
{
    // Nothing is encoded or sorted here, so a test sees the order the record gives its pairs and
    // the wire form the record itself made of the search text.
    QStringList out;
    for (const Pair& pair : params.queryParamsList())
        out.append(pair.left.toString() + QLatin1Char('=') + ZNTWebServicesCoreLib::ZNTWSObject::textOf(pair.right));
    return out.join(QLatin1Char('&'));
}

} // namespace

// The getters report usable starting values although none of them becomes a pair. A record without
// a search text is not valid and its list stays empty, so a caller cannot send the defaults by
// accident.
TEST(ITunesQueryParams, ANewRecordHoldsTheDefaultsAndSendsNothing)
{
    const Params params;
    EXPECT_FALSE(params.isValid());
    EXPECT_TRUE(params.queryParamsList().isEmpty());
    EXPECT_EQ(params.country(), QStringLiteral("US"));
    EXPECT_EQ(params.language(), QStringLiteral("en_us"));
    EXPECT_TRUE(params.explicitContent());
    EXPECT_EQ(params.mediaType(), Media::all);
    EXPECT_EQ(params.maxRecords(), 50);
    // Qt compares a null string and an empty one as equal, so this holds whichever of the two the
    // record returns.
    EXPECT_EQ(params.entity(), QString());
    EXPECT_EQ(params.attribute(), QString());
    EXPECT_EQ(params.requestTimeOut(), -1);
}

// Each row fills a new record and compares the whole joined text, so a missing pair, an extra pair
// and a changed order all fail. Rows that set more than the text and still expect "term=x" show a
// value that was refused, taken back or equal to its default.
TEST(ITunesQueryParams, SettersAndPairs)
{
    struct Row {
        const char* why;
        std::function<void(Params&)> fill;
        const char* pairs;
        // An optional further check on the record itself, for what the pairs cannot show. The
        // default lets a row leave it out.
        std::function<void(const Params&)> also = {};
    };
    // The lambda keeps the pointer, not a copy of the text. That holds because the rows pass
    // string literals, which live as long as the program.
    const auto term = [](const char* text) { return [text](Params& p) { p.setSearchString(QString::fromUtf8(text)); }; };
    // Both functions are captured by value, since the combined one is called from the table after
    // these parameters are gone. The order counts: setting "abc" and then "" must leave "abc".
    const auto then = [](std::function<void(Params&)> first, std::function<void(Params&)> second) {
        return [first, second](Params& p) { first(p); second(p); };
    };
    // The media type is set before a row's own step because the entity "ebook" is judged by the
    // media type in force when it is set: under all media it is ignored.
    const auto ebook = [](Params& p) { p.setSearchString(QStringLiteral("x")); p.setMediaType(Media::ebook); };
    // A value equal to its default gives no pair: limit 0 becomes 50 and is not sent, while 500 is
    // cut to 200 and is. In the row with non-ASCII text the literal is split after \x89, because
    // the "c" of "clair" is a hex digit and would otherwise be read as part of the escape.
    const Row rows[] = {
        {"only a search text", term("war and peace"), "term=war+and+peace"},
        {"two blanks give two +", term("war and  peace"), "term=war+and++peace",
         [](const Params& p) { EXPECT_EQ(p.searchString(), QStringLiteral("war+and++peace")); }},
        {"an empty text keeps the one before", then(term("abc"), term("")), "term=abc"},
        {"= stays in the term", term("E=mc2"), "term=E%3Dmc2"},
        {"several = stay in the term", term("a=b=c"), "term=a%3Db%3Dc"},
        {"& cannot add a parameter", term("a&media=music"), "term=a%26media%3Dmusic"},
        {"# + % and non-ASCII are encoded", term("C++ #1 50% \xC3\x89" "clair"), "term=C%2B%2B+%231+50%25+%C3%89clair"},
        {"a two-letter country", then(term("x"), [](Params& p) { p.setCountry(QStringLiteral("FR")); }), "term=x&country=FR"},
        {"a three-letter country keeps the one before",
         then(term("x"), [](Params& p) { p.setCountry(QStringLiteral("FR")); p.setCountry(QStringLiteral("FRA")); }), "term=x&country=FR"},
        {"an empty country removes it",
         then(term("x"), [](Params& p) { p.setCountry(QStringLiteral("FR")); p.setCountry(QString()); }), "term=x",
         [](const Params& p) { EXPECT_EQ(p.country(), QStringLiteral("US")); }},
        {"us is the default in any letter case", then(term("x"), [](Params& p) { p.setCountry(QStringLiteral("us")); }), "term=x"},
        {"Japanese is sent", then(term("x"), [](Params& p) { p.setLanguage(QStringLiteral("ja_jp")); }), "term=x&lang=ja_jp"},
        {"English removes the language",
         then(term("x"), [](Params& p) { p.setLanguage(QStringLiteral("ja_jp")); p.setLanguage(QStringLiteral("en_us")); }), "term=x",
         [](const Params& p) { EXPECT_EQ(p.language(), QStringLiteral("en_us")); }},
        {"another language removes it",
         then(term("x"), [](Params& p) { p.setLanguage(QStringLiteral("ja_jp")); p.setLanguage(QStringLiteral("fr_fr")); }), "term=x"},
        {"limit 0 is the default", then(term("x"), [](Params& p) { p.setMaxRecords(0); }), "term=x",
         [](const Params& p) { EXPECT_EQ(p.maxRecords(), 50); }},
        {"limit 500 sends 200", then(term("x"), [](Params& p) { p.setMaxRecords(500); }), "term=x&limit=200"},
        {"limit 25", then(term("x"), [](Params& p) { p.setMaxRecords(25); }), "term=x&limit=25"},
        {"entity ebook under media ebook", then(ebook, [](Params& p) { p.setEntity(QStringLiteral("ebook")); }),
         "term=x&media=ebook&entity=ebook"},
        {"entity ebook under all media is ignored", then(term("x"), [](Params& p) { p.setEntity(QStringLiteral("ebook")); }), "term=x"},
        {"entity audiobook under any media", then(term("x"), [](Params& p) { p.setEntity(QStringLiteral("audiobook")); }),
         "term=x&entity=audiobook"},
        {"a later media type keeps the entity",
         then(ebook, [](Params& p) { p.setEntity(QStringLiteral("ebook")); p.setMediaType(Media::music); }),
         "term=x&media=music&entity=ebook"},
        {"part of an entity is admitted", then(term("x"), [](Params& p) { p.setEntity(QStringLiteral("Artist")); }), "term=x&entity=Artist"},
        {"attribute titleTerm under any media", then(term("x"), [](Params& p) { p.setAttribute(QStringLiteral("titleTerm")); }),
         "term=x&attribute=titleTerm"},
        {"softwareDeveloper under software",
         then(term("x"), [](Params& p) { p.setMediaType(Media::software); p.setAttribute(QStringLiteral("softwareDeveloper")); }),
         "term=x&media=software&attribute=softwareDeveloper"},
        {"softwareDeveloper under ebook leaves no attribute",
         then(ebook, [](Params& p) { p.setAttribute(QStringLiteral("softwareDeveloper")); }), "term=x&media=ebook",
         [](const Params& p) { EXPECT_TRUE(p.activeAttributes().isEmpty()); }},
        {"part of an attribute list is admitted", then(term("x"), [](Params& p) { p.setAttribute(QStringLiteral("Term")); }),
         "term=x&attribute=Term"},
        {"only admitted attributes, the last one sent",
         then(term("x"), [](Params& p) {
             // The middle name is not admitted and is dropped without emptying the list. Two names
             // remain, and of these the query carries just the last, authorTerm.
             p.setActiveAttributes({QStringLiteral("titleTerm"), QStringLiteral("bogus"), QStringLiteral("authorTerm")});
         }),
         "term=x&attribute=authorTerm",
         [](const Params& p) {
             // The inner parentheses are needed: the commas inside the braces would otherwise
             // split the macro's arguments.
             EXPECT_EQ(p.activeAttributes(), (QStringList{QStringLiteral("titleTerm"), QStringLiteral("authorTerm")}));
         }},
        {"explicit off comes last",
         then(ebook, [](Params& p) { p.setExplicitContent(false); p.setMaxRecords(20); p.setEntity(QStringLiteral("ebook")); }),
         "term=x&media=ebook&limit=20&entity=ebook&explicit=false"},
        {"the title search of e-books",
         [](Params& p) {
             p.setSearchString(QStringLiteral("the hobbit"));
             p.setMediaType(Media::ebook);
             p.setEntity(QStringLiteral("ebook"));
             p.setAttribute(QStringLiteral("titleTerm"));
         },
         "term=the+hobbit&media=ebook&entity=ebook&attribute=titleTerm"},
        {"every parameter in its place",
         [](Params& p) {
             // The setters run nearly in reverse of the order expected in the query, which shows
             // that the place of a pair does not depend on when it was set. The media type is the
             // exception: it has to come before the entity, or "ebook" would be refused.
             p.setExplicitContent(false);
             p.setAttribute(QStringLiteral("authorTerm"));
             p.setMediaType(Media::ebook);
             p.setEntity(QStringLiteral("ebook"));
             p.setMaxRecords(7);
             // Letter case is ignored when the language is judged but kept when it is sent, so
             // JA_JP goes out in capitals. The country "jp" likewise stays in small letters.
             p.setLanguage(QStringLiteral("JA_JP"));
             p.setCountry(QStringLiteral("jp"));
             p.setSearchString(QStringLiteral("sea"));
         },
         "term=sea&media=ebook&country=jp&lang=JA_JP&limit=7&entity=ebook&attribute=authorTerm&explicit=false"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Params params;
        r.fill(params);
        EXPECT_EQ(pairsOf(params), QString::fromUtf8(r.pairs));
        // A std::function that holds nothing converts to false, and calling it would throw, so
        // rows without a further check must be passed over.
        if (r.also)
            r.also(params);
    }
}

// The joined text of the table cannot tell a Boolean false from the text "false". The type has to
// be checked on the pair itself, because the session writes a Boolean in another form on the wire.
TEST(ITunesQueryParams, ExplicitTravelsAsABoolean)
{
    Params params;
    params.setSearchString(QStringLiteral("x"));
    params.setExplicitContent(false);
    const QList<Pair> pairs = params.queryParamsList();
    // This stops the test on an empty list, on which last() must not be called.
    ASSERT_FALSE(pairs.isEmpty());
    EXPECT_EQ(pairs.last().right.metaType(), QMetaType::fromType<bool>()) << "the session writes it the store's way";
    EXPECT_EQ(pairs.last().left.toString(), QStringLiteral("explicit"));
}

// Values taken over as a whole skip the checks of the setters. The names are still filtered, and
// the active attributes are kept apart from the data.
TEST(ITunesQueryParams, DataTakesTheKnownNamesUnchecked)
{
    Params params;
    // Set before the data arrives, so that the later checks can tell whether setData touches the
    // active attributes.
    params.setAttribute(QStringLiteral("titleTerm"));
    params.setCountry(QStringLiteral("DE"));
    Dictionary given = Dictionary::create();
    given.setValue(QStringLiteral("term"), QStringLiteral("sea"));
    // The name is found in any letter case, and 999 stays as it is, where setMaxRecords would have
    // cut it to 200.
    given.setValue(QStringLiteral("LIMIT"), 999);
    // setCountry would have refused these three letters and kept the value before.
    given.setValue(QStringLiteral("country"), QStringLiteral("FRA"));
    given.setValue(QStringLiteral("publisher"), QStringLiteral("dropped"));
    given.setValue(QStringLiteral("attribute"), QStringLiteral("authorTerm"));
    params.setData(given);
    EXPECT_EQ(params.maxRecords(), 999);
    EXPECT_EQ(params.country(), QStringLiteral("FRA"));
    EXPECT_FALSE(params.data().hasKey(QStringLiteral("publisher")));
    EXPECT_FALSE(params.data().isSameObject(given)) << "the record keeps a dictionary of its own";
    EXPECT_EQ(params.attribute(), QStringLiteral("titleTerm")) << "the active attributes are not part of the data";
    // The pairs are not checked a second time when the list is built: the country and the limit go
    // out just as they were given. The attribute comes from the active ones, not from the
    // authorTerm in the dictionary.
    EXPECT_EQ(pairsOf(params), QStringLiteral("term=sea&country=FRA&limit=999&attribute=titleTerm"));

    // A default-made Dictionary stands for none at all, unlike one from create(), and must not
    // reset the record.
    params.setData(Dictionary());
    EXPECT_EQ(params.maxRecords(), 999) << "no dictionary changes nothing";
}

TEST(ITunesQueryParams, TimeOutAndMediaTexts)
{
    Params params;
    // Zero does not mean "do not wait": it gives -1, the value a new record starts with.
    params.setRequestTimeOut(0);
    EXPECT_EQ(params.requestTimeOut(), -1);
    params.setRequestTimeOut(12);
    EXPECT_EQ(params.requestTimeOut(), 12);

    struct Row { Media media; const char* text; };
    const Row rows[] = {
        {Media::all, "all"}, {Media::movie, "movie"}, {Media::podcast, "podcast"}, {Media::music, "music"},
        {Media::musicVideo, "musicVideo"}, {Media::audiobook, "audiobook"}, {Media::shortFilm, "shortFilm"},
        {Media::tvShow, "tvShow"}, {Media::software, "software"}, {Media::ebook, "ebook"},
    };
    // Each text is read back in capitals, for example MUSICVIDEO, so reading must ignore letter
    // case while writing keeps the exact spelling.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Params::p_mediatypeToString(r.media), QString::fromLatin1(r.text));
        EXPECT_EQ(Params::p_stringToMediaType(QString::fromLatin1(r.text).toUpper()), r.media);
    }
    // Unknown input falls back to all in both directions: a text that names no type, and a number
    // outside the enumeration.
    EXPECT_EQ(Params::p_stringToMediaType(QStringLiteral("vinyl")), Media::all);
    EXPECT_EQ(Params::p_mediatypeToString(Media(42)), QStringLiteral("all"));
}
