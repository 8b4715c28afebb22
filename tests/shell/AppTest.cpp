// The application object: start-up on a fresh home and with each kind of
// preferred library, library folders, documents handed over, the menu bar's
// localisation pass and the application's own menu commands.
#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/FreePages.h"
#include "shell/AppShellTestSupport.h"
#include "support/DiskFaults.h"
#include "support/TestSupport.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/shared/CitationStyles.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

// Runs a first start from nothing: start() has to make the library, store it as the preferred one,
// list it among the recent ones and open a window on it. The first assertion fixes the
// precondition that the Documents folder does not exist yet, so whatever is found there later was
// made by the start itself.
TEST_F(AppFixture, AFreshHomeGetsItsLibraryAndAWindowOnIt)
{
    ASSERT_FALSE(QFileInfo::exists(documents()));
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    const QDir folder(library());
    EXPECT_TRUE(folder.exists(QStringLiteral("Covers")));
    EXPECT_TRUE(folder.exists(QStringLiteral("Books")));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral(".metadata_never_index"))).size(), 0);
    EXPECT_TRUE(folder.exists(QStringLiteral("Folvane.fvl")));
    EXPECT_TRUE(folder.exists(QStringLiteral("info.plist")));
    ASSERT_TRUE(app.preferences());
    EXPECT_EQ(app.preferences()->defaultLibrary().path(), library());
    home.settle();                                   // the settings files are written on a worker
    EXPECT_TRUE(readFile(home.configFolder() + QStringLiteral("/quernfield.folvane.prefs.plist"))
                    .contains(QUrl::fromLocalFile(library()).toString().toUtf8()))
        << "libraryPath is the folder's file URL";
    // Written when the library loaded, not only at quit.
    EXPECT_TRUE(QFile::exists(app.recentLibrariesFile().path()));
    // An assertion, not an expectation, because the next line takes first() from the list, which
    // must not be done on an empty one.
    ASSERT_EQ(app.recentLibraries()->items().size(), 1);
    EXPECT_EQ(app.recentLibraries()->items().first()->file().path(), library() + QStringLiteral("/Folvane.fvl"));

    LibraryViewerWind* window = libraryWindows().first();
    EXPECT_EQ(app.activeLibraryWindow(), window);
    EXPECT_EQ(app.documentsFolder().path(), library());
    const QImage grab = window->grab().toImage();
    saveScreenshot(grab, QStringLiteral("a1-library-window"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(LibraryViewerWind::kDefaultWidth, LibraryViewerWind::kDefaultHeight));
    ASSERT_TRUE(window->menuBar());
    EXPECT_EQ(window->menuBar()->actions().size(), 6);
    // Looks for drawn text along one row of pixels, at half the bar's height. The colour two
    // pixels in from the right edge, beyond the menu titles, stands for the bare bar, and each of
    // the first 250 pixels that differs from it counts as ink. A bar that was laid out but not
    // painted gives 0 and fails the test of more than 5.
    const int y = window->menuBar()->height() / 2;
    const QColor background = grab.pixelColor(grab.width() - 2, y);
    int ink = 0;
    for (int x = 0; x < 250; ++x)
        ink += grab.pixelColor(x, y) != background ? 1 : 0;
    EXPECT_GT(ink, 5) << "the menu bar is drawn";
    EXPECT_TRUE(window->controls().LibraryTeque->isVisible()) << "the library's shelf is laid out";
}

