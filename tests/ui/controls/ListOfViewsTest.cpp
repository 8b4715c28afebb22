// The list of views: which rows show where for each page, the scroll bar's
// range, bad indexes, and rows that keep their state off screen.
#include "ui/controls/ControlTestSupport.h"
#include "ui/controls/ZNTListOfViews.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

// Drives a list of 32-high rows through its vertical scroll bar, where each value stands for a
// page that starts at a whole row and may end with a cut one. The fixture builds a 558 by 300 list
// in a shown window, and addRows fills it while keeping weak pointers to the same rows. After each
// scroll or layout pass, shown() reads back which rows are visible and at what height, and the
// tests compare that with expected(). Other tests cover refused indexes, row ownership, hit
// testing, opening, keys and painting.
class ListOfViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 340);
        list = new ZNTListOfViews(&window);
        list->setGeometry(20, 20, 558, 300);
        window.show();
        // Lays the list out at once, so that a test can read positions without running the event
        // loop first.
        list->layoutNow();
    }

    // count rows named "row <i>", each holding a text field.
    void addRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* row = new ZNTContainerControl;
            // Numbering goes on from the rows already there: addRows(9) followed by addRows(11)
            // ends at "row 19". Index i in rows matches index i in the list only while a test adds
            // rows solely through here.
            row->setObjectName(QStringLiteral("row %1").arg(rows.size()));
            auto* field = new QLineEdit(row);
            field->setObjectName(QStringLiteral("field"));
            field->setText(row->objectName());
            field->setGeometry(4, 4, 200, 24);
            rows.append(row);
            list->addRow(row);
        }
        list->layoutNow();
    }

    // The rows shown, in order, with their tops.
    QList<QPair<int, int>> shown() const
    {
        QList<QPair<int, int>> out;
        for (int i = 0; i < rows.size(); ++i) {
            // Deleted rows read as null and are skipped. isVisibleTo(list) asks about the row
            // relative to the list, so the state of the window itself does not matter.
            if (rows[i] && rows[i]->isVisibleTo(list))
                out.append({i, rows[i]->y()});
        }
        return out;
    }

    QWidget window;
    ZNTListOfViews* list = nullptr;
    // Weak pointers, since the list deletes rows; a removed row turns null here instead of
    // dangling.
    QList<QPointer<ZNTContainerControl>> rows;
};

// Tops count from the first row shown, not from the top of the whole list: expected(9, 18) runs
// from {9, 0} to {18, 288}.
QList<QPair<int, int>> expected(int first, int last)
{
    QList<QPair<int, int>> out;
    for (int i = first; i <= last; ++i)
        out.append({i, (i - first) * 32});
    return out;
}

} // namespace

TEST_F(ListOfViewsTest, PagesThroughTwentyRowsOfThirtyTwoInThreeHundred)
{
    addRows(20);
    QScrollBar* bar = list->ScrollVertical();
    EXPECT_EQ(bar->maximum(), 2) << "trunc(640 / 300)";
    EXPECT_TRUE(bar->isVisibleTo(list));
    EXPECT_EQ(bar->geometry(), QRect(543, 0, 15, 300));
    struct Row { int value; int first; int last; };
    // Nine whole rows fit in 300 (9 * 32 = 288), so page v starts at row 9 * v, and a tenth row
    // shows cut. The cut row 9 opens page 1 again, whole. Going back to 0 and then straight to 2
    // shows that the rows depend on the value alone, not on the way there.
    for (const Row& r : {Row{0, 0, 9}, Row{1, 9, 18}, Row{2, 18, 19}, Row{0, 0, 9}, Row{2, 18, 19}}) {
        SCOPED_TRACE(r.value);
        bar->setValue(r.value);
        EXPECT_EQ(shown(), expected(r.first, r.last));
        for (const auto& [index, top] : shown())
            EXPECT_EQ(rows[index]->geometry(), QRect(0, top, 543, 32)) << "as wide as the list less the scroll bar";
    }
    bar->setValue(1);
    saveScreenshot(&window, QStringLiteral("u1b-listofviews-page2"));
}

