// The cover shelf: scale and layout from its edge cases, hit tests, the
// selection by mouse, double-clicks, drags, the wheel and the scroll bar,
// navigation, and what it draws (covers, borders, substitutes, placeholders).
#include "ControlTestSupport.h"

#include "core/gui/DoubleClick.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "ui/controls/ZNTShelfView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

namespace {

// A shelvable item of one flat colour.
class ColourItem : public ZNTCoreLib::ZNTObject, public ZNTShelvable {
public:
    ColourItem(const QColor& colour, const QString& label) : mColour(colour), mLabel(label) {}
    QImage image() override
    {
        // Each picture is 60 x 90 in one flat colour, so a single sampled pixel tells which item's
        // cover was drawn there.
        QImage picture(60, 90, QImage::Format_ARGB32_Premultiplied);
        picture.fill(mColour);
        return picture;
    }
    QString label() const override { return mLabel; }
    QColor colour() const { return mColour; }

private:
    QColor mColour;
    QString mLabel;
};

// An object without the shelvable interface, for the test that addItem leaves such objects out.
class PlainObject : public ZNTCoreLib::ZNTObject {};

// Gives each index a hue of its own. The step of 37 keeps neighbours far apart and shares no
// factor with 360, so no hue comes back within 360 items; index 10 gives 370 % 360 = 10.
QColor colourOf(int i)
{
    return QColor::fromHsv((i * 37) % 360, 200, 200);
}

// Colour and label follow the position in this list. Each call makes new objects and counts from 0
// again, so a second batch added to a shelf repeats the colours of the first.
QList<ZNTViewableItemRef> makeItems(int count)
{
    QList<ZNTViewableItemRef> items;
    for (int i = 0; i < count; ++i)
        items.append(std::make_shared<ColourItem>(colourOf(i), QStringLiteral("Item %1").arg(i)));
    return items;
}

class ShelfView : public ::testing::Test {
protected:
    // A shelf of the library window's size at scale 0.8, opened.
    void open(int items, int width = 1006, int height = 697, int vOffset = 0, double scale = 0.8)
    {
        shelf.resize(width, height);
        shelf.vOffsetInRow = vOffset;
        shelf.ensurePolished();
        shelf.setScale(scale);
        shelf.addItem(makeItems(items));
        // Connected after the items are added, so that filling the shelf cannot count as a change.
        // The clock is replaced too: double-click timing then depends on ticks, which the tests
        // set, and not on how fast they run.
        shelf.changeHandler = [this] { ++changes; };
        shelf.testOnlySetTicks([this] { return ticks; });
    }
    // The reverse of the shelf's own layout, for an index that is in view. With 6 columns and
    // nothing scrolled, index 7 is row 7 / 6 = 1 and column 7 % 6 = 1. The first visible index is
    // taken off first, so it also holds on a scrolled shelf.
    QPoint centreOf(qint64 index) const
    {
        const qint64 offset = index - shelf.firstVisibleIndex();
        const int columns = shelf.p_cellsColumns();
        return shelf.cellRect(int(offset / columns), int(offset % columns)).center();
    }
    void pressAt(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ticks += 1000;                               // far from the last press: never a double-click
        sendMouse(&shelf, QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        sendMouse(&shelf, QEvent::MouseButtonRelease, at, Qt::LeftButton, modifiers);
    }
    // Sends a wheel turn in Qt's units, where 120 is one notch and a negative angle scrolls down.
    // Whether the shelf accepted the event is kept, because Qt offers an ignored wheel event to
    // the parent widget.
    void wheel(int angle)
    {
        QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&shelf, &event);
        lastWheelAccepted = event.isAccepted();
    }

    ZNTShelfView shelf;
    int changes = 0;
    // The shelf's clock in these tests. It moves only when a test or pressAt changes it.
    qint64 ticks = 0;
    bool lastWheelAccepted = false;
};

} // namespace

TEST_F(ShelfView, ScaleSetsTheItemSizeWithinZeroToOne)
{
    struct Row { const char* why; double scale; QSize size; };
    // The expected heights run from 64 to 256 with the scale, cut to whole pixels: at 0.8, 64 +
    // 192 x 0.8 = 217.6 gives 217.
    const Row rows[] = {
        {"smallest", 0, {43, 64}},
        {"0.4", 0.4, {95, 140}},
        {"half", 0.5, {108, 160}},
        {"the opening scale", 0.8, {147, 217}},
        {"largest", 1, {174, 256}},
    };
    open(0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shelf.setScale(r.scale);
        EXPECT_EQ(shelf.itemSize(), r.size);
        EXPECT_DOUBLE_EQ(shelf.scale(), r.scale);
    }
    shelf.setScale(0.5);
    // A scale out of range is dropped, not pulled to the nearest limit: after 1.5 the shelf is
    // still at 0.5 and has not gone to 1.
    for (const double ignored : {1.5, -0.1}) {
        SCOPED_TRACE(ignored);
        shelf.setScale(ignored);
        EXPECT_DOUBLE_EQ(shelf.scale(), 0.5);
        EXPECT_EQ(shelf.itemSize(), QSize(108, 160));
    }
}