// The start replaces a preference that names no folder, but leaves a folder alone even when it
// holds nothing of a library. Each row gets a home and an App of its own, so one row's preference
// cannot decide the next row's result.
TEST_F(AppFixture, APreferredLibraryThatIsNoFolderIsReplacedAnEmptyFolderIsKept)
{
    struct Row {
        const char* why;
        // A function and not a path, because the item has to be made inside a home that exists
        // only once its row runs. It answers the path to prefer.
        std::function<QString(const QString&)> make; // makes the preferred item in the home
        bool replaced;
    };
    const Row rows[] = {
        {"missing", [](const QString& h) -> QString { return h + QStringLiteral("/gone"); }, true},
        {"a file", [](const QString& h) -> QString { return writeFile(h + QStringLiteral("/afile"), "x"); }, true},
        {"an empty folder", [](const QString& h) -> QString { QDir().mkpath(h + QStringLiteral("/Empty")); return h + QStringLiteral("/Empty"); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        FreshHome fresh;
        const QString preferred = r.make(fresh.path());
        {
            // The inner block ends this object's life before the App is built, so the application
            // can learn of the choice only from what was stored and not from an object the test
            // still holds.
            AppPreference preferences;
            preferences.setDefaultLibrary(FolderItem(preferred));
        }
        App local;
        local.Event_Open();
        const QString made = fresh.path() + QStringLiteral("/Documents/Folvane Library");
        EXPECT_EQ(local.preferences()->defaultLibrary().path(), r.replaced ? made : preferred);
        // Checks both directions at once: the default library exists when the preference was
        // replaced, and does not exist when the preferred folder was kept.
        EXPECT_EQ(QFileInfo::exists(made), r.replaced);
        if (!r.replaced) {
            EXPECT_FALSE(QFileInfo::exists(preferred + QStringLiteral("/Covers"))) << "nothing made inside it";
            EXPECT_FALSE(QFileInfo::exists(preferred + QStringLiteral("/Books")));
        }
        EXPECT_TRUE(waitForLibraryWindows(1)) << "a window whenever a library folder exists";
        // The fixture's clean-up is run by hand so that the next row does not start with this
        // row's window. GoogleTest calls TearDown once more after the body, and no SetUp comes
        // between, so TearDown must stand being run several times in succession.
        TearDown();
    }
}

// The folder's name is the given name followed by " Library": "Mine" gives "Mine Library", and an
// empty name gives "Folvane Library". A parent that is a file, or a null item, gives a null item
// back, which is how callers learn that nothing was made.
TEST_F(AppFixture, LibraryFoldersAreMadeInsideAFolderParentOnly)
{
    const QString parent = home.path();
    EXPECT_EQ(app.p_createLibraryFolder(FolderItem(parent), QStringLiteral("Mine")).path(), parent + QStringLiteral("/Mine Library"));
    EXPECT_TRUE(QFileInfo(parent + QStringLiteral("/Mine Library/Covers")).isDir());
    EXPECT_EQ(app.p_createLibraryFolder(FolderItem(parent), QString()).path(), parent + QStringLiteral("/Folvane Library"));
    EXPECT_TRUE(app.p_createLibraryFolder(FolderItem(writeFile(parent + QStringLiteral("/f"), "x")), QString()).isNull());
    EXPECT_TRUE(app.p_createLibraryFolder(FolderItem(), QString()).isNull());
    // An existing library keeps its marker file's content.
    writeFile(parent + QStringLiteral("/Mine Library/.metadata_never_index"), "kept");
    // The same parent and name again, now that the folder exists. The marker is made empty the
    // first time, so the word written into it just above would be lost if the second call wrote
    // the file anew.
    app.p_createLibraryFolder(FolderItem(parent), QStringLiteral("Mine"));
    EXPECT_EQ(readFile(parent + QStringLiteral("/Mine Library/.metadata_never_index")), QByteArray("kept"));

    // documentsFolder: the default location, not made, before anything is chosen.
    EXPECT_EQ(app.documentsFolder().path(), documents() + QStringLiteral("/Folvane Library"));
}

// Two routes for what the system hands over: a folder that holds a library file opens as a
// library, and everything else is posted as "bookFileDropped" for the import to judge. The first
// half hears the posts through a recorder, the second half counts windows.
TEST_F(AppFixture, DocumentsHandedOverArePostedOrOpened)
{
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    // The library window takes dropped files: here the recorder hears them instead.
    for (LibraryViewerWind* window : libraryWindows())
        app.notificationCenter()->remove(window);
    Recorder recorder;
    app.notificationCenter()->add(&recorder);
    const QString book = writeFile(home.path() + QStringLiteral("/b.epub"), "PK");
    // The extension is in capitals and the file is still expected among the posted items, with its
    // path unchanged.
    const QString comic = writeFile(home.path() + QStringLiteral("/c.CBZ"), "PK");
    const QString other = writeFile(home.path() + QStringLiteral("/notes.xyz"), "x");
    // Differs from the library's file name only in the case of its first letter. The name must
    // match exactly, so this file takes the import's route like the others.
    const QString wrongCase = writeFile(home.path() + QStringLiteral("/loose/folvane.fvl"), "x");
    QDir().mkpath(home.path() + QStringLiteral("/plain"));

    app.Event_OpenDocument(FolderItem(book));
    app.Event_OpenDocument(FolderItem(comic));
    app.Event_OpenDocument(FolderItem(home.path() + QStringLiteral("/plain")));
    app.Event_OpenDocument(FolderItem(other));
    app.Event_OpenDocument(FolderItem(wrongCase));
    // Every item but a library file goes to the import, which says what a
    // file of no book format is.
    QStringList posted;
    for (const QVariant& item : recorder.data)
        posted.append(item.value<FolderItem>().path());
    // Five items were handed over one at a time, so five posts are expected, one for each. The
    // next check compares the paths in the order they were handed over, so a post that is merged,
    // dropped or reordered shows.
    EXPECT_EQ(recorder.names, QStringList(5, QStringLiteral("bookFileDropped")));
    EXPECT_EQ(posted, (QStringList{book, comic, home.path() + QStringLiteral("/plain"), other, wrongCase}));
    EXPECT_EQ(recorder.senders.at(0).value<QObject*>(), &app);
    EXPECT_TRUE(QFile::exists(wrongCase)) << "\"folvane.fvl\" is no library file: not opened, not moved";
    EXPECT_TRUE(answerer->confirmations.isEmpty()) << "no move of a stray library file offered";
    // Puts the windows back as listeners before the part that opens a library. The recorder is
    // taken out and added again after them, so it stands behind the windows in the order of
    // registration.
    app.notificationCenter()->remove(&recorder);
    for (LibraryViewerWind* window : libraryWindows())
        app.notificationCenter()->add(window);
    app.notificationCenter()->add(&recorder);

    // A folder holding a library opens it; the same library again comes to the front.
    const QString second = app.p_createLibraryFolder(FolderItem(home.path()), QStringLiteral("Second")).path();
    // p_createLibraryFolder makes the folder but not the library's file. Copying these two files
    // from the first library turns it into a folder that holds a library, which is what sends the
    // next call down the opening route.
    for (const char* name : {"Folvane.fvl", "info.plist"})
        QFile::copy(library() + u'/' + QLatin1String(name), second + u'/' + QLatin1String(name));
    app.Event_OpenDocument(FolderItem(second));
    ASSERT_TRUE(waitForLibraryWindows(2));
    app.Event_OpenDocument(FolderItem(second));
    // Runs what the second request may have queued. Without it a wrongly opened window could still
    // be waiting in the queue, and the count of 2 would prove nothing.
    deliverQueued();
    EXPECT_EQ(libraryWindows().size(), 2) << "no second window on one library";
    // Two libraries were opened, one of them twice, and the list has two entries: opening a
    // library again adds no duplicate.
    EXPECT_EQ(app.recentLibraries()->items().size(), 2);
    // The recorder is a local registered by its address and app outlives it, so it has to be
    // unregistered before the body returns.
    app.notificationCenter()->remove(&recorder);
}

// Sets up by hand what an interrupted copy leaves behind and expects the opening to clear it: the
// copy named in the note, the temporary file beside it and then the note itself, so that the same
// work is not found again at the next opening.
TEST_F(AppFixture, OpeningALibraryUndoesCopiesAKillInterrupted)
{
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    // A library left by a killed copy: its note names a copy no format names,
    // and the temporary file beside it is still there.
    const QString second = app.p_createLibraryFolder(FolderItem(home.path()), QStringLiteral("Second")).path();
    for (const char* name : {"Folvane.fvl", "info.plist"})
        ASSERT_TRUE(QFile::copy(library() + u'/' + QLatin1String(name), second + u'/' + QLatin1String(name)));
    const QString copy = writeFile(second + QStringLiteral("/Books/A/x_7.epub"), "PK");
    const QString temporary = writeFile(second + QStringLiteral("/Books/A/.fvcopy-Ab12Cd.part"), "PK");
    // The control case. It lies in the same folder as the noted copy and no format names it
    // either; the one difference is that the note does not list it, and that alone must save it.
    const QString kept = writeFile(second + QStringLiteral("/Books/A/y_8.epub"), "PK");
    // The note is a property list holding an array of paths relative to the library's folder:
    // "Books/A/x_7.epub" stands for the file made above under Second Library. The temporary file
    // is not listed, yet it has to go too.
    const QString note = writeFile(second + QStringLiteral("/.fvpending/n.plist"),
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                                   "<array><string>Books/A/x_7.epub</string></array></plist>\n");

    app.Event_OpenDocument(FolderItem(second));
    ASSERT_TRUE(waitForLibraryWindows(2));
    EXPECT_FALSE(QFile::exists(copy)) << "the noted copy no format names";
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(QFile::exists(note));
    EXPECT_TRUE(QFile::exists(kept)) << "a file no note names is never touched";
}

// Runs the pass over the shared menu bar in two languages, then checks the tags, icons and
// separators it leaves. The same rows are compared both times, so the second pass shows that
// titles can be set again over ones already in place.
TEST_F(AppFixture, TheLocalisationPassSetsTitlesTagsAndIcons)
{
    TestResources resources;
    QFile::copy(QStringLiteral(FV_SOURCE_DIR "/resources/socket.png"), resources.path() + QStringLiteral("/socket.png"));
    QFile::copy(QStringLiteral(FV_SOURCE_DIR "/resources/dropbox.png"), resources.path() + QStringLiteral("/dropbox.png"));
    // The translations probe how a title is put together. "New Library" is looked up without its
    // dots, which are added afterwards: "Nouvelle...". In the donation title only the first ^0 is
    // filled, giving "Soutenir Folvane et ^0". "Read ^0" shows as "Read", its placeholder gone
    // together with the space, while "Lire^0" has no space there and stays as it is.
    resources.add(QStringLiteral("fr.lproj/localizable.strings"),
                  "\"Donate to Support ^0\" = \"Soutenir ^0 et ^0\";\n\"New Library\" = \"Nouvelle\";\n"
                  "\"Read ^0\" = \"Lire^0\";\n\"About\" = \"A propos de\";\n\"Zoom\" = \"Agrandir\";\n");
    MainMenuBar& bar = MainMenuBar::shared();
    const auto title = [&](const char* name) { return bar.find(QString::fromLatin1(name))->text; };

    // The language is set first, because the pass uses the one in force when it runs. Changing it
    // later does not count until the pass is run again, as is done below for French.
    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("en")});
    app.pp_localizedMenuItems();
    // The columns are the entry's name in the menu bar, its title with English preferred and its
    // title with French preferred. Rows with the same text twice have no French string in the
    // test's table and fall back to the untranslated title.
    struct Row { const char* entry; const char* untranslated; const char* french; };
    const Row rows[] = {
        {"FileNew", "New Library...", "Nouvelle..."},
        {"AppCheckUpdates", "Check For Updates...", "Check For Updates..."},
        {"AppAbout", "About Folvane", "A propos de Folvane"},
        {"AppDonate", "Donate to Support Folvane", "Soutenir Folvane et ^0"},
        {"FileCopyToAppFolder", "Folvane Styled Folder", "Folvane Styled Folder"},
        {"FileReadBook", "Read", "Lire^0"},
        {"FileBuyBook", "Buy", "Buy"},
        {"ExportMDAsBibText", "BibTex", "BibTex"},
        {"FileImportFromDropbox", "Dropbox", "Dropbox"},
        {"FileListOfReferences", "List Of References From Selection With Style", "List Of References From Selection With Style"},
        {"EditClear", "Delete", "Delete"},
        {"EditCopy", "&Copy", "&Copy"},
        {"HelpAppHelp", "Folvane Help", "Folvane Help"},
        {"WindowZoom", "Zoom", "Agrandir"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(title(r.entry), QString::fromUtf8(r.untranslated)) << r.entry;

    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("fr")});
    app.pp_localizedMenuItems();
    for (const Row& r : rows)
        EXPECT_EQ(title(r.entry), QString::fromUtf8(r.french)) << r.entry;

    struct Tag { const char* entry; const char* tag; };
    // A tag names a command, not an entry: FileCopyToFolder and FileCopyFilesOnly share
    // "copyToDiskFolder". Code that looks for an entry by its tag can therefore meet more than
    // one.
    const Tag tags[] = {{"FileCopyToLibrary", "copyToAppLib"}, {"FileCopyToFolder", "copyToDiskFolder"},
                        {"FileCopyFilesOnly", "copyToDiskFolder"}, {"FileCopyToGoogleDrive", "copyToGoogledrive"},
                        {"FileImportFromGoogleDrive", "import_googledrive"}, {"EditClear", "delete"},
                        {"OrganizeByStatus", "status"}, {"ExportMDAsBibText", "md_export_bibtex"}};
    for (const Tag& t : tags)
        EXPECT_EQ(bar.find(QString::fromLatin1(t.entry))->tag.toString(), QString::fromLatin1(t.tag)) << t.entry;
    // The type is checked before the value because toBool() also answers false for an invalid
    // QVariant. The Zoom command flips this flag later, so the pass has to leave a real bool
    // there.
    EXPECT_EQ(bar.find("WindowZoom")->tag.metaType(), QMetaType::fromType<bool>());
    EXPECT_FALSE(bar.find("WindowZoom")->tag.toBool());
    EXPECT_TRUE(bar.find("ViewMenu")->children().last()->isSeparator());
    EXPECT_EQ(bar.find("SharingWebServerON")->icon.size(), QSize(20, 20));
    EXPECT_EQ(bar.find("FileCopyToDropbox")->icon.size(), QSize(20, 20));
    EXPECT_TRUE(bar.find("SharingSendMail")->icon.isNull()) << "no such resource here: no icon";
    EXPECT_FALSE(bar.find("FileMenu")->tag.isValid());
}

