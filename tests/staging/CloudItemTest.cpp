// Staged rows of cloud files: what a Dropbox or Drive record gives, and
// the location entry written and read back whole whatever its id holds.
#include "staging/DBResourceForImport.h"
#include "staging/ImportCloudItem.h"

#include "webservices/cloud/ZNTDropboxFolderitemV2.h"
#include "webservices/cloud/ZNTGoogleFolderitem.h"

#include "ImportTestSupport.h"


#include <gtest/gtest.h>

using namespace ZNTWebServicesCoreLib;

namespace {

// A record that shows its size as the test says.
template <class Record>
class Sized : public Record {
public:
    // The size goes in from the test, so the middle part of a location entry is exactly the string
    // passed here; an empty QString leaves that part empty, as in "/notes##notes".
    Sized(const JsonItem& json, QString size) : Record(json), mSize(std::move(size)) {}
    QString lengthDescription() const override { return mSize; }

private:
    QString mSize;
};

// The file name is not a separate argument: the JSON carries only an id and the path, so the names
// the tests expect come from the last part of the path. Every record has the id "id:1", so only
// the path tells two files apart.
ZNTWSFolderitemRef dropboxFile(const QString& path, const QString& size)
{
    // The path is spliced in without JSON escaping, so it must hold no quote or backslash. Both
    // path fields get the same spelling, capitals included.
    const QByteArray json = R"({".tag":"file","id":"id:1","path_lower":")" + path.toUtf8() + R"(","path_display":")"
                            + path.toUtf8() + R"("})";
    return std::make_shared<Sized<ZNTDropBoxLib::ZNTDropboxFolderitemV2>>(JsonItem::parse(json), size);
}

// Unlike a Dropbox record, the location of a Drive file is its opaque id and its name comes from
// the title, so the two can be set independently.
ZNTWSFolderitemRef driveFile(const QString& id, const QString& title, const QString& description, const QString& size)
{
    const QByteArray json = R"({"kind":"drive#file","id":")" + id.toUtf8() + R"(","title":")" + title.toUtf8()
                            + R"(","description":")" + description.toUtf8() + R"("})";
    return std::make_shared<Sized<ZNTGoogleServicesLib::ZNTGoogleFolderitem>>(JsonItem::parse(json), size);
}

// A record of no store the staging knows.
class OtherRecord : public ZNTWSFolderitem {
public:
    // Valid, named and with a location, so the empty marker and entry expected for it come from
    // its type and not from a missing value.
    bool isValid() const override { return true; }
    QString name() const override { return QStringLiteral("other.epub"); }
    QString locationID() const override { return QStringLiteral("x1"); }
};

} // namespace

