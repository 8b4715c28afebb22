#pragma once
// DrawnRowItems: what a view of rows (ZNTViewableRows) drew where, so that
// when items arrive it paints again only the rows (or cells) whose item is
// not the one drawn: one made since (none was drawn), or one made anew
// after a change. Holds the items weakly, by display index, for what was
// drawn since the last look; an index out of view is forgotten then (it is
// drawn anew when it comes back into view). Event-loop thread only.

#include "core/gui/ZNTViewableItem.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>

class DrawnRowItems {
public:
    // The item index was drawn with (none: drawn empty).
    void drawn(qint64 index, const ZNTViewableItemRef& item) { mDrawn.insert(index, item); }
    // The indexes drawn from first to last (inclusive), in no set order,
    // whose item (itemAt) is another one now.
    QList<qint64> changed(qint64 first, qint64 last, const std::function<ZNTViewableItemRef(qint64 index)>& itemAt);

private:
    QHash<qint64, std::weak_ptr<ZNTViewableItem>> mDrawn;
};