// The citation engine's style list (a process of its own) is not run on the
// way to the first window: after it, or as soon as a menu is about to show;
// then File > List Of References gets the styles.
class AppCitationStylesTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const QString engine = dir.path() + QStringLiteral("/FolvaneCitationEngine");
        // A shell script plays the engine. Each run appends one line to the runs file, so the
        // number of lines is the number of runs, and prints a single style with its name and
        // identifier parted by a tab. The doubled backslashes leave \t and \n for the shell's
        // printf to turn into the real characters.
        writeFile(engine, "#!/bin/sh\necho run >> '" + runsFile().toUtf8() + "'\nprintf 'Name:APA\\tIdentifier:apa\\n'\n");
        QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("FOLVANE_CITATION_ENGINE", engine.toUtf8());
        CitationStyles::shared().testOnlyReset();
        // The submenu's entries before any style is listed. Entries from this index on are taken
        // to be styles, both by listedTags() and by the clean-up.
        kept = references()->count();
    }
    // The menu bar is shared by all tests of the process, so styles left in it would be counted as
    // fixed entries by the next SetUp. Removing from the end down to kept leaves the fixed entries
    // and their indexes alone. The base class is torn down last, in reverse of SetUp.
    void TearDown() override
    {
        while (references()->count() > kept)
            references()->removeAt(references()->count() - 1);
        CitationStyles::shared().testOnlyReset();
        qunsetenv("FOLVANE_CITATION_ENGINE");
        AppFixture::TearDown();
    }
    static MenuItemRef references() { return MainMenuBar::shared().find(QStringLiteral("FileListOfReferences")); }
    QString runsFile() const { return dir.path() + QStringLiteral("/runs"); }
    // Once the styles are listed: the styles' tags the submenu got, and the engine's runs.
    QStringList listedTags()
    {
        // When the list does not arrive in time a marker text is returned instead of an empty
        // list, so the comparison in the test fails with a message that tells "no answer" from "no
        // styles".
        if (!QTest::qWaitFor([] { return CitationStyles::shared().listed().has_value(); }, 15000))
            return {QStringLiteral("never listed")};
        // Gives handlers still waiting in the event queue a turn, so that the submenu is read
        // after they have filled it.
        QCoreApplication::processEvents();
        QStringList tags;
        for (qsizetype i = kept; i < references()->count(); ++i)
            tags.append(references()->child(i)->tag.toString());
        return tags;
    }
    // Counts processes that really ran, from the lines the script wrote, whereas runCount() is the
    // application's own count. A test can use one to check the other.
    int runs() const { return readFile(runsFile()).count('\n'); }
    QTemporaryDir dir;
    qsizetype kept = 0;
};

