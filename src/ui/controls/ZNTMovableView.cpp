/*
 * Turns left-button mouse events into moves of the view, with mStartPoint serving both as the
 * drag's origin and as the sign that one is running.
 */
#include "ui/controls/ZNTMovableView.h"

#include <QMouseEvent>

ZNTMovableView::ZNTMovableView(QWidget* parent)
    : ZNTContainerControl(parent)
{
}

bool ZNTMovableView::p_mouseDown(qint64 x, qint64 y)
{
    if (!movable() || x < 0 || y < 0 || x > width() || y > height())
        return false;
    mStartPoint = QPoint(int(x), int(y));
    return true;
}

bool ZNTMovableView::p_mouseDrag(qint64 x, qint64 y)
{
    if (!mStartPoint)
        return false;
    // The start point is never updated, since moving the view shifts its coordinates too: started
    // at x = 10, a drag to 15 moves the view by 5, and the resting mouse is at 10 again.
    const qint64 dx = x - mStartPoint->x();
    const qint64 dy = y - mStartPoint->y();
    if (dx == 0 && dy == 0)
        return false;
    move(int(this->x() + dx), int(this->y() + dy));
    return true;
}

bool ZNTMovableView::p_mouseUp(qint64 x, qint64 y)
{
    if (!mStartPoint)
        return false;
    move(int(this->x() + (x - mStartPoint->x())), int(this->y() + (y - mStartPoint->y())));
    mStartPoint.reset();
    return true;
}

void ZNTMovableView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && mouseDown(at.x(), at.y()))
        event->accept();
    else
        event->ignore();
}

void ZNTMovableView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    mouseDrag(at.x(), at.y());
}

void ZNTMovableView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    mouseUp(at.x(), at.y());
}
