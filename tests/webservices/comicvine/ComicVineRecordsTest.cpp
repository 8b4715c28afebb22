// The records of comic database answers: the class each element becomes,
// what every record reads (pictures by size, aliases, publisher, credits,
// dates, equality, description) and what the issue, volume, series,
// person, character and story arc add.
#include "ComicVineTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "support/StandInServer.h"
#include "webservices/comicvine/ZNTComicVineAuthor.h"
#include "webservices/comicvine/ZNTComicVineCharacter.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"
#include "webservices/comicvine/ZNTComicVineSeries.h"
#include "webservices/comicvine/ZNTComicVineStoryArc.h"

#include <QImage>
#include <future>

using namespace ZNTComicVineLib;
using imageSizes = ZNTWebServiceUtilities::imageSizes;

namespace {

// The records' descriptions' lines.
QStringList linesOf(const ZNTComicVineQueryResultsItemRef& record)
{
    // Dereferences the record at once, so callers must pass one that exists. Empty pieces are kept
    // by the split, so a blank line or a trailing line feed in a description shows up as an extra
    // entry and fails the comparison.
    return record->objectDescription().split(QLatin1Char('\n'));
}

// A null record reads as "none", which lets a table row expect "no record" in the same column that
// otherwise holds a class name.
QString classOf(const ZNTComicVineQueryResultsItemRef& record)
{
    return record ? record->classname() : QStringLiteral("none");
}

// The shipped settings name the service's own host, which the answers' links use.
class ComicVineRecords : public ::testing::Test {
protected:
    // Being a member, it is built before a test's body runs and destroyed after it. GoogleTest
    // makes a new fixture object for each test, so no two tests share one.
    FreshHome mHome;
};

} // namespace

// Two things are checked apart: the class chosen for an element, and the type text the record
// keeps. The type keeps the element's own spelling, so <Character> gives ZNTComicVineCharacter
// with type "Character". A detail answer stays "results" whatever class its link selects.
TEST_F(ComicVineRecords, TheClassOfEachRecord)
{
    // A classname of "none" means that no record is expected. The type of such a row is never
    // compared.
    struct Row { const char* why; QByteArray xml; const char* classname; const char* type; };
    // The link names story_arc, yet the expected class is the plain one, while a <story_arc>
    // element in a list does become ZNTComicVineStoryArc. The two ways of choosing a class do not
    // cover the same names.
    const QByteArray arcDetail =
        "<results><api_detail_url>https://comicvine.gamespot.com/api/story_arc/4045-1/</api_detail_url><id>1</id></results>";
    // A <results> element says nothing about its kind, so the class comes from the path of its
    // api_detail_url: /api/volume/4050-1/ gives ZNTComicVineCollection. The link must be a direct
    // child and filled in, or there is no record at all. A link on another host still gives a
    // record, but a plain one.
    const Row rows[] = {
        {"volume", "<volume><id>1</id></volume>", "ZNTComicVineCollection", "volume"},
        {"issue", "<issue><id>1</id></issue>", "ZNTComicVineIssue", "issue"},
        {"series", "<series><id>1</id></series>", "ZNTComicVineSeries", "series"},
        {"person", "<person><id>1</id></person>", "ZNTComicVineAuthor", "person"},
        {"character, any letter case", "<Character><id>1</id></Character>", "ZNTComicVineCharacter", "Character"},
        {"story arc", "<story_arc><id>1</id></story_arc>", "ZNTComicVineStoryArc", "story_arc"},
        {"publisher", "<publisher><id>31</id></publisher>", "ZNTComicVineQueryResultsItem", "publisher"},
        {"any other name", "<team><id>1</id></team>", "ZNTComicVineQueryResultsItem", "team"},
        {"an element without children", "<volume/>", "ZNTComicVineCollection", "volume"},
        {"a child named objtype gives way to the element's name", "<issue><objtype>x</objtype></issue>", "ZNTComicVineIssue",
         "issue"},
        {"detail of a volume",
         "<results><api_detail_url>https://comicvine.gamespot.com/api/volume/4050-1/</api_detail_url></results>",
         "ZNTComicVineCollection", "results"},
        {"detail of a person",
         "<results><id>1</id><api_detail_url>https://comicvine.gamespot.com/api/person/4040-1/</api_detail_url></results>",
         "ZNTComicVineAuthor", "results"},
        {"detail of a story arc: a plain record", arcDetail, "ZNTComicVineQueryResultsItem", "results"},
        {"detail on another host: a plain record",
         "<results><api_detail_url>https://elsewhere.example/api/volume/4050-1/</api_detail_url></results>",
         "ZNTComicVineQueryResultsItem", "results"},
        {"detail: a nested publisher's link is not the record's own",
         "<results><publisher><api_detail_url>https://comicvine.gamespot.com/api/publisher/4010-31/</api_detail_url></publisher>"
         "<api_detail_url>https://comicvine.gamespot.com/api/issue/4000-1/</api_detail_url></results>",
         "ZNTComicVineIssue", "results"},
        {"detail without its own link: none",
         "<results><volume><api_detail_url>https://comicvine.gamespot.com/api/volume/4050-1/</api_detail_url></volume></results>",
         "none", ""},
        {"detail with an empty link: none", "<results><api_detail_url/><id>1</id></results>", "none", ""},
    };
    for (const Row& r : rows) {
        // All rows share the same expectation lines, so the trace is what tells which row failed.
        SCOPED_TRACE(r.why);
        const auto record = comicRecordOf(r.xml);
        EXPECT_EQ(classOf(record), QString::fromLatin1(r.classname));
        // The rows expecting "none" have a null record here, and type() must not be called on it.
        // A record that is null by mistake has already failed the class comparison above.
        if (record) {
            EXPECT_EQ(record->type(), QString::fromLatin1(r.type));
        }
    }
    EXPECT_EQ(ZNTComicVineQueryResultsItem::create(nullptr), nullptr);
}

