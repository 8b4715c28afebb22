// The comic database module: the entity kinds' resource names, the API's
// date texts, the kind a detail URL names, and the endpoint the settings
// give.
#include "ComicVineTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "webservices/comicvine/ZNTComicVineLib.h"

using namespace ZNTComicVineLib;

TEST(ComicVineLib, ResourceNamesOfTheKinds)
{
    struct Row { qint64 kind; const char* singular; const char* plural; };
    // The kinds run from 1 to 6; 0, 7 and -1 lie just outside and must give empty names. The
    // plurals need a table of their own, since adding an s would not give series_list or people.
    const Row rows[] = {
        {1, "issue", "issues"},   {2, "series", "series_list"}, {3, "character", "characters"},
        {4, "volume", "volumes"}, {5, "person", "people"},      {6, "story_arc", "story_arcs"},
        {0, "", ""},              {7, "", ""},                  {-1, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(urlFragmentForEntity(entityTypes(r.kind), false), QString::fromLatin1(r.singular));
        EXPECT_EQ(urlFragmentForEntity(entityTypes(r.kind), true), QString::fromLatin1(r.plural));
    }
}

TEST(ComicVineLib, DateTexts)
{
    struct Row { const char* why; const char* text; const char* read; };
    // The text "none" stands for a date that was not read. A broken time spoils the whole text:
    // "2008-06-06 25:00:00" gives no date at all, not the midnight of its day. Only a text with no
    // time part is read as midnight.
    const Row rows[] = {
        {"empty", "", "none"},
        {"a day: its midnight", "1980-11-01", "1980-11-01 00:00:00"},
        {"a day and a time: that moment, as written", "2008-06-06 11:08:33", "2008-06-06 11:08:33"},
        {"blanks around", " 2008-06-06 11:08:33 ", "2008-06-06 11:08:33"},
        {"the service's empty date", "0000-00-00 00:00:00", "none"},
        {"a day that does not exist", "2021-02-30", "none"},
        {"a month and a year only", "1980-11", "none"},
        {"another form", "Nov 1, 1980", "none"},
        {"a day with a broken time", "2008-06-06 25:00:00", "none"},
        {"a day with a time without seconds", "2008-06-06 11:08", "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(dateText(stringDateToDate(QString::fromLatin1(r.text))), QString::fromLatin1(r.read));
    }
}

TEST(ComicVineLib, TheKindADetailUrlNames)
{
    struct Row { const char* why; const char* url; const char* host; const char* kind; };
    const Row rows[] = {
        {"a volume", "https://comicvine.gamespot.com/api/volume/4050-2866/", "comicvine.gamespot.com", "volume"},
        {"letter case of the host ignored", "https://ComicVine.GameSpot.com/API/issue/4000-1/", "comicvine.gamespot.com", "issue"},
        {"nothing after the resource", "https://comicvine.gamespot.com/api/people", "comicvine.gamespot.com", "people"},
        {"a port is part of the host", "https://127.0.0.1:5123/api/person/4040-1/", "127.0.0.1:5123", "person"},
        {"another port", "https://127.0.0.1:5124/api/person/4040-1/", "127.0.0.1:5123", ""},
        {"another host", "https://example.org/api/volume/4050-1/", "comicvine.gamespot.com", ""},
        {"the host without /api/", "https://comicvine.gamespot.com/volume/4050-1/", "comicvine.gamespot.com", ""},
        {"empty", "", "comicvine.gamespot.com", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(entityTypeForURL(QString::fromLatin1(r.url), QString::fromLatin1(r.host)), QString::fromLatin1(r.kind));
    }
}

TEST(ComicVineLib, TheEndpointIsHttpsAtTheHostAndPortOfTheSetting)
{
    struct Row { const char* setting; const char* endpoint; const char* host; };
    const Row rows[] = {
        {"https://comicvine.gamespot.com", "https://comicvine.gamespot.com", "comicvine.gamespot.com"},
        {"comicvine.gamespot.com/", "https://comicvine.gamespot.com", "comicvine.gamespot.com"},
        {"http://127.0.0.1:5123/", "https://127.0.0.1:5123", "127.0.0.1:5123"},
        {"  https://Example.ORG:8443/some/path?x=1 ", "https://example.org:8443", "example.org:8443"},
        {"", "", ""},
        {"https://", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.setting);
        const QUrl endpoint = apiEndpointOf(QString::fromLatin1(r.setting));
        EXPECT_EQ(endpoint.toString(), QString::fromLatin1(r.endpoint));
        // This host text, port included, is the form in which entityTypeForURL expects its second
        // argument.
        EXPECT_EQ(apiHostOf(endpoint), QString::fromLatin1(r.host));
    }

    // The settings: the shipped address, which the user's own file overrides.
    FreshHome home;
    // Asked before the user's file is written, so the shipped value answers. It also means the
    // setting has been read once already when the file appears.
    EXPECT_EQ(apiHost(), QStringLiteral("comicvine.gamespot.com"));
    EXPECT_EQ(entityTypeForURL(QStringLiteral("https://comicvine.gamespot.com/api/character/4005-1/")), QStringLiteral("character"));
    // The base is given without a scheme. The checks below see it in the same process, so a value
    // kept from the first reading would make them fail.
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>comicvine</key><dict><key>base</key><string>127.0.0.1:5123</string></dict></dict>"));
    EXPECT_EQ(apiEndpoint().toString(), QStringLiteral("https://127.0.0.1:5123"));
    // Without a host argument the configured one is compared. The same address that gave
    // "character" above now belongs to another host and gives nothing, while the local address is
    // recognised.
    EXPECT_EQ(entityTypeForURL(QStringLiteral("https://comicvine.gamespot.com/api/character/4005-1/")), QString());
    EXPECT_EQ(entityTypeForURL(QStringLiteral("https://127.0.0.1:5123/api/character/4005-1/")), QStringLiteral("character"));
}
