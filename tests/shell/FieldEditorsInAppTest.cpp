// The field editors as the running application has them: the identifier
// sheet of a real library window, the link label's click through the
// application's own handling, and the makers the shell installs.
#include "shell/AppShellTestSupport.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "database/records/DBLocation.h"
#include "shell/AppWebMetadataSearching.h"
#include "ui/forms/InsertIdentifiersView.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/ReviewEditView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/FieldEditing.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/shared/WebMetadataSearching.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The window's search, as far as it is reached: the pairs it is asked for,
// and whether the sheet was still on show then.
class PairsTimer final : public RemoteMDSearchTimer {
public:
    // The callback is kept and not called here; search() calls it, so it reports the sheet's state
    // at the moment the window asks for the search.
    explicit PairsTimer(std::function<bool()> sheetShown) : mSheetShown(std::move(sheetShown)) {}
    bool isRunning() const override { return false; }
    // Records and returns at once, without calling completedHandler, so the search stays pending
    // until the test ends it by hand. Each pair is written as left|right with nothing trimmed:
    // "ISBN-13" and " b " give "ISBN-13| b ".
    void search(const QList<Pair>& identifiers) override
    {
        for (const Pair& pair : identifiers)
            pairs.append(pair.left.toString() + QLatin1Char('|') + pair.right.toString());
        sheetShownAtSearch = mSheetShown();
    }
    void search(qint64, const AppBookRef&, bool) override {}
    qint64 lastSearchTarget() const override { return 2; }
    QList<ZNTEBookLib::ZNTEBookRef> booksFound() const override { return found; }
    QString unreachableReason() const override { return reason; }
    void displayModalResultsView() override {}

    QStringList pairs;
    bool sheetShownAtSearch = false;
    QList<ZNTEBookLib::ZNTEBookRef> found;           // what the search ends with
    QString reason;                                  // why no service was reached

private:
    std::function<bool()> mSheetShown;
};

// The application's own identifier view, with a search that records.
class ShellViewRecordingSearch final : public WebMetadataSearching {
public:
    ShellViewRecordingSearch(WebMetadataSearching* shells, std::function<bool()> sheetShown)
        : mShells(shells)
        , mSheetShown(std::move(sheetShown))
    {
    }
    // Hands back the application's own view, so the sheet under test is the real one and the
    // search alone is replaced.
    QWidget* newIdentifiersView(IdentifierKind kind, const AppDatabaseRef& library) override
    {
        return mShells->newIdentifiersView(kind, library);
    }
    std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override
    {
        // The caller owns the timer; the raw pointer is taken before ownership moves out and is
        // good for as long as the caller keeps the timer. A second call points it at the newer
        // one.
        auto made = std::make_unique<PairsTimer>(mSheetShown);
        timer = made.get();
        return made;
    }
    PairsTimer* timer = nullptr;

private:
    // Borrowed, not owned: the application's instance has to outlive this wrapper.
    WebMetadataSearching* mShells;
    std::function<bool()> mSheetShown;
};