TEST_F(ComicVineRecords, WhatAVolumeListGives)
{
    // The flag is false for the list fixtures and true for the detail fixtures throughout these
    // tests.
    const auto page = comicPageOf(comicVineFixture("volume_list.xml"), false);
    // An assertion that ends the test, because the records are then taken by index.
    ASSERT_EQ(page->items().size(), 3);
    const auto moonKnight = comicRecordAt<ZNTComicVineCollection>(page, 0);
    const auto moonGirl = comicRecordAt<ZNTComicVineCollection>(page, 1);
    const auto moonshadow = comicRecordAt<ZNTComicVineCollection>(page, 2);
    // The loop below dereferences all three, so a record that is absent or of another class has to
    // stop the test here.
    ASSERT_TRUE(moonKnight && moonGirl && moonshadow);

    // One row is one accessor with its expected text for the three records in page order.
    // std::function gives the wrapped member pointers and the handwritten lambdas a common column
    // type.
    struct Row {
        const char* what;
        std::function<QString(const ZNTComicVineCollection&)> read;
        const char* first;
        const char* second;
        const char* third;
    };
    // Turns a pointer to a const accessor into a callable for the table. Accessors inherited from
    // a base class fit as well, since C++ converts a pointer to a base member into one for the
    // derived class. The pointer is captured by value because the inner lambda outlives this call.
    const auto text = [](QString (ZNTComicVineCollection::*accessor)() const) {
        return [accessor](const ZNTComicVineCollection& v) { return (v.*accessor)(); };
    };
    // Numbers are compared as decimal text so that they fit the same columns. An absent number
    // reads as 0, so "0" is expected for the third record's start year and issue count.
    const auto number = [](qint64 (ZNTComicVineCollection::*accessor)() const) {
        return [accessor](const ZNTComicVineCollection& v) { return QString::number((v.*accessor)()); };
    };
    // The second and third records tell an empty nested record from an absent one. The second has
    // a publisher of type "publisher" whose name is empty, and a first issue with an empty name.
    // The third has neither, so its rows read "none". publisherName and firstIssueNumber cannot
    // show that difference: they give "" and 0 in both cases.
    const Row rows[] = {
        {"uid", text(&ZNTComicVineCollection::uid), "2866", "18021", "5"},
        {"name", text(&ZNTComicVineCollection::name), "Moon Knight", "Moon Girl & Devil Dinosaur", "Moonshadow"},
        {"summary", text(&ZNTComicVineCollection::summary), "The first solo series of the Fist of Khonshu.", "", ""},
        {"description", text(&ZNTComicVineCollection::description), "<p>Marc Spector returns.</p>", "", ""},
        {"url", text(&ZNTComicVineCollection::url), "https://comicvine.gamespot.com/moon-knight/4050-2866/",
         "https://comicvine.gamespot.com/moon-girl/4050-18021/", ""},
        {"apiUrl", text(&ZNTComicVineCollection::apiUrl), "https://comicvine.gamespot.com/api/volume/4050-2866/",
         "https://comicvine.gamespot.com/api/volume/4050-18021/", "https://comicvine.gamespot.com/api/volume/4050-5/"},
        {"type", text(&ZNTComicVineCollection::type), "volume", "volume", "volume"},
        {"creationDate", [](const ZNTComicVineCollection& v) { return dateText(v.creationDate()); }, "2008-06-06 11:08:33",
         "2008-06-06 11:23:11", "none"},
        {"modificationDate", [](const ZNTComicVineCollection& v) { return dateText(v.modificationDate()); },
         "2021-03-14 09:01:02", "none", "none"},
        {"aliases", [](const ZNTComicVineCollection& v) { return v.aliases().join(QLatin1Char('|')); },
         "Moon Knight Vol. 1|The Fist of Khonshu", "", ""},
        {"publisherName", text(&ZNTComicVineCollection::publisherName), "Marvel", "", ""},
        {"publisher's type", [](const ZNTComicVineCollection& v) { return v.publisher() ? v.publisher()->type() : QStringLiteral("none"); },
         "publisher", "publisher", "none"},
        {"hasImage", [](const ZNTComicVineCollection& v) { return QString::number(v.hasImage()); }, "1", "1", "0"},
        {"numberOfIssues", number(&ZNTComicVineCollection::numberOfIssues), "38", "4", "0"},
        {"startYear", number(&ZNTComicVineCollection::startYear), "1980", "2015", "0"},
        {"firstIssueNumber", number(&ZNTComicVineCollection::firstIssueNumber), "1", "0", "0"},
        {"lastIssueNumber", number(&ZNTComicVineCollection::lastIssueNumber), "38", "0", "0"},
        {"firstIssue", [](const ZNTComicVineCollection& v) { return v.firstIssue() ? v.firstIssue()->name() : QStringLiteral("none"); },
         "The Macabre Moon Knight", "", "none"},
        {"lastIssue", [](const ZNTComicVineCollection& v) { return v.lastIssue() ? v.lastIssue()->name() : QStringLiteral("none"); },
         "Ashes", "none", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.read(*moonKnight), QString::fromUtf8(r.first));
        EXPECT_EQ(r.read(*moonGirl), QString::fromUtf8(r.second));
        EXPECT_EQ(r.read(*moonshadow), QString::fromUtf8(r.third));
    }
    // With 120 counted and three records held, count() is no bound for indexing items().
    EXPECT_EQ(page->count(), 120) << "the service's total, not the records on the page";
}