TEST_F(AppCitationStylesTest, TheStylesAreListedAfterTheFirstWindowIsPainted)
{
    start();
    // Read directly after start(), before the test hands control to the event loop. That is the
    // moment that counts: the list may be asked for only later, once a window has been waited for.
    EXPECT_EQ(CitationStyles::shared().runCount(), 0) << "no engine on the way to the window";
    ASSERT_TRUE(waitForLibraryWindows(1));
    EXPECT_EQ(listedTags(), QStringList{QStringLiteral("apa")});
    EXPECT_EQ(runs(), 1);
}

TEST_F(AppCitationStylesTest, AMenuAboutToShowAsksForTheStylesFirst)
{
    // There is no start() in this test and so no window whose painting could ask for the styles.
    // The count going from 0 to 1 can then only come from Event_EnableMenuItems.
    app.bindMenuHandlers();
    app.pp_localizedMenuItems();
    EXPECT_EQ(CitationStyles::shared().runCount(), 0);
    app.Event_EnableMenuItems();                     // what runs before any menu shows
    EXPECT_EQ(CitationStyles::shared().runCount(), 1);
    EXPECT_EQ(listedTags(), QStringList{QStringLiteral("apa")});
    // The same call again once the list is there: the count stays at 1, so showing menus
    // repeatedly does not start the engine each time.
    app.Event_EnableMenuItems();
    EXPECT_EQ(CitationStyles::shared().runCount(), 1) << "listed once";
}

TEST_F(AppFixture, TheApplicationsCommandsWorkWithoutAWindowAndCountAsHandled)
{
    // A local answerer hides the fixture's member of the same name. install() hands back the
    // service it replaces, which is kept in before and put back at the end of the test, so that
    // the local one does not stay installed.
    const auto answerer = std::make_shared<Answerer>();
    const auto before = DialogService::install(answerer);
    MainMenuBar& bar = MainMenuBar::shared();
    app.bindMenuHandlers();
    app.pp_localizedMenuItems();
    app.testOnlySetPreferredLanguages(QStringList{QStringLiteral("en")});
    EXPECT_EQ(app.applicationMenuHandlers().names().size(), 12);

    // No window: Zoom keeps its text and tag.
    EXPECT_TRUE(MenuCommands::choose(*bar.find("WindowZoom")));
    EXPECT_FALSE(bar.find("WindowZoom")->tag.toBool());
    EXPECT_TRUE(MenuCommands::choose(*bar.find("WindowMinimize")));
    EXPECT_TRUE(MenuCommands::choose(*bar.find("FileCloseWindow")));
    app.Event_EnableMenuItems();
    EXPECT_FALSE(bar.find("FileCloseWindow")->enabled);
    // Quit with no window to close: the application ends, once.
    EXPECT_TRUE(MenuCommands::choose(*bar.find("FileQuit")));
    // The quit is counted rather than carried out, so the test runs on after it. Exactly 1 also
    // rules out a second quit being asked for along the way.
    EXPECT_EQ(quits, 1);

    // Cancelled dialogs change nothing.
    EXPECT_TRUE(MenuCommands::choose(*bar.find("FileOpen")));
    EXPECT_TRUE(MenuCommands::choose(*bar.find("FileNew")));
    // The answerer has been given no files yet, so both choosers end as cancelled but are still
    // recorded. Index 0 is the request of FileOpen and index 1 that of FileNew, in the order the
    // commands were chosen.
    ASSERT_EQ(answerer->requests.size(), 2);
    EXPECT_EQ(answerer->requests.at(0).filter, QStringLiteral("Library (*.fvl)"));
    EXPECT_EQ(answerer->requests.at(1).suggestedName, QStringLiteral("Folvane"));
    EXPECT_TRUE(libraryWindows().isEmpty());

    // New Library: made where chosen, loaded under its name.
    app.Event_Open();
    ASSERT_TRUE(waitForLibraryWindows(1));
    // The chosen path is split into a parent and a name and follows the rule for library folders:
    // "Papers" in the home becomes the folder "Papers Library", with the library's file inside it.
    answerer->files = {home.path() + QStringLiteral("/Papers")};
    EXPECT_TRUE(MenuCommands::choose(*bar.find("FileNew")));
    ASSERT_TRUE(waitForLibraryWindows(2));
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/Papers Library/Folvane.fvl")));

    // Zoom on a window flips its tag and title, twice.
    QWidget* front = libraryWindows().first();
    MenuCommands::testOnlySetFrontWindow(front);
    // The enabled state is worked out when this is called, not when a window appears, so it has to
    // run again after the front window is set.
    app.Event_EnableMenuItems();
    EXPECT_TRUE(bar.find("FileCloseWindow")->enabled);
    MenuCommands::choose(*bar.find("WindowZoom"));
    EXPECT_TRUE(bar.find("WindowZoom")->tag.toBool());
    EXPECT_EQ(bar.find("WindowZoom")->text, QStringLiteral("Restore"));
    MenuCommands::choose(*bar.find("WindowZoom"));
    EXPECT_FALSE(bar.find("WindowZoom")->tag.toBool());
    EXPECT_EQ(bar.find("WindowZoom")->text, QStringLiteral("Zoom"));
    MenuCommands::choose(*bar.find("FileCloseWindow"));
    // The front window was set by hand to a window that is now closing. It is cleared before
    // events are run, so that no later command is sent to a window already gone.
    MenuCommands::testOnlySetFrontWindow(nullptr);
    EXPECT_TRUE(spinUntil([&] { return libraryWindows().size() == 1; })) << "the front window closed";

    // Open Recent lists what was loaded.
    app.pp_updateRecentMenu();
    // Still two entries although one of the windows has closed: the menu follows the libraries
    // loaded, not the windows open.
    EXPECT_EQ(bar.find("FileOpenRecent")->count(), 2);
    EXPECT_TRUE(bar.find("FileOpenRecent")->enabled);
    DialogService::install(before);
}

