// The popover drawn in code: where it lands beside its reference, where its
// box, arrow and content go, what it paints, and how it closes.
#include "ui/controls/ControlTestSupport.h"
#include "ui/controls/ZNTPopoverable.h"
#include "ui/controls/ZNTPopupView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <numbers>

using ZNTGUIUtilities::rectEdge;

namespace {

// Arrow rotations are compared in radians: pi is half a turn for an arrow at the bottom, plus or
// minus pi / 2 a quarter turn for one at the side, and 0 leaves it pointing up.
constexpr double pi = std::numbers::pi;

// A content view that keeps the reference its host gives it.
class PopoverableContent : public ZNTContainerControl, public ZNTPopoverable {
public:
    // The popover passes itself in through setNsPopoverRef when the view is attached, and
    // closePopoverHost later reads it back here. The QPointer does not own the host and turns null
    // once the host is destroyed.
    QPointer<QObject> nsPopoverRef() const override { return ref; }
    void setNsPopoverRef(const QPointer<QObject>& host) override { ref = host; }
    QPointer<QObject> ref;
};

// What one placement should give. The points at and anchorPoint are in the window's coordinates;
// arrow, boxCentre and content are in the popover's own. The box is described by its centre and
// size, not by its corner.
struct Placed {
    QPoint at;
    rectEdge side;
    QPoint anchorPoint;
    QPointF arrow;
    double rotation;
    QSizeF box;
    QPointF boxCentre;
    QRect content;
};

// The window owns the anchor, and a popover that gets shown becomes the window's child too. The
// tests still delete their popovers themselves, so that handlers set on them do not outlive the
// locals they capture.
class PopupViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        anchor = new QWidget(&window);
        // The centre of this rectangle is (200, 313); most expected positions below are worked out
        // from it.
        anchor->setGeometry(100, 300, 200, 26);
    }

    // A 460 x 205 popover with a content view, shown beside ref (or the anchor).
    QPointer<ZNTPopupView> showPopover(const std::optional<QRect>& ref, rectEdge side)
    {
        // The QPointer only watches the object. Until showRelativeToRect embeds the view in the
        // window nothing owns it, and afterwards the test may still delete it.
        QPointer<ZNTPopupView> popup = new ZNTPopupView(QSize(460, 205));
        content = new PopoverableContent;
        // Attached before showing, because the content gets its geometry when the popover is
        // placed.
        popup->setAttachedView(content);
        popup->showRelativeToRect(ref, anchor, side);
        return popup;
    }

    QWidget window;
    QWidget* anchor = nullptr;
    // Not owned here: the popover becomes the content's parent, so this turns null when the
    // popover is deleted. showPopover overwrites it on each call.
    QPointer<PopoverableContent> content;
};

void expectPlaced(ZNTPopupView& popup, const Placed& want)
{
    EXPECT_TRUE(popup.isShown());
    EXPECT_EQ(popup.geometry(), QRect(want.at, QSize(460, 205)));
    EXPECT_EQ(popup.finalEdge(), want.side);
    // An empty optional must not be dereferenced in the next check. The ASSERT leaves this helper
    // only, so the calling test carries on with its next statement.
    ASSERT_TRUE(popup.anchorPoint().has_value());
    EXPECT_EQ(*popup.anchorPoint(), want.anchorPoint);
    EXPECT_DOUBLE_EQ(popup.arrow().x, want.arrow.x());
    EXPECT_DOUBLE_EQ(popup.arrow().y, want.arrow.y());
    EXPECT_DOUBLE_EQ(popup.arrow().rotation, want.rotation);
    EXPECT_DOUBLE_EQ(popup.roundedBox().width, want.box.width());
    EXPECT_DOUBLE_EQ(popup.roundedBox().height, want.box.height());
    EXPECT_DOUBLE_EQ(popup.roundedBox().x, want.boxCentre.x());
    EXPECT_DOUBLE_EQ(popup.roundedBox().y, want.boxCentre.y());
    ASSERT_TRUE(popup.attachedView());
    EXPECT_EQ(popup.attachedView()->geometry(), want.content);
    // The window is not shown in the tests that come through here, so isVisible() would be false.
    // isVisibleTo asks whether the content would show if the popover did.
    EXPECT_TRUE(popup.attachedView()->isVisibleTo(&popup));
}

} // namespace

