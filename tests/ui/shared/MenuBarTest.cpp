// The main menu bar as a model, shown in windows, and how a chosen entry or
// its shortcut reaches a handler.
#include "support/ScreenshotSupport.h"
#include "core/ErrorReport.h"
#include "support/TestSupport.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

int separators(const QList<MenuItemRef>& entries)
{
    int n = 0;
    for (const MenuItemRef& e : entries)
        n += e->isSeparator() ? 1 : 0;
    return n;
}

// A window that serves some entries while in front.
class CommandWindow : public QMainWindow, public MenuWindow {
public:
    const MenuHandlers& menuHandlers() const override { return handlers; }
    // Only counts, so a test can tell that the window was asked, and how often.
    void enableMenuItems() override { ++enablings; }
    MenuHandlers handlers;
    int enablings = 0;
};

} // namespace

TEST(MainMenuBar, HasTheSixMenusAndEightyOneUniquelyNamedEntries)
{
    // A bar of its own, so changes made to the shared bar do not disturb the counts.
    const MainMenuBar bar;
    const MenuItemRef& root = bar.root();
    QStringList menus;
    for (const MenuItemRef& m : root->children())
        menus.append(m->name);
    EXPECT_EQ(menus, (QStringList{"FileMenu", "EditMenu", "SharingMenu", "ViewMenu", "WindowMenu", "HelpMenu"}));

    const QList<MenuItemRef> all = root->allEntries();
    // allEntries() lists the six menus as well as what lies in them, but not the root. The 81 are
    // the sum of the tree column below: 49 + 10 + 4 + 11 + 2 + 5.
    EXPECT_EQ(all.size(), 6 + 81);
    EXPECT_EQ(separators(all), 12);
    QSet<QString> names;
    // Lower case, because find() ignores case: two names differing only in case would be one and
    // the same to it. Separators are counted in as well.
    for (const MenuItemRef& e : all)
        names.insert(e->name.toLower());
    EXPECT_EQ(names.size(), all.size()) << "every name once in the whole bar";

    // "direct" counts a menu's own children and "tree" everything below it, so the File menu has
    // 49 - 26 = 23 entries in submenus. The direct separators add up to 11 of the 12; the last one
    // sits deeper.
    struct Row { const char* menu; int direct; int directSeparators; int tree; };
    const Row rows[] = {{"FileMenu", 26, 7, 49}, {"EditMenu", 10, 2, 10}, {"SharingMenu", 2, 0, 4},
                        {"ViewMenu", 6, 2, 11},  {"WindowMenu", 2, 0, 2}, {"HelpMenu", 5, 0, 5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.menu);
        const MenuItemRef menu = bar.find(QString::fromLatin1(r.menu));
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->count(), r.direct);
        EXPECT_EQ(separators(menu->children()), r.directSeparators);
        EXPECT_EQ(menu->allEntries().size(), r.tree);
    }
    EXPECT_EQ(bar.find("FileMenu")->children().last()->name, QStringLiteral("FileQuit"));
    EXPECT_TRUE(bar.find("FileExport")->find("FileCopyToSeparator")) << "the separator inside Copy Selection To";
    // These menus start empty and are filled later; the submenu flag marks them as menus even
    // while they have no children.
    for (const char* head : {"FileOpenRecent", "FileAddBooksToCollection", "FileListOfReferences"}) {
        EXPECT_EQ(bar.find(head)->count(), 0) << head;
        EXPECT_TRUE(bar.find(head)->submenu) << head;
    }
    // Alike texts, different names.
    EXPECT_EQ(bar.find("FileImportFromCloud")->text, bar.find("FileCopyToCloud")->text);
    // Compares the entries themselves, not their texts, which are equal.
    EXPECT_NE(bar.find("FileImportFromCloud"), bar.find("FileCopyToCloud"));
    EXPECT_EQ(&MainMenuBar::shared(), &MainMenuBar::shared());
}

