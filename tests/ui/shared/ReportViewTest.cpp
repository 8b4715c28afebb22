// The report view: which report each kind of item gets, the style sheet it
// points the viewer at, the page it shows, presses it keeps, and the Edit
// menu reaching the viewer that has the focus.
#include "core/Variant.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabase.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/ReportView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

namespace {

// Records which report it was asked for, and with which options.
class RecordingViewer : public BookCoreHTMLViewer {
public:
    // Each override only notes its call, so the test sees which overload the view picked without a
    // page being built.
    void displayReport(const AppBookRef&, bool brief, bool image) override { record("book", brief, image); }
    void displayReport(const ZNTEBookLib::ZNTEBookRef&) override { calls << QStringLiteral("record"); }
    void displayReport(const AppBookCollectionRef&, bool brief, bool image) override { record("collection", brief, image); }
    void displayReport(const AppBookContributorRef&, bool brief, bool image) override { record("contributor", brief, image); }
    void displayReport(const AppDatabaseRef&, bool brief, bool image) override { record("library", brief, image); }
    void defaultStatus() override { calls << QStringLiteral("default"); }

    void record(const char* what, bool brief, bool image)
    {
        // The flags are written as 1 and 0 in the order they arrive: a brief book report without
        // its picture reads "book 1 0".
        calls << QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(brief).arg(image);
    }
    QStringList calls;
};

// A per-format record, as the readers make.
class FormatRecord : public ZNTEBookLib::ZNTEBook {};

ZNTEBookLib::ZNTEBookRef record(const QString& title)
{
    auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
    book->setTitle(title);
    return book;
}

// The smallest window the menu commands can ask for handlers. The handlers are public so that a
// test can bind its own.
class ReportCommandWindow : public QMainWindow, public MenuWindow {
public:
    const MenuHandlers& menuHandlers() const override { return handlers; }
    MenuHandlers handlers;
};

} // namespace

