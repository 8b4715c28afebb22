// Painting in bands (what the shelf does to keep Qt's raster engine off its
// thread pool) leaves the same pixels as one paint: no row lost or doubled
// at a band's edge, whatever the ratio.
#include "ControlTestSupport.h"

#include "ui/controls/ZNTControlDrawing.h"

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

} // namespace

TEST(BandedPainting, LeavesTheSamePixelsAsOnePaint)
{
    const QSize size(320, 257);                      // not a whole number of bands
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage whole(size * ratio, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(ratio);
        whole.fill(Qt::transparent);
        QImage banded = whole;
        {
            QPainter painter(&whole);
            drawScene(painter, size);
        }
        int bands = 0;
        {
            QPainter painter(&banded);
            ZNTControlDrawing::paintInBands(painter, QRect(QPoint(0, 0), size), [&](const QRect& band) {
                EXPECT_LE(band.height() * ratio, ZNTControlDrawing::kPaintBandPixels);
                ++bands;
                drawScene(painter, size);
            });
        }
        EXPECT_GT(bands, 1);
        EXPECT_EQ(banded, whole);
    }
}
