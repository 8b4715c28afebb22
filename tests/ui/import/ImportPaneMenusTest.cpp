// The import pane's options menu and list context menu on a real pane: the
// entries' states for 0, 1 and 2 selected rows as the menus show them, the
// conversion submenu, the context menu of a row, where each chosen entry
// goes, and Show On Disk through a recording file manager.
#include "ImportPaneTestSupport.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include "MenuCaptions.h"

#include <gtest/gtest.h>

namespace {

// The entries of a shown Qt menu, as a person reads them.
QStringList shownCaptions(QMenu* menu)
{
    QStringList out;
    // A null menu gives an empty list, so an entry that has no submenu compares equal to an empty
    // list of expected targets.
    if (menu) {
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return out;
}

// Records what reaches the application's notification centre besides the
// imports the shell records.
class RecordingListener : public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        // Sender and data are kept as variants in the order they arrive, so a test can unpack them
        // after the call that posted them has returned.
        posts.append({name, sender, data});
        return true;
    }
    QList<QuietShell::Post> posts;
};

// Stands in for the desktop: the file manager's bus call and the system's
// opener, each recording what it was handed.
class RecordingDesktop {
public:
    // Both hooks are static on UrlOpener and capture this object, so one instance at a time can
    // record, and it has to stay in scope while the pane is driven.
    explicit RecordingDesktop(bool fileManagerAnswers)
    {
        UrlOpener::testOnlySetFileManagerCall([this, fileManagerAnswers](const QUrl& file, auto answer) {
            shownFiles.append(file.toLocalFile());
            // The answer is given before the call returns, so a test can check the lists right
            // after the command. With false the caller goes on to open the folder, which then
            // lands in openedFolders.
            answer(fileManagerAnswers);
        });
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            openedFolders.append(url.toLocalFile());
            return true;
        });
    }
    ~RecordingDesktop()
    {
        // The hooks hold a pointer to this object. Left in place, the next Show On Disk in the
        // same process would write into a destroyed recorder.
        UrlOpener::testOnlySetFileManagerCall(nullptr);
        UrlOpener::testOnlySetOpener(nullptr);
    }
    QStringList shownFiles;
    QStringList openedFolders;
};

// Answers every folder dialog as cancelled, counting them.
class CancellingDialogs : public DialogService {
public:
    void showAlert(const Alert& alert) override { alerts.append(alert.message); }
    QStringList chooseFiles(const FileRequest& request) override
    {
        // Other kinds of request also come back empty but are not counted, so folderRequests tells
        // how often a conversion asked for its target folder.
        if (request.kind == FileDialogKind::ChooseFolder)
            ++folderRequests;
        return {};
    }
    int folderRequests = 0;
    QStringList alerts;
};

// The helpers reach the menus from two sides. optionsAction() gives the Qt action in the button's
// menu, for what a person sees; optionsEntry() and contextMenu() give the model entries that the
// pane's action methods take, so a command can be run without opening a menu.
class ImportPaneMenus : public ImportPaneTest {
protected:
    void TearDown() override
    {
        // Tests pass lambdas that capture locals of the test body by reference. Those are gone by
        // now, so the hook is cleared before the base class takes the pane down.
        ZNTMenuPopup::testOnlySetAnswer(nullptr);
        ImportPaneTest::TearDown();
    }

