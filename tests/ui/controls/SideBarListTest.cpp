// The side bar: its row dictionaries, removable rows, separators, pictures
// supplied on demand, the right edge dragged, and what it paints.
#include "ControlTestSupport.h"

#include "core/Variant.h"
#include "core/ZNTObject.h"
#include "ui/controls/ZNTSideBarList.h"

#include <memory>

namespace {

// Google Test builds a fresh fixture for each test, so a test starts with an empty list of 200 by
// 300 and all three counters at zero. The handlers only count; a test drives the list by calls or
// by mouse events sent to its viewport, then reads the counters to see which notifications were
// raised and how often.
class SideBarList : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.resize(200, 300);
        // Qt polishes a widget when it is first shown, and most tests here never show the list, so
        // the polish is asked for by hand.
        list.ensurePolished();
        list.resizedHandler = [this] { ++resized; };
        list.beepHandler = [this] { ++beeps; };
        list.changeHandler = [this] { ++changes; };
    }
    // The rectangle is in viewport coordinates and follows the scroll position, so a row has to be
    // scrolled into view before a point in it can be clicked or sampled.
    QRect rowRect(int row) const { return list.visualRect(list.model()->index(row, 0)); }
    // Press and release both go to the row's centre, well away from the columns at the right edge
    // where a press starts a resize instead of a selection.
    void clickRow(int row)
    {
        const QPoint at = rowRect(row).center();
        sendMouse(list.viewport(), QEvent::MouseButtonPress, at);
        sendMouse(list.viewport(), QEvent::MouseButtonRelease, at);
    }
    QImage solid(const QColor& colour, int w = 40, int h = 40) const
    {
        QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
        return picture;
    }

    ZNTSideBarList list;
    int resized = 0;
    int beeps = 0;
    int changes = 0;
};

} // namespace

TEST_F(SideBarList, RowsCarryTheirDictionary)
{
    list.AddRow({QStringLiteral("All Books")});
    list.AddFolder(QStringLiteral("Collections"));
    list.AddSeparator();
    // Inserting at 0 moves the three rows already there down by one: the title goes from 0 to 1,
    // the folder from 1 to 2 and the separator from 2 to 3. The indices below are those after the
    // move.
    list.InsertRow(0, QStringLiteral("First"), 0);
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.rowText(0), QStringLiteral("First"));
    EXPECT_EQ(list.rowText(1), QStringLiteral("All Books"));
    EXPECT_TRUE(list.isFolder(2));
    EXPECT_FALSE(list.isFolder(1));
    EXPECT_FALSE(list.rowTag(2).value(QStringLiteral("uid")).toString().isEmpty());
    EXPECT_TRUE(list.isSeparator(3));
    // Reading past the end is allowed and gives an empty text; four rows exist, so 17 is out of
    // range.
    EXPECT_EQ(list.rowText(17), QString()) << "beyond the last row";
    EXPECT_EQ(list.rowUserData(1), QVariant(true)) << "no user data reads as true";
    list.setRowUserData(1, QStringLiteral("lastimport"));
    EXPECT_EQ(list.rowUserData(1).toString(), QStringLiteral("lastimport"));
    EXPECT_TRUE(list.rowRemovable(1));
    list.setDefaultRowHeight(24);
    EXPECT_EQ(list.defaultRowHeight(), 24);
}

