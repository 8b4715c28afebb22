// The popover host and the view wrappers on real widgets, offscreen.
#include "platform/cocoa/ZNTNSViewController.h"
#include "platform/cocoa/ZNTNSWindow.h"
#include "platform/gui/PopoverHost.h"
#include "platform/gui/ZNTContainerControl.h"
#include "support/ScreenshotSupport.h"

#include "core/ZNTException.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using ZNTGUIUtilities::rectEdge;
using namespace ZNTCocoaGUICoreLib;
using ZNTMacOSCoreLib::OSRect;

namespace {

// Fixture for the popover tests: a shown window holding an anchor button, a second button away
// from it and a small pane, with a PopoverHost as the window's child. A test lends the pane to the
// host through showBeside() or showPane(), checks placement, closing and signals, and ends a round
// with closePane() and expectPaneBack(), so the next round starts from the same layout. The window
// owns the widgets, and the raw pointers below are valid as long as it lives.
class PopoverHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen()->availableGeometry();
        window = std::make_unique<QWidget>();
        window->setGeometry(screen.left() + 200, screen.top() + 150, 400, 300);
        anchor = new QPushButton(QStringLiteral("Anchor"), window.get());
        anchor->setGeometry(150, 100, 100, 30);
        elsewhere = new QPushButton(QStringLiteral("Elsewhere"), window.get());
        elsewhere->setGeometry(10, 250, 80, 30);
        pane = new ZNTContainerControl(window.get());
        pane->setGeometry(10, 10, 120, 80);
        // Makes the pane paint its palette's Window colour itself, which the pixel test later
        // compares with the grabbed image.
        pane->setAutoFillBackground(true);
        auto* text = new QLabel(QStringLiteral("A pane"), pane);
        text->move(10, 10);
        // Shown after the pane and buttons exist, so they become visible along with it. A child
        // added later would stay hidden until shown, and expectPaneBack() requires a visible pane.
        window->show();
        host = new PopoverHost(window.get());
        // Builds one slot per signal; each appends its name, so events holds the order in which
        // they arrived.
        const auto record = [this](const char* what) { return [this, what] { events.append(QLatin1String(what)); }; };
        QObject::connect(host, &PopoverHost::willShow, record("willShow"));
        QObject::connect(host, &PopoverHost::didShow, record("didShow"));
        QObject::connect(host, &PopoverHost::willClose, record("willClose"));
        QObject::connect(host, &PopoverHost::didClose, record("didClose"));
    }

    // Worked out afresh on each call, because tests move the window and resize the anchor between
    // popovers.
    QRect anchorOnScreen() const { return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()); }
    void showBeside(rectEdge edge) { host->showPane(pane, anchor, anchor->rect(), edge); }

    // The pane must be back under its old parent at the geometry SetUp() gave it, so the rectangle
    // here has to change together with the one there.
    void expectPaneBack()
    {
        EXPECT_EQ(pane->parentWidget(), window.get());
        EXPECT_EQ(pane->geometry(), QRect(10, 10, 120, 80));
        EXPECT_TRUE(pane->isVisible());
        EXPECT_FALSE(host->isVisible());
    }

    QRect screen;
    std::unique_ptr<QWidget> window;
    QPushButton* anchor = nullptr;
    QPushButton* elsewhere = nullptr;
    ZNTContainerControl* pane = nullptr;
    PopoverHost* host = nullptr;
    QStringList events;
};

} // namespace