TEST_F(AppFixture, WithoutAFolderTheCurrentLibraryFolderIsOpenedThroughAConnector)
{
    // A null folder stands for the current library folder. Nothing has been chosen or made yet, so
    // there is nothing to open, and the load must end quietly without a window or a new folder.
    app.pp_libraryLoad(FolderItem(), QString());
    QTest::qWait(0);
    EXPECT_TRUE(libraryWindows().isEmpty()) << "no library folder yet: no window";

    // An empty name under the user's documents gives "Folvane Library", the very folder a null
    // item falls back to. The next load therefore finds it without being told where it is.
    app.p_createLibraryFolder(FolderItem(app.userDocuments()), QString());
    app.pp_libraryLoad(FolderItem(), QStringLiteral("Named"));
    ASSERT_EQ(libraryWindows().size(), 1) << "shown at once, before its library has loaded";
    // A window can exist with no library in it for a while. Code that takes windows from
    // libraryWindows() has to allow for a null currentLibrary().
    EXPECT_FALSE(libraryWindows().first()->currentLibrary());
    ASSERT_TRUE(waitForLibraryWindows(1));
    LibraryViewerWind* window = libraryWindows().first();
    // The title is the library's name, then (once My Library is selected,
    // which may already be so) what is shown.
    EXPECT_EQ(window->windowTitle().section(QStringLiteral(" - "), 0, 0), QStringLiteral("Named"))
        << "the custom name becomes the library's";
    EXPECT_EQ(window->libraryFolder().path(), library());
    EXPECT_TRUE(QFileInfo::exists(library() + QStringLiteral("/Folvane.fvl")));
}

// A start whose library cannot be had reports why (the error service: an
// alert and a line on standard error) and ends with a non-zero status, with
// no window idling behind; Documents that cannot be written and resources
// without the library's creation script (then no library folder is begun
// at all).
TEST_F(AppFixture, AStartWithoutAUsableLibraryReportsAndEnds)
{
    enum class Cause { DocumentsLocked, NoCreationScript };
    struct Row {
        const char* why;
        Cause cause;
        const char* message;
        const char* explanation;                     // in the report's explanation; "" for any
    };
    const Row rows[] = {
        {"Documents cannot be written", Cause::DocumentsLocked, "The library folder cannot be made.", ""},
        {"the creation script is missing", Cause::NoCreationScript, "The library folder cannot be made.",
         "resources were not found: the script that makes a new library (FolvaneDB.sql) is missing"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        FreshHome fresh;
        const QString documents = fresh.path() + QStringLiteral("/Documents");
        // Held in optionals because each row needs only one of the two obstacles. They are
        // declared after fresh and so destroyed before it, which gives the folder its rights back
        // before the home that holds it goes.
        std::optional<ScopedUnwritable> unwritable;
        QTemporaryDir emptyResources;
        std::optional<ScopedEnv> resources;
        if (r.cause == Cause::NoCreationScript) {
            resources.emplace("FOLVANE_RESOURCES", emptyResources.path().toUtf8());
        } else {
            // A fresh home has no Documents folder, and only an existing folder can be made
            // unwritable, so it is made first.
            ASSERT_TRUE(QDir().mkpath(documents));
            unwritable.emplace(documents);
            if (!unwritable->works())
                GTEST_SKIP() << "no folder can be made unwritable here";
        }
        // Recording begins before the App is built, so that reports made anywhere in its start-up
        // are caught.
        ScopedErrorRecorder recorder;
        // Both belong to the fixture and keep their values from row to row. Without the reset the
        // wait for quits > 0 could end at once on the previous row's quit.
        quits = 0;
        exitStatus = 0;
        App local;
        local.bindMenuHandlers();
        local.Event_Open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000)) << "the program ends";
        EXPECT_EQ(exitStatus, App::kStartupFailureStatus);
        QStringList messages;
        for (const ErrorReport& report : recorder.reports())
            messages.append(report.message + QStringLiteral(" | ") + report.explanation);
        // One report has to match both parts, so a message from one and an explanation from
        // another do not add up to a pass. An empty explanation in the table matches any text,
        // because every string contains the empty one.
        EXPECT_TRUE(std::any_of(messages.cbegin(), messages.cend(), [&](const QString& m) {
            return m.contains(QLatin1String(r.message)) && m.contains(QLatin1String(r.explanation));
        })) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(libraryWindows().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/Folvane Library/Folvane.fvl")));
        if (r.cause == Cause::NoCreationScript) {
            EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/Folvane Library"))) << "no half-made library";
            EXPECT_TRUE(local.preferences()->defaultLibrary().isNull()) << "no library preferred";
        }
        // A full restart of the fixture between rows. SetUp is run again so that the next row, or
        // GoogleTest's own TearDown after the last one, finds the fixture prepared.
        TearDown();
        SetUp();
    }
}