TEST_F(ComicVineRecords, PictureLinksBySize)
{
    const auto page = comicPageOf(comicVineFixture("volume_list.xml"), false);
    ASSERT_EQ(page->items().size(), 3);
    const QString uploads = QStringLiteral("https://comicvine.gamespot.com/a/uploads/");
    // The size is a plain number, so the table can also pass values such as 4 and 9. The two text
    // columns hold the end of the link for the first and the second record, and an empty text
    // means that no link is expected.
    struct Row { qint64 size; const char* all; const char* thumbAndTiny; };
    // Sizes 0 and 9 give the same links, so a value outside 1 to 4 asks for the largest picture
    // available. For the second record that is its scale_avatar link. Size 4 is strict: the second
    // record gives nothing for it, although it has smaller pictures.
    const Row rows[] = {
        {0, "scale_large/2866.jpg", "scale_avatar/18021.jpg"},
        {1, "scale_avatar/2866.jpg", "scale_avatar/18021.jpg"},
        {2, "scale_medium/2866.jpg", ""},
        {3, "screen_kubrick/2866.jpg", ""},
        {4, "scale_large/2866.jpg", ""},
        {9, "scale_large/2866.jpg", "scale_avatar/18021.jpg"},
    };
    // The common start is added only to a tail that is not empty; otherwise a row without a link
    // would expect the bare uploads folder. Qt compares a null and an empty QString as equal, so
    // either one satisfies such a row.
    const auto expected = [&uploads](const char* tail) { return *tail ? uploads + QString::fromLatin1(tail) : QString(); };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        const auto size = imageSizes(r.size);
        EXPECT_EQ(comicRecordAt<ZNTComicVineQueryResultsItem>(page, 0)->imageURL(size), expected(r.all));
        EXPECT_EQ(comicRecordAt<ZNTComicVineQueryResultsItem>(page, 1)->imageURL(size), expected(r.thumbAndTiny));
        EXPECT_EQ(comicRecordAt<ZNTComicVineQueryResultsItem>(page, 2)->imageURL(size), QString()) << "links all empty";
    }

    // The image column holds the children of one <image> element, and the links are single letters
    // that show which child was picked.
    struct Fallback { const char* why; QByteArray image; qint64 size; const char* link; };
    // Where two children are given, the result shows their rank: small takes "i" from the icon
    // before "t" from the tiny one, and any size takes "s" from the small one before "t". An empty
    // child counts as absent, so an empty thumb_url lets the tiny link through. The super link
    // serves large, 4 and any size, but never small or medium.
    const Fallback fallbacks[] = {
        {"small falls back to the icon", "<icon_url>i</icon_url><tiny_url>t</tiny_url>", 1, "i"},
        {"small falls back to the tiny one", "<thumb_url></thumb_url><tiny_url>t</tiny_url>", 1, "t"},
        {"medium falls back to small, then screen", "<screen_url>s</screen_url>", 2, "s"},
        {"large falls back to super", "<super_url>x</super_url>", 3, "x"},
        {"super alone: large, 4 and any", "<super_url>x</super_url>", 0, "x"},
        {"super alone: not small", "<super_url>x</super_url>", 1, ""},
        {"super alone: not medium", "<super_url>x</super_url>", 2, ""},
        {"4 is super alone", "<screen_large_url>l</screen_large_url>", 4, ""},
        {"any size: the largest there is", "<tiny_url>t</tiny_url><small_url>s</small_url>", 0, "s"},
        {"other children are never used", "<original_url>o</original_url>", 0, ""},
    };
    for (const Fallback& f : fallbacks) {
        SCOPED_TRACE(f.why);
        // A volume carries the image here because it reads its nested image element. A character
        // or a story arc would not do, as their tests below show.
        const auto record = comicRecordOf("<volume><image>" + f.image + "</image></volume>");
        EXPECT_EQ(record->imageURL(imageSizes(f.size)), QString::fromLatin1(f.link));
    }
}