TEST_F(SideBarList, OnlyRemovableRowsGo)
{
    list.AddRow({QStringLiteral("Fixed A")});
    list.AddSeparator();
    list.AddFolder(QStringLiteral("Folder"));
    list.AddRow({QStringLiteral("Fixed B")});
    list.AddRow({QStringLiteral("Gone")});
    // With rows 0 and 3 fixed, the separator at 1, the folder at 2 and the title at 4 stay
    // removable, as rows are by default.
    list.setRowRemovable(0, false);
    list.setRowRemovable(3, false);
    list.RemoveRow(0);
    EXPECT_EQ(beeps, 1) << "a fixed row beeps and stays";
    EXPECT_EQ(list.rowCount(), 5);
    // With true, only removable rows are deleted: 1, 2 and 4 go and "Fixed B" moves from 3 to 1.
    list.DeleteAllRows(true);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(0), QStringLiteral("Fixed A"));
    EXPECT_EQ(list.rowText(1), QStringLiteral("Fixed B"));
    // With false the removable flag is ignored, so the two fixed rows go as well.
    list.DeleteAllRows(false);
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(SideBarList, RowsAddedAtOnceCarryTheirTagsAfterTheRowsThere)
{
    list.AddRow({QStringLiteral("Fixed")});
    list.setRowRemovable(0, false);
    int insertions = 0;
    // Connected after the first row was added, so the count covers only the calls to AddRows.
    QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
    // Each pair is a title and its user data, and the title "-" makes a separator. The last
    // argument sets the removable flag for the whole batch.
    list.AddRows({{QStringLiteral("Ann"), QVariant(qint64(7))}, {QStringLiteral("-"), QVariant()},
                  {QStringLiteral("Bob"), QStringLiteral("key")}},
                 true);
    list.AddRows({{QStringLiteral("Kept"), QVariant(1)}}, false);
    // An empty batch must insert nothing, so three calls give two insertions.
    list.AddRows({}, true);
    EXPECT_EQ(insertions, 2) << "one insertion per call";
    ASSERT_EQ(list.rowCount(), 5);
    struct Row {
        QString text;
        QVariant data;
        bool removable;
        bool separator;
    };
    const Row rows[] = {{QStringLiteral("Fixed"), QVariant(true), false, false},
                        {QStringLiteral("Ann"), QVariant(qint64(7)), true, false},
                        {QStringLiteral("-"), QVariant(), true, true},
                        {QStringLiteral("Bob"), QStringLiteral("key"), true, false},
                        {QStringLiteral("Kept"), QVariant(1), false, false}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.rowText(row), rows[row].text);
        EXPECT_EQ(list.model()->index(row, 0).data().toString(), rows[row].text);
        // User data is not compared for row 0, which did not come from AddRows, nor for the
        // separator, whose expected value is invalid.
        if (row > 0 && rows[row].data.isValid()) {
            EXPECT_EQ(list.rowUserData(row), rows[row].data);
        }
        EXPECT_EQ(list.rowRemovable(row), rows[row].removable);
        EXPECT_EQ(list.isSeparator(row), rows[row].separator);
    }
    clickRow(2);
    EXPECT_EQ(list.listIndex(), -1) << "a separator added at once is not selected either";
    // "Ann", the separator and "Bob" were added as removable and go; "Kept" moves from row 4 to
    // row 1.
    list.DeleteAllRows(true);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(1), QStringLiteral("Kept"));
}

TEST_F(SideBarList, RemovableRowsGoAFewAtATimeTheLastFirst)
{
    // F fixed, r removable: two runs of removable rows around a fixed one.
    list.AddRows({{QStringLiteral("F1"), QVariant()}}, false);
    list.AddRows({{QStringLiteral("a"), QVariant()}, {QStringLiteral("b"), QVariant()}}, true);
    list.AddRows({{QStringLiteral("F2"), QVariant()}}, false);
    list.AddRows({{QStringLiteral("c"), QVariant()}, {QStringLiteral("d"), QVariant()}, {QStringLiteral("e"), QVariant()}},
                 true);
    // Joins the titles in row order, so one string comparison checks both which rows are left and
    // their order.
    const auto texts = [this] {
        QStringList out;
        for (qint64 row = 0; row < list.rowCount(); ++row)
            out << list.rowText(row);
        return out.join(u' ');
    };
    // One call of DeleteRemovableRows: the limit passed, the result expected and the titles left
    // after it.
    struct Step {
        qint64 atMost;
        bool done;
        const char* left;
    };
    // The steps share one list, each starting from what the last one left. From "F1 a b F2 c d e",
    // a limit of 2 takes e and d; 0 takes nothing; 2 more take c and then b, passing over F2; 5
    // takes the single a left. The result says that no removable row remains, not that something
    // was removed, so the last call returns true although it finds nothing to do.
    for (const Step& step : {Step{2, false, "F1 a b F2 c"}, Step{0, false, "F1 a b F2 c"},
                             Step{2, false, "F1 a F2"}, Step{5, true, "F1 F2"}, Step{1, true, "F1 F2"}}) {
        SCOPED_TRACE(step.left);
        EXPECT_EQ(list.DeleteRemovableRows(step.atMost), step.done);
        EXPECT_EQ(texts(), QString::fromLatin1(step.left));
    }
}

TEST_F(SideBarList, SeparatorsAreNeverSelected)
{
    list.AddRow({QStringLiteral("One")});
    list.AddSeparator();
    list.AddRow({QStringLiteral("Two")});
    int clicks = 0;
    // Returning false lets the click go on to select the row, as the click on row 2 below shows.
    list.cellClickHandler = [&clicks](qint64, qint64, int, int) {
        ++clicks;
        return false;
    };
    clickRow(1);
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_EQ(clicks, 0);
    clickRow(2);
    EXPECT_EQ(list.listIndex(), 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, 1);
    list.setListIndex(2);
    EXPECT_EQ(changes, 1) << "the same index raises no Change";
    // Keys skip the separator too.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&list, &up);
    EXPECT_EQ(list.listIndex(), 0);
}