class EditorsInTheApp : public RunningAppFixture {
protected:
    void TearDown() override
    {
        // The replacement is a local of the test body and is gone by now, so the application's own
        // instance goes back in before the base teardown runs.
        if (mReplaced)
            WebMetadataSearching::install(mReplaced);
        RunningAppFixture::TearDown();
    }
    // Installs searching in place of the application's for this test.
    void replaceSearching(WebMetadataSearching* searching) { mReplaced = WebMetadataSearching::install(searching); }
    // File > Add Book(s) by Identifier, chosen with window in front.
    static void addByIdentifier(LibraryViewerWind* window)
    {
        window->activateWindow();
        // A failed ASSERT leaves this helper and not the calling test, so callers check for
        // themselves that a sheet came up.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const MenuItemRef item = MainMenuBar::shared().find(QStringLiteral("FileAddBookByISBN"));
        ASSERT_TRUE(item);
        ASSERT_EQ(item->tag.toString(), QStringLiteral("addbookISBN"));
        item->action()->trigger();
    }
    // The first visible sheet among all descendants of window, or null when none is on show. The
    // QPointer turns null if the sheet is deleted later, so callers can test it again after
    // closing.
    static QPointer<PanelUtilsSheetWind> shownSheet(QWidget* window)
    {
        for (PanelUtilsSheetWind* sheet : window->findChildren<PanelUtilsSheetWind*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

private:
    // Null as long as the test has replaced nothing; TearDown then has nothing to put back.
    WebMetadataSearching* mReplaced = nullptr;
};

} // namespace

TEST_F(EditorsInTheApp, TheShellInstallsTheFormsMakers)
{
    auto* shells = dynamic_cast<AppWebMetadataSearching*>(WebMetadataSearching::instance());
    ASSERT_NE(shells, nullptr);
    // The temporary timer lives until the end of this statement, which is long enough for the
    // cast; the pointer is compared with null and not kept.
    EXPECT_NE(dynamic_cast<AppRemoteMDSearchTimer*>(shells->newSearchTimer().get()), nullptr) << "the web search";
    ASSERT_NE(FieldEditing::instance(), nullptr);
    const auto review = std::make_shared<DBReviews>(QStringLiteral("Fine"));
    std::unique_ptr<ZNTContainerControl> editor(FieldEditing::instance()->newReviewEditor(review));
    auto* reviewEditor = dynamic_cast<ReviewEditView*>(editor.get());
    ASSERT_NE(reviewEditor, nullptr);
    // Compares by address: the editor has to hold the very review it was given, not an equal copy.
    EXPECT_EQ(reviewEditor->data(), review);
}

// The sheet stays open while its identifiers are looked up: a search that
// reached no service says so and leaves the text to try again; books found
// close it.
TEST_F(EditorsInTheApp, AddingByIdentifierSendsTheLinesToTheWindowsSearchAndTheSheetStaysUntilBooksAreFound)
{
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    auto* shells = dynamic_cast<AppWebMetadataSearching*>(WebMetadataSearching::instance());
    ASSERT_NE(shells, nullptr);
    // Wraps the application's instance and is installed before the menu item is chosen, so what
    // the sheet and the window ask for from then on comes through it. The lambda looks the sheet
    // up afresh on each call.
    ShellViewRecordingSearch searching(shells, [window] { return !shownSheet(window).isNull(); });
    replaceSearching(&searching);

    addByIdentifier(window);
    QPointer<PanelUtilsSheetWind> sheet = shownSheet(window);
    ASSERT_TRUE(sheet);
    auto* panel = sheet->findChild<InsertIdentifiersView*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(sheet->size(), QSize(490, 594));
    EXPECT_EQ(panel->ComboIdentifierType()->currentText(), QStringLiteral("ISBN-13")) << "the shipped lists' first ISBN";
    EXPECT_FALSE(panel->BtnSave()->isEnabled());
    EXPECT_TRUE(panel->BtnClose()->isDefault());

    // One character is enough to enable Save and to move the default button from Close to Save.
    QTest::keyClicks(panel->IdentifiersList(), QStringLiteral("a"));
    EXPECT_TRUE(panel->BtnSave()->isEnabled());
    EXPECT_TRUE(panel->BtnSave()->isDefault());
    EXPECT_FALSE(panel->BtnClose()->isDefault());
    // Two Returns leave an empty line, so the text is "a", nothing, " b ". Two pairs are expected
    // below: the empty line is dropped, while the spaces around b are kept.
    QTest::keyClick(panel->IdentifiersList(), Qt::Key_Return);
    QTest::keyClick(panel->IdentifiersList(), Qt::Key_Return);
    QTest::keyClicks(panel->IdentifiersList(), QStringLiteral(" b "));
    QTest::mouseClick(panel->BtnSave(), Qt::LeftButton);

    // Null if the window asked for no timer; stopping here keeps the lines below from
    // dereferencing it.
    ASSERT_TRUE(searching.timer) << "the window took the pairs: the sender was its library";
    EXPECT_EQ(searching.timer->pairs, (QStringList{QStringLiteral("ISBN-13|a"), QStringLiteral("ISBN-13| b ")}));
    EXPECT_TRUE(searching.timer->sheetShownAtSearch) << "the sheet stays while the search runs";

    const QString typed = panel->IdentifiersList()->toPlainText();
    // Sets the outcome before the handler is called, as the handler may read it from the timer.
    // The alert expected is the general sentence, not this reason's own text.
    searching.timer->reason = QStringLiteral("The connection to the service failed.");
    ASSERT_TRUE(searching.timer->completedHandler);
    searching.timer->completedHandler(0);
    EXPECT_EQ(answerer->alertMessages(), QStringList{QStringLiteral("The services could not be reached.")});
    // The QPointer would be null had the alert's handling deleted the sheet, so it is checked
    // before use.
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible()) << "the alert leaves the sheet open";
    EXPECT_EQ(panel->IdentifiersList()->toPlainText(), typed);
    saveScreenshot(sheet, QStringLiteral("identifiers-sheet-after-the-alert"));

