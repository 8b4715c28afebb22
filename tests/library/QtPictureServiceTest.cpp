// The program's one picture service (the Qt one, which this test program
// installs as the program does) seen through the layers below the
// interface: the database's picture columns and the e-book record's
// thumbnails.
#include "core/PictureService.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/QtPictureService.h"
#include "database/generic/ZNTDB.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "ebook/record/ZNTEBook.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTDatabaseLib;

namespace {

// RGB32 has no transparency, so the same image can go through formats that can't hold any, such as
// JPEG. One flat colour also leaves lossy compression little to change.
QImage redImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

// The tests compare these bytes for equality with stored ones, so this has to encode exactly as
// the service does for "public.png".
QByteArray pngOfImage(const QImage& image)
{
    return ZNTCoreLib::zntPictureEncoded(image, "PNG");
}

} // namespace

// A library file made by the program's own script; pictures go to its
// "pictures" table.
class QtPictureServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // another service or without an open database.
        ASSERT_TRUE(std::dynamic_pointer_cast<const QtPictureService>(pictureService()))
            << "the test program installs the program's picture service";
        auto connector = std::make_shared<ZNTSQLiteDBConnector>();
        connector->setFileUrl(FolderItem(dir.filePath(QStringLiteral("Folvane.fvl"))));
        // The temporary folder starts empty, so connecting has to create the library file, and
        // this script gives it its tables.
        connector->setFileDBStrucureForCreationUrl(FolderItem(QStringLiteral(FV_SOURCE_DIR "/resources/FolvaneDB.sql")));
        db = std::make_shared<ZNTDB>();
        ASSERT_TRUE(db->connect(connector)) << db->error();
    }

    // Builds the row in memory only; nothing is stored until a test passes it to insert.
    static ZNTDBEntityRef pictureRow(const QVariant& picture)
    {
        Dictionary data = Dictionary::create();
        data.setValue(ZNTDBEntity::kTableKey, QStringLiteral("pictures"));
        data.setValue(QStringLiteral("picture"), picture);
        return std::make_shared<ZNTDBEntity>(data);
    }

    // The picture column of row id, as the controller reads it.
    QVariant readBack(qint64 id) const
    {
        const ZNTDBStorableList rows = db->fetch(QStringLiteral("SELECT picture FROM pictures WHERE id = ?"), {id});
        // Anything but exactly one row gives an invalid QVariant, which converts to a null image
        // or empty bytes and so fails the callers' comparisons.
        return rows.size() == 1 ? rows.first()->data().value(QStringLiteral("picture")) : QVariant();
    }

    // Declared before db because members are destroyed in reverse order: the fixture lets go of
    // the database before the folder is deleted.
    QTemporaryDir dir;
    ZNTDBRef db;
};

TEST_F(QtPictureServiceTest, StoresPicturesInEachFormatAndReadsThemBack)
{
    const QImage image = redImage(8, 6);
    for (const char* format : {"public.jpeg", "public.png", "public.tiff", "com.microsoft.bmp"}) {
        SCOPED_TRACE(format);
        // Set before the insert, since the picture is encoded on its way into the table. Each pass
        // adds its own row.
        db->setPreferredImageFormat(QString::fromLatin1(format));
        ASSERT_TRUE(db->insert(pictureRow(image)));
        const QImage back = readBack(db->lastInsertRowID()).value<QImage>();
        EXPECT_EQ(back.size(), image.size());
        // JPEG is lossy, so a red from 192 to 208 passes.
        EXPECT_NEAR(QColor(back.pixel(3, 3)).red(), 200, 8);
    }
    // Bytes that are no picture read as none through the entity.
    EXPECT_FALSE(pictureRow(QByteArray("not a picture"))->valueForKey(QStringLiteral("picture")).isValid());
}

TEST_F(QtPictureServiceTest, WithoutTheServiceStoredBytesStayBytes)
{
    db->setPreferredImageFormat(QStringLiteral("public.png"));
    // Stored while the service is still installed, so the row holds PNG bytes; only the reading
    // below goes without it.
    ASSERT_TRUE(db->insert(pictureRow(redImage(4, 4))));
    const qint64 id = db->lastInsertRowID();
    {
        ScopedPictureService none(nullptr);
        EXPECT_EQ(readBack(id).toByteArray(), pngOfImage(redImage(4, 4))) << "read back as the stored bytes";
    }
    EXPECT_EQ(readBack(id).value<QImage>().size(), QSize(4, 4)) << "the program's service is back";
}

TEST(QtPictureServiceRecord, GivesTheRecordItsThumbnails)
{
    ZNTEBookLib::ZNTEBook book;
    EXPECT_FALSE(book.thumbnail()) << "no cover, no thumbnail";
    book.setCover(pngOfImage(redImage(400, 400)));
    const auto thumb = book.thumbnail();
    ASSERT_TRUE(thumb);
    // The square cover comes out at the full 148 by 192, not at the 148 by 148 that keeping its
    // shape would give.
    EXPECT_EQ(QImage::fromData(*thumb).size(), QSize(148, 192));
    EXPECT_EQ(*thumb, *scaledCoverBytes(pngOfImage(redImage(400, 400)), 148, 192));
}