TEST(ReportView, ChoosesTheReportByTheItemsClass)
{
    ReportView view;
    auto* viewer = new RecordingViewer;
    // Must come before the first display, so that the calls go to the recorder and not to the
    // viewer the view made for itself.
    view.testOnlySetReportViewer(viewer);
    EXPECT_EQ(view.ReportViewer(), viewer);
    struct Row { const char* why; QVariant item; const char* report; };
    // The reports that take flags end in "1 0" because display is called with true and false. The
    // two differ on purpose: if the view swapped them, the text would read "0 1".
    const Row rows[] = {
        {"a library book", objectVariant(std::make_shared<AppBook>(record("Dune"))), "book 1 0"},
        {"a book file's record", objectVariant(record("Dune")), "record"},
        {"a record of a format's own class", objectVariant(std::make_shared<FormatRecord>()), "record"},
        {"a collection", objectVariant(std::make_shared<AppBookCollection>(QStringLiteral("Saga"))), "collection 1 0"},
        {"a contributor", objectVariant(std::make_shared<AppBookContributor>(QStringLiteral("Herbert"))),
         "contributor 1 0"},
        {"the library", objectVariant(std::make_shared<AppDatabase>()), "library 1 0"},
        {"nothing", QVariant(), "default"},
        {"a text", QVariant(QStringLiteral("Dune")), "default"},
        {"a dictionary", Dictionary::create().toVariant(), "default"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        viewer->calls.clear();
        view.display(r.item, true, false);
        // Compares the whole list, so a second report for the same item would fail as well as a
        // wrong one.
        EXPECT_EQ(viewer->calls, QStringList{QString::fromLatin1(r.report)});
    }
    // The constructor with an item shows it at once.
    ReportView shown(objectVariant(std::make_shared<AppBookCollection>(QStringLiteral("Saga"))), false, true);
    EXPECT_EQ(shown.ReportViewer()->documentTitle(), QStringLiteral("Saga"));
}

TEST(ReportView, PointsTheViewerAtTheStyleSheetWhenThereIsOne)
{
    QTemporaryDir resources;
    // Set before the view is made, so the style sheet is looked for in the empty temporary folder
    // and not in the program's own resources.
    ScopedEnv env("FOLVANE_RESOURCES", resources.path().toUtf8());
    ReportView view;
    view.display(objectVariant(record("Dune")), false, true);
    EXPECT_TRUE(view.ReportViewer()->relativeTo().isNull()) << "missing: none";
    EXPECT_EQ(view.ReportViewer()->documentTitle(), QStringLiteral("Dune")) << "the report still shows";
    EXPECT_TRUE(view.ReportViewer()->document()->baseUrl().isEmpty());

    // The sheet is written while the view is in use. The next display has to find it, so the view
    // must look for it at each report and not once when it is made.
    const QString sheet = writeFile(QDir(resources.path()).filePath("bookForm.css"), "h1 { color: #335; }");
    view.display(objectVariant(record("Emma")), false, true);
    EXPECT_EQ(view.ReportViewer()->relativeTo().path(), sheet);
    // The base address is the sheet's own and not its folder's; relative links in the page resolve
    // against the folder that holds it.
    EXPECT_EQ(view.ReportViewer()->document()->baseUrl(), QUrl::fromLocalFile(sheet));
    EXPECT_EQ(view.ReportViewer()->documentTitle(), QStringLiteral("Emma")) << "the whole page is replaced";
}

TEST(BookCoreHTMLViewer, PagesShowTheirTitleAsWrittenAndTheDefaultReportNothing)
{
    BookCoreHTMLViewer viewer;
    viewer.displayReport(record(QStringLiteral("War & <Peace>")));
    EXPECT_EQ(viewer.documentTitle(), QStringLiteral("War & <Peace>"));
    const QString shown = viewer.toPlainText().trimmed();
    // Takes the first line of the visible text. Put into the page unescaped, <Peace> would be read
    // as a tag and vanish from that line.
    EXPECT_EQ(shown.section(QLatin1Char('\n'), 0, 0).trimmed(), QStringLiteral("War & <Peace>")) << "escaped, shown as written";
    EXPECT_TRUE(shown.contains(QStringLiteral("Author(s)"))) << "the record's report follows its title";

    struct Row { const char* why; std::function<void()> show; };
    // The casts to a typed null pick the overload. An empty reference must lead to an empty page,
    // just as the default report does.
    const Row none[] = {
        {"no book", [&] { viewer.displayReport(AppBookRef(), true, true); }},
        {"no record", [&] { viewer.displayReport(ZNTEBookLib::ZNTEBookRef()); }},
        {"no collection", [&] { viewer.displayReport(AppBookCollectionRef(), true, true); }},
        {"no contributor", [&] { viewer.displayReport(AppBookContributorRef(), true, true); }},
        {"no library", [&] { viewer.displayReport(AppDatabaseRef(), true, true); }},
        {"the default report", [&] { viewer.defaultStatus(); }},
    };
    for (const Row& r : none) {
        SCOPED_TRACE(r.why);
        // Puts a page up first, so the empty title and text below are the doing of the row and not
        // left over from the row before.
        viewer.displayReport(record(QStringLiteral("Before")));
        r.show();
        EXPECT_TRUE(viewer.documentTitle().isEmpty());
        EXPECT_TRUE(viewer.toPlainText().trimmed().isEmpty());
    }
    // After the empty pages the same viewer must still be able to show a report.
    viewer.displayReport(std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert")), true, true);
    EXPECT_EQ(viewer.documentTitle(), QStringLiteral("Frank Herbert"));
}

TEST(BookCoreHTMLViewer, RelativeToTakesOnlyAFileOrNone)
{
    QTemporaryDir folder;
    const QString file = writeFile(QDir(folder.path()).filePath("bookForm.css"), "p {}");
    BookCoreHTMLViewer viewer;
    // A valid file is set first, so the two refusals below can be told apart from a clearing: the
    // path has to stay as it was.
    viewer.setRelativeTo(FolderItem(file));
    viewer.setRelativeTo(FolderItem(folder.path()));
    EXPECT_EQ(viewer.relativeTo().path(), file) << "a folder is ignored";
    viewer.setRelativeTo(FolderItem(QDir(folder.path()).filePath("missing.css")));
    EXPECT_EQ(viewer.relativeTo().path(), file) << "a missing file is ignored";
    // A null item differs from one whose file is missing: the first clears the setting, the second
    // leaves it.
    viewer.setRelativeTo(FolderItem());
    EXPECT_TRUE(viewer.relativeTo().isNull()) << "none clears it";
}

TEST(ReportView, KeepsPressesInsideItsEdges)
{
    ReportView view;
    view.resize(450, 270);
    view.show();
    struct Row { int x; int y; bool kept; };
    // The edges belong to the view on both sides: for a size of 450 by 270 the point 450, 270 is
    // kept, although the last pixel is 449, 269. One step further, at -1 or 271, is refused.
    for (const Row& r : {Row{0, 0, true}, Row{450, 270, true}, Row{200, 100, true}, Row{-1, 10, false},
                         Row{10, 271, false}}) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
        // Called directly with coordinates in the view, so points outside it can be tried, which a
        // real press would not deliver.
        EXPECT_EQ(view.Event_MouseDown(r.x, r.y), r.kept);
    }
    EXPECT_EQ(view.ReportViewer()->geometry(), QRect(0, 0, 450, 270)) << "the viewer fills the view";
}

TEST(ReportView, EditMenuCopiesAndSelectsInTheFocusedViewer)
{
    ReportCommandWindow window;
    int windowCopies = 0;
    // Counts the copies that reach the window, which tells whether the focused viewer or the
    // window served the command.
    window.handlers.bind(QStringLiteral("EditCopy"), [&] {
        ++windowCopies;
        return true;
    });
    auto* central = new QWidget;
    window.setCentralWidget(central);
    auto* view = new ReportView(central);
    view->setGeometry(0, 0, 450, 270);
    // A second widget that can take the focus away from the viewer; it lies below the view so the
    // two do not overlap.
    auto* elsewhere = new QLineEdit(central);
    elsewhere->setGeometry(0, 280, 100, 24);
    window.resize(460, 320);
    view->display(objectVariant(record(QStringLiteral("Dune"))), false, true);
    window.show();
    window.activateWindow();
    // Focus can only be relied on in an active window, and the commands below are served according
    // to the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Names the window the commands go to, so the outcome does not depend on what else is open on
    // the desktop.
    MenuCommands::testOnlySetFrontWindow(&window);

    view->ReportViewer()->setFocus();
    EXPECT_TRUE(MenuCommands::choose(*MainMenuBar::shared().find(QStringLiteral("EditSelectAll"))));
    const QString whole = view->ReportViewer()->toPlainText();
    // Both sides are taken as plain text, so they can be compared without regard to the formatting
    // of the page.
    EXPECT_EQ(view->ReportViewer()->textCursor().selection().toPlainText(), whole);
    EXPECT_TRUE(whole.startsWith(QStringLiteral("Dune")));
    // Emptied first, so the text found afterwards can only have come from the Copy command.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(MenuCommands::choose(*MainMenuBar::shared().find(QStringLiteral("EditCopy"))));
    EXPECT_EQ(QApplication::clipboard()->text(), whole);
    EXPECT_EQ(windowCopies, 0) << "the focused viewer serves first";
    saveScreenshot(&window, QStringLiteral("u1b-reportview"));

    elsewhere->setFocus();
    EXPECT_TRUE(MenuCommands::choose(*MainMenuBar::shared().find(QStringLiteral("EditCopy"))));
    // The count goes from 0 to 1: the same command now passes the viewer by, although its text is
    // still selected.
    EXPECT_EQ(windowCopies, 1) << "without the focus the window serves";
    // The window is a local object, so the commands must let go of it before it is destroyed.
    MenuCommands::testOnlySetFrontWindow(nullptr);
}
