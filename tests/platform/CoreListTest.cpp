// ZNTCoreList offscreen, driven by QTest events.
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "support/ScreenshotSupport.h"

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A window that records the keys its list did not consume.
class KeyWindow : public QWidget {
public:
    // Holds key codes in order of arrival. A test clears it before sending a key, so an empty list
    // afterwards means the key stopped at the list.
    QList<int> keysSeen;

protected:
    // Qt passes a key event that a widget ignores on to its parent, and the list's parent is this
    // window. The base class is not called, so an unconsumed key ends here.
    void keyPressEvent(QKeyEvent* event) override { keysSeen.append(event->key()); }
};

// GoogleTest builds a fresh fixture for every test, so handlers, rows and log do not carry over.
// The handlers set here turn callbacks into short texts, and the tests compare those texts.
class CoreListTest : public ::testing::Test {
protected:
    // The window is built but not shown. What happens on the first show is itself under test, so a
    // test sets up its rows and properties first and then calls open().
    void SetUp() override
    {
        window = std::make_unique<KeyWindow>();
        window->resize(400, 300);
        list = new ZNTCoreList(window.get());
        list->setGeometry(0, 0, 400, 300);
        list->rows()->setColumnCount(3);
        list->rows()->setHeadings({QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("Year")});
        // The index is read while the handler runs, so the text holds the index the list already
        // reports at the moment of the callback.
        list->changeHandler = [this] { log.append(QStringLiteral("change %1").arg(list->activeItemIndex())); };
        list->keyActionHandler = [this](qint64 code) { log.append(QStringLiteral("action %1").arg(code)); };
        list->keyActionDeleteHandler = [this] { log.append(QStringLiteral("delete")); };
        list->cellActionHandler = [this](qint64 r, qint64 c) { log.append(QStringLiteral("cell %1 %2").arg(r).arg(c)); };
        // A bool goes through arg() as a number, so switching column 0 on logs "global 0 1" and
        // switching it off logs "global 0 0".
        list->cellCheckGlobalStatusChangeHandler = [this](qint64 c, bool on) {
            log.append(QStringLiteral("global %1 %2").arg(c).arg(on));
        };
        list->cellCheckChangedStatusInRangeHandler = [this](qint64 f, qint64 l, qint64 c, bool on) {
            log.append(QStringLiteral("range %1 %2 %3 %4").arg(f).arg(l).arg(c).arg(on));
        };
    }

    // Texts are derived from the row number, so a test can tell rows apart after a removal or a
    // scroll: row 3 reads "Book 3", "Author 3", "1903". The numbering starts at 0 again on a
    // second call.
    void addRows(int n)
    {
        for (int i = 0; i < n; ++i)
            list->rows()->addRow({QStringLiteral("Book %1").arg(i), QStringLiteral("Author %1").arg(i), QString::number(1900 + i)});
    }

    // Showing only queues part of the work. The event loop has to run once before geometry such as
    // visualRect() can be relied on.
    void open()
    {
        window->show();
        QCoreApplication::processEvents();
    }

    // A point in the list's own coordinates over the cell's middle.
    QPoint overCell(int row, int column) const
    {
        // visualRect() answers in viewport coordinates, while cellBoxForXY() and itemAtXY() are
        // given points in the list's own. Mapping adds the offset of the frame and header; without
        // it a point would land above the intended cell.
        return list->viewport()->mapTo(list, list->visualRect(list->model()->index(row, column)).center());
    }

    // Writes column 0 as one mark per row from the top, so five rows with rows 1 to 3 checked give
    // ".xxx.". The click table spells its before and after states the same way.
    QString checks() const
    {
        QString marks;
        for (int r = 0; r < list->count(); ++r)
            marks += list->rows()->cellCheck(r, 0) ? u'x' : u'.';
        return marks;
    }

    std::unique_ptr<KeyWindow> window;
    // Owned by the window through Qt's parent link and deleted with it, so the fixture must not
    // delete it.
    ZNTCoreList* list = nullptr;
    QStringList log;
};

} // namespace