TEST_F(PopupViewTest, PlacementBesideTheReference)
{
    const QSizeF tall(460, 197);  // arrow above or below: the box loses the 8-pixel strip in height
    const QSizeF wide(452, 205);  // arrow left or right: in width
    struct Row {
        const char* why;
        QSize window;
        QRect reference;
        rectEdge preferred;
        Placed want;
    };
    // The wanted side puts the popover one pixel clear of the reference, centred on it: for the
    // first row x = 200 - 230 = -30 and y = 300 - 205 - 1 = 94. Then it is pushed into the window,
    // here to x = 0. anchorPoint keeps the centre from before the push, (200, 196), so the arrow
    // sits at 200 - 0 = 200 and still points at the reference. When the wanted side lacks room,
    // anchorPoint is taken from the opposite side: in the second row 50 + 26 + 1 + 102 = 179.
    const Row rows[] = {
        {"above a combo box, pushed in from the left", {800, 600}, {100, 300, 200, 26}, rectEdge::top,
         {{0, 94}, rectEdge::top, {200, 196}, {200, 205}, pi, tall, {230, 98.5}, {5, 7, 450, 182}}},
        {"above, near the window's top: covers the reference, arrow on top", {800, 600}, {100, 50, 200, 26},
         rectEdge::top, {{0, 0}, rectEdge::bottom, {200, 179}, {200, 0}, 0, tall, {230, 106.5}, {5, 15, 450, 182}}},
        {"fits below", {800, 600}, {300, 100, 200, 26}, rectEdge::bottom,
         {{170, 127}, rectEdge::bottom, {400, 229}, {230, 0}, 0, tall, {230, 106.5}, {5, 15, 450, 182}}},
        {"fits above", {800, 600}, {300, 400, 200, 26}, rectEdge::top,
         {{170, 194}, rectEdge::top, {400, 296}, {230, 205}, pi, tall, {230, 98.5}, {5, 7, 450, 182}}},
        {"fits on the right", {800, 600}, {100, 200, 200, 26}, rectEdge::right,
         {{301, 110}, rectEdge::right, {531, 212}, {0, 102}, -pi / 2, wide, {234, 102.5}, {13, 7, 442, 190}}},
        {"fits on the left", {800, 600}, {600, 200, 150, 26}, rectEdge::left,
         {{139, 110}, rectEdge::left, {369, 212}, {460, 102}, pi / 2, wide, {226, 102.5}, {5, 7, 442, 190}}},
        {"sticks out left: left edge on the window's", {800, 600}, {50, 100, 100, 26}, rectEdge::bottom,
         {{0, 127}, rectEdge::bottom, {100, 229}, {100, 0}, 0, tall, {230, 106.5}, {5, 15, 450, 182}}},
        {"sticks out right: right edge on the window's", {800, 600}, {650, 100, 100, 26}, rectEdge::bottom,
         {{340, 127}, rectEdge::bottom, {700, 229}, {360, 0}, 0, tall, {230, 106.5}, {5, 15, 450, 182}}},
        {"left preferred, no room: moved right, arrow on the left side", {800, 600}, {100, 200, 200, 26},
         rectEdge::left, {{0, 110}, rectEdge::right, {531, 212}, {0, 102}, -pi / 2, wide, {234, 102.5}, {13, 7, 442, 190}}},
        {"sticks out both ways: the right edge wins", {400, 600}, {100, 300, 200, 26}, rectEdge::bottom,
         {{-60, 327}, rectEdge::bottom, {200, 429}, {260, 0}, 0, tall, {230, 106.5}, {5, 15, 450, 182}}},
        {"below, near the window's bottom: arrow goes under", {800, 600}, {300, 500, 200, 26}, rectEdge::bottom,
         {{170, 395}, rectEdge::top, {400, 396}, {230, 205}, pi, tall, {230, 98.5}, {5, 7, 450, 182}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Set for each row, because the row that sticks out both ways needs a window of 400
        // pixels, narrower than the popover: the right edges are aligned, so x = 400 - 460 = -60.
        window.resize(r.window);
        QPointer<ZNTPopupView> popup = showPopover(r.reference, r.preferred);
        EXPECT_EQ(popup->parentWidget(), &window) << "embedded in the anchor's window";
        EXPECT_EQ(popup->preferredEdge(), r.preferred);
        // The content follows from the box: 5 pixels in at the left and right, 7 at the top and 8
        // at the bottom. A box of 460 x 197 gives 450 x 182; with the arrow on top both start 8
        // pixels lower, so the content's y is 8 + 7 = 15.
        expectPlaced(*popup, r.want);
        EXPECT_EQ(content->nsPopoverRef().data(), popup.data()) << "the content knows its host";
        // Removes the popover from the window before the next row adds its own; the attached
        // content goes with its parent.
        delete popup.data();
    }
}

TEST_F(PopupViewTest, WithoutARectangleTheAnchorsOwnPlaceInItsWindowIsTheReference)
{
    // The anchor sits in a pane at (50, 200): in the window it is at (150, 300).
    window.resize(900, 600);
    // A parent between anchor and window shows whether the position is mapped through to the
    // window: taking the anchor's own (100, 100) for window coordinates would give a different
    // corner.
    auto* pane = new QWidget(&window);
    pane->setGeometry(50, 200, 400, 200);
    anchor->setParent(pane);
    anchor->setGeometry(100, 100, 200, 26);
    QPointer<ZNTPopupView> popup = showPopover(std::nullopt, rectEdge::bottom);
    // Centre (250, 313): corner (20, 327).
    EXPECT_EQ(popup->pos(), QPoint(20, 327));
    EXPECT_EQ(popup->parentWidget(), &window);
    // Placed again on another side: shapes and arrow anew for that side.
    popup->showRelativeToRect(std::nullopt, anchor, rectEdge::right);
    // The reference's right side is at 150 + 200 = 350, so x = 351, and y = 313 - 102.5, cut to
    // 210. The popover ends at 351 + 460 = 811, which is why the window was widened to 900: at 800
    // it would be pushed left.
    EXPECT_EQ(popup->pos(), QPoint(351, 210));
    EXPECT_DOUBLE_EQ(popup->arrow().rotation, -pi / 2);
    EXPECT_DOUBLE_EQ(popup->arrow().x, 0);
    // The strip is now on the left, so the content starts at 8 + 5 = 13 and has a width of 452 -
    // 10 = 442. The values from the first placement must not linger.
    EXPECT_EQ(popup->attachedView()->geometry(), QRect(13, 7, 442, 190));
    delete popup.data();
}

TEST_F(PopupViewTest, PaintsBoxAndArrowCrispAtBothRatios)
{
    // The same placement as the first row of the table: box 460 x 197 at the top, and the arrow in
    // the strip from y = 197 to 205.
    QPointer<ZNTPopupView> popup = showPopover(QRect(100, 300, 200, 26), rectEdge::top);
    popup->attachedView()->hide(); // the shapes alone
    popup->setPreferredAppearance(ZNTPopupView::dark);
    const QColor dark(0x22, 0x22, 0x22, 230); // 90 % opacity
    const QColor none(0, 0, 0, 0);
    // The same logical points are probed at both ratios, so a shape scaled wrongly at ratio 2
    // would put a probe in the wrong area.
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(popup, ratio);
        EXPECT_TRUE(logicalPixelIs(image, 230, 98, dark)) << "the box";
        EXPECT_TRUE(logicalPixelIs(image, 2, 100, dark)) << "the box's left edge";
        EXPECT_TRUE(logicalPixelIs(image, 0, 0, none)) << "a rounded corner";
        EXPECT_TRUE(logicalPixelIs(image, 400, 201, none)) << "the strip beside the arrow";
        // The arrow: origin (200, 205) turned half a turn, so its tip is at
        // (190, 205) on the bottom edge and its base from 180 to 200 on the box.
        EXPECT_TRUE(logicalPixelIs(image, 190, 201, dark)) << "the arrow near its tip";
        EXPECT_TRUE(logicalPixelIs(image, 190, 198, dark)) << "the arrow at its base";
        EXPECT_TRUE(logicalPixelIs(image, 176, 201, none)) << "beside the arrow";
        EXPECT_TRUE(logicalPixelIs(image, 205, 201, none)) << "beside the arrow, other side";
    }
    // Visible again, so that the saved picture shows the popover with its content in place.
    popup->attachedView()->show();
    saveScreenshot(popup, QStringLiteral("u1b-popupview-dark-above"));

    // The light look fills with the palette's window colour.
    popup->setPreferredAppearance(ZNTPopupView::light);
    QColor light = ZNTPopupView::systemFillColor();
    // The system colour is taken with the popover's own opacity: 0.9 * 255 = 229.5, rounded to
    // 230.
    light.setAlpha(230);
    // rgb() leaves the alpha out, so this compares the hue alone; the rendered pixel below checks
    // the opacity too.
    EXPECT_EQ(popup->fillcolor().rgb(), ZNTPopupView::systemFillColor().rgb());
    EXPECT_TRUE(logicalPixelIs(renderAt(popup, 2), 30, 150, light, 2));
    delete popup.data();
}

TEST_F(PopupViewTest, ArrowOnTopPointsUpAtTheReference)
{
    // There is no room above, since 50 - 205 - 1 = -156, so the popover is pushed to y = 0 and its
    // arrow moves to the top, as in the second row of the table.
    QPointer<ZNTPopupView> popup = showPopover(QRect(100, 50, 200, 26), rectEdge::top);
    popup->setPreferredAppearance(ZNTPopupView::dark);
    popup->attachedView()->hide();
    const QImage image = renderAt(popup, 2);
    const QColor dark(0x22, 0x22, 0x22, 230);
    // Origin (200, 0), not turned: tip at (210, 0), base 200 to 220 on the box's top at 8.
    EXPECT_TRUE(logicalPixelIs(image, 210, 3, dark));
    EXPECT_TRUE(logicalPixelIs(image, 210, 7, dark));
    // Left of the arrow's base, which starts at 200, and above the box, which starts at 8: nothing
    // may be painted here.
    EXPECT_TRUE(logicalPixelIs(image, 196, 4, QColor(0, 0, 0, 0)));
    EXPECT_TRUE(logicalPixelIs(image, 230, 10, dark)) << "the box under the strip";
    popup->attachedView()->show();
    saveScreenshot(popup, QStringLiteral("u1b-popupview-dark-pushed-below"));
    delete popup.data();
}

TEST_F(PopupViewTest, WillShowDelegateCancelsAfterThePlacementIsWorkedOut)
{
    // On the stack, which works because the cancelled show gives it no parent that would delete it
    // as well.
    ZNTPopupView popup(QSize(460, 205));
    int asked = 0;
    popup.delegateWillShow = [&](ZNTPopupView&) {
        ++asked;
        // Returning true cancels the show.
        return true;
    };
    bool shown = false;
    popup.delegateDidShow = [&](ZNTPopupView&) { shown = true; };
    popup.showRelativeToRect(QRect(100, 300, 200, 26), anchor, rectEdge::top);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(popup.isShown());
    EXPECT_EQ(popup.parentWidget(), nullptr) << "not embedded";
    // The placement is stored before the delegate is asked, so it stays readable after a cancel:
    // the same values as in the table's first row.
    EXPECT_EQ(popup.anchorPoint(), std::optional<QPoint>(QPoint(200, 196)));
    EXPECT_DOUBLE_EQ(popup.arrow().rotation, pi);

    // Nothing at all without an anchor or on a view of no size.
    ZNTPopupView flat(QSize(0, 20));
    flat.showRelativeToRect(QRect(0, 0, 10, 10), anchor, rectEdge::bottom);
    popup.showRelativeToRect(QRect(0, 0, 10, 10), nullptr, rectEdge::bottom);
    // The delegate was not asked a second time, so the call without an anchor returned before
    // reaching it. The flat view has no delegate; there the missing anchorPoint shows that nothing
    // was worked out.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(flat.anchorPoint().has_value());
}

TEST_F(PopupViewTest, AttachingContent)
{
    ZNTPopupView popup;
    // A QPointer, so that the test can see the former content being destroyed instead of reading a
    // dangling pointer.
    QPointer<PopoverableContent> first = new PopoverableContent;
    popup.setAttachedView(first);
    EXPECT_EQ(first->ref.data(), &popup);
    EXPECT_EQ(first->parentWidget(), &popup);
    EXPECT_TRUE(first->isHidden()) << "placed only when shown";
    popup.setAttachedView(first);
    deliverQueued();                          // a deferred deletion would run here
    EXPECT_TRUE(first) << "the same view again: nothing happens";

    // A plain container that is not ZNTPopoverable: content can be attached without being able to
    // hold a host reference.
    QPointer<ZNTContainerControl> second = new ZNTContainerControl;
    popup.setAttachedView(second);
    // The replaced content is not gone at once but deleted through the event loop, so events have
    // to run before the check.
    spinUntil([&] { return first.isNull(); });
    EXPECT_TRUE(first.isNull()) << "the former content is closed";
    EXPECT_EQ(popup.attachedView(), second.data());
    EXPECT_EQ(popup.contentSize(), QSize(298, 162));
    // A negative size is ignored and the former one stays.
    popup.setContentSize(QSize(-1, -1));
    EXPECT_EQ(popup.contentSize(), QSize(298, 162));
}

TEST_F(PopupViewTest, TimeToLive)
{
    QPointer<ZNTPopupView> popup = showPopover(QRect(100, 300, 200, 26), rectEdge::top);
    EXPECT_EQ(popup->testOnlyTimer(), nullptr) << "0: no timer";
    // The time to live is given in seconds and the timer runs in milliseconds: 2 becomes 2000. The
    // popover is already shown here, so the timer starts at once.
    popup->setTtl(2);
    QTimer* timer = popup->testOnlyTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_TRUE(timer->isActive());
    popup->setTtl(2);
    // Setting the same value again keeps the very same timer object; setting 0 below removes it.
    EXPECT_EQ(popup->testOnlyTimer(), timer);
    popup->setTtl(0);
    EXPECT_EQ(popup->testOnlyTimer(), nullptr);

    // When it fires: WillClose, then the view closes and DidClose.
    QStringList calls;
    popup->delegateWillClose = [&](ZNTPopupView&) { calls << "willClose"; };
    popup->delegateDidClose = [&] { calls << "didClose"; };
    popup->setTtl(1);
    // Changing the interval of a running QTimer restarts it, so it fires on the next pass of the
    // event loop.
    popup->testOnlyTimer()->setInterval(0); // no second of waiting
    // The popover deletes itself after closing, which is why this test has no delete. The list
    // calls outlives it because the wait ends only when it is gone.
    EXPECT_TRUE(spinUntil([&] { return popup.isNull(); })) << "closed and gone";
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(calls, (QStringList{"willClose", "didClose"}));
}

TEST_F(PopupViewTest, ClosingStopsTheTimerAndHappensOnce)
{
    QPointer<ZNTPopupView> popup = showPopover(QRect(100, 300, 200, 26), rectEdge::top);
    int willClose = 0;
    int didClose = 0;
    popup->delegateWillClose = [&](ZNTPopupView&) { ++willClose; };
    popup->delegateDidClose = [&] { ++didClose; };
    popup->setTtl(5);
    content->close(); // a content view closing itself does not close the popover
    EXPECT_TRUE(popup->isShown());
    // The content is used again after its own close, so closing it must not delete it on the spot,
    // nor clear its reference to the host.
    EXPECT_TRUE(closePopoverHost(*content)) << "it closes its host through its reference";
    EXPECT_EQ(popup->testOnlyTimer(), nullptr) << "the timer stops with the view";
    // A second close while the object still waits for its deletion; didClose must stay at 1.
    popup->close();
    EXPECT_EQ(didClose, 1);
    // willClose is reported when the popover decides to close by itself, as on the timer or on
    // leaving it, but not when other code calls close().
    EXPECT_EQ(willClose, 0) << "closed from outside";
    EXPECT_FALSE(popup->isShown());
    popup->setTtl(3);
    EXPECT_EQ(popup->testOnlyTimer(), nullptr) << "a closed view gets no timer";
    popup->showRelativeToRect(std::nullopt, anchor, rectEdge::bottom);
    EXPECT_FALSE(popup->isShown()) << "a closed view is not shown again";
    // Until the event loop runs, the closed popover is still a valid object; the calls above
    // depend on that.
    EXPECT_TRUE(spinUntil([&] { return popup.isNull(); })) << "and goes";
    // A fresh content has a null reference, so there is no host to close and the result is false.
    EXPECT_FALSE(closePopoverHost(PopoverableContent())) << "no host: nothing closed";
}

TEST_F(PopupViewTest, CloseOnExitWithTheMouseTheFocusAndEscape)
{
    window.show();
    window.activateWindow();
    // Focus changes need an active window; without one the focus rows below could not tell
    // anything, so the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* outside = new QLineEdit(&window);
    outside->setGeometry(600, 20, 100, 24);
    outside->show();

    // act receives the popover and its second field, since the first one already has the focus.
    // events is the complete list expected, in order; an empty list means that no handler may run.
    struct Row {
        const char* why;
        bool closeOnExit;
        std::function<void(ZNTPopupView&, QLineEdit* inside)> act;
        bool closes;
        QStringList events;
    };
    const Row rows[] = {
        {"mouse leaves, closing", true, [](ZNTPopupView& p, QLineEdit*) { leave(&p); }, true, {"willClose", "didClose"}},
        {"mouse leaves, not closing", false, [](ZNTPopupView& p, QLineEdit*) { leave(&p); }, false, {"mouseExit"}},
        {"focus goes outside, closing", true, [&](ZNTPopupView&, QLineEdit*) { outside->setFocus(); }, true,
         {"willClose", "didClose"}},
        {"focus goes outside, not closing", false, [&](ZNTPopupView&, QLineEdit*) { outside->setFocus(); }, false,
         {"lostFocus"}},
        {"focus moves inside: nothing", true, [](ZNTPopupView&, QLineEdit* inside) { inside->setFocus(); }, false, {}},
        {"Escape, closing", true, [](ZNTPopupView&, QLineEdit* inside) { QTest::keyClick(inside, Qt::Key_Escape); },
         true, {"willClose", "didClose"}},
        {"Escape, not closing", false,
         [](ZNTPopupView&, QLineEdit* inside) { QTest::keyClick(inside, Qt::Key_Escape); }, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QPointer<ZNTPopupView> popup = new ZNTPopupView(QSize(300, 120));
        auto* box = new ZNTContainerControl;
        auto* first = new QLineEdit(box);
        first->setGeometry(0, 0, 100, 24);
        auto* second = new QLineEdit(box);
        second->setGeometry(0, 30, 100, 24);
        popup->setAttachedView(box);
        popup->closeOnExit = r.closeOnExit;
        QStringList events;
        popup->delegateWillClose = [&](ZNTPopupView&) { events << "willClose"; };
        popup->delegateDidClose = [&] { events << "didClose"; };
        popup->mouseExitHandler = [&] { events << "mouseExit"; };
        popup->lostFocusHandler = [&] { events << "lostFocus"; };
        anchor->setFocusPolicy(Qt::StrongFocus);
        // Each row starts with the focus on the anchor, so that showing the popover has to move it
        // and closing with Escape has a place to return it to.
        anchor->setFocus();
        popup->showRelativeToRect(std::nullopt, anchor, rectEdge::bottom);
        EXPECT_EQ(QApplication::focusWidget(), first) << "the content has the focus";
        r.act(*popup, second);
        // Compared without running the event loop, so the handlers have to be called within the
        // action itself.
        EXPECT_EQ(events, r.events);
        EXPECT_EQ(popup->isClosed(), r.closes);
        // Wrapped in std::string to compare the text and not two pointers. The check is limited to
        // Escape because in the row where the focus goes outside it belongs to the other field.
        if (r.closes && r.why == std::string("Escape, closing"))
            EXPECT_EQ(QApplication::focusWidget(), anchor) << "the focus goes back to the anchor";
        // The handlers capture this pass's list by reference, so the popover must go before the
        // pass ends; in the rows that do not close it the window would otherwise keep it alive.
        delete popup.data();
    }
}

TEST_F(PopupViewTest, TabStaysWithinTheOpenPopover)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* outside = new QLineEdit(&window);
    outside->setGeometry(600, 20, 100, 24);
    outside->show();
    QPointer<ZNTPopupView> popup = new ZNTPopupView(QSize(300, 120));
    auto* box = new ZNTContainerControl;
    auto* first = new QLineEdit(box);
    first->setGeometry(0, 0, 100, 24);
    auto* second = new QLineEdit(box);
    second->setGeometry(0, 30, 100, 24);
    popup->setAttachedView(box);
    popup->showRelativeToRect(std::nullopt, anchor, rectEdge::bottom);
    ASSERT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    // This is the last field in the popover. The window has another one outside, where the focus
    // would land if Tab were not held within the popover.
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first) << "round again, never to the window's field";
    // Backwards from the first field wraps round to the last one.
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    // For a person to look at: a white window, the anchor in grey.
    for (QWidget* w : {&window, anchor}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, w == anchor ? QColor(0x99, 0x99, 0x99) : QColor(Qt::white));
        w->setPalette(p);
        // A plain child widget does not paint its palette's background unless this is set, so the
        // grey anchor would not appear in the picture.
        w->setAutoFillBackground(true);
    }
    saveScreenshot(&window, QStringLiteral("u1b-popupview-in-window"));
    delete popup.data();
}
