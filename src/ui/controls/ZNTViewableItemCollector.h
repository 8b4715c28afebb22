#pragma once
// ZNTViewableItemCollector: a view that shows viewable items with a
// selection (the cover shelf and the book list). The library window drives
// whichever view is shown through this interface only.
//
// Indexes are positions in the view's display order; -1 is "none". The four
// navigation operations make one item the whole selection, scroll it into
// view and return it; with no such item they return none and change nothing.
// A view may show rows instead (setRows): rows whose items are made only as
// they are needed (a long list held as ids). It then asks for the rows it
// shows (showRows), draws a row whose item is not made yet as an empty cell
// and on rowsArrived repaints the rows in view whose item is not the one it
// drew (made since, or made anew); items(), itemsSelected() and activeItem()
// answer only the items made (rowsSelected() says which rows are selected:
// a command gets their items from the rows' owner). removeAll() and
// addItem() go back to items.
//
// Event-loop thread only.

#include "core/gui/ZNTViewableItem.h"

#include <QList>
#include <QPoint>
#include <QRect>

class ZNTViewableRows {
public:
    virtual ~ZNTViewableRows() = default;
    virtual qint64 rowCount() const = 0;
    virtual ZNTViewableItemRef itemAtRow(qint64 row) const = 0; // none until made
    virtual void showRows(qint64 first, qint64 last) = 0;       // inclusive: the rows in view
};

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

    // Rows in place of the items (not owned: they outlive their showing);
    // the selection is emptied. A view that shows no rows ignores it.
    virtual void setRows(ZNTViewableRows* rows) { (void)rows; }
    virtual ZNTViewableRows* rows() const { return nullptr; } // none: the view shows items
    // The indexes of the selected rows, in the order of itemsSelected().
    virtual QList<qint64> rowsSelected() const { return {}; }
    // Items of the rows arrived (their rows repainted), or the rows changed in number
    // or order (laid out again; the selection is emptied).
    virtual void rowsArrived() {}
    virtual void rowsReplaced() {}
};
