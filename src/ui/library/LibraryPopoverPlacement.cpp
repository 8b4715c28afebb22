/*
 * Turns measurements the caller supplies into popover anchors and panel origins, halving in
 * floating point before the result is cut to whole pixels.
 */
#include "ui/library/LibraryPopoverPlacement.h"

#include <cmath>

namespace LibraryPopoverPlacement {

using ZNTCocoaCoreLib::NSRectEdge;

Anchor forShelfCell(const QRect& cell, const QPoint& shelfTopLeft)
{
    return {cell.translated(shelfTopLeft), NSRectEdge::maxY};
}

Anchor forListCell(const QRect& cell)
{
    return {cell, NSRectEdge::maxY};
}

Anchor forSideBarRow(int pointY, int sideBarWidth, int rowHeight)
{
    // The cut goes toward zero: a point at 50 with rows 25 high gives 37.5, so 37, and a point at
    // 10 gives -2.5, so -2.
    const int top = int(std::trunc(pointY - rowHeight / 2.0));
    return {QRect(0, top, sideBarWidth, rowHeight), NSRectEdge::minX};
}

NSRectEdge libraryButtonEdge()
{
    return NSRectEdge::maxY;
}

QPoint centredPanelOrigin(const QSize& window, const QSize& panel)
{
    return {int(std::trunc(window.width() / 2.0 - panel.width() / 2.0)),
            int(std::trunc(window.height() / 2.0 - panel.height() / 2.0))};
}

} // namespace LibraryPopoverPlacement
