/*
 * Walks the remembered rows once, forgetting those out of range and collecting those whose item
 * differs.
 */
#include "ui/controls/DrawnRowItems.h"

QList<qint64> DrawnRowItems::changed(qint64 first, qint64 last,
                                     const std::function<ZNTViewableItemRef(qint64 index)>& itemAt)
{
    QList<qint64> changed;
    for (auto drawn = mDrawn.begin(); drawn != mDrawn.end();) {
        if (drawn.key() < first || drawn.key() > last) {
            drawn = mDrawn.erase(drawn);
            continue;
        }
        // An item since destroyed locks to null, just like a row drawn empty.
        if (itemAt(drawn.key()) != drawn.value().lock())
            changed.append(drawn.key());
        ++drawn;
    }
    return changed;
}
