// The book list's rows held as ids: books made for the rows in view and for
// a command's rows, kept in step with changes and removals, sorted by a
// column in the very order the book list sorts the same books, and the
// views that show them painting again only what came.
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/BookListIDs.h"
#include "library/LibraryBookLists.h"
#include "model/book/AppBook.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/LibraryCoverLoader.h"
#include "ui/library/ListBooks.h"
#include "support/TestSupport.h"

#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {

// What a widget paints from now on, and what the screen shows of it.
class PaintedRegions : public QObject {
public:
    explicit PaintedRegions(QWidget* widget) : mWidget(widget) { widget->installEventFilter(this); }
    QRegion painted;
    QList<QRegion> paints;                           // each paint's
    // Waits until no paint came for a while (a view may paint a few rows
    // a paint).
    void settle()
    {
        qsizetype seen = -1;
        for (int round = 0; round < 100 && seen != paints.size(); ++round) {
            seen = paints.size();
            QTest::qWait(40);
        }
    }
    void forget()
    {
        painted = QRegion();
        paints.clear();
    }
    // The widget on the screen (what its updates painted) is the widget
    // drawn anew: no part of it was left as it was.
    bool screenIsUpToDate() const
    {
        QCoreApplication::processEvents();
        const QPoint at = mWidget->mapTo(mWidget->window(), QPoint(0, 0));
        const QImage shown = mWidget->screen()
                                 ->grabWindow(mWidget->window()->winId(), at.x(), at.y(), mWidget->width(), mWidget->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        return shown == mWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mWidget && event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            paints.append(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }

private:
    QWidget* mWidget;
};

// A view was painted with some of its items still to come (waiting: where
// they are): as they come, it paints only there, and the screen shows them.
void expectPaintsOnlyWhatCame(PaintedRegions& paints, const QRegion& waiting, const std::function<bool()>& shown)
{
    ASSERT_FALSE(waiting.isEmpty());
    paints.forget();
    ASSERT_TRUE(QTest::qWaitFor(shown, 10000));
    paints.settle();
    EXPECT_FALSE(paints.painted.isEmpty());
    EXPECT_TRUE((paints.painted - waiting).isEmpty()) << "only what came";
    EXPECT_TRUE(paints.screenIsUpToDate());
}

QList<qint64> storedIDsOf(const QList<AppBookRef>& books)
{
    QList<qint64> ids;
    for (const AppBookRef& book : books)
        ids.append(book ? book->storedID() : -1);
    return ids;
}

class BookIDList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        library = std::make_shared<AppDatabase>();
        ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
        QList<AppBookRef> stored;
        for (int i = 0; i < kBooks; ++i) {
            auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
            // Titles out of id order, some equal, so that orders show.
            record->setTitle(QStringLiteral("Book %1").arg((i * 37) % 101));
            record->setAuthors({QStringLiteral("Author %1").arg(i % 13)});
            record->setCategory(i % 4 ? QStringLiteral("Genre %1").arg(i % 5) : QString());
            if (i % 3 == 0) {
                record->setOwnerCollection(QStringLiteral("Cycle %1").arg(i % 2));
                record->setIndexInOwnerCollection(i % 7);
            }
            record->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(i % 5 ? QStringLiteral("19%1").arg(50 + i % 40) : QString()));
            auto book = std::make_shared<AppBook>(record);
            book->setStatus(i % 6);
            stored.append(book);
        }
        ASSERT_EQ(library->updateBooks(stored).size(), kBooks);
        readers = std::make_unique<AppLibraryReaders>(FolderItem(folder.path()), 2);
        rows = std::make_unique<LibraryBookIDList>(readers.get(), library);
        rows->setIDs(LibraryBookLists(*library).listOfBookIDs());
        ASSERT_EQ(rows->count(), kBooks);
        rows->rowsArrivedHandler = [this] { ++arrivals; };
    }
    // Shows the rows and waits until each has its book.
    void showAndWait(qint64 first, qint64 last)
    {
        rows->showRows(first, last);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (qint64 row = first; row <= last; ++row)
                if (!rows->bookAt(row))
                    return false;
            return true;
        }, 10000));
    }
    QList<AppBookRef> booksOf(const QList<qint64>& asked)
    {
        std::optional<QList<AppBookRef>> answer;
        int answers = 0;
        rows->booksOfRows(asked, [&](const QList<AppBookRef>& books) {
            answer = books;
            ++answers;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        deliverQueued();                             // a second answer would be queued behind the first
        EXPECT_EQ(answers, 1);
        return answer.value_or(QList<AppBookRef>());
    }

    static constexpr int kBooks = 300;
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> library;
    std::unique_ptr<AppLibraryReaders> readers;
    std::unique_ptr<LibraryBookIDList> rows;
    int arrivals = 0;
};

TEST_F(BookIDList, RowsInViewAreMadeAndScrollingFarMakesTheNew)
{
    const QList<AppBookRef> whole = library->listOfBooks(BookDetail::Basic);
    ASSERT_EQ(whole.size(), kBooks);
    EXPECT_EQ(QList<qint64>(rows->ids().cbegin(), rows->ids().cend()), storedIDsOf(whole));
    const struct { const char* why; qint64 first; qint64 last; } views[] = {
        {"the first screenful", 0, 19},
        {"far down", 250, 269},
        {"the end, asked past it", 290, 320},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.why);
        const int before = arrivals;
        const qint64 last = std::min<qint64>(v.last, kBooks - 1);
        EXPECT_FALSE(rows->bookAt(v.first));
        showAndWait(v.first, last);
        EXPECT_GT(arrivals, before);
        for (qint64 row = v.first; row <= last; ++row) {
            const AppBookRef book = rows->bookAt(row);
            EXPECT_EQ(book->storedID(), rows->idAt(row));
            EXPECT_TRUE(book->isBasic());
            EXPECT_EQ(book->label(), whole.at(row)->label());
            EXPECT_EQ(book->status(), whole.at(row)->status());
        }
        // The rows between are not made.
        EXPECT_FALSE(rows->bookAt(v.first - 100));
    }
    EXPECT_EQ(rows->testOnlyCachedBooks(), 20 + 20 + 10);
    EXPECT_FALSE(rows->bookAt(kBooks));
    EXPECT_EQ(rows->idAt(-1), 0);
}