// A start whose library is there but does not load (its file damaged, a
// folder that lost its file, a folder that cannot be written) ends nothing:
// the library's files stay as they are, an alert within the window says
// why and offers Open a Backup…, Open Another Library… and New Library…,
// and the program goes on with the library chosen (the window left without
// one then goes), or with that window and no library.
TEST_F(AppFixture, AStartWhoseLibraryDoesNotLoadOffersAnotherAndGoesOn)
{
    enum class Cause { Damaged, LostFile, ReadOnly };
    enum class Choice { None, Backup, Another, New };
    struct Row {
        const char* why;
        Cause cause;
        Choice choice;
        const char* message;                         // part of the alert's message
    };
    const Row rows[] = {
        {"its file's first bytes wiped, nothing chosen", Cause::Damaged, Choice::None, "is damaged or not a Folvane library."},
        {"its file's first bytes wiped, a backup opened", Cause::Damaged, Choice::Backup, "is damaged or not a Folvane library."},
        {"its file lost, another library opened", Cause::LostFile, Choice::Another, "has lost its file “Folvane.fvl”."},
        {"its folder read-only, a new library made", Cause::ReadOnly, Choice::New, "its folder cannot be written."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        FreshHome fresh;
        const QString folder = fresh.path() + QStringLiteral("/Documents/Folvane Library");
        const QString backups = fresh.path() + QStringLiteral("/Backups");
        const QString backup = backups + QStringLiteral("/2026_01_02_030405_01_Folvane Library");
        const QString other = fresh.path() + QStringLiteral("/Other Library");
        // Three real libraries: the one to be spoiled, its backup and an unrelated one. Each is
        // made through an AppDatabase that lives for one turn of the loop, so this loop's objects
        // are gone before the first library's file is changed below.
        for (const QString& made : {folder, backup, other}) {
            ASSERT_TRUE(QDir().mkpath(made));
            AppDatabase library;
            ASSERT_TRUE(library.connect(AppDatabase::libraryConnector(FolderItem(made))));
            library.dbSettings()->setLastBackupFolder(FolderItem(backups)); // as a backup there left it
            ASSERT_TRUE(library.dbSettings()->write());
        }
        const QString file = folder + QStringLiteral("/Folvane.fvl");
        std::optional<ScopedUnwritable> unwritable;
        if (r.cause == Cause::Damaged) {
            QFile damaged(file);
            // ReadWrite keeps the file's length and the rest of its content. WriteOnly alone would
            // cut the file to nothing, which is a different kind of damage from the wiped
            // beginning this row is about.
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            damaged.write(QByteArray(100, '\0'));
        } else if (r.cause == Cause::LostFile) {
            ASSERT_TRUE(QFile::remove(file));
        } else {
            unwritable.emplace(folder);
            if (!unwritable->works())
                GTEST_SKIP() << "no folder can be made unwritable here";
        }
        // Read after the damage, not before: the promise is that the start changes nothing more,
        // neither repairing the file nor replacing it.
        const QByteArray kept = readFile(file);
        // Maps the row's choice to the alert's buttons: the action button opens a backup, the
        // alternate one another library, the third makes a new one, and no choice cancels. The
        // files set next are what the chooser behind that button will answer.
        answerer->askAnswer = r.choice == Choice::Backup    ? DialogService::Answer::Action
                              : r.choice == Choice::Another ? DialogService::Answer::Alternate
                              : r.choice == Choice::New     ? DialogService::Answer::Other
                                                            : DialogService::Answer::Cancel;
        answerer->files = r.choice == Choice::Backup    ? QStringList{backup + QStringLiteral("/Folvane.fvl")}
                          : r.choice == Choice::Another ? QStringList{other + QStringLiteral("/Folvane.fvl")}
                          : r.choice == Choice::New     ? QStringList{fresh.path() + QStringLiteral("/Fresh")}
                                                        : QStringList();
        // Emptied so that first(), used below on both lists, is this row's question and this row's
        // request.
        answerer->questions.clear();
        answerer->requests.clear();
        quits = 0;
        App local;
        local.bindMenuHandlers();
        local.Event_Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer->questions.isEmpty(); }, 15000)) << "nothing was offered";
        const DialogService::Alert asked = answerer->questions.first();
        EXPECT_TRUE(asked.message.contains(QString::fromUtf8(r.message))) << asked.message.toStdString();
        EXPECT_EQ(asked.actionCaption, QStringLiteral("Open a Backup…"));
        EXPECT_EQ(asked.alternateCaption, QStringLiteral("Open Another Library…"));
        EXPECT_EQ(asked.otherCaption, QStringLiteral("New Library…"));
        EXPECT_TRUE(asked.explanation.contains(QStringLiteral("Its files are kept as they are.")));
        ASSERT_EQ(libraryWindows().size(), 1) << "the window stays meanwhile";
        // The alert must belong to the window that failed to load and not stand alone, and that
        // window must still be there when the question is asked.
        EXPECT_EQ(asked.window.data(), libraryWindows().first());
        const QString opened = r.choice == Choice::Backup    ? backup
                               : r.choice == Choice::Another ? other
                               : r.choice == Choice::New     ? fresh.path() + QStringLiteral("/Fresh Library")
                                                             : QString();
        if (opened.isEmpty()) {
            // Lets queued work run before the window is counted again, so that a close wrongly set
            // off by the cancelled alert would show.
            QCoreApplication::processEvents();
            EXPECT_EQ(libraryWindows().size(), 1) << "the program goes on with its window";
            EXPECT_FALSE(libraryWindows().first()->currentLibrary());
        } else {
            EXPECT_TRUE(waitForLibraryWindowOn(FolderItem(opened))) << "the library chosen opened";
            // For a moment there can be two windows, the chosen library's and the one left without
            // any, so the count is waited for and not read once.
            EXPECT_TRUE(QTest::qWaitFor([] { return libraryWindows().size() == 1; }, 15000))
                << "the window left without a library went";
        }
        if (r.choice == Choice::Backup) {
            ASSERT_FALSE(answerer->requests.isEmpty());
            EXPECT_EQ(answerer->requests.first().directory, backups) << "the chooser opens where the backups are";
        }
        EXPECT_EQ(quits, 0) << "nothing ended the program";
        EXPECT_EQ(readFile(file), kept) << "the library's file is kept as it was";
        // The comparison above cannot tell a missing file from an empty one, since both read as no
        // bytes. For the lost file it is therefore also checked that nothing was made in its
        // place.
        EXPECT_FALSE(r.cause == Cause::LostFile && QFileInfo::exists(file)) << "no new library over the lost one";
        // The folder is made writable again before the fixture is restarted and the home removed,
        // since both may need to change what is in it.
        unwritable.reset();
        TearDown();
        SetUp();
    }
}