// A quiet selection moves the selection without a Change; the next
// selection made the usual way compares with the row selected quietly.
TEST_F(SideBarList, AQuietSelectionRaisesNoChange)
{
    for (const char* title : {"One", "Two", "Three"})
        list.AddRow({QString::fromLatin1(title)});
    list.setListIndexQuietly(1);
    EXPECT_EQ(list.listIndex(), 1);
    EXPECT_EQ(changes, 0);
    list.setListIndex(1);
    EXPECT_EQ(changes, 0) << "the row selected quietly is the one seen";
    list.setListIndex(2);
    EXPECT_EQ(changes, 1);
    list.setListIndexQuietly(-1);
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_EQ(changes, 1);
    // Compared with the -1 set quietly just before, 0 is a change, so the count goes from 1 to 2.
    list.setListIndex(0);
    EXPECT_EQ(changes, 2);
}

TEST_F(SideBarList, PicturesAreAskedForUntilOneIsGiven)
{
    list.AddRow({QStringLiteral("Row")});
    list.setDefaultImage(solid(Qt::green));
    int asked = 0;
    // Null at first. The handler captures it by reference, so assigning it later changes what the
    // next paint receives.
    QImage answer;
    list.pictureRequiredHandler = [&](qint64 row) {
        EXPECT_EQ(row, 0);
        ++asked;
        return answer;
    };
    // grab() renders the widget at once, even unshown, so each call stands for one paint. A null
    // answer makes the row draw the default picture without storing it, which is why the next
    // paint asks again.
    QImage grab = list.grab().toImage();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(logicalColour(grab, rowRect(0).topLeft() + QPoint(5, 5)), QColor(Qt::green)) << "the default picture";
    EXPECT_TRUE(list.RowPicture(0).isNull()) << "nothing stored";
    list.grab();
    EXPECT_EQ(asked, 2);
    // The 80 by 80 answer is stored at 20 by 20, so RowPicture returns the scaled copy and not the
    // image handed over.
    answer = solid(Qt::red, 80, 80);
    grab = list.grab().toImage();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(list.RowPicture(0).size(), QSize(20, 20));
    EXPECT_EQ(logicalColour(grab, rowRect(0).topLeft() + QPoint(5, 5)), QColor(Qt::red));
    list.grab();
    EXPECT_EQ(asked, 3) << "a stored picture is not asked for again";
}

TEST_F(SideBarList, AHugeListPaintsOnlyTheRowsInViewAndGoesInOneStep)
{
    // 200,000 rows, as an organised section of a very large library: the
    // rows painted (each asks for its picture) are those in view, wherever
    // the list is scrolled, and every row keeps its own title and data.
    list.AddRow({QStringLiteral("Fixed")});
    list.setRowRemovable(0, false);
    QList<std::pair<QString, QVariant>> rows;
    constexpr int kRows = 200000;
    rows.reserve(kRows);
    // The number is padded to six digits, so 7 gives "Author 000007". The fixed row sits at 0, so
    // entry i ends up in row i + 1, and row 150000 holds "Author 149999".
    for (int i = 0; i < kRows; ++i)
        rows.append({QStringLiteral("Author %1").arg(i, 6, 10, QLatin1Char('0')), QVariant(qint64(i))});
    list.AddRows(rows, true);
    ASSERT_EQ(list.rowCount(), kRows + 1);
    QList<qint64> asked;
    list.pictureRequiredHandler = [&](qint64 row) {
        asked.append(row);
        return QImage();
    };
    // The rows that fit in the height, plus two for rows cut off at the top and bottom. With rows
    // 24 high, for example, 300 / 24 + 2 gives 14.
    const qint64 inView = list.height() / list.defaultRowHeight() + 2;
    list.grab();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_LE(asked.size(), inView);
    list.scrollTo(list.model()->index(150000, 0), QAbstractItemView::PositionAtTop);
    // Cleared after the scroll, so the list holds only the rows asked for by the next grab.
    asked.clear();
    list.grab();
    EXPECT_LE(asked.size(), inView);
    EXPECT_TRUE(asked.contains(150000));
    EXPECT_EQ(list.rowText(150000), QStringLiteral("Author 149999"));
    EXPECT_EQ(list.rowUserData(150000), QVariant(qint64(149999)));
    const QRect shown = rowRect(150000);
    // The click below is sent to this centre, so the row must really be in view for it to count.
    EXPECT_TRUE(list.viewport()->rect().contains(shown.center()));
    clickRow(150000);
    EXPECT_EQ(list.listIndex(), 150000);
    EXPECT_EQ(changes, 1);

    // Removed in one step, the fixed row kept; no selection is left on a
    // row that went.
    EXPECT_TRUE(list.DeleteRemovableRows(kRows));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.rowText(0), QStringLiteral("Fixed"));
    // Accepts either no selection or the one remaining row; what must not happen is an index past
    // the end.
    EXPECT_LT(list.listIndex(), 1);
}

