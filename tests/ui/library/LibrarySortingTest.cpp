// The library window's lists in the order the user reads texts in: the
// shelf and the book list of a library, the side bar's authors,
// collections and genres, and the list's sort arrow once a search is
// cleared. Real windows on real libraries, driven by keys and clicks.
#include "support/SortTable.h"
#include "ui/library/LibraryWindowSupport.h"

#include "model/book/AppBookContributor.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/ListBooks.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The sort table's titles, each book with an author of its own, its title
// as its genre and as its collection. The authors sort by their surnames
// (their stored sort forms), an order unlike their names' and the titles'.
struct SortedBook {
    QString title;
    QString author;
};

QList<SortedBook> sortedBooks()
{
    const QStringList authors = {QStringLiteral("Kenji Watanabe"), QStringLiteral("anna Ziegler"),
                                 QStringLiteral("Helena Marsh"),   QStringLiteral("Jürgen Fässler"),
                                 QStringLiteral("Zoe abbott"),     QStringLiteral("Bruno Ümit"),
                                 QStringLiteral("Agent 10"),       QStringLiteral("Agent 9")};
    QList<SortedBook> books;
    const QStringList titles = SortTable::stored();
    for (qsizetype n = 0; n < titles.size(); ++n)
        books.append({titles.at(n), authors.at(n)});
    return books;
}

// The authors by their sort forms ("9, Agent", "10, Agent", "abbott, Zoe", ...).
const QStringList kAuthorsShown = {QStringLiteral("Agent 9"),     QStringLiteral("Agent 10"),
                                   QStringLiteral("Zoe abbott"),  QStringLiteral("Jürgen Fässler"),
                                   QStringLiteral("Helena Marsh"), QStringLiteral("Bruno Ümit"),
                                   QStringLiteral("Kenji Watanabe"), QStringLiteral("anna Ziegler")};
// Their books, in that order.
const QStringList kTitlesByAuthor = {QStringLiteral("Item 10"),  QStringLiteral("Item 2"),   QStringLiteral("Ünïcode"),
                                     QStringLiteral("The Salt"), QStringLiteral("the Salt"), QStringLiteral("Zebra"),
                                     QStringLiteral("apple"),    QStringLiteral("Banana")};

class LibrarySortingTest : public LibraryWindowFixture {
protected:
    QString makeLibrary(const QString& name)
    {
        AppDatabase library;
        const QString folder = newLibrary(name, library);
        QList<AppBookRef> books;
        for (const SortedBook& s : sortedBooks()) {
            AppBookRef book = memoryBook(s.title);
            book->book()->setAuthors({s.author});
            book->book()->setCategory(s.title);
            book->book()->setOwnerCollection(s.title);
            books.append(book);
        }
        EXPECT_EQ(library.updateBooks(books).size(), books.size());
        return folder;
    }

    static QStringList titlesOf(const QList<ZNTViewableItemRef>& items)
    {
        QStringList titles;
        for (const ZNTViewableItemRef& item : items)
            if (auto book = std::dynamic_pointer_cast<AppBook>(item))
                titles << book->label();
        return titles;
    }

    // The organised section's rows, after the fixed rows and the separator.
    static QStringList organised(LibraryViewerWind* window, const QString& type)
    {
        window->sideBar()->organizeBy(type, QString(), -1);
        EXPECT_TRUE(waitFor([&] { return !window->sideBar()->filling(); }));
        QStringList texts;
        ZNTSideBarList* list = window->controls().ListOrganizer;
        for (qint64 row = 12; row < list->rowCount(); ++row)
            texts << list->rowText(row);
        return texts;
    }

    // Ctrl+Shift+3 shows the list in place of the shelf; its rows are read anew.
    static ListBooks* showList(LibraryViewerWind* window)
    {
        QTest::keyClick(window->controls().LibraryTeque, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
        ListBooks* list = window->controls().ListResources;
        EXPECT_EQ(window->currentBooksContainer(), static_cast<ZNTViewableItemCollector*>(list));
        EXPECT_TRUE(waitFor([&] { return settled(window) && list->count() == 8; }));
        return list;
    }

    static void clickHeader(ListBooks* list, int column)
    {
        QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                          QPoint(list->header()->sectionViewportPosition(column) + 5, 5));
    }
};

