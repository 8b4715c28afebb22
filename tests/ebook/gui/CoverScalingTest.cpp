#include "ebook/gui/CoverScaling.h"
#include "ebook/record/ZNTEBook.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(CoverScaling, FitsTheCoverKeepingItsShape)
{
    const auto scaled = scaledCoverBytes(png(300, 600), 148, 192);
    ASSERT_TRUE(scaled);
    const QImage image = QImage::fromData(*scaled);
    EXPECT_EQ(image.size(), QSize(148, 192)) << "the box, with the cover centred in it";
    EXPECT_EQ(image.pixelColor(74, 96), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 96).alpha(), 0) << "transparent beside a tall cover";
    EXPECT_FALSE(scaledCoverBytes(QByteArray("not a picture"), 148, 192));
    EXPECT_FALSE(scaledCoverBytes(png(10, 10), 0, 192));
}

TEST(CoverScaling, GivesTheRecordItsThumbnails)
{
    installCoverScaler();
    ZNTEBookLib::ZNTEBook book;
    EXPECT_FALSE(book.thumbnail()) << "no cover, no thumbnail";
    book.setCover(png(400, 400));
    const auto thumb = book.thumbnail();
    ASSERT_TRUE(thumb);
    EXPECT_EQ(QImage::fromData(*thumb).size(), QSize(148, 192));
}
