/*
 * Paints a flat frame in two colours around an optional fill. Each setter stores its value and
 * calls update(), so several changes in a row are normally drawn by one later paintEvent.
 */
#include "ui/controls/ZNTRectangle.h"

#include <QPainter>

ZNTRectangle::ZNTRectangle(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ZNTRectangle::setFillColor(const QColor& colour)
{
    mFill = colour;
    update();
}

void ZNTRectangle::setBorderWidth(int width)
{
    mBorderWidth = qMax(0, width);
    update();
}

void ZNTRectangle::setBorderColorTopLeft(const QColor& colour)
{
    mTopLeft = colour;
    update();
}

void ZNTRectangle::setBorderColorBottomRight(const QColor& colour)
{
    mBottomRight = colour;
    update();
}

void ZNTRectangle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (mFill.isValid())
        painter.fillRect(rect(), mFill);
    // Capped at half the shorter side so that opposite edges never overlap: a width of 8 in a 10 x
    // 40 box draws 5.
    const int b = qMin(mBorderWidth, qMin(w, h) / 2);
    if (b <= 0)
        return;
    // Bottom and right first: the top-left colour takes the corners they share.
    painter.fillRect(QRect(0, h - b, w, b), mBottomRight);
    painter.fillRect(QRect(w - b, 0, b, h), mBottomRight);
    painter.fillRect(QRect(0, 0, w, b), mTopLeft);
    painter.fillRect(QRect(0, 0, b, h), mTopLeft);
}
