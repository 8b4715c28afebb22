// The Dropbox account and file records, as the service's JSON fills them.
#include "webservices/cloud/ZNTDropboxAccountV2.h"
#include "webservices/cloud/ZNTDropboxFolderitem.h"
#include "webservices/cloud/ZNTDropboxFolderitemV2.h"

#include <gtest/gtest.h>

using namespace ZNTDropBoxLib;
using namespace ZNTWebServicesCoreLib;

namespace {

// Parses a literal and returns the item by value. A parse error is only a non-fatal failure, so
// the test goes on with whatever parse() returned and later expectations may fail too; the first
// message is the one to read.
JsonItem parsedJson(const char* json)
{
    JsonItem::ParseError error;
    JsonItem item = JsonItem::parse(QByteArray(json), &error);
    EXPECT_FALSE(error.isError()) << error.message.toStdString();
    return item;
}

// Comparing as std::string lets a QString be checked against a plain literal by content, and a
// failure then prints readable text.
std::string text(const QString& s)
{
    return s.toStdString();
}

} // namespace

// Each row fills a record of its own and goes through the same getters, so a new case needs only a
// new row. The first row is read again after the loop for the values that only a full file reply
// has, so it must stay first.
TEST(DropboxRecords, AFileOrFolderReadsItsMetadata)
{
    // The two strings are compared with a std::string, so a missing value is written as "" and
    // must not be nullptr.
    struct Row {
        const char* why;
        const char* json;
        bool valid, directory, deleted;
        const char* name;
        const char* extension;
        quint64 length;
    };
    // The name is what follows the last slash of path_lower, and the extension what follows the
    // last dot of the name: "/x/archive.tar.gz" gives "archive.tar.gz" and "gz". A folder is the
    // exception and gives no extension. Validity follows the id and not the path: the deleted
    // entry has a path but no id and is invalid, while "/trailing/" yields no name and is still
    // valid.
    const Row rows[] = {
        {"a file: the lower-case path's last segment names it",
         R"j({".tag":"file","id":"id:a1","path_lower":"/books/dune.epub","path_display":"/Books/Dune.EPUB","size":1536,
             "client_modified":"2024-03-01T10:00:00Z","server_modified":"2024-03-02T11:00:00Z","rev":"015f"})j",
         true, false, false, "dune.epub", "epub", 1536},
        {"a folder whose name has a dot has no extension", R"j({".tag":"folder","id":"id:f1","path_lower":"/photos.2024"})j",
         true, true, false, "photos.2024", "", 0},
        {"a deleted entry is neither a folder nor valid without an id", R"j({".tag":"deleted","path_lower":"/gone.pdf"})j",
         false, false, true, "gone.pdf", "pdf", 0},
        {"no tag: neither a folder nor deleted", R"j({"id":"id:n","path_lower":"/x/archive.tar.gz"})j", true, false, false,
         "archive.tar.gz", "gz", 0},
        {"the tag is read without regard to case", R"j({".tag":"Folder","id":"id:c","path_lower":"/c"})j", true, true,
         false, "c", "", 0},
        {"a path ending in / has no name", R"j({"id":"id:s","path_lower":"/trailing/"})j", true, false, false, "", "", 0},
        {"an error object is no record", R"j({"error_summary":"path/not_found/..","error":{".tag":"path"}})j", false, false,
         false, "", "", 0},
    };
    for (const Row& r : rows) {
        // The expectations below are the same lines for each row, so the trace is what tells which
        // row failed.
        SCOPED_TRACE(r.why);
        const ZNTDropboxFolderitemV2 item(parsedJson(r.json));
        EXPECT_EQ(item.isValid(), r.valid);
        EXPECT_EQ(item.exists(), r.valid);
        EXPECT_EQ(item.directory(), r.directory);
        EXPECT_EQ(item.deleted(), r.deleted);
        EXPECT_EQ(text(item.name()), r.name);
        EXPECT_EQ(text(item.fileExtension()), r.extension);
        EXPECT_EQ(item.length(), r.length);
        // The location is the path and not the id, which differ in a row such as "id:a1" with
        // "/books/dune.epub".
        EXPECT_EQ(item.locationID(), item.path());
    }
    const ZNTDropboxFolderitemV2 file(parsedJson(rows[0].json));
    EXPECT_EQ(text(file.pathForDisplay()), "/Books/Dune.EPUB") << "the capitals are kept for showing";
    EXPECT_EQ(text(file.modificationDate()), "2024-03-01T10:00:00Z");
    EXPECT_EQ(text(file.serverModificationDate()), "2024-03-02T11:00:00Z");
    EXPECT_EQ(text(file.revision()), "015f");
    // 1536 / 1024 = 1.50, so a kB counts 1024 bytes here; counted by 1000 it would read 1.54.
    EXPECT_EQ(text(file.lengthDescription()), "1.50 kB");
}

// The children come through appendItems() after the record is built. The second one lies a folder
// deeper, in /books/x, and is still counted and listed beside the first: the record does not sort
// children into levels by their paths.
TEST(DropboxRecords, AFolderKeepsTheChildrenItIsGiven)
{
    ZNTDropboxFolderitemV2 folder(parsedJson(R"j({".tag":"folder","id":"id:f","path_lower":"/books"})j"));
    EXPECT_EQ(folder.count(), 0);
    const auto a = std::make_shared<ZNTDropboxFolderitemV2>(parsedJson(R"j({"id":"id:a","path_lower":"/books/a.pdf"})j"));
    const auto b = std::make_shared<ZNTDropboxFolderitemV2>(parsedJson(R"j({"id":"id:b","path_lower":"/books/x/b.pdf"})j"));
    folder.appendItems({a, b});
    EXPECT_EQ(folder.count(), 2);
    // An ASSERT, because at(1) below would be out of range on a shorter list.
    ASSERT_EQ(folder.items().size(), 2);
    // This compares shared pointers, so the list has to hold the same object that was appended and
    // not an equal copy.
    EXPECT_EQ(folder.items().at(1), b) << "one flat level, in the order given";
    QList<ZNTWSFolderitemRef> copy = folder.items();
    copy.clear();
    EXPECT_EQ(folder.count(), 2) << "items() is the caller's list";
}

