// What the Marvel classes share: the endpoint of each kind (the host from
// the settings, an id only as digits), the names of the picture renditions
// and the reading of the service's dates.
#include "MarvelTestSupport.h"

#include "webservices/marvel/ZNTMarvelLib.h"

using namespace ZNTMarvelLib;

TEST(MarvelModule, EndpointsFromTheSettingsHost)
{
    // The settings must be in place before the table is built, because the endpoints are computed
    // while its rows are initialised. The loop further down only compares finished strings.
    MarvelHome home(QStringLiteral("catalogue.example/"), QStringLiteral("pub"), QStringLiteral("priv"));
    struct Row { const char* why; QString made; const char* expected; };
    const Row rows[] = {
        {"comics, https for a host without scheme", apiEndPointForEntity(entityTypes::comics), "https://catalogue.example/v1/public/comics"},
        {"series", apiEndPointForEntity(entityTypes::series), "https://catalogue.example/v1/public/series"},
        {"characters", apiEndPointForEntity(entityTypes::characters), "https://catalogue.example/v1/public/characters"},
        {"stories", apiEndPointForEntity(entityTypes::stories), "https://catalogue.example/v1/public/stories"},
        {"events", apiEndPointForEntity(entityTypes::events), "https://catalogue.example/v1/public/events"},
        {"creators", apiEndPointForEntity(entityTypes::creators), "https://catalogue.example/v1/public/creators"},
        {"kind 0 has none", apiEndPointForEntity(entityTypes{0}), ""},
        {"kind 7 has none", apiEndPointForEntity(entityTypes{7}), ""},
        {"a comic by id", apiEndPointForIndexedEntity(entityTypes::comics, QStringLiteral("123")),
         "https://catalogue.example/v1/public/comics/123"},
        {"kind 9 with an id", apiEndPointForIndexedEntity(entityTypes{9}, QStringLiteral("123")), ""},
        {"an id that climbs", apiEndPointForIndexedEntity(entityTypes::comics, QStringLiteral("12/../3")), ""},
        {"an id with a blank", apiEndPointForIndexedEntity(entityTypes::comics, QStringLiteral("1 2")), ""},
        {"an empty id", apiEndPointForIndexedEntity(entityTypes::comics, QString()), ""},
        {"an id with a query", apiEndPointForIndexedEntity(entityTypes::comics, QStringLiteral("1?x=2")), ""},
        {"an id in other digits", apiEndPointForIndexedEntity(entityTypes::comics, QString::fromUtf8("\xd9\xa1\xd9\xa2")), ""},
        {"a host of the caller's", apiEndPointForEntity(entityTypes::creators, QStringLiteral("http://127.0.0.1:9")),
         "http://127.0.0.1:9/v1/public/creators"},
        {"no host, no endpoint", apiEndPointForEntity(entityTypes::comics, QString()), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.made, QString::fromUtf8(r.expected));
    }
}

TEST(MarvelModule, RenditionNames)
{
    struct Row { qint64 size; qint64 orientation; const char* expected; };
    // Orientation 2 selects standard and 3 landscape; the others tried, 0, 1 and 9, give portrait.
    // The size has no such default: outside 1 to 3 the name is empty whatever the orientation. The
    // second word depends on both numbers, so "fantastic" is size 2 in portrait but size 3 in
    // standard.
    const Row rows[] = {
        {1, 0, "portrait_medium"},      {1, 1, "portrait_medium"},       {1, 2, "standard_medium"},
        {1, 3, "landscape_medium"},     {2, 1, "portrait_fantastic"},    {2, 2, "standard_xlarge"},
        {2, 3, "landscape_xlarge"},     {3, 0, "portrait_uncanny"},      {3, 2, "standard_fantastic"},
        {3, 3, "landscape_incredible"}, {3, 9, "portrait_uncanny"},      {0, 2, ""},
        {4, 1, ""},                     {4, 3, ""},                      {-1, 3, ""},
    };
    for (const Row& r : rows) {
        // These rows have no description, so the two numbers themselves identify a failing one.
        SCOPED_TRACE(QStringLiteral("size %1, orientation %2").arg(r.size).arg(r.orientation).toStdString());
        EXPECT_EQ(lastImagePathComponent(r.size, imageOrientation{r.orientation}), QString::fromLatin1(r.expected));
    }
}

TEST(MarvelModule, DatesTheServiceWrites)
{
    // expected: the instant in UTC, then the day the text names; "" for none.
    struct Row { const char* why; const char* text; const char* utc; const char* day; };
    // The offset is subtracted to reach UTC: 10:00 at +0530 is 04:30. A text without an offset
    // counts as UTC, so the result does not depend on the zone of the machine. Anything that does
    // not fit completely is refused and not repaired, such as 75 minutes in an offset, 30 February
    // or words after the end.
    const Row rows[] = {
        {"offset -0500 is five hours", "2019-08-21T00:00:00-0500", "2019-08-21T05:00:00Z", "2019-08-21"},
        {"offset +0530, hours and minutes", "2019-08-21T10:00:00+0530", "2019-08-21T04:30:00Z", "2019-08-21"},
        {"offset with a colon", "2019-08-21T10:00:00-04:00", "2019-08-21T14:00:00Z", "2019-08-21"},
        {"offset in hours alone", "2019-08-21T10:00:00+02", "2019-08-21T08:00:00Z", "2019-08-21"},
        {"Z", "2014-05-12T10:30:00Z", "2014-05-12T10:30:00Z", "2014-05-12"},
        {"no offset is UTC", "2014-05-12T10:30:00", "2014-05-12T10:30:00Z", "2014-05-12"},
        {"fraction of a second", "2014-05-12T10:30:00.250-0400", "2014-05-12T14:30:00Z", "2014-05-12"},
        {"late at a negative offset keeps its own day", "2019-08-21T23:00:00-0500", "2019-08-22T04:00:00Z", "2019-08-21"},
        {"a day alone", "2019-08-21", "2019-08-21T00:00:00Z", "2019-08-21"},
        {"empty", "", "", ""},
        {"the service's no-date", "-0001-11-30T00:00:00-0500", "", ""},
        {"a day that does not exist", "2019-02-30T00:00:00-0500", "", ""},
        {"a time that does not exist", "2019-02-03T25:00:00-0500", "", ""},
        {"minutes of the offset out of range", "2019-02-03T10:00:00-0575", "", ""},
        {"words after the offset", "2019-02-03T10:00:00-0500 EST", "", ""},
        {"a day alone, not the SQL form", "21/08/2019", "", ""},
        {"a short time", "2019-08-21T10:00", "", ""},
        {"a T alone", "T", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<QDateTime> date = stringDateToDate(QString::fromLatin1(r.text));
        // Converting to UTC first makes the text independent of the offset the date carries.
        // ISODate prints whole seconds, which is why the row with .250 expects none. No date
        // becomes an empty string and so matches the "" of the table.
        EXPECT_EQ(date ? date->toUTC().toString(Qt::ISODate) : QString(), QString::fromLatin1(r.utc));
        // The optional is passed on as it is, so the refused texts also check that a missing date
        // gives an empty day.
        EXPECT_EQ(dateToSqlText(date), QString::fromLatin1(r.day));
    }
}