TEST_F(ComicVineRecords, AliasesSplitOnlyAtTheTwoCharacters)
{
    struct Row { const char* why; const char* aliases; const char* split; };
    // In these literals "\\n" is a backslash followed by the letter n, as the service sends it,
    // while "\n" is a real line feed. The fourth row holds four separators around A and B, which
    // cut it into "", A, "", B and ""; dropping the empty pieces leaves A|B.
    const Row rows[] = {
        {"backslash n between two names", "Mr. Knight\\nJake Lockley", "Mr. Knight|Jake Lockley"},
        {"a real line feed is no separator", "Mr. Knight\nJake Lockley", "Mr. Knight\nJake Lockley"},
        {"a lone backslash stays", "AC\\DC", "AC\\DC"},
        {"empty pieces are left out", "\\nA\\n\\nB\\n", "A|B"},
        {"one name", "Moon Knight", "Moon Knight"},
        {"none", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The alias text goes into the XML unescaped, so a new row must not contain characters
        // such as < or & as they stand.
        const auto record = comicRecordOf("<volume><aliases>" + QByteArray(r.aliases) + "</aliases></volume>");
        // None of the names contains the joining character, so each bar marks a place where the
        // text was split.
        EXPECT_EQ(record->aliases().join(QLatin1Char('|')), QString::fromLatin1(r.split));
    }
}

TEST_F(ComicVineRecords, AnIssueDetailWithItsCredits)
{
    const auto page = comicPageOf(comicVineFixture("issue_detail.xml"), true);
    ASSERT_EQ(page->items().size(), 1);
    const auto issue = comicRecordAt<ZNTComicVineIssue>(page, 0);
    ASSERT_TRUE(issue);
    // The class came from the record's link, but the type is still the name of the detail element.
    EXPECT_EQ(issue->type(), QStringLiteral("results"));
    EXPECT_EQ(issue->uid(), QStringLiteral("23841"));
    EXPECT_EQ(dateText(issue->published()), QStringLiteral("1980-11-01 00:00:00"));
    EXPECT_EQ(dateText(issue->sold()), QStringLiteral("1980-08-12 00:00:00"));
    EXPECT_EQ(issue->indexInOwnerCollection(), 1);
    EXPECT_EQ(issue->ownerCollectionName(), QStringLiteral("Moon Knight"));
    // The next line dereferences the owner. It can be null even when a volume element is present,
    // as the test of odd values shows.
    ASSERT_TRUE(issue->ownerCollection());
    EXPECT_EQ(issue->ownerCollection()->uid(), QStringLiteral("2866"));
    EXPECT_TRUE(issue->hasReview());
    EXPECT_EQ(pairsText(issue->identifiers()), QStringLiteral("comicvine_id=23841"));
    // The extra parentheses are needed: braces do not shield a comma from the preprocessor, so a
    // list of two names would be taken as two macro arguments. The list of one name further down
    // does without them.
    EXPECT_EQ(issue->authorsNames(), (QStringList{QStringLiteral("Doug Moench"), QStringLiteral("Bill Sienkiewicz")}));
    EXPECT_EQ(issue->charactersNames(), (QStringList{QStringLiteral("Moon Knight"), QStringLiteral("Marlene Alraune")}));
    EXPECT_EQ(issue->storyArcsNames(), QStringList{QStringLiteral("Bad Moon Rising")});
    ASSERT_EQ(issue->authors().size(), 2);
    EXPECT_EQ(issue->authors().at(1)->type(), QStringLiteral("person"));
    // Read by key from the nested person record. Several roles stay one text and are not split at
    // the comma.
    EXPECT_EQ(issue->authors().at(1)->textForKey(QStringLiteral("role")), QStringLiteral("penciler, cover"));
    ASSERT_EQ(issue->storyArcs().size(), 1);
    EXPECT_EQ(issue->storyArcs().first()->uid(), QStringLiteral("55766"));

    // The description has three parts: 14 lines that every kind of record prints, three lines for
    // the description text and its frame, and seven lines of the issue's own. Authors and
    // characters therefore appear twice, the second time with a small c. Added and Modified carry
    // the time, while Published and Sold show the date alone.
    const QStringList expected{
        QStringLiteral("Type:RESULTS"),
        QStringLiteral("API URL:https://comicvine.gamespot.com/api/issue/4000-23841/"),
        QStringLiteral("Added:2008-06-06 11:27:34"),
        QStringLiteral("Modified:2019-08-22 15:04:58"),
        QStringLiteral("Name:The Macabre Moon Knight"),
        QStringLiteral("Summary:Origin retold."),
        QStringLiteral("UID:23841"),
        QStringLiteral("URL:https://comicvine.gamespot.com/moon-knight-1/4000-23841/"),
        QStringLiteral("Publisher:"),
        QStringLiteral("Has Image:YES"),
        QStringLiteral("Aliases:"),
        QStringLiteral("Authors:Doug Moench, Bill Sienkiewicz"),
        QStringLiteral("Characters:Moon Knight, Marlene Alraune"),
        QStringLiteral("Story Arcs:Bad Moon Rising"),
        QStringLiteral("===========DESCRIPTION==========="),
        QStringLiteral("<p>Marc Spector dies in the desert.</p>"),
        QStringLiteral("================================="),
        QStringLiteral("Authors:Doug Moench, Bill Sienkiewicz"),
        QStringLiteral("Number:1"),
        QStringLiteral("Collection:Moon Knight"),
        QStringLiteral("Published:1980-11-01"),
        QStringLiteral("Sold:1980-08-12"),
        QStringLiteral("Reviewed:YES"),
        QStringLiteral("characters:Moon Knight, Marlene Alraune"),
    };
    EXPECT_EQ(linesOf(issue), expected);
}

TEST_F(ComicVineRecords, DescriptionsLineByLine)
{
    struct Row { const char* why; QByteArray xml; QStringList lines; };
    // The 14 common lines of a nearly empty record. Absent dates print n/a, an absent picture
    // prints NO, and other absent values leave the label bare. The frame around the description
    // text is left out altogether when there is no text.
    const QStringList emptyBase{
        QStringLiteral("Type:PUBLISHER"), QStringLiteral("API URL:"),    QStringLiteral("Added:n/a"),
        QStringLiteral("Modified:n/a"),   QStringLiteral("Name:Marvel"), QStringLiteral("Summary:"),
        QStringLiteral("UID:31"),         QStringLiteral("URL:"),        QStringLiteral("Publisher:"),
        QStringLiteral("Has Image:NO"),   QStringLiteral("Aliases:"),    QStringLiteral("Authors:"),
        QStringLiteral("Characters:"),    QStringLiteral("Story Arcs:"),
    };
    // Builds the same 14 lines for the other kinds of record. The type must be passed in capitals,
    // as the description prints it: STORY_ARC for a <story_arc> element.
    const auto base = [](const char* type, const char* name, const char* uid) {
        return QStringList{QStringLiteral("Type:") + QString::fromLatin1(type), QStringLiteral("API URL:"), QStringLiteral("Added:n/a"),
                           QStringLiteral("Modified:n/a"), QStringLiteral("Name:") + QString::fromLatin1(name), QStringLiteral("Summary:"),
                           QStringLiteral("UID:") + QString::fromLatin1(uid), QStringLiteral("URL:"), QStringLiteral("Publisher:"),
                           QStringLiteral("Has Image:NO"), QStringLiteral("Aliases:"), QStringLiteral("Authors:"),
                           QStringLiteral("Characters:"), QStringLiteral("Story Arcs:")};
    };
    // An empty <first_issue/> still makes a record, with no name and number 0, so it prints "(0)",
    // while an absent last issue prints n/a. The ISSUES block needs at least one issue; an empty
    // element adds nothing, not even the heading. Gender 2 prints Female and 3 Other, while 4
    // leaves the label bare. An image whose only link is empty counts as no picture.
    const Row rows[] = {
        {"a plain record without a description: 14 lines", "<publisher><id>31</id><name>Marvel</name></publisher>", emptyBase},
        {"an empty character_credits element stores nothing",
         "<publisher><id>31</id><name>Marvel</name><character_credits/><image><thumb_url/></image></publisher>", emptyBase},
        {"an issue without volume, dates or review", "<issue><id>9</id><name>Lone</name></issue>",
         base("ISSUE", "Lone", "9") + QStringList{QStringLiteral("Authors:"), QStringLiteral("Number:0"), QStringLiteral("Collection:"),
                                                  QStringLiteral("Published:n/a"), QStringLiteral("Sold:n/a"),
                                                  QStringLiteral("Reviewed:NO"), QStringLiteral("characters:")}},
        {"a volume with an empty first issue, no last issue, issues without children",
         "<volume><id>3</id><name>V</name><first_issue/><issues/></volume>",
         base("VOLUME", "V", "3") + QStringList{QStringLiteral("Authors:"), QStringLiteral("Characters:"), QStringLiteral("Total Issues:0"),
                                                QStringLiteral("First-Last Issue:(0) - n/a"), QStringLiteral("Start Year:0")}},
        {"a volume's ISSUES block, in document order, repeats kept",
         "<volume><id>3</id><name>V</name><count_of_issues>3</count_of_issues><start_year>1999</start_year>"
         "<first_issue><name>One</name><issue_number>1</issue_number></first_issue>"
         "<last_issue><name>Three</name><issue_number>3</issue_number></last_issue>"
         "<issues><issue><name>One</name><issue_number>1</issue_number></issue><issue><name>Two</name><issue_number>2</issue_number></issue>"
         "<issue><name>Two</name><issue_number>2</issue_number></issue></issues></volume>",
         base("VOLUME", "V", "3") + QStringList{QStringLiteral("Authors:"), QStringLiteral("Characters:"), QStringLiteral("Total Issues:3"),
                                                QStringLiteral("First-Last Issue:One(1) - Three(3)"), QStringLiteral("Start Year:1999"),
                                                QStringLiteral("======================"), QStringLiteral("ISSUES"),
                                                QStringLiteral("======================"), QStringLiteral("\tOne (1)"),
                                                QStringLiteral("\tTwo (2)"), QStringLiteral("\tTwo (2)")}},
        {"a series: the start year only",
         "<series><id>4</id><name>S</name><count_of_episodes>12</count_of_episodes>"
         "<first_episode><id>e1</id><name>Pilot</name></first_episode></series>",
         base("SERIES", "S", "4") + QStringList{QStringLiteral("Start Year:0")}},
        {"a person without dates, gender or residence", "<person><id>7</id><name>P</name><gender>4</gender></person>",
         base("PERSON", "P", "7") + QStringList{QStringLiteral("Birth-Death:n/a - n/a"), QStringLiteral("Gender:"),
                                                QStringLiteral("Resides in: ()"), QStringLiteral("Home Page:"),
                                                QStringLiteral("Apearances In Issues:0")}},
        {"a person with a death date only and a home town without country",
         "<person><id>7</id><name>P</name><death>2001-05-06</death><hometown>Brooklyn</hometown><gender>2</gender></person>",
         base("PERSON", "P", "7") + QStringList{QStringLiteral("Birth-Death:n/a - 2001-05-06"), QStringLiteral("Gender:Female"),
                                                QStringLiteral("Resides in:Brooklyn ()"), QStringLiteral("Home Page:"),
                                                QStringLiteral("Apearances In Issues:0")}},
        {"a character without birth, first issue or powers", "<character><id>8</id><name>C</name><gender>3</gender></character>",
         base("CHARACTER", "C", "8") + QStringList{QStringLiteral("Real Name:"), QStringLiteral("Gender:Other"), QStringLiteral("Origin:"),
                                                   QStringLiteral("Appearences: 0"), QStringLiteral("First Appeared In:n/a"),
                                                   QStringLiteral("Powers:")}},
        {"a story arc whose issues element is empty: no ISSUES block",
         "<story_arc><id>5</id><name>A</name><issues/><count_of_issue_appearances>2</count_of_issue_appearances></story_arc>",
         base("STORY_ARC", "A", "5") + QStringList{QStringLiteral("Appearences: 2"), QStringLiteral("First Appeared In:n/a")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(linesOf(comicRecordOf(r.xml)), r.lines);
    }

    // Built straight from an empty but valid dictionary, so no element name was ever stored.
    // type() then answers "n/a", and the description prints it in capitals like any other type.
    ZNTComicVineQueryResultsItem fromDictionary(Dictionary::create());
    EXPECT_EQ(fromDictionary.type(), QStringLiteral("n/a"));
    EXPECT_EQ(linesOf(std::make_shared<ZNTComicVineQueryResultsItem>(Dictionary::create())).first(), QStringLiteral("Type:N/A"));
}

TEST_F(ComicVineRecords, APersonAndTheirBiography)
{
    const auto page = comicPageOf(comicVineFixture("person_detail.xml"), true);
    const auto person = comicRecordAt<ZNTComicVineAuthor>(page, 0);
    ASSERT_TRUE(person);
    EXPECT_EQ(dateText(person->dateOfBirth()), QStringLiteral("1948-02-23 00:00:00"));
    EXPECT_EQ(dateText(person->dateOfDeath()), QStringLiteral("none"));
    EXPECT_EQ(person->websiteUrl(), QStringLiteral("http://www.dougmoench.example/"));
    EXPECT_EQ(person->numberOfAppearences(), 2416);
    // The person's own nested elements come on top of the common ones. The character and the story
    // arc differ: their image and publisher are not read.
    EXPECT_TRUE(person->hasImage()) << "a person keeps the base's nested elements";
    EXPECT_EQ(person->storyArcsNames(), QStringList{QStringLiteral("Bad Moon Rising")});
    // The biography prints the birth date as the service wrote it, time included, whereas the
    // description below prints only the day.
    EXPECT_EQ(person->biography(), QStringLiteral("Doug Moench, Male(1948-02-23 00:00:00)\n"
                                                  "Writer of Moon Knight and Master of Kung Fu.\n"
                                                  "Residences: Chicago, IL (United States)\n"
                                                  "<p>Started at Warren.</p>"));
    const QStringList lines = linesOf(person);
    // Counting back from the end picks the person's own five lines, however many lines the
    // description text takes up before them.
    EXPECT_EQ(lines.mid(lines.size() - 5), (QStringList{QStringLiteral("Birth-Death:1948-02-23 - n/a"), QStringLiteral("Gender:Male"),
                                                         QStringLiteral("Resides in:Chicago, IL (United States)"),
                                                         QStringLiteral("Home Page:http://www.dougmoench.example/"),
                                                         QStringLiteral("Apearances In Issues:2416")}));

    struct Row { const char* why; QByteArray children; const char* biography; };
    // The comma after the name and the "Residences: " label stay even when nothing follows them.
    // The date part needs a birth: birth alone gives "(1920-01-01)", a death alone gives nothing.
    // Dates are copied as text, so "Spring 2001" passes through. The country is put in parentheses
    // only after a home town.
    const Row rows[] = {
        {"no dates, gender 0", "<name>A</name><gender>0</gender>", "A, \nResidences: "},
        {"a death alone gives no date part", "<name>A</name><gender>1</gender><death>2001-01-01</death>", "A, Male\nResidences: "},
        {"a birth alone", "<name>A</name><birth>1920-01-01</birth>", "A, (1920-01-01)\nResidences: "},
        {"both dates, as written", "<name>A</name><gender>2</gender><birth>1920-01-01</birth><death>Spring 2001</death>",
         "A, Female(1920-01-01 - Spring 2001)\nResidences: "},
        {"a home town without a country ends in a blank", "<name>A</name><hometown>Brooklyn</hometown>", "A, \nResidences: Brooklyn "},
        {"a country without a home town stands bare", "<name>A</name><country>USA</country>", "A, \nResidences: USA"},
        {"both in place", "<name>A</name><hometown>Brooklyn</hometown><country>USA</country>", "A, \nResidences: Brooklyn (USA)"},
        {"summary and description on lines of their own", "<name>A</name><deck>Short.</deck><description>Long.</description>",
         "A, \nShort.\nResidences: \nLong."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto record = std::dynamic_pointer_cast<ZNTComicVineAuthor>(comicRecordOf("<person>" + r.children + "</person>"));
        // The cast gives null for a record of another class. A failure here ends the whole test,
        // so later rows are not tried.
        ASSERT_TRUE(record);
        EXPECT_EQ(record->biography(), QString::fromLatin1(r.biography));
    }
    // The braces matter: with parentheses this line would declare a function instead of an object.
    // Dictionary() is invalid, unlike the empty one from Dictionary::create(), and the biography
    // is then wholly empty, without even its label.
    ZNTComicVineAuthor invalid{Dictionary()};
    EXPECT_EQ(invalid.biography(), QString());
}

TEST_F(ComicVineRecords, ACharacterReadsOnlyItsOwnNestedElements)
{
    const auto page = comicPageOf(comicVineFixture("character_detail.xml"), true);
    const auto character = comicRecordAt<ZNTComicVineCharacter>(page, 0);
    ASSERT_TRUE(character);
    EXPECT_EQ(character->realName(), QStringLiteral("Marc Spector"));
    EXPECT_EQ(character->gender(), QStringLiteral("Male"));
    EXPECT_EQ(character->origin(), QStringLiteral("Human"));
    EXPECT_EQ(character->powers(), (QStringList{QStringLiteral("Agility"), QStringLiteral("Stealth")}));
    EXPECT_EQ(character->numberOfAppearences(), 1520);
    // The aliases are a text child, not a nested record, so a character still reads them like any
    // other record.
    EXPECT_EQ(character->aliases().size(), 3);
    ASSERT_TRUE(character->firstIssueOfAppearence());
    EXPECT_EQ(character->firstIssueOfAppearence()->indexInOwnerCollection(), 32);
    EXPECT_FALSE(character->hasImage()) << "its image element is not read";
    EXPECT_EQ(character->imageURL(imageSizes{0}), QString());
    EXPECT_EQ(character->publisherName(), QString()) << "nor its publisher";
    const QStringList lines = linesOf(character);
    // Seven lines because this character has a birth date. Without one the Birth line is left out
    // rather than printed as n/a, and only six lines of its own remain.
    EXPECT_EQ(lines.mid(lines.size() - 7),
              (QStringList{QStringLiteral("Birth:1975-04-02"), QStringLiteral("Real Name:Marc Spector"), QStringLiteral("Gender:Male"),
                           QStringLiteral("Origin:Human"), QStringLiteral("Appearences: 1520"),
                           QStringLiteral("First Appeared In:Full Moon, Dark Moon(32)"), QStringLiteral("Powers:Agility, Stealth")}));

    const auto noPowers = std::dynamic_pointer_cast<ZNTComicVineCharacter>(comicRecordOf("<character><powers><power/></powers></character>"));
    ASSERT_TRUE(noPowers);
    // The expected list holds one empty text, which is not the same as an empty list.
    EXPECT_EQ(noPowers->powers(), QStringList{QString()}) << "a power without a name still counts";
    ZNTComicVineCharacter invalid{Dictionary()};
    EXPECT_TRUE(invalid.powers().isEmpty());
}

TEST_F(ComicVineRecords, AStoryArcWithItsIssues)
{
    const auto page = comicPageOf(comicVineFixture("story_arc_list.xml"), false);
    const auto arc = comicRecordAt<ZNTComicVineStoryArc>(page, 0);
    ASSERT_TRUE(arc);
    // The repeated pair shows that the issues are kept as an ordered list, not as a map keyed by
    // name.
    EXPECT_EQ(pairsText(arc->issuesNameAndNumber()), QStringLiteral("Rising=1; Falling=2; Falling=2"));
    EXPECT_EQ(arc->issues().size(), 3);
    // The count comes from an element of its own, not from the number of issues listed. Above, an
    // arc with an empty issues element still reports 2.
    EXPECT_EQ(arc->numberOfAppearences(), 3);
    EXPECT_FALSE(arc->hasImage());
    EXPECT_EQ(arc->publisherName(), QString());
    const QStringList lines = linesOf(arc);
    // Skips the 14 common lines. This works only while the arc has no description text, whose
    // frame would push the arc's own lines further down.
    EXPECT_EQ(lines.mid(14), (QStringList{QStringLiteral("Appearences: 3"), QStringLiteral("First Appeared In:Rising(1)"),
                                          QStringLiteral("======================"), QStringLiteral("ISSUES"),
                                          QStringLiteral("======================"), QStringLiteral("\tRising (1)"),
                                          QStringLiteral("\tFalling (2)"), QStringLiteral("\tFalling (2)")}));
    ZNTComicVineStoryArc invalid{Dictionary()};
    EXPECT_TRUE(invalid.issues().isEmpty());
}

TEST_F(ComicVineRecords, ASeriesAndItsEpisodes)
{
    const auto series = std::dynamic_pointer_cast<ZNTComicVineSeries>(
        comicRecordOf("<series><id>4</id><count_of_episodes>12</count_of_episodes><start_year>2019</start_year>"
                      "<first_episode><id>e1</id><name>Pilot</name></first_episode><last_episode><id>e12</id><name>End</name></last_episode>"
                      "<publisher><name>Studio</name></publisher></series>"));
    ASSERT_TRUE(series);
    EXPECT_EQ(series->numberOfEpisodes(), 12);
    EXPECT_EQ(series->startYear(), 2019);
    ASSERT_TRUE(series->firstEpisode() && series->lastEpisode());
    // The element name first_episode is not one of the names with a class of their own, so the
    // episode becomes a plain record that keeps this name as its type.
    EXPECT_EQ(series->firstEpisode()->classname(), QStringLiteral("ZNTComicVineQueryResultsItem"));
    EXPECT_EQ(series->firstEpisode()->type(), QStringLiteral("first_episode"));
    EXPECT_EQ(series->lastEpisode()->name(), QStringLiteral("End"));
    EXPECT_EQ(series->publisherName(), QStringLiteral("Studio"));
    // The start year is the one line a series adds. Its episodes can be reached through the
    // accessors but are not printed.
    EXPECT_EQ(linesOf(series).last(), QStringLiteral("Start Year:2019"));
}

TEST_F(ComicVineRecords, IssuesIdentifiersAndOddValues)
{
    const auto issue = std::dynamic_pointer_cast<ZNTComicVineIssue>(
        comicRecordOf("<issue><issue_number>12.5</issue_number><has_staff_review>false</has_staff_review>"
                      "<volume>A plain text</volume></issue>"));
    ASSERT_TRUE(issue);
    // A valid record without an id still gives one pair with an empty value, while an invalid one
    // gives no pairs at all.
    EXPECT_EQ(pairsText(issue->identifiers()), QStringLiteral("comicvine_id=")) << "a valid issue without id";
    // The fraction is dropped: "12.5" becomes 12.
    EXPECT_EQ(issue->indexInOwnerCollection(), 12);
    EXPECT_FALSE(issue->hasReview());
    EXPECT_EQ(issue->ownerCollection(), nullptr) << "a text is no volume record";
    EXPECT_EQ(issue->ownerCollectionName(), QString());
    ZNTComicVineIssue invalid{Dictionary()};
    EXPECT_TRUE(invalid.identifiers().isEmpty());

    const auto volume = std::dynamic_pointer_cast<ZNTComicVineCollection>(
        comicRecordOf("<volume><first_issue>7</first_issue><issues>none</issues></volume>"));
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->firstIssue(), nullptr);
    // The 7 stands as bare text where a nested issue is expected, so there is no first issue to
    // ask and the number falls back to 0, not 7.
    EXPECT_EQ(volume->firstIssueNumber(), 0);
    EXPECT_TRUE(volume->issuesNameAndNumber().isEmpty());
}

TEST_F(ComicVineRecords, EqualityById)
{
    struct Row { const char* why; QByteArray a; QByteArray b; bool equal; };
    // Equality needs the same class and the same id, with letter case ignored. Other fields play
    // no part: two volumes named a and b are equal by their id 2866. Two records of one class that
    // both lack an id count as equal too, which matters when records are searched for or merged by
    // equal().
    const Row rows[] = {
        {"one class, one id", "<volume><id>2866</id><name>a</name></volume>", "<volume><id>2866</id><name>b</name></volume>", true},
        {"one class, ids in other letter case", "<issue><id>abc</id></issue>", "<issue><id>ABC</id></issue>", true},
        {"one class, other ids", "<volume><id>1</id></volume>", "<volume><id>2</id></volume>", false},
        {"one class, neither with an id", "<person><name>a</name></person>", "<person><name>b</name></person>", true},
        {"an issue and a volume of one id", "<issue><id>1</id></issue>", "<volume><id>1</id></volume>", false},
        {"a plain record and a typed one of one id", "<publisher><id>1</id></publisher>", "<person><id>1</id></person>", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto a = comicRecordOf(r.a);
        const auto b = comicRecordOf(r.b);
        EXPECT_EQ(a->equal(b.get()), r.equal);
        // Asked in both directions, since a plain record compared with a typed one could answer
        // differently from the reverse.
        EXPECT_EQ(b->equal(a.get()), r.equal);
    }
    const auto record = comicRecordOf("<volume><id>1</id></volume>");
    EXPECT_FALSE(record->equal(nullptr));
}

TEST_F(ComicVineRecords, APictureIsFetchedByItsLink)
{
    StandInServer server;
    server.route("GET", "/a/uploads/scale_large/1.png", StandInServer::Answer::ok(pngOf(30, 45), "image/png"));
    // Any path without a route gets a 404, so the thumb link below fails without a route of its
    // own.
    server.fallback(StandInServer::Answer::withStatus(404));
    const QByteArray large = server.url(QStringLiteral("/a/uploads/scale_large/1.png")).toUtf8();
    const QByteArray missing = server.url(QStringLiteral("/a/uploads/thumb/1.png")).toUtf8();
    // With only a thumb and a super link, any size takes the super one and small takes the thumb.
    // Medium falls back to neither, so it has no link.
    const auto record = comicRecordOf("<volume><image><thumb_url>" + missing + "</thumb_url><super_url>" + large
                                      + "</super_url></image></volume>");
    // The pictures are fetched on a second thread. get() waits for it to finish, so the record
    // captured by reference outlives its use there. The order of the sizes fixes both the order of
    // the pictures and the order of the requests checked at the end.
    const QList<QImage> pictures = std::async(std::launch::async, [&] {
                                       QList<QImage> fetched;
                                       for (const imageSizes size : {imageSizes{0}, imageSizes::small, imageSizes::medium})
                                           fetched.append(record->image(size));
                                       return fetched;
                                   }).get();
    // Must hold before the three pictures are taken by index.
    ASSERT_EQ(pictures.size(), 3);
    const QImage &largest = pictures.at(0), &small = pictures.at(1), &medium = pictures.at(2);
    EXPECT_EQ(largest.size(), QSize(30, 45));
    EXPECT_TRUE(small.isNull()) << "a 404";
    EXPECT_TRUE(medium.isNull()) << "no link: nothing fetched";
    // Two requests for three pictures: medium never reached the server, and the failed small
    // picture was not retried with the other link.
    EXPECT_EQ(server.targets(), (QList<QByteArray>{"/a/uploads/scale_large/1.png", "/a/uploads/thumb/1.png"}));
}
