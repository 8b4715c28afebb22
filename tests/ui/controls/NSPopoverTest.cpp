// The popover that panes own: shown beside a control on each edge with its
// arrow at the control, its events in order, the ways it closes, the focus
// it takes and gives back, and views closing it through their reference.
#include "core/ZNTException.h"
#include "ui/controls/ControlTestSupport.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopoverable.h"
#include "platform/gui/ZNTContainerControl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QTest>

using ZNTCocoaCoreLib::NSRectEdge;
using ZNTCocoaGUICoreLib::ZNTNSView;
using ZNTCocoaGUICoreLib::ZNTNSViewController;
using ZNTGUIUtilities::rectEdge;
using ZNTMacWindows::ZNTNSPopover;

namespace {

// Shows a popover holding a two-field pane beside a button and checks where it lands, what it
// draws, when it closes and where the focus goes. The fixture wraps the pane in a view and a
// controller, hands that to the popover, and has the four event handlers append to one list, so a
// test can compare their order. The pane also keeps a weak reference to its host, through which a
// view can close the popover it sits in. The window must be active before a test starts, since the
// focus checks depend on it.
class Pane : public ZNTContainerControl, public ZNTPopoverable {
public:
    Pane()
    {
        resize(200, 100);
        first = new QLineEdit(this);
        first->setGeometry(10, 10, 180, 24);
        second = new QLineEdit(this);
        second->setGeometry(10, 50, 180, 24);
    }
    QPointer<QObject> nsPopoverRef() const override { return ref; }
    void setNsPopoverRef(const QPointer<QObject>& host) override { ref = host; }
    QPointer<QObject> ref;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

class NSPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(100, 100, 600, 400);
        control = new QPushButton(QStringLiteral("Anchor"), &window);
        control->setGeometry(250, 180, 100, 30);
        other = new QLineEdit(&window);
        other->setGeometry(20, 20, 100, 24);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ZNTNSViewController controller;
        controller.setView(ZNTNSView::of(&pane));
        popover.setContentViewController(controller);
        popover.popoverWillShowHandler = [this](ZNTNSPopover& p) { record("willShow", p); };
        popover.popoverDidShowHandler = [this](ZNTNSPopover& p) { record("didShow", p); };
        popover.popoverWillCloseHandler = [this](ZNTNSPopover& p) { record("willClose", p); };
        popover.popoverDidCloseHandler = [this](ZNTNSPopover& p) { record("didClose", p); };
    }

    void record(const char* event, ZNTNSPopover& sender)
    {
        events << QString::fromLatin1(event);
        // Each handler must be given the very popover that was shown.
        EXPECT_EQ(&sender, &popover);
    }

    QWidget window;
    QPushButton* control = nullptr;
    QLineEdit* other = nullptr;
    Pane pane;
    ZNTNSPopover popover;
    QStringList events;
};

} // namespace