TEST_F(BookIDList, ChangedAndRemovedBooksUpdateTheirRows)
{
    showAndWait(0, 9);
    const qint64 changed = rows->idAt(4);
    const qint64 gone = rows->idAt(2);
    const qint64 after = rows->idAt(3);
    AppBookRef full = library->bookByID(changed);
    ASSERT_TRUE(full);
    full->book()->setTitle(QStringLiteral("Renamed"));
    ASSERT_TRUE(library->updateBooks(full));
    EXPECT_NE(rows->bookAt(4)->label(), QStringLiteral("Renamed"));
    rows->bookChanged(changed);
    EXPECT_FALSE(rows->bookAt(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->bookAt(4) != nullptr; }, 10000));
    EXPECT_EQ(rows->bookAt(4)->label(), QStringLiteral("Renamed"));
    EXPECT_EQ(rows->bookAt(4)->storedID(), changed);

    rows->removeIDs({gone});
    EXPECT_EQ(rows->count(), kBooks - 1);
    EXPECT_EQ(rows->rowOf(gone), -1);
    EXPECT_EQ(rows->idAt(2), after);
    EXPECT_EQ(rows->bookAt(2)->storedID(), after);
    EXPECT_EQ(rows->bookAt(3)->label(), QStringLiteral("Renamed"));
}

TEST_F(BookIDList, ACommandGetsExactlyTheBooksOfItsRows)
{
    showAndWait(0, 9);
    // A row whose book was deleted after the ids were read gives none.
    const qint64 deleted = rows->idAt(150);
    ASSERT_TRUE(library->connection().sqlite()->execute(QStringLiteral("DELETE FROM resource WHERE id = ?"), {deleted}));
    struct Row { const char* why; QList<qint64> rows; QList<qint64> expected; };
    const auto ids = [this](std::initializer_list<qint64> at) {
        QList<qint64> list;
        for (const qint64 row : at)
            list.append(rows->idAt(row));
        return list;
    };
    const Row table[] = {
        {"rows in view", {1, 3, 5}, ids({1, 3, 5})},
        {"rows never shown, in the order asked", {200, 120, 299}, ids({200, 120, 299})},
        {"both kinds mixed", {120, 2, 201, 7}, ids({120, 2, 201, 7})},
        {"rows outside the list", {-1, 4, kBooks}, ids({4})},
        {"a deleted book's row", {149, 150, 151}, ids({149, 151})},
        {"none", {}, {}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.why);
        const QList<AppBookRef> books = booksOf(r.rows);
        EXPECT_EQ(storedIDsOf(books), r.expected);
        for (const AppBookRef& book : books)
            EXPECT_TRUE(book->isBasic());
    }
    // The books of rows in view are those the rows show.
    EXPECT_EQ(booksOf({3}).value(0).get(), rows->bookAt(3).get());
}