TEST_F(ShelfView, LaysOutTheVisibleCells)
{
    struct Row {
        const char* why;
        double scale;
        int vOffset;
        int items;
        int columns, rows, maximum, firstLeft, rowHeight;
        bool bar;
    };
    // At 0.8 a cell is 147 x 217 and a row 217 + 15 = 232, plus the offset if there is one. Six
    // columns hold 18 items in three rows; the 19th brings the bar, which costs a column. The
    // maximum is the rows in total less the whole rows in view: 50 items in 5 columns make 10
    // rows, and 10 - 3 = 7. With offset 40 only two rows of 272 fit whole, so 18 items make 4 rows
    // and a maximum of 2.
    const Row rows[] = {
        {"18 fit in 6 x 3", 0.8, 0, 18, 6, 3, 0, 20, 232, false},
        {"19 need the bar: 5 columns", 0.8, 0, 19, 5, 3, 1, 51, 232, true},
        {"50 scroll 7 rows", 0.8, 0, 50, 5, 3, 7, 51, 232, true},
        {"offset 40: 12 fit, a partial third row", 0.8, 40, 12, 6, 3, 0, 20, 272, false},
        {"offset 40: 13", 0.8, 40, 13, 5, 3, 1, 51, 272, true},
        {"offset 40: 18", 0.8, 40, 18, 5, 3, 2, 51, 272, true},
        {"offset 40 at 0.4: 30", 0.4, 40, 30, 8, 4, 1, 28, 195, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new shelf for each row, so that no items, bar or scroll value carry over from the case
        // before.
        ZNTShelfView fresh;
        fresh.resize(1006, 697);
        fresh.vOffsetInRow = r.vOffset;
        fresh.ensurePolished();
        fresh.setScale(r.scale);
        fresh.addItem(makeItems(r.items));
        EXPECT_EQ(fresh.p_cellsColumns(), r.columns);
        EXPECT_EQ(fresh.p_cellsRows(), r.rows);
        EXPECT_EQ(fresh.rowHeight(), r.rowHeight);
        EXPECT_EQ(!fresh.scrollView()->isHidden(), r.bar);
        EXPECT_EQ(fresh.scrollView()->maximum(), r.maximum);
        EXPECT_EQ(fresh.cellRect(0, 0).topLeft(), QPoint(r.firstLeft, 15));
    }
    open(18);
    // Cells are 20 apart across and rows 232 down: x = 20 + 2 x (147 + 20) = 354 and y = 15 + 232
    // = 247.
    EXPECT_EQ(shelf.cellRect(1, 2), QRect(354, 247, 147, 217));
}

TEST_F(ShelfView, PartialLastRowNeedsMoreThanTwentyPixels)
{
    // Opened at the larger height and then shrunk, so the second count also shows that a resize
    // lays the rows out again.
    open(0, 1006, 720);
    shelf.show();                                    // a hidden widget hears of its resizes when shown
    EXPECT_EQ(shelf.p_cellsRows(), 4);               // 3 x 232 + 24
    shelf.resize(1006, 697);
    EXPECT_EQ(shelf.p_cellsRows(), 3);               // 3 x 232 + 1
}

TEST_F(ShelfView, NarrowerThanOneCellKeepsOneColumn)
{
    open(5, 100, 697);
    // A cell at this scale is 147 wide and the shelf only 100. The count must still be at least 1,
    // since indexes are turned into rows by dividing by it, as centreOf does.
    EXPECT_EQ(shelf.p_cellsColumns(), 1);
    EXPECT_GE(shelf.scrollView()->maximum(), 0);
    EXPECT_EQ(shelf.itemAtXY(shelf.cellRect(0, 0).center()), shelf.items().at(0));
}

TEST_F(ShelfView, HitTestsFollowTheScrolledBar)
{
    open(50);
    // The bar counts in rows: value 2 puts index 10 in the first cell, so cell (1, 3) is 10 + 5 +
    // 3 = 18.
    shelf.scrollView()->setValue(2);
    EXPECT_EQ(shelf.itemAtXY(shelf.cellRect(1, 3).center()), shelf.items().at(18));
    EXPECT_EQ(shelf.itemAtXY(QPoint(5, 5)), nullptr) << "the margin is no cell";
    EXPECT_EQ(shelf.itemAtXY(QPoint(shelf.cellRect(0, 0).right() + 5, 100)), nullptr) << "nor the gap";
    EXPECT_TRUE(shelf.cellBoxForXY(QPoint(5, 5)).isNull());

    ZNTShelfView nineteen;
    nineteen.resize(1006, 697);
    nineteen.ensurePolished();
    nineteen.addItem(makeItems(19));
    nineteen.scrollView()->setValue(1);              // cells show 5 to 19: the last one is empty
    // Cell (2, 4) stands for index 5 + 2 x 5 + 4 = 19, one past the last item. It still has a box
    // on the shelf, but no item, so the two hit tests answer differently.
    const QRect empty = nineteen.cellRect(2, 4);
    EXPECT_EQ(nineteen.cellBoxForXY(empty.center()), empty);
    EXPECT_EQ(nineteen.itemAtXY(empty.center()), nullptr);
}

TEST_F(ShelfView, AddItemKeepsOnlyShelvableItemsInOrder)
{
    open(0);
    const QList<ZNTViewableItemRef> mixed = makeItems(2);
    shelf.addItem({mixed.at(0), std::make_shared<PlainObject>(), nullptr, mixed.at(1)});
    // The list compares pointers, so this proves that the same two objects were kept, in their
    // order, and that the plain object and the null were left out.
    EXPECT_EQ(shelf.items(), mixed);
}

TEST_F(ShelfView, PressesSelectWithControlAndShift)
{
    struct Row {
        const char* why;
        QList<qint64> before;
        QList<std::pair<qint64, Qt::KeyboardModifiers>> presses;
        QList<qint64> after;
    };
    // The selection is an ordered list and its last entry is the active item, from which Shift
    // spans. That explains the second shift: going from 7 to 2 stores 2 to 7 in rising order, so 7
    // is still active and a Shift press on 9 gives 7, 8, 9.
    const Row rows[] = {
        {"a plain press replaces", {1, 2}, {{4, Qt::NoModifier}}, {4}},
        {"ctrl takes one out", {1, 2, 3}, {{2, Qt::ControlModifier}}, {1, 3}},
        {"ctrl adds at the end", {1}, {{5, Qt::ControlModifier}}, {1, 5}},
        {"shift spans from the active item", {7}, {{2, Qt::ShiftModifier}}, {2, 3, 4, 5, 6, 7}},
        {"a second shift spans from the new end",
         {7},
         {{2, Qt::ShiftModifier}, {9, Qt::ShiftModifier}},
         {7, 8, 9}},
        {"shift on nothing selects one", {}, {{3, Qt::ShiftModifier}}, {3}},
        {"ctrl and shift act as ctrl", {1, 2}, {{2, Qt::ControlModifier | Qt::ShiftModifier}}, {1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        open(18);
        shelf.redraw(r.before);
        // Counting starts once the selection is in place, so only the presses are counted, one
        // Change for each.
        changes = 0;
        for (const auto& [index, modifiers] : r.presses)
            pressAt(centreOf(index), modifiers);
        EXPECT_EQ(shelf.itemsIndexesSelected(), r.after);
        EXPECT_EQ(changes, r.presses.size());
        EXPECT_EQ(shelf.activeItemIndex(), r.after.last());
        // The fixture's shelf serves all the rows and addItem appends, so without this the next
        // open would add 18 more items to these.
        shelf.removeAll();
    }
}

TEST_F(ShelfView, PressOnEmptySpaceClearsTheSelection)
{
    open(18);
    shelf.redraw(QList<qint64>{1, 2});
    changes = 0;
    pressAt(QPoint(5, 5));
    EXPECT_TRUE(shelf.itemsIndexesSelected().isEmpty());
    EXPECT_TRUE(shelf.itemsSelected().isEmpty());
    EXPECT_EQ(changes, 1);
    pressAt(QPoint(5, 5));
    EXPECT_EQ(changes, 1) << "nothing left to clear";
}

TEST_F(ShelfView, DoubleClickNeedsTimeAndPlace)
{
    open(18);
    int doubles = 0;
    shelf.doubleClickHandler = [&doubles, this](const ZNTViewableItemRef& item) {
        ++doubles;
        EXPECT_EQ(item, shelf.items().at(4));
    };
    // The limit comes from the system, so the times below are fractions of it. With an interval of
    // 500 the three presses fall at 1000, 1300 and 1400.
    const qint64 interval = ZNTCoreLib::OSDoubleClickTime();
    ASSERT_GT(interval, 5);
    const QPoint at = centreOf(4);
    const auto pressAtTick = [this](const QPoint& point, qint64 tick) {
        ticks = tick;
        sendMouse(&shelf, QEvent::MouseButtonPress, point);
        sendMouse(&shelf, QEvent::MouseButtonRelease, point);
    };
    pressAtTick(at, 1000);
    pressAtTick(at + QPoint(3, 0), 1000 + interval * 3 / 5);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(shelf.itemsIndexesSelected(), QList<qint64>{4});
    // A third press still within the interval of the first is a double-click again.
    pressAtTick(at, 1000 + interval * 4 / 5);
    EXPECT_EQ(doubles, 2);

    pressAtTick(at, 5000);
    // Each condition is broken on its own. Here only 1 tick passes, but the pointer is 6 pixels
    // away; the next press is on the same spot as this one, but comes 2 ticks after the interval
    // has ended.
    pressAtTick(at + QPoint(6, 0), 5001);
    EXPECT_EQ(doubles, 2) << "6 pixels apart";
    pressAtTick(at + QPoint(6, 0), 5002 + interval + 1);
    EXPECT_EQ(doubles, 2) << "too late";
}

TEST_F(ShelfView, DragStartsBeyondTenPixels)
{
    open(18);
    shelf.dragEnabled = true;
    int begins = 0;
    int moves = 0;
    QRect dragged;
    ZNTViewableItemRef draggedItem;
    shelf.dragItemBeginHandler = [&](const QRect& rect, const QImage&, const ZNTViewableItemRef& item) {
        ++begins;
        dragged = rect;
        draggedItem = item;
    };
    shelf.mouseDragHandler = [&moves](int, int) { ++moves; };
    const QPoint at = centreOf(3);
    ticks = 100;
    sendMouse(&shelf, QEvent::MouseButtonPress, at);
    // Exactly 10 pixels is still an ordinary move and goes to mouseDragHandler. The move to 11
    // starts the drag and is not reported as a move, which is why moves is 2 and not 3 after the
    // last one.
    sendMouse(&shelf, QEvent::MouseMove, at + QPoint(10, 0));
    EXPECT_EQ(begins, 0);
    EXPECT_EQ(moves, 1);
    sendMouse(&shelf, QEvent::MouseMove, at + QPoint(11, 0));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(dragged, shelf.cellRect(0, 3));
    EXPECT_EQ(draggedItem, shelf.items().at(3));
    sendMouse(&shelf, QEvent::MouseMove, at + QPoint(40, 0));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(moves, 2);
    sendMouse(&shelf, QEvent::MouseButtonRelease, at + QPoint(40, 0));

    // A press that ends without a drag leaves no start point behind.
    ticks = 2000;
    sendMouse(&shelf, QEvent::MouseButtonPress, at);
    sendMouse(&shelf, QEvent::MouseButtonRelease, at);
    ticks = 4000;
    // This press is in the margin, on no item. The move is 55 pixels each way, far over the limit,
    // so a start point kept from the earlier press on item 3 would begin a drag here.
    sendMouse(&shelf, QEvent::MouseButtonPress, QPoint(5, 5));
    sendMouse(&shelf, QEvent::MouseMove, QPoint(60, 60));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(moves, 3);
}

TEST_F(ShelfView, WheelScrollsOneRowPerNotch)
{
    open(18);
    // 18 items fill the shelf without a bar, so there is nothing to scroll and the event is left
    // for the parent.
    wheel(-360);
    EXPECT_FALSE(lastWheelAccepted) << "no bar: not handled";

    shelf.removeAll();
    shelf.addItem(makeItems(50));
    shelf.scrollView()->setValue(2);
    // Three notches of 120 move three rows, from 2 to 5, and 5 rows of 5 make index 25 the first
    // in view.
    wheel(-360);
    EXPECT_TRUE(lastWheelAccepted);
    EXPECT_EQ(shelf.scrollView()->value(), 5);
    EXPECT_EQ(shelf.firstVisibleIndex(), 25);
    // Each delta of 40 is less than a notch, so the shelf has to add them up: 3 x 40 = 120 scrolls
    // one row back. Dropping the parts would leave a touchpad unable to scroll.
    for (int i = 0; i < 3; ++i)
        wheel(40);                                   // a touchpad: three small deltas make a notch
    EXPECT_EQ(shelf.scrollView()->value(), 4);
    // More than 80 rows are asked for with only 7 in the range.
    wheel(-10000);
    EXPECT_EQ(shelf.scrollView()->value(), 7) << "kept within the range";
}

TEST_F(ShelfView, PressOnTheBarPutsTheValueUnderThePointer)
{
    // At 200 high not one row of 232 fits whole, so all 7 rows of the 35 items count towards the
    // maximum.
    open(35, 1006, 200);
    ASSERT_FALSE(shelf.scrollView()->isHidden());
    ASSERT_EQ(shelf.scrollView()->maximum(), 7);
    ASSERT_EQ(shelf.scrollView()->height(), 200);
    QScrollBar* bar = shelf.scrollView();
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(7, 100));
    // The height of the pointer is taken as a share of the bar: 7 x 100 / 200 = 3.5 gives 3, and
    // the release at 60 gives 2.1, so 2.
    EXPECT_EQ(bar->value(), 3);
    // The scrolling state lasts from press to release. While it is on, the shelf draws substitutes
    // in place of covers.
    EXPECT_TRUE(shelf.testOnlyIsScrolling());
    sendMouse(bar, QEvent::MouseMove, QPoint(7, 400));
    EXPECT_EQ(bar->value(), 7) << "limited to the range";
    sendMouse(bar, QEvent::MouseButtonRelease, QPoint(7, 60));
    EXPECT_EQ(bar->value(), 2);
    EXPECT_FALSE(shelf.testOnlyIsScrolling());
}

TEST_F(ShelfView, NavigationSelectsAndScrollsIntoView)
{
    open(0);
    // On an empty shelf the navigation answers null and raises no Change.
    EXPECT_EQ(shelf.lastItem(), nullptr);
    EXPECT_EQ(changes, 0);
    shelf.addItem(makeItems(50));
    EXPECT_EQ(shelf.activeItemIndex(), -1);
    // With nothing active, next leads to the first item but previous leads nowhere, so the two do
    // not mirror each other.
    EXPECT_TRUE(shelf.canGoNextItem());
    EXPECT_FALSE(shelf.canGoPreviousItem());
    EXPECT_EQ(shelf.previousItem(), nullptr);
    EXPECT_EQ(shelf.nextItem(), shelf.items().at(0));
    EXPECT_EQ(changes, 1);

    EXPECT_EQ(shelf.lastItem(), shelf.items().at(49));
    EXPECT_EQ(shelf.scrollView()->value(), 7) << "the last row is in view";
    EXPECT_FALSE(shelf.canGoNextItem());
    EXPECT_EQ(shelf.nextItem(), nullptr);
    EXPECT_EQ(shelf.firstItem(), shelf.items().at(0));
    EXPECT_EQ(shelf.scrollView()->value(), 0);
    // nextItem, lastItem and firstItem made one Change each. The calls that found no item to go to
    // added none.
    EXPECT_EQ(changes, 3);

    shelf.selectAll();
    EXPECT_EQ(changes, 3) << "selectAll raises no Change";
    EXPECT_EQ(shelf.selectedCount(), 50);
    EXPECT_EQ(shelf.activeItemIndex(), 49);
}

// The keys a person moves about the shelf with. 50 items in 5 columns,
// 3 whole rows in view (bar range 0 to 7): the arrows move the selection a
// cell or a row and bring it into view; Page Up and Down, Home and End
// scroll and leave the selection as it was.
TEST_F(ShelfView, ArrowsMoveTheSelectionAndPageKeysScroll)
{
    open(50, 1006, 697);
    ASSERT_EQ(shelf.p_cellsColumns(), 5);
    ASSERT_EQ(shelf.scrollView()->maximum(), 7);
    // 697 / 232 gives 3 whole rows, which is how far a page key scrolls.
    const int inView = shelf.height() / shelf.rowHeight();
    ASSERT_GE(inView, 2);
    struct Step {
        const char* why;
        Qt::Key key;
        qint64 active;                               // after the key
        int first;                                   // the bar's value after it
    };
    // The steps run in turn on one shelf, so each starts from the active item and bar value that
    // the one before left; changing the order changes what is expected. In the last step the bar
    // is at 3 and item 0 is out of view: Down goes to item 5 in row 1, and the bar returns only as
    // far as 1.
    const Step steps[] = {
        {"Right with no selection: the first item in view", Qt::Key_Right, 0, 0},
        {"Right", Qt::Key_Right, 1, 0},
        {"Down: a row", Qt::Key_Down, 6, 0},
        {"Left", Qt::Key_Left, 5, 0},
        {"Up", Qt::Key_Up, 0, 0},
        {"Up from the first row: nothing", Qt::Key_Up, 0, 0},
        {"Left from the first item: nothing", Qt::Key_Left, 0, 0},
        {"End: the last row in view, the selection stays", Qt::Key_End, 0, 7},
        {"Home", Qt::Key_Home, 0, 0},
        {"Page Down: the rows in view", Qt::Key_PageDown, 0, inView},
        {"Page Up", Qt::Key_PageUp, 0, 0},
        {"Page Up at the top: kept in range", Qt::Key_PageUp, 0, 0},
        {"Page Down again", Qt::Key_PageDown, 0, inView},
        {"Down from a row out of view: its new row scrolled to", Qt::Key_Down, 5, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier);
        QApplication::sendEvent(&shelf, &press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(shelf.activeItemIndex(), s.active);
        EXPECT_EQ(shelf.selectedCount(), 1);
        EXPECT_EQ(shelf.scrollView()->value(), s.first);
    }
    // The active item is 5 here, and 8 rows of 5 lead to 45, the first item of the last row.
    for (int i = 0; i < 8; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&shelf, &down);
    }
    EXPECT_EQ(shelf.activeItemIndex(), 45) << "the last row";
    // The bar moves just far enough to make row 9 the lowest whole row: 9 - 3 + 1 = 7.
    EXPECT_EQ(shelf.scrollView()->value(), 9 - inView + 1) << "its row in view";
    const auto down = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&shelf, &press);
    };
    down();
    EXPECT_EQ(shelf.activeItemIndex(), 45) << "no row below: nothing";
    shelf.addItem(makeItems(2));                     // a short row below: 50 and 51
    // Straight below 48 would be index 53, but the shelf ends at 51. The selection goes to that
    // last item because a row does exist below; from 51 there is none, so the next Down does
    // nothing.
    shelf.redraw(QList<qint64>{48});
    down();
    EXPECT_EQ(shelf.activeItemIndex(), 51) << "the last item, short of a full row below";
    down();
    EXPECT_EQ(shelf.activeItemIndex(), 51);
    shelf.redraw(QList<qint64>{43});

    // Keys with Ctrl and any other key are the host's.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_A, Qt::NoModifier},
                                         {Qt::Key_Delete, Qt::NoModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&shelf, &press);
        // An event that is not accepted goes on to the parent widget, which is how the host gets
        // these keys.
        EXPECT_FALSE(press.isAccepted()) << key;
        EXPECT_EQ(shelf.activeItemIndex(), 43);
    }
}