// Without the creation script no library is begun: no folder is made, an
// existing folder gets none of a library's parts, and a library that has
// its file still opens.
TEST_F(AppFixture, WithoutTheCreationScriptNoLibraryIsBegunAndAnExistingOneStillOpens)
{
    const QString parent = home.path();
    // A library made while the resources were there.
    const QString existing = app.p_createLibraryFolder(FolderItem(parent), QStringLiteral("Made")).path();
    ASSERT_FALSE(existing.isEmpty());
    app.pp_libraryLoad(FolderItem(existing), QString());
    ASSERT_TRUE(waitForLibraryWindowOn(FolderItem(existing)));
    TearDown();
    SetUp();

    QTemporaryDir emptyResources;
    ScopedEnv resources("FOLVANE_RESOURCES", emptyResources.path().toUtf8());
    QString why;
    // The null result says that nothing was made, and the optional third argument receives the
    // reason, here naming the script that is missing.
    EXPECT_TRUE(app.p_createLibraryFolder(FolderItem(parent), QStringLiteral("New"), &why).isNull());
    EXPECT_TRUE(why.contains(QLatin1String("FolvaneDB.sql"))) << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/New Library")));

    const QString kept = parent + QStringLiteral("/Kept Library");
    ASSERT_TRUE(QDir().mkpath(kept));
    // The folder being there already makes no difference: it has no library file, so the script
    // would be needed. Compare the "Made" folder below, which has its file and is answered as
    // usual.
    EXPECT_TRUE(app.p_createLibraryFolder(FolderItem(parent), QStringLiteral("Kept")).isNull());
    // Opened as it is (a preferred folder): the window says why, the folder stays empty.
    ScopedErrorRecorder recorder;
    app.pp_libraryLoad(FolderItem(kept), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.reports().isEmpty(); }, 15000));
    const ErrorReport report = recorder.reports().first();
    EXPECT_EQ(report.code, AppLibraryStatus::numberOf(AppLibraryStatus::NoCreationScript));
    EXPECT_TRUE(report.message.contains(QLatin1String("cannot be made"))) << report.message.toStdString();
    EXPECT_TRUE(report.explanation.contains(QLatin1String("FOLVANE_RESOURCES"))) << report.explanation.toStdString();
    // Hidden entries are asked for as well, because names beginning with a dot, such as
    // .metadata_never_index, would otherwise be left out and the folder could look empty when it
    // is not.
    EXPECT_TRUE(QDir(kept).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << QDir(kept).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();

    EXPECT_EQ(app.p_createLibraryFolder(FolderItem(parent), QStringLiteral("Made")).path(), existing);
    app.pp_libraryLoad(FolderItem(existing), QString());
    EXPECT_TRUE(waitForLibraryWindowOn(FolderItem(existing))) << "its file needs no script";
}

// Library Maintenance > Optimize Database chosen by the pointer in the
// window's own menu bar, the first time after start, while the system has
// made no window active (as on a display without a window manager): the
// command reaches that window and its library loses its free pages.
TEST_F(RunningAppFixture, OptimizeChosenOnceAfterStartRunsOnTheWindowsLibrary)
{
    LibraryViewerWind* window = libraryWindows().first();
    ASSERT_TRUE(FreePages::add(library()));
    // At least 300 free pages before the command runs, so that finding 0 at the end can only mean
    // the database was compacted and not that there was nothing to do.
    ASSERT_GE(FreePages::count(library()), 300);

    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QMenuBar* bar = window->menuBar();
    QAction* file = bar->actions().first();
    QMenu* fileMenu = file->menu();
    // The whole path is taken with mouse events aimed at the centre of each entry's rectangle. A
    // menu has to be visible before its entries can be hit, hence the waits between the steps.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }, 5000));
    QMenu* maintenance = MainMenuBar::shared().find(QStringLiteral("FileDBMaintenance"))->menu();
    QTest::mouseMove(fileMenu, fileMenu->actionGeometry(maintenance->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return maintenance->isVisible(); }, 5000));
    QAction* optimize = MainMenuBar::shared().find(QStringLiteral("FileDBOptimize"))->action();
    // The click below is aimed by this action's rectangle in the Maintenance menu, which has a
    // meaning only if the action is really in that menu.
    ASSERT_TRUE(maintenance->actions().contains(optimize));
    QTest::mouseClick(maintenance, Qt::LeftButton, {}, maintenance->actionGeometry(optimize).center());
    // The number of free pages is read from the library again at each try, because the command may
    // finish after the click has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FreePages::count(library()) == 0; }, 15000))
        << "free pages: " << FreePages::count(library());
}

