#include "ui/controls/ZNTControlLocks.h"

void ZNTControlLocks::follow(const QSize& size)
{
    const int dx = size.width() - mSize.width();
    const int dy = size.height() - mSize.height();
    mSize = size;
    if (dx == 0 && dy == 0)
        return;
    for (const Entry& entry : mControls) {
        if (!entry.control)
            continue;
        QRect bounds = entry.control->geometry();
        if (entry.locks.testFlag(Right)) {
            if (entry.locks.testFlag(Left))
                bounds.setWidth(bounds.width() + dx);
            else
                bounds.moveLeft(bounds.left() + dx);
        }
        if (entry.locks.testFlag(Bottom)) {
            if (entry.locks.testFlag(Top))
                bounds.setHeight(bounds.height() + dy);
            else
                bounds.moveTop(bounds.top() + dy);
        }
        entry.control->setGeometry(bounds);
    }
}