TEST_F(ShelfView, ItemsSelectedComeInSelectionOrder)
{
    open(18);
    pressAt(centreOf(5));
    pressAt(centreOf(2), Qt::ControlModifier);
    // The list follows the order of the presses, 5 and then 2, not the order on the shelf.
    EXPECT_EQ(shelf.itemsSelected(), (QList<ZNTViewableItemRef>{shelf.items().at(5), shelf.items().at(2)}));
    EXPECT_EQ(shelf.activeItemIndex(), 2);
    // Passing no list clears the selection and with it the active item.
    shelf.redraw(std::nullopt);
    EXPECT_TRUE(shelf.itemsSelected().isEmpty());
    EXPECT_EQ(shelf.activeItem(), nullptr);
}

TEST_F(ShelfView, ContextClickSelectsTheItemUnderIt)
{
    open(18);
    shelf.redraw(QList<qint64>{1, 2});
    changes = 0;
    ZNTViewableItemRef menuItem;
    int menus = 0;
    shelf.constructContextualMenuHandler = [&](int, int, const ZNTViewableItemRef& item) {
        ++menus;
        menuItem = item;
        return true;
    };
    const auto contextAt = [this](const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, shelf.mapToGlobal(at));
        QApplication::sendEvent(&shelf, &event);
    };
    contextAt(centreOf(2));
    EXPECT_EQ(shelf.itemsIndexesSelected(), (QList<qint64>{1, 2})) << "a selected item keeps the selection";
    EXPECT_EQ(menuItem, shelf.items().at(2));
    contextAt(centreOf(6));
    EXPECT_EQ(shelf.itemsIndexesSelected(), QList<qint64>{6});
    // A context click in the margin keeps the selection, where a left press would clear it. The
    // handler is still called, with a null item.
    contextAt(QPoint(3, 3));
    EXPECT_EQ(shelf.itemsIndexesSelected(), QList<qint64>{6});
    EXPECT_EQ(menuItem, nullptr);
    EXPECT_EQ(changes, 3) << "raised also when nothing changed";
    EXPECT_EQ(menus, 3);
}