// Defaults are filled in on the first show, and just where nothing was set before. The first half
// checks an untouched list, the second one whose height and even colour were chosen earlier.
TEST_F(CoreListTest, OpensWithItsDefaults)
{
    int opened = 0;
    list->openHandler = [&] { ++opened; };
    // -1 stands for a height not yet chosen; the first show turns it into 16.
    EXPECT_EQ(list->defaultRowHeight(), -1);
    addRows(3);
    open();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(list->defaultRowHeight(), 16);
    EXPECT_EQ(list->visualRect(list->model()->index(1, 0)).height(), 16);
    EXPECT_EQ(list->rowOddColor(), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(list->rowEvenColor(), QColor(0xF0, 0xF4, 0xF9));
    // Black set after opening stays black.
    list->setRowOddColor(QColor(0, 0, 0));
    // Hiding and showing again sends a second show event. It must neither run openHandler again
    // nor put the default colours back.
    window->hide();
    open();
    EXPECT_EQ(list->rowOddColor(), QColor(0, 0, 0));
    EXPECT_EQ(opened, 1);

    // This list lives on the stack although it has a parent. It is destroyed before the fixture's
    // window and removes itself from the window's children then, so it is not deleted twice. The
    // window is already visible, and a child added later stays hidden until its own show().
    ZNTCoreList designed(window.get());
    designed.setDefaultRowHeight(24);
    designed.setRowEvenColor(QColor(0x12, 0x34, 0x56));
    designed.rows()->addRow({QStringLiteral("a")});
    designed.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(designed.defaultRowHeight(), 24);
    EXPECT_EQ(designed.visualRect(designed.model()->index(0, 0)).height(), 24);
    EXPECT_EQ(designed.rowEvenColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(designed.rowOddColor(), QColor(0xFF, 0xFF, 0xFF));
}

// Rows 0 and 3 are selected, yet must show the same colours as unselected rows. Row 4 would get
// the even colour, but its handler paints it red.
TEST_F(CoreListTest, PaintsRowColoursAlikeWhetherSelectedOrNot)
{
    list->setSelectionType(ZNTCoreList::SelectionType::multiple);
    addRows(5);
    QList<std::pair<qint64, qint64>> painted;
    // The handler runs for a cell before the list fills it. Returning false leaves the row colour
    // to the list, returning true keeps what the handler painted.
    list->cellBackgroundPaintHandler = [&](ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column) {
        painted.append({row, column});
        // The context is as high as one row and its origin is the cell's corner, so filling from
        // (0, 0) stays inside the cell wherever the row lies.
        EXPECT_EQ(g.height(), 16);
        if (row != 4)
            return false;
        g.painter.fillRect(QRect(0, 0, g.width(), g.height()), Qt::red); // a handler may paint the row itself
        return true;
    };
    open();
    list->setSelected(0, true);
    list->setSelected(3, true);
    const QImage shot = list->viewport()->grab().toImage();
    saveScreenshot(list, QStringLiteral("p1-corelist"));
    // The last column is stretched to the viewport's edge, so this x still lies inside a cell.
    const int x = list->viewport()->width() - 3; // clear of any text
    const char* expected[] = {"#F0F4F9", "#FFFFFF", "#F0F4F9", "#FFFFFF", "#FF0000"};
    for (int row = 0; row < 5; ++row) {
        const int y = list->visualRect(list->model()->index(row, 0)).center().y();
        EXPECT_EQ(QColor(shot.pixel(x, y)).name().toUpper(), QLatin1String(expected[row])) << "row " << row;
    }
    // The handler is called per cell, not once per row: row 2 must turn up with column 1 as well.
    EXPECT_TRUE(painted.contains({2, 1}));
}

// With a row selected the key reaches its handler; without one no handler runs, but the key still
// must not travel on to the window.
TEST_F(CoreListTest, ShortcutKeysWithAndWithoutASelection)
{
    struct Row {
        const char* why;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool selected;
        const char* logged; // "" for nothing
    };
    // The keypad modifier decides the code as well as the key: Return logs 36 alone and 76 with
    // the modifier, the same as Enter.
    const Row rows[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true, "action 36"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, "action 76"},
        {"Return on the keypad", Qt::Key_Return, Qt::KeypadModifier, true, "action 76"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, true, "delete"},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, true, "delete"},
        {"Return without a selection", Qt::Key_Return, Qt::NoModifier, false, ""},
        {"Enter without a selection", Qt::Key_Enter, Qt::KeypadModifier, false, ""},
        {"Delete without a selection", Qt::Key_Delete, Qt::NoModifier, false, ""},
    };
    addRows(3);
    open();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Clearing and selecting raise change callbacks of their own. They have to come before
        // log.clear(), or "change 1" would end up in the text compared below.
        list->clearSelection();
        if (r.selected)
            list->setSelected(1, true);
        log.clear();
        window->keysSeen.clear();
        QTest::keyClick(list, r.key, r.modifiers);
        // The whole log is joined, so an extra callback fails the row too: a handler run twice
        // would give "delete;delete".
        EXPECT_EQ(log.join(u';'), QLatin1String(r.logged));
        EXPECT_TRUE(window->keysSeen.isEmpty()) << "the key is consumed either way";
    }
}

TEST_F(CoreListTest, OtherKeysGoToKeyDownAndMoveTheListUnlessConsumed)
{
    addRows(3);
    open();
    QStringList keys;
    // Captured by reference, so changing it later changes the handler's answer without installing
    // a new one. True tells the list that the key has been used up.
    bool consume = false;
    list->keyDownHandler = [&](const QString& key) {
        keys.append(key);
        return consume;
    };
    // Starting from row 0 makes the two Down presses readable: the first moves to row 1, and the
    // second must leave it there.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_EQ(keys, QStringList{QStringLiteral("a")});
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->activeItemIndex(), 1) << "not consumed: the list moves";
    consume = true;
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->activeItemIndex(), 1) << "consumed: the list stays";
}