TEST_F(PopoverHostTest, OpensBesideTheAnchorOnEachEdge)
{
    struct Row { const char* why; rectEdge edge; };
    const Row rows[] = {{"left", rectEdge::left}, {"top", rectEdge::top}, {"right", rectEdge::right}, {"bottom", rectEdge::bottom}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Leaves just this round's signals for the comparison at the end of the loop.
        events.clear();
        showBeside(r.edge);
        ASSERT_TRUE(host->isVisible());
        EXPECT_EQ(host->edge(), r.edge);
        // The host is a top-level window of its own, so the pane's window() changes from the
        // fixture's window to the host.
        EXPECT_EQ(pane->window(), host);
        EXPECT_EQ(pane->size(), QSize(120, 80));
        const QRect a = anchorOnScreen();
        const QRect h = host->geometry();
        // QRect::right() is left + width - 1, so touching rectangles differ by one. An anchor 100
        // wide at x = 350 covers 350 to 449, and a popover on its right must start at 450, with
        // neither gap nor overlap.
        switch (r.edge) {
        case rectEdge::left: EXPECT_EQ(h.right(), a.left() - 1); break;
        case rectEdge::top: EXPECT_EQ(h.bottom(), a.top() - 1); break;
        case rectEdge::right: EXPECT_EQ(h.left(), a.right() + 1); break;
        case rectEdge::bottom: EXPECT_EQ(h.top(), a.bottom() + 1); break;
        }
        // The tip is centred on the anchor along the shared side: x counts for a popover above or
        // below, y for one at the left or right.
        const QPoint tip = host->arrowTip();
        if (r.edge == rectEdge::top || r.edge == rectEdge::bottom)
            EXPECT_EQ(tip.x(), a.center().x());
        else
            EXPECT_EQ(tip.y(), a.center().y());
        EXPECT_TRUE(h.contains(pane->mapToGlobal(QPoint(0, 0))));
        if (r.edge == rectEdge::bottom)
            saveScreenshot(host, QStringLiteral("p1-popover"));
        host->closePane();
        expectPaneBack();
        // Compared with no event processing after closePane(), so all four signals must have been
        // sent by the time it returns.
        EXPECT_EQ(events.join(u' '), QStringLiteral("willShow didShow willClose didClose"));
    }
}

TEST_F(PopoverHostTest, DrawsItsBodyAndArrowAroundThePane)
{
    showBeside(rectEdge::bottom);
    const QImage shot = host->grab().toImage();
    // arrowTip() is in screen coordinates, while the grabbed image starts at the host's own
    // corner.
    const QPoint tipInHost = host->mapFromGlobal(host->arrowTip());
    // Beside the arrow, above the body: transparent; the pane's own pixels inside.
    EXPECT_EQ(qAlpha(shot.pixel(2, 2)), 0);
    // With the popover below the anchor, the arrow points up from the body, so a row just short of
    // kArrow at the tip's x falls inside it.
    EXPECT_GT(qAlpha(shot.pixel(tipInHost.x(), PopoverHost::kArrow - 2)), 0);
    // Low in the 80-pixel-high pane, well clear of the label at (10, 10), so the pixel is plain
    // background and not text.
    const QPoint inPane = pane->mapTo(host, QPoint(60, 70));
    EXPECT_EQ(QColor(shot.pixel(inPane)), pane->palette().color(QPalette::Window));
}

TEST_F(PopoverHostTest, FlipsAndSlidesToStayOnTheScreen)
{
    // Anchor near the bottom of the screen: no room below, so above.
    window->move(screen.left() + 200, screen.bottom() - 140);
    // Lets the move take effect before the anchor's screen position is read.
    QCoreApplication::processEvents();
    // The anchor's last row is 129 below the window's top, which leaves at most 11 rows of screen
    // under it, far too few for a pane 80 high.
    showBeside(rectEdge::bottom);
    EXPECT_EQ(host->edge(), rectEdge::top);
    EXPECT_EQ(host->geometry().bottom(), anchorOnScreen().top() - 1);
    host->closePane();

    // Near the right edge: no room on the right, so on the left.
    window->move(screen.right() - 260, screen.top() + 150);
    QCoreApplication::processEvents();
    // The anchor ends 249 to the right of the window's left side, so at most 11 columns remain for
    // a pane 120 wide.
    showBeside(rectEdge::right);
    EXPECT_EQ(host->edge(), rectEdge::left);
    EXPECT_EQ(host->geometry().right(), anchorOnScreen().left() - 1);
    host->closePane();

    // Below, but its middle would pass the right edge: it slides left, the arrow stays on the anchor.
    window->move(screen.right() - 380, screen.top() + 150);
    // The anchor now covers x 320 to 379 with its middle at 349, about 31 pixels short of the
    // screen's edge. A popover centred there needs at least 60 on that side, so it has to shift,
    // yet there is room below and the edge must not flip.
    anchor->setGeometry(320, 100, 60, 30);
    QCoreApplication::processEvents();
    showBeside(rectEdge::bottom);
    EXPECT_EQ(host->edge(), rectEdge::bottom);
    EXPECT_LE(host->geometry().right(), screen.right());
    EXPECT_EQ(host->arrowTip().x(), anchorOnScreen().center().x());
    host->closePane();
    expectPaneBack();
}