// Every column, both ways: the ids in the order the book list gives the
// same books, sorted from the same order.
TEST_F(BookIDList, SortOrdersAreTheBookListsOrders)
{
    const QList<AppBookRef> whole = library->listOfBooks(BookDetail::Basic);
    const std::vector<qint64> start = rows->ids();
    ListBooks list;
    list.setLibraryReaders(readers.get());
    list.resize(900, 300);
    int listSorted = 0;
    list.sortFinishedHandler = [&listSorted] { ++listSorted; };
    for (int column = 0; column < ListBooks::columnCount; ++column) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (order == Qt::AscendingOrder ? " up" : " down"));
            list.removeAll();
            list.addItem(QList<ZNTViewableItemRef>(whole.cbegin(), whole.cend()), BookListIDs::of(whole));
            const int before = listSorted;
            list.sortByColumnValue(column, order);
            ASSERT_TRUE(QTest::qWaitFor([&] { return listSorted > before; }, 10000));
            QList<qint64> expected;
            for (const ZNTViewableItemRef& item : list.items())
                expected.append(std::static_pointer_cast<AppBook>(item)->storedID());

            rows->setIDs(start);
            std::optional<bool> sorted;
            rows->sortByColumn(column, order, [&sorted](bool done) { sorted = done; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return sorted.has_value(); }, 10000));
            EXPECT_TRUE(*sorted);
            EXPECT_EQ(QList<qint64>(rows->ids().cbegin(), rows->ids().cend()), expected);
        }
    }
    // A sort overtaken by a change of the rows puts nothing in place.
    const std::vector<qint64> rest(start.cbegin() + 1, start.cend());
    struct Change {
        const char* why;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"rows removed", [&] { rows->removeIDs({start.front()}); }},
        {"rows set", [&] { rows->setIDs(rest); }},
        {"rows copied into the storage held", [&] { rows->copyIDs(rest); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.why);
        rows->setIDs(start);
        std::optional<bool> sorted;
        rows->sortByColumn(ListBooks::title, Qt::DescendingOrder, [&sorted](bool done) { sorted = done; });
        c.make();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sorted.has_value(); }, 10000));
        EXPECT_FALSE(*sorted);
        EXPECT_EQ(rows->ids(), rest);
    }
}

// The list shows rows of ids: when books and their fields come in, only the
// rows they change are painted again, and the screen then shows them.
TEST_F(BookIDList, TheListPaintsAgainOnlyTheRowsWhoseBooksCame)
{
    QWidget window;
    window.resize(700, 300);
    auto* list = new ListBooks(&window);
    list->setGeometry(0, 0, 700, 300);
    list->setLibraryReaders(readers.get());
    rows->rowsArrivedHandler = [list] { list->rowsArrived(); };
    list->setRows(rows.get());
    PaintedRegions paints(list->viewport());
    window.show();
    const auto inView = [list] {
        const qint64 last = list->rowAt(list->viewport()->height() - 1);
        return std::pair<qint64, qint64>(list->rowAt(0), last < 0 ? list->count() - 1 : last);
    };
    const auto shown = [&] {
        const auto [first, last] = inView();
        for (qint64 row = first; row <= last; ++row)
            if (!rows->bookAt(row) || list->cellText(row, ListBooks::title).isEmpty())
                return false;
        return true;
    };
    const auto rowRect = [list](qint64 row) {
        return QRect(0, list->rowViewportPosition(int(row)), list->viewport()->width(), list->rowHeight(int(row)));
    };
    ASSERT_TRUE(QTest::qWaitFor(shown, 10000));
    paints.settle();

    // Scrolled down by two rows, painted at once: the rows that came into
    // view have no book yet.
    list->verticalScrollBar()->setValue(2);
    list->viewport()->repaint();
    QRegion waiting;
    for (qint64 row = inView().first; row <= inView().second; ++row)
        if (!rows->bookAt(row))
            waiting += rowRect(row);
    expectPaintsOnlyWhatCame(paints, waiting, shown);

    // Far down, painted at once: a page of rows came, painted a few rows a
    // paint (a page laid out at once holds the interface for a frame).
    list->verticalScrollBar()->setValue(200);
    list->viewport()->repaint();
    paints.forget();
    ASSERT_TRUE(QTest::qWaitFor(shown, 10000));
    paints.settle();
    const qint64 fewRows = qint64(8) * list->rowHeight(int(inView().first)) * list->viewport()->width();
    EXPECT_GE(paints.paints.size(), 2);
    for (const QRegion& paint : std::as_const(paints.paints)) {
        qint64 area = 0;
        for (const QRect& part : paint)
            area += qint64(part.width()) * part.height();
        EXPECT_LE(area, fewRows) << "a few rows a paint";
    }
    EXPECT_TRUE(paints.screenIsUpToDate());

    // A book in view changed, as the window handles it: its row is read
    // and painted again, and only that row.
    const qint64 row = inView().first + 3;
    const qint64 id = rows->idAt(row);
    AppBookRef full = library->bookByID(id);
    ASSERT_TRUE(full);
    full->book()->setTitle(QStringLiteral("Renamed"));
    full->setStatus(AppBook::Favorite);
    ASSERT_TRUE(library->updateBooks(full));
    paints.forget();
    list->refreshRow(row);
    rows->bookChanged(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->cellText(row, ListBooks::title) == QStringLiteral("Renamed"); },
                                10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->bookAt(row) && rows->bookAt(row)->favorite(); }, 10000));
    paints.settle();
    // (The view's own repaint of a changed row takes a pixel of the next.)
    EXPECT_TRUE((paints.painted - rowRect(row).adjusted(0, 0, 0, 1)).isEmpty()) << "only the changed row";
    EXPECT_TRUE(paints.screenIsUpToDate());
}

