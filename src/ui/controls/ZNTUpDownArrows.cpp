/*
 * Draws two stacked buttons and calls the owner's handler for the half that is pressed, once per
 * press and at the press itself. The pressed half is remembered only for drawing, until the
 * release.
 */
#include "ui/controls/ZNTUpDownArrows.h"

#include "ui/controls/ZNTControlDrawing.h"

#include <QMouseEvent>
#include <QPainter>

ZNTUpDownArrows::ZNTUpDownArrows(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ZNTUpDownArrows::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor frame(0xB4, 0xB4, 0xB4);
    const QColor face(0xF6, 0xF6, 0xF6);
    const QColor held(0xD8, 0xD8, 0xD8);
    const int half = height() / 2;
    const QRect upper(0, 0, width(), half);
    const QRect lower(0, half, width(), height() - half);
    // Faces and frames on whole logical pixels: crisp at any ratio.
    painter.fillRect(rect(), frame);
    painter.fillRect(upper.adjusted(1, 1, -1, 0), mPressedHalf < 0 ? held : face);
    painter.fillRect(lower.adjusted(1, 1, -1, -1), mPressedHalf > 0 ? held : face);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor arrow = ZNTControlDrawing::menuArrowColor(isEnabled());
    const qreal w = 7, h = 4;
    const qreal x = (width() - w) / 2.0;
    ZNTControlDrawing::drawArrowTriangle(painter, QRectF(x, (half - h) / 2.0 + 0.5, w, h),
                                         ZNTControlDrawing::Facing::up, arrow);
    ZNTControlDrawing::drawArrowTriangle(painter, QRectF(x, half + (lower.height() - h) / 2.0 - 0.5, w, h),
                                         ZNTControlDrawing::Facing::down, arrow);
}

void ZNTUpDownArrows::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The same integer half as in painting: at height 23, y below 11 is up and the lower half has
    // the extra pixel.
    const bool up = event->position().y() < height() / 2;
    mPressedHalf = up ? -1 : 1;
    // Requested before the handler runs; the darker face appears once control returns to the event
    // loop.
    update();
    if (up && upHandler)
        upHandler();
    else if (!up && downHandler)
        downHandler();
}

void ZNTUpDownArrows::mouseReleaseEvent(QMouseEvent*)
{
    mPressedHalf = 0;
    update();
}
