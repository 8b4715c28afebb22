#include "platform/gui/ZNTBandedPainting.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>

namespace ZNTBandedPainting {

qreal paintRatio(QPainter& painter)
{
    // painter.device() is the widget even while render() redirects it into
    // an image; the engine's device is the one the pixels go to.
    if (QPaintEngine* engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

void paintInBands(QPainter& painter, const QRegion& region, const std::function<void(const QRect& part)>& draw)
{
    const QRect area = region.boundingRect();
    const int bandHeight = std::max(1, int(kBandPixels / std::max<qreal>(1, paintRatio(painter))));
    const bool plain = region.rectCount() <= 1;
    for (int top = area.top(); top <= area.bottom(); top += bandHeight) {
        const QRect band(area.left(), top, area.width(), std::min(bandHeight, area.bottom() + 1 - top));
        // Rectangles side by side in one clip would make a line of several
        // spans, and enough spans go to the pool again: each is drawn alone.
        const QRegion parts = plain ? QRegion(band) : region.intersected(band);
        for (const QRect& part : parts) {
            painter.save();
            painter.setClipRect(part, Qt::IntersectClip);
            draw(part);
            painter.restore();
        }
    }
}

} // namespace ZNTBandedPainting