// ---- Drawing

namespace {

// A source whose pictures arrive when the test says so.
class SlowSource : public ZNTShelfItemSource {
public:
    // Answers with a null image until the item has been delivered, as a source does that is still
    // loading. Each request is counted, and that count shows the tests which cells were drawn or
    // asked for again.
    QImage picture(const ZNTViewableItemRef& item, const QSize& size) override
    {
        ++asked;
        return ready.contains(item.get()) ? ZNTShelfItemSource::picture(item, size) : QImage();
    }
    // Keeps only the latest list, so a test reads what the shelf reported last.
    void itemsInView(const QList<ZNTViewableItemRef>& items, const QSize&) override { inView = items; }
    // The item is marked ready before the arrival is announced, because the shelf may ask for the
    // picture during that call and would otherwise get a null image again.
    void deliver(const ZNTViewableItemRef& item)
    {
        ready.insert(item.get());
        pictureArrived(item);
    }
    QSet<const void*> ready;
    QList<ZNTViewableItemRef> inView;
    int asked = 0;
};

QColor colourAt(const QImage& image, const QPoint& at)
{
    return logicalColour(image, at);
}

// Compares each channel within a tolerance, since scaling a cover can shift its colour a little.
// Alpha is not compared, and a tolerance of 0 asks for equal colours.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(ShelfView, DrawsCoversInTheirCellsWithTheSelectionBorder)
{
    open(50);
    QImage wood(32, 32, QImage::Format_ARGB32_Premultiplied);
    wood.fill(QColor(0x8B, 0x5A, 0x2B));
    shelf.setBackground(wood);
    shelf.drawBackgroundForEveryRow = true;
    shelf.scrollView()->setValue(1);
    shelf.redraw(QList<qint64>{6});
    const QImage grab = shelf.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    saveScreenshot(grab, QStringLiteral("u2a-shelf"));

    // Every visible cell shows its own item's cover (2:3), in its own shape.
    for (int r = 0; r < shelf.p_cellsRows(); ++r) {
        for (int c = 0; c < shelf.p_cellsColumns(); ++c) {
            // The bar stands at 1, so the first cell shows index 5; cell (2, 4) is then 5 + 10 + 4
            // = 19.
            const int index = 5 + r * 5 + c;
            SCOPED_TRACE(index);
            const QRect cell = shelf.cellRect(r, c);
            EXPECT_TRUE(near(colourAt(grab, cell.center()), colourOf(index)));
            // Four pixels in from the corner is just inside the 3-pixel border, so this point
            // shows the cover in the selected cell too.
            EXPECT_TRUE(near(colourAt(grab, cell.bottomRight() - QPoint(4, 4)), colourOf(index)));
        }
    }
    // Item 6 is cell (0, 1): a 3-pixel border of 2B70D7 inside its edge.
    const QRect selected = shelf.cellRect(0, 1);
    const QColor border(0x2B, 0x70, 0xD7);
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(colourAt(grab, QPoint(selected.left() + d, selected.center().y())), border) << d;
        EXPECT_EQ(colourAt(grab, QPoint(selected.center().x(), selected.bottom() - d)), border) << d;
    }
    EXPECT_TRUE(near(colourAt(grab, QPoint(selected.left() + 3, selected.center().y())), colourOf(6)));
    // A 2:3 cover 217 high is about 145 wide in a cell of 147, so its left edge may not be the
    // cell's. The sample point is taken from the cover's own place.
    const QRect first = ZNTCoreLib::zntCoverPlace(QSize(60, 90), shelf.cellRect(0, 0));
    EXPECT_TRUE(near(colourAt(grab, QPoint(first.left(), 100)), colourOf(5))) << "no border";
    // Between the cells: the row's band of background.
    EXPECT_EQ(colourAt(grab, QPoint(5, 100)), QColor(0x8B, 0x5A, 0x2B));
}

