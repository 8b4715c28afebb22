/*
 * Builds what the tests run on: controllers on a database file, entities from key and value pairs,
 * and SQL helpers that go past the controller to its connection. Controllers opened in the same
 * test share one file, so each sees what the others have committed. The picture service notes the
 * formats it is asked for in a list global to this file, which a new ScopedFakePictureCodec
 * empties.
 */
#include "DbTestFixture.h"

#include "database/generic/SQLiteRecordSet.h"

using namespace ZNTDatabaseLib;

QList<ZNTDBStorableLinkRef> TestBook::links() const
{
    QList<ZNTDBStorableLinkRef> links;
    const auto link = [&links](const char* field, const char* table) {
        auto l = std::make_shared<ZNTDBEntityLink>(linkTypes::type1);
        l->setFromTable(QStringLiteral("resource"));
        l->setFromField(QString::fromLatin1(field));
        l->setToTable(QString::fromLatin1(table));
        l->setToField(QStringLiteral("id"));
        links.append(l);
    };
    link("pictureID", "pictures");
    link("locationID", "location");
    return links;
}

namespace {

// Kept outside the service because encodedFormats() is static and has no object to ask.
QStringList gEncodedFormats;

bool isFake(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<FakePicture>();
}

// Fake pictures, encoded as FAKE:<format>:<pixels>.
class FakePictureService final : public StandInPictureService {
public:
    bool isPicture(const QVariant& value) const override { return isFake(value); }
    QVariant decode(const QByteArray& bytes) const override
    {
        if (!bytes.startsWith("FAKE:"))
            return QVariant();
        // The search starts at 5, just past "FAKE:", to find the colon after the format. In
        // FAKE:PNG:pixels that is index 8, so mid(9) gives "pixels".
        return fakePicture(bytes.mid(bytes.indexOf(':', 5) + 1));
    }
    QByteArray encode(const QVariant& picture, const char* format) const override
    {
        gEncodedFormats.append(QString::fromLatin1(format));
        return "FAKE:" + QByteArray(format) + ':' + picture.value<FakePicture>().pixels;
    }
};

} // namespace

QVariant fakePicture(const QByteArray& pixels)
{
    return QVariant::fromValue(FakePicture{pixels});
}

QByteArray fakePixels(const QVariant& picture)
{
    return isFake(picture) ? picture.value<FakePicture>().pixels : QByteArray();
}

ScopedFakePictureCodec::ScopedFakePictureCodec()
    : mInstalled(std::make_shared<FakePictureService>())
{
    // Forgets the formats of earlier tests in the same process.
    gEncodedFormats.clear();
}

QStringList ScopedFakePictureCodec::encodedFormats()
{
    return gEncodedFormats;
}

FolderItem LibraryDbTest::schemaScript()
{
    return FolderItem(testDataPath(FV_TEST_DATA_DIR, QStringLiteral("library_schema.sql")));
}

std::shared_ptr<ZNTSQLiteDBConnector> LibraryDbTest::libraryConnector(const QString& path) const
{
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(path.isEmpty() ? dbPath() : path));
    connector->setFileDBStrucureForCreationUrl(schemaScript());
    return connector;
}

TestDbRef LibraryDbTest::open() const
{
    auto db = std::make_shared<TestDb>();
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed connect is only
    // recorded and the test goes on with an unconnected controller.
    EXPECT_TRUE(db->connect(libraryConnector())) << db->error();
    return db;
}

ZNTDBEntityRef LibraryDbTest::row(const QString& table, std::initializer_list<std::pair<QString, QVariant>> values)
{
    Dictionary data = Dictionary::create();
    data.setValue(ZNTDBEntity::kTableKey, table);
    for (const auto& [key, value] : values)
        data.setValue(key, value);
    return std::make_shared<ZNTDBEntity>(data);
}

std::shared_ptr<TestBook> LibraryDbTest::book(std::initializer_list<std::pair<QString, QVariant>> values)
{
    Dictionary data = Dictionary::create();
    for (const auto& [key, value] : values)
        data.setValue(key, value);
    // No table key is needed, since TestBook names its table itself.
    return std::make_shared<TestBook>(data);
}

QVariant LibraryDbTest::scalar(const ZNTDBRef& db, const QString& sql, const QVariantList& values)
{
    const auto rows = db->connection()->select(sql, values);
    EXPECT_TRUE(rows) << qPrintable(sql) << ": " << qPrintable(db->connection()->errorMessage());
    // An empty result gives an invalid QVariant. A failed statement gives the same, but has
    // already failed the test above.
    return rows && !rows->atEnd() ? rows->value(0) : QVariant();
}

qint64 LibraryDbTest::rows(const ZNTDBRef& db, const QString& table)
{
    // The quotes let names with spaces through.
    return scalar(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toLongLong();
}

void LibraryDbTest::exec(const ZNTDBRef& db, const QString& sql)
{
    EXPECT_TRUE(db->connection()->execute(sql)) << qPrintable(sql) << ": "
                                                << qPrintable(db->connection()->errorMessage());
}