TEST_F(ListOfViewsTest, AllRowsThatFitLeaveTheScrollBarHiddenAndTakeTheFullWidth)
{
    addRows(9); // trunc(288 / 300) = 0
    EXPECT_EQ(list->ScrollVertical()->maximum(), 0);
    EXPECT_FALSE(list->ScrollVertical()->isVisibleTo(list));
    EXPECT_EQ(shown(), expected(0, 8));
    EXPECT_EQ(rows[0]->width(), 558);

    // Resized: the scroll bar keeps its width against the right edge.
    addRows(11);
    // With 20 rows now, 640 no longer fits in 432, so the bar shows: its left edge is 744 - 15 =
    // 729, which is also the row width.
    list->resize(744, 432);
    list->layoutNow();
    EXPECT_EQ(list->ScrollVertical()->geometry(), QRect(729, 0, 15, 432));
    EXPECT_EQ(list->ScrollVertical()->maximum(), 1) << "trunc(640 / 432)";
    EXPECT_EQ(rows[0]->width(), 729);
}

TEST_F(ListOfViewsTest, ALowListShowsOnlyItsFirstRow)
{
    addRows(3);
    list->resize(558, 20);
    list->layoutNow();
    // No whole row fits in 20 (trunc(20 / 32) = 0), so a page advances by no rows and each value
    // shows row 0 at the top, cut.
    for (int value : {0, 1, 2}) {
        list->ScrollVertical()->setValue(value);
        EXPECT_EQ(shown(), expected(0, 0)) << value;
    }
}

TEST_F(ListOfViewsTest, BadIndexesChangeNothing)
{
    addRows(3);
    const QList<ZNTContainerControl*> before = list->items();
    list->removeRow(-1);
    list->removeRow(3);
    // Refused rows stay with their parent, so the window frees these two.
    list->insertRow(5, new ZNTContainerControl(&window));
    list->insertRow(-1, new ZNTContainerControl(&window));
    list->insertRow(7, nullptr);
    list->addRow(nullptr);
    EXPECT_EQ(list->items(), before);

    auto* appended = new ZNTContainerControl;
    // Index 3 equals the count: valid for an insert, where it appends, but out of range for
    // removeRow above.
    list->insertRow(3, appended);
    auto* first = new ZNTContainerControl;
    list->insertRow(0, first);
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->items().first(), first);
    EXPECT_EQ(list->items().last(), appended);

    QPointer<ZNTContainerControl> removed = rows[1];
    list->removeRow(2); // rows[1], now at index 2
    EXPECT_TRUE(spinUntilGone(removed));
    EXPECT_EQ(list->count(), 4);
    list->removeAll();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ListOfViewsTest, ARowScrolledAwayIsHiddenAndComesBackWithItsState)
{
    addRows(20);
    rows[3]->findChild<QLineEdit*>("field")->setText("kept");
    ASSERT_EQ(rows[4]->findChild<QLineEdit*>("field")->text(), QStringLiteral("row 4"));
    list->ScrollVertical()->setValue(1);
    EXPECT_FALSE(rows[3]->isVisibleTo(list));
    EXPECT_EQ(rows[3]->parentWidget(), list) << "hidden, not removed";
    // Page 0 shows rows 0 to 9 and page 1 rows 9 to 18, so row 19 has not been on screen yet.
    EXPECT_FALSE(rows[19]->isVisibleTo(list));
    EXPECT_EQ(rows[19]->parentWidget(), list) << "never shown, still a child of the list";
    list->ScrollVertical()->setValue(0);
    EXPECT_TRUE(rows[3]->isVisibleTo(list));
    EXPECT_EQ(rows[3]->findChild<QLineEdit*>("field")->text(), QStringLiteral("kept"));
}