TEST_F(NSPopoverTest, ShownBesideTheControlOnEachEdgeWithItsArrowAtIt)
{
    // The window on the whole screen with the control in its middle and a
    // pane that fits beside it on every side: the offscreen screen is 800 x
    // 600 pixels, so 400 x 300 points at a ratio of 2.
    const QRect screen = window.screen()->availableGeometry();
    window.setGeometry(screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    control->setGeometry(window.width() / 2 - 30, window.height() / 2 - 15, 60, 30);
    // On a 400 by 300 screen the control takes x 170 to 229 and y 135 to 164, and the pane becomes
    // 133 by 100, so there is room on each side and the popover need not move to another edge.
    pane.resize(qMin(200, screen.width() / 3), qMin(100, screen.height() / 3));
    // In screen coordinates, because the popover is a window of its own and its geometry is not
    // relative to the control's window.
    const QRect anchor(control->mapToGlobal(QPoint(0, 0)), control->size());
    struct Row {
        const char* why;
        NSRectEdge edge;
        rectEdge side;
        QPoint inward; // from the arrow's tip into the popover
    };
    const Row rows[] = {
        {"left", NSRectEdge::minX, rectEdge::left, {-1, 0}},
        {"above", NSRectEdge::minY, rectEdge::top, {0, -1}},
        {"right", NSRectEdge::maxX, rectEdge::right, {1, 0}},
        {"below", NSRectEdge::maxY, rectEdge::bottom, {0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Emptied for each edge, so that the comparison at the end sees the events of one showing
        // only.
        events.clear();
        popover.show(control, r.edge);
        ASSERT_TRUE(popover.isShown());
        PopoverHost* host = popover.testOnlyHost();
        ASSERT_TRUE(host);
        EXPECT_EQ(host->edge(), r.side);
        EXPECT_EQ(pane.parentWidget(), host);
        const QRect frame = host->geometry();
        switch (r.side) {
        case rectEdge::left: EXPECT_LT(frame.right(), anchor.left()); break;
        case rectEdge::top: EXPECT_LT(frame.bottom(), anchor.top()); break;
        case rectEdge::right: EXPECT_GT(frame.left(), anchor.right()); break;
        case rectEdge::bottom: EXPECT_GT(frame.top(), anchor.bottom()); break;
        }
        // The tip touches the control's middle on that side.
        const QPoint tip = host->arrowTip();
        // Above or below, the tip lines up with the control's middle in x and touches its edge in
        // y; to the left or right the two axes change roles.
        const bool vertical = r.side == rectEdge::top || r.side == rectEdge::bottom;
        EXPECT_EQ(vertical ? tip.x() : tip.y(), vertical ? anchor.center().x() : anchor.center().y());
        // One point of slack, because QRect's right() and bottom() lie one short of the real edge:
        // a control at y 135 that is 30 high has bottom() 164, not 165.
        EXPECT_LE((vertical ? qAbs(tip.y() - (r.side == rectEdge::top ? anchor.top() : anchor.bottom()))
                            : qAbs(tip.x() - (r.side == rectEdge::left ? anchor.left() : anchor.right()))),
                  1);

        const QPoint local = host->mapFromGlobal(tip);
        // Swapping the components turns the direction by a right angle: for the popover above,
        // inward (0, -1) gives (-8, 0), eight points along the edge.
        const QPoint aside(r.inward.y() * 8, r.inward.x() * 8);
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = renderAt(host, ratio);
            const QPoint in = local + r.inward * 4;
            // Two points in from the tip the arrow is still narrow, so eight points to the side is
            // already outside it and must be transparent, while four points straight in must be
            // opaque.
            const QPoint beside = local + r.inward * 2 + aside;
            EXPECT_EQ(pixelAt(image, in.x(), in.y()).alpha(), 255) << "the arrow, ratio " << ratio;
            EXPECT_EQ(pixelAt(image, beside.x(), beside.y()).alpha(), 0) << "beside the arrow, ratio " << ratio;
        }
        saveScreenshot(renderAt(host, 2), QStringLiteral("u1b-nspopover-") + QLatin1String(r.why));
        popover.Close();
        EXPECT_FALSE(popover.isShown());
        // The pane is a member of the fixture and had no parent; left as a child of the host, it
        // would be deleted along with it.
        EXPECT_EQ(pane.parentWidget(), nullptr) << "the pane goes back to where it was";
        EXPECT_EQ(events, (QStringList{"willShow", "didShow", "willClose", "didClose"}));
    }
    // For a person to look at: the window with the popover over it.
    popover.show(control, NSRectEdge::maxY);
    // grab() draws the window and its children only, so the popover, a separate window, is painted
    // over it at its offset from the window.
    QImage picture = window.grab().toImage();
    {
        QPainter painter(&picture);
        PopoverHost* host = popover.testOnlyHost();
        painter.drawImage(host->pos() - window.pos(), renderAt(host, 1));
    }
    saveScreenshot(picture, QStringLiteral("u1b-nspopover-in-window"));
    popover.Close();
}

TEST_F(NSPopoverTest, AClickOutsideClosesOnlyATransientPopoverThatMayClose)
{
    struct Row {
        const char* why;
        qint64 behavior;
        // Three cases: no handler set, a handler that allows closing, and one that refuses.
        std::optional<bool> answer; // none: no handler
        bool closes;
        int asked;
    };
    // Asking happens only when the click would close the popover, so the application-defined row
    // expects no question although its handler would say yes.
    const Row rows[] = {
        {"transient, no handler", ZNTNSPopover::NSPopoverBehaviorTransient, std::nullopt, true, 0},
        {"semitransient, no handler", ZNTNSPopover::NSPopoverBehaviorSemitransient, std::nullopt, true, 0},
        {"transient, handler says yes", ZNTNSPopover::NSPopoverBehaviorTransient, true, true, 1},
        {"transient, handler says no", ZNTNSPopover::NSPopoverBehaviorTransient, false, false, 1},
        {"application-defined", ZNTNSPopover::NSPopoverBehaviorApplicationDefined, true, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        popover.setBehavior(r.behavior);
        int asked = 0;
        // Drops the handler of the row before, which refers to that row's own counter.
        popover.popoverShouldCloseHandler = nullptr;
        if (r.answer) {
            popover.popoverShouldCloseHandler = [&](ZNTNSPopover& p) {
                ++asked;
                EXPECT_EQ(&p, &popover);
                return *r.answer;
            };
        }
        popover.show(control, NSRectEdge::maxY);
        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
        // Checked before the Close below, which ends the rows that stay open so that each row
        // starts from a closed popover.
        EXPECT_EQ(popover.isShown(), !r.closes);
        EXPECT_EQ(asked, r.asked);
        popover.Close();
    }
}

TEST_F(NSPopoverTest, EscapeClosesATransientPopover)
{
    for (const qint64 behavior : {ZNTNSPopover::NSPopoverBehaviorTransient, ZNTNSPopover::NSPopoverBehaviorApplicationDefined}) {
        SCOPED_TRACE(behavior);
        popover.setBehavior(behavior);
        popover.show(control, NSRectEdge::maxY);
        // Sent to a field inside the content, so the key has to reach the popover from there.
        QTest::keyClick(pane.first, Qt::Key_Escape);
        EXPECT_EQ(popover.isShown(), behavior == ZNTNSPopover::NSPopoverBehaviorApplicationDefined);
        popover.Close();
    }
    // PerformClose asks first.
    popover.popoverShouldCloseHandler = [](ZNTNSPopover&) { return false; };
    popover.show(control, NSRectEdge::maxY);
    // The loop left the behavior application-defined, so PerformClose is seen to depend on the
    // handler's answer and not on the behavior: refused at first, then closing once there is no
    // handler.
    popover.PerformClose();
    EXPECT_TRUE(popover.isShown());
    popover.popoverShouldCloseHandler = nullptr;
    popover.PerformClose();
    EXPECT_FALSE(popover.isShown());
}

TEST_F(NSPopoverTest, TheContentHasTheFocusAndGivesItBackToTheAnchor)
{
    // Gives the focus a known place to return to when the popover closes.
    control->setFocus();
    popover.show(control, NSRectEdge::maxY);
    // The popover's window takes the keyboard (activation is asynchronous).
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == popover.testOnlyHost(); }));
    EXPECT_EQ(QApplication::focusWidget(), pane.first);
    QTest::keyClick(pane.first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), pane.second);
    // The second field is the last one, so Tab must wrap to the first and not move on to the
    // window behind.
    QTest::keyClick(pane.second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), pane.first) << "Tab stays within the popover";
    popover.Close();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_EQ(QApplication::focusWidget(), control);
}

