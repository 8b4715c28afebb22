// The drawn rectangle: its fill inside a border whose two colours meet at
// the corners as described, at any border width, on a transparent render.
#include "ControlTestSupport.h"

#include "ui/controls/ZNTRectangle.h"

namespace {

// Three colours that differ strongly in their channels, so a pixel belonging to the wrong part
// cannot pass for the right one.
const QColor kFill(0x20, 0x80, 0x40);
const QColor kTopLeft(0xE0, 0x10, 0x10);
const QColor kBottomRight(0x10, 0x10, 0xE0);

TEST(ZNTRectangle, TheBorderColoursMeetAtTheCornersAroundTheFill)
{
    // One probe: the border width and fill to set, and the colour expected at a logical pixel of a
    // 40 x 20 rectangle, whose last pixel is (39, 19).
    struct Row { const char* why; int border; QColor fill; QPoint at; QColor colour; };
    const QColor none(0, 0, 0, 0);
    // The border lies inside the rectangle: at width 3 the top takes rows 0 to 2 and the right
    // side columns 37 to 39, so row 3 is already fill. The two corners shared by both colours go
    // to the top-left one, which a probe at each of them pins down.
    const Row rows[] = {
        {"width 1: the top-left corner", 1, kFill, {0, 0}, kTopLeft},
        {"width 1: the top edge", 1, kFill, {20, 0}, kTopLeft},
        {"width 1: the left edge", 1, kFill, {0, 10}, kTopLeft},
        {"width 1: the bottom edge", 1, kFill, {20, 19}, kBottomRight},
        {"width 1: the right edge", 1, kFill, {39, 10}, kBottomRight},
        {"width 1: the bottom-right corner", 1, kFill, {39, 19}, kBottomRight},
        {"width 1: the bottom-left corner goes to the top-left colour", 1, kFill, {0, 19}, kTopLeft},
        {"width 1: the top-right corner goes to the top-left colour", 1, kFill, {39, 0}, kTopLeft},
        {"width 1: inside", 1, kFill, {1, 1}, kFill},
        {"width 1: inside at the bottom right", 1, kFill, {38, 18}, kFill},
        {"width 3: the third row is border", 3, kFill, {20, 2}, kTopLeft},
        {"width 3: the fourth row is fill", 3, kFill, {20, 3}, kFill},
        {"width 3: the third column from the right is border", 3, kFill, {37, 10}, kBottomRight},
        {"width 0: no border, fill to the edge", 0, kFill, {0, 0}, kFill},
        {"no fill: inside stays clear", 1, QColor(), {20, 10}, none},
        {"no fill: the border still drawn", 1, QColor(), {39, 10}, kBottomRight},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTRectangle rectangle;
        rectangle.resize(40, 20);
        rectangle.setBorderWidth(r.border);
        // A default QColor is invalid and stands for no fill, which leaves the inside transparent
        // while the border is still drawn.
        rectangle.setFillColor(r.fill);
        rectangle.setBorderColorTopLeft(kTopLeft);
        rectangle.setBorderColorBottomRight(kBottomRight);
        // At ratio 2 a logical border pixel is two image pixels wide; the corners have to keep the
        // same owner there.
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(ratio);
            EXPECT_TRUE(logicalPixelIs(renderAt(&rectangle, ratio), r.at.x(), r.at.y(), r.colour));
        }
    }
    // A rectangle is decoration and must not take the keyboard focus.
    EXPECT_EQ(ZNTRectangle().focusPolicy(), Qt::NoFocus);
}

} // namespace
