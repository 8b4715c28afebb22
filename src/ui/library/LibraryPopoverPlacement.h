#pragma once
// LibraryPopoverPlacement: where the library window anchors its information
// cards and places its floating panels. Every rectangle is in Qt's
// coordinates (origin top left, y downwards) of the widget named beside it;
// the popover flips to the other side by itself when the screen has no room
// on the side asked for.
//
//  anchor            rectangle, in the coordinates of      side
//  shelf cell        the window's content area              below
//  book-list cell    the book list                          below
//  side-bar row      the side bar                           left
//  library button    the button's bounds (no rectangle)     below
//
// Pure functions; any thread.

#include "ui/controls/ZNTNSPopover.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace LibraryPopoverPlacement {

struct Anchor {
    QRect rect;
    ZNTCocoaCoreLib::NSRectEdge edge = ZNTCocoaCoreLib::NSRectEdge::maxY;
};

// The cell (shelf coordinates) moved into the content area by the shelf's
// position there.
Anchor forShelfCell(const QRect& cell, const QPoint& shelfTopLeft);
// The cell as the list gives it.
Anchor forListCell(const QRect& cell);
// The whole row, one row high and centred on pointY (side-bar coordinates).
Anchor forSideBarRow(int pointY, int sideBarWidth, int rowHeight);
// The library-information button's side (anchored to its bounds).
ZNTCocoaCoreLib::NSRectEdge libraryButtonEdge();

// The top-left corner that centres a panel of that size on the window
// (each half truncated toward zero, so 401 in 1000 starts at 299).
QPoint centredPanelOrigin(const QSize& window, const QSize& panel);

} // namespace LibraryPopoverPlacement