// Entries are found where they are now, whatever the bar looked like when
// it was built: in any letter case, not once taken out or renamed, and
// entries added later (a menu of thousands of collections beside them).
TEST(MainMenuBar, FindsEachEntryWhereItIsNow)
{
    const MainMenuBar bar;
    const MenuItemRef collections = bar.find("FileAddBooksToCollection");
    // The mass of entries sits beside the named ones, so lookups have to stay right, and bearable
    // in time, with thousands of siblings.
    for (int i = 0; i < 3000; ++i)
        collections->append(MenuItem::create(QStringLiteral("Collection %1").arg(i)));
    for (const MenuItemRef& e : bar.root()->allEntries()) {
        // An entry without a name cannot be looked up by one.
        if (e->name.isEmpty())
            continue;
        EXPECT_EQ(bar.find(e->name.toUpper()), e) << qPrintable(e->name);
        EXPECT_EQ(bar.find(e->name.toLower()), e) << qPrintable(e->name);
    }

    const MenuItemRef open = bar.find("FileOpen");
    MenuItem* fileMenu = open->parent();
    // removeAt() counts among the direct children of the parent. The reference in "open" keeps the
    // removed entry alive, so a wrong find() would still have something to return.
    fileMenu->removeAt(fileMenu->children().indexOf(open));
    EXPECT_FALSE(bar.find("FileOpen")) << "taken out of the bar";
    const MenuItemRef again = MenuItem::create(QStringLiteral("Open Library"), QVariant(), QStringLiteral("FileOpen"));
    // The same name now belongs to another object in another menu; find() must return this one and
    // not the entry it knew before.
    bar.find("EditMenu")->append(again);
    EXPECT_EQ(bar.find("fileopen"), again) << "put back elsewhere";

    const MenuItemRef renamed = bar.find("FileNew");
    // The name is a plain field, so the bar is not told of the change; a lookup that relied on
    // names noted earlier would go on finding FileNew.
    renamed->name = QStringLiteral("FileNewer");
    EXPECT_FALSE(bar.find("FileNew"));
    EXPECT_EQ(bar.find("FileNewer"), renamed);

    const MenuItemRef later = MenuItem::create(QStringLiteral("Later"), QVariant(), QStringLiteral("AddedLater"));
    collections->append(later);
    EXPECT_EQ(bar.find("addedlater"), later);
    EXPECT_FALSE(bar.find("NoSuchEntry"));
}

TEST(MainMenuBar, ShortcutsKeepKeyAndModifiers)
{
    // Cmd maps to Qt::CTRL, which Qt itself takes as the Command key on macOS, and Option to
    // Qt::ALT. What follows the last plus sign is the key, be it a letter, a comma or a question
    // mark.
    struct Row { const char* entry; const char* text; QKeySequence keys; };
    const Row rows[] = {
        {"FileNew", "Cmd+N", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"FileAddFormatLocalizedToBook", "Cmd+Shift+Option+A", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_A)},
        {"EditClear", "Del", QKeySequence(Qt::Key_Delete)},
        {"PreferencesItem", "Cmd+,", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"HelpAppHelp", "Cmd+?", QKeySequence(Qt::CTRL | Qt::Key_Question)},
        {"ShowHideBookFormItem", "Cmd+I", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"FileQuit", "Cmd+Q", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"FileAddBookByISBN", "", QKeySequence()},
    };
    const MainMenuBar bar;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry);
        const MenuItemRef e = bar.find(QString::fromLatin1(r.entry));
        EXPECT_EQ(e->shortcut, QString::fromLatin1(r.text));
        EXPECT_EQ(e->keySequence(), r.keys);
    }
    // One unknown part voids the whole shortcut; dropping just that part would leave Cmd+A, which
    // means something else.
    EXPECT_EQ(MenuItem::keySequenceFor(QStringLiteral("Cmd+Hyper+A")), QKeySequence()) << "unknown modifier";
    EXPECT_EQ(bar.find("EditClear")->plainText(), QStringLiteral("Delete"));
    // Shown as the system writes the key, with no modifier of its own.
    EXPECT_EQ(bar.find("EditClear")->keySequence().toString(QKeySequence::NativeText), QStringLiteral("Del"));
    EXPECT_EQ(bar.find("EditCut")->plainText(), QStringLiteral("Cut"));
}

// Gives each test an application that binds FileNew and EditClear and records the calls. Tests add
// a front window, or leave it out, to see which side is reached.
class MenuRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        appHandlers.bind(QStringLiteral("FileNew"), [this] { appCalls.append("FileNew"); return true; });
        appHandlers.bind(QStringLiteral("EditClear"), [this] { appCalls.append("EditClear"); return true; });
        // MenuCommands is handed the address of the handlers, so a test may still bind more of
        // them after this call.
        MenuCommands::setApplicationHandlers(&appHandlers, [this] { ++appEnablings; });
    }
    // These settings are static and would outlive the fixture. TearDown() also runs after a failed
    // assertion, so no pointer to a finished test's window or handlers stays behind.
    void TearDown() override
    {
        MenuCommands::testOnlySetFrontWindow(nullptr);
        MenuCommands::setApplicationHandlers(nullptr, nullptr);
    }
    MenuHandlers appHandlers;
    QStringList appCalls;
    int appEnablings = 0;
};