TEST_F(ShelfView, EmptyCellsShowThePlaceholderOnlyWhenAsked)
{
    open(7);
    QImage white(8, 8, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    shelf.setBackground(white);
    QImage plain = shelf.grab().toImage();
    // Seven items in 6 columns leave one in the second row, so cell (1, 3) has no item.
    EXPECT_EQ(logicalColour(plain, shelf.cellRect(1, 3).center()), QColor(Qt::white));
    shelf.drawEmptyPlaceHolder = true;
    QImage marked = shelf.grab().toImage();
    const QColor placeholder = logicalColour(marked, shelf.cellRect(1, 3).center());
    EXPECT_GT(placeholder.red(), 250);
    EXPECT_LT(placeholder.green(), 235);                 // translucent red over white
    EXPECT_GT(placeholder.green(), 200);
}

TEST_F(ShelfView, CellsWaitForTheirPicturesWithASubstitute)
{
    SlowSource source;
    shelf.setItemSource(&source);
    open(50);
    const QRect cell = shelf.cellRect(0, 0);
    QImage before = shelf.grab().toImage();
    EXPECT_FALSE(near(logicalColour(before, cell.center() + QPoint(0, 40)), colourOf(0))) << "no cover yet";
    // Three rows of 5 cells are in view, and only these 15 of the 50 items are reported.
    EXPECT_EQ(source.inView.size(), 15);
    EXPECT_EQ(source.inView.first(), shelf.items().at(0));

    source.deliver(shelf.items().at(0));
    QImage after = shelf.grab().toImage();
    EXPECT_TRUE(near(logicalColour(after, cell.center() + QPoint(0, 40)), colourOf(0)));
    // Only the cell whose picture has come is cached. A substitute is not, otherwise it could stay
    // on after the cover arrives.
    EXPECT_EQ(shelf.testOnlyCachedCells(), 1);

    // A scroll empties the per-cell cache and tells the source what is in view.
    shelf.scrollView()->setValue(1);
    EXPECT_EQ(shelf.testOnlyCachedCells(), 0);
    EXPECT_EQ(source.inView.first(), shelf.items().at(5));
}

TEST_F(ShelfView, DraggingTheBarDrawsSubstitutesOnly)
{
    open(50, 1006, 697);
    QImage black(8, 8, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::white);
    shelf.setBackground(black);
    // Pressing at the very top gives value 0, where the bar already stood. The same cells stay in
    // view, and the only difference from a normal paint is the scrolling state.
    sendMouse(shelf.scrollView(), QEvent::MouseButtonPress, QPoint(7, 0));
    const QImage during = shelf.grab().toImage();
    saveScreenshot(during, QStringLiteral("u2a-shelf-scrolling"));
    const QRect cell = shelf.cellRect(0, 0);
    const QColor tile = logicalColour(during, cell.center() + QPoint(0, 60));
    EXPECT_LT(tile.red(), 120) << "the dark tile, not the cover";
    EXPECT_EQ(logicalColour(during, cell.topLeft() + QPoint(1, 1)), QColor(Qt::white)) << "outside the tile";
    sendMouse(shelf.scrollView(), QEvent::MouseButtonRelease, QPoint(7, 0));
    const QImage afterwards = shelf.grab().toImage();
    EXPECT_TRUE(near(logicalColour(afterwards, cell.center()), colourOf(0)));
}

TEST_F(ShelfView, ACoverThatArrivesRedrawsItsOwnCellOnly)
{
    SlowSource source;
    shelf.setItemSource(&source);
    open(50);
    shelf.show();
    QApplication::processEvents();                   // the first whole paint
    // The count after the first paint is the base: with 5 columns item 7 is one cell, and drawing
    // that cell again must cost exactly one more request.
    const int asked = source.asked;
    ASSERT_GE(asked, 15) << "every cell in view asked";
    source.deliver(shelf.items().at(7));             // row 1, column 2
    QApplication::processEvents();                   // the cell's own update
    EXPECT_EQ(source.asked, asked + 1) << "no other cell drawn again";
    EXPECT_EQ(shelf.testOnlyCachedCells(), 1);
    EXPECT_TRUE(near(logicalColour(shelf.grab().toImage(), shelf.cellRect(1, 2).center() + QPoint(0, 40)), colourOf(7)));
}

// The tiles' labels are laid out once and drawn from that layout: they must
// look as the shared wrapping routine draws them, at every tile size, and a
// label is plain text.
TEST(ShelfViewLabels, SubstituteLabelsDrawAsTheWrappingRoutineDraws)
{
    struct Row { const char* why; const char* label; double scale; };
    const Row rows[] = {
        {"wrapped into lines", "A rather long title that wraps into several lines", 0.8},
        {"the same label at another tile size", "A rather long title that wraps into several lines", 0.3},
        {"plain text, never markup", "<b>Bold</b> &amp; more", 0.8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The shelf with the label, and one with none (the tile alone), both dragged.
        const auto draw = [&r](const QString& label) {
            ZNTShelfView shelf;
            shelf.resize(1006, 697);
            shelf.ensurePolished();
            shelf.setScale(r.scale);
            QImage white(8, 8, QImage::Format_ARGB32_Premultiplied);
            white.fill(Qt::white);
            shelf.setBackground(white);
            shelf.addItem(QList<ZNTViewableItemRef>{std::make_shared<ColourItem>(Qt::red, label)});
            sendMouse(shelf.scrollView(), QEvent::MouseButtonPress, QPoint(7, 0));
            shelf.grab();                            // the layout is made in a first paint, used in the next
            const QImage grab = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
            sendMouse(shelf.scrollView(), QEvent::MouseButtonRelease, QPoint(7, 0));
            return std::make_pair(grab, shelf.cellRect(0, 0));
        };
        const auto [labelled, cell] = draw(QString::fromUtf8(r.label));
        // The expected image begins as the same shelf with an empty label, so tile and background
        // match by construction and only the text can differ.
        QImage expected = draw(QString()).first;
        {
            QPainter painter(&expected);
            // The tile is 0.8 of the cell, cut to whole pixels: 117 x 173 for a cell of 147 x 217.
            const QSize tile(int(0.8 * cell.width()), int(0.8 * cell.height()));
            const QPointF centre = QRectF(cell).center();
            ZNTGUIUtilities::StringShape label;
            label.text = QString::fromUtf8(r.label);
            label.size = 11;
            label.fillColor = Qt::white;
            label.fillOpacity = 0.85;
            label.horizontalAlignment = ZNTGUIUtilities::StringShape::HAlign::center;
            label.verticalAlignment = ZNTGUIUtilities::StringShape::VAlign::center;
            ZNTGUIUtilities::GraphicsContext g{painter, expected.deviceIndependentSize().toSize()};
            ZNTGUIUtilities::drawMultiLineStringShape(
                g, label, QRect(int(centre.x() - tile.width() / 2.0), int(centre.y()) - 10, tile.width(), tile.height()));
        }
        // Device pixel for device pixel over the cell, at whatever ratio both were drawn.
        const QRect pixels = QRectF(QPointF(cell.topLeft()) * labelled.devicePixelRatio(),
                                    QSizeF(cell.size()) * labelled.devicePixelRatio()).toAlignedRect();
        // Text pixels are the light ones on the dark tile. Pure white is left out, because the
        // background around the tile is white and would swell the count.
        int textPixels = 0;
        int differing = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QColor want = expected.pixelColor(x, y);
                textPixels += want.lightness() > 150 && !near(want, Qt::white, 0) ? 1 : 0;
                differing += near(labelled.pixelColor(x, y), want, 40) ? 0 : 1;
            }
        }
        EXPECT_GT(textPixels, 50) << "the label is drawn";
        // Up to one pixel in 50 of the text may be off by more than 40 in a channel: with 500 text
        // pixels, 10 may differ. The limit grows with the text, so it suits both tile sizes.
        EXPECT_LE(differing, textPixels / 50) << "where the routine draws it";
    }
}