TEST_F(SideBarList, RightEdgeDragStopsAboveMinWidth)
{
    list.AddRow({QStringLiteral("Row")});
    // The limit is exclusive: a drag may make the list 101 wide but not 100.
    list.minWidth = 100;
    // At a width of 200 the resize area is the last two columns, 198 and 199.
    EXPECT_TRUE(list.p_isInResizeArea(198, 10));
    EXPECT_TRUE(list.p_isInResizeArea(199, 10));
    EXPECT_FALSE(list.p_isInResizeArea(197, 10));
    // The press is 2 short of the width of 200, and the drag keeps that offset: the pointer at 248
    // gives a width of 250, and at 100 gives 102.
    sendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(198, 100));
    EXPECT_TRUE(list.testOnlyIsResizing());
    EXPECT_EQ(list.listIndex(), -1) << "the press selects no row";
    sendMouse(list.viewport(), QEvent::MouseMove, QPoint(248, 100));
    EXPECT_EQ(list.width(), 250);
    EXPECT_EQ(resized, 1);
    sendMouse(list.viewport(), QEvent::MouseMove, QPoint(248, 120));
    EXPECT_EQ(resized, 1) << "no change of width, no Resized";
    sendMouse(list.viewport(), QEvent::MouseMove, QPoint(100, 100));  // 102 wide
    EXPECT_EQ(list.width(), 102);
    sendMouse(list.viewport(), QEvent::MouseMove, QPoint(98, 100));   // would be 100: refused
    EXPECT_EQ(list.width(), 102);
    sendMouse(list.viewport(), QEvent::MouseMove, QPoint(40, 100));
    EXPECT_EQ(list.width(), 102);
    // The release resizes too. The last accepted point was 100 with a width of 102, so 101 gives
    // 103; the refused moves to 98 and 40 leave no trace in the sum.
    sendMouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(101, 100));
    EXPECT_EQ(list.width(), 103) << "back past the last accepted point";
    EXPECT_FALSE(list.testOnlyIsResizing());
}

TEST_F(SideBarList, NotResizableSelectsAtTheEdge)
{
    list.AddRow({QStringLiteral("Row")});
    // With resizing off, the edge columns behave like the rest of the row: hovering shows no split
    // cursor and a press there selects.
    list.resizable = false;
    sendMouse(list.viewport(), QEvent::MouseMove, QPoint(199, 5), Qt::NoButton);
    EXPECT_NE(list.cursor().shape(), Qt::SplitHCursor);
    sendMouse(list.viewport(), QEvent::MouseButtonPress, QPoint(198, 5));
    EXPECT_EQ(list.listIndex(), 0);
    // Switched on between press and release, so the release arrives with no drag under way; the
    // hover after it must show the split cursor again.
    list.resizable = true;
    sendMouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(198, 5));
    sendMouse(list.viewport(), QEvent::MouseMove, QPoint(199, 5), Qt::NoButton);
    EXPECT_EQ(list.cursor().shape(), Qt::SplitHCursor);
}

