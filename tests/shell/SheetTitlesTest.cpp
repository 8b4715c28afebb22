// The sheets over a library window are windows with a title bar here: each
// is titled by what it shows, made as the running application makes it (the
// shell's forms, mail sheets and searching, its sheet maker and its
// duplicates manager).
#include "shell/AppShellTestSupport.h"
#include "support/StandInCollector.h"

#include "core/Pair.h"
#include "ebook/record/ZNTEBook.h"
#include "library/BookDetail.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "database/records/DBContributor.h"
#include "ui/forms/BookFormView.h"
#include "ui/shared/DuplicateBooksManaging.h"
#include "ui/shared/MailSheets.h"
#include "ui/shared/MetadataForms.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/shared/WebMetadataSearching.h"

#include <QTimer>

namespace {

// Both books made with this get the same author, which the contributor row needs. The returned
// object is the one handed to the library, and the caller takes its storedID for reading it back.
// The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
AppBookRef storedBook(const AppDatabaseRef& library, const QString& title)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    record->setAuthors({QStringLiteral("Ann Author")});
    auto book = std::make_shared<AppBook>(record);
    EXPECT_TRUE(library->updateBooks(book));
    return book;
}

} // namespace

TEST_F(RunningAppFixture, EachSheetIsTitledByWhatItShows)
{
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    const AppDatabaseRef library = window->currentLibrary();
    ASSERT_TRUE(library);
    const AppBookRef dune = storedBook(library, QStringLiteral("Dune"));
    const AppBookRef emma = storedBook(library, QStringLiteral("Emma"));
    // The rows use the records read back in full. Their order matters: the first is expected to be
    // Dune and the last Emma.
    const QList<AppBookRef> full = library->fullBooksByIDs({dune->storedID(), emma->storedID()});
    ASSERT_EQ(full.size(), 2);
    auto saga = std::make_shared<AppBookCollection>(QStringLiteral("The Saga"));
    ASSERT_TRUE(LibraryCollections(*library).updateCollections(saga));
    auto other = std::make_shared<AppBookCollection>(QStringLiteral("Other"));
    ASSERT_TRUE(LibraryCollections(*library).updateCollections(other));
    AppBookContributorRef author;
    // Keeps the last contributor listed under "aut". With no contributor, author stays null and
    // the assertion below ends the test.
    for (const AppBookContributorRef& c : LibraryContributors(*library).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Basic))
        author = c;
    ASSERT_TRUE(author);

    StandInCollector collector;
    // Gives the single-book form a list to step through. The collector lives on the stack, so the
    // sheets must be gone before the test returns; each is deleted at the end of its round.
    collector.books = full;
    MetadataForms* forms = MetadataForms::instance();
    MailSheets* mail = MailSheets::instance();
    WebMetadataSearching* searching = WebMetadataSearching::instance();
    ASSERT_TRUE(forms && mail && searching);

    struct Row {
        const char* why;
        // A function rather than a widget, so that each view is made only when its row's turn
        // comes.
        std::function<QWidget*()> view;
        QString title;
    };
    const Row rows[] = {
        {"the book form on one book", [&] { return forms->newBookForm(library, &collector, {full.first()}); },
         QStringLiteral("Dune")},
        {"the book form on two", [&] { return forms->newBookForm(library, &collector, full); },
         QStringLiteral("Edit Metadata for Selection")},
        {"the collection form", [&] { return forms->newCollectionForm(library, {saga}, {}); }, QStringLiteral("The Saga")},
        {"the collection form on two", [&] { return forms->newCollectionForm(library, {saga, other}, {}); },
         QStringLiteral("Edit Metadata for Selection")},
        {"the contributor form", [&] { return forms->newContributorForm(library, author); }, QStringLiteral("Ann Author")},
        {"the mail sheet", [&] { return mail->newSendMailView(full.first()); }, QStringLiteral("Send by Mail")},
        {"the mail sheet for several", [&] { return mail->newSendMailView(full); }, QStringLiteral("Send by Mail")},
        {"the identifier sheet", [&] { return searching->newIdentifiersView(IdentifierKind::ISBN, library); },
         QStringLiteral("Add Book(s) by Identifier")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QWidget* view = r.view();
        ASSERT_TRUE(view);
        // The title passed in is empty, so the one compared below cannot have come from this
        // call's argument.
        QDialog* sheet = app.windowFormCreate(QString(), view, QColor(Qt::white), window);
        ASSERT_TRUE(sheet);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_EQ(sheet->windowTitle(), r.title);
        // The book form steps to the next book: the title follows.
        if (auto* form = qobject_cast<BookFormView*>(view); form && !form->isComboMode()) {
            // The form has to finish its pending work before it is stepped.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !form->workPending(); }, 15000));
            // Steps forward through the collector's books: the form opened on Dune, the first of
            // the two, so Emma comes next. A form on a selection has no single book to step from
            // and skips this.
            form->stepTo(true);
            EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->windowTitle() == QLatin1String("Emma"); }, 15000))
                << qPrintable(sheet->windowTitle());
            // The step may start work of its own, which must end before the sheet is closed and
            // deleted.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !form->workPending(); }, 15000));
        }
        sheet->close();
        delete sheet;
    }

    // The duplicates manager, shown modally as an import shows it.
    QString shownTitle;
    // Set up before showDuplicates, because that call blocks while its sheet is modal. The timer
    // fires inside the sheet's event loop, notes the title and closes the sheet, which lets the
    // call return. Without a modal window within 15 seconds, shownTitle stays empty and the last
    // check fails.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 15000);
        if (QWidget* sheet = QApplication::activeModalWidget()) {
            // The title is copied before closing, as the sheet may not outlive it.
            shownTitle = sheet->windowTitle();
            sheet->close();
        }
    });
    // One group: Dune, paired with a list that holds Emma as its possible duplicate.
    DuplicateBooksManaging::instance()->showDuplicates({Pair(objectVariant(full.first()), QVariantList{objectVariant(full.last())})},
                                                       library, false, window);
    EXPECT_EQ(shownTitle, QStringLiteral("Possible Duplicates"));
}
