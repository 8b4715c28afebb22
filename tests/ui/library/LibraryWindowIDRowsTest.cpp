// The library window on a long list: the whole library answered as ids,
// the books made only for the rows in view and for the rows a command asks.
#include "LibraryWindowSupport.h"

#include "core/Pair.h"
#include "library/AppDatabaseTask.h"
#include "library/LibraryStatistics.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/ListBooks.h"

#include <QScrollBar>

namespace {

// More books than the task answers as books, few enough for a quick test.
constexpr int kBooks = 2500;

QString titleOf(int i)
{
    return QStringLiteral("Book %1").arg(i, 4, 10, QLatin1Char('0'));
}

class LibraryWindowIDRowsTest : public LibraryWindowFixture {
protected:
    void SetUp() override
    {
        LibraryWindowFixture::SetUp();
        folder = root.path() + QStringLiteral("/Long");
        AppDatabase library;
        connectNamedLibrary(library, folder, QStringLiteral("Long"));
        QList<AppBookRef> books;
        // Stored out of their order: the rows come by title.
        for (int i = kBooks - 1; i >= 0; --i)
            books << memoryBook(titleOf(i));
        ASSERT_EQ(library.updateBooks(books).size(), kBooks);
    }
    void TearDown() override
    {
        deleteWindows();
        MenuCommands::testOnlySetFrontWindow(nullptr);
        LibraryWindowFixture::TearDown();
    }

    LibraryViewerWind* open()
    {
        auto* window = new LibraryViewerWind(FolderItem(folder), QString());
        windows.append(window);
        EXPECT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return showsRows(window); }));
        MenuCommands::testOnlySetFrontWindow(window);
        return window;
    }
    // The whole library in front, as ids, with the first row's book made.
    static bool showsRows(LibraryViewerWind* window)
    {
        ZNTViewableItemCollector* view = window->currentBooksContainer();
        LibraryBookIDList* rows = window->bookRows();
        return view && rows && !window->sideBar()->filling() && window->databaseTask()->activeTask() == 0
               && view->rows() == rows && rows->count() == kBooks && rows->bookAt(0) != nullptr;
    }
    // The rows whose books are made, first to last.
    static QList<qint64> rowsMade(LibraryBookIDList* rows)
    {
        QList<qint64> made;
        for (qint64 row = 0; row < rows->count(); ++row)
            if (rows->bookAt(row))
                made << row;
        return made;
    }
    static QString titleAt(LibraryBookIDList* rows, qint64 row)
    {
        const AppBookRef book = rows->bookAt(row);
        return book && book->book() ? book->book()->title() : QString();
    }
    // The rows the view in front shows now, first and last.
    static QPair<qint64, qint64> rowsInView(LibraryViewerWind* window)
    {
        if (window->currentBooksContainer() == window->controls().LibraryTeque) {
            ZNTShelfView* shelf = window->controls().LibraryTeque;
            const qint64 first = shelf->firstVisibleIndex();
            return {first, std::min<qint64>(kBooks - 1, first + qint64(shelf->p_cellsRows()) * shelf->p_cellsColumns() - 1)};
        }
        ListBooks* list = window->controls().ListResources;
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        const QModelIndex bottom = list->indexAt(QPoint(1, list->viewport()->height() - 2));
        return {top.row(), bottom.isValid() ? bottom.row() : kBooks - 1};
    }

    // The Favorite entry of the marks menu of clicked.
    static MenuItemRef favouriteEntry(LibraryViewerWind* window, const AppBookRef& clicked)
    {
        const MenuItemRef marks = window->bookActions().marksMenu(clicked);
        for (const MenuItemRef& entry : marks->children())
            if (!entry->isSeparator() && entry->tag.value<Pair>().right.toLongLong() == AppBook::Favorite)
                return entry;
        return {};
    }

    QString folder;
};

