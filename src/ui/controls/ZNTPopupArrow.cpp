/*
 * Draws a menu button's triangle afresh on each paint, from the facing code that setFacing()
 * stores and the enabled state at that moment.
 */
#include "ui/controls/ZNTPopupArrow.h"

#include <QPainter>

ZNTPopupArrow::ZNTPopupArrow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ZNTPopupArrow::setFacing(qint64 facing)
{
    if (mFacing == facing)
        return;
    mFacing = facing;
    update();
}

void ZNTPopupArrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A box a little inside the widget keeps the tip clear of the edge.
    const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
    const auto facing = mFacing == 0 ? ZNTControlDrawing::Facing::right : ZNTControlDrawing::Facing::down;
    // The 2-pixel margin lies along the pointing direction: a 12 x 12 widget gives a shape of 8 x
    // 10 facing right and 10 x 8 facing down.
    const QRectF shape = facing == ZNTControlDrawing::Facing::right ? QRectF(rect()).adjusted(2, 1, -2, -1) : box;
    ZNTControlDrawing::drawArrowTriangle(painter, shape, facing, ZNTControlDrawing::menuArrowColor(isEnabled()));
}