TEST_F(ListOfViewsTest, ARowIsAChildOfTheListFromTheMomentItIsAdded)
{
    auto* other = new ZNTListOfViews(&window);
    // 64 holds exactly two rows, which leaves row 4, with its top at 128, outside the first page.
    other->setGeometry(0, 0, 558, 64);
    other->show();
    QList<QPointer<ZNTContainerControl>> added;
    for (int i = 0; i < 5; ++i) {
        auto* row = new ZNTContainerControl(&window); // handed over from another parent
        added << row;
        if (i == 0)
            other->insertRow(0, row);
        else
            other->addRow(row);
        EXPECT_EQ(row->parentWidget(), other) << i << ": before any pass";
        EXPECT_FALSE(row->isVisibleTo(other)) << i << ": hidden until a pass shows it";
    }
    other->layoutNow();
    EXPECT_TRUE(added[0]->isVisibleTo(other));
    EXPECT_FALSE(added[4]->isVisibleTo(other)) << "outside the window: never shown";
    // The row must have left its former parent, not merely be known to the list as well.
    EXPECT_EQ(window.findChildren<ZNTContainerControl*>(QString(), Qt::FindDirectChildrenOnly).count(added[4].data()), 0);
    delete other;
    for (const QPointer<ZNTContainerControl>& row : added)
        EXPECT_TRUE(row.isNull()) << "every row goes with the list, shown or not";
}

TEST_F(ListOfViewsTest, RowUnderAPoint)
{
    addRows(20);
    list->ScrollVertical()->setValue(1);
    // Page 1 puts row 9 at the top, so a point at y belongs to row 9 + trunc(y / 32): 40 gives row
    // 10, and 299 gives row 18.
    EXPECT_EQ(list->itemAtXY(QPoint(10, 0)), rows[9].data());
    EXPECT_EQ(list->itemAtXY(QPoint(10, 40)), rows[10].data());
    EXPECT_EQ(list->itemAtXY(QPoint(10, 299)), rows[18].data()) << "the cut row at the bottom";
    EXPECT_EQ(list->itemAtXY(QPoint(550, 40)), nullptr) << "over the scroll bar";
    EXPECT_EQ(list->itemAtXY(QPoint(10, -1)), nullptr);
    list->ScrollVertical()->setValue(2);
    // Page 2 has just rows 18 and 19, which end at 64.
    EXPECT_EQ(list->itemAtXY(QPoint(10, 70)), nullptr) << "below the last row";
}

TEST_F(ListOfViewsTest, OpenFixesTheRowHeightAt32)
{
    ZNTListOfViews other(&window);
    other.setDefaultRowHeight(20); // as a designer would, before it opens
    bool opened = false;
    other.openHandler = [&] { opened = true; };
    // Showing the list for the first time runs openHandler and replaces the 20 set before with 32.
    other.show();
    EXPECT_TRUE(opened);
    EXPECT_EQ(other.defaultRowHeight(), 32);
    EXPECT_FALSE(other.ScrollVertical()->isVisibleTo(&other));
    other.setDefaultRowHeight(40); // after Open it holds
    EXPECT_EQ(other.defaultRowHeight(), 40);
}

TEST_F(ListOfViewsTest, TheScrollBarTakesTheKeys)
{
    addRows(20);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollBar* bar = list->ScrollVertical();
    bar->setFocus();
    ASSERT_TRUE(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(shown().first().first, 9) << "a line step is a page";
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(bar->value(), 2);
    QTest::keyClick(bar, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ListOfViewsTest, PaintGoesToTheHost)
{
    list->paintHandler = [&](QPainter& g, const QRegion&) { g.fillRect(0, 0, 4, list->height(), QColor(0xA5, 0xA5, 0xA5)); };
    const QImage image = renderAt(list, 2);
    // Coordinates are logical, whatever the ratio. With no rows added nothing covers the handler's
    // strip, which spans x 0 to 3; x 100 lies outside it and must stay transparent.
    EXPECT_TRUE(logicalPixelIs(image, 1, 150, QColor(0xA5, 0xA5, 0xA5)));
    EXPECT_TRUE(logicalPixelIs(image, 100, 150, QColor(0, 0, 0, 0))) << "the list paints nothing of its own";
}
