// The drawn buttons and the keyboard: Tab reaches them (a click does not take
// the focus), a ring shows the focus, Space and Return press them as a click
// does, and the arrows move among a segmented control's segments.
#include "ControlTestSupport.h"

#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTMenuPopup.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// Whether the focus ring's colour lies on the top edge at x.
bool ringAt(QWidget* widget, int x)
{
    // At ratio 1 a pixel is a logical point, so x can be given in widget coordinates. All three
    // channels must lie within 8 of the ring's colour.
    const QColor c = renderAt(widget, 1).pixelColor(x, 0);
    const QColor ring = ZNTControlDrawing::focusRingColor();
    return qAbs(c.red() - ring.red()) <= 8 && qAbs(c.green() - ring.green()) <= 8 && qAbs(c.blue() - ring.blue()) <= 8;
}

void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    // The event is built by hand because QTest::keyClick cannot mark a press as an auto-repeat.
    // Only the press is sent, with no release after it.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
    QApplication::sendEvent(widget, &event);
}

// A window with a text field first in its focus chain; the buttons follow.
struct KeyboardFixture : ::testing::Test {
    QWidget window;
    // Qt's focus chain follows the order of creation. The field is made with the fixture, so the
    // buttons a test adds later come after it in the order they are made.
    QLineEdit* field = new QLineEdit(&window);

    // Call this after adding the buttons: a child added to a window already on screen stays hidden
    // until it is shown itself, and Tab passes over hidden widgets.
    void show()
    {
        window.setGeometry(100, 100, 300, 120);
        field->setGeometry(0, 0, 60, 20);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
    }
    QWidget* tab()
    {
        // The key goes to whichever widget has the focus, so show() must have run first to give it
        // to the field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    }
};

QImage plainIcon(int w, int h)
{
    QImage icon(w, h, QImage::Format_ARGB32);
    icon.fill(QColor(240, 240, 240));
    return icon;
}

} // namespace

TEST_F(KeyboardFixture, TabReachesEachIconButtonAndSpaceOrReturnPressesIt)
{
    int presses = 0;
    auto* segmented = new SegmentedControl(&window);
    segmented->setSelectionType(SegmentedControl::selectNone);
    segmented->addSegment(QStringLiteral("ds"), 37);
    segmented->sizeToFit();
    segmented->setGeometry(70, 0, 37, 22);
    // A press with the expected argument adds 1 and any other adds 100. The totals of 1, 2 and 3
    // below therefore check the argument along with the number of calls.
    segmented->actionHandler = [&](qint64 index) { presses += index == 0 ? 1 : 100; };
    auto* view = new ZNTButtonIconView(&window);
    view->setGeometry(120, 0, 26, 18);
    view->setIcons(plainIcon(26, 18));
    view->actionHandler = [&](QAction* item) { presses += item ? 100 : 1; };
    auto* icon = new ZNTButtonIcon(&window);
    icon->setGeometry(160, 0, 24, 24);
    icon->initWithIcons(plainIcon(24, 24));
    icon->actionHandler = [&] { ++presses; };
    show();

    // The list is in the order of creation, which is the order Tab must follow. The casts give its
    // elements one common type.
    for (QWidget* button : {static_cast<QWidget*>(segmented), static_cast<QWidget*>(view), static_cast<QWidget*>(icon)}) {
        SCOPED_TRACE(button->metaObject()->className());
        EXPECT_FALSE(ringAt(button, button->width() / 2)) << "no ring without the focus";
        ASSERT_EQ(tab(), button) << "Tab reaches it";
        EXPECT_TRUE(ringAt(button, button->width() / 2)) << "the focus shows";
        presses = 0;
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(presses, 1) << "Space";
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(presses, 2) << "Return";
        QTest::keyClick(button, Qt::Key_Enter);
        EXPECT_EQ(presses, 3) << "Enter";
        // The count stands at 3 after Space, Return and Enter, and none of the next three events
        // may raise it.
        sendKey(button, Qt::Key_Space, Qt::NoModifier, true);
        sendKey(button, Qt::Key_Space, Qt::ControlModifier);
        QTest::keyClick(button, Qt::Key_A);
        EXPECT_EQ(presses, 3) << "a held key, Ctrl-Space or a letter press nothing";
    }
    EXPECT_EQ(tab(), field) << "and on around the window";
    EXPECT_FALSE(ringAt(icon, icon->width() / 2)) << "the ring goes with the focus";

    // A click presses without taking the focus from the field.
    presses = 0;
    // The Tab round has just left the focus on the field, so a button that took it on a click
    // would fail the check below.
    press(view, QPoint(5, 5));
    release(view, QPoint(5, 5));
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(field->hasFocus());

    // A disabled button is passed over.
    view->setEnabled(false);
    // From the field, Tab goes to the segmented control and then straight to the icon, skipping
    // the disabled view between them.
    EXPECT_EQ(tab(), segmented);
    EXPECT_EQ(tab(), icon);
}

