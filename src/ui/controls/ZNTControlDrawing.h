#pragma once
// What the drawn controls share when they paint: the device pixel ratio a
// painter really draws at, the small filled triangle of menu arrows and
// up/down arrows, the colours of that triangle, the ring that shows the
// keyboard focus, and the application's pictures by name.
// Event-loop thread only (they take a painter of a widget).

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

namespace ZNTControlDrawing {

// The ratio of the device behind the painter: the screen's for a paint on
// screen, the image's for QWidget::render() into a QImage of another ratio.
// Pictures a control prepares once are made at this ratio.
qreal paintRatio(QPainter& painter);

enum class Facing { right = 0, down = 3, up = 4 };

// A filled triangle inside box: pointing right (left edge, tip at the middle
// of the right edge), down (top edge, tip at the middle of the bottom edge)
// or up. No outline.
void drawArrowTriangle(QPainter& painter, const QRectF& box, Facing facing, const QColor& colour);

// The keyboard focus ring of a drawn button: kFocusRingWidth points of
// focusRingColor() just inside box, its corners rounded by radius.
constexpr qreal kFocusRingWidth = 2;
inline QColor focusRingColor() { return QColor(0x3B, 0x99, 0xFC); }
void drawFocusRing(QPainter& painter, const QRectF& box, qreal radius = 3);

// The forms' background tile ("bookFormBck"), decoded once per resource
// file so that opening a form never waits on it; none without the resource.
QImage formBackground();

// The application's picture of that name and file type ("tb_close", "png"),
// decoded; a null picture when the resources hold none.
QImage resourcePicture(const QString& name, const QString& type = QStringLiteral("png"));

// The arrow of a control's menu, enabled and disabled.
inline QColor menuArrowColor(bool enabled)
{
    return enabled ? QColor(34, 34, 34) : QColor(180, 180, 180);
}

} // namespace ZNTControlDrawing