TEST_F(LibraryWindowIDRowsTest, OnlyTheRowsInViewGetBooksAndScrollingFarMakesTheNewOnes)
{
    LibraryViewerWind* window = open();
    window->resize(1206, 742);
    qint64 shownBefore = -1;                         // the last row the views showed before
    for (const int view : {0, 1}) {
        SCOPED_TRACE(view == 0 ? "shelf" : "list");
        window->showView(booksViewOf(view));
        ASSERT_TRUE(waitFor([&] { return showsRows(window); }));
        LibraryBookIDList* rows = window->bookRows();
        // The task handed over ids, not books; the rows are the books by title.
        ASSERT_EQ(window->currentBooksContainer()->count(), kBooks);
        const auto [first, last] = rowsInView(window);
        ASSERT_EQ(first, 0);
        ASSERT_GT(last, 2);
        ASSERT_TRUE(waitFor([&] { return rows->bookAt(last) != nullptr; }));
        for (const qint64 row : {qint64(0), qint64(1), last})
            EXPECT_EQ(titleAt(rows, row), titleOf(int(row)));
        // Only the rows in view were made (those another view showed
        // before are kept): none past them.
        const QList<qint64> made = rowsMade(rows);
        EXPECT_LE(made.last(), std::max(last, shownBefore));
        EXPECT_GE(made.size(), last + 1);
        EXPECT_EQ(rows->testOnlyCachedBooks(), made.size());
        shownBefore = std::max(last, shownBefore);

        // Far down (the shelf to its end, the list to three quarters): the
        // rows now in view are made, and only they are added.
        const QList<qint64> madeBefore = rowsMade(rows);
        const qint64 target = view == 0 ? kBooks - 1 : 3 * kBooks / 4;
        if (view == 0) {
            QScrollBar* bar = window->controls().LibraryTeque->scrollView();
            bar->setValue(bar->maximum());
        } else {
            ListBooks* list = window->controls().ListResources;
            list->scrollTo(list->model()->index(int(target), 0), QAbstractItemView::PositionAtTop);
            list->viewport()->repaint();
        }
        ASSERT_TRUE(waitFor([&] { return rows->bookAt(target) != nullptr; }));
        const auto [farFirst, farLast] = rowsInView(window);
        EXPECT_GT(farFirst, kBooks / 2);
        EXPECT_LE(farFirst, target);
        EXPECT_GE(farLast, target);
        EXPECT_TRUE(waitFor([&, farFirst = farFirst, farLast = farLast] {
            for (qint64 row = farFirst; row <= farLast; ++row)
                if (!rows->bookAt(row))
                    return false;
            return true;
        }));
        EXPECT_EQ(titleAt(rows, farFirst), titleOf(int(farFirst)));
        EXPECT_EQ(titleAt(rows, farLast), titleOf(int(farLast)));
        QList<qint64> added;
        for (const qint64 row : rowsMade(rows))
            if (!madeBefore.contains(row))
                added << row;
        ASSERT_FALSE(added.isEmpty());
        EXPECT_GE(added.first(), farFirst);
        EXPECT_LE(added.last(), farLast);
        EXPECT_EQ(rows->bookAt(kBooks / 2), nullptr);
        shownBefore = std::max(shownBefore, farLast);
    }
}

TEST_F(LibraryWindowIDRowsTest, CommandsGetTheBooksOfTheSelectedRows)
{
    LibraryViewerWind* window = open();
    auto* forms = new FormsStandIn(*window);
    window->testOnlySetForms(forms);
    QList<QStringList> formTitles;
    forms->bookForm = [&](const QList<AppBookRef>& books) {
        QStringList titles;
        for (const AppBookRef& book : books)
            titles << (book && book->book() ? book->book()->title() : QString());
        formTitles << titles;
    };
    QList<QList<qint64>> selections;
    forms->selectionForm = [&](const QList<qint64>& ids) { selections << ids; };
    LibraryBookIDList* rows = window->bookRows();
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    const auto edit = [&] {
        const MenuItemRef entry = MenuItem::create(QString(), QStringLiteral("editmulti"));
        return window->commands().p_handleMenuAction(*entry);
    };

    struct Row {
        const char* why;
        QList<qint64> selected;                      // in the order chosen
    };
    const Row cases[] = {
        {"one row in view: its book", {2}},
        {"one row never shown: its book", {kBooks / 2 + 1}},
        {"rows in view: their ids", {2, 0, 1}},
        {"rows never shown, in the order chosen", {kBooks - 1, kBooks / 2, 7}},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(c.why);
        formTitles.clear();
        selections.clear();
        shelf->redraw(c.selected);
        ASSERT_TRUE(edit());
        // The ids of a selection need no book.
        QList<qint64> ids;
        for (const qint64 row : c.selected)
            ids << rows->idAt(row);
        EXPECT_EQ(window->commands().selectedBookIDs(), ids);
        if (c.selected.size() > 1) {
            // Several go as their ids, in the order chosen: no book is made.
            EXPECT_EQ(selections, QList<QList<qint64>>{ids});
            EXPECT_TRUE(formTitles.isEmpty());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !formTitles.isEmpty(); }));
        EXPECT_EQ(formTitles, QList<QStringList>{QStringList{titleOf(int(c.selected.first()))}});
        EXPECT_TRUE(selections.isEmpty());
    }
    // Books a command asked for are not kept for the rows.
    EXPECT_EQ(rows->bookAt(kBooks / 2 + 1), nullptr);

    // Select All, then a mark on the book clicked: every row's book is
    // written, the books of the rows in view show it at once.
    window->menuHandlers().run(QStringLiteral("EditSelectAll"));
    ASSERT_EQ(shelf->selectedCount(), kBooks);
    const AppBookRef clicked = rows->bookAt(0);
    ASSERT_TRUE(clicked);
    ASSERT_FALSE(clicked->favorite());
    const MenuItemRef favourite = favouriteEntry(window, clicked);
    ASSERT_TRUE(favourite);
    ASSERT_TRUE(window->commands().p_handleMenuAction(*favourite));
    ASSERT_TRUE(waitFor([&] {
        return rows->bookAt(1) && rows->bookAt(1)->favorite() && !window->bookActions().writeRunning();
    }));
    EXPECT_TRUE(clicked->favorite());
    AppDatabase check;
    ASSERT_TRUE(check.connect(AppDatabase::libraryConnector(FolderItem(folder))));
    EXPECT_EQ(LibraryStatistics(check.connection()).countBooksForStatus(AppBook::Favorite), kBooks);
}

