#pragma once
// ZNTViewableItemCollector: a view that shows viewable items with a
// selection (the cover shelf and the book list). The library window drives
// whichever view is shown through this interface only.
//
// Indexes are positions in the view's display order; -1 is "none". The four
// navigation operations make one item the whole selection, scroll it into
// view and return it; with no such item they return none and change nothing.
// Event-loop thread only.

#include "core/gui/ZNTViewableItem.h"

#include <QList>
#include <QPoint>
#include <QRect>

class ZNTViewableItemCollector {
public:
    virtual ~ZNTViewableItemCollector() = default;

    virtual void removeAll() = 0;
    virtual void selectAll() = 0;
    virtual qint64 selectedCount() const = 0;
    virtual QList<ZNTViewableItemRef> items() const = 0;
    // In selection order (the shelf) or row order (the list); empty when
    // nothing is selected.
    virtual QList<ZNTViewableItemRef> itemsSelected() const = 0;
    virtual ZNTViewableItemRef itemAtXY(const QPoint& point) const = 0;
    // The cell under the point in the view's coordinates; a null rectangle
    // when there is none.
    virtual QRect cellBoxForXY(const QPoint& point) const = 0;
    virtual QRect frame() const = 0;                 // in the parent's coordinates
    virtual void addItem(const QList<ZNTViewableItemRef>& items) = 0;
    template <class... More>
    void addItem(const ZNTViewableItemRef& first, const More&... more)
    {
        addItem(QList<ZNTViewableItemRef>{first, more...});
    }
    virtual qint64 activeItemIndex() const = 0;
    virtual qint64 count() const = 0;
    virtual ZNTViewableItemRef activeItem() const = 0;
    virtual void setFrame(const QRect& frame) = 0;
    virtual ZNTViewableItemRef previousItem() = 0;
    virtual ZNTViewableItemRef nextItem() = 0;
    virtual bool canGoNextItem() const = 0;
    virtual bool canGoPreviousItem() const = 0;
    virtual ZNTViewableItemRef lastItem() = 0;
    virtual ZNTViewableItemRef firstItem() = 0;
};