// Clicks on a check box with modifiers set many rows at once. Ctrl switches on, Alt or Meta
// switches off, and Shift limits the change to the rows between the selected and the clicked one.
TEST_F(CoreListTest, ModifierClicksOnACheckColumn)
{
    struct Row {
        const char* why;
        int selected;          // -1: none
        int clicked;
        Qt::KeyboardModifiers modifiers;
        // One mark per row, as checks() writes them. The first mark is row 0.
        const char* before;
        const char* after;
        const char* logged;
    };
    // The range callback gets the smaller row first in either direction: selected 3 and clicked 1
    // still log "range 1 3 0 0". With no selection the range starts at row 0, so a click on row 4
    // covers all five rows and is expected as a global change, not as a range.
    const Row rows[] = {
        {"Ctrl: every row on", -1, 2, Qt::ControlModifier, ".....", "xxxxx", "global 0 1"},
        {"Alt: every row off", 1, 2, Qt::AltModifier, "xxxxx", ".....", "global 0 0"},
        {"Meta counts as Alt", -1, 0, Qt::MetaModifier, "x.x.x", ".....", "global 0 0"},
        {"Ctrl wins over Alt", -1, 0, Qt::ControlModifier | Qt::AltModifier, "x.x.x", "xxxxx", "global 0 1"},
        {"Ctrl+Shift: selected row to clicked row", 1, 3, Qt::ControlModifier | Qt::ShiftModifier, ".....", ".xxx.",
         "range 1 3 0 1"},
        {"Alt+Shift: the same off", 1, 3, Qt::AltModifier | Qt::ShiftModifier, "xxxxx", "x...x", "range 1 3 0 0"},
        {"Meta+Shift reversed: the rows between", 3, 1, Qt::MetaModifier | Qt::ShiftModifier, "xxxxx", "x...x",
         "range 1 3 0 0"},
        {"Ctrl+Shift without a selection: from the top", -1, 4, Qt::ControlModifier | Qt::ShiftModifier, ".....",
         "xxxxx", "global 0 1"},
        {"plain click toggles and raises the cell action", 1, 2, Qt::NoModifier, ".....", "..x..", "cell 2 0"},
    };
    list->rows()->setColumnType(0, ZNTCoreListModel::ColumnType::checkBox);
    list->setSelectionType(ZNTCoreList::SelectionType::multiple);
    addRows(5);
    open();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The previous table row left its marks behind, so every check is written anew. This and
        // the selection below are done before the log is cleared, so nothing they raise is
        // counted.
        for (int i = 0; i < 5; ++i)
            list->rows()->setCellCheck(i, 0, r.before[i] == 'x');
        list->clearSelection();
        if (r.selected >= 0)
            list->setSelected(r.selected, true);
        log.clear();
        // The rectangle is in viewport coordinates, matching the widget the click is sent to. An
        // empty one would put the click at a meaningless point, hence the assertion.
        const QRect box = list->testOnlyCheckBoxRect(r.clicked, 0);
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, r.modifiers, box.center());
        EXPECT_EQ(checks(), QLatin1String(r.after));
        EXPECT_EQ(log.filter(QStringLiteral("change")).size(), 0) << "the click leaves the selection alone";
        // Anchored at the start of the text, the pattern keeps the three check and cell callbacks
        // and drops others. Joining them also shows a second, unwanted callback.
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^(global|range|cell)"))).join(u';'),
                  QLatin1String(r.logged));
        // Works for the rows without a selection too, as activeItemIndex() is -1 when nothing is
        // selected.
        EXPECT_EQ(list->activeItemIndex(), r.selected);
    }
}

// A change is reported when the active index differs from the last one, not each time something is
// selected.
TEST_F(CoreListTest, ChangeIsRaisedOncePerNewIndex)
{
    addRows(5);
    open();
    list->setSelected(2, true);
    list->setSelected(2, true);
    EXPECT_EQ(log, QStringList{QStringLiteral("change 2")});
    // Row 2 is selected already, so a click on another of its cells adds nothing to the log.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(2, 1)).center());
    EXPECT_EQ(log.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(4, 1)).center());
    EXPECT_EQ(log.last(), QStringLiteral("change 4"));

    // Multiple selection: more rows below the first selected one change nothing.
    log.clear();
    // The active index is the first selected row. Clearing gives -1, selecting row 1 gives 1, and
    // adding row 3 leaves it at 1, so just two changes are logged.
    list->setSelectionType(ZNTCoreList::SelectionType::multiple);
    list->clearSelection();
    list->setSelected(1, true);
    list->setSelected(3, true);
    EXPECT_EQ(log, (QStringList{QStringLiteral("change -1"), QStringLiteral("change 1")}));
    // Rows going away with the selection: a change to -1.
    list->removeAll();
    EXPECT_EQ(log.last(), QStringLiteral("change -1"));
    EXPECT_EQ(list->count(), 0);
}

// Follows the count from an empty list through both selection types and back to an empty list.
TEST_F(CoreListTest, SelectedCount)
{
    open();
    EXPECT_EQ(list->selectedCount(), 0);
    list->setSelectionType(ZNTCoreList::SelectionType::multiple);
    EXPECT_EQ(list->selectedCount(), 0);
    addRows(5);
    list->setSelected(1, true);
    list->setSelected(3, true);
    EXPECT_EQ(list->selectedCount(), 2);
    list->selectAll();
    EXPECT_EQ(list->selectedCount(), 5);

    list->setSelectionType(ZNTCoreList::SelectionType::single);
    // Five rows were selected before the switch to single selection. Clearing them here keeps the
    // next check independent of what the switch does with them.
    list->clearSelection();
    EXPECT_EQ(list->selectedCount(), 0);
    list->selectAll();
    EXPECT_EQ(list->selectedCount(), 0) << "selectAll does nothing in single selection";
    // Requiring a selection takes effect at once: nothing was selected, and now one row is.
    list->setRequiresSelection(true);
    EXPECT_EQ(list->selectedCount(), 1);
    // With no rows left there is nothing to select, so the count is 0 even though a selection is
    // required.
    list->removeAll();
    EXPECT_EQ(list->selectedCount(), 0);
}