// The shelf shows rows of ids: when their books come in, only the cells
// they change are drawn again (their covers then come), and the screen then
// shows them.
TEST_F(BookIDList, TheShelfDrawsAgainOnlyTheCellsWhoseBooksCame)
{
    QWidget window;
    window.resize(700, 500);
    LibraryCoverLoader covers(readers.get());
    auto* shelf = new ZNTShelfView(&window);
    shelf->setGeometry(0, 0, 700, 500);
    shelf->setItemSource(&covers);
    rows->rowsArrivedHandler = [shelf] { shelf->rowsArrived(); };
    shelf->setRows(rows.get());
    PaintedRegions paints(shelf);
    window.show();
    const auto cells = [shelf] { return qint64(shelf->p_cellsRows()) * shelf->p_cellsColumns(); };
    const auto shown = [&] {
        const qint64 first = shelf->firstVisibleIndex();
        for (qint64 index = first; index < first + cells(); ++index)
            if (!rows->bookAt(index))
                return false;
        return covers.pendingCount() == 0 && shelf->testOnlyCachedCells() == cells();
    };
    const auto cellOf = [shelf](qint64 index) {
        const qint64 offset = index - shelf->firstVisibleIndex();
        return shelf->cellRect(int(offset / shelf->p_cellsColumns()), int(offset % shelf->p_cellsColumns()));
    };
    ASSERT_TRUE(QTest::qWaitFor(shown, 10000));
    paints.settle();
    ASSERT_GT(cells(), 0);

    // One row down, drawn at once: the cells of the row that came into
    // view have no book yet.
    shelf->scrollView()->setValue(1);
    shelf->repaint();
    QRegion waiting;
    for (qint64 index = shelf->firstVisibleIndex(); index < shelf->firstVisibleIndex() + cells(); ++index)
        if (!rows->bookAt(index))
            waiting += cellOf(index);
    expectPaintsOnlyWhatCame(paints, waiting, shown);

    // A book in view changed, as the window handles it: its cell is drawn
    // again with its new cover (the ribbon of its mark), and only that cell.
    const qint64 index = shelf->firstVisibleIndex() + 1;
    const qint64 id = rows->idAt(index);
    AppBookRef full = library->bookByID(id);
    ASSERT_TRUE(full);
    const qint64 marked = full->status() == AppBook::Favorite ? AppBook::Wished : AppBook::Favorite;
    full->setStatus(marked);
    ASSERT_TRUE(library->updateBooks(full));
    paints.forget();
    shelf->invalidateItem(index);
    rows->bookChanged(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->bookAt(index) && rows->bookAt(index)->status() == marked; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(shown, 10000));
    paints.settle();
    EXPECT_TRUE((paints.painted - cellOf(index)).isEmpty()) << "only the changed cell";
    EXPECT_TRUE(paints.screenIsUpToDate());
}

TEST(BookIDListWithoutReaders, ReadsNothing)
{
    LibraryBookIDList rows(nullptr, {});
    rows.setIDs({3, 1, 2});
    rows.showRows(0, 2);
    deliverQueued();
    EXPECT_FALSE(rows.bookAt(0));
    std::optional<QList<AppBookRef>> books;
    rows.booksOfRows({0, 1}, [&books](const QList<AppBookRef>& b) { books = b; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return books.has_value(); }, 1000));
    EXPECT_TRUE(books->isEmpty());
    std::optional<bool> sorted;
    rows.sortByColumn(ListBooks::title, Qt::AscendingOrder, [&sorted](bool done) { sorted = done; });
    EXPECT_EQ(sorted, std::optional<bool>(false));
    EXPECT_EQ(rows.ids(), (std::vector<qint64>{3, 1, 2}));
}

} // namespace