TEST_F(KeyboardFixture, ToggleAndMenuStylesAnswerTheKeysAsAClick)
{
    QMenu menu;
    QAction* chosen = menu.addAction(QStringLiteral("One"));
    // The answer replaces showing the menu, which would otherwise wait for a user. Both menu
    // buttons below receive this action as the choice.
    ZNTMenuPopup::testOnlySetAnswer([chosen](QMenu*, const QPoint&) { return chosen; });
    QList<QAction*> viewItems;
    auto* toggle = new ZNTButtonIconView(&window);
    toggle->setGeometry(70, 0, 26, 18);
    toggle->setStyle(ZNTButtonIconView::kStyleToggle);
    auto* menuView = new ZNTButtonIconView(&window);
    menuView->setGeometry(100, 0, 26, 18);
    menuView->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    menuView->setMenu(&menu);
    menuView->actionHandler = [&](QAction* item) { viewItems << item; };
    auto* iconToggle = new ZNTButtonIcon(&window);
    iconToggle->setGeometry(130, 0, 24, 24);
    iconToggle->setButtonStyle(ZNTButtonIcon::kStyleToggle);
    auto* iconMenu = new ZNTButtonIcon(&window);
    iconMenu->setGeometry(160, 0, 24, 24);
    iconMenu->setAttachedMenu(&menu);
    // This handler has no argument, unlike the view's, so the chosen item is read from menuValue()
    // instead.
    int iconMenuActions = 0;
    iconMenu->actionHandler = [&] { ++iconMenuActions; };
    show();

    // A toggle flips at each press, whichever key made it: Space turns it on and Return turns it
    // off again.
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->value());
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_FALSE(toggle->value());
    QTest::keyClick(menuView, Qt::Key_Space);
    EXPECT_EQ(viewItems, (QList<QAction*>{chosen})) << "the menu opened and its choice was reported";
    // Once the menu has answered, the button must be back in its normal state and not remain
    // pressed.
    EXPECT_EQ(menuView->status(), ZNTButtonIconView::kStatusNormal);
    QTest::keyClick(iconToggle, Qt::Key_Space);
    EXPECT_TRUE(iconToggle->value());
    QTest::keyClick(iconMenu, Qt::Key_Return);
    EXPECT_EQ(iconMenuActions, 1);
    EXPECT_EQ(iconMenu->menuValue(), chosen);
    EXPECT_EQ(iconMenu->status(), 0);
    // The answer is static and holds a pointer to an action of the local menu, so it is removed
    // before that menu goes. The checks above carry on after a failure, so this line is still
    // reached.
    ZNTMenuPopup::testOnlySetAnswer({});
}

TEST_F(KeyboardFixture, TheArrowsMoveAmongSegmentsAndTheKeysPressTheFocusedOne)
{
    auto* control = new SegmentedControl(&window);
    control->setSelectionType(SegmentedControl::selectSingle);
    // Three segments of 24 points put their middles at x = 12, 36 and 60, which is where the ring
    // is looked for.
    for (const char* title : {"a", "b", "c"})
        control->addSegment(QString::fromLatin1(title), 24);
    control->sizeToFit();
    control->move(70, 0);
    QList<qint64> actions;
    control->actionHandler = [&](qint64 index) { actions << index; };
    show();
    ASSERT_EQ(tab(), control);
    EXPECT_EQ(control->focusedSegment(), 0);
    EXPECT_TRUE(ringAt(control, 12));
    EXPECT_FALSE(ringAt(control, 36));

    QTest::keyClick(control, Qt::Key_Right);
    QTest::keyClick(control, Qt::Key_Right);
    // From segment 0 the three presses give 1, 2 and 2 again: the focus neither wraps round nor
    // leaves the control.
    QTest::keyClick(control, Qt::Key_Right);
    EXPECT_EQ(control->focusedSegment(), 2) << "stops at the last";
    EXPECT_TRUE(ringAt(control, 60));
    EXPECT_FALSE(ringAt(control, 12));
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_EQ(control->selectedIndex(), 2);
    QTest::keyClick(control, Qt::Key_Left);
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_EQ(control->selectedIndex(), 1);
    // Only Space on segment 2 and Return on segment 1 are reported. The arrows move the focus
    // without selecting or raising an action.
    EXPECT_EQ(actions, (QList<qint64>{2, 1}));
}
