// The book form of a selection in the running application: saved, it stays
// the form of the selection, and the library window's selection stays as it
// was (the form once stepped on to one book of it, selecting that book).
#include "shell/AppShellTestSupport.h"

#include "ebook/record/ZNTEBook.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/forms/BookFormView.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/shared/MenuCommands.h"
#include "platform/gui/ZNTCoreList.h"

#include <QStandardItemModel>

namespace {

// Looks at visible top-level windows and returns the first form found that is itself visible. With
// none it returns null, so callers can poll it.
BookFormView* shownBookForm()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (auto* form = top->findChild<BookFormView*>(); form && form->isVisible())
                return form;
    return nullptr;
}

} // namespace

TEST_F(RunningAppFixture, SavingTheFormOfASelectionKeepsTheSelection)
{
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    const AppDatabaseRef library = window->currentLibrary();
    ASSERT_TRUE(library);
    QList<AppBookRef> books;
    for (const char* title : {"Dune", "Emma", "Kim", "Ulysses"}) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QString::fromLatin1(title));
        books.append(std::make_shared<AppBook>(record));
    }
    const QList<AppBookRef> stored = library->updateBooks(books);
    ASSERT_EQ(stored.size(), 4);
    window->sideBar()->showRowBooks();
    ZNTViewableItemCollector* view = window->currentBooksContainer();
    // Select All must wait for all four rows, or it would cover fewer books.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->count() == 4; }, 20000));

    MenuCommands::testOnlySetFrontWindow(window);
    // A failed ASSERT returns from the test at once; the guard still clears the front window then,
    // so no later test is left with a pointer to this one.
    const auto front = qScopeGuard([] { MenuCommands::testOnlySetFrontWindow(nullptr); });
    window->menuHandlers().run(QStringLiteral("EditSelectAll"));
    ASSERT_EQ(view->selectedCount(), 4);
    // The update runs before the item is read, since its enabled state and text are checked as
    // they stand for the current selection.
    MenuCommands::enableBeforeShowing(*MainMenuBar::shared().find(QStringLiteral("EditMenu")));
    const MenuItemRef edit = MainMenuBar::shared().find(QStringLiteral("EditMetadata"));
    ASSERT_TRUE(edit && edit->enabled);
    EXPECT_EQ(edit->text, QStringLiteral("Edit Metadata for Selection..."));
    EXPECT_TRUE(MenuCommands::choose(*edit));
    BookFormView* form = nullptr;
    // The lambda also sets form, which stays null until a form is visible. Waiting for its pending
    // work as well keeps the edits below from starting while it is still busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form = shownBookForm()) && !form->workPending(); }, 20000));
    ASSERT_TRUE(form->isComboMode());
    ASSERT_EQ(form->booksCount(), 4);

    form->controls().ListKeywords->rows()->addRow({QStringLiteral("kept")});
    QTest::mouseClick(form->controls().ZNTButtonImport, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Reads the book back from the library, not from the form, so the keyword counts only once
        // it is stored.
        const AppBookRef last = library->bookByID(stored.last()->storedID());
        return last && last->book()->keywords().contains(QStringLiteral("kept")) && !form->workPending();
    }, 20000));
    // Queued events run first, so that a late step to a single book would show in the checks
    // below.
    deliverQueued();
    // Compares pointers: a new form opened in place of this one would fail too.
    EXPECT_EQ(shownBookForm(), form) << "the form stays open";
    EXPECT_TRUE(form->isComboMode()) << "on the selection, not on one book of it";
    EXPECT_EQ(form->booksCount(), 4);
    EXPECT_EQ(view->selectedCount(), 4) << "the list's selection as it was";
    window->p_guiHandleReportDisplay(false);
    // The title carries both counts, so a selection shrunk to one book would read differently even
    // with four books listed.
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("(4 books, 4 selected)"))) << window->windowTitle().toStdString();
    saveScreenshot(form->window(), QStringLiteral("selection-form-after-save"));
    form->window()->close();
}