    // A pane over the parent window listing items (staged as found).
    void list(const QList<DBResourceForImportRef>& items) { listItems(items); }
    // An item read from files of those names, made in the source folder.
    DBResourceForImportRef fileItem(const QString& title, const QStringList& names)
    {
        QList<FolderItem> files;
        // Each file gets the same short text whatever its extension, so differences between items
        // in these tests come from the file names and not from the contents.
        for (const QString& name : names)
            files.append(FolderItem(writeFile(sourcePath(name), "book")));
        auto item = std::make_shared<DBResourceForImport>(title);
        item->setMetadataSourceType(QStringLiteral("FILE"));
        item->setFilesList(files);
        item->setLoaded(true);
        return item;
    }
    DBResourceForImportRef webItem(const QString& title, const QStringList& urls)
    {
        // A web item has addresses and no files, which is what makes the context menu offer the
        // web entry in place of the disk entry.
        auto item = std::make_shared<DBResourceForImport>(title);
        item->setMetadataSourceType(QStringLiteral("GOOGLE"));
        item->setUrls(urls);
        item->setLoaded(true);
        return item;
    }
    // Selects rows; the short form shows the first once its item is read.
    void select(const QList<int>& rows) { selectRows(rows); }
    void settle()
    {
        // Pending events run first so that work queued by the last command can begin. Otherwise
        // the wait could find the pane idle before anything had started.
        QApplication::processEvents();
        // A failed assertion leaves settle() alone, not the test that called it: the failure is
        // recorded and the test goes on with its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isLoadingItems() && !pane->isTransitioning(); }, 10000));
    }
    // The options entry of tag, as the button's menu shows it.
    QAction* optionsAction(const QString& tag) const
    {
        // The result is null in two cases: no entry carries the tag, or the entry's action is
        // missing from the button's menu. Asserting it non-null therefore proves that the entry is
        // really on show. Entries whose tag is not text are passed over.
        for (const MenuItemRef& entry : pane->optionsMenu()->children()) {
            if (variantIsText(entry->tag) && entry->tag.toString() == tag) {
                QAction* action = entry->action();
                return pane->controls().optionsButton->menu()->actions().contains(action) ? action : nullptr;
            }
        }
        return nullptr;
    }
    MenuItemRef optionsEntry(const QString& tag) const
    {
        // Same search as optionsAction(), but without the check that the button's menu contains
        // the action, since the callers hand the entry straight to ZNTButtonOptions_Action().
        for (const MenuItemRef& entry : pane->optionsMenu()->children()) {
            if (variantIsText(entry->tag) && entry->tag.toString() == tag)
                return entry;
        }
        return nullptr;
    }
    // The context menu of the current row.
    MenuItemRef contextMenu() const
    {
        // Every call builds a new menu for the row that is current at that moment. An entry kept
        // from an earlier call is not rebuilt when the selection or the files change later.
        const MenuItemRef base = MenuItem::create(QString());
        return pane->ListImport_ConstructContextualMenu(base) ? base : nullptr;
    }
    static MenuItemRef entryCaptioned(const MenuItemRef& menu, const QString& caption)
    {
        // The search takes in submenu entries too, which is how "Kindle" is found below the
        // conversion entry. The first match wins.
        for (const MenuItemRef& entry : menu->allEntries()) {
            if (entry->plainText() == caption)
                return entry;
        }
        return nullptr;
    }
};

// The commands that act on the one item the form shows.
const QStringList kOneItemCommands = {"webcover", "webmeta", "searchweb", "addreview"};
// Kept apart from the list above because one selected row is not enough to enable these: the item
// shown must also have a review, have a PDF or be an academic work.
const QStringList kShownItemCommands = {"editReview", "pdfmetaextractor", "citationdata_edit"};

} // namespace

// ---- Options: the entries' states as the menu shows them