TEST_F(CoreListTest, CellBoxAndItemUnderAPoint)
{
    // Forty rows of 16 pixels are 640 high, more than the list's 300, so there is something to
    // scroll.
    addRows(40);
    // With stretching off the columns end at 100 + 150 + 60 = 310, which leaves an empty area to
    // their right for the miss tested further down.
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 150);
    list->setColumnWidth(2, 60);
    open();
    // The scroll bar counts rows, not pixels: the value 3 puts row 3 at the top.
    list->verticalScrollBar()->setValue(3);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->indexAt(QPoint(0, 0)).row(), 3);

    // Points go in as list coordinates, but the box comes back in viewport coordinates. Column 2
    // starts at 100 + 150 = 250, and row 5 is two rows below the top row 3, so its y is 2 * 16 =
    // 32.
    EXPECT_EQ(list->cellBoxForXY(overCell(5, 2)), QRect(250, 32, 60, 16));
    EXPECT_EQ(list->cellBoxForXY(overCell(3, 0)), QRect(0, 0, 100, 16));
    const QPoint header(50, list->header()->height() / 2);
    EXPECT_EQ(list->cellBoxForXY(header), QRect(0, 0, 0, 0));
    EXPECT_FALSE(list->itemAtXY(header).isValid());
    // Level with row 5 but beyond the last column's end at 310, so it belongs to no cell.
    const QPoint beside(350, overCell(5, 0).y());
    EXPECT_EQ(list->cellBoxForXY(beside), QRect(0, 0, 0, 0));
    EXPECT_FALSE(list->itemAtXY(beside).isValid());

    // The cell's tag, else the row's, else the text.
    list->rows()->setRowTag(5, QStringLiteral("book five"));
    // Row 6 has both kinds of tag, and its cell in column 1 answers 66 rather than "book six". Row
    // 5 has a row tag alone, and row 7 has neither, so its text answers.
    list->rows()->setCellTag(6, 1, 66);
    list->rows()->setRowTag(6, QStringLiteral("book six"));
    EXPECT_EQ(list->itemAtXY(overCell(5, 1)).toString(), QStringLiteral("book five"));
    EXPECT_EQ(list->itemAtXY(overCell(6, 1)).toInt(), 66);
    EXPECT_EQ(list->itemAtXY(overCell(7, 1)).toString(), QStringLiteral("Author 7"));

    ZNTCoreList shortList(window.get());
    shortList.setGeometry(0, 0, 200, 200);
    shortList.rows()->addRow({QStringLiteral("only")});
    shortList.show();
    QCoreApplication::processEvents();
    // The single row is 16 pixels high, so y = 100 is well below it but still inside the viewport.
    const QPoint below = shortList.viewport()->mapTo(&shortList, QPoint(10, 100));
    EXPECT_EQ(shortList.cellBoxForXY(below), QRect(0, 0, 0, 0));
    EXPECT_FALSE(shortList.itemAtXY(below).isValid());
}

TEST_F(CoreListTest, FrameIsTheGeometry)
{
    list->setFrame(QRect(5, 6, 200, 100));
    EXPECT_EQ(list->frame(), QRect(5, 6, 200, 100));
}

TEST_F(CoreListTest, RemoveSelection)
{
    list->setSelectionType(ZNTCoreList::SelectionType::multiple);
    addRows(6);
    open();
    // Rows 1 and 2 are neighbours and 4 stands apart. Once row 1 is gone the old row 2 has index
    // 1, so a removal that went by the old numbers from the top would take the wrong rows.
    for (int row : {1, 2, 4})
        list->setSelected(row, true);
    ZNTGUIUtilities::listboxRemoveSelection(list);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->rows()->cell(0, 0), QStringLiteral("Book 0"));
    EXPECT_EQ(list->rows()->cell(1, 0), QStringLiteral("Book 3"));
    EXPECT_EQ(list->rows()->cell(2, 0), QStringLiteral("Book 5"));

    list->setSelectionType(ZNTCoreList::SelectionType::single);
    list->clearSelection();
    // With nothing selected the call must leave the three rows alone.
    ZNTGUIUtilities::listboxRemoveSelection(list);
    EXPECT_EQ(list->count(), 3);
    // The rows are now Book 0, Book 3 and Book 5. Removing the middle one brings Book 5 up to
    // index 1.
    list->setSelected(1, true);
    ZNTGUIUtilities::listboxRemoveSelection(list);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->rows()->cell(1, 0), QStringLiteral("Book 5"));
    // A null list is accepted and ignored; the test passes this line by not crashing.
    ZNTGUIUtilities::listboxRemoveSelection(nullptr);
}

