#include "platform/gui/ZNTBandedPainting.h"

#include <QBackingStore>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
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

namespace {

// Whether the engine takes a system clip in its own device pixels: a painter
// on a device of its own, or on a widget painted into its window's backing
// store at a ratio of 1. QWidget::render() and a scaled screen paint a
// widget through a transform of the system clip that nothing public shows,
// and a clip given then could not be given back as it was.
bool systemClipInDevicePixels(QPainter& painter, QPaintEngine& engine)
{
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Widget)
        return true;
    if (device->devicePixelRatio() != 1)
        return false;
    QBackingStore* store = static_cast<const QWidget*>(device)->window()->backingStore();
    return store && engine.paintDevice() == store->paintDevice();
}

} // namespace

bool paintInBandsWhateverTheClip(QPainter& painter, const QRect& area, const std::function<void()>& draw)
{
    QPaintEngine* engine = painter.paintEngine();
    const QTransform toDevice = painter.deviceTransform();
    if (area.isEmpty() || !engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()
        || toDevice.type() > QTransform::TxScale || !systemClipInDevicePixels(painter, *engine))
        return false;
    // The bands are rows of device pixels; each is given to the painter as a
    // clip a little larger in logical pixels, which the engine then cuts to
    // the system clip, so that the bands neither overlap nor leave a gap.
    // Before the painter has a clip of its own the engine clips to the
    // system clip it began with; a clip set later (the band's, or one that
    // replaces it) to the system clip as it is then: the band's.
    const QRegion systemClip = engine->systemClip();  // device pixels; empty: none
    const QPaintDevice* target = engine->paintDevice();
    const QRect device = toDevice.mapRect(QRectF(area)).toAlignedRect();
    // Whole rows of the device: what draw paints beside area stays as one draw leaves it.
    const int left = target ? 0 : device.left();
    const int width = target ? target->width() : device.width();
    const QTransform toLogical = toDevice.inverted();
    for (int top = device.top(); top <= device.bottom(); top += kBandPixels) {
        const QRect band(left, top, width, std::min(kBandPixels, device.bottom() + 1 - top));
        const QRegion bandClip = systemClip.isEmpty() ? QRegion(band) : systemClip.intersected(band);
        if (bandClip.isEmpty())
            continue;                                // nothing of this band is painted
        engine->setSystemClip(bandClip);
        if (engine->systemClip() != bandClip) {
            engine->setSystemClip(systemClip);       // mapped after all: not used
            return false;
        }
        painter.save();
        painter.setClipRect(toLogical.mapRect(QRectF(band)).adjusted(-1, -1, 1, 1));
        draw();
        painter.restore();
        engine->setSystemClip(systemClip);
    }
    return true;
}

} // namespace ZNTBandedPainting
