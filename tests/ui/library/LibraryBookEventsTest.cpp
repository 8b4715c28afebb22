// The events of a library window's books views as a piece of their own:
// real key events on a real shelf and list, and the double click's answer
// from its worker, without a window.
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/FloatingViews.h"

#include <QDrag>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The fixture is the events' host and the siblings they call: it notes the
// removals, reads and forms asked.
class LibraryBookEventsTest : public ::testing::Test,
                              public LibraryBookEvents::Host,
                              public LibraryBookActionsCalls,
                              public LibraryBookOpeningsCalls,
                              public LibraryFormsCalls,
                              public LibrarySideBarCalls {
protected:
    ZNTViewableItemCollector* booksInFront() override { return nullptr; }
    void selectionChanged(ZNTViewableItemCollector*) override {}
    void statusFollows() override {}
    // One entry per call, its titles joined by commas, so the length of the list also tells how
    // often a removal was asked.
    void removeBooks(const QList<AppBookRef>& books) override { removed << titles(books); }
    void contextualMenu(const MenuItemRef&, const QPoint&, const AppBookRef&) override {}
    // Neither function is kept or called: a caller gets false at once and no later answer.
    bool writeThen(std::function<bool(AppDatabase&)>, std::function<void(bool, AppLibraryStatus::Code)>) override
    {
        return false;
    }
    void read(const AppBookRef& book) override { readBooks << book->label(); }
    void beginImport(const ImportRequest&) override {}
    void showBookForm(const QList<AppBookRef>& books) override { forms << titles(books); }
    void showCollectionForm(const QList<AppBookCollectionRef>&, const QList<AppBookRef>&) override {}
    void showContributorForm(const AppBookContributorRef&) override {}
    // The drag is never executed, as that would hold the test in a drag loop; it is freed once
    // control is back in the event loop.
    void startDrag(QDrag* drag) override { drag->deleteLater(); }
    void countBooks() override {}
    bool refillOnLastImport() override { return false; }
    QList<AppBookCollectionRef> collectionsForMenu() const override { return {}; }
    void chooseOrganizeBy(const QString&) override {}
    void linkSelectedBooks(const AppBookCollectionRef&) override {}
    void deselect() override {}
    void showImportedBooks(const QList<qint64>&) override {}

    // The views are made first because the events object takes both. The fixture passes itself as
    // the host and as each of the four call interfaces, so whatever is asked ends up in its own
    // lists. The three books keep this order: index 0 is Dune, 1 is Emma, 2 is Kim.
    void SetUp() override
    {
        shelf = new ZNTShelfView(&host);
        list = new ListBooks(&host);
        // The library's changes are not what these tests send.
        events = new LibraryBookEvents(&host, shelf, list, views, *this, {*this, *this, *this, *this});
        for (const char* title : {"Dune", "Emma", "Kim"})
            books << memoryBook(QString::fromLatin1(title));
    }

    static QString titles(const QList<AppBookRef>& books)
    {
        QStringList labels;
        for (const AppBookRef& book : books)
            labels << book->label();
        return labels.join(u',');
    }

    QList<ZNTViewableItemRef> items() const
    {
        QList<ZNTViewableItemRef> all;
        for (const AppBookRef& book : books)
            all << book;
        return all;
    }

    // Owns the shelf and the list as their parent widget, so the raw pointers below are never
    // deleted by the fixture.
    QWidget host;
    FloatingViews views;
    ZNTShelfView* shelf = nullptr;
    ListBooks* list = nullptr;
    LibraryBookEvents* events = nullptr;             // a child of host
    QList<AppBookRef> books;
    QStringList removed;
    QStringList readBooks;
    QStringList forms;
};

TEST_F(LibraryBookEventsTest, BackspaceAndDeleteRemoveTheSelectionOfEitherView)
{
    // Both views get the same books in the same order, so an index in the table means the same
    // book in either: {0, 2} is "Dune,Kim".
    shelf->addItem(items());
    list->addItem(items());

    struct Row {
        const char* why;
        QWidget* view;
        QList<qint64> selected;
        Qt::Key key;
        QString removed;                             // empty: nothing asked
    };
    const Row rows[] = {
        {"shelf, Backspace", shelf, {0, 2}, Qt::Key_Backspace, QStringLiteral("Dune,Kim")},
        {"shelf, Delete", shelf, {1}, Qt::Key_Delete, QStringLiteral("Emma")},
        {"shelf, another key", shelf, {1}, Qt::Key_A, {}},
        {"shelf, nothing selected", shelf, {}, Qt::Key_Delete, {}},
        {"list, Delete", list, {1}, Qt::Key_Delete, QStringLiteral("Emma")},
        {"list, Return", list, {1}, Qt::Key_Return, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // One events object serves the whole table, so what an earlier case noted must go first.
        removed.clear();
        // The shelf takes its whole selection in one call, an empty one included. The list is
        // selected row by row, so the rows of the case before are cleared first.
        if (r.view == shelf) {
            shelf->redraw(r.selected);
        } else {
            list->clearSelection();
            for (qint64 row : r.selected)
                list->setSelected(row, true);
        }
        // The key goes straight to the view and is handled before the call returns, so the result
        // can be compared without waiting.
        QTest::keyClick(r.view, r.key);
        // Whole lists are compared: two selected books must come as the single entry "Dune,Kim",
        // and a second request for the same books would fail.
        EXPECT_EQ(removed, r.removed.isEmpty() ? QStringList() : QStringList{r.removed});
    }

    // The list is never sorted by status.
    EXPECT_TRUE(list->headerPressedHandler(ListBooks::status));
    // The opposite answer for another column shows that the handler tells columns apart instead of
    // answering true to each.
    EXPECT_FALSE(list->headerPressedHandler(ListBooks::title));
}

TEST_F(LibraryBookEventsTest, TheOpenedShelfDrawsAPlankUnderEveryRowAndDragsItsBooks)
{
    // Checked before the host is shown: the events object already exists here, yet dragging is
    // enabled only with the showing.
    EXPECT_FALSE(shelf->dragEnabled);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(shelf->dragEnabled);
    EXPECT_TRUE(shelf->drawBackgroundForEveryRow);
    EXPECT_EQ(shelf->vOffsetInRow, 40);
}

TEST_F(LibraryBookEventsTest, ABookWithoutAFileOpensInTheFormAndAReleasedPieceOpensNothing)
{
    // The answer comes later, so the form list must still be empty right after this call.
    events->open(books.first());
    EXPECT_TRUE(forms.isEmpty()) << "the disk is asked on a worker";
    ASSERT_TRUE(spinUntil([&] { return !forms.isEmpty(); }));
    EXPECT_EQ(forms, QStringList{QStringLiteral("Dune")});
    EXPECT_TRUE(readBooks.isEmpty());

    events->open(nullptr);                           // no book: nothing asked
    // Must come before the next open, which is the one expected to lead nowhere.
    events->release();
    events->open(books.last());
    // The form from the first open is still in the list, so a second entry would betray either the
    // null book or the open after the release. A passing run spends the full wait, since nothing
    // signals that no answer will come.
    EXPECT_FALSE(spinUntil([&] { return forms.size() > 1; }, 300));
    EXPECT_TRUE(readBooks.isEmpty());
}

} // namespace
