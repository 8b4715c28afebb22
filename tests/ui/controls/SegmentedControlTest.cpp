// The segmented control: what a press does for each selection type, what code
// may set without raising Action, its size, help tags and look; and the lock
// flags that place controls when their container is resized.
#include "ControlTestSupport.h"

#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTControlLocks.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

// Checks the segmented control through clicks, calls from code and rendered pixels, and then the
// lock flags that move or stretch widgets with their container. The control tests build on
// makeControl, which gives segments 24 wide, so segment i has its centre at x = 24 * i + 12, and
// on selection, which reads the selected flags back in segment order. Handlers are attached after
// the control is built and record what they are told. The lock test shares one container among all
// its controls, so each resize acts on the result of the one before it.
std::unique_ptr<SegmentedControl> makeControl(qint64 type, int segments)
{
    auto control = std::make_unique<SegmentedControl>();
    control->setSelectionType(type);
    for (int i = 0; i < segments; ++i)
        control->addSegment(QStringLiteral("s%1").arg(i), 24);
    control->sizeToFit();
    return control;
}

// Reads the flag of each segment instead of selectedIndex(), because with selectMultiple several
// can be on at once and one index could not tell them apart.
QList<bool> selection(const SegmentedControl& control)
{
    QList<bool> selected;
    for (qint64 i = 0; i < control.segmentCount(); ++i)
        selected << control.segment(i).selected;
    return selected;
}

TEST(SegmentedControl, PressesByTypeRaiseActionOnlyForAReleaseOnTheSameSegment)
{
    struct Row {
        const char* why;
        qint64 type;
        QList<int> presses;                          // segments clicked in turn
        QList<bool> after;
        QList<qint64> actions;
    };
    const Row rows[] = {
        {"single: the pressed one only", SegmentedControl::selectSingle, {0, 1}, {false, true, false}, {0, 1}},
        {"single: pressing the selected one keeps it", SegmentedControl::selectSingle, {2, 2}, {false, false, true}, {2, 2}},
        {"multiple: each toggles", SegmentedControl::selectMultiple, {0, 2, 0}, {false, false, true}, {0, 2, 0}},
        {"none: a push button", SegmentedControl::selectNone, {1, 1}, {false, false, false}, {1, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto control = makeControl(r.type, 3);
        QList<qint64> actions;
        QList<QList<bool>> seen;                     // the selection when Action came
        // The selection is copied inside the handler. Reading it after the click would give the
        // same list whether the control changed it before or after raising Action.
        control->actionHandler = [&](qint64 i) {
            actions << i;
            seen << selection(*control);
        };
        for (int segment : r.presses)
            QTest::mouseClick(control.get(), Qt::LeftButton, {}, QPoint(segment * 24 + 12, 11));
        EXPECT_EQ(selection(*control), r.after);
        EXPECT_EQ(actions, r.actions);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), r.after) << "the selection changes before Action";
    }

    // A release on another segment or outside changes nothing.
    auto control = makeControl(SegmentedControl::selectSingle, 2);
    int actions = 0;
    control->actionHandler = [&](qint64) { ++actions; };
    // Both presses begin on segment 0. The first release, at x = 36, is on segment 1; the second,
    // at y = 40, is below the control.
    for (const QPoint release : {QPoint(36, 11), QPoint(12, 40)}) {
        QTest::mousePress(control.get(), Qt::LeftButton, {}, QPoint(12, 11));
        QTest::mouseMove(control.get(), release);
        QTest::mouseRelease(control.get(), Qt::LeftButton, {}, release);
    }
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(control->selectedIndex(), -1);
}

