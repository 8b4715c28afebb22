// The import pane's popover editors as the running application makes them:
// a review written in the application's review editor and citation data
// committed in its citation form reach the item the pane shows, and are in
// the session database at once.
#include "shell/AppShellTestSupport.h"
#include "support/ScreenshotSupport.h"

#include "core/Variant.h"
#include "platform/gui/PopoverHost.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/AppImportDatabase.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/forms/CitationDataFormView.h"
#include "ui/forms/ReviewEditView.h"
#include "ui/import/BookFormShortView.h"
#include "ui/import/BooksImportView.h"
#include "ui/library/LibraryViewerWind.h"

#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>

namespace {

// The pane with the popover's window painted over it where it stands.
QImage paneAndPopover(BooksImportView* pane)
{
    return grabWithWindowOver(pane, pane->webLookups()->PopoverMac() ? pane->webLookups()->PopoverMac()->testOnlyHost() : nullptr);
}

class ImportPaneInApp : public RunningAppFixture {};

} // namespace

TEST_F(ImportPaneInApp, ItsPopoverEditorsWriteIntoTheShownItem)
{
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    QPointer<BooksImportView> pane = new BooksImportView(window->currentLibrary());
    pane->resize(900, 525);
    pane->show();
    auto item = std::make_shared<DBResourceForImport>(QStringLiteral("Phonons"));
    item->setUid(QStringLiteral("u-phonons"));
    item->setLoaded(true);
    pane->p_threadItemFound(item);
    ASSERT_EQ(pane->controls().list->count(), 1);
    pane->controls().list->setSelected(0, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->bookForm() && pane->bookForm()->book() && !pane->isTransitioning(); }, 20000));
    const DBResourceForImportRef shown = pane->bookForm()->book();

    // A new review, written and committed in the application's editor.
    pane->webLookups()->p_reviewEdit(true);
    auto* review = qobject_cast<ReviewEditView*>(pane->webLookups()->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(review);
    review->TextContent()->setPlainText(QStringLiteral("A clear account of heat in sheets."));
    review->p_commit();
    ASSERT_EQ(shown->reviews().size(), 1);
    EXPECT_EQ(shown->reviews().first()->content(), QStringLiteral("A clear account of heat in sheets."));

    // Citation data, committed in the application's form.
    pane->webLookups()->pp_editCitation();
    auto* citation = qobject_cast<CitationDataFormView*>(pane->webLookups()->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(citation);
    ASSERT_TRUE(pane->webLookups()->PopoverMac()->isShown());
    saveScreenshot(paneAndPopover(pane.data()), "import-pane-citation-form");
    const QList<QLineEdit*> fields = citation->findChildren<QLineEdit*>();
    ASSERT_FALSE(fields.isEmpty());
    fields.first()->setText(QStringLiteral("1234-5678"));
    citation->p_commit();
    EXPECT_FALSE(shown->citationData().isEmpty());
    EXPECT_TRUE(shown->citationData().contains(QStringLiteral("1234-5678")));

    // Both are in the session database already.
    const QList<DBResourceForImportRef> stored = pane->tempDB()->resourcesForKey(QString());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->reviews().size(), 1);
    EXPECT_EQ(stored.first()->citationData(), shown->citationData());
    delete pane.data();
}