TEST_F(SideBarList, PaintsRowsSeparatorsSelectionAndSplitter)
{
    list.AddRow({QStringLiteral("Library")});
    list.AddSeparator();
    list.AddRow({QStringLiteral("Favourites")});
    list.setListIndex(2);
    list.show();
    QApplication::setActiveWindow(&list);            // the active look
    // The colours of the selected row below are those of an active window, so the test stops here
    // if the window did not become active.
    ASSERT_TRUE(list.isActiveWindow());
    const QImage grab = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(grab, QStringLiteral("u2a-sidebar"));
    const QColor background(0xE5, 0xEA, 0xEE);
    const QColor grey(0xA5, 0xA5, 0xA5);
    const QRect first = rowRect(0);
    // Sampled to the right of the short title and near the top of the row, so that no text is hit.
    EXPECT_EQ(logicalColour(grab, first.left() + 150, first.top() + 3), background);
    EXPECT_EQ(logicalColour(grab, 100, 280), background) << "below the last row";
    // The separator: a band of five grey rows in the middle of its 24.
    const QRect separator = rowRect(1);
    EXPECT_EQ(separator.height(), 24);
    // Rows 10 to 14 are the band; 9 and 15, checked next, are background and fix its thickness at
    // exactly five.
    for (int y = 10; y <= 14; ++y)
        EXPECT_EQ(logicalColour(grab, 60, separator.top() + y), grey) << y;
    EXPECT_EQ(logicalColour(grab, 60, separator.top() + 9), background);
    EXPECT_EQ(logicalColour(grab, 60, separator.top() + 15), background);
    // The selected row's gradient runs from 58A0DD down towards 2B71C8.
    const QRect selected = rowRect(2);
    EXPECT_TRUE(logicalPixelIs(grab.convertToFormat(QImage::Format_ARGB32), 150, selected.top() + 2,
                               QColor(0x58, 0xA0, 0xDD), 2));
    // Taken just above the lower edge, where the gradient is close to its end colour but need not
    // have reached it, hence the tolerances.
    const QColor bottom = logicalColour(grab, 150, selected.top() + selected.height() - 2);
    EXPECT_NEAR(bottom.red(), 0x2B, 4);
    EXPECT_NEAR(bottom.green(), 0x71, 6);
    EXPECT_NEAR(bottom.blue(), 0xC8, 6);
    // The splitter runs down the last column, rows and empty space alike.
    for (const int y : {first.top() + 3, separator.top() + 3, selected.top() + 5, 280})
        EXPECT_EQ(logicalColour(grab, list.width() - 1, y), grey) << y;
}

// An object a row may hold (its constructor is for subclasses).
class HeldObject : public ZNTCoreLib::ZNTObject {};

TEST_F(SideBarList, ALongRunOfRowsRemovedLeavesTheOtherRowsAsTheyWereAndLetsGoOfItsObjectsAtOnce)
{
    // A run long enough to be freed a part per turn of the event loop,
    // between two fixed rows or at the end: the rows left keep their order,
    // titles and data, and an object a removed row held is let go before
    // the call returns.
    struct Case {
        const char* what;
        bool fixedRowAfter;
    };
    for (const Case& c : {Case{"between fixed rows", true}, Case{"at the end", false}}) {
        SCOPED_TRACE(c.what);
        // Both cases use the same list, so the fixed rows left by the first must be cleared before
        // the second.
        list.DeleteAllRows(false);
        list.AddRow({QStringLiteral("Top")});
        list.setRowRemovable(0, false);
        QList<std::pair<QString, QVariant>> rows;
        constexpr int kRows = 30000;
        for (int i = 0; i < kRows; ++i)
            rows.append({QStringLiteral("Row %1").arg(i), QVariant(qint64(i))});
        list.AddRows(rows, true);
        auto object = std::make_shared<HeldObject>();
        // Watches the object without owning it. Once the local pointer is reset, the row's user
        // data is the only owner, so the weak pointer expires when that data is destroyed.
        const std::weak_ptr<HeldObject> held = object;
        // Row 15000 lies in the middle of the run, which fills rows 1 to 30000; the object
        // replaces the number stored there.
        list.setRowUserData(kRows / 2, objectVariant(object));
        object.reset();
        if (c.fixedRowAfter) {
            list.AddRow({QStringLiteral("Bottom")});
            // "Top" and the 30000 rows come first, so "Bottom" is row 30001.
            list.setRowRemovable(kRows + 1, false);
            list.setRowUserData(kRows + 1, QStringLiteral("bottom"));
        }
        EXPECT_TRUE(list.DeleteRemovableRows(kRows));
        // No event is processed between the removal and this check, so an object let go only in a
        // later turn of the event loop would fail it.
        EXPECT_TRUE(held.expired());
        ASSERT_EQ(list.rowCount(), c.fixedRowAfter ? 2 : 1);
        EXPECT_EQ(list.rowText(0), QStringLiteral("Top"));
        EXPECT_FALSE(list.rowRemovable(0));
        // "Bottom" has moved from row 30001 to row 1 and must have brought its title, data and
        // fixed flag along.
        if (c.fixedRowAfter) {
            EXPECT_EQ(list.rowText(1), QStringLiteral("Bottom"));
            EXPECT_EQ(list.rowUserData(1), QVariant(QStringLiteral("bottom")));
            EXPECT_FALSE(list.rowRemovable(1));
        }
    }
}
