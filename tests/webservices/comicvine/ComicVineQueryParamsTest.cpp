// The parameters of a comic database request and the query text they make.
#include "ComicVineTestSupport.h"

#include "webservices/comicvine/ZNTComicVineQueryParams.h"

#include <functional>

using namespace ZNTComicVineLib;

TEST(ComicVineQueryParams, QueryTexts)
{
    struct Row { const char* why; std::function<void(ZNTComicVineQueryParams&)> fill; const char* query; };
    // Parameters appear in the order in which they were first set. Inside a group the entries are
    // written as key:value and joined by commas, and the finished value is escaped as a whole:
    // name:Moon becomes name%3AMoon, and the joining comma %2C.
    const Row rows[] = {
        {"a new set: empty", [](ZNTComicVineQueryParams&) {}, ""},
        {"a filter and a limit, in the order given",
         [](ZNTComicVineQueryParams& p) {
             p.filterAdd(QStringLiteral("name"), QStringLiteral("Moon"));
             p.setLimit(50);
         },
         "filter=name%3AMoon&limit=50"},
        {"the limit first when set first",
         [](ZNTComicVineQueryParams& p) {
             p.setLimit(10);
             p.filterAdd(QStringLiteral("id"), QStringLiteral("4050-2866"));
         },
         "limit=10&filter=id%3A4050-2866"},
        {"filters joined by a comma inside one value",
         [](ZNTComicVineQueryParams& p) {
             p.filterAdd(QStringLiteral("name"), QStringLiteral("Moon Knight"));
             p.filterAdd(QStringLiteral("issue_number"), QStringLiteral("7"));
         },
         "filter=name%3AMoon%20Knight%2Cissue_number%3A7"},
        {"the same filter twice: the second value, in the first place",
         [](ZNTComicVineQueryParams& p) {
             p.filterAdd(QStringLiteral("name"), QStringLiteral("a"));
             p.filterAdd(QStringLiteral("volume"), QStringLiteral("v"));
             // Keys are matched without regard to case, so NAME finds the first filter. Only its
             // value changes: the key stays as first written and keeps its place before volume.
             p.filterAdd(QStringLiteral("NAME"), QStringLiteral("b"));
         },
         "filter=name%3Ab%2Cvolume%3Av"},
        {"removing the only filter leaves the group empty",
         [](ZNTComicVineQueryParams& p) {
             p.filterAdd(QStringLiteral("name"), QStringLiteral("a"));
             // The emptied group is not taken away, so "filter=" is still written, and ahead of
             // the limit that was set later.
             p.filterRemove(QStringLiteral("name"));
             p.setLimit(5);
         },
         "filter=&limit=5"},
        {"removing a filter never added changes nothing",
         [](ZNTComicVineQueryParams& p) {
             p.filterAdd(QStringLiteral("name"), QStringLiteral("a"));
             p.filterRemove(QStringLiteral("volume"));
         },
         "filter=name%3Aa"},
        {"sort orders",
         [](ZNTComicVineQueryParams& p) {
             // The flag means ascending: false writes desc and true writes asc.
             p.sortAdd(QStringLiteral("name"), false);
             p.sortAdd(QStringLiteral("date_added"), true);
             p.sortAdd(QStringLiteral("id"), true);
             p.sortRemove(QStringLiteral("id"));
         },
         "sort=name%3Adesc%2Cdate_added%3Aasc"},
        {"field names only; the keys serve their removal",
         [](ZNTComicVineQueryParams& p) {
             // Unlike filters and sort orders, a field writes only its second argument. The keys
             // a, b and c never reach the query; c merely lets fieldRemove find deck again.
             p.fieldAdd(QStringLiteral("a"), QStringLiteral("id"));
             p.fieldAdd(QStringLiteral("b"), QStringLiteral("name"));
             p.fieldAdd(QStringLiteral("c"), QStringLiteral("deck"));
             p.fieldRemove(QStringLiteral("c"));
         },
         "field_list=id%2Cname"},
        {"values that would break the query stay inside their parameter",
         [](ZNTComicVineQueryParams& p) { p.filterAdd(QStringLiteral("name"), QStringLiteral("Tom & Jerry #1 = \u00e9t\u00e9?")); },
         "filter=name%3ATom%20%26%20Jerry%20%231%20%3D%20%C3%A9t%C3%A9%3F"},
        {"another entry a caller stores",
         [](ZNTComicVineQueryParams& p) {
             // A value stored directly is escaped like the groups are, so its comma becomes %2C
             // too.
             p.setValueForKey(QStringLiteral("resources"), QStringLiteral("volume,issue"));
             p.setLimit(3);
         },
         "resources=volume%2Cissue&limit=3"},
        {"a group under which something else stands takes no change",
         [](ZNTComicVineQueryParams& p) {
             // A plain text now stands where filterAdd expects its group. Adding and removing both
             // leave it alone, so the caller's own value is neither overwritten nor mixed with
             // filters.
             p.setValueForKey(QStringLiteral("filter"), QStringLiteral("raw"));
             p.filterAdd(QStringLiteral("name"), QStringLiteral("a"));
             p.filterRemove(QStringLiteral("name"));
         },
         "filter=raw"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new set for each row, since the order of the parameters depends on everything set
        // before.
        ZNTComicVineQueryParams params;
        r.fill(params);
        EXPECT_EQ(params.query(), QString::fromUtf8(r.query));
    }
}

TEST(ComicVineQueryParams, PageSizeFromOneToAHundred)
{
    struct Row { qint64 given; qint64 kept; };
    // Both ends, 1 and 100, are accepted. Values outside are ignored rather than moved to the
    // nearest end: 101 on a new set leaves the limit at 0, which means no limit parameter in the
    // query.
    const Row rows[] = {{0, 0}, {-5, 0}, {101, 0}, {1, 1}, {100, 100}, {50, 50}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.given);
        ZNTComicVineQueryParams params;
        params.setLimit(r.given);
        EXPECT_EQ(params.limit(), r.kept);
        EXPECT_EQ(params.query(), r.kept ? QStringLiteral("limit=%1").arg(r.kept) : QString());
    }
    ZNTComicVineQueryParams params;
    params.setLimit(20);
    params.setLimit(500);
    EXPECT_EQ(params.limit(), 20) << "an out-of-range size leaves the previous one";

    ZNTComicVineQueryParams withoutStore;
    // A default-made Dictionary takes the place of the store, unlike one from
    // Dictionary::create(). filterAdd must cope with that and does not set up a store of its own,
    // so the query stays empty.
    withoutStore.setData(Dictionary());
    withoutStore.filterAdd(QStringLiteral("name"), QStringLiteral("a"));
    EXPECT_EQ(withoutStore.query(), QString());
}