    // The same timer and handler now report success, without another click on Save: the reason is
    // emptied and one record is supplied.
    searching.timer->reason.clear();
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Found By Its Number"));
    searching.timer->found = {record};
    searching.timer->completedHandler(1);
    // Closing may take a few turns of the event loop, so this waits up to five seconds; a deleted
    // sheet and a hidden one both count as closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5000)) << "books found close it";
}

TEST_F(EditorsInTheApp, ClosingTheIdentifierSheetPostsNothing)
{
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    addByIdentifier(window);
    QPointer<PanelUtilsSheetWind> sheet = shownSheet(window);
    ASSERT_TRUE(sheet);
    auto* panel = sheet->findChild<InsertIdentifiersView*>();
    ASSERT_TRUE(panel);
    // Gives the sheet something to look up, so that the zero below comes from choosing Close and
    // not from an empty field.
    panel->IdentifiersList()->setPlainText(QStringLiteral("9780306406157"));
    // Forgets what opening the sheet posted; the count below covers the click alone.
    recorder.names.clear();
    QTest::mouseClick(panel->BtnClose(), Qt::LeftButton);
    // Checked without waiting, so the sheet has to be gone or hidden when the click returns. The
    // first operand guards against a deleted sheet.
    EXPECT_FALSE(sheet && sheet->isVisible());
    EXPECT_EQ(recorder.count(QStringLiteral("searcBooksByIDs")), 0);
    EXPECT_TRUE(answerer->alertMessages().isEmpty()) << "no search was asked for";
}

TEST_F(EditorsInTheApp, ALinkLabelOpensOnlyWhatTheSystemMayOpen)
{
    QWidget holder;
    holder.resize(300, 60);
    auto* label = new LabelLocation(&holder);
    label->setGeometry(10, 10, 200, 20);
    holder.show();
    RecordingWebWindows webWindows;
    // At most one of opened and shown is filled in a row. A web address goes to the browser
    // window, or with Alt to the system; the file and javascript addresses go to neither, with Alt
    // or without where both are tried.
    struct Row {
        const char* address;
        bool alt;
        const char* opened;                          // by the system; "" for nothing
        const char* shown;                           // in the browser window; "" for nothing
    };
    const Row rows[] = {
        {"https://example.org/a", false, "", "https://example.org/a"},
        {"https://example.org/b", true, "https://example.org/b", ""},
        {"mailto:ann@example.org", true, "mailto:ann@example.org", ""},
        {"file:///etc/passwd", false, "", ""},
        {"file:///etc/passwd", true, "", ""},
        {"javascript://alert(1)", true, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.address) + (r.alt ? " with Alt" : ""));
        // Both records are emptied for each row, or an address opened by an earlier row would be
        // counted again.
        opened.clear();
        webWindows.shown.clear();
        auto location = std::make_shared<DBLocation>();
        location->setLabel(QStringLiteral("Link"));
        location->setContent(QByteArray(r.address));
        location->setDataType(QStringLiteral("urlType"));
        label->setLocation(location);
        // Alt is set through the platform's test hook, since the click itself carries no modifier.
        // It is released right after the click so that it can't leak into the next row.
        ZNTPlatform::testOnlySetOptionKeyDown(r.alt);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ZNTPlatform::testOnlySetOptionKeyDown(false);
        // The recorder is not cleared between rows, so a notification posted in one row fails the
        // later rows too.
        EXPECT_EQ(recorder.count(QStringLiteral("showURLRequired")), 0) << "the application took it";
        // Tests the first character: "" stands for nothing opened, and the list must then be
        // empty.
        if (*r.opened)
            EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(r.opened))});
        else
            EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(webWindows.shown, *r.shown ? QStringList{QString::fromLatin1(r.shown)} : QStringList());
    }
}
