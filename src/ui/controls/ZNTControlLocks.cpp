/*
 * Keeps controls aligned to their container's edges by adding each change of the container's size
 * to a remembered frame. Both ways in, the event filter and follow(), end in pp_follow(), which
 * compares the new size with the last one seen and passes the difference on. The frames therefore
 * belong to mLastSize, and the two must move on together.
 */
#include "ui/controls/ZNTControlLocks.h"

#include <QResizeEvent>
#include <QWidget>

ZNTControlLocks::ZNTControlLocks(QWidget* container) : QObject(container), mContainer(container)
{
    setObjectName(QStringLiteral("ZNTControlLocks"));
    mLastSize = container->size();
    container->installEventFilter(this);
}

ZNTControlLocks* ZNTControlLocks::of(QWidget* container)
{
    if (!container)
        return nullptr;
    // The object is found again as a direct child of the container, so repeated calls share one
    // list of entries.
    if (auto* existing = container->findChild<ZNTControlLocks*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ZNTControlLocks(container);
}

void ZNTControlLocks::setLocks(QWidget* control, Locks locks)
{
    if (!control)
        return;
    for (Entry& entry : mEntries)
        if (entry.control == control) {
            // Only the flags change here; the remembered frame, perhaps with a negative size,
            // stays.
            entry.locks = locks;
            return;
        }
    mEntries.append(Entry{control, locks, control->geometry(), control->geometry()});
}

ZNTControlLocks::Locks ZNTControlLocks::locks(QWidget* control) const
{
    for (const Entry& entry : mEntries)
        if (entry.control == control)
            return entry.locks;
    return {};
}

void ZNTControlLocks::remove(QWidget* control)
{
    mEntries.removeIf([control](const Entry& entry) { return entry.control == control || !entry.control; });
}

void ZNTControlLocks::follow()
{
    pp_follow(mContainer->size());
}

bool ZNTControlLocks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mContainer && event->type() == QEvent::Resize)
        pp_follow(static_cast<QResizeEvent*>(event)->size());
    return QObject::eventFilter(watched, event);
}

// When follow() has already handled a hidden container's new size, the resize event at its show
// finds the same size in mLastSize and moves nothing, so no change is applied twice.
void ZNTControlLocks::pp_follow(const QSize& now)
{
    // The size last seen, not the event's old size: a hidden container's
    // resizes reach it as one event at its show, without an old size.
    if (now != mLastSize)
        pp_containerResized(mLastSize, now);
    mLastSize = now;
}

void ZNTControlLocks::pp_containerResized(const QSize& before, const QSize& after)
{
    const int dW = after.width() - before.width();
    const int dH = after.height() - before.height();
    // The QPointer of a destroyed control is null; such entries must go before the loop
    // dereferences them.
    mEntries.removeIf([](const Entry& entry) { return !entry.control; });
    for (Entry& entry : mEntries) {
        // Code that placed the control since the last resize sets the frame anew.
        if (entry.control->geometry() != entry.shown)
            entry.frame = entry.control->geometry();
        QRect& f = entry.frame;
        if (entry.locks.testFlag(right)) {
            if (entry.locks.testFlag(left))
                f.setWidth(f.width() + dW);
            else
                f.translate(dW, 0);
        }
        if (entry.locks.testFlag(bottom)) {
            if (entry.locks.testFlag(top))
                f.setHeight(f.height() + dH);
            else
                f.translate(0, dH);
        }
        // Example: a control 50 wide, locked left and right, in a container going from 100 to 30
        // gets a frame width of 50 - 70 = -20 and is shown 0 wide. Back at 100, the frame gets -20
        // + 70 = 50 again.
        entry.shown = QRect(f.topLeft(), QSize(qMax(0, f.width()), qMax(0, f.height())));
        entry.control->setGeometry(entry.shown);
    }
}
