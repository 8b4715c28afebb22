#pragma once
// ZNTShelfItemSource: how the cover shelf reaches the caption and the cell
// picture of its items. The base serves items that implement ZNTShelvable
// and draws each picture at once; a host whose pictures take time (a
// library's covers, read on workers) derives from it, answers a null picture
// while one loads and calls pictureArrived when it is ready, so the shelf
// repaints that cell. The shelf tells the source which items are in view;
// work for items that left the view may be dropped.
// Event-loop thread only (what a derived source does on its workers is its
// own business). The shelf does not own its source.

#include "core/gui/ZNTViewableItem.h"

#include <QList>
#include <QSize>
#include <functional>

class ZNTShelfItemSource {
public:
    virtual ~ZNTShelfItemSource() = default;

    // Whether the shelf may show the item at all.
    virtual bool isShelvable(const ZNTViewableItem& item) const;
    virtual QString label(const ZNTViewableItemRef& item) const;
    // The item's picture drawn in size (coverInCell), or a null picture
    // while it is not ready (the shelf then draws a substitute).
    virtual QImage picture(const ZNTViewableItemRef& item, const QSize& size);
    // The items now in view, in display order, and the size of their cells.
    virtual void itemsInView(const QList<ZNTViewableItemRef>& items, const QSize& size);

    // Set by the shelf that uses the source.
    std::function<void(const ZNTViewableItemRef& item)> pictureArrived;

    // The picture drawn in a cell of size, the one scaling of every cover
    // cell: stretched over it when of the stored covers' shape (give or take
    // 3%), else of its own shape, centred, the room around it clear
    // (zntCoverPlace). None for a null picture or an empty size.
    static QImage coverInCell(const QImage& picture, const QSize& size);
};
