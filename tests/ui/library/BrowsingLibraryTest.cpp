// The book list and the shelf's cover loader: cell texts from a table of
// books, status icons, row colours and the selection, keyboard navigation,
// sorting by column values, and both views on a real library whose books
// each have their own stored cover.
#include "support/SameResultTables.h"
#include "support/ScreenshotSupport.h"
#include "support/SortTable.h"

#include "core/gui/PictureUtilities.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "library/AppLibraryReaders.h"
#include "library/BookListIDs.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCover.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryCoverLoader.h"
#include "ui/library/ListBooks.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Tests fill this aggregate by position, so the field order is part of its contract: {"H", {}, {},
// -1, "1999"} reaches the date only by passing authors, series and index first. A new field
// belongs at the end, or existing braces would silently fill the wrong members.
struct BookSpec {
    QString title;
    QStringList authors;
    QString series;
    // Read only when a series is given; -1 serves as the filler in rows that set a later field
    // such as the date or the status.
    double seriesIndex = -1;
    QString date;                                    // as stored: "", "1999", "1999-05", "1999-05-17"
    qint64 status = 0;
    QStringList formats = {QStringLiteral("epub")};
    QString genre;
};

// Builds a book in memory only: nothing is written to a library, so its storedID() is 0 until
// updateBooks() stores it. Tests use that to mix library rows with books that answer from their
// own values.
AppBookRef makeBook(const BookSpec& spec)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(spec.title);
    record->setAuthors(spec.authors);
    record->setCategory(spec.genre);
    // An index without a series is dropped here. LibraryViews depends on it: it sets seriesIndex
    // for all its books but a series only for the odd ones.
    if (!spec.series.isEmpty()) {
        record->setOwnerCollection(spec.series);
        record->setIndexInOwnerCollection(spec.seriesIndex);
    }
    record->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(spec.date));
    auto book = std::make_shared<AppBook>(record);
    book->setStatus(spec.status);
    for (const QString& extension : spec.formats) {
        auto format = std::make_shared<DBResourceFormat>();
        format->setFormat(extension);
        // The path is only a reference such as "Books/Solaris.epub"; no file is created for it.
        // Two specs with the same title and extension would share one path.
        const QString path = QStringLiteral("Books/") + spec.title + QLatin1Char('.') + extension;
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(path.toUtf8(), DBLocation::libraryRelativeKind()));
        book->addFormat(format);
    }
    return book;
}

// Steps the hue by 47 degrees per book, wrapping at 360, so book 8 gets 376 % 360 = 16. Among any
// 15 consecutive numbers, one shelf view, two hues are at least 16 degrees apart, about 50 units
// in some channel, which near() tells apart with the tolerances used here.
QColor coverColour(int i)
{
    return QColor::fromHsv((i * 47) % 360, 220, 220);
}

// A flat 2:3 picture, so any pixel inside the drawn cover identifies its book. PNG is lossless,
// which keeps the colour exact; a lossy format would eat into the tolerance of near().
QByteArray coverBytes(int i)
{
    QImage picture(120, 180, QImage::Format_RGB32);
    picture.fill(coverColour(i));
    return ZNTCoreLib::zntPictureEncoded(picture, "PNG");
}

// All three channels must lie within the tolerance, and alpha is ignored. With the default of 8, a
// red of 200 matches 208 but not 209. The slack absorbs the rounding of scaled and blended pixels.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The labels of a list's books, in the list's order.
QStringList labelsOf(const ListBooks& list)
{
    // The cast below is unchecked, so each item in the list must be an AppBook. A list that also
    // holds a cover item needs a checked cast, as the local labelsOf in
    // RowsSortTheSameWhicheverWayTheyCame does.
    QStringList texts;
    for (const ZNTViewableItemRef& item : list.items())
        texts.append(std::static_pointer_cast<AppBook>(item)->label());
    return texts;
}

// Spins the event loop until the condition holds (workers report through it).
bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    // Returns false when the time runs out, so callers assert on the result. The condition is
    // evaluated again and again, which lets callers repaint inside it to start the loading they
    // wait for.
    return QTest::qWaitFor(condition, ms);
}

// The list here gets no library readers, so its texts and sort values come from the books
// themselves. GoogleTest builds a new fixture for each test, so no sort, selection or handler
// carries over to the next one.
class ListBooksTest : public ::testing::Test {
protected:
    // Adds the books in one call, spec i becoming row i and books.at(i). Call it once per test: it
    // hands over the whole of books, so a second call would add the earlier books again.
    void fill(const QList<BookSpec>& specs)
    {
        list.resize(900, 400);
        list.ensurePolished();
        for (const BookSpec& spec : specs)
            books.append(makeBook(spec));
        // A list of book pointers does not convert to a list of item pointers, so the pointers are
        // copied one by one. Both lists share the same book objects, which lets tests compare
        // items by pointer.
        QList<ZNTViewableItemRef> items(books.cbegin(), books.cend());
        list.addItem(items);
    }
    // A press and release on the heading, delivered straight to the header
    // (never taken for a double-click).
    void clickHeader(int c)
    {
        list.show();
        QWidget* target = list.header()->viewport();
        // sectionViewportPosition() allows for a scrolled header, so the point lies five pixels
        // inside the heading wherever the columns stand.
        const QPointF at(list.header()->sectionViewportPosition(c) + 5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // The release names the left button as the one that changed but reports no button as still
        // held, which is the state Qt gives for a real release. sendEvent() returns only after
        // delivery, so both events may live on the stack.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    // Reads through cellText(), so the result is what the rows show in their present order;
    // comparing the title column before and after a sort shows how the rows moved.
    QStringList column(int c) const
    {
        QStringList texts;
        for (qint64 row = 0; row < list.count(); ++row)
            texts.append(list.cellText(row, c));
        return texts;
    }

    ListBooks list;
    // Stays in the order of fill() while the list is sorted, so books.at(i) keeps naming the same
    // book whatever row it has moved to.
    QList<AppBookRef> books;
};

} // namespace

// One book per table row, with no sort in between, so row i of the list can be checked against
// rows[i].
TEST_F(ListBooksTest, CellTextsComeFromTheBooks)
{
    struct Row {
        const char* why;
        BookSpec spec;
        int column;
        QString text;
    };
    // A series index is padded to four digits before the decimal point and keeps its fraction: 12
    // gives "0012", 2.5 gives "0002.5". A status that has icons gives an empty text because the
    // icons are drawn instead, while "--" stands for no status at all.
    const Row rows[] = {
        {"series with its index", {"A", {}, "Dune", 3}, ListBooks::collection, "Dune ( 0003 )"},
        {"a two-digit index", {"B", {}, "Dune", 12}, ListBooks::collection, "Dune ( 0012 )"},
        {"a fraction kept", {"B2", {}, "Dune", 2.5}, ListBooks::collection, "Dune ( 0002.5 )"},
        {"a book before the first", {"B3", {}, "Dune", 0.5}, ListBooks::collection, "Dune ( 0000.5 )"},
        {"no series", {"C"}, ListBooks::collection, ""},
        {"authors joined", {"D", {"A", "B", "C"}}, ListBooks::authors, "A;B;C"},
        {"no status", {"E"}, ListBooks::status, "--"},
        {"a status shows icons", {"F", {}, {}, -1, {}, AppBook::Favorite}, ListBooks::status, ""},
        {"no date: empty, never today", {"G"}, ListBooks::published, ""},
        {"a year as stored", {"H", {}, {}, -1, "1999"}, ListBooks::published, "1999"},
        {"a month as stored", {"I", {}, {}, -1, "1999-05"}, ListBooks::published, "1999-05"},
        {"a day", {"J", {}, {}, -1, "1999-05-17"}, ListBooks::published, "1999-05-17"},
        {"the title", {"Solaris"}, ListBooks::title, "Solaris"},
        {"no added date for a book never stored", {"K"}, ListBooks::addedDate, ""},
    };
    // The specs are gathered first because fill() has to run once with all of them.
    QList<BookSpec> specs;
    for (const Row& r : rows)
        specs.append(r.spec);
    fill(specs);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].why);
        EXPECT_EQ(list.cellText(i, rows[i].column), rows[i].text);
    }
}

