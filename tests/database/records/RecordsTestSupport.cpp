/*
 * Gives the record tests a library database in a temporary folder and a picture codec that needs
 * no real images. SetUp() opens the database, with the SQL script as its structure; rows() and
 * count() then go through reopen(), which opens the same file again, so they see what was written
 * and not what a record holds in memory. A ScopedTestPictureCodec brings in the service that
 * encodes the test pictures.
 */
#include "RecordsTestSupport.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

using namespace ZNTDatabaseLib;

QVariant testPicture(const QByteArray& pixels)
{
    return QVariant::fromValue(TestPicture{pixels});
}

QByteArray testPixels(const QVariant& picture)
{
    return picture.metaType() == QMetaType::fromType<TestPicture>() ? picture.value<TestPicture>().pixels
                                                                      : QByteArray();
}

namespace {

// Test pictures, encoded as "PIC:" + pixels whatever the format.
class TestPictureService final : public StandInPictureService {
public:
    bool isPicture(const QVariant& value) const override
    {
        return value.metaType() == QMetaType::fromType<TestPicture>();
    }
    QVariant decode(const QByteArray& bytes) const override
    {
        return bytes.startsWith("PIC:") ? testPicture(bytes.mid(4)) : QVariant();
    }
    // The format argument is ignored. Pixels face become PIC:face and decode back to face; no
    // pixels give empty bytes rather than a bare prefix.
    QByteArray encode(const QVariant& picture, const char*) const override
    {
        const QByteArray pixels = testPixels(picture);
        return pixels.isEmpty() ? QByteArray() : "PIC:" + pixels;
    }
};

} // namespace

ScopedTestPictureCodec::ScopedTestPictureCodec()
    : mInstalled(std::make_shared<TestPictureService>())
{
}

namespace {

ZNTDBRef openLibrary(const QString& path)
{
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(path));
    connector->setFileDBStrucureForCreationUrl(
        FolderItem(QStringLiteral(FV_SOURCE_DIR "/resources/FolvaneDB.sql")));
    auto db = std::make_shared<ZNTDB>();
    // ASSERT_TRUE would need a function returning void, so a failure is only recorded here;
    // SetUp() checks isValid() and stops the test.
    EXPECT_TRUE(db->connect(connector)) << db->error();
    return db;
}

} // namespace

void LibraryTablesTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    db = openLibrary(dir.filePath(QStringLiteral("Folvane.fvl")));
    ASSERT_TRUE(db->isValid());
}

ZNTDBRef LibraryTablesTest::reopen() const
{
    return openLibrary(dir.filePath(QStringLiteral("Folvane.fvl")));
}

QList<Dictionary> LibraryTablesTest::rows(const QString& sql, const QVariantList& values) const
{
    QList<Dictionary> result;
    for (const ZNTDBStorableRef& row : reopen()->fetch(sql, values))
        result.append(row->data());
    return result;
}

qint64 LibraryTablesTest::count(const QString& table) const
{
    const auto set = reopen()->connection()->select(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table), {});
    // -1 marks a failed query, so a test that expects 0 can't pass on a missing table.
    return set && !set->atEnd() ? set->value(0).toLongLong() : -1;
}

QString fileOfSize(const QString& path, qint64 size)
{
    return writeFile(path, QByteArray(size, 'x'));
}