TEST_F(CoreListTest, ARowModelOfTheSubclassAnswersOnDemand)
{
    // A model that makes its rows as they are asked for.
    class Generated : public QAbstractTableModel {
    public:
        // Mutable because data() is const and still has to count.
        mutable int asked = 0;
        int rowCount(const QModelIndex& = {}) const override { return 100000; }
        int columnCount(const QModelIndex& = {}) const override { return 2; }
        QVariant data(const QModelIndex& index, int role) const override
        {
            // Answered before the counter, so a request for a tag does not count as a request for
            // text.
            if (role == ZNTCoreListModel::RowTagRole)
                return index.row() * 10;
            if (role != Qt::DisplayRole)
                return {};
            ++asked;
            return QStringLiteral("row %1").arg(index.row());
        }
    };
    auto* model = new Generated;
    list->setRowModel(model);
    // rows() gives the list's built-in store. With another model in place it is null, so addRows()
    // and checks() of the fixture cannot be used from here on.
    EXPECT_EQ(list->rows(), nullptr);
    open();
    EXPECT_EQ(list->count(), 100000);
    // About 19 rows of two cells fit into 300 pixels, some 40 texts for one painting. The limit
    // leaves room for several paintings but not for a walk through 100000 rows.
    EXPECT_LT(model->asked, 1000);
    // The tag is made from the row, 2 * 10, so a list backed by any model can answer through
    // RowTagRole.
    EXPECT_EQ(list->itemAtXY(overCell(2, 1)).toInt(), 20);
}

TEST_F(CoreListTest, RowsArriveOneByOneOrAtOnce)
{
    ZNTCoreListModel* store = list->rows();
    // addRow() returns the new row's number, 0 for the first one.
    EXPECT_EQ(store->addRow({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("extra")},
                            QStringLiteral("tag")),
              0);
    // These rows are shorter than the three columns. The cells without a text exist all the same:
    // they read as empty and can be written later, as cell (1, 2) is below.
    store->addRows({{QStringLiteral("d")}, {QStringLiteral("e"), QStringLiteral("f")}});
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(store->cell(0, 2), QStringLiteral("c"));
    EXPECT_EQ(store->data(store->index(0, 3)), QVariant()) << "three columns: the fourth text is dropped";
    EXPECT_EQ(store->rowTag(0).toString(), QStringLiteral("tag"));
    EXPECT_EQ(store->cell(2, 1), QStringLiteral("f"));
    EXPECT_EQ(store->cell(1, 1), QString());
    EXPECT_FALSE(store->rowTag(1).isValid());
    store->setCell(1, 2, QStringLiteral("g"));
    EXPECT_EQ(store->cell(1, 2), QStringLiteral("g"));
    EXPECT_FALSE(store->cellCheck(1, 0));
    store->setCellTag(1, 2, 7);
    EXPECT_EQ(store->cellTag(1, 2).toInt(), 7);
    // The tag set on column 2 stays with that cell; its neighbour in the same row has none.
    EXPECT_FALSE(store->cellTag(1, 1).isValid());
}

// The style's own cell drawing at the list's row height.
class StyledCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the style's width but fixes the height at 16, the list's default. With another height
    // the rows of the two lists would not line up and their pictures could not be compared.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 16);
    }
};

// Cell texts are drawn from layouts the list keeps: they must look as the
// style draws them, elided or not, whatever the column's width.
TEST(CoreListTexts, CellTextsDrawAsTheStyleDrawsThem)
{
    // Builds two lists that differ in nothing but the delegate: the list's own, or the plain
    // styled one as the reference.
    const auto make = [](bool styleOnly) {
        auto list = std::make_unique<ZNTCoreList>();
        list->resize(420, 200);
        // Both row colours are white, so the row stripes, which the plain delegate knows nothing
        // of, cannot show up as a difference.
        list->setRowEvenColor(Qt::white);
        list->setRowOddColor(Qt::white);
        if (styleOnly)
            list->setItemDelegate(new StyledCells(list.get()));
        // Left, centred and right-aligned columns; some texts too wide for theirs.
        auto* model = new QStandardItemModel(0, 3);
        // The text in angle brackets must appear character by character: a layout that took it for
        // rich text would draw a bold 1999 and differ from the style.
        const QList<QStringList> rows = {
            {"Dune", "A title far too long for its narrow column", "<b>1999</b>"},
            {"The Left Hand of Darkness, a long one", "Le Guin", "1969"},
            {"Solaris", "Lem", "A long date in a narrow column"},
        };
        const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter,
                                            Qt::AlignRight | Qt::AlignVCenter};
        for (const QStringList& texts : rows) {
            QList<QStandardItem*> items;
            for (int c = 0; c < 3; ++c) {
                auto* item = new QStandardItem(texts.at(c));
                item->setTextAlignment(alignments[c]);
                items.append(item);
            }
            model->appendRow(items);
        }
        list->setRowModel(model);
        // The header has sections once the model has given it columns, so the widths are set after
        // setRowModel().
        list->header()->resizeSection(0, 150);
        list->header()->resizeSection(1, 90);
        list->show();
        QCoreApplication::processEvents();
        return list;
    };
    const auto ours = make(false);
    const auto styled = make(true);
    // One common format without alpha, so that pixels are compared by colour alone.
    const QImage a = ours->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage b = styled->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), b.size());
    int inked = 0;
    int differing = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const QColor want = b.pixelColor(x, y);
            const QColor got = a.pixelColor(x, y);
            // Counts the dark pixels on the white ground of the reference picture; this is the
            // measure the tolerance is taken from.
            inked += want.lightness() < 200 ? 1 : 0;
            // Small differences in the smoothing of letter edges stay under 60. A shifted or
            // differently elided text moves whole strokes and goes over it.
            differing += qAbs(want.lightness() - got.lightness()) > 60 ? 1 : 0;
        }
    }
    // Guards the next check: two blank pictures would have no differing pixels and pass it.
    EXPECT_GT(inked, 200) << "texts are drawn";
    // One differing pixel is allowed for every 50 inked ones, so 1000 inked pixels allow 20.
    EXPECT_LE(differing, inked / 50) << "where and as the style draws them";
}