// Compares pixels of the painted list with the icons themselves, so positions have to be computed
// exactly: the row height, the width of the status column and the number of icons all enter into
// the sums below.
TEST_F(ListBooksTest, StatusIconsAndRowColours)
{
    // The first book carries three status flags, but the layout checked below has exactly two
    // icons: the favourite and the ribbon for a finished book. A third icon would move the centred
    // pair by half an icon.
    fill({{"Both", {}, {}, -1, {}, AppBook::Favorite | AppBook::Wished | AppBook::Finished},
          {"Scheduled", {}, {}, -1, {}, AppBook::Scheduled},
          {"Plain"},
          {"Formats", {}, {}, -1, {}, 0, {"epub", "pdf"}}});
    // A known width gives both icons room. In a cell 120 wide the pair starts at 60 - 24 = 36, and
    // the second icon follows at 60.
    list.header()->resizeSection(ListBooks::status, 120);
    list.selectionModel()->select(list.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage grab = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(grab, QStringLiteral("u2a-list"));

    const int h = 24;
    // visualRect() answers in viewport coordinates, but the grab covers the whole widget with its
    // header and frame. Adding this origin turns the one into the other.
    const QPoint origin = list.viewport()->mapTo(&list, QPoint(0, 0));
    const QRect statusCell = list.visualRect(list.model()->index(0, ListBooks::status)).translated(origin);
    // The offsets below step from row to row and from icon to icon by h, so a different row height
    // has to stop the test here and not show up as confusing colour failures.
    ASSERT_EQ(statusCell.height(), h);
    // Favourite then the green ribbon, centred: compare with the icons themselves.
    const QImage favourite = AppBook::iconForStatus(AppBook::Favorite, QSize(h, h)).convertToFormat(QImage::Format_ARGB32);
    const QImage green = AppBook::iconForStatus(AppBook::Finished, QSize(h, h)).convertToFormat(QImage::Format_ARGB32);
    const QImage grey = AppBook::iconForStatus(AppBook::Scheduled, QSize(h, h)).convertToFormat(QImage::Format_ARGB32);
    // Finds a fully opaque pixel, scanning from the icon's centre to its lower right corner. A
    // partly transparent pixel would be blended with the row's background and could not be
    // compared with the icon. (-1, -1) says that there is none.
    const auto opaquePoint = [](const QImage& icon) {
        for (int y = icon.height() / 2; y < icon.height(); ++y)
            for (int x = icon.width() / 2; x < icon.width(); ++x)
                if (icon.pixelColor(x, y).alpha() == 255)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    // Half the cell's width less one icon is the left edge of a centred pair; the offsets 0 and h
    // then select the first and the second icon.
    const int left = statusCell.left() + statusCell.width() / 2 - h;   // two icons centred
    for (const auto& [icon, offset, row] : {std::tuple{favourite, 0, 0}, std::tuple{green, h, 0}}) {
        const QPoint p = opaquePoint(icon);
        ASSERT_GE(p.x(), 0);
        EXPECT_TRUE(near(grab.pixelColor(left + offset + p.x(), statusCell.top() + p.y()), icon.pixelColor(p), 2));
    }
    // The next row has a single icon, so its left edge is half the width less half an icon: 60 -
    // 12 = 48 in a cell 120 wide.
    const QRect scheduled = statusCell.translated(0, h);
    const QPoint g = opaquePoint(grey);
    EXPECT_TRUE(near(grab.pixelColor(scheduled.left() + scheduled.width() / 2 - h / 2 + g.x(), scheduled.top() + g.y()),
                     grey.pixelColor(g), 2));

    // Rows: F9F9F9 for even rows, white for odd ones, the selected one in the selection colour.
    const QRect genreCell = list.visualRect(list.model()->index(1, ListBooks::genre)).translated(origin);
    // The books have no genre, so no text can cover the sampled corner of these cells. The
    // rectangle belongs to row 1; subtracting h reaches row 0, and adding h reaches row 2, the
    // selected one.
    EXPECT_EQ(grab.pixelColor(genreCell.left() + 2, genreCell.top() - h + 2), QColor(0xF9, 0xF9, 0xF9));
    EXPECT_EQ(grab.pixelColor(genreCell.left() + 2, genreCell.top() + 2), QColor(Qt::white));
    EXPECT_EQ(grab.pixelColor(genreCell.left() + 2, genreCell.top() + h + 2), QColor(0x2B, 0x70, 0xD7));
    // Three rows below row 1 would be row 4, past the last of the four books. White here shows
    // that the empty area under the rows is not striped, since an even row would be F9F9F9.
    EXPECT_EQ(grab.pixelColor(genreCell.left() + 2, genreCell.top() + 3 * h + 2), QColor(Qt::white));
}

// Values chosen so that a plain comparison of characters would give another order: mixed letter
// case, dates of different precision, and series numbers 9 and 10.
TEST_F(ListBooksTest, HeaderClickSortsByValue)
{
    fill({{"beta", {"Zed"}, "Saga", 10, "2001-01-05"},
          {"Alpha", {"adams"}, "Saga", 9, "1999"},
          {"gamma", {"Brin"}, "Cycle", 2, ""},
          {"Delta", {"Card"}, "Saga", 2, "1999-05"}});
    int sorted = 0;
    // A sort finishes through the event loop, after the click has returned. Counting the finishes
    // lets each step wait for its own sort by comparing with the count taken before its click.
    list.sortFinishedHandler = [&sorted] { ++sorted; };
    struct Row { const char* why; int column; QStringList titles; };
    // Each entry clicks a column other than the one last sorted, so each sort starts ascending. In
    // the last entry the Cycle book comes before the three Saga books, which follow as 2, 9, 10 by
    // number.
    const Row rows[] = {
        {"title, letter case ignored", ListBooks::title, {"Alpha", "beta", "Delta", "gamma"}},
        {"authors", ListBooks::authors, {"Alpha", "gamma", "Delta", "beta"}},
        {"dates as dates, none first", ListBooks::published, {"gamma", "Alpha", "Delta", "beta"}},
        {"series by name, then index", ListBooks::collection, {"gamma", "Delta", "Alpha", "beta"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const int before = sorted;
        clickHeader(r.column);
        ASSERT_TRUE(waitFor([&] { return sorted > before; }));
        EXPECT_EQ(column(ListBooks::title), r.titles);
    }
    // A second click on the same header reverses the order.
    clickHeader(ListBooks::collection);
    // Four sorts came from the table and this click makes the fifth. The exact count matters
    // because the refused click below has to leave it at 5.
    ASSERT_TRUE(waitFor([&] { return sorted == 5; }));
    EXPECT_EQ(column(ListBooks::title), (QStringList{"beta", "Alpha", "Delta", "gamma"}));

    // The owner may refuse.
    list.headerPressedHandler = [](int column) { return column == ListBooks::status; };
    // The handler answers true for the status column, and that answer keeps the list from sorting.
    // Any other column would still be sorted.
    clickHeader(ListBooks::status);
    // Gives queued events a chance to run, so that a sort finishing at once would be counted
    // before the check.
    QApplication::processEvents();
    EXPECT_EQ(sorted, 5);
}

// Uses each title as the author as well, so both columns hold the same texts and must come out in
// the same order under each language's rules.
TEST_F(ListBooksTest, HeaderClickSortsTheSortTableInEnglishAndGerman)
{
    QList<BookSpec> specs;
    for (const QString& title : SortTable::stored())
        specs.append({title, {title}});
    fill(specs);
    int sorted = 0;
    list.sortFinishedHandler = [&sorted] { ++sorted; };
    for (const QLocale& language : SortTable::languages()) {
        SCOPED_TRACE(language.name().toStdString());
        // Has to stay alive for the whole loop body, since the sorts started inside it are meant
        // to run under this language's rules.
        ScopedCollationLocale rules(language);
        for (const int c : {int(ListBooks::title), int(ListBooks::authors)}) {
            SCOPED_TRACE(c);
            // The first click on a column sorts it ascending and the second descending. The two
            // columns alternate, also from one language to the next, so the first click does not
            // land on the column already sorted.
            for (const bool ascending : {true, false}) {
                const int before = sorted;
                clickHeader(c);
                ASSERT_TRUE(waitFor([&] { return sorted > before; }));
                EXPECT_EQ(SortTable::compared(column(c)),
                          SortTable::compared(ascending ? SortTable::shown() : SortTable::reversed(SortTable::shown())));
                EXPECT_EQ(list.header()->sortIndicatorSection(), c);
                EXPECT_EQ(list.header()->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            }
        }
    }
}

// The selected "c" moves from row 0 to row 2 when the titles become a, b, c. Checking the item and
// the index separately shows that the selection followed the book and did not stay on row 0.
TEST_F(ListBooksTest, SortKeepsTheSelectedBooks)
{
    fill({{"c"}, {"a"}, {"b"}});
    list.setFocus();
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    bool done = false;
    list.sortFinishedHandler = [&done] { done = true; };
    list.sortByColumnValue(ListBooks::title, Qt::AscendingOrder);
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(list.itemsSelected(), QList<ZNTViewableItemRef>{books.at(0)});
    EXPECT_EQ(list.activeItemIndex(), 2);
}

// "Same" and "same" count as equal, so t1, t3 and t4 form a tie of three. A descending sort made
// by reversing the ascending one would give t4, t3, t1; the expected t1, t3, t4 requires a stable
// sort in both directions.
TEST_F(ListBooksTest, SortKeepsTiesInTheirOrderAndTheCurrentRowWithItsBook)
{
    fill({{"t1", {"Same"}}, {"t2", {"Other"}}, {"t3", {"same"}}, {"t4", {"Same"}}, {"t5", {"Alpha"}}});
    QItemSelectionModel* selection = list.selectionModel();
    selection->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(list.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell without touching the selection, so the two can be checked
    // independently. The column is set as well, because the sort must keep the current column and
    // change only the row.
    selection->setCurrentIndex(list.model()->index(3, ListBooks::genre), QItemSelectionModel::NoUpdate);
    int sorted = 0;
    list.sortFinishedHandler = [&sorted] { ++sorted; };
    struct Row { const char* why; Qt::SortOrder order; QStringList titles; int currentRow; };
    // The second sort starts from the result of the first: t5, t2, t1, t3, t4. The tied books
    // still stand as t1, t3, t4 there, so t4 ends third, at row 2.
    const Row rows[] = {
        {"ascending: equal authors keep the order they had", Qt::AscendingOrder, {"t5", "t2", "t1", "t3", "t4"}, 4},
        {"descending: still in the order they had", Qt::DescendingOrder, {"t1", "t3", "t4", "t2", "t5"}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const int before = sorted;
        list.sortByColumnValue(ListBooks::authors, r.order);
        ASSERT_TRUE(waitFor([&] { return sorted > before; }));
        EXPECT_EQ(column(ListBooks::title), r.titles);
        QList<ZNTViewableItemRef> selected = list.itemsSelected();
        // itemsSelected() follows the rows, which differ between the two sorts. Ordering both
        // lists by pointer compares them as sets.
        std::sort(selected.begin(), selected.end());
        QList<ZNTViewableItemRef> expected{books.at(1), books.at(3)};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
        EXPECT_EQ(list.selectedCount(), 2);
        EXPECT_EQ(list.currentIndex(), list.model()->index(r.currentRow, ListBooks::genre)) << "the current cell moves with t4";
    }
}

TEST_F(ListBooksTest, SortCarriesAnySelectionToItsBooksWithoutASelectionEvent)
{
    // Titles in reverse: a sort by title turns row r into row 5 - r.
    fill({{"f"}, {"e"}, {"d"}, {"c"}, {"b"}, {"a"}});
    // The two handlers are counted apart: the selection handler must stay silent while the same
    // books are selected, but the item handler may still report a move.
    int selectionEvents = 0;
    int changes = 0;
    list.selectionChangeHandler = [&selectionEvents] { ++selectionEvents; };
    list.changeItemHandler = [&changes](const ZNTViewableItemRef&) { ++changes; };
    bool done = false;
    list.sortFinishedHandler = [&done] { done = true; };
    struct Row { const char* why; QList<int> selected; int current; int changes; };
    // The last number is how often changeItemHandler must run. Rows 0, 2, 3, 5 mirror onto 5, 3,
    // 2, 0, so the lowest selected row is still 0 and nothing is reported, although another
    // selected book now stands there. A lone row 1 becomes row 4 and is reported once.
    const Row rows[] = {
        {"every row", {0, 1, 2, 3, 4, 5}, 2, 0},
        {"runs that split and join", {0, 2, 3, 5}, 3, 0},
        {"one row: the lowest selected row changes", {1}, 1, 1},
        {"none", {}, 4, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The titles were filled as f to a, so a descending sort restores row r to books.at(r),
        // which the selections below take for granted.
        list.sortByColumnValue(ListBooks::title, Qt::DescendingOrder);   // back to the filled order
        ASSERT_TRUE(waitFor([&] { return done; }));
        done = false;
        list.selectionModel()->clearSelection();
        list.selectionModel()->setCurrentIndex(list.model()->index(r.current, 0), QItemSelectionModel::NoUpdate);
        // The full selection goes through selectAll() first, which may be kept differently from
        // single rows; the loop below then selects rows that are already selected, and that must
        // change nothing.
        if (r.selected.size() == books.size())
            list.selectAll();
        for (const int row : r.selected)
            list.setSelected(row, true);
        // Cleared only after the preparation, whose sort and selection calls may run the handlers
        // themselves. What is counted from here on belongs to the one sort under test.
        selectionEvents = 0;
        changes = 0;
        list.sortByColumnValue(ListBooks::title, Qt::AscendingOrder);
        ASSERT_TRUE(waitFor([&] { return done; }));
        done = false;
        QList<ZNTViewableItemRef> expected;
        // The sort mirrors the rows, so the highest old row comes first. For the selection 0, 2,
        // 3, 5 the expected books are 5, 3, 2, 0.
        for (int row = int(books.size()) - 1; row >= 0; --row)
            if (r.selected.contains(row))
                expected.append(books.at(row));
        EXPECT_EQ(list.itemsSelected(), expected);
        EXPECT_EQ(list.selectedCount(), r.selected.size());
        EXPECT_EQ(list.currentIndex().row(), 5 - r.current);
        EXPECT_EQ(selectionEvents, 0) << "the same books stay selected";
        EXPECT_EQ(changes, r.changes);
    }
}

// After sorting to a, b, c, d the clicked "c" is at row 2, and a shift-click on row 3 selects c
// and d. Had the anchor stayed at row 0, all four books would be selected.
TEST_F(ListBooksTest, AfterASortShiftClickSelectsFromTheBookClickedBefore)
{
    fill({{"c"}, {"a"}, {"d"}, {"b"}});
    list.show();
    const auto click = [this](int row, Qt::KeyboardModifiers modifiers) {
        // The cell's place is looked up at the moment of the click, so the row number means the
        // row as it is sorted then.
        const QPoint at = list.visualRect(list.model()->index(row, ListBooks::genre)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, at);
    };
    click(0, Qt::NoModifier);                        // "c"
    bool done = false;
    list.sortFinishedHandler = [&done] { done = true; };
    list.sortByColumnValue(ListBooks::title, Qt::AscendingOrder);
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(list.anchorIndex(), 2);
    click(3, Qt::ShiftModifier);                     // "d"
    EXPECT_EQ(list.itemsSelected(), (QList<ZNTViewableItemRef>{books.at(0), books.at(2)}));
}

// Appending leaves row 1 where it is and selected. After removeAll() the selection has to be gone
// too, or a remembered row could reappear as selected once new books arrive.
TEST_F(ListBooksTest, AddingToAFilledListAppendsAndKeepsTheSelection)
{
    fill({{"a"}, {"b"}});
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const AppBookRef more = makeBook({"c"});
    list.addItem(QList<ZNTViewableItemRef>{more});
    EXPECT_EQ(column(ListBooks::title), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(list.itemsSelected(), QList<ZNTViewableItemRef>{books.at(1)});
    list.removeAll();
    list.addItem(QList<ZNTViewableItemRef>{more});
    EXPECT_EQ(column(ListBooks::title), QStringList{"c"});
    EXPECT_TRUE(list.itemsSelected().isEmpty());
}

TEST_F(ListBooksTest, NavigationAndKeys)
{
    // Gives the fixture's list its size but no books, so the navigation calls meet an empty list
    // and must answer null. The same empty list serves for the double-click at the end.
    fill({});
    EXPECT_TRUE(list.items().isEmpty());
    EXPECT_TRUE(list.itemsSelected().isEmpty());
    EXPECT_EQ(list.activeItem(), nullptr);
    EXPECT_EQ(list.nextItem(), nullptr);
    EXPECT_EQ(list.previousItem(), nullptr);
    EXPECT_EQ(list.firstItem(), nullptr);
    EXPECT_EQ(list.lastItem(), nullptr);
    EXPECT_FALSE(list.canGoNextItem());
    EXPECT_FALSE(list.canGoPreviousItem());

    QList<BookSpec> many;
    for (int i = 0; i < 60; ++i)
        many.append({QStringLiteral("Book %1").arg(i)});
    ListBooks filled;
    filled.resize(600, 300);
    filled.ensurePolished();
    QList<AppBookRef> kept;
    for (const BookSpec& spec : many)
        kept.append(makeBook(spec));
    filled.addItem(QList<ZNTViewableItemRef>(kept.cbegin(), kept.cend()));
    QList<ZNTViewableItemRef> changed;
    // Records each item reported as current, to show which navigation calls really moved and in
    // what order.
    filled.changeItemHandler = [&changed](const ZNTViewableItemRef& item) { changed.append(item); };
    // The order of these calls matters, because nextItem() and lastItem() move the current item as
    // well as returning it. With nothing current yet, there is no previous item and the next one
    // is the first book.
    EXPECT_TRUE(filled.canGoNextItem());
    EXPECT_EQ(filled.previousItem(), nullptr);
    EXPECT_EQ(filled.nextItem(), kept.at(0));
    EXPECT_EQ(filled.lastItem(), kept.at(59));
    EXPECT_TRUE(filled.viewport()->rect().intersects(filled.visualRect(filled.model()->index(59, 0))))
        << "scrolled into view";
    // Two entries only: previousItem() found nothing to go to and so reported nothing.
    EXPECT_EQ(changed, (QList<ZNTViewableItemRef>{kept.at(0), kept.at(59)}));

    // Returns to row 0 so the keys start from a known place: two presses of Down reach row 2, and
    // Shift with Down then extends the selection to rows 2 and 3.
    filled.firstItem();
    filled.setFocus();
    QTest::keyClick(&filled, Qt::Key_Down);
    QTest::keyClick(&filled, Qt::Key_Down);
    EXPECT_EQ(filled.activeItem(), kept.at(2));
    QTest::keyClick(&filled, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(filled.itemsSelected(), (QList<ZNTViewableItemRef>{kept.at(2), kept.at(3)}));
    QTest::keyClick(&filled, Qt::Key_End);
    EXPECT_EQ(filled.activeItem(), kept.at(59));

    // Starts as a real book, so that null afterwards can only come from the handler. The counter
    // shows that the handler ran at all.
    ZNTViewableItemRef doubled = kept.at(0);
    int doubles = 0;
    list.doubleClickHandler = [&](const ZNTViewableItemRef& item) {
        doubled = item;
        ++doubles;
    };
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 100));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(doubled, nullptr) << "no row selected: no item";
}

// ---- On a real library

namespace {

// Stores sixty books in a temporary library and lists them back as basic books, so the views have
// to fetch covers and fields through the readers. An assertion that fails in SetUp() keeps the
// test body from running.
class LibraryViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        library = std::make_shared<AppDatabase>();
        ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
        QList<AppBookRef> stored;
        for (int i = 0; i < kBooks; ++i) {
            // Titles count up while authors count down: Book 000 is by Author 60 and Book 059 by
            // Author 1. Sorting by author therefore reverses the books, which an untouched list
            // could not pass for.
            BookSpec spec{QStringLiteral("Book %1").arg(i, 3, 10, QLatin1Char('0')),
                          {QStringLiteral("Author %1").arg(kBooks - i)}};
            spec.series = i % 2 ? QStringLiteral("Cycle") : QString();
            spec.seriesIndex = i;
            // Every third book has no date, so Book 000 and Book 003 show none. The others fall
            // between 1950 and 1989: book 1 gets 50 + 1, which is 1951.
            spec.date = i % 3 ? QStringLiteral("19%1").arg(50 + i % 40) : QString();
            if (i == 3)
                spec.authors.append({QStringLiteral("Zed"), QStringLiteral("Amy")});
            // Every seventh book has a second format, so the library holds books with one format
            // and with two.
            if (i % 7 == 0)
                spec.formats = {QStringLiteral("epub"), QStringLiteral("pdf")};
            AppBookRef book = makeBook(spec);
            // The cover has to be set before updateBooks() below, which writes it to the library
            // along with the book.
            book->book()->setCover(coverBytes(i));
            stored.append(book);
        }
        ASSERT_EQ(library->updateBooks(stored).size(), kBooks);
        // The list read back replaces the books that were written. Tests find a book's number from
        // its label and do not take it from its index.
        books = library->listOfBooks(BookDetail::Basic);
        ASSERT_EQ(books.size(), kBooks);
        readers = std::make_unique<AppLibraryReaders>(FolderItem(folder.path()), 2);
    }
    // Every book on a shelf of the usual window's size, its covers from loader.
    void showAllBooks(ZNTShelfView& shelf, LibraryCoverLoader& loader) const
    {
        // The shelf is given a bare pointer, so the loader has to outlive it. The tests declare
        // the loader before the shelf, which destroys the shelf first.
        shelf.setItemSource(&loader);
        // At this size the shelf shows three rows of five covers, the 15 cells that the tests wait
        // for and index with cell / 5 and cell % 5.
        shelf.resize(1006, 697);
        shelf.ensurePolished();
        shelf.addItem(QList<ZNTViewableItemRef>(books.cbegin(), books.cend()));
    }
    // Returns -1 when no book has the title. Callers pass the result straight to books.at(), so
    // they must ask for a title that SetUp() stored.
    int indexOfTitle(const QString& title) const
    {
        for (int i = 0; i < books.size(); ++i)
            if (books.at(i)->label() == title)
                return i;
        return -1;
    }

    // Sixty books fill twelve shelf rows of five. The scroll test goes to row 9 and reads up to
    // index 9 * 5 + 14 = 59, so a smaller number would take it past the end.
    static constexpr int kBooks = 60;
    // Declared first and so destroyed last: the readers and the library are gone before the
    // temporary folder and its files are removed.
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> library;
    QList<AppBookRef> books;
    std::unique_ptr<AppLibraryReaders> readers;
};

} // namespace

TEST_F(LibraryViews, ShelfShowsEachBooksOwnCoverAfterScrolling)
{
    LibraryCoverLoader loader(readers.get());
    ZNTShelfView shelf;
    showAllBooks(shelf, loader);
    shelf.scrollView()->setValue(4);                 // books 20 to 34 in view
    // Painting is what makes the shelf ask for covers, so each check paints again. No pending
    // reads is not enough by itself, since that also holds before the first request; the 15 cached
    // cells show that the view is complete.
    const auto allLoaded = [&] {
        shelf.grab();
        return loader.pendingCount() == 0 && shelf.testOnlyCachedCells() == 15;
    };
    ASSERT_TRUE(waitFor(allLoaded));
    const QImage grab = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(grab, QStringLiteral("u2a-shelf-library"));
    for (int cell = 0; cell < 15; ++cell) {
        const int index = 20 + cell;
        // Skips the five characters of "Book " and reads the rest as a decimal number, so "017"
        // gives 17. The colour thus comes from the book itself and not from its place on the
        // shelf.
        const int n = books.at(index)->label().mid(5).toInt();   // "Book 017": its cover colour
        SCOPED_TRACE(index);
        const QRect rect = shelf.cellRect(cell / 5, cell % 5);
        EXPECT_TRUE(near(grab.pixelColor(rect.center()), coverColour(n)));
    }
    EXPECT_LE(loader.cachedBytes(), loader.cacheBudget());
    EXPECT_GT(loader.cachedCount(), 0);

    // Marking a book puts its ribbon on its cover: the cell is drawn anew.
    const int marked = 22;
    // With the shelf scrolled to book 20, book 22 is the third cell of the first visible row.
    const QRect rect = shelf.cellRect(0, 2);
    const QImage before = grab.copy(rect);
    // Counts the pixels in the right half of the cell that differ by more than 20 in some channel.
    // Only that half is scanned because the ribbon lies there, and the wide tolerance leaves out
    // small drawing differences.
    const auto changedPixels = [&before, &rect](const QImage& now) {
        const QImage cell = now.copy(rect);
        int changed = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = cell.width() / 2; x < cell.width(); ++x)
                changed += near(cell.pixelColor(x, y), before.pixelColor(x, y), 20) ? 0 : 1;
        return changed;
    };
    books.at(marked)->setFinished(true);
    // Changing the book does not by itself redraw a cached cell; the shelf has to be told which
    // index to draw anew.
    shelf.invalidateItem(marked);
    // More than 20 changed pixels are required, so a few stray differences cannot pass for a
    // ribbon. Until the new cell arrives, the wait keeps painting.
    ASSERT_TRUE(waitFor([&] {
        const QImage now = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return loader.pendingCount() == 0 && changedPixels(now) > 20;
    }));
    const QImage after = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(after, QStringLiteral("u2a-shelf-ribbon"));
    // Both points are the same spot. QRect::bottom() is top + height - 1, so ten pixels above it
    // is row height - 11 in the copied cell.
    EXPECT_TRUE(near(after.pixelColor(rect.left() + 10, rect.bottom() - 10), before.pixelColor(10, rect.height() - 11)))
        << "only the ribbon's corner changes";
    const int n = books.at(marked)->label().mid(5).toInt();
    EXPECT_TRUE(near(after.pixelColor(rect.center()), coverColour(n))) << "the cover stays";
}

// The covers are stored in their own shape: each cell shows its cover at
// that shape, centred, the room around it the shelf's. The books' covers are
// 2:3, the first book's square.
TEST_F(LibraryViews, ShelfShowsEachCoverInItsOwnShape)
{
    // Replaces one stored cover before the loader exists, so no older picture can be cached.
    // Colour 0 fits because the first listed book is "Book 000"; the loop below looks the colour
    // up by label.
    QImage square(200, 200, QImage::Format_RGB32);
    square.fill(coverColour(0));
    books.at(0)->book()->setCover(ZNTCoreLib::zntPictureEncoded(square, "PNG"));
    QList<AppBookRef> changed{books.at(0)};
    ASSERT_EQ(library->updateBooks(changed).size(), 1);
    LibraryCoverLoader loader(readers.get());
    ZNTShelfView shelf;
    showAllBooks(shelf, loader);
    const auto allLoaded = [&] {
        shelf.grab();
        // Only the first row of the shelf is measured, so five finished cells are enough.
        return loader.pendingCount() == 0 && shelf.testOnlyCachedCells() >= 5;
    };
    ASSERT_TRUE(waitFor(allLoaded));
    const QImage grab = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(grab, QStringLiteral("p5c-shelf-own-shapes"));
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        const QRect cell = shelf.cellRect(0, column);
        const int n = books.at(column)->label().mid(5).toInt();
        // Only the ratio matters here: 1:1 or 2:3 is fitted into the cell, and the result is moved
        // from the cell's own coordinates to those of the grab.
        const QSize shape = column == 0 ? QSize(1, 1) : QSize(2, 3);
        const QRect cover = ZNTCoreLib::zntRectInRect(QRect(QPoint(0, 0), shape), QRect(QPoint(0, 0), cell.size()))
                                .translated(cell.topLeft());
        // The cover's own pixels across its middle row and down its middle column.
        int wide = 0;
        // Counting the pixels of the cover's colour along one row measures its drawn width. A
        // stretched or cropped cover would give another count than the fitted rectangle; the
        // allowance of 2 is for softened edges.
        for (int x = cell.left(); x <= cell.right(); ++x)
            wide += near(grab.pixelColor(x, cover.center().y()), coverColour(n), 12) ? 1 : 0;
        int high = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            high += near(grab.pixelColor(cover.center().x(), y), coverColour(n), 12) ? 1 : 0;
        EXPECT_NEAR(wide, cover.width(), 2);
        EXPECT_NEAR(high, cover.height(), 2);
    }
    // The square's room above and below it is the shelf's.
    const QRect first = shelf.cellRect(0, 0);
    // Three pixels inside the cell's top and bottom edges must not have the cover's colour; a
    // square cover stretched to the full cell would reach them.
    EXPECT_FALSE(near(grab.pixelColor(first.center().x(), first.top() + 3), coverColour(0), 12));
    EXPECT_FALSE(near(grab.pixelColor(first.center().x(), first.bottom() - 3), coverColour(0), 12));
}

TEST_F(LibraryViews, ShelfShowsEachCoverAgainAfterTheCacheLetItGo)
{
    LibraryCoverLoader loader(readers.get());
    // The budget is counted in bytes: 20 * 128 * 1024 is 2,621,440. It must hold fewer covers than
    // the three separate views below use together, or nothing would be dropped.
    loader.setCacheBudget(20 * 128 * 1024);          // about 20 covers: scrolling on lets covers go
    ZNTShelfView shelf;
    showAllBooks(shelf, loader);
    // Down the shelf and back to its top, whose covers went meanwhile.
    for (const int firstRow : {0, 5, 9, 0}) {
        // The stops show books 0 to 14, 25 to 39 and 45 to 59, then 0 to 14 again. These are 45
        // different covers, so the return to the top has to load covers again.
        SCOPED_TRACE(firstRow);
        shelf.scrollView()->setValue(firstRow);
        ASSERT_TRUE(waitFor([&] {
            shelf.grab();
            return loader.pendingCount() == 0 && shelf.testOnlyCachedCells() == 15;
        }));
        const QImage grab = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int cell = 0; cell < 15; ++cell) {
            const int index = firstRow * 5 + cell;
            SCOPED_TRACE(index);
            const int n = books.at(index)->label().mid(5).toInt();
            EXPECT_TRUE(near(grab.pixelColor(shelf.cellRect(cell / 5, cell % 5).center()), coverColour(n)));
        }
        // Checked at each stop, so the limit must hold while covers come and go and not just at
        // the end.
        EXPECT_LE(loader.cachedBytes(), loader.cacheBudget());
    }
    // Without any release the cache would hold at least the 45 covers shown. Released covers are
    // freed later, so the count of those still waiting is polled until it reaches 0.
    EXPECT_LT(loader.cachedCount(), 30) << "covers went from the cache";
    EXPECT_TRUE(waitFor([&] { return loader.releasedCount() == 0; })) << "and were freed on the readers";
}

TEST_F(LibraryViews, ShelfDrawsCoverItemsAtOnceBesideStoredBooks)
{
    LibraryCoverLoader loader(readers.get());
    ZNTShelfView shelf;
    // Set up by hand and not through showAllBooks(), because this shelf mixes an item that carries
    // its own picture with a book whose cover must be read.
    shelf.setItemSource(&loader);
    shelf.resize(1006, 697);
    shelf.ensurePolished();
    QImage picture(120, 180, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    const auto cover = std::make_shared<AppBookCover>(picture, 0);
    shelf.addItem(QList<ZNTViewableItemRef>{cover, books.at(0)});
    ASSERT_EQ(shelf.count(), 2) << "a cover item is shelvable";
    // The first paint: the cover item is drawn, the stored book waits for its read.
    const QImage first = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(near(first.pixelColor(shelf.cellRect(0, 0).center()), QColor(200, 30, 30)));
    // Exactly one request is open: the stored book's. This has to be checked before the event loop
    // runs again, since results arrive through it and would bring the count back to 0.
    EXPECT_EQ(loader.pendingCount(), 1);
    ASSERT_TRUE(waitFor([&] {
        shelf.grab();
        return loader.pendingCount() == 0 && shelf.testOnlyCachedCells() == 2;
    }));
    const QImage grab = shelf.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int n = books.at(0)->label().mid(5).toInt();
    EXPECT_TRUE(near(grab.pixelColor(shelf.cellRect(0, 1).center()), coverColour(n)));
    EXPECT_EQ(loader.label(cover), cover->label());
    EXPECT_EQ(loader.label(books.at(0)), books.at(0)->label());
}

// Here the basic books do not supply all texts themselves: the list fetches fields through the
// readers when rows are painted, so texts can be checked only once those reads are done.
TEST_F(LibraryViews, ListReadsRowsFromTheLibraryAndSortsThem)
{
    ListBooks list;
    list.setLibraryReaders(readers.get());
    list.resize(900, 300);
    list.ensurePolished();
    list.addItem(QList<ZNTViewableItemRef>(books.cbegin(), books.cend()));
    list.grab();
    // Nothing is pending before the first request either, so the title of row 0 must have arrived
    // as well. The repeated grab asks for whatever is still wanted.
    ASSERT_TRUE(waitFor([&] {
        list.grab();
        return list.testOnlyPendingFields() == 0 && !list.cellText(0, ListBooks::title).isEmpty();
    }));
    EXPECT_EQ(list.cellText(0, ListBooks::title), QStringLiteral("Book 000"));
    EXPECT_EQ(list.cellText(1, ListBooks::collection), QStringLiteral("Cycle ( 0001 )"));
    EXPECT_EQ(list.cellText(0, ListBooks::published), QString());
    EXPECT_EQ(list.cellText(1, ListBooks::published), QStringLiteral("1951"));
    // The three names are out of alphabetical order, which shows that the list joins them in the
    // order given to the book.
    EXPECT_EQ(list.cellText(3, ListBooks::authors), QStringLiteral("Author 57;Zed;Amy")) << "in their order";
    EXPECT_EQ(list.cellText(0, ListBooks::addedDate), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_LE(list.testOnlyCachedFields(), ListBooks::kFieldCacheSize);
    const QImage grab = list.grab().toImage();
    saveScreenshot(grab, QStringLiteral("u2a-list-library"));

    // Rows never painted sort by their own values.
    bool done = false;
    list.sortFinishedHandler = [&done] { done = true; };
    // Only the top rows have been painted at this height, so the sort must obtain the authors of
    // the other rows for itself. The result depends on it: the book that comes first was at the
    // far end.
    list.sortByColumnValue(ListBooks::authors, Qt::AscendingOrder);
    ASSERT_TRUE(waitFor([&] { return done; }));
    // By the authors' sort forms ("1, Author" .. "60, Author"), numbers as
    // numbers: the book of "Author 1" is Book 059, of "Author 2" Book 058.
    EXPECT_EQ(list.items().first(), books.at(indexOfTitle(QStringLiteral("Book 059"))));
    EXPECT_EQ(list.items().at(1), books.at(indexOfTitle(QStringLiteral("Book 058"))));

    // A mark shows at once: the status comes from the row's own book.
    const ZNTViewableItemRef first = list.items().first();
    // The mark is set on the book object alone and not written to the library. The status text
    // turns empty because an icon is drawn now; without the mark it would be "--".
    std::static_pointer_cast<AppBook>(first)->setFavorite(true);
    list.refreshRow(0);
    EXPECT_EQ(list.cellText(0, ListBooks::status), QString());
}

TEST(ListBooksOnALibrary, SortsByTheAuthorsSortFormsInTheirOrder)
{
    QTemporaryDir folder;
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    QList<AppBookRef> stored;
    const QList<BookSpec> specs = {
        {"t0", {"smith", "Zed"}},
        {"t1", {"Smith, John"}},
        {"t2", {}},
        {"t3", {"SMITH", "adams"}},
        {"t4", {"Brown"}},
        {"t5", {"Smith", "zed"}},
    };
    for (const BookSpec& spec : specs)
        stored.append(makeBook(spec));
    ASSERT_EQ(library->updateBooks(stored).size(), specs.size());
    QList<AppBookRef> books = library->listOfBooks(BookDetail::Basic);
    // Puts the books in label order, so books.at(3) is "t3" whatever order the library listed them
    // in.
    std::sort(books.begin(), books.end(), [](const AppBookRef& a, const AppBookRef& b) { return a->label() < b->label(); });
    ASSERT_EQ(books.size(), specs.size());
    AppLibraryReaders readers(FolderItem(folder.path()), 1);

    ListBooks list;
    list.setLibraryReaders(&readers);
    list.resize(900, 300);
    list.ensurePolished();
    QList<ZNTViewableItemRef> items(books.cbegin(), books.cend());
    items.append(makeBook({"own", {"brown", "Adams"}}));   // not in the library: sorts by its own authors
    list.addItem(items);
    int sorted = 0;
    list.sortFinishedHandler = [&sorted] { ++sorted; };
    const auto titles = [&list] { return labelsOf(list); };
    // Waits for the sort it started and returns false on timeout. The count is taken first, so an
    // earlier sort cannot satisfy the wait.
    const auto sortBy = [&](int column, Qt::SortOrder order) {
        const int before = sorted;
        list.sortByColumnValue(column, order);
        return waitFor([&] { return sorted > before; });
    };

    struct Row { const char* why; Qt::SortOrder order; QStringList titles; };
    const Row rows[] = {
        // The first author's sort form decides ("Smith, John" is already
        // written family name first and sorts as it is, after the "Smith"
        // it begins with; a book not in the library sorts by the names),
        // then the next one's; no author first; letter case ignored; equal
        // authors keep their order.
        {"ascending", Qt::AscendingOrder, {"t2", "t4", "own", "t3", "t0", "t5", "t1"}},
        {"descending", Qt::DescendingOrder, {"t1", "t0", "t5", "t3", "own", "t4", "t2"}},
    };
    // "t0" and "t5" agree in both authors apart from letter case, so they keep their order in both
    // directions. "t3" comes before them because its second author, "adams", precedes "Zed".
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_TRUE(sortBy(ListBooks::authors, r.order));
        EXPECT_EQ(titles(), r.titles);
    }

    // The authors' positions give their order, not the order the links were written in.
    const qint64 t3 = books.at(3)->storedID();
    // Subtracting from 3 swaps two neighbouring positions: 1 becomes 2 and 2 becomes 1. "t3" then
    // begins with "adams" and moves ahead of "Brown". The list has sorted authors before, so it
    // must read the changed positions again.
    ASSERT_TRUE(library->connection().sqlite()->execute(
        QStringLiteral("UPDATE resource_contributor_link SET contributorIndexInList = 3 - contributorIndexInList"
                       " WHERE resourceID = ? AND role = 'aut'"),
        {t3}));
    ASSERT_TRUE(sortBy(ListBooks::authors, Qt::AscendingOrder));
    EXPECT_EQ(titles(), (QStringList{"t2", "t3", "t4", "own", "t0", "t5", "t1"}));

    // Other columns read the library's values too.
    ASSERT_TRUE(sortBy(ListBooks::title, Qt::DescendingOrder));
    EXPECT_EQ(titles(), (QStringList{"t5", "t4", "t3", "t2", "t1", "t0", "own"}));

    // Every order of the shared sort table is the order of the values read
    // by plain SQL, sorted stably as every list compares texts.
    const auto ids = [&list] {
        QList<qint64> stored;
        for (const ZNTViewableItemRef& item : list.items())
            stored.append(std::static_pointer_cast<AppBook>(item)->storedID());
        return stored;
    };
    // Read after the positions were swapped, so the reference texts agree with what the list now
    // reads from the library.
    QHash<qint64, QStringList> authorTexts = SameResults::libraryAuthorSortTexts(*library->connection().sqlite());
    QHash<qint64, QStringList> titleTexts = SameResults::libraryTitles(*library->connection().sqlite());
    authorTexts.insert(0, {"brown", "Adams"});       // the book not in the library
    titleTexts.insert(0, {"own"});
    for (const SameResults::SortRow& r : SameResults::sortRows()) {
        SCOPED_TRACE(r.why);
        // The order before the sort is part of the expected result: the reference sort starts from
        // it, so tied books must keep the places they had relative to each other.
        const QList<qint64> before = ids();
        ASSERT_TRUE(sortBy(r.byAuthors ? ListBooks::authors : ListBooks::title, r.order));
        EXPECT_EQ(ids(), SameResults::referenceSorted(before, r.byAuthors ? authorTexts : titleTexts, r.order));
    }
}

TEST(ListBooksOnALibrary, ATitleGoneOrMissingFromTheLibrarySortsAsNone)
{
    QTemporaryDir folder;
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    const QStringList titles = {"delta", "Alpha", "gone", "no title", "charlie", "Bravo"};
    QList<AppBookRef> stored;
    for (const QString& title : titles)
        stored.append(makeBook({title}));
    ASSERT_EQ(library->updateBooks(stored).size(), titles.size());
    QList<AppBookRef> books = library->listOfBooks(BookDetail::Basic);
    // Restores the order of titles, so that index 2 is "gone" and index 3 is "no title" in the
    // statements below.
    std::sort(books.begin(), books.end(), [&titles](const AppBookRef& a, const AppBookRef& b) {
        return titles.indexOf(a->label()) < titles.indexOf(b->label());
    });
    ASSERT_EQ(books.size(), titles.size());
    // Listed, then one book is deleted and another loses its title.
    ASSERT_TRUE(library->connection().sqlite()->execute(QStringLiteral("DELETE FROM resource WHERE id = ?"), {books.at(2)->storedID()}));
    // The books were listed before these changes, so they still carry their old labels. The labels
    // identify the rows, while the sort has to go by what the library now holds.
    ASSERT_TRUE(library->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET title = NULL WHERE id = ?"),
                                               {books.at(3)->storedID()}));
    AppLibraryReaders readers(FolderItem(folder.path()), 1);
    ListBooks list;
    list.setLibraryReaders(&readers);
    list.resize(900, 300);
    QList<ZNTViewableItemRef> items(books.cbegin(), books.cend());
    // Placed second, so the list starts as delta, "", Alpha, gone, no title, charlie, Bravo.
    items.insert(1, makeBook({"", {"Own"}}));        // not in the library, no title
    list.addItem(items);
    int sorted = 0;
    list.sortFinishedHandler = [&sorted] { ++sorted; };
    // The books without a title in the library (gone, NULL) and the one
    // without a title of its own rank together, first, in the order they had.
    struct Row { Qt::SortOrder order; QStringList labels; };
    // The three books without a usable title keep the order "", "gone", "no title" both ways; only
    // their place as a group changes, from the front to the end.
    const Row rows[] = {
        {Qt::AscendingOrder, {"", "gone", "no title", "Alpha", "Bravo", "charlie", "delta"}},
        {Qt::DescendingOrder, {"delta", "charlie", "Bravo", "Alpha", "", "gone", "no title"}},
    };
    for (const Row& r : rows) {
        const int before = sorted;
        list.sortByColumnValue(ListBooks::title, r.order);
        ASSERT_TRUE(waitFor([&] { return sorted > before; }));
        EXPECT_EQ(labelsOf(list), r.labels) << (r.order == Qt::AscendingOrder ? "ascending" : "descending");
    }
}

TEST(ListBooksOnALibrary, AuthorsSortByTheStoredSortFormElseByName)
{
    QTemporaryDir folder;
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    QList<AppBookRef> stored;
    const QStringList authors = {QStringLiteral("anna Ziegler"), QStringLiteral("Helena Marsh"),
                                 QStringLiteral("Kenji Watanabe"), QStringLiteral("Jürgen Fässler")};
    // The author's name goes into the title, so the sorted labels show directly whose book is
    // where.
    for (const QString& author : authors)
        stored.append(makeBook({author + QStringLiteral("'s book"), {author}}));
    ASSERT_EQ(library->updateBooks(stored).size(), authors.size());
    // A contributor row without a sort form sorts by its name.
    ASSERT_TRUE(library->connection().sqlite()->execute(QStringLiteral("UPDATE contributor SET sort = '' WHERE name = ?"),
                                               {QStringLiteral("Kenji Watanabe")}));
    AppLibraryReaders readers(FolderItem(folder.path()), 1);
    ListBooks list;
    list.setLibraryReaders(&readers);
    list.resize(900, 300);
    const QList<AppBookRef> books = library->listOfBooks(BookDetail::Basic);
    list.addItem(QList<ZNTViewableItemRef>(books.cbegin(), books.cend()));
    bool done = false;
    list.sortFinishedHandler = [&done] { done = true; };
    // With its sort form emptied, "Kenji Watanabe" sorts under K and comes before "Marsh, Helena";
    // under W it would follow her. "anna Ziegler" still sorts by family name, and her small letter
    // does not move her.
    list.sortByColumnValue(ListBooks::authors, Qt::AscendingOrder);
    ASSERT_TRUE(waitFor([&] { return done; }));
    // "Fässler, Jürgen", "Kenji Watanabe", "Marsh, Helena", "Ziegler, anna".
    EXPECT_EQ(labelsOf(list), (QStringList{QStringLiteral("Jürgen Fässler's book"), QStringLiteral("Kenji Watanabe's book"),
                                   QStringLiteral("Helena Marsh's book"), QStringLiteral("anna Ziegler's book")}));
}

// Library rows (basic books of the library) sort by the library's values,
// the others (a full book of it, new books, an item that is no book) by
// their own, the same whichever way the rows came: with the ids read where
// the books were made or without them, in batches of both kinds, with ids
// that do not fit, with a null item, while a sort runs, or sorted once
// before the list knew its library.
TEST(ListBooksOnALibrary, RowsSortTheSameWhicheverWayTheyCame)
{
    QTemporaryDir folder;
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    const QList<BookSpec> specs = {{"b1", {"Zed Adams"}}, {"b2", {"Amy Young"}}, {"b3", {"Bob Miller"}},
                                   {"f4", {"Zara Brook"}}};
    QList<AppBookRef> stored;
    for (const BookSpec& spec : specs)
        stored.append(makeBook(spec));
    ASSERT_EQ(library->updateBooks(stored).size(), specs.size());
    // Keyed by the label read before the titles are changed below, so "b2" keeps naming the same
    // book after the library calls it "b1".
    QHash<QString, AppBookRef> basic;
    for (const AppBookRef& book : library->listOfBooks(BookDetail::Basic))
        basic.insert(book->label(), book);
    ASSERT_EQ(basic.size(), specs.size());
    // Reads f4 again as a full book. It is in the library and has a stored id, but its row must
    // sort by its own values, as the ids checked below show.
    const QList<AppBookRef> full = library->bookByIDs({basic.value("f4")->storedID()});
    ASSERT_EQ(full.size(), 1);
    ASSERT_FALSE(full.first()->isBasic());
    // The library's titles now differ from what the books read before hold:
    // "b2" ties with "b1", "b3" comes first, and the full book answers its own.
    for (const auto& [label, title] : {std::pair{"b2", "b1"}, {"b3", "a0"}, {"f4", "zz"}}) {
        ASSERT_TRUE(library->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET title = ? WHERE id = ?"),
                                                   {QString::fromLatin1(title), basic.value(label)->storedID()}));
    }
    // The cover item stands for a row that is no book. It has no authors and no title here, so it
    // ranks first in both place tables and shows up as an empty label.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QList<ZNTViewableItemRef> items = {basic.value("b1"), basic.value("b2"), basic.value("b3"), full.first(),
                                             makeBook({"n5", {"Dan Xavier"}}), makeBook({"n6", {"Dan Xavier"}}),
                                             std::make_shared<AppBookCover>(picture, 0)};
    // Each item's id as the list task reads it (0: not a book).
    const auto idsOf = [](const QList<ZNTViewableItemRef>& rows) {
        std::vector<qint64> ids;
        for (const ZNTViewableItemRef& item : rows) {
            const auto* book = dynamic_cast<const AppBook*>(item.get());
            ids.push_back(book ? BookListIDs::of(*book) : 0);
        }
        return ids;
    };
    // Only the three basic books yield an id. The full book gives 0 although it is stored, and so
    // do the new books and the cover.
    EXPECT_EQ(idsOf(items), (std::vector<qint64>{basic.value("b1")->storedID(), basic.value("b2")->storedID(),
                                                 basic.value("b3")->storedID(), 0, 0, 0, 0}));
    // Each row's place by authors (sort forms "Adams, Zed", "Miller, Bob",
    // "Young, Amy"; the others by their names) and by titles ("b2" ties with
    // "b1" in the library, "b3" is "a0"; the full book keeps its own).
    const QHash<QString, int> authorPlace = {{"", 0}, {"b1", 1}, {"n5", 2}, {"n6", 2}, {"b3", 3}, {"b2", 4}, {"f4", 5}};
    // "f4" stands fourth by its own title; the library's "zz" would put it last. The same number
    // for "b1" and "b2" marks the tie that their common library title creates.
    const QHash<QString, int> titlePlace = {{"", 0}, {"b3", 1}, {"b1", 2}, {"b2", 2}, {"f4", 3}, {"n5", 4}, {"n6", 5}};
    // Equal places keep the order the rows had, in either direction.
    const auto sortedFrom = [](QStringList rows, const QHash<QString, int>& place, Qt::SortOrder order) {
        // Descending flips the comparison and does not reverse the result, because a reversal
        // would also turn round the rows with equal places.
        std::stable_sort(rows.begin(), rows.end(), [&](const QString& a, const QString& b) {
            return order == Qt::AscendingOrder ? place.value(a) < place.value(b) : place.value(a) > place.value(b);
        });
        return rows;
    };
    // Hides the function of the same name above, whose unchecked cast would be wrong for the cover
    // item; here an item that is no book gives an empty label.
    const auto labelsOf = [](const QList<ZNTViewableItemRef>& rows) {
        QStringList texts;
        for (const ZNTViewableItemRef& item : rows) {
            const auto* book = dynamic_cast<const AppBook*>(item.get());
            texts.append(book ? book->label() : QString());
        }
        return texts;
    };
    const auto labels = [&labelsOf](const ListBooks& list) { return labelsOf(list.items()); };

    enum class Ids { none, given, oneTooMany };
    struct Way {
        const char* why;
        // 7 is the number of items, so it means that there is no second batch and the setting for
        // second has no effect.
        qsizetype firstBatch;                        // rows in the first batch, the rest in a second
        Ids first;
        Ids second;
        bool secondWhileSorting = false;
        bool readersAfterASort = false;
    };
    const Way ways[] = {
        {"one batch without ids", 7, Ids::none, Ids::none},
        {"one batch with ids", 7, Ids::given, Ids::none},
        {"ids, then rows without", 3, Ids::given, Ids::none},
        {"rows without ids, then with", 4, Ids::none, Ids::given},
        {"ids that do not fit are not used", 7, Ids::oneTooMany, Ids::none},
        {"rows with ids come while a sort runs", 2, Ids::given, Ids::given, true},
        {"sorted by their own values before the library was known", 7, Ids::given, Ids::none, false, true},
    };
    AppLibraryReaders readers(FolderItem(folder.path()), 1);
    // Each way gets a new list, so cached values, ids and sort order from one way cannot help the
    // next. The readers are shared.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.why);
        ListBooks list;
        if (!way.readersAfterASort)
            list.setLibraryReaders(&readers);
        list.resize(900, 300);
        int sorted = 0;
        list.sortFinishedHandler = [&sorted] { ++sorted; };
        const auto sortBy = [&](int column, Qt::SortOrder order) {
            const int before = sorted;
            list.sortByColumnValue(column, order);
            return waitFor([&] { return sorted > before; });
        };
        const auto add = [&](qsizetype from, qsizetype end, Ids ids) {
            QList<ZNTViewableItemRef> batch = items.mid(from, end - from);
            std::vector<qint64> given = idsOf(batch);
            // The null item sits at index 1 with the recognisable id 99. The list has to drop both
            // together: if it dropped only the item, the ids after it would belong to the wrong
            // rows.
            if (from == 0) {                         // a null item, left out with its id
                batch.insert(1, nullptr);
                given.insert(given.begin() + 1, 99);
            }
            // One id too many at the front shifts all the others by one. The list must ignore the
            // ids when the counts differ, or it would read one book's values for another.
            if (ids == Ids::oneTooMany)
                given.insert(given.begin(), 0);
            if (ids == Ids::none)
                list.addItem(batch);
            else
                list.addItem(batch, given);
        };
        add(0, way.firstBatch, way.first);
        if (way.secondWhileSorting) {
            // A finished sort by title comes first, giving the list an applied order to fall back
            // on when the next sort is disturbed by new rows.
            ASSERT_TRUE(sortBy(ListBooks::title, Qt::AscendingOrder));
            const QStringList before = labels(list);
            list.sortByColumnValue(ListBooks::authors, Qt::DescendingOrder);
            // Added with no wait in between, while the sort by authors is still running, so that
            // sort no longer covers all the rows.
            add(way.firstBatch, items.size(), way.second);
            // The rows come back in the order last applied, now with every row.
            ASSERT_TRUE(waitFor([&] { return !list.isSorting() && list.header()->isSortIndicatorShown(); }));
            // The expected order is by title ascending, not by the authors sort that was
            // interrupted. New rows count as standing after the old ones, which decides ties.
            EXPECT_EQ(labels(list), sortedFrom(before + labelsOf(items.mid(way.firstBatch)), titlePlace, Qt::AscendingOrder));
        } else if (way.firstBatch < items.size()) {
            add(way.firstBatch, items.size(), way.second);
        }
        // Seven rows and not eight: the null item must have been left out, whichever call brought
        // it.
        ASSERT_EQ(list.count(), items.size());
        if (way.readersAfterASort) {
            // Without readers the three basic books and the cover have no authors and tie at the
            // front in the order they were added; the new books and the full one follow by name.
            // The sorts below must not reuse these values once the readers are set.
            ASSERT_TRUE(sortBy(ListBooks::authors, Qt::AscendingOrder));
            // A basic book holds no authors of its own.
            EXPECT_EQ(labels(list), (QStringList{"b1", "b2", "b3", "", "n5", "n6", "f4"})) << "by their own values";
            list.setLibraryReaders(&readers);
        }
        for (const int column : {ListBooks::authors, ListBooks::title}) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                // Taken anew for each sort, because every result is the starting order of the next
                // and ties depend on it.
                const QStringList before = labels(list);
                ASSERT_TRUE(sortBy(column, order));
                EXPECT_EQ(labels(list), sortedFrom(before, column == ListBooks::authors ? authorPlace : titlePlace, order))
                    << "column " << column << (order == Qt::AscendingOrder ? " up" : " down");
            }
        }
    }
}