namespace {

// Quits with the settings files on a disk that refuses them (made so by
// refuse, for the life of what it answers): each file is kept byte for
// byte, and each failure is reported naming its file and saying why.
void quitOntoARefusingDisk(App& app, FreshHome& home, const QString& library,
                           const std::function<std::shared_ptr<void>()>& refuse, const char* words)
{
    // The library's own settings, the application's preferences and the list of recent libraries.
    // The three lists below go by position, so earlier.at(i) belongs to files.at(i).
    const QStringList files = {library + QStringLiteral("/info.plist"),
                               home.configFolder() + QStringLiteral("/quernfield.folvane.prefs.plist"),
                               app.recentLibrariesFile().path()};
    QList<QByteArray> earlier;
    for (const QString& file : files)
        earlier.append(readFile(file));
    // Each file must have content to lose. If one were empty from the start, the check that it was
    // not replaced by an empty file would pass whatever happened.
    for (const QByteArray& bytes : std::as_const(earlier))
        ASSERT_FALSE(bytes.isEmpty());
    ScopedErrorRecorder reports;
    {
        // The obstacle lasts as long as this pointer, that is to the end of the block. A
        // shared_ptr<void> still destroys the object as its real type, so each caller can bring
        // its own kind of obstacle.
        const std::shared_ptr<void> refusing = refuse();
        if (!refusing)
            GTEST_SKIP() << "this file system cannot make a folder unwritable";
        LibraryViewerWind* window = libraryWindows().first();
        window->resize(window->width() + 40, window->height() + 30); // a state to save
        app.preferences()->setCopyFiles(!app.preferences()->copyFiles());
        window->close();
        app.Event_Close();
        // Settings are written on a worker, so the writes must be over while the disk still
        // refuses. Left to run on past the block, they would reach a working disk, succeed and
        // leave nothing to report.
        home.settle();
    }
    QStringList said;
    for (const ErrorReport& report : reports.reports())
        said.append(report.message + u' ' + report.explanation);
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files.at(i).toStdString());
        EXPECT_EQ(readFile(files.at(i)), earlier.at(i)) << "never replaced by an empty file";
        // Picks the reports that name this file, so each of the three needs a report of its own
        // and a failure on one cannot stand in for another.
        const QStringList about = said.filter(QStringLiteral("Could not save “%1”.").arg(files.at(i)));
        ASSERT_FALSE(about.isEmpty()) << said.join(u'\n').toStdString();
        EXPECT_TRUE(about.first().contains(QLatin1String(words))) << about.first().toStdString();
    }
}

} // namespace

TEST_F(AppFixture, AQuitOnAFullDiskKeepsEverySettingsFileAndSaysWhy)
{
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    home.settle();
    quitOntoARefusingDisk(app, home, library(),
                          [this] { return std::make_shared<ScopedDiskFault>(home.path()); }, "The disk is full");
}

TEST_F(AppFixture, AQuitOntoReadOnlyFoldersKeepsEverySettingsFileAndSaysWhy)
{
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    home.settle();
    quitOntoARefusingDisk(app, home, library(), [this]() -> std::shared_ptr<void> {
        // Both folders have to refuse. If either cannot be made unwritable a null pointer is
        // answered, which the helper takes as a reason to skip, and the pair is destroyed on
        // return, undoing whichever half did work.
        auto folders = std::make_shared<std::pair<ScopedUnwritable, ScopedUnwritable>>(library(), home.configFolder());
        return folders->first.works() && folders->second.works() ? folders : nullptr;
    }, "read-only");
}

TEST_F(AppFixture, ADamagedLibrarySettingsFileIsSetAsideOnceAndTheSettingsStartAnew)
{
    ASSERT_TRUE(QDir().mkpath(documents()));
    const FolderItem folder = app.p_createLibraryFolder(FolderItem(documents()), QStringLiteral("Folvane"));
    ASSERT_EQ(folder.path(), library());
    // The database object is a temporary, used only to make the library's file and settings. The
    // settle after it waits for pending settings writes, which could otherwise land on top of the
    // damaged text written below.
    ASSERT_TRUE(std::make_shared<AppDatabase>()->connect(AppDatabase::libraryConnector(folder)));
    home.settle();
    const QString settings = library() + QStringLiteral("/info.plist");
    // Not well-formed XML: the string element is still open when the dict is closed. A reader
    // fails part way through, after it has already met a key.
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>dbName</key>"
                               "<string>Home</dict></plist>\n";
    writeFile(settings, damaged);
    ScopedErrorRecorder reports;
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    home.settle();

    ASSERT_EQ(reports.reports().size(), 1) << "one alert, not one for each reader";
    const ErrorReport said = reports.reports().first(); // a copy: the list is a temporary
    EXPECT_TRUE(said.message.contains(settings)) << said.message.toStdString();
    EXPECT_TRUE(said.message.contains(QLatin1String("info.plist.damaged"))) << said.message.toStdString();
    EXPECT_FALSE(said.explanation.isEmpty()) << "the damage in the reader's words";
    EXPECT_EQ(readFile(settings + QStringLiteral(".damaged")), damaged) << "kept beside, byte for byte";
    // The settings start from their defaults, written anew, and later
    // writes land: the window's state at its close.
    AppDatabaseSettings fresh{FolderItem(settings)};
    ASSERT_TRUE(fresh.isValid());
    EXPECT_EQ(fresh.version(), AppDatabaseSettings::kVersion);
    EXPECT_FALSE(fresh.libraryWindowCoord());
    libraryWindows().first()->close();
    home.settle();
    AppDatabaseSettings closed{FolderItem(settings)};
    EXPECT_TRUE(closed.libraryWindowCoord()) << "a later write of the settings works";
    EXPECT_EQ(reports.reports().size(), 1);
}

// A quit ends the program without closing the library's connections, and
// SQLite shrinks the write-ahead log only at the file's last close: the
// library window's close leaves the log empty, even while another
// connection to the file stays open.
TEST_F(AppFixture, ALibraryWindowsCloseLeavesTheWriteAheadLogEmpty)
{
    ASSERT_TRUE(QDir().mkpath(documents()));
    const FolderItem folder = app.p_createLibraryFolder(FolderItem(documents()), QStringLiteral("Folvane"));
    ASSERT_TRUE(std::make_shared<AppDatabase>()->connect(AppDatabase::libraryConnector(folder)));
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    home.settle();

    const QString file = library() + u'/' + AppDatabase::kDatabaseFileName;
    // Stays open to the end of the test, so the window's close is not the file's last one and
    // SQLite would not clear the log of its own accord. Whatever empties it has to be done by the
    // application.
    const auto other = ZNTDatabaseLib::SQLiteConnection::create();
    ASSERT_TRUE(other->openFile(file));
    ASSERT_TRUE(other->begin());
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(other->execute(QStringLiteral("INSERT INTO pictures (picture) VALUES (?)"), {QByteArray(4096, 'p')}));
    ASSERT_TRUE(other->commit());
    // 100 pictures of 4096 bytes are 409,600 bytes of content, and the log also stores a header
    // with each page, so it must be larger than that. This proves there is something to empty
    // before the window closes.
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 100 * 4096);

    libraryWindows().first()->close();
    home.settle();
    // Emptied at the close, or once the window and its readers are gone.
    EXPECT_TRUE(spinUntil([&] { return QFileInfo(file + QStringLiteral("-wal")).size() == 0; }, 60'000))
        << QFileInfo(file + QStringLiteral("-wal")).size() << " bytes left in the log";
}