// Cells without a text go to the style only for what the list cannot draw
// as the style does: an icon alone (beside no text, or an empty one), an
// empty cell, a check box, a cell's own background, in a list enabled or
// not, look exactly as the style draws them.
TEST(CoreListTexts, CellsWithoutTextDrawExactlyAsTheStyleDrawsThem)
{
    QImage icon(12, 12, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be filled before the circle is drawn on
    // it.
    icon.fill(Qt::transparent);
    {
        // The painter lives in a block of its own, so it has finished with the image before the
        // image is handed to the items.
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0xC0, 0x30, 0x30));
        painter.drawEllipse(QRectF(1, 1, 10, 10));
    }
    const auto make = [&](bool styleOnly, bool enabled) {
        auto list = std::make_unique<ZNTCoreList>();
        list->resize(300, 160);
        list->setRowEvenColor(Qt::white);
        list->setRowOddColor(Qt::white);
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, Qt::white);     // disabled too: the style's cells stand on it
        list->setPalette(palette);
        // The same size as the image, so the icon is not scaled down.
        list->setIconSize(QSize(12, 12));
        if (styleOnly)
            list->setItemDelegate(new StyledCells(list.get()));
        auto* model = new QStandardItemModel(0, 3);
        // Adds one row of three cells that are all dressed the same way, so each kind of cell
        // appears in every column. The model takes over the items.
        const auto row = [&](const std::function<void(QStandardItem*)>& dress) {
            QList<QStandardItem*> items;
            for (int c = 0; c < 3; ++c) {
                items.append(new QStandardItem());
                dress(items.last());
            }
            model->appendRow(items);
        };
        row([&](QStandardItem* item) { item->setData(icon, Qt::DecorationRole); });
        // The same picture as a pixmap, with a text that is set but empty. It has to look like the
        // row above, which has no text at all.
        row([&](QStandardItem* item) {
            item->setData(QPixmap::fromImage(icon), Qt::DecorationRole);
            item->setData(QStringLiteral(""), Qt::DisplayRole);
        });
        // Nothing is set on these items: the plain empty cell.
        row([](QStandardItem*) {});
        row([](QStandardItem* item) {
            item->setCheckable(true);
            item->setCheckState(Qt::Checked);
        });
        row([](QStandardItem* item) { item->setBackground(QColor(0x30, 0x90, 0x30)); });
        list->setRowModel(model);
        // Set before the list is shown, so the first painting is already in the wanted state.
        list->setEnabled(enabled);
        list->show();
        QCoreApplication::processEvents();
        return list;
    };
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        const auto ours = make(false, enabled);
        const auto styled = make(true, enabled);
        const QImage a = ours->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = styled->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size());
        saveScreenshot(a, enabled ? QStringLiteral("core-list-cells-without-text")
                                  : QStringLiteral("core-list-cells-without-text-disabled"));
        // No tolerance here, unlike for the texts: every pixel has to match.
        EXPECT_EQ(a, b);
        // Row 0, column 1 holds an icon alone. Counting its dark pixels rules out that the two
        // pictures match because both are blank.
        const QRect cell = ours->visualRect(ours->model()->index(0, 1));
        int inked = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                inked += a.pixelColor(x, y).lightness() < 200 ? 1 : 0;
        EXPECT_GT(inked, 20) << "the icon is drawn";
    }
}

// The list moves by rows: Home and End go to the ends of the list, the
// sideways keys scroll the columns, Tab is no move inside the list.
TEST_F(CoreListTest, KeysMoveByRowsAndScrollSideways)
{
    struct Row {
        const char* why;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;               // the current row after the key, from row 5 column 1
        int scrolled;          // -1 left, 0 none, 1 right
    };
    const Row rows[] = {
        {"Home", Qt::Key_Home, Qt::NoModifier, 0, 0},
        {"Ctrl-Home", Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {"End", Qt::Key_End, Qt::NoModifier, 39, 0},
        {"Ctrl-End", Qt::Key_End, Qt::ControlModifier, 39, 0},
        {"Right", Qt::Key_Right, Qt::NoModifier, 5, 1},
        {"Left", Qt::Key_Left, Qt::NoModifier, 5, -1},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 5, 0},
        {"Down", Qt::Key_Down, Qt::NoModifier, 6, 0},
    };
    addRows(40);
    list->header()->setStretchLastSection(false);
    // Three columns of 300 make 900 pixels in a list 400 wide, so the sideways scroll bar has a
    // range to move in.
    for (int c = 0; c < 3; ++c)
        list->setColumnWidth(c, 300); // wider than the list: it scrolls sideways
    open();
    QScrollBar* sideways = list->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Every key starts from the same cell. The cell comes first because making it current may
        // itself scroll the list; the scroll position is fixed afterwards.
        list->setCurrentIndex(list->model()->index(5, 1));
        // Halfway along, the bar can move in both directions. At 0 the Left key would have nowhere
        // to go.
        sideways->setValue(sideways->maximum() / 2);
        const int before = sideways->value();
        QTest::keyClick(list, r.key, r.modifiers);
        EXPECT_EQ(list->currentIndex().row(), r.row);
        EXPECT_EQ(list->currentIndex().column(), 1) << "the column stays";
        EXPECT_EQ(list->activeItemIndex(), r.row) << "the whole row is selected";
        const int moved = sideways->value() - before;
        // Reduces the distance to its sign, as the step depends on the style: -20 gives 0 - 1 =
        // -1, and no movement gives 0.
        EXPECT_EQ((moved > 0) - (moved < 0), r.scrolled);
    }
}