TEST_F(LibrarySortingTest, TheShelfTheListAndTheSideBarInEnglishAndGerman)
{
    const QString folder = makeLibrary(QStringLiteral("Sorting"));
    for (const QLocale& language : SortTable::languages()) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedCollationLocale rules(language);
        auto* window = openWindow<LibraryViewerWind>(folder);
        EXPECT_EQ(SortTable::compared(titlesOf(window->controls().LibraryTeque->items())),
                  SortTable::compared(SortTable::shown()));
        ListBooks* list = showList(window);
        EXPECT_EQ(SortTable::compared(titlesOf(list->items())), SortTable::compared(SortTable::shown()));
        EXPECT_EQ(organised(window, QStringLiteral("author")), kAuthorsShown);
        EXPECT_EQ(SortTable::compared(organised(window, QStringLiteral("collection"))),
                  SortTable::compared(SortTable::shown()));
        EXPECT_EQ(SortTable::compared(organised(window, QStringLiteral("genre"))),
                  SortTable::compared(SortTable::shown()));
        deleteWindows();
    }
}

TEST_F(LibrarySortingTest, ACollectionMadeLaterTakesItsPlaceInTheSideBar)
{
    const QString folder = makeLibrary(QStringLiteral("Later"));
    auto* window = openWindow<LibraryViewerWind>(folder);
    ASSERT_EQ(organised(window, QStringLiteral("collection")).size(), 8);
    const auto db = direct(folder);
    ASSERT_TRUE(db->connection().sqlite()->execute(
        QStringLiteral("INSERT INTO collection (title, sort) VALUES ('Item 5', 'Item 5'), ('aardvark', 'aardvark')")));
    window->sideBar()->showCollection(QStringLiteral("Item 5"));
    window->sideBar()->showCollection(QStringLiteral("aardvark"));
    ASSERT_TRUE(waitFor([&] { return window->controls().ListOrganizer->rowCount() == 12 + 10; }));
    QStringList rows;
    for (qint64 row = 12; row < window->controls().ListOrganizer->rowCount(); ++row)
        rows << window->controls().ListOrganizer->rowText(row);
    QStringList expected = SortTable::shown();
    expected.insert(3, QStringLiteral("Item 5"));
    expected.prepend(QStringLiteral("aardvark"));
    EXPECT_EQ(SortTable::compared(rows), SortTable::compared(expected));
}

TEST_F(LibrarySortingTest, AfterASearchIsClearedTheArrowShowsTheColumnTheRowsAreSortedOn)
{
    auto* window = openWindow<LibraryViewerWind>(makeLibrary(QStringLiteral("Arrow")));
    window->show();
    ListBooks* list = showList(window);
    QHeaderView* header = list->header();
    const auto sortedAndShown = [&](qint64 rows) {
        return settled(window) && list->count() == rows && !list->isSorting() && header->isSortIndicatorShown();
    };

    // The rows in the order the arrow names, whatever the rules: new rows
    // must come back in it.
    clickHeader(list, ListBooks::authors);
    ASSERT_TRUE(waitFor([&] { return sortedAndShown(8); }));
    EXPECT_EQ(header->sortIndicatorSection(), int(ListBooks::authors));
    const QStringList byAuthor = titlesOf(list->items());
    EXPECT_EQ(byAuthor, kTitlesByAuthor) << "by the authors' sort forms";

    // A search, then its reset button: every book again.
    ZNTSearchField* field = window->controls().ZNTSearchLibrary;
    field->textPart()->setFocus();
    QTest::keyClicks(field->textPart(), QStringLiteral("Salt"));
    QTest::keyClick(field->textPart(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return sortedAndShown(2); }));
    EXPECT_EQ(header->sortIndicatorSection(), int(ListBooks::authors));
    EXPECT_EQ(titlesOf(list->items()), byAuthor.filter(QStringLiteral("Salt")));
    ASSERT_TRUE(field->resetBox());
    QTest::mouseClick(field, Qt::LeftButton, {}, field->resetBox()->center());
    ASSERT_TRUE(waitFor([&] { return sortedAndShown(8); }));
    EXPECT_EQ(header->sortIndicatorSection(), int(ListBooks::authors));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(titlesOf(list->items()), byAuthor);

    // Descending, and once more through a side bar row.
    clickHeader(list, ListBooks::authors);
    ASSERT_TRUE(waitFor([&] { return sortedAndShown(8) && header->sortIndicatorOrder() == Qt::DescendingOrder; }));
    const QStringList byAuthorDescending = titlesOf(list->items());
    EXPECT_EQ(byAuthorDescending, SortTable::reversed(kTitlesByAuthor));
    window->controls().ListOrganizer->setListIndex(1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    window->controls().ListOrganizer->setListIndex(0);
    ASSERT_TRUE(waitFor([&] { return sortedAndShown(8); }));
    EXPECT_EQ(header->sortIndicatorSection(), int(ListBooks::authors));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(titlesOf(list->items()), byAuthorDescending);
}

} // namespace