TEST(CloudItem, ARecordGivesItsTitleMarkerAndOneEntry)
{
    struct Row {
        const char* what;
        ZNTWSFolderitemRef record;
        QString title;
        QString marker;
        QString synopsis;
        // The entry as stored: location ID, size and name, joined by "#".
        QString urlpath;
    };
    // The title is the cleaned name up to its first dot: "My.Novel.epub" gives "My". Cleaning
    // comes before the cut, since ".hidden" would otherwise leave an empty title; it becomes
    // "_hidden". Each direction control turns into one underscore in the title and the entry's
    // name, while the location ID keeps the original characters.
    const Row rows[] = {
        {"a Dropbox file", dropboxFile(QStringLiteral("/Books/My.Novel.epub"), QStringLiteral("1.2 Mb")),
         QStringLiteral("My"), QStringLiteral("DROPBOX"), QString(),
         QStringLiteral("/Books/My.Novel.epub#1.2 Mb#My.Novel.epub")},
        {"a name that begins with a dot shows as it is saved", dropboxFile(QStringLiteral("/.hidden"), QStringLiteral("3 bytes")),
         QStringLiteral("_hidden"), QStringLiteral("DROPBOX"), QString(), QStringLiteral("/.hidden#3 bytes#_hidden")},
        {"a right-to-left override in a Dropbox name", dropboxFile(QString::fromUtf8("/Books/cod\u202Ebupe.exe"), QString()),
         QStringLiteral("cod_bupe"), QStringLiteral("DROPBOX"), QString(),
         QString::fromUtf8("/Books/cod\u202Ebupe.exe##cod_bupe.exe")},
        {"isolates in a Drive title", driveFile(QStringLiteral("1x"), QString::fromUtf8("a\u2067b\u2069.pdf"), QString(), QString()),
         QStringLiteral("a_b_"), QStringLiteral("GOOGLE_DRIVE"), QString(), QStringLiteral("1x##a_b_.pdf")},
        {"a name without a dot", dropboxFile(QStringLiteral("/notes"), QString()), QStringLiteral("notes"),
         QStringLiteral("DROPBOX"), QString(), QStringLiteral("/notes##notes")},
        {"a Drive file with a description",
         driveFile(QStringLiteral("1AbC_d-9"), QStringLiteral("Dune.epub"), QStringLiteral("A desert planet."),
                   QStringLiteral("2.40 Mb")),
         QStringLiteral("Dune"), QStringLiteral("GOOGLE_DRIVE"), QStringLiteral("A desert planet."),
         QStringLiteral("1AbC_d-9#2.40 Mb#Dune.epub")},
        {"another store's record", std::make_shared<OtherRecord>(), QStringLiteral("other"), QString(), QString(),
         QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const DBResourceForImportRef staged = ImportCloudItem::staged(r.record);
        // Stops the test here, since the checks below dereference the row.
        ASSERT_TRUE(staged);
        EXPECT_EQ(staged->title(), r.title);
        EXPECT_EQ(staged->metadataSourceType(), r.marker);
        EXPECT_EQ(staged->synopsis(), r.synopsis);
        EXPECT_EQ(staged->rawUrlPath(), r.urlpath);
        EXPECT_FALSE(staged->uid().isEmpty());
        EXPECT_EQ(staged->rating(), 0.0);
    }
    EXPECT_FALSE(ImportCloudItem::staged(nullptr));
    // Built directly because dropboxFile() always writes an id.
    EXPECT_FALSE(ImportCloudItem::staged(std::make_shared<ZNTDropBoxLib::ZNTDropboxFolderitemV2>(JsonItem::parse(R"({".tag":"file","path_lower":"/a.epub"})"))))
        << "a Dropbox record without an id is not valid";
}

TEST(CloudItem, AnEntryAlwaysSplitsIntoItsThreeParts)
{
    struct Row {
        const char* what;
        QString path;
    };
    // The second path guards the escaping itself: if "%" were not escaped along with "#", its
    // literal "%23" would be read back as "#".
    const Row rows[] = {
        {"a path with #", QStringLiteral("/a#b/c#1.epub")},
        {"a path with %23 as it stands", QStringLiteral("/50%23 off/x%.pdf")},
        {"a plain path", QStringLiteral("/Books/Dune.epub")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const DBResourceForImportRef staged =
            ImportCloudItem::staged(dropboxFile(r.path, QStringLiteral("10 bytes")));
        ASSERT_TRUE(staged);
        const QList<ImportCloudItem::Location> read = ImportCloudItem::locations(*staged);
        // Must hold before first() is called on the list.
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read.first().locationID, r.path);
        EXPECT_EQ(read.first().size, QStringLiteral("10 bytes"));
        EXPECT_EQ(read.first().name, r.path.section(u'/', -1));
        // Only the two separators may remain in the stored entry. Unescaped, "/a#b/c#1.epub" would
        // give five: two in the path, one in the name and the two separators.
        EXPECT_EQ(staged->urls().first().count(u'#'), 2);
    }
    EXPECT_FALSE(ImportCloudItem::location(QStringLiteral("no-hash-here")));
    // An escaped "#" is no separator, so the URL of a local file is not taken for a cloud entry.
    EXPECT_FALSE(ImportCloudItem::location(QStringLiteral("file:///a%23b.epub")));
}

TEST(CloudItem, MergedCloudRowsKeepEveryRemoteFile)
{
    const DBResourceForImportRef first = ImportCloudItem::staged(
        dropboxFile(QStringLiteral("/dune.epub"), QStringLiteral("1 Kb")));
    const DBResourceForImportRef second = ImportCloudItem::staged(
        dropboxFile(QStringLiteral("/dune.pdf"), QStringLiteral("2 Kb")));
    // Changes the first row in place; its own entry stays ahead of the added one, which the
    // ordered comparison below relies on.
    first->merge(*second);
    QStringList ids;
    for (const auto& location : ImportCloudItem::locations(*first))
        ids.append(location.locationID);
    EXPECT_EQ(ids, (QStringList{"/dune.epub", "/dune.pdf"}));
    EXPECT_TRUE(first->hasMultipleFormats());
}