TEST_F(ShelfView, InvalidateItemRepaintsOnlyAVisibleCell)
{
    SlowSource source;
    shelf.setItemSource(&source);
    open(50);
    shelf.grab();
    source.deliver(shelf.items().at(2));
    shelf.grab();
    ASSERT_EQ(shelf.testOnlyCachedCells(), 1);
    // Taken after the grab that cached item 2, so the requests counted from here come from
    // invalidateItem alone, which asks at once and does not wait for a paint.
    const int asked = source.asked;
    shelf.invalidateItem(40);                        // not in view
    EXPECT_EQ(source.asked, asked);
    shelf.invalidateItem(2);
    EXPECT_EQ(source.asked, asked + 1);
    EXPECT_EQ(shelf.testOnlyCachedCells(), 1);
    // A new picture still loading: the old one stays until it arrives.
    source.ready.clear();
    shelf.invalidateItem(2);
    EXPECT_EQ(shelf.testOnlyCachedCells(), 1);
    source.deliver(shelf.items().at(2));
    EXPECT_EQ(shelf.testOnlyCachedCells(), 0) << "the next paint takes the new one";
}

TEST_F(ShelfView, PlankStandsUnderEveryRow)
{
    open(7);
    QImage plank(200, 20, QImage::Format_ARGB32_Premultiplied);
    plank.fill(QColor(0x40, 0x20, 0x10));
    shelf.setPlank(false, plank);
    // The plank at 0.8: from 64 x 6 to 200 x 20, so 172 x 17; rows grow by its height.
    EXPECT_EQ(shelf.rowHeight(), 217 + 17 + 15);
    QImage flat = shelf.grab().toImage();
    const QRect cell = shelf.cellRect(1, 0);
    EXPECT_EQ(logicalColour(flat, 5, cell.bottom() + 1), QColor(0x40, 0x20, 0x10)) << "under the cell's bottom";
    EXPECT_NE(logicalColour(flat, 5, cell.bottom() - 1), QColor(0x40, 0x20, 0x10));

    // The same picture again with the other flag changes nothing.
    shelf.setPlank(true, plank);
    EXPECT_EQ(shelf.rowHeight(), 217 + 17 + 15);
    // A new picture in perspective: half its height counts, and it rises by half.
    QImage other = plank.copy();
    shelf.setPlank(true, other);
    EXPECT_EQ(shelf.rowHeight(), 217 + 8 + 15);
    QImage raised = shelf.grab().toImage();
    const QRect cellNow = shelf.cellRect(1, 0);
    // The plank now starts half its height above the line under the cell. The cell's bottom is 15
    // + 240 + 216 = 471, so 472 - 8.5 = 463.5 gives 463.
    const int top = int(cellNow.bottom() + 1 - 17 / 2.0);
    EXPECT_EQ(logicalColour(raised, 5, top), QColor(0x40, 0x20, 0x10));
    EXPECT_NE(logicalColour(raised, 5, top - 1), QColor(0x40, 0x20, 0x10));

    // A null picture takes the plank away, and the row goes back to 217 + 15.
    shelf.setPlank(false, QImage());
    EXPECT_TRUE(shelf.plank().isNull());
    EXPECT_EQ(shelf.rowHeight(), 232);
}

