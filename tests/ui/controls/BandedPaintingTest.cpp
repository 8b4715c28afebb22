// Painting in bands (what the shelf and its covers do to keep Qt's raster engine off its thread pool) leaves the same pixels
// as one paint: no row lost or doubled at a band's edge, whatever the ratio.
#include "ControlTestSupport.h"

#include "platform/gui/ZNTBandedPainting.h"
#include "ui/controls/ZNTShelfItemSource.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// A gradient, a translucent picture at a fractional place, antialiased
// rounded shapes and text: the fills and blends a shelf frame holds.
void drawScene(QPainter& painter, const QSize& size)
{
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0x8B, 0x5A, 0x2B));
    gradient.setColorAt(1, QColor(0x20, 0x60, 0xC0));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    QImage picture(140, 205, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 30, 30, 160));
    painter.drawImage(QPointF(13.5, 7.25), picture);
    painter.drawImage(QPoint(170, 31), picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawRoundedRect(QRectF(30.3, 60.6, 250.2, 190.7), 5, 10);
    painter.setPen(Qt::black);
    painter.drawText(QRect(20, 100, 260, 120), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("A label wrapped over the lines of a tile"));
}

QImage transparentImage(const QSize& size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(BandedPainting, LeavesTheSamePixelsAsOnePaint)
{
    const QSize size(320, 257);                      // not a whole number of bands
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage whole = transparentImage(size, ratio);
        QImage banded = whole;
        {
            QPainter painter(&whole);
            drawScene(painter, size);
        }
        int bands = 0;
        {
            QPainter painter(&banded);
            ZNTBandedPainting::paintInBands(painter, QRect(QPoint(0, 0), size), [&](const QRect& band) {
                EXPECT_LE(band.height() * ratio, ZNTBandedPainting::kBandPixels);
                ++bands;
                drawScene(painter, size);
            });
        }
        EXPECT_GT(bands, 1);
        EXPECT_EQ(banded, whole);
    }
}

// An update of several cells: rectangles side by side and one below. Each
// call gets one rectangle of the region inside one band, together they are
// the region once, and the pixels are those of one paint clipped to it.
TEST(BandedPainting, ARegionOfSeveralRectanglesIsPaintedOneRectangleAtATime)
{
    const QSize size(320, 257);
    QRegion region(10, 20, 100, 150);
    region += QRect(150, 5, 120, 200);
    region += QRect(0, 230, 320, 27);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage whole = transparentImage(size, ratio);
        QImage banded = whole;
        {
            QPainter painter(&whole);
            painter.setClipRegion(region);
            drawScene(painter, size);
        }
        QRegion covered;
        {
            QPainter painter(&banded);
            ZNTBandedPainting::paintInBands(painter, region, [&](const QRect& part) {
                EXPECT_LE(part.height() * ratio, ZNTBandedPainting::kBandPixels);
                EXPECT_TRUE(region.contains(part)) << part.x() << "," << part.y();
                EXPECT_FALSE(covered.intersects(part)) << part.x() << "," << part.y();
                covered += part;
                drawScene(painter, size);
            });
        }
        EXPECT_TRUE((covered ^ region).isEmpty());
        EXPECT_EQ(banded, whole);
    }
}

// A cover stretched on a reader's worker is the same picture as one smooth
// paint of it.
TEST(BandedPainting, AStretchedCoverIsTheSameAsOneSmoothPaint)
{
    QImage picture(600, 900, QImage::Format_RGB32);
    QPainter source(&picture);
    drawScene(source, picture.size());
    source.end();
    for (const QSize size : {QSize(150, 230), QSize(97, 301)}) {
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
        painter.end();
        EXPECT_EQ(ZNTShelfItemSource::stretched(picture, size), expected) << size.width() << "x" << size.height();
    }
}