TEST_F(PopoverHostTest, TransientClosesOnAnOutsideClickOrEscapeWhenAllowed)
{
    struct Row { const char* why; bool escape; bool allow; bool closed; };
    const Row rows[] = {
        {"click, allowed", false, true, true},
        {"click, refused", false, false, false},
        {"Escape, allowed", true, true, true},
        {"Escape, refused", true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        int asked = 0;
        // Set anew for each row, since it captures that row's counter and answer by reference.
        host->shouldCloseHandler = [&] {
            ++asked;
            return r.allow;
        };
        showBeside(rectEdge::bottom);
        if (r.escape)
            QTest::keyClick(pane, Qt::Key_Escape);
        else
            QTest::mouseClick(elsewhere, Qt::LeftButton);
        // The handler is asked exactly once per attempt, also when it refuses.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(host->isShowingPane(), !r.closed);
        // A click inside never asks.
        if (!r.closed) {
            // The point (5, 5) lies outside the label at (10, 10), so the click lands on the pane
            // itself.
            QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            EXPECT_EQ(asked, 1);
        }
        // closePane() is not subject to the handler's veto: in the refused rows it still closes
        // the popover. In the allowed rows it finds the popover closed already and must change
        // nothing.
        host->closePane();
        expectPaneBack();
    }
}

TEST_F(PopoverHostTest, ANonTransientHostClosesOnlyWhenAsked)
{
    // Needed because a host is transient unless told otherwise, as the previous test relies on.
    host->setTransient(false);
    int asked = 0;
    // Counts and then agrees, so a host that did ask would also close and fail both checks below.
    host->shouldCloseHandler = [&] { return ++asked, true; };
    showBeside(rectEdge::right);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    QTest::keyClick(pane, Qt::Key_Escape);
    EXPECT_TRUE(host->isShowingPane());
    EXPECT_EQ(asked, 0);
    host->closePane();
    expectPaneBack();
}

TEST_F(PopoverHostTest, APaneInALayoutKeepsItsSlot)
{
    auto* column = new QWidget(window.get());
    auto* layout = new QVBoxLayout(column);
    auto* above = new QLabel(QStringLiteral("above"));
    auto* inLayout = new QLabel(QStringLiteral("in the layout"));
    auto* below = new QLabel(QStringLiteral("below"));
    for (QWidget* w : {above, inLayout, below})
        layout->addWidget(w);
    host->showPane(inLayout, anchor, anchor->rect(), rectEdge::bottom);
    EXPECT_EQ(inLayout->window(), host);
    host->closePane();
    EXPECT_EQ(inLayout->parentWidget(), column);
    // Index 1 is between the other two labels; a pane merely added again would end up at index 2.
    EXPECT_EQ(layout->indexOf(inLayout), 1);
    EXPECT_EQ(layout->count(), 3);

    // Destroying a showing host gives the pane back as well; destroying its
    // window with it takes the pane along, without a crash.
    auto* second = new PopoverHost(window.get());
    second->showPane(pane, anchor, anchor->rect(), rectEdge::top);
    delete second;
    expectPaneBack();
    host->showPane(pane, anchor, anchor->rect(), rectEdge::top);
    // Becomes null when the pane is destroyed. After the reset the fixture's raw pointers dangle,
    // so this step has to come last.
    QPointer<ZNTContainerControl> gone = pane;
    window.reset();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(PopoverHostTest, TheViewPatternMovesAPaneInAndBackIntact)
{
    // The hosts' pattern: a new view of the pane's size under a controller,
    // shown in the popover, then the pane made visible and added to it.
    const OSRect paneBounds = nsBounds(pane);
    ZNTNSView content(0, 0, qint64(paneBounds.width()), qint64(paneBounds.height()));
    EXPECT_EQ(content.nsBounds(), OSRect(0, 0, 120, 80));
    ZNTNSViewController controller;
    controller.setView(content);
    // The view goes into the popover while still empty; adding the pane to it afterwards is what
    // brings the pane under the host.
    host->showPane(controller.view().widget(), anchor, anchor->rect(), rectEdge::bottom);
    ZNTNSView paneView = nsView(pane);
    paneView.setVisible(true);
    content.addSubview(paneView);
    EXPECT_EQ(pane->window(), host);
    EXPECT_EQ(content.subViews().size(), 1);
    EXPECT_TRUE(content.subViews().first().isSameView(paneView));

    // Closing: the controller's view leaves the popover; the pane goes home.
    host->closePane();
    controller.view().removeFromSuperView(true);
    // The pane was moved by addSubview() and not by the host, so it has to be handed back the same
    // way. Its geometry and visibility must survive both moves for expectPaneBack() to pass.
    ZNTNSView::of(window.get()).addSubview(paneView);
    expectPaneBack();
    EXPECT_TRUE(content.subViews().isEmpty());
}

TEST(ViewWrappers, ViewsMadeAndWrapped)
{
    QPointer<QWidget> made;
    {
        ZNTNSView view(QRect(10, 20, 300, 200)); // the frame as given
        made = view.widget();
        EXPECT_EQ(view.nsFrame(), OSRect(10, 20, 300, 200));
        EXPECT_EQ(view.nsBounds(), OSRect(0, 0, 300, 200));
        // A copy refers to the same widget, so the widget has to outlive either wrapper alone.
        ZNTNSView copy = view;
        EXPECT_TRUE(copy.isSameView(view));
    }
    EXPECT_TRUE(made.isNull()) << "a made view without a parent goes with its last wrapper";

    QWidget parent;
    {
        ZNTNSView child(0, 0, 50, 40);
        made = child.widget();
        // Placing the view hands its widget to the parent, so it survives the end of this scope
        // although its wrapper does not.
        ZNTNSView::of(&parent).addSubview(child);
    }
    ASSERT_FALSE(made.isNull()) << "a placed view belongs to its parent";
    ZNTNSView placed = ZNTNSView::of(made);
    ZNTNSView second(60, 0, 10, 10);
    ZNTNSView::of(&parent).addSubview(second);
    EXPECT_EQ(ZNTNSView::of(&parent).subViews().size(), 2);
    placed.removeFromSuperView(false);
    EXPECT_EQ(made->parentWidget(), nullptr);
    EXPECT_TRUE(made->isHidden());
    // Taken out of its parent, the widget lives on, and the parent's destruction would no longer
    // delete it.
    delete made.data();
    ZNTNSView::of(&parent).setSubViews({});
    EXPECT_TRUE(ZNTNSView::of(&parent).subViews().isEmpty());

    // Wrapping null gives an invalid view that still answers queries: visible, and without
    // subviews.
    const ZNTNSView empty = ZNTNSView::of(nullptr);
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty.visible());
    EXPECT_TRUE(empty.subViews().isEmpty());
    EXPECT_FALSE(ZNTNSViewController().view().isValid());
}

TEST(ViewWrappers, WindowsAndTheirContentViews)
{
    // Caught by hand, as EXPECT_THROW would not give access to the error number and message.
    try {
        ZNTNSWindow window(nullptr);
        FAIL() << "no exception";
    } catch (const ZNTCoreLib::ZNTException& e) {
        EXPECT_EQ(e.errorNumber(), -108);
        EXPECT_EQ(e.message(), QStringLiteral("Passed Window is Nil"));
    }
    EXPECT_THROW(nsBounds(nullptr), ZNTCoreLib::ZNTException);
    EXPECT_THROW(nsView(static_cast<QWidget*>(nullptr)), ZNTCoreLib::ZNTException);

    QMainWindow main;
    // A main window's view is its central widget, so before one is set the result is empty and no
    // exception is thrown.
    EXPECT_FALSE(nsView(&main).has_value());
    auto* central = new QWidget;
    main.setCentralWidget(central);
    ASSERT_TRUE(nsView(&main).has_value());
    EXPECT_EQ(nsView(&main)->widget(), central);
    // The temporary wrapper ends with this statement, but its widget is now placed in the window
    // and stays. The former central widget is detached, not deleted, which is why the test deletes
    // it below.
    ZNTNSWindow(&main).setContentView(ZNTNSView(0, 0, 10, 10));
    EXPECT_NE(nsView(&main)->widget(), central);
    EXPECT_EQ(central->parentWidget(), nullptr);
    delete central;

    QWidget plain;
    // A window that is not a QMainWindow serves as its own content view.
    EXPECT_EQ(ZNTNSWindow(&plain).contentView()->widget(), &plain);
    main.show();
    ZNTNSWindow(&main).close();
    EXPECT_FALSE(main.isVisible());
}
