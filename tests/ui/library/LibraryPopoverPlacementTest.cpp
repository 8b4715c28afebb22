// Where the library window anchors its cards and places its panels.
#include "ui/library/LibraryPopoverPlacement.h"

#include <gtest/gtest.h>

namespace {

using ZNTCocoaCoreLib::NSRectEdge;
namespace Placement = LibraryPopoverPlacement;

// Checks the placement functions as plain arithmetic on rectangles, sizes and points, with no
// window: tables of inputs pin the anchor's rectangle and edge, and the origin of a centred panel.
TEST(LibraryPopoverPlacement, Anchors)
{
    struct Row {
        const char* why;
        Placement::Anchor anchor;
        QRect rect;
        NSRectEdge edge;
    };
    // The shelf cell's origin is the sum of both places, 100 + 200 = 300 and 40 + 50 = 90. A
    // side-bar row's top is 105 - 10.5 = 94.5, cut to 94; 3 - 10.5 = -7.5 becomes -7, not -8.
    const Row rows[] = {
        {"shelf cell moved by the shelf's place, opens below",
         Placement::forShelfCell(QRect(100, 40, 120, 160), QPoint(200, 50)), QRect(300, 90, 120, 160), NSRectEdge::maxY},
        {"an odd-width cell keeps its own left",
         Placement::forShelfCell(QRect(101, 0, 121, 160), QPoint(200, 50)), QRect(301, 50, 121, 160), NSRectEdge::maxY},
        {"list cell as given, opens below", Placement::forListCell(QRect(0, 63, 500, 21)), QRect(0, 63, 500, 21),
         NSRectEdge::maxY},
        {"side-bar row centred on the point (94.5 truncated), opens left", Placement::forSideBarRow(105, 200, 21),
         QRect(0, 94, 200, 21), NSRectEdge::minX},
        {"a point in the first row's upper half", Placement::forSideBarRow(3, 200, 21), QRect(0, -7, 200, 21),
         NSRectEdge::minX},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.anchor.rect, r.rect);
        EXPECT_EQ(r.anchor.edge, r.edge);
    }
    EXPECT_EQ(Placement::libraryButtonEdge(), NSRectEdge::maxY);
}

TEST(LibraryPopoverPlacement, PanelsCentreOnTheWindow)
{
    struct Row {
        const char* why;
        QSize window;
        QSize panel;
        QPoint origin;
    };
    // Half of 1000 - 401 is 299.5, cut to 299. Half of 300 - 401 is -50.5 and becomes -50: a
    // larger panel keeps its negative origin.
    const Row rows[] = {
        {"even sizes", {1000, 700}, {400, 300}, {300, 200}},
        {"odd width truncates the half", {1000, 700}, {401, 301}, {299, 199}},
        {"a panel larger than the window truncates toward zero", {300, 200}, {401, 301}, {-50, -50}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(Placement::centredPanelOrigin(r.window, r.panel), r.origin);
    }
}

} // namespace