// The column header reads as a list's: left-aligned titles, the first
// column in place and the others movable, the last one stretched, no title
// lit by the selection, clicks only where the list asks for them.
TEST_F(CoreListTest, TheHeaderIsAListsHeader)
{
    addRows(5);
    open();
    QHeaderView* header = list->header();
    EXPECT_EQ(header->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_FALSE(header->isFirstSectionMovable());
    EXPECT_TRUE(header->stretchLastSection());
    EXPECT_FALSE(header->sectionsClickable());
    // The last section ends exactly where the viewport does, which is the visible result of
    // stretching.
    EXPECT_EQ(header->sectionPosition(2) + header->sectionSize(2), list->viewport()->width());

    // A selection leaves the header as it was.
    const QImage plain = header->grab().toImage();
    // Selecting all rows and setting a current cell are what would make a header highlight its
    // titles. The picture taken before serves as the reference.
    list->setSelectionType(ZNTCoreList::SelectionType::multiple);
    list->selectAll();
    list->setCurrentIndex(list->model()->index(2, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(header->grab().toImage(), plain);

    // A moved column keeps its cells under its title.
    header->moveSection(header->visualIndex(2), 1);
    QCoreApplication::processEvents();
    // Moving a section changes its place on screen, not its column number in the model, so column
    // 2 of row 3 still reads 1900 + 3.
    EXPECT_EQ(list->itemAtXY(overCell(3, 2)).toString(), QStringLiteral("1903"));
    EXPECT_EQ(list->cellBoxForXY(overCell(3, 2)).left(), header->sectionPosition(2));
    EXPECT_LT(header->sectionPosition(2), header->sectionPosition(1));

    // Hidden, the header leaves its room to the rows.
    list->setHeaderHidden(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->isHeaderHidden());
    // With the header gone, just the frame lies above the rows.
    EXPECT_EQ(list->viewport()->mapTo(list, QPoint(0, 0)).y(), list->frameWidth());
}

// The list as drawn: the header's titles on top, then rows of 16 pixels in
// the two colours from the first row on, no grid between cells or rows,
// and the list's base below the last row.
TEST_F(CoreListTest, DrawsHeaderRowsAndNoGrid)
{
    // Empty texts, so that the pixels sampled below show the background and no letters.
    for (int i = 0; i < 4; ++i)
        list->rows()->addRow({QString(), QString(), QString()});
    open();
    const QImage shot = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The viewport's corner within the list. The picture covers the whole list with header and
    // frame, so rows are found by adding this offset.
    const QPoint origin = list->viewport()->mapTo(list, QPoint(0, 0));
    const int headerBottom = origin.y();
    ASSERT_GT(headerBottom, 10) << "the header is shown";
    int titleInk = 0;
    for (int y = list->frameWidth(); y < headerBottom; ++y) {
        for (int x = origin.x(); x < origin.x() + list->columnWidth(0); ++x)
            titleInk += QColor(shot.pixel(x, y)).lightness() < 128 ? 1 : 0;
    }
    EXPECT_GT(titleInk, 5) << "the first title is written";

    const QColor colours[] = {QColor(0xF0, 0xF4, 0xF9), QColor(0xFF, 0xFF, 0xFF)};
    // The last pixel of column 0. Together with the one to its right it covers both places where a
    // vertical grid line could lie.
    const int columnEdge = origin.x() + list->columnWidth(0) - 1;
    const int right = origin.x() + list->viewport()->width() - 1;
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        // The first and last pixel line of a row, 16 and 31 for row 1: a horizontal grid line or a
        // wrong row height would show there.
        for (const int y : {row * 16, row * 16 + 15}) {
            for (const int x : {origin.x(), columnEdge, columnEdge + 1, right})
                EXPECT_EQ(QColor(shot.pixel(x, origin.y() + y)), colours[row % 2]) << "at " << x << "," << y;
        }
    }
    // Four rows end at 4 * 16 = 64, so this pixel is on the third line beneath them.
    EXPECT_EQ(QColor(shot.pixel(origin.x() + 5, origin.y() + 4 * 16 + 2)),
              list->viewport()->palette().color(QPalette::Base))
        << "below the last row";
}

namespace {

// A long list made on demand that remembers the farthest row it was asked for.
class FarRows : public QAbstractTableModel {
public:
    explicit FarRows(int rows) : mRows(rows) {}
    // A table has no children below its cells, so a valid parent gets 0.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : mRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    // The view needs an index before it can ask about a cell, so recording here catches visits
    // that never get as far as data(). Calls made by the test itself are recorded as well.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        asked.append(row);
        return QAbstractTableModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("row %1").arg(index.row())) : QVariant();
    }
    // Announces a reset without changing any row. The two calls are protected in Qt's model class,
    // so the test needs this public way in.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // In order of asking and with repeats; visited() sorts it and drops the repeats.
    mutable QList<int> asked;

private:
    int mRows;
};

} // namespace

