// Pictures of books read upright: a JPEG that exiftool tagged to be turned
// is read as a viewer shows it, whole, fitted into a box, by its size
// alone, and through the picture service; and JPEG written of a picture
// with clear pixels shows white there, not what lies under them.
#include "core/gui/PictureDecoding.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/QtPictureService.h"
#include "support/PictureBytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

// Red above blue, as turnedJpeg's picture shows upright.
void expectUpright(const QImage& picture, const QSize& size)
{
    ASSERT_EQ(picture.size(), size);
    const QColor top = picture.pixelColor(size.width() / 2, size.height() / 4);
    const QColor bottom = picture.pixelColor(size.width() / 2, size.height() * 3 / 4);
    EXPECT_GT(top.red(), 200) << top.name().toStdString();
    EXPECT_LT(top.blue(), 60) << top.name().toStdString();
    EXPECT_GT(bottom.blue(), 200) << bottom.name().toStdString();
    EXPECT_LT(bottom.red(), 60) << bottom.name().toStdString();
}

} // namespace

TEST(PictureOrientation, ATurnedJpegReadsAsAViewerShowsIt)
{
    QTemporaryDir folder;
    QString why;
    const QByteArray turned = turnedJpeg(folder.path(), &why);
    ASSERT_FALSE(turned.isEmpty()) << why.toStdString();
    ASSERT_EQ(QImage::fromData(turned).size(), kTurnedStoredSize) << "the tag is what turns it";

    EXPECT_FALSE(zntPictureIsUpright(turned));
    EXPECT_EQ(zntPictureShownSize(turned), kTurnedShownSize);
    {
        SCOPED_TRACE("from bytes");
        expectUpright(zntPictureFromBytes(turned), kTurnedShownSize);
    }
    {
        SCOPED_TRACE("from its file");
        expectUpright(zntPictureFromPath(folder.filePath(QStringLiteral("turned.jpg"))), kTurnedShownSize);
    }
    {
        SCOPED_TRACE("decoded whole");
        const DecodedPicture decoded = zntPictureDecoded(turned);
        EXPECT_EQ(decoded.natural, kTurnedShownSize);
        expectUpright(decoded.picture, kTurnedShownSize);
    }
    {
        SCOPED_TRACE("decoded into a box");
        const DecodedPicture decoded = zntPictureDecoded(turned, QSize(300, 300));
        EXPECT_EQ(decoded.natural, kTurnedShownSize);
        expectUpright(decoded.picture, QSize(200, 300));
    }
    {
        SCOPED_TRACE("through the picture service");
        const QtPictureService service;
        expectUpright(service.decode(turned).value<QImage>(), kTurnedShownSize);
        const std::optional<QByteArray> thumbnail = service.scaledCover(turned, 60, 90);
        ASSERT_TRUE(thumbnail);
        expectUpright(QImage::fromData(*thumbnail), QSize(60, 90));
    }

    // A picture that needs no turn says so; no picture has no size.
    const QByteArray plain = encodedAs(filledPicture(30, 20, Qt::red), "JPEG");
    EXPECT_TRUE(zntPictureIsUpright(plain));
    EXPECT_EQ(zntPictureShownSize(plain), QSize(30, 20));
    EXPECT_FALSE(zntPictureShownSize("no picture").isValid());
    EXPECT_TRUE(zntPictureFromBytes("no picture").isNull());
}

TEST(PictureEncoded, JpegLaysClearPixelsOnWhite)
{
    // Clear pixels over red colour values, an opaque green square in the middle.
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 0, 0, 0));
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            picture.setPixel(x, y, qRgba(0, 255, 0, 255));

    const QImage jpeg = QImage::fromData(zntPictureEncoded(picture, "jpeg"));
    ASSERT_EQ(jpeg.size(), picture.size());
    const QColor clear = jpeg.pixelColor(3, 3);
    EXPECT_GT(clear.red(), 240);
    EXPECT_GT(clear.green(), 240) << clear.name().toStdString();
    EXPECT_GT(clear.blue(), 240) << clear.name().toStdString();
    EXPECT_GT(jpeg.pixelColor(20, 20).green(), 200);
    EXPECT_LT(jpeg.pixelColor(20, 20).red(), 60);

    // PNG keeps them clear.
    const QImage png = QImage::fromData(zntPictureEncoded(picture, "PNG"));
    EXPECT_EQ(qAlpha(png.pixel(3, 3)), 0);
}