TEST_F(MenuRouting, ChosenEntryGoesToItsHandlerThenTheFrontWindowThenTheApplication)
{
    const MainMenuBar bar;
    CommandWindow window;
    QStringList windowCalls;
    // The application binds EditClear too, so the call shows who goes first; FileNew, which the
    // window lacks, shows the fall-through.
    window.handlers.bind(QStringLiteral("EditClear"), [&] { windowCalls.append("EditClear"); return true; });

    MenuCommands::testOnlySetFrontWindow(&window);
    EXPECT_TRUE(MenuCommands::choose(*bar.find("EditClear")));
    EXPECT_TRUE(MenuCommands::choose(*bar.find("FileNew")));
    EXPECT_EQ(windowCalls, QStringList{"EditClear"});
    EXPECT_EQ(appCalls, QStringList{"FileNew"}) << "the window does not bind FileNew";

    MenuCommands::testOnlySetFrontWindow(nullptr);
    EXPECT_TRUE(MenuCommands::choose(*bar.find("EditClear")));
    EXPECT_EQ(appCalls, (QStringList{"FileNew", "EditClear"})) << "no window in front: the application's";
    // False tells the caller that no handler took the entry.
    EXPECT_FALSE(MenuCommands::choose(*bar.find("FileBackupDB"))) << "nobody binds it";

    // An entry's own action handler comes first.
    MenuItemRef own = MenuItem::create(QStringLiteral("Style"), QStringLiteral("apa"), QStringLiteral("FileNew"));
    QString seen;
    own->actionHandler = [&](MenuItem& chosen) { seen = chosen.tag.toString(); return true; };
    EXPECT_TRUE(MenuCommands::choose(*own));
    EXPECT_EQ(seen, QStringLiteral("apa"));
    EXPECT_EQ(appCalls.size(), 2);
}

TEST_F(MenuRouting, AFailingHandlerIsReportedOnceAndGoesNoFurther)
{
    const MainMenuBar bar;
    appHandlers.bind(QStringLiteral("FileOpen"), []() -> bool { throw std::runtime_error("disk gone"); });
    // In place before the entry is chosen, so that it receives the report.
    ScopedErrorRecorder recorder;
    // choose() catches what a handler throws and returns false, as it does for an entry nobody
    // binds; the single report is what tells the two apart.
    EXPECT_NO_THROW(EXPECT_FALSE(MenuCommands::choose(*bar.find("FileOpen"))));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().first().message.contains(QStringLiteral("disk gone")));
}

TEST_F(MenuRouting, TwoWindowsShowTheSameEntriesAndAShortcutReachesTheFrontWindow)
{
    MainMenuBar& bar = MainMenuBar::shared();
    CommandWindow first, second;
    QStringList windowCalls;
    second.handlers.bind(QStringLiteral("EditClear"), [&] { windowCalls.append("second"); return true; });
    for (CommandWindow* w : {&first, &second}) {
        MenuCommands::installMenuBar(w, bar.root());
        w->resize(500, 300);
        w->setCentralWidget(new QWidget(w));
    }
    const QList<QAction*> a = first.menuBar()->actions();
    const QList<QAction*> b = second.menuBar()->actions();
    ASSERT_EQ(a.size(), 6);
    // Compares pointers: both windows hold the very same actions, so a change to an entry shows in
    // every window at once.
    EXPECT_EQ(a, b) << "one action per menu, shared";
    EXPECT_EQ(a.first()->menu()->actions(), b.first()->menu()->actions());

    // Before showing, the application's enabling runs, then the front window's.
    MenuCommands::testOnlySetFrontWindow(&second);
    MenuCommands::enableBeforeShowing(*bar.find("EditMenu"));
    EXPECT_EQ(appEnablings, 1);
    EXPECT_EQ(second.enablings, 1);
    // With no window set by hand, the key presses below are routed by which window is active.
    MenuCommands::testOnlySetFrontWindow(nullptr);

    // The shortcut of EditClear (the Delete key) in the active window.
    second.show();
    second.activateWindow();
    // A shortcut fires only in the active window, and activation arrives later than the call that
    // asks for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    QTest::keyClick(&second, Qt::Key_Delete);
    EXPECT_EQ(windowCalls, QStringList{"second"});
    first.show();
    first.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    QTest::keyClick(&first, Qt::Key_Delete);
    EXPECT_EQ(appCalls, QStringList{"EditClear"}) << "the first window does not bind it: the application's";
    // Still one call: the second window is open and binds EditClear, yet the key pressed in the
    // first must not reach it.
    EXPECT_EQ(windowCalls.size(), 1);

    // The bar is drawn: its menu titles leave ink on the grabbed picture.
    const QImage grab = first.grab().toImage();
    saveScreenshot(grab, QStringLiteral("a1-menubar-window"));
    const int barHeight = first.menuBar()->height();
    ASSERT_GT(barHeight, 10);
    // The reference colour comes from the far right of the bar, at x 498 of 500 when the ratio is
    // 1, beyond the six titles. The row scanned for ink has the same height, so a shaded bar
    // background does not count as ink.
    const QColor background = grab.pixelColor(grab.width() - 2, barHeight / 2);
    int ink = 0;
    for (int x = 0; x < 200; ++x)
        ink += grab.pixelColor(x, barHeight / 2) != background ? 1 : 0;
    // More than a few differing pixels are asked for, so that a stray border pixel does not pass
    // as a title.
    EXPECT_GT(ink, 5) << "menu titles drawn in the bar";
}
