// The one picture service of the program, over QImage.
#include "core/gui/PictureUtilities.h"
#include "core/gui/QtPictureService.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Every pixel has the same colour, so a test may sample any point. Format_RGB32 carries no alpha,
// which lets one picture go through JPEG as well as the other formats.
QImage filledPicture(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What Qt's own writer makes of image: the service must not change a byte
// of it (stored pictures and property lists keep these bytes).
QByteArray savedByQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Each format is checked twice: byte for byte against Qt's own writer, then by decoding the bytes
// again and looking at size and colour.
TEST(QtPictureService, EncodesEveryStoredFormatAsQtWritesIt)
{
    const QtPictureService service;
    const QImage image = filledPicture(8, 6, QColor(200, 40, 40));
    struct Row { const char* format; const char* magic; };
    // TIFF has no single opening to test, as its first bytes depend on the byte order chosen by
    // the writer; nullptr skips that check.
    const Row rows[] = {
        {"JPEG", "\xFF\xD8"},
        {"PNG", "\x89PNG"},
        {"TIFF", nullptr},
        {"BMP", "BM"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        const QByteArray bytes = service.encode(image, r.format);
        EXPECT_EQ(bytes, savedByQt(image, r.format));
        if (r.magic) {
            EXPECT_TRUE(bytes.startsWith(r.magic));
        }
        const QImage back = service.decode(bytes).value<QImage>();
        EXPECT_EQ(back.size(), image.size());
        // JPEG is lossy, so red may come back a little off 200; anything from 192 to 208 passes.
        EXPECT_NEAR(QColor(back.pixel(3, 3)).red(), 200, 8);
    }
    EXPECT_EQ(service.encode(QPixmap::fromImage(image), "PNG"), savedByQt(image, "PNG")) << "a pixmap as its image";
}

TEST(QtPictureService, WhatIsAPictureAndWhatIsNot)
{
    const QtPictureService service;
    EXPECT_TRUE(service.isPicture(filledPicture(2, 2, Qt::red)));
    EXPECT_TRUE(service.isPicture(QPixmap(2, 2)));
    EXPECT_FALSE(service.isPicture(savedByQt(filledPicture(2, 2, Qt::red), "PNG"))) << "bytes are no picture";
    EXPECT_FALSE(service.isPicture(QString()));
    EXPECT_FALSE(service.decode("not a picture").isValid());
    EXPECT_TRUE(service.encode(QImage(), "PNG").isEmpty()) << "a null picture has no bytes";
    EXPECT_TRUE(service.encode(QStringLiteral("text"), "PNG").isEmpty());
}

// The 300 x 600 cover is limited by its height: 192 / 600 = 0.32, which makes it 96 x 192. The 52
// columns left of 148 are shared, 26 on each side, so x = 5 lies in the transparent border and x =
// 74 inside the cover.
TEST(QtPictureService, FitsACoverKeepingItsShape)
{
    const QtPictureService service;
    const QByteArray cover = savedByQt(filledPicture(300, 600, Qt::red), "PNG");
    const auto scaled = service.scaledCover(cover, 148, 192);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(*scaled, savedByQt(ZNTCoreLib::zntPictureScaled(filledPicture(300, 600, Qt::red), 148, 192), "PNG"));
    const QImage image = QImage::fromData(*scaled);
    EXPECT_EQ(image.size(), QSize(148, 192)) << "the box, with the cover centred in it";
    EXPECT_EQ(image.pixelColor(74, 96), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 96).alpha(), 0) << "transparent beside a tall cover";
    // Bytes that do not decode and a box with no width both give an empty optional instead of an
    // empty picture.
    EXPECT_FALSE(service.scaledCover(QByteArray("not a picture"), 148, 192));
    EXPECT_FALSE(service.scaledCover(cover, 0, 192));
}