TEST(SegmentedControl, CodeSetsWithoutActionAndTheTypeGovernsSelection)
{
    int actions = 0;
    auto single = makeControl(SegmentedControl::selectSingle, 3);
    single->actionHandler = [&](qint64) { ++actions; };
    single->setSegmentSelected(0, true);
    // Selecting segment 2 from code clears segment 0, as a press would, yet raises no Action.
    single->setSegmentSelected(2, true);
    EXPECT_EQ(selection(*single), (QList<bool>{false, false, true}));
    single->addSegment(QStringLiteral("more"), 10);
    auto multiple = makeControl(SegmentedControl::selectMultiple, 2);
    multiple->setSegmentSelected(0, true);
    multiple->setSegmentSelected(1, true);
    EXPECT_EQ(selection(*multiple), (QList<bool>{true, true}));
    auto none = makeControl(SegmentedControl::selectNone, 1);
    none->setSegmentSelected(0, true);
    EXPECT_EQ(none->selectedIndex(), -1);
    // The control has four segments by now, so the last valid index is 3.
    single->setSegmentSelected(7, true);             // outside: ignored
    EXPECT_EQ(actions, 0);

    // Sized to its segments; the help tag of the segment under the mouse.
    auto control = std::make_unique<SegmentedControl>();
    // Starts narrower than its segments, so the 48 = 2 x 24 checked below can only come from the
    // fitting.
    control->resize(10, 22);
    control->addSegment(QStringLiteral("icn"), 24);
    control->addSegment(QStringLiteral("lst"), 24);
    control->sizeToFit();
    EXPECT_EQ(control->size(), QSize(48, 22));
    // A segment owns its left edge but not its right one: 23 is still in the first, 24 begins the
    // second, and 48 is already past the end.
    EXPECT_EQ(control->segmentAt(23), 0);
    EXPECT_EQ(control->segmentAt(24), 1);
    EXPECT_EQ(control->segmentAt(48), -1);
    control->setSegmentHelpTag(1, QStringLiteral("Show items in a list"));
    control->show();
    // x = 30 lies in the second segment, from 24 to 47, which is the one given a help tag.
    QHelpEvent help(QEvent::ToolTip, QPoint(30, 10), control->mapToGlobal(QPoint(30, 10)));
    QApplication::sendEvent(control.get(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Show items in a list"));
    QToolTip::hideText();
}

TEST(SegmentedControl, TheSelectedSegmentIsDarkAndOpenComesOnce)
{
    auto control = makeControl(SegmentedControl::selectSingle, 2);
    int opens = 0;
    control->openHandler = [&] { ++opens; };
    // Empty titles keep text away from the segment centres, where the colours are sampled below.
    control->setSegmentTitle(0, QString());
    control->setSegmentTitle(1, QString());
    control->setSegmentSelected(1, true);
    control->ensurePolished();
    control->show();
    EXPECT_EQ(opens, 1);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(control.get(), ratio);
        const QColor plain = pixelAt(image, 12, 11);
        const QColor selected = pixelAt(image, 36, 11);
        EXPECT_GT(plain.lightness(), 200);
        EXPECT_LT(selected.lightness(), 150);
        saveScreenshot(image, QStringLiteral("u2b-segmented-%1").arg(ratio));
    }
    control->setEnabled(false);
    const QImage disabled = renderAt(control.get(), 1.0);
    EXPECT_LT(disabled.pixelColor(36, 11).alpha(), 255) << "drawn faded while disabled";
}

TEST(ControlLocks, ControlsFollowTheirLockedEdges)
{
    QWidget container;
    container.resize(400, 300);
    struct Row {
        const char* why;
        ZNTControlLocks::Locks locks;
        QRect before;
        QRect after;                                 // once the container is 450 x 250
    };
    // The container goes from 400 x 300 to 450 x 250, so 50 is added across and 50 taken off down.
    // A right lock alone shifts x from 300 to 350, left and right together stretch 100 to 150, and
    // all four turn 360 x 260 into 410 x 210.
    const Row rows[] = {
        {"none", {}, {10, 10, 50, 50}, {10, 10, 50, 50}},
        {"left and top", ZNTControlLocks::left | ZNTControlLocks::top, {10, 10, 50, 50}, {10, 10, 50, 50}},
        {"right only moves", ZNTControlLocks::right, {300, 10, 50, 50}, {350, 10, 50, 50}},
        {"left and right grow", ZNTControlLocks::left | ZNTControlLocks::right, {10, 10, 100, 20}, {10, 10, 150, 20}},
        {"bottom only moves up", ZNTControlLocks::bottom, {10, 250, 20, 20}, {10, 200, 20, 20}},
        {"all four", ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::right | ZNTControlLocks::bottom,
         {20, 20, 360, 260}, {20, 20, 410, 210}},
    };
    // Filled in the order of rows, so one index finds a control and its expected place.
    QList<QWidget*> controls;
    for (const Row& r : rows) {
        auto* control = new QWidget(&container);
        control->setGeometry(r.before);
        ZNTControlLocks::of(&container)->setLocks(control, r.locks);
        controls << control;
    }
    container.show();
    container.resize(450, 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.size() == QSize(450, 250); }));
    for (int i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls.at(i)->geometry(), rows[i].after) << rows[i].why;

    // A control that code moved goes on from there; a frame shrunk below
    // nothing is shown empty and comes back whole.
    QWidget* grows = controls.at(3);
    // This is the row locked left and right. Code moves it while the container is 450 wide, and
    // that new frame is what later resizes start from.
    grows->setGeometry(30, 40, 100, 20);
    container.resize(300, 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.size() == QSize(300, 250); }));
    EXPECT_EQ(grows->geometry(), QRect(30, 40, 0, 20)) << "100 - 150 wide: shown empty";
    container.resize(500, 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return container.size() == QSize(500, 250); }));
    // The width is still reckoned below zero while the control shows empty: 100 - 150 = -50, then
    // 200 more gives 150. Starting again from the 0 shown would give 200.
    EXPECT_EQ(grows->geometry(), QRect(30, 40, 150, 20));
    EXPECT_EQ(ZNTControlLocks::of(&container), ZNTControlLocks::of(&container)) << "one per container";
}

} // namespace
