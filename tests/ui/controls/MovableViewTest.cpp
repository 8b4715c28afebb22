// The movable view: drags start inside it (edges included), follow the
// mouse and end with the last offset.
#include "ui/controls/ControlTestSupport.h"
#include "ui/controls/ZNTMovableView.h"

namespace {

// The three steps as a subclass reaches them.
class Panel : public ZNTMovableView {
public:
    using ZNTMovableView::ZNTMovableView;
    using ZNTMovableView::p_mouseDown;
    using ZNTMovableView::p_mouseDrag;
    using ZNTMovableView::p_mouseUp;
    void setMovable(bool movable) { mMovable = movable; }
};

// A panel that refuses to be dragged, as one hosted in a modal window does.
class FixedPanel : public ZNTMovableView {
public:
    using ZNTMovableView::ZNTMovableView;

protected:
    bool mouseDown(int, int) override { return false; }
};

} // namespace

TEST(MovableView, WhereADragStarts)
{
    QWidget window;
    window.resize(400, 300);
    struct Row { const char* why; bool movable; int x; int y; bool starts; };
    const Row rows[] = {
        {"inside", true, 10, 10, true},
        {"top-left corner", true, 0, 0, true},
        {"right and bottom edges are inside", true, 120, 80, true},
        {"left of the view", true, -1, 10, false},
        {"below the view", true, 10, 81, false},
        {"not movable", false, 10, 10, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Panel panel(&window);
        panel.setGeometry(50, 60, 120, 80);
        panel.setMovable(r.movable);
        EXPECT_EQ(panel.p_mouseDown(r.x, r.y), r.starts);
        EXPECT_EQ(panel.isDragging(), r.starts);
        EXPECT_EQ(panel.movable(), r.movable);
    }
}

TEST(MovableView, DragFollowsTheMouseAndTheReleaseMakesTheLastMove)
{
    QWidget window;
    window.resize(400, 300);
    Panel panel(&window);
    panel.setGeometry(50, 60, 120, 80);

    EXPECT_FALSE(panel.p_mouseDrag(25, 4)) << "no drag started";
    EXPECT_FALSE(panel.p_mouseUp(25, 4));
    EXPECT_EQ(panel.pos(), QPoint(50, 60));

    ASSERT_TRUE(panel.p_mouseDown(10, 10));
    EXPECT_FALSE(panel.p_mouseDrag(10, 10)) << "at the start point nothing moves";
    EXPECT_TRUE(panel.p_mouseDrag(25, 4));
    EXPECT_EQ(panel.pos(), QPoint(65, 54)) << "15 right, 6 up";
    // The view moved under the mouse: the next point is again in its coordinates.
    EXPECT_TRUE(panel.p_mouseUp(12, 13));
    EXPECT_EQ(panel.pos(), QPoint(67, 57)) << "the release moves by its own offset too";
    EXPECT_FALSE(panel.isDragging());
    EXPECT_FALSE(panel.p_mouseDrag(30, 30)) << "after the release nothing moves";
    EXPECT_EQ(panel.pos(), QPoint(67, 57));
}

TEST(MovableView, MouseEventsDragThePanelUnlessItRefuses)
{
    QWidget window;
    window.resize(400, 300);
    Panel panel(&window);
    panel.setGeometry(50, 60, 120, 80);
    press(&panel, QPoint(10, 10));
    drag(&panel, QPoint(25, 4));
    release(&panel, QPoint(10, 10)); // the grab point, now under the mouse
    EXPECT_EQ(panel.pos(), QPoint(65, 54));

    FixedPanel fixed(&window);
    fixed.setGeometry(200, 60, 120, 80);
    press(&fixed, QPoint(10, 10));
    drag(&fixed, QPoint(25, 4));
    release(&fixed, QPoint(25, 4));
    EXPECT_EQ(fixed.pos(), QPoint(200, 60));
    EXPECT_FALSE(fixed.isDragging());
}