// The contents list has three entries, the second a bare string. count() gives 3 but items() gives
// 2, so count() must not serve as the bound of a loop over items().
TEST(DropboxRecords, TheEarlierApiRecordReadsItsOwnKeys)
{
    const ZNTDropboxFolderitem folder(parsedJson(
        R"j({"path":"/Books.old","is_dir":true,"rev":"9a","size":"0 bytes","modified":"Tue, 19 Jul 2011 21:55:38 +0000",
            "root":"dropbox","thumb_exists":false,"hash":"37eb1ba1849d4b0fb0b28caf7ef3af52","team":{"team_id":"t1"},
            "contents":[{"path":"/Books.old/a.epub","bytes":2048,"size":"2 KB","rev":"1"},
                        "not a dictionary",
                        {"path":"/Books.old/b","is_dir":true,"rev":"2"}]})j"));
    EXPECT_TRUE(folder.isValid());
    EXPECT_TRUE(folder.directory());
    EXPECT_EQ(text(folder.name()), "Books.old");
    // The V2 record gives "" for such a folder, as "photos.2024" shows above, so an extension says
    // nothing about the kind of item when both versions are in play.
    EXPECT_EQ(text(folder.fileExtension()), "old") << "no folder test in this version";
    EXPECT_EQ(folder.count(), 3) << "every entry of the list";
    const QList<ZNTWSFolderitemRef> children = folder.items();
    ASSERT_EQ(children.size(), 2) << "the dictionaries only";
    EXPECT_EQ(text(children.at(0)->name()), "a.epub");
    // The number comes from "bytes" and the text from "size". In the V2 JSON it is "size" that
    // holds the number.
    EXPECT_EQ(children.at(0)->length(), 2048u);
    EXPECT_EQ(text(children.at(0)->lengthDescription()), "2 KB") << "the service's own size text";
    EXPECT_TRUE(children.at(1)->directory());
    // The JSON above has no "id" key; its "rev" is what id() returns.
    EXPECT_EQ(text(folder.id()), "9a");
    EXPECT_EQ(text(folder.hash()), "37eb1ba1849d4b0fb0b28caf7ef3af52");
    EXPECT_EQ(text(folder.uuuu_teamID()), "t1");
    EXPECT_EQ(text(folder.root()), "dropbox");

    // The list does hold one entry, so the zero comes from "is_dir" being false and not from a
    // lack of entries.
    const ZNTDropboxFolderitem file(parsedJson(R"j({"path":"/a.epub","is_dir":false,"contents":[{"path":"/x"}]})j"));
    EXPECT_EQ(file.count(), 0) << "a file has no children, whatever it holds";
    EXPECT_TRUE(file.items().isEmpty());
    EXPECT_FALSE(ZNTDropboxFolderitem(parsedJson(R"j({"rev":"1"})j")).isValid()) << "no path";
}

// The account is filled in two steps: the constructor reads the account's JSON, and
// updateStorage() later brings the space from a dictionary of its own. Until that second step the
// sizes are 0, so 0 free bytes can mean an unknown space as well as a full one.
TEST(DropboxRecords, TheAccountReadsItsNameAndItsSpace)
{
    ZNTDropboxAccountV2 account(parsedJson(
        R"j({"account_id":"dbid:AAH4f99T0taONIb-OurWxbNQ6ywGRopQngc","name":{"display_name":"Franz Ferdinand (Personal)"},
            "locale":"en","country":"US","referral_link":"https://db.tt/ZITNuhtI","is_paired":true,
            "account_type":{".tag":"basic"},"team":{"id":"dbtid:1","name":"Acme"}})j"));
    EXPECT_TRUE(account.isValid());
    EXPECT_EQ(text(account.displayName()), "Franz Ferdinand (Personal)");
    EXPECT_EQ(text(account.locale()), "en");
    EXPECT_EQ(text(account.countryCode()), "US");
    EXPECT_EQ(text(account.accountType()), "basic");
    EXPECT_TRUE(account.paired());
    EXPECT_TRUE(account.enabled()) << "no \"disabled\": enabled";
    EXPECT_EQ(text(account.teamName()), "Acme");
    EXPECT_EQ(text(account.teamID()), "dbtid:1");
    EXPECT_EQ(account.totalBytes(), 0u) << "no space known yet";
    EXPECT_EQ(account.freeBytes(), 0u);

    // Free space is derived and not handed in: quota 2000 less used 500 leaves 1500.
    Dictionary space = Dictionary::create();
    space.setValue(QStringLiteral("quota"), qint64(2000));
    space.setValue(QStringLiteral("used"), qint64(500));
    account.updateStorage(space);
    EXPECT_EQ(account.totalBytes(), 2000u);
    EXPECT_EQ(account.usedBytes(), 500u);
    EXPECT_EQ(account.freeBytes(), 1500u);

    // The account_id decides validity: a display name alone does not make a valid account.
    EXPECT_FALSE(ZNTDropboxAccountV2(parsedJson(R"j({"name":{"display_name":"No Id"}})j")).isValid());
    EXPECT_FALSE(ZNTDropboxAccountV2(parsedJson(R"j({"account_id":"dbid:x","disabled":true})j")).enabled());
}
