// The book form with the application's own results panel: a metadata
// search's books listed in the panel embedded over the form, and a double
// click on one taking it into the form, what the person typed before the
// search kept, and both stored on save. The search asks recording
// adapters (no service is asked).
#include "ui/forms/FormsLibrarySupport.h"
#include "support/QuietShell.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "core/JsonItem.h"
#include "ui/forms/BookFormView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/web/WebResultsList.h"
#include "ui/web/WebServiceMetadataView.h"
#include "ui/web/WebServiceResultsViews.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "websearch/RemoteSearchTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>

// The order of the steps matters: the form is loaded first, then text is typed, then the search
// runs, and the fields are read only once the pane has gone.
TEST(BookFormResults, AFoundBookDoubleClickedFillsTheFormAndIsSavedWithWhatWasTyped)
{
    FormsLibrary library(QStringLiteral("Results Library"));
    QuietShell shell(QStringLiteral("addedBooks"));
    WebServiceResultsViews views;
    WebResultsViews* previous = WebResultsViews::install(&views);
    // The installed views are a local of this test, so the guard puts the previous ones back even
    // when an ASSERT returns early. Being declared after views, it runs before they are destroyed.
    const auto restore = qScopeGuard([previous] { WebResultsViews::install(previous); });

    const AppBookRef stored = library.addBook(QStringLiteral("Dune"));
    // The form is a child of host, which is declared after library, so the form is destroyed while
    // its database still exists.
    QWidget host;
    host.resize(BookFormView::kDesignSize);
    auto* form = new BookFormView(library.db, nullptr, &host);
    form->editBooks(library.db->fullBooksByIDs({stored->storedID()}));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));

    auto search = std::make_unique<AppRemoteMDSearch>();
    RemoteSearchTest::Recorder recorder([](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        // The other adapters return without adding records, so both results come from this one.
        if (adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
            return;
        for (const char* volume : {R"({"kind":"books#volume","id":"v1","volumeInfo":{"title":"Dune Messiah",)"
                                   R"("authors":["Frank Herbert"],"publisher":"Ace Books"}})",
                                   R"({"kind":"books#volume","id":"v2","volumeInfo":{"title":"Children of Dune"}})"})
            work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(QByteArray(volume))));
    });
    search->setAdapters(recorder.adaptersFor(*search));
    form->testOnlyUseSearch(std::move(search));

    form->controls().TextSource->setText(QStringLiteral("Shelf 4"));      // typed, not saved
    form->p_webSearch(2, true);
    // QPointer turns null when the pane is deleted, which the wait after the double click takes as
    // the sign that the pane has closed.
    QPointer<WebServiceMetadataView> pane;
    ASSERT_TRUE(settle([&] { return (pane = host.findChild<WebServiceMetadataView*>()) && pane->isVisible(); }));
    ASSERT_EQ(pane->ListResults()->count(), 2);
    // Integer division drops the halves: 399 / 2 gives 199 and 197 / 2 gives 98, so the pane's
    // corner is at (199, 98).
    EXPECT_EQ(pane->geometry(), QRect((1059 - 660) / 2, (731 - 534) / 2, 660, 534)) << "centred in the form";
    deliverQueued();                                             // its first rows drawn
    saveScreenshot(&host, "book_form_results_panel");

    ASSERT_EQ(pane->ListResults()->activeItemIndex(), 0) << "the first found book is selected";
    ASSERT_TRUE(pane->ListResults()->doubleClickHandler);
    // The handler is called directly, with no mouse event, so the book taken is the active one,
    // row 0 as checked above.
    pane->ListResults()->doubleClickHandler();
    ASSERT_TRUE(settle([&] { return !pane; }));
    EXPECT_EQ(form->controls().TextTitle->text(), QStringLiteral("Dune Messiah"));
    EXPECT_EQ(form->controls().ComboPublisher->currentText(), QStringLiteral("Ace Books"));
    EXPECT_EQ(form->controls().TextSource->text(), QStringLiteral("Shelf 4")) << "what was typed before the search";

    form->p_doUpdate(true);
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    // A second connection reads the library folder, so the values compared are the stored ones and
    // not those held by the form.
    AppDatabase reader;
    ASSERT_TRUE(reader.connect(AppDatabase::libraryConnector(FolderItem(library.folder))));
    // value(0) gives a null reference when no book was read, which the ASSERT below catches before
    // it is used.
    const AppBookRef saved = reader.fullBooksByIDs({stored->storedID()}).value(0);
    ASSERT_TRUE(saved && saved->book());
    EXPECT_EQ(saved->book()->title(), QStringLiteral("Dune Messiah"));
    EXPECT_EQ(saved->book()->publisher(), QStringLiteral("Ace Books"));
    EXPECT_EQ(saved->book()->source(), QStringLiteral("Shelf 4"));
}