TEST_F(ImportPaneMenus, OptionsFollowTheSelection)
{
    list({fileItem(QStringLiteral("Dune"), {"dune.epub"}), fileItem(QStringLiteral("Emma"), {"emma.pdf"}),
          fileItem(QStringLiteral("Kim"), {"kim.epub"})});
    QMenu* menu = pane->controls().optionsButton->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(shownCaptions(menu),
              QStringList({"Edit Metadata for Selection...", "Merge Selection In A Single Book", "-",
                           "Search Cover On Web", "Search Metadata On Web", "Search On Web", "-",
                           "Convert Selection To", "-", "Add Review", "Edit Reviews", "-", "Metadata From PDF Page",
                           "Edit Metadata For Citation", "-", "Delete"}));

    struct Row {
        const char* why;
        QList<int> rows;
        bool button;
        bool merge;
        bool conversion;
    };
    // The rows build on each other: going from two rows back to one proves that merge is switched
    // off again, not merely that it starts out disabled.
    const Row rows[] = {
        {"one row", {0}, true, false, true},
        {"a second row below the first", {0, 2}, true, true, true},
        {"back to one row", {0}, true, false, true},
        {"nothing selected", {}, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        select(r.rows);
        EXPECT_EQ(pane->controls().optionsButton->isEnabled(), r.button);
        ASSERT_TRUE(optionsAction(QStringLiteral("merge")));
        EXPECT_EQ(optionsAction(QStringLiteral("merge"))->isEnabled(), r.merge);
        // These two stay enabled even with nothing selected. In that state it is the disabled
        // button, checked above, that keeps a person from reaching them.
        EXPECT_TRUE(optionsAction(QStringLiteral("editmulti"))->isEnabled());
        EXPECT_TRUE(optionsAction(QStringLiteral("delete"))->isEnabled());
        ASSERT_TRUE(optionsAction(QStringLiteral("conversion_anchor")));
        EXPECT_EQ(optionsAction(QStringLiteral("conversion_anchor"))->isEnabled(), r.conversion);
        for (const QString& tag : kOneItemCommands) {
            SCOPED_TRACE(tag.toStdString());
            ASSERT_TRUE(optionsAction(tag));
            // Exactly one row: with {0, 2} the commands go off, with {0} they come back, and with
            // no row they are off again.
            EXPECT_EQ(optionsAction(tag)->isEnabled(), r.rows.size() == 1);
        }
        // Dune has no review, no PDF and is no academic work.
        for (const QString& tag : kShownItemCommands) {
            SCOPED_TRACE(tag.toStdString());
            ASSERT_TRUE(optionsAction(tag));
            EXPECT_FALSE(optionsAction(tag)->isEnabled());
        }
    }
    // The conversion entry keeps its place in the menu.
    EXPECT_EQ(menu->actions().indexOf(optionsAction(QStringLiteral("conversion_anchor"))), 7);
}

// The conversion entry of the options menu and of the row's context menu
// offers what the selection can become.
TEST_F(ImportPaneMenus, ConversionTargets)
{
    // What two selected rows are offered, whatever files they have: the row {0, 2} below pairs an
    // EPUB with an RTF and still gets all six.
    const QStringList all = {"Epub", "Kindle", "Open Document Format", "Rich Text", "Rich Text Directory", "Html"};
    list({fileItem(QStringLiteral("A"), {"a.epub"}), fileItem(QStringLiteral("B"), {"b.epub", "b.azw3"}),
          fileItem(QStringLiteral("C"), {"c.rtf"}), fileItem(QStringLiteral("D"), {"d.odt", "d.htm"}),
          fileItem(QStringLiteral("E"), {"e.pdf"})});
    struct Row {
        const char* why;
        QList<int> rows;
        QStringList targets;                         // empty: the entry is disabled
    };
    // A single item is offered what it lacks among related formats. An EPUB can become Kindle, but
    // with an AZW3 beside it nothing is left. An RTF gets Open Document and Html, not the Rich
    // Text Directory; an ODT with an HTM gets the two rich text forms. A PDF alone gives no
    // target.
    const Row rows[] = {
        {"EPUB", {0}, {"Kindle"}},
        {"EPUB and AZW3", {1}, {}},
        {"RTF", {2}, {"Open Document Format", "Html"}},
        {"ODT and HTM", {3}, {"Rich Text", "Rich Text Directory"}},
        {"a PDF alone", {4}, {}},
        {"two rows", {0, 2}, all},
    };
    const QString convert = AppMenuResources::menuConvertSelection(nullptr)->plainText();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        select(r.rows);
        const MenuItemRef options = optionsEntry(QStringLiteral("conversion_anchor"));
        ASSERT_TRUE(options);
        QAction* shown = optionsAction(QStringLiteral("conversion_anchor"));
        ASSERT_TRUE(shown);
        // No targets must show up twice: as a disabled entry and as an empty or absent submenu,
        // which shownCaptions() treats alike.
        EXPECT_EQ(shown->isEnabled(), !r.targets.isEmpty());
        EXPECT_EQ(shownCaptions(shown->menu()), r.targets);
        // The targets carry a pair whose left side names the command, unlike the plain text tag of
        // their parent. The handlers tell a conversion from other commands by that.
        for (const MenuItemRef& entry : options->children())
            EXPECT_EQ(entry->tag.value<Pair>().left.toString(), QStringLiteral("convert"));
        // The context menu belongs to the current row, so its targets are compared where the
        // selection is that row alone. Both menus must then agree.
        if (r.rows.size() == 1) {
            const MenuItemRef context = entryCaptioned(contextMenu(), convert);
            ASSERT_TRUE(context);
            EXPECT_EQ(captions(context), r.targets) << "the row's own menu";
            EXPECT_EQ(context->enabled, !r.targets.isEmpty());
        }
    }
}

// ---- The context menu