TEST_F(NSPopoverTest, AViewClosesItsHostThroughItsReference)
{
    pane.setNsPopoverRef(&popover); // as a host does before showing
    popover.show(control, NSRectEdge::minY);
    ASSERT_TRUE(popover.isShown());
    EXPECT_TRUE(closePopoverHost(pane));
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(events.last(), QStringLiteral("didClose"));
    {
        // The inner scope destroys this popover while the pane still refers to it; the QPointer
        // then turns null, and closePopoverHost reports that there was nothing to close.
        ZNTNSPopover gone;
        pane.setNsPopoverRef(&gone);
    }
    EXPECT_TRUE(pane.nsPopoverRef().isNull()) << "the reference is weak";
    EXPECT_FALSE(closePopoverHost(pane));
}

TEST_F(NSPopoverTest, ShowWithoutAControlRaises)
{
    try {
        popover.show(nullptr, NSRectEdge::maxY);
        // Reached only if show returned normally.
        FAIL() << "no exception";
    } catch (const ZNTCoreLib::ZNTException& e) {
        EXPECT_EQ(e.errorNumber(), -50);
        EXPECT_EQ(e.message(), QStringLiteral("Passed nil control"));
        EXPECT_EQ(e.senderName(), QStringLiteral("ZNTNSPopover"));
    }
    // The exception comes before the first event, so no handler hears of a popover that never
    // appears.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(ZNTNSPopover::Available());

    // Without content nothing shows.
    ZNTNSPopover empty;
    EXPECT_FALSE(empty.contentViewController().isValid()) << "an empty controller, never none";
    empty.show(control, NSRectEdge::maxY);
    EXPECT_FALSE(empty.isShown());
}

TEST_F(NSPopoverTest, AppearanceAndContentSize)
{
    popover.setAppearance(ZNTNSPopover::NSPopoverAppearanceHUD);
    // Set while hidden, the size reaches the pane when the popover is shown.
    popover.setContentSize(QSizeF(300, 150));
    popover.show(control, NSRectEdge::minY);
    EXPECT_EQ(pane.size(), QSize(300, 150));
    PopoverHost* host = popover.testOnlyHost();
    const QImage image = renderAt(host, 2);
    // The offsets add up to (250, -2), which is two points above the pane's top edge, so the pixel
    // belongs to the popover's own frame and not to the pane.
    const QPoint inside = pane.geometry().topLeft() + QPoint(250, 2) - QPoint(0, 4);
    EXPECT_TRUE(logicalPixelIs(image, inside.x(), inside.y(), QColor(0x22, 0x22, 0x22))) << "the dark look";
    saveScreenshot(image, QStringLiteral("u1b-nspopover-dark"));

    // Grown while shown: the arrow keeps pointing at the same place.
    const QPoint tip = host->arrowTip();
    popover.setContentSize(QSizeF(300, 200));
    EXPECT_EQ(pane.size(), QSize(300, 200));
    // The popover stands above the control with its arrow at the bottom, so 50 more points of
    // height must push its top up and leave the tip in place.
    EXPECT_EQ(host->arrowTip(), tip);
    EXPECT_EQ(popover.contentSize(), QSizeF(300, 200));
    popover.Close();
    popover.setAppearance(ZNTNSPopover::NSPopoverAppearanceMinimal);
}
