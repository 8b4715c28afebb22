/*
 * Checks how service settings come out of two layers: a property list shipped as a resource, and a
 * file of the same name in the user's configuration folder that takes precedence. The tests put
 * their resources and user files in place first and then make the settings object whose values
 * they check. One test reads the program's own resource instead, and the last follows the merge
 * into the address of the update feed.
 */
#include "AppBaseTestSupport.h"

#include "base/ServiceSettings.h"
#include "base/ZNTAppUpdaterSession.h"

using ZNTApplicationLib::ServiceSettings;

namespace {

// The three services differ in shape on purpose: svc has several entries, other has a single one,
// and plain is a bare text, so that an override can also change the kind of a value.
const QByteArray kShipped = plist(
    "<dict><key>svc</key><dict><key>base</key><string>https://svc.example</string>"
    "<key>key</key><string>shipped-made-up-key</string><key>covers</key><string>https://covers.example</string></dict>"
    "<key>other</key><dict><key>key</key><string>other-made-up-key</string></dict>"
    "<key>plain</key><string>text</string></dict>");

} // namespace

TEST(ServiceSettings, TheUsersFileOverridesEntryByEntry)
{
    FreshHome home;
    TestResources resources;
    resources.add(QStringLiteral("test.plist"), kShipped);
    {
        const ServiceSettings shipped(QStringLiteral("test.plist"));
        EXPECT_EQ(shipped.text(QStringLiteral("svc"), QStringLiteral("key")), QStringLiteral("shipped-made-up-key"));
        // The path of the user's file is known even though this test has not written the file yet.
        EXPECT_EQ(shipped.userFile().path(), home.configFolder() + QStringLiteral("/test.plist"));
        EXPECT_FALSE(shipped.shippedFile().isNull());
    }
    // SVC and KEY are in capitals while the shipped names are in small letters, so the override
    // works only if names are matched without regard to case.
    writeFile(home.configFolder() + QStringLiteral("/test.plist"),
              plist("<dict><key>SVC</key><dict><key>KEY</key><string>users-made-up-key</string></dict>"
                    "<key>other</key><dict><key>key</key><string></string></dict>"
                    "<key>plain</key><dict><key>now</key><string>a dictionary</string></dict>"
                    "<key>added</key><dict><key>base</key><string>https://added.example</string></dict></dict>"));
    const ServiceSettings settings(QStringLiteral("test.plist"));
    // An entry that is absent and one that is present but empty both read as an empty text, so
    // these rows alone cannot tell the two apart.
    struct Row { const char* why; const char* service; const char* entry; const char* expected; };
    const Row rows[] = {
        {"one entry overridden, whatever its letter case", "svc", "key", "users-made-up-key"},
        {"the others of that service stay", "svc", "base", "https://svc.example"},
        {"and stay", "svc", "covers", "https://covers.example"},
        {"an emptied key stays empty", "other", "key", ""},
        {"a dictionary replaces a text", "plain", "now", "a dictionary"},
        {"a service of the user's own", "added", "base", "https://added.example"},
        {"absent", "svc", "nothing", ""},
        {"no such service", "none", "key", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(settings.text(QString::fromUtf8(r.service), QString::fromUtf8(r.entry)), QString::fromUtf8(r.expected));
    }
    // This separates the emptied key from a missing one: the user's empty text replaced the
    // shipped value and did not remove the entry.
    EXPECT_TRUE(settings.service(QStringLiteral("other")).hasKey(QStringLiteral("key")));
    // The four are svc, other, plain and added. SVC was merged into svc; kept as a name of its own
    // it would make five.
    EXPECT_EQ(settings.values().keys().size(), 4);
    // The files themselves are not changed by reading.
    const ServiceSettings again(QStringLiteral("test.plist"));
    EXPECT_EQ(again.text(QStringLiteral("svc"), QStringLiteral("covers")), QStringLiteral("https://covers.example"));
}

TEST(ServiceSettings, MissingOrBrokenFilesCountAsEmpty)
{
    FreshHome home;
    TestResources resources;
    // Neither layer has a file of this name.
    EXPECT_TRUE(ServiceSettings(QStringLiteral("none.plist")).values().isEmpty());
    resources.add(QStringLiteral("test.plist"), kShipped);
    // This list is well formed but its root is an array, so it has no entries to lay over the
    // shipped ones.
    writeFile(home.configFolder() + QStringLiteral("/test.plist"), plist("<array><string>not a dictionary</string></array>"));
    const ServiceSettings settings(QStringLiteral("test.plist"));
    EXPECT_EQ(settings.text(QStringLiteral("svc"), QStringLiteral("key")), QStringLiteral("shipped-made-up-key"));
}

TEST(ServiceSettings, EveryKeyedServiceShipsItsKeysAndAnHttpsBase)
{
    // The program's own resource: the values are not repeated here.
    FreshHome home;
    // The fresh home keeps a user's own file out of the result, so the shipped values are what is
    // tested.
    const ServiceSettings settings = ServiceSettings::webServices();
    struct Row { const char* service; QStringList keys; };
    const Row rows[] = {
        {"googlebooks", {"key"}},
        {"worldcat", {"key"}},
        {"librarything", {"key"}},
        {"springer", {"key"}},
        {"amazon", {"secretkey", "accesskeyid"}},
        {"goodreads", {"key"}},
        {"comicvine", {"key"}},
        {"marvel", {"publickey", "privatekey"}},
        {"ieee", {"key"}},
        {"dropbox", {"clientid", "clientsecret"}},
        {"googledrive", {"clientid", "clientsecret"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.service);
        // The message names only the key and the trace only the service, so a failure does not
        // print the value itself.
        for (const QString& key : r.keys)
            EXPECT_FALSE(settings.text(QString::fromUtf8(r.service), key).isEmpty()) << key.toStdString();
    }
    // The entry has to exist and be empty. The text alone would also be empty if the entry were
    // missing.
    EXPECT_TRUE(settings.service(QStringLiteral("amazon")).hasKey(QStringLiteral("associatetag")));
    EXPECT_TRUE(settings.text(QStringLiteral("amazon"), QStringLiteral("associatetag")).isEmpty()) << "left to us: none";
    for (const Dictionary::Entry& service : settings.values()) {
        SCOPED_TRACE(service.first.toString().toStdString());
        const Dictionary entries = Dictionary::fromVariant(service.second);
        // A service that is not a dictionary ends the test here, as there would be no entries to
        // walk.
        ASSERT_FALSE(entries.isNull());
        for (const Dictionary::Entry& entry : entries) {
            const QString value = entry.second.toString();
            if (value.contains(QStringLiteral("://"))) {
                EXPECT_TRUE(value.startsWith(QStringLiteral("https://"))) << entry.first.toString().toStdString();
            }
        }
    }
    // The walk above checks just what it finds and would pass if these entries were gone, so they
    // are asked for by name.
    EXPECT_TRUE(settings.text(QStringLiteral("openlibrary"), QStringLiteral("covers")).startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(settings.text(QStringLiteral("mediawiki"), QStringLiteral("base")).contains(QStringLiteral("^0")));
}

TEST(ServiceSettings, TheFeedAddressIsReadThroughThem)
{
    FreshHome home;
    TestResources resources;
    resources.add(QStringLiteral("updatefeed.plist"),
                  plist("<dict><key>host</key><string>updates.example.org</string><key>path</key>"
                        "<string>/Apps/Folvane/updateinfo.xml</string></dict>"));
    // Host and path stand at the top level, not inside a service, so this also shows that plain
    // texts there are merged one by one.
    writeFile(home.configFolder() + QStringLiteral("/updatefeed.plist"),
              plist("<dict><key>host</key><string>mirror.example.net</string></dict>"));
    EXPECT_EQ(ZNTAppUpdaterLib::ZNTAppUpdaterSession::configuredFeedAddress(),
              QStringLiteral("https://mirror.example.net/Apps/Folvane/updateinfo.xml"))
        << "the user's host, the shipped path";
}