TEST_F(LibraryWindowIDRowsTest, SortingTheListReordersTheIDsAndTheSelectionFollowsItsBooks)
{
    LibraryViewerWind* window = open();
    window->showView(BooksView::List);
    ASSERT_TRUE(waitFor([&] { return showsRows(window); }));
    ListBooks* list = window->controls().ListResources;
    LibraryBookIDList* rows = window->bookRows();
    ASSERT_EQ(list->rows(), rows);
    const qint64 chosen = rows->idAt(3);
    list->selectionModel()->select(list->model()->index(3, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bool sorted = false;
    list->sortFinishedHandler = [&] { sorted = true; };
    list->sortByColumnValue(ListBooks::title, Qt::DescendingOrder);
    ASSERT_TRUE(waitFor([&] { return sorted; }));
    ASSERT_EQ(rows->count(), kBooks);
    ASSERT_TRUE(waitFor([&] { return rows->bookAt(0) != nullptr; }));
    EXPECT_EQ(titleAt(rows, 0), titleOf(kBooks - 1));
    EXPECT_EQ(list->rowsSelected(), QList<qint64>{kBooks - 1 - 3});
    EXPECT_EQ(rows->idAt(kBooks - 1 - 3), chosen);
    // The first row shows its new book.
    list->viewport()->repaint();
    EXPECT_TRUE(waitFor([&] { return list->cellText(0, ListBooks::title) == titleOf(kBooks - 1); }));
}

} // namespace

// Select All over a quick search's rows, then a mark: the books the search
// found are written, and no other book of the library.
TEST_F(LibraryWindowIDRowsTest, AMarkAfterSelectAllOverASearchWritesOnlyTheBooksFound)
{
    LibraryViewerWind* window = open();
    LibraryBookIDList* rows = window->bookRows();
    // "Book 1" finds the books 1000 to 1999: a list long enough for ids.
    window->controls().ZNTSearchLibrary->setText(QStringLiteral("Book 1"));
    window->controls().ZNTSearchLibrary->searchHandler();
    ASSERT_TRUE(waitFor([&] {
        return window->databaseTask()->activeTask() == 0 && rows->count() == 1000 && rows->bookAt(0) != nullptr;
    }));
    ZNTViewableItemCollector* view = window->currentBooksContainer();
    ASSERT_EQ(view->rows(), rows);
    window->menuHandlers().run(QStringLiteral("EditSelectAll"));
    ASSERT_EQ(view->selectedCount(), 1000);
    const AppBookRef clicked = rows->bookAt(0);
    ASSERT_TRUE(clicked);
    const MenuItemRef favourite = favouriteEntry(window, clicked);
    ASSERT_TRUE(favourite);
    ASSERT_TRUE(window->commands().p_handleMenuAction(*favourite));
    ASSERT_TRUE(waitFor([&] { return clicked->favorite() && !window->bookActions().writeRunning(); }));
    AppDatabase check;
    ASSERT_TRUE(check.connect(AppDatabase::libraryConnector(FolderItem(folder))));
    EXPECT_EQ(LibraryStatistics(check.connection()).countBooksForStatus(AppBook::Favorite), 1000);
    const ZNTDatabaseLib::ZNTDBRowList marked = check.connection().fetchRows(
        QStringLiteral("SELECT count(*) AS n FROM resource WHERE (status & ?) != 0 AND title NOT LIKE 'Book 1%'"),
        {qint64(AppBook::Favorite)});
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked.first().integer(0), 0) << "a book the search did not find was marked";
}
