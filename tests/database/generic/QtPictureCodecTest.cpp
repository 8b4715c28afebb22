// The picture codec over QImage. It needs Qt Gui, which this test program
// links only when its library's chain reaches a GUI library.
#ifdef FV_TEST_GUI

#include "DbTestFixture.h"

#include "database/generic/ZNTDBQtPictureCodec.h"

#include <QColor>
#include <QImage>

using namespace ZNTDatabaseLib;

class QtPictureCodecTest : public LibraryDbTest {
protected:
    void SetUp() override { installQtPictureCodec(); }
    void TearDown() override { installPictureCodec(ZNTDBPictureCodec()); }
};

TEST_F(QtPictureCodecTest, StoresPicturesAndReadsThemBack)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    TestDbRef db = open();
    for (const char* format : {"public.jpeg", "public.png", "public.tiff", "com.microsoft.bmp"}) {
        SCOPED_TRACE(format);
        db->setPreferredImageFormat(QString::fromLatin1(format));
        ASSERT_TRUE(db->insert(row("pictures", {{"picture", image}})));
        const ZNTDBStorableList rows = db->fetch(QStringLiteral("SELECT picture FROM pictures WHERE id = ?"),
                                                 {db->lastInsertRowID()});
        ASSERT_EQ(rows.size(), 1);
        const QImage back = rows.first()->data().value(QStringLiteral("picture")).value<QImage>();
        EXPECT_EQ(back.size(), image.size());
        EXPECT_NEAR(QColor(back.pixel(3, 3)).red(), 200, 8);
    }
    // Bytes that are no picture read as none through the entity.
    auto entity = row("pictures", {{"picture", QByteArray("not a picture")}});
    EXPECT_FALSE(entity->valueForKey(QStringLiteral("picture")).isValid());
}

#endif