// A long list is set, reset and scrolled to its end without the list
// visiting the rows out of view (each visit of a million rows is a pause).
TEST(CoreListLongLists, OnlyTheRowsInViewAreVisited)
{
    constexpr int kRows = 300000;
    ZNTCoreList list;
    list.resize(300, 200);
    // The list is on screen before it gets the model, so setting the model is tested on a live
    // view.
    list.show();
    QCoreApplication::processEvents();
    auto* model = new FarRows(kRows);                // the list's own
    FarRows& rows = *model;
    // Returns the visited rows sorted and without repeats, and empties the record. Each check
    // therefore sees what was visited since the previous call, and the last entry is the farthest
    // row.
    const auto visited = [&rows] {
        QList<int> seen = rows.asked;
        rows.asked.clear();
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        return seen;
    };
    // 200 / 16 gives 12 full rows, and two more allow for rows cut off at the edges: 14 in all.
    constexpr int inView = 200 / 16 + 2;
    list.setRowModel(model);
    // repaint() paints at once, while update() would wait for the event loop and leave the record
    // empty.
    list.viewport()->repaint();
    QList<int> seen = visited();
    ASSERT_FALSE(seen.isEmpty()) << "the first rows are painted";
    EXPECT_LE(seen.last(), inView) << "set";
    // Rows 0 to 14 are 15 different rows, hence the one added.
    EXPECT_LE(seen.size(), inView + 1) << "set";

    rows.reset();
    list.viewport()->repaint();
    seen = visited();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_LE(seen.last(), inView) << "reset";

    list.setCurrentIndex(rows.index(0, 0));
    // The index made by the test and the move to row 0 have left entries; they are thrown away so
    // that just the End key is measured.
    visited();
    QTest::keyClick(&list, Qt::Key_End);
    list.viewport()->repaint();
    seen = visited();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), kRows - 1);
    // Visits are allowed near both ends, since the move starts at the top: rows 0 to 14 and, as
    // 300000 - 14 - 1 = 299985, rows 299985 to 299999.
    EXPECT_TRUE(std::none_of(seen.cbegin(), seen.cend(), [](int row) { return row > inView && row < kRows - inView - 1; }))
        << "scrolled to the end over the rows between";
    EXPECT_EQ(list.activeItemIndex(), kRows - 1);
}

// A list whose cells paint every pixel leaves on screen what Qt's own
// background fill under them left: the rows, the selection, and beyond the
// last row and column the viewport's background, at rest and scrolled
// (fresh windows each way, so that nothing painted before shows through).
TEST(CoreListOpaqueCells, LeaveThePixelsOfAFilledBackground)
{
    struct Case { const char* why; int rows; bool stretched; int scrolledRows; };
    // The last case asks to scroll by 40 rows, more than there is room for. The scroll bar cuts
    // the value to its maximum, which is the end of the list.
    const Case cases[] = {
        {"fewer rows than fill the view, columns short of its width", 7, false, 0},
        {"a long list scrolled, the last column stretched", 200, true, 3},
        {"a long list scrolled to its end, columns short", 40, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Indexed by the bool of the loop below: 0 for the filled background, 1 for the opaque
        // cells.
        QImage shown[2];
        for (const bool opaque : {false, true}) {
            QWidget window;
            window.resize(420, 320);
            auto* list = new ZNTCoreList(&window);
            list->setGeometry(10, 10, 400, 300);
            list->setSelectionType(ZNTCoreList::SelectionType::multiple);
            list->rows()->setColumnCount(3);
            list->rows()->setHeadings({QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("Year")});
            for (int i = 0; i < c.rows; ++i)
                list->rows()->addRow({QStringLiteral("Book %1").arg(i), QStringLiteral("Author %1").arg(i),
                                      QString::number(1900 + i)});
            // With WA_OpaquePaintEvent Qt no longer fills the background before a paint event, so
            // the list has to cover the area beyond its rows and columns itself.
            list->setCellsPaintEveryPixel(opaque);
            EXPECT_EQ(list->viewport()->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
            // Without stretching the columns take 3 * 90 = 270 of 400 pixels and leave a strip on
            // the right that no cell paints.
            list->header()->setStretchLastSection(c.stretched);
            for (int column = 0; column < 3; ++column)
                list->header()->resizeSection(column, 90);
            window.show();
            // The picture is taken from the screen, so the window has to be there first.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            list->setSelected(1, true);
            list->setSelected(4, true);
            // Scrolling comes after the selecting, so a selection cannot move the view away again.
            list->verticalScrollBar()->setValue(c.scrolledRows);
            window.repaint();
            // Reads the window's pixels from the screen. QWidget::grab() would render into a new
            // pixmap and could not show what the painting really left in the window.
            shown[opaque] = window.screen()->grabWindow(window.winId()).toImage();
        }
        EXPECT_EQ(shown[1], shown[0]);
    }
}
