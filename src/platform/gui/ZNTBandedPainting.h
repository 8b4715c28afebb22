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
// Drawing that replaces the painter's clip part-way (a style's scroll bar)
// is kept in its bands by the paint engine's system clip as well
// (paintInBandsWhateverTheClip).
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

// Calls draw once per band of area (the painter's logical coordinates, top
// to bottom, each band at most kBandPixels device pixels tall) with the
// painter clipped to that band, and the paint engine's system clip (the
// area a paint may touch, which a painter's clip never leaves) narrowed to
// it as well: drawing that replaces the painter's clip with a rectangle
// part-way (a style's scroll bar) still stays within the band. A band is
// the whole width of the device: the pixels are the same as one draw's,
// as everything is drawn on the same device at the same place, except
// that nothing is drawn in the rows above and below area. Returns false, drawing nothing, where that cannot be
// done: a paint engine other than the raster one, a clip already on the
// painter, a transform other than a scale and a move, or a widget painted
// other than into its window at a ratio of 1 (QWidget::render(), grab(),
// a scaled screen); the caller then draws directly. draw must leave the painter as it found it, and may
// replace its clip with rectangles, never with a path or a region.
bool paintInBandsWhateverTheClip(QPainter& painter, const QRect& area, const std::function<void()>& draw);

} // namespace ZNTBandedPainting
