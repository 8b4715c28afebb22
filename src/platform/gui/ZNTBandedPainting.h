#pragma once
// Painting in horizontal bands, for views that repaint large areas frame
// after frame (a scrolled shelf) and pictures drawn all at once on several
// threads (covers stretched on the readers' workers): Qt's raster engine
// hands a fill or a picture that covers more than about 96 device-pixel
// lines of one clip to its thread pool and waits for it, and waking those
// threads costs a frame more than the fill itself, most of all on a busy
// machine. Painted in bands of at most kBandPixels device pixels, each
// clipped to a plain rectangle, everything stays on the painting thread.
// The pixels are the same as one paint's.
// Event-loop thread, or any thread for a painter on a QImage of its own.

#include <QRect>
#include <QRegion>
#include <functional>

class QPainter;

namespace ZNTBandedPainting {

constexpr int kBandPixels = 64;

// The ratio of the device behind the painter: the screen's for a paint on
// screen, the image's for QWidget::render() into a QImage of another ratio.
qreal paintRatio(QPainter& painter);

// Calls draw once per rectangle of region within each band (top to bottom,
// each band at most kBandPixels device pixels tall), the painter clipped to
// that rectangle; draw gets the rectangle. A region of one rectangle gives
// one call per band. What draw paints may narrow the clip, never replace it.
void paintInBands(QPainter& painter, const QRegion& region, const std::function<void(const QRect& part)>& draw);

} // namespace ZNTBandedPainting
