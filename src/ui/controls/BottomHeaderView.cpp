/*
 * Paints a flat bar, a one-pixel darker line above a light fill, and leaves opening and further
 * painting to optional handlers.
 */
#include "ui/controls/BottomHeaderView.h"
#include "core/FirstPolish.h"

#include <QPaintEvent>
#include <QPainter>

BottomHeaderView::BottomHeaderView(QWidget* parent) : ZNTContainerControl(parent)
{
    resize(300, 46);
    openOnFirstShow(this, [this] { onOpen(); });
}

void BottomHeaderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Rows as rectangles: whole logical pixels stay crisp at any ratio.
    painter.fillRect(QRect(0, 0, width(), 1), QColor(208, 208, 208));
    if (height() > 1)
        painter.fillRect(QRect(0, 1, width(), height() - 1), QColor(239, 239, 239));
    // Called last, so the handler draws over the background, with a painter that lives only for
    // this event.
    onPaint(painter, event->region());
}

void BottomHeaderView::onOpen()
{
    if (openHandler)
        openHandler();
}

void BottomHeaderView::onPaint(QPainter& painter, const QRegion& areas)
{
    if (paintHandler)
        paintHandler(painter, areas);
}