// Qt paints nothing of the shelf's parent beneath it: the shelf itself
// leaves on screen what it showed over its parent's window colour before,
// whatever its background, as it scrolls too (fresh windows each way, so
// that nothing painted before shows through).
TEST(ShelfViewOnScreen, PaintsEveryPixelAsItDidOverItsParent)
{
    QImage wood(64, 64, QImage::Format_RGB32);
    wood.fill(QColor(0x8B, 0x5A, 0x2B));
    QImage glass(64, 64, QImage::Format_ARGB32_Premultiplied);
    glass.fill(QColor(0, 0, 120, 90));
    struct Case { const char* why; QImage background; bool everyRow; };
    const Case cases[] = {
        {"an opaque band in every row", wood, true},
        {"an opaque background tiled", wood, false},
        {"a translucent band in every row", glass, true},
        {"a translucent background tiled", glass, false},
        {"no background", QImage(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Indexed by the two loop variables: overParent is false or true and so picks 0 or 1.
        QImage shown[2][2];                          // [as made, or over its parent][at the top, a row down]
        for (const bool overParent : {false, true}) {
            QWidget window;
            window.resize(700, 520);
            auto* shelf = new ZNTShelfView(&window);
            shelf->setGeometry(20, 10, 600, 500);
            // Without this attribute Qt paints the parent's background under the shelf before the
            // shelf paints. That gives the reference picture the shelf must match by itself.
            if (overParent)
                shelf->setAttribute(Qt::WA_OpaquePaintEvent, false);
            shelf->vOffsetInRow = 40;
            shelf->drawBackgroundForEveryRow = c.everyRow;
            shelf->setBackground(c.background);
            shelf->addItem(makeItems(40));
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            for (const int step : {0, 1}) {
                shelf->scrollView()->setValue(step);
                // repaint() paints at once, so the grab below does not depend on a pending update.
                // The grab reads the window on screen, because the question is what stays there
                // after painting.
                window.repaint();
                shown[overParent][step] = window.screen()->grabWindow(window.winId()).toImage();
            }
        }
        EXPECT_EQ(shown[0][0], shown[1][0]);
        EXPECT_EQ(shown[0][1], shown[1][1]);
        // The shelf sits at (20, 10) in the window, so (21, 11) is one pixel inside its corner, in
        // the margin where no cell is drawn.
        if (c.background.isNull()) {
            // Where no background lies, the window colour, as the parent's paint left it.
            EXPECT_EQ(logicalColour(shown[0][1], 21, 11), QWidget().palette().color(QPalette::Window));
        }
    }
}