TEST_F(ImportPaneMenus, ContextMenuOfTheCurrentRow)
{
    const QString showOnDisk = AppMenuResources::menuShowOnDisk(QVariant())->plainText();
    const QString showUrl = AppMenuResources::menuShowWebInfo(QVariant())->plainText();
    const QStringList tail = {"Import", "-", "Convert Selection To", "-", "Delete"};
    list({fileItem(QStringLiteral("One"), {"one.epub"}), fileItem(QStringLiteral("Two"), {"two.epub", "two.pdf"}),
          webItem(QStringLiteral("Web"), {"https://example.org/web", "https://example.org/other"})});
    struct Row {
        const char* why;
        int row;
        QStringList middle;                          // between the edit entry and "Import"
        QStringList submenu;                         // of the disk entry
    };
    // One file needs no choice, so the disk entry has no submenu; two files give one submenu entry
    // per format. A web item has the web entry in the same place.
    const Row rows[] = {
        {"one file", 0, {"-", showOnDisk}, {}},
        {"two files", 1, {"-", showOnDisk}, {"EPUB", "PDF"}},
        {"a web item", 2, {"-", showUrl}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        select({r.row});
        const MenuItemRef menu = contextMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(captions(menu), QStringList{"Edit Book Metadata..."} + r.middle + tail);
        // The edit entry carries the item itself, so choosing it later does not depend on a row
        // number that may have shifted.
        EXPECT_EQ(variantObject<DBResourceForImport>(menu->child(0)->tag), pane->itemAt(r.row));
        // Child 0 is the edit entry and child 1 a separator, so child 2 is the disk or web entry
        // in each of these menus.
        EXPECT_EQ(captions(menu->child(2)), r.submenu);
    }
    select({0});
    // With a single file the disk entry's own tag holds the file to show.
    EXPECT_EQ(contextMenu()->child(2)->tag.value<FolderItem>().path(), sourcePath(QStringLiteral("one.epub")));
    select({2});
    const Pair address = contextMenu()->child(2)->tag.value<Pair>();
    // The item has two addresses; the menu takes the first.
    EXPECT_EQ(address.right.toString(), QStringLiteral("https://example.org/web"));
    select({});
    EXPECT_FALSE(contextMenu()) << "no current row: no menu";
}

// A right click over the pane shows the row's menu; what is chosen there
// runs. The open menu is painted over the pane for a person to look at.
TEST_F(ImportPaneMenus, RightClickShowsTheMenuAndRunsTheChoice)
{
    RecordingDesktop desktop(true);
    list({fileItem(QStringLiteral("Dune"), {"dune.epub", "dune.pdf"}), fileItem(QStringLiteral("Emma"), {"emma.epub"})});
    select({0});
    QStringList seen;
    // The hook receives the menu in place of a person and returns the action to treat as chosen,
    // or null for none. That lets the test run on without a menu waiting for a click.
    ZNTMenuPopup::testOnlySetAnswer([&](QMenu* menu, const QPoint& at) -> QAction* {
        seen = shownCaptions(menu);
        menu->popup(at);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // must return an action.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        QImage picture = pane->window()->grab().toImage();
        QPainter painter(&picture);
        // The menu is a window of its own and is not part of the grabbed pane window, so it is
        // grabbed separately and painted at its position translated into that window.
        painter.drawPixmap(pane->window()->mapFromGlobal(menu->pos()), menu->grab());
        // The painter has to let go of the image before the image is saved.
        painter.end();
        saveScreenshot(picture, QStringLiteral("import_pane_context_menu"));
        menu->hide();
        for (QAction* action : menu->actions()) {
            // The submenu follows the order of the files: index 0 is the EPUB, index 1 the PDF.
            // value() gives null instead of reading out of range if the submenu is shorter.
            if (action->menu() && action->text() == AppMenuResources::menuShowOnDisk(QVariant())->plainText())
                return action->menu()->actions().value(1);   // "PDF"
        }
        return nullptr;
    });
    const QRect firstRow = pane->controls().list->visualRect(pane->controls().list->model()->index(0, 0));
    // The signal is emitted directly with the centre of the first row, so no real mouse event is
    // needed and the checks below can follow without a wait.
    Q_EMIT pane->controls().list->customContextMenuRequested(firstRow.center());
    // value(0) yields an empty string if the menu never opened, so the check fails without reading
    // past the end of the list.
    EXPECT_EQ(seen.value(0), QStringLiteral("Edit Book Metadata..."));
    EXPECT_EQ(desktop.shownFiles, QStringList{sourcePath(QStringLiteral("dune.pdf"))});
    // This is the menu the pane itself keeps, not one built by the fixture's helper of the same
    // name.
    EXPECT_TRUE(pane->contextMenu());
}

// ---- Show On Disk

TEST_F(ImportPaneMenus, ShowOnDiskAsksTheFileManagerElseOpensTheFolder)
{
    list({fileItem(QStringLiteral("Dune"), {"dune.epub"})});
    select({0});
    // Built once, before the loop, so that the entry still names the file after the last row has
    // moved it away.
    const MenuItemRef entry = contextMenu()->child(2);
    const QString file = sourcePath(QStringLiteral("dune.epub"));
    struct Row {
        const char* why;
        bool fileManagerAnswers;
        bool fileGone;
        QStringList shown;
        QStringList opened;
    };
    // The order matters: the last row renames the file and nothing puts it back, so rows that need
    // the file must come before it.
    const Row rows[] = {
        {"the file manager shows it selected", true, false, {file}, {}},
        {"no file manager: its folder opens", false, false, {file}, {QFileInfo(file).absolutePath()}},
        {"the file went away after the menu was made: nothing", true, true, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new recorder for each row starts with empty lists, and its destructor clears the hooks
        // before the next row sets them.
        RecordingDesktop desktop(r.fileManagerAnswers);
        if (r.fileGone)
            QFile::rename(file, file + QStringLiteral(".moved"));
        // True means that the command was recognised, not that something was shown: it is expected
        // even when the file has gone.
        EXPECT_TRUE(pane->ListImport_ContextualMenuAction(*entry));
        EXPECT_EQ(desktop.shownFiles, r.shown);
        EXPECT_EQ(desktop.openedFolders, r.opened);
    }
}

// ---- Dispatch

// Each context command reaches what it runs; other tags are left alone.
TEST_F(ImportPaneMenus, ContextCommandsReachTheirHandlers)
{
    RecordingDesktop desktop(true);
    RecordingListener listener;
    shell->notificationCenter()->add(&listener);
    list({fileItem(QStringLiteral("Dune"), {"dune.epub"}), webItem(QStringLiteral("Web"), {"https://example.org/web"})});

    select({1});
    const MenuItemRef web = contextMenu();
    EXPECT_TRUE(pane->ListImport_ContextualMenuAction(*web->child(2)));
    // Fatal on purpose, since the lines below index the first post.
    ASSERT_EQ(listener.posts.size(), 1);
    EXPECT_EQ(listener.posts[0].name, QStringLiteral("showURLRequired"));
    EXPECT_EQ(listener.posts[0].sender.value<QObject*>(), pane->controls().list);
    const Pair shown = listener.posts[0].data.value<Pair>();
    // The sides differ from the menu's tag: there the address is on the right, while in the posted
    // pair it is on the left and the right holds a flag.
    EXPECT_EQ(shown.left.toString(), QStringLiteral("https://example.org/web"));
    EXPECT_FALSE(shown.right.toBool()) << "the application's own browser window";

    struct Row {
        const char* why;
        QVariant tag;
        bool handled;
    };
    // One case for each way a tag can fail to match: text that names no command, a pair whose left
    // side is not a known command, and an invalid variant.
    const Row ignored[] = {
        {"an unknown command", QStringLiteral("rename"), false},
        {"a pair of another kind", Pair(QStringLiteral("export"), QStringLiteral("png")).toVariant(), false},
        {"no tag", QVariant(), false},
    };
    for (const Row& r : ignored) {
        SCOPED_TRACE(r.why);
        const MenuItemRef entry = MenuItem::create(QStringLiteral("x"), r.tag);
        EXPECT_EQ(pane->ListImport_ContextualMenuAction(*entry), r.handled);
    }
    EXPECT_EQ(pane->controls().list->count(), 2);
    // The one post is still that of the web entry above, so the refused tags sent nothing.
    EXPECT_EQ(listener.posts.size(), 1);
    EXPECT_TRUE(desktop.shownFiles.isEmpty());
    // The listener is a local and the centre was given its address, so it is taken out before it
    // goes out of scope.
    shell->notificationCenter()->remove(&listener);
}

// "Import" from the row's menu stores that row's book; the row leaves, the
// pane stays open, and the form moves on to the next row (back to the one
// before from the last row).
TEST_F(ImportPaneMenus, ImportOfTheCurrentRow)
{
    for (const char* title : {"Dune", "Emma", "Kim"})
        epub(QStringLiteral("books/%1.epub").arg(QLatin1String(title)), QString::fromLatin1(title));
    open(ImportSource::Folder, FolderItem(sourcePath(QStringLiteral("books"))));
    // The first finished task is the reading of the folder. waitForTasks() takes a running total,
    // which is why ended starts at 1 and each import waits for one more: 2, then 3.
    ASSERT_TRUE(waitForTasks(1));
    // The order is taken from the pane, so the expectations do not rely on how the folder was
    // sorted.
    const QStringList titles = rowTitles();
    ASSERT_EQ(titles.size(), 3);
    struct Row {
        const char* why;
        int row;
        QString formShows;
    };
    // With rows t0, t1, t2, importing row 1 leaves t0, t2 and the form shows t2. Row 1 is then t2,
    // the last one; importing it leaves t0, and the form goes back to that.
    const Row rows[] = {
        {"a middle row: on to the next", 1, titles.at(2)},
        {"the last row: back to the one before", 1, titles.at(0)},
    };
    QStringList stored;
    int ended = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        select({r.row});
        ASSERT_TRUE(pane->bookForm());
        // Read before the import, because afterwards the row is gone and the same index means
        // another item.
        const QString chosen = pane->itemAt(r.row)->title();
        const MenuItemRef import = entryCaptioned(contextMenu(), QStringLiteral("Import"));
        ASSERT_TRUE(import);
        EXPECT_TRUE(pane->ListImport_ContextualMenuAction(*import));
        ASSERT_TRUE(waitForTasks(++ended));
        // The end of the task is not the end of the change: the row still has to leave and the
        // form has to load its next item.
        settle();
        EXPECT_FALSE(pane->isClosed());
        stored.append(chosen);
        EXPECT_EQ(storedTitles(), stored);
        EXPECT_FALSE(rowTitles().contains(chosen));
        ASSERT_EQ(pane->editingList().size(), 1);
        EXPECT_EQ(pane->editingList().first()->title(), r.formShows);
        // The list's active row must move together with the form, or the next context menu would
        // act on a different item from the one shown.
        EXPECT_EQ(pane->itemAt(int(pane->controls().list->activeItemIndex()))->title(), r.formShows);
    }
    EXPECT_EQ(rowTitles(), QStringList{titles.at(0)});
    EXPECT_EQ(shell->posts.size(), 2) << "one importBooks each";
}

// Each options command reaches what it runs.
TEST_F(ImportPaneMenus, OptionsCommandsReachTheirHandlers)
{
    list({fileItem(QStringLiteral("A"), {"a.epub"}), fileItem(QStringLiteral("B"), {"b.pdf"}),
          fileItem(QStringLiteral("C"), {"c.pdf"}), fileItem(QStringLiteral("D"), {"d.epub"})});
    select({0, 1});
    EXPECT_EQ(pane->editingList().size(), 1) << "selecting shows the current row";
    pane->ZNTButtonOptions_Action(optionsEntry(QStringLiteral("editmulti")).get());
    settle();
    EXPECT_EQ(pane->editingList().size(), 2) << "every selected item";

    // Rows 0 and 1 are still selected. The merge keeps A and gives it B's PDF, so A then lists
    // epub and pdf, and C and D move up to rows 1 and 2.
    pane->ZNTButtonOptions_Action(optionsEntry(QStringLiteral("merge")).get());
    settle();
    EXPECT_EQ(rowTitles(), QStringList({"A", "C", "D"})) << "B went into A";
    EXPECT_EQ(pane->itemAt(0)->formatsExtensionsList(), QStringList({"epub", "pdf"}));

    // Through the button, as a person chooses.
    select({1, 2});
    QAction* remove = optionsAction(QStringLiteral("delete"));
    ASSERT_TRUE(remove);
    QMenu* popped = nullptr;
    ZNTMenuPopup::testOnlySetAnswer([&](QMenu* menu, const QPoint&) {
        popped = menu;
        return remove;
    });
    // The click runs the whole path: the button pops up its menu, the hook answers with the delete
    // action, and the pane runs it on the selected C and D.
    QTest::mouseClick(pane->controls().optionsButton, Qt::LeftButton);
    settle();
    EXPECT_EQ(popped, pane->controls().optionsButton->menu());
    EXPECT_EQ(rowTitles(), QStringList{"A"});
}

// The row's edit entry shows that item; Delete removes every selected row.
TEST_F(ImportPaneMenus, ContextEditAndDelete)
{
    list({fileItem(QStringLiteral("A"), {"a.epub"}), fileItem(QStringLiteral("B"), {"b.epub"}),
          fileItem(QStringLiteral("C"), {"c.epub"})});
    select({0, 1});
    // Two items are put in the form first, so that the edit entry has something to narrow down to
    // one.
    pane->ZNTButtonOptions_Action(optionsEntry(QStringLiteral("editmulti")).get());
    settle();
    ASSERT_EQ(pane->editingList().size(), 2);
    const MenuItemRef menu = contextMenu();
    EXPECT_TRUE(pane->ListImport_ContextualMenuAction(*menu->child(0)));
    settle();
    ASSERT_EQ(pane->editingList().size(), 1);
    EXPECT_EQ(pane->editingList().first(), pane->itemAt(0));

    // The menu was built before the edit, yet Delete removes rows 0 and 1: showing one item in the
    // form left the selection as it was.
    EXPECT_TRUE(pane->ListImport_ContextualMenuAction(*entryCaptioned(menu, QStringLiteral("Delete"))));
    settle();
    EXPECT_EQ(rowTitles(), QStringList{"C"}) << "both selected rows, not only the current one";
}

// "Convert Selection To" of either menu starts the conversion of the
// selection, which first asks for a folder (cancelled here).
TEST_F(ImportPaneMenus, ConversionCommandsOfBothMenus)
{
    auto dialogs = std::make_shared<CancellingDialogs>();
    // install() hands back the service it replaces, which is put back at the end so that other
    // tests do not get the cancelling one.
    const auto previous = DialogService::install(dialogs);
    list({fileItem(QStringLiteral("Dune"), {"dune.epub"}), fileItem(QStringLiteral("Emma"), {"emma.epub"})});
    select({0, 1});
    const MenuItemRef options = optionsEntry(QStringLiteral("conversion_anchor"));
    // Two selected rows offer all the targets, so child 0 is "Epub" and child 1 "Kindle". The
    // count is checked before that index is used.
    ASSERT_TRUE(options && options->count() > 1);
    pane->ZNTButtonOptions_Action(options->child(1).get());                    // "Kindle"
    EXPECT_EQ(dialogs->folderRequests, 1);
    const MenuItemRef context = entryCaptioned(contextMenu(), QStringLiteral("Kindle"));
    ASSERT_TRUE(context);
    EXPECT_TRUE(pane->ListImport_ContextualMenuAction(*context));
    EXPECT_EQ(dialogs->folderRequests, 2);
    EXPECT_TRUE(dialogs->alerts.isEmpty());
    EXPECT_EQ(pane->controls().list->count(), 2) << "cancelled: nothing converted";
    DialogService::install(previous);
}

// The item commands act on the one item the form shows: with two items
// edited together they open nothing and change no row.
TEST_F(ImportPaneMenus, ItemCommandsDoNothingWithTwoItemsEdited)
{
    list({fileItem(QStringLiteral("Dune"), {"dune.epub"}), fileItem(QStringLiteral("Emma"), {"emma.epub"})});
    select({0, 1});
    pane->ZNTButtonOptions_Action(optionsEntry(QStringLiteral("editmulti")).get());
    // Waits for the state the test needs, two items in the form, since the commands below would
    // act on a single item until then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->editingList().size() == 2; }, 20000));
    QStringList commands = kOneItemCommands + kShownItemCommands;
    commands.removeAll(QStringLiteral("pdfmetaextractor"));      // acts on the current row
    for (const QString& tag : commands) {
        SCOPED_TRACE(tag.toStdString());
        const MenuItemRef entry = optionsEntry(tag);
        ASSERT_TRUE(entry);
        pane->ZNTButtonOptions_Action(entry.get());
        EXPECT_EQ(pane->controls().list->count(), 2);
        EXPECT_TRUE(pane->webLookups()->floatingViews().isEmpty());
        // The popover may not exist yet, so the pointer is tested before it is asked whether it is
        // shown.
        EXPECT_FALSE(pane->webLookups()->PopoverMac() && pane->webLookups()->PopoverMac()->isShown());
        // A running timer would mean that a web search had been scheduled even though no window is
        // open yet.
        EXPECT_FALSE(pane->webLookups()->TimerMDWebSearch()->isRunning());
    }
    pane->ZNTButtonOptions_Action(nullptr);          // the menu closed without a choice
    EXPECT_EQ(pane->controls().list->count(), 2);
}
