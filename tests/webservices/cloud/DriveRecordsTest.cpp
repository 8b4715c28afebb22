// Google Drive records: the file resource and which objects it takes, its
// names, its parents and its shared list of children; the parent
// reference; the account with its quota.
#include "DriveTestSupport.h"

using namespace ZNTGoogleServicesLib;
using namespace ZNTWebServicesCoreLib;

namespace {

// Parses the text of a test and reports a typing error in it at once. The check is an EXPECT, so
// the item is returned even then; an ASSERT could not be used in a function that returns a value.
JsonItem json(const QByteArray& text)
{
    JsonItem::ParseError failure;
    JsonItem item = JsonItem::parse(text, &failure);
    EXPECT_FALSE(failure.isError()) << text.toStdString();
    return item;
}

std::shared_ptr<ZNTGoogleFolderitem> fileFrom(const QByteArray& text)
{
    return std::make_shared<ZNTGoogleFolderitem>(json(text));
}

} // namespace

// The kind decides whether an object is taken at all, before its id or title is looked at; without
// it a reply meant for something else could pass as a file.
TEST(DriveRecords, OnlyAFileResourceFillsAnItem)
{
    struct Row {
        const char* why;
        QByteArray json;
        bool loaded;
        const char* name;
    };
    // The kind is compared without regard to letter case. The name is the original file name, and
    // an empty one counts as missing, so the title takes its place. An array is refused as a
    // whole, even when its one element is a proper file resource.
    const Row rows[] = {
        {"a file resource", R"({"kind":"drive#file","id":"a1","title":"Dune","originalFilename":"dune.epub"})", true,
         "dune.epub"},
        {"named by its title without an original name", R"({"kind":"drive#file","id":"a1","title":"Dune","originalFilename":""})",
         true, "Dune"},
        {"the kind in other letter case", R"({"kind":"Drive#File","id":"a1","title":"Dune"})", true, "Dune"},
        {"another kind, with a title", R"({"kind":"drive#parentReference","id":"a1","title":"Dune"})", false, ""},
        {"no kind", R"({"id":"a1","title":"Dune"})", false, ""},
        {"an error object", R"({"error":{"code":404,"message":"File not found"}})", false, ""},
        {"an array", R"([{"kind":"drive#file","title":"x"}])", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // An item can be made by the constructor from JSON or by fromResource from a variant; both
        // must accept and refuse the same input, so each row runs through both.
        for (const auto& item : {fileFrom(r.json), ZNTGoogleFolderitem::fromResource(json(r.json).toVariant())}) {
            EXPECT_EQ(item->isValid(), r.loaded);
            EXPECT_EQ(item->name(), QString::fromLatin1(r.name));
            EXPECT_EQ(item->id().isEmpty(), !r.loaded);
            EXPECT_EQ(item->data().isNull(), !r.loaded) << "no store at all for anything else";
            // Sets on a refused item too: with no store behind it the setter must do nothing,
            // neither fail nor create a store, and the title then reads as something other than
            // Set.
            item->setTitle(QStringLiteral("Set"));
            item->setDescription(QStringLiteral("d"));
            EXPECT_EQ(item->title() == QStringLiteral("Set"), r.loaded) << "the setters store nothing without a store";
            EXPECT_TRUE(item->parentsID().isEmpty());
            EXPECT_TRUE(item->parents().isEmpty());
        }
    }
    EXPECT_FALSE(std::make_shared<ZNTGoogleFolderitem>(JsonItem())->isValid()) << "none";

    // isValid() and exists() ask different things: the first needs a name, from the original file
    // name or the title, the second an id. An item with just an id exists but is not valid.
    const auto untitled = fileFrom(R"({"kind":"drive#file","id":"a1"})");
    EXPECT_TRUE(untitled->name().isEmpty());
    EXPECT_FALSE(untitled->isValid()) << "neither a title nor an original name";
    EXPECT_TRUE(untitled->exists()) << "but it has an id";
}

// Numbers that the service writes as texts come out as integers, dates stay the texts they were,
// and trashed is read from inside the labels object.
TEST(DriveRecords, AFileReadsItsFieldsAsTheServiceWritesThem)
{
    const auto file = fileFrom(R"({"kind":"drive#file","id":"0Bx-_9","title":"Dune","mimeType":"application/epub+zip",
        "fileSize":"1234567","quotaBytesUsed":"1234567","version":"42","md5Checksum":"d41d8cd9","fileExtension":"epub",
        "modifiedDate":"2024-03-01T10:00:00.000Z","createdDate":"2023-01-01T00:00:00.000Z","etag":"\"e1\"",
        "selfLink":"https://x/files/0Bx-_9","labels":{"trashed":true,"starred":false},"description":"A desert."})");
    EXPECT_EQ(file->length(), 1234567u) << "sizes come as texts";
    EXPECT_EQ(file->usedBytes(), 1234567u);
    EXPECT_EQ(file->version(), 42);
    EXPECT_TRUE(file->deleted()) << "labels.trashed";
    EXPECT_FALSE(file->directory());
    // The location id is the same value as the item's id.
    EXPECT_EQ(file->locationID(), QStringLiteral("0Bx-_9"));
    EXPECT_EQ(file->fileExtension(), QStringLiteral("epub"));
    EXPECT_EQ(file->modificationDate(), QStringLiteral("2024-03-01T10:00:00.000Z"));
    EXPECT_EQ(file->creationDate(), QStringLiteral("2023-01-01T00:00:00.000Z"));
    EXPECT_EQ(file->eTag(), QStringLiteral("\"e1\""));
    EXPECT_EQ(file->kind(), QStringLiteral("drive#file"));
    EXPECT_EQ(file->description(), QStringLiteral("A desert."));
    // The name a.tar.gz would suggest gz, but the resource has no fileExtension field, so the
    // result is empty.
    EXPECT_EQ(fileFrom(driveFile("x", "a.tar.gz"))->fileExtension(), QString()) << "the service's field, not the name's";

    struct Row {
        const char* why;
        std::function<void(ZNTGoogleFolderitem&)> set;
        const char* title;
        const char* description;
    };
    // The two setters treat an empty text differently: an empty title is ignored, so a file cannot
    // lose its name that way, while an empty description is stored and removes the old one.
    const Row rows[] = {
        {"an empty title keeps the old one", [](auto& f) { f.setTitle(QString()); }, "Dune", "A desert."},
        {"a title replaces it", [](auto& f) { f.setTitle(QStringLiteral("Dune II")); }, "Dune II", "A desert."},
        {"an empty description clears it", [](auto& f) { f.setDescription(QString()); }, "Dune", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A fresh item for each row, so that Dune II from one row is not the starting title of the
        // next.
        auto copy = fileFrom(R"({"kind":"drive#file","title":"Dune","description":"A desert."})");
        r.set(*copy);
        EXPECT_EQ(copy->title(), QString::fromLatin1(r.title));
        EXPECT_EQ(copy->description(), QString::fromLatin1(r.description));
    }
    // Starts as a file and becomes a folder by the mime type alone, which shows that directory()
    // follows the current value and is not settled at loading.
    auto folder = fileFrom(driveFile("f", "Books"));
    folder->setMimeType(QString::fromLatin1(ZNTGoogleFolderitem::kFolderMimeType));
    EXPECT_TRUE(folder->directory()) << "the mime type decides";
    EXPECT_TRUE(folder->fileExtension().isEmpty());

    // An item built from a dictionary writes into that same dictionary and not into a copy, so the
    // caller sees the new title in its own store. Whoever wants an independent item has to copy
    // the data first.
    Dictionary store = Dictionary::create();
    store.setValue(QStringLiteral("title"), QStringLiteral("Shared"));
    ZNTGoogleFolderitem shared(store);
    shared.setTitle(QStringLiteral("Changed"));
    EXPECT_EQ(store.value(QStringLiteral("title")).toString(), QStringLiteral("Changed")) << "a dictionary is shared";
}

TEST(DriveRecords, ParentsOfEveryShape)
{
    // Four entries: one with an id, one without, a plain text, and an object with an empty id and
    // another kind. parentsID() keeps non-empty ids, which leaves P1; parents() keeps objects
    // whatever they hold, which leaves three.
    const auto file = fileFrom(R"({"kind":"drive#file","title":"x","parents":[
        {"kind":"drive#parentReference","id":"P1","isRoot":false},
        {"kind":"drive#parentReference","isRoot":true},
        "plain text",
        {"kind":"other","id":"","isRoot":true}]})");
    EXPECT_EQ(file->parentsID(), QStringList{"P1"}) << "the one non-empty id";
    const QList<ZNTGoogleResourceRef> parents = file->parents();
    ASSERT_EQ(parents.size(), 3) << "the three objects, in order";
    struct Row {
        const char* why;
        ZNTGoogleResourceRef reference;
        bool exists;
        bool root;
        bool valid;
    };
    // The three questions are independent: exists() looks for an id, isValid() for a kind, and
    // isRoot() needs both the flag and the kind of a parent reference. So the second row is a
    // valid root that does not exist by id, and the fourth has an id but is neither root nor
    // valid.
    const Row rows[] = {
        {"an object with an id", parents.at(0), true, false, true},
        {"an object with only isRoot", parents.at(1), false, true, true},
        {"isRoot under another kind", parents.at(2), false, false, true},
        {"a reference without a kind", std::make_shared<ZNTGoogleResource>(json(R"({"id":"P","isRoot":true})")), true, false, false},
        {"an empty reference", std::make_shared<ZNTGoogleResource>(), false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.reference->exists(), r.exists);
        EXPECT_EQ(r.reference->isRoot(), r.root);
        EXPECT_EQ(r.reference->isValid(), r.valid);
    }
    EXPECT_EQ(parents.at(0)->id(), QStringLiteral("P1"));

    file->setParentsID({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_TRUE(file->parentsID().isEmpty()) << "texts in place of the references read as none";
    EXPECT_TRUE(file->parents().isEmpty());
}

// The list of children is held by shared pointer, so what one holder does to it reaches the
// others. The steps below build on each other and cannot be reordered.
TEST(DriveRecords, AFolderSharesItsListOfChildren)
{
    const auto folder = fileFrom(driveFolder("F", "Books"));
    const auto file = fileFrom(driveFile("x", "x.epub"));
    const auto child = fileFrom(driveFile("c", "c.epub"));

    ZNTGoogleFolderitem::Children live = folder->children();
    ASSERT_TRUE(live);
    live->append(child);
    EXPECT_EQ(idsOf(folder->items()), QStringList{"c"}) << "an append through the list is a child";

    // An empty list given to setItems() is not taken over: the folder clears the list it has and
    // keeps the same pointer, so that earlier holders see the change.
    folder->setItems(std::make_shared<QList<ZNTGoogleFolderitemRef>>());
    EXPECT_TRUE(live->isEmpty()) << "emptied in place: the list handed out earlier too";
    EXPECT_EQ(folder->children(), live);

    // A list with entries is adopted as it is. Starting with c, the append through the folder
    // makes it c, x for the caller, and the caller's removal of the first leaves x for the folder.
    // A caller who goes on using its list is editing the folder.
    auto callers = std::make_shared<QList<ZNTGoogleFolderitemRef>>(QList<ZNTGoogleFolderitemRef>{child});
    folder->setItems(callers);
    folder->children()->append(file);
    EXPECT_EQ(idsOf(*callers), (QStringList{"c", "x"})) << "the caller's list is the folder's";
    callers->removeFirst();
    EXPECT_EQ(idsOf(folder->items()), QStringList{"x"});

    EXPECT_FALSE(file->children()) << "a file has none";
    EXPECT_TRUE(file->items().isEmpty());
    // The list passed in still holds x, so the null pointer below comes from the item being a file
    // and not from an empty argument.
    file->setItems(callers);
    EXPECT_FALSE(file->children());
    // The folder holds x at this point and count() still gives 0, so the number of children has to
    // be taken from items().
    EXPECT_EQ(folder->count(), 0) << "count stays the base's";
}

// Used is the used bytes plus those in the trash, free is the total minus that sum, never below
// zero.
TEST(DriveRecords, TheAccountCountsTheTrashAgainstItsQuota)
{
    struct Row {
        const char* why;
        QByteArray json;
        bool valid;
        quint64 total;
        quint64 used;
        quint64 free;
    };
    // Traced for the first row: 100 + 20 = 120 used, 500 - 120 = 380 free. In the third row 90 +
    // 20 = 110 exceeds the total of 100; the values are unsigned, so a plain subtraction would
    // wrap to a huge number where 0 is wanted. A missing field counts as 0, and valid depends on
    // the root folder's id, not on the quota.
    const Row rows[] = {
        {"100 used and 20 in the trash of 500",
         R"({"rootFolderId":"0AR","quotaBytesTotal":"500","quotaBytesUsed":"100","quotaBytesUsedInTrash":"20"})", true, 500, 120,
         380},
        {"numbers as numbers", R"({"rootFolderId":"0AR","quotaBytesTotal":500,"quotaBytesUsed":100})", true, 500, 100, 400},
        {"more used than the total: none free", R"({"rootFolderId":"0AR","quotaBytesTotal":"100","quotaBytesUsed":"90",
            "quotaBytesUsedInTrash":"20"})", true, 100, 110, 0},
        {"no total (an unlimited plan)", R"({"rootFolderId":"0AR","quotaBytesUsed":"5"})", true, 0, 5, 0},
        {"without a root folder", R"({"quotaBytesTotal":"500"})", false, 500, 0, 500},
        {"an error reply", R"({"error":{"code":401}})", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTGoogleAccount account(json(r.json));
        EXPECT_EQ(account.isValid(), r.valid);
        EXPECT_EQ(account.totalBytes(), r.total);
        EXPECT_EQ(account.usedBytes(), r.used);
        EXPECT_EQ(account.freeBytes(), r.free);
    }
    // Several accessors carry other names than the fields they read: referralLink() gives
    // selfLink, accrualPolicy() gives quotaType, userId() gives permissionId and locale() gives
    // languageCode. The ids stay texts, so the leading zero of 0712 is kept.
    const ZNTGoogleAccount account(json(R"({"kind":"drive#about","selfLink":"https://x/about","rootFolderId":"0AR",
        "languageCode":"en-GB","largestChangeId":"913","quotaType":"LIMITED","permissionId":"0712",
        "user":{"displayName":"Ada Lovelace","isAuthenticatedUser":true}})"));
    EXPECT_EQ(account.displayName(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(account.locale(), QStringLiteral("en-GB"));
    EXPECT_EQ(account.rootFolderId(), QStringLiteral("0AR"));
    EXPECT_EQ(account.referralLink(), QStringLiteral("https://x/about"));
    EXPECT_EQ(account.largestChangeId(), QStringLiteral("913"));
    EXPECT_EQ(account.accrualPolicy(), QStringLiteral("LIMITED"));
    EXPECT_EQ(account.userId(), QStringLiteral("0712"));
    EXPECT_TRUE(account.isAuthenticatedUser());
}
