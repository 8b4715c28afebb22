// The application object as the first listener: what each notification does
// and whether it passes on, the Window menu over real library windows,
// opening and recent libraries, the web-sharing switch over the real
// server on 127.0.0.1, the update notice, the maker's pages and sheets.
#include "shell/AppShellTestSupport.h"

#include "base/ZNTAppUpdateItem.h"
#include "shell/AppUpdates.h"
#include "shell/AppWindowMenu.h"
#include "shell/AppWebWindows.h"
#include "http/FolderServer.h"
#include "webservices/core/ZNTHTTPDownloader.h"
#include "ui/web/WebBrowserWind.h"
#include "ui/web/WebBrowserView.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "staging/ImportFixtures.h"
#include "library/AppDatabase.h"
#include "library/BookDetail.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "support/ScreenshotSupport.h"
#include "support/SizedScreen.h"
#include "support/TestSupport.h"
#include "ui/import/BooksImportView.h"
#include "ui/library/DuplicateBooksManagerView.h"
#include "ui/controls/ZNTShelfView.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "support/StandInServer.h"
#include "ui/forms/NewVersionInfoWind.h"
#include "ui/shared/BrowserWindow.h"
#include "database/generic/SQLiteConnection.h"
#include "websharing/AppWebServerSession.h"
#include "websharing/WebSharingSettings.h"

#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QPointer>
#include <QScopeGuard>
#include <QTimeZone>
#include <QTimer>

using ZNTAppUpdaterLib::ZNTAppUpdateItem;

namespace {

// Looks the menu up by name in the shared menu bar at each call, so the helpers below hold no
// reference to it between steps.
MenuItemRef windowMenu()
{
    return MainMenuBar::shared().find(QStringLiteral("WindowMenu"));
}

// The Window menu's section after its two fixed items: "-" for a separator
// (with its tag), else text, shortcut and check mark.
QStringList windowSection()
{
    // The rows keep the menu's order, and the tests compare whole lists, so a wrong order, a
    // surplus separator or a second check mark fails as well as a missing window.
    QStringList rows;
    const MenuItemRef menu = windowMenu();
    // Starting at 2 leaves out the two fixed items, so row r of the result is child r + 2 of the
    // menu. A test that takes a menu item itself has to add the 2: the row at index 2 is child(4).
    for (qsizetype i = 2; i < menu->count(); ++i) {
        const MenuItemRef item = menu->child(i);
        // The bar after the text is written even when there is no shortcut. A checked library
        // window with a digit reads "A|Cmd+2|x", an unchecked browser window "First Page|", and a
        // checked browser window "A Page||x".
        if (item->isSeparator())
            rows.append(QStringLiteral("- ") + item->tag.toString());
        else
            rows.append(item->text + QLatin1Char('|') + item->shortcut + (item->checked ? QStringLiteral("|x") : QString()));
    }
    return rows;
}

// Builds an update as the feed would describe it. The tests use it both as news and as no news:
// 2.5.0 against a running 2.4.1 is newer, while 0.0.1 is not and merely leaves the information
// with the updates object. An empty description means there are no release notes to offer.
std::shared_ptr<ZNTAppUpdateItem> updateItem(qint64 major, qint64 minor, qint64 bug, const char* stage,
                                             const QString& description = QString(), bool dated = true)
{
    auto item = std::make_shared<ZNTAppUpdateItem>();
    item->setVersion_major(major);
    item->setVersion_minor(minor);
    item->setVersion_bug(bug);
    item->setVersion_stage(QString::fromLatin1(stage));
    item->setSizeDescription(QStringLiteral("12 MB"));
    item->setDescription(description);
    // Without a release date the notice has no "Released:" line, which the "no date" row of the
    // notice test relies on.
    if (dated)
        item->setReleased(QDateTime(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC));
    // One entry of the download list: a platform and its address. The address names
    // Folvane-2.5.0.tar.gz whatever version was asked for, so an item of version 0.0.1 still
    // matches a downloaded file of that name.
    Dictionary download = Dictionary::create();
    download.setValue(QStringLiteral("platform"), QStringLiteral("unix"));
    download.setValue(QStringLiteral("url"), QStringLiteral("https://dl.example/files/Folvane-2.5.0.tar.gz"));
    // The list goes in under the key the feed uses, in the feed's own shape: an array of
    // dictionaries, each with "platform" and "url".
    item->data().setValue(QStringLiteral("downloads"), QVariantList{QVariant::fromValue(download)});
    return item;
}

// Drives the running application by posting notifications and then reading what came of them. The
// recorder gets what the application passes on, so a name found in recorder.names was not
// consumed, and an empty list after a post means that it was.
class EventsFixture : public RunningAppFixture {
protected:
    // A new library named name in the home folder, loaded in its own window.
    LibraryViewerWind* openLibrary(const QString& name)
    {
        // The folder is made first and its item kept, since the window is then awaited by that
        // folder and not by its place in the window list. The result can be null when no window
        // comes, so callers assert it before use.
        const FolderItem folder = app.p_createLibraryFolder(FolderItem(home.path()), name);
        app.pp_libraryLoad(folder, name);
        return waitForLibraryWindowOn(folder);
    }
    // The first window in the current list, or null when no library window is open, as
    // QList::value gives a default for a missing index. Once the first library has closed, this is
    // another window.
    LibraryViewerWind* defaultWindow() const { return libraryWindows().value(0); }
    void post(const QString& name, QObject* sender, const QVariant& data)
    {
        // The sender travels as a plain QObject pointer inside a variant, whatever its real class.
        // The tests read the effects on the line after a post, so they count on the listeners
        // having run before notify returns.
        app.notificationCenter()->notify(name, QVariant::fromValue(sender), data);
    }
};

} // namespace

// Each row posts one name with usable or unusable data, and the names that should pass are
// gathered in the same order. Rows with the wrong kind of data show that a name can be consumed
// although nothing could be done with what it carried.
TEST_F(EventsFixture, EachNameIsConsumedOrPassedAsItsRuleSays)
{
    // Takes the application's download requests for as long as it lives, without being handed to
    // anything here. It has to exist before the first post, or the download row would reach the
    // real window.
    RecordingWebWindows webWindows;
    // A sender that is neither a library window nor a browser window, so the rows for window
    // notifications also show that an unknown sender adds no window.
    QObject stranger;
    const FolderItem noFolder(home.path() + QStringLiteral("/nothing-here.txt"));
    struct Row {
        const char* name;
        QVariant data;
        bool passes;
    };
    // The text data in the downloadURLCompleted row is consumed here. A real file is treated
    // differently: with no update information it is passed on, as the test of completed downloads
    // shows.
    const Row rows[] = {
        {"windfront", QVariant(), false},
        {"showURLRequired", QVariant::fromValue(Pair(QStringLiteral("https://example.org/a"), true)), false},
        {"showURLRequired", QStringLiteral("not a pair"), false},
        {"appUpdateFound", QVariant(), false},
        {"appUpdateFound", QStringLiteral("no item"), false},
        {"downloadURLRequired", QStringLiteral("https://dl.example/x.tar.gz"), false},
        {"downloadURLCompleted", QStringLiteral("no file"), false},
        {"libraryLoaded", QVariant(), false},
        {"readBook", QStringLiteral("book"), false},
        {"readBook", QStringLiteral("another"), false},
        {"localizedFileRequired", QVariant::fromValue(Pair(QVariant(), QStringLiteral("fr"))), false},
        {"localizedFileRequired", QStringLiteral("no pair"), false},
        {"windclosed", QVariant(), true},
        {"libraryLocationchanged", QStringLiteral("no folder"), true},
        {"wsstatuschanged", QStringLiteral("no session"), true},
        {"bookFileDropped", QVariant(), false},   // the library window takes it (and ignores no file)
        {"somethingNobodyKnows", QVariant(), true},
    };
    QStringList expected;
    for (const Row& r : rows) {
        post(QString::fromLatin1(r.name), &stranger, r.data);
        if (r.passes)
            expected.append(QString::fromLatin1(r.name));
    }
    // Compared as a whole list, so order and repeats count. From the rows it comes to windclosed,
    // libraryLocationchanged, wsstatuschanged and somethingNobodyKnows. The recorder is not
    // cleared beforehand, so anything recorded earlier would fail this too.
    EXPECT_EQ(recorder.names, expected);
    // The system got the web address, the download window the download.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))}));
    EXPECT_EQ(webWindows.downloads, QStringList{QStringLiteral("https://dl.example/x.tar.gz")});
    // "No updates found" for the empty check; texts give the reader nothing to read.
    EXPECT_EQ(answerer->alertMessages(), QStringList{QStringLiteral("No updates found")});
    EXPECT_EQ(libraryWindows().size(), 1) << "no data of the wrong kind opened anything";
}

// Closes library windows without and with the Alt key and compares the stored settings. The plain
// close is judged by the bytes of the settings file, so a change to any setting in it counts, not
// just the frame and the scale.
TEST_F(EventsFixture, AClosingLibraryWindowStoresItsFrameAndScaleOnlyWithAltHeld)
{
    const QString prefsFile = home.configFolder() + QStringLiteral("/quernfield.folvane.prefs.plist");
    // Kept for the check after the loop: if the scale had already been 57 at the start, the first
    // row would pass without anything having been stored.
    const int scaleBefore = app.preferences()->preferredBooksViewScale();

    LibraryViewerWind* plain = openLibrary(QStringLiteral("Plain"));
    ASSERT_TRUE(plain);
    // A scale the window should not store now, because it closes without Alt.
    plain->setShelfScale(1.5);
    // The baseline must be read after pending writes have landed. Otherwise a write begun when the
    // library opened could arrive between the two reads and look like one made by the close.
    home.settle();                                   // the settings files are written on a worker
    const QByteArray before = readFile(prefsFile);
    plain->close();
    home.settle();
    EXPECT_EQ(readFile(prefsFile), before) << "not written without Alt";
    EXPECT_FALSE(app.preferences()->libraryWindowCoord());
    EXPECT_EQ(recorder.count(QStringLiteral("windclosed")), 1) << "passed on to the windows";

    // The window's size slider holds whole percents from 40 to 100: 0.625 is
    // 63, and 1.5 stops at 100.
    struct Row {
        double scale;
        int stored;
    };
    // 0.57 tests the rounding: in binary floating point 0.57 * 100 comes out just below 57, so
    // cutting off the fraction would store 56. The other two rows cover a half that goes up and
    // the slider's upper end.
    for (const Row r : {Row{0.57, 57}, Row{0.625, 63}, Row{1.5, 100}}) {
        SCOPED_TRACE(r.scale);
        LibraryViewerWind* held = openLibrary(QStringLiteral("Held%1").arg(r.scale));
        ASSERT_TRUE(held);
        // The width depends on the row (1007, 1013 and 1050), so a frame left in the preferences
        // by the row before cannot satisfy this row's check.
        held->setBounds(QRect(40, 50, 950 + r.stored, 560));
        held->setShelfScale(r.scale);
        // Read back from the window rather than taken from the rectangle above, so the check
        // compares the stored frame with the one the window really had when it closed.
        const QRect frame = held->bounds();
        // The key is held just for the close and released at once. Left down, it would also apply
        // to windows closed later, and the browser check below would no longer show that its frame
        // is stored without Alt.
        ZNTPlatform::testOnlySetOptionKeyDown(true);
        held->close();
        ZNTPlatform::testOnlySetOptionKeyDown(false);
        EXPECT_EQ(app.preferences()->libraryWindowCoord(), std::optional<QRect>(frame));
        EXPECT_EQ(app.preferences()->preferredBooksViewScale(), r.stored);
        // A second preferences object has no share in the first one's memory, so a value that was
        // set but not written out would be missed here.
        const AppPreference reread;
        EXPECT_EQ(reread.preferredBooksViewScale(), r.stored) << "written to the file";
    }
    EXPECT_NE(scaleBefore, 57);

    // A browser window's frame is stored on every close.
    QWidget browser;
    browser.setWindowTitle(QStringLiteral("Page"));
    // Marks a plain widget as a browser window, which is enough for the application to treat it as
    // one. No web page or browser view is needed.
    BrowserWindow::declare(&browser);
    browser.setGeometry(10, 20, 640, 480);
    post(QStringLiteral("windfront"), &browser, QVariant());
    post(QStringLiteral("windclosed"), &browser, QVariant());
    EXPECT_EQ(app.preferences()->webWindowCoord(), std::optional<QRect>(browser.geometry()));
}

// Three folders are announced in turn: one that holds a library, an empty one, and one where
// making the library must fail. The window count after each step is reckoned from the one taken
// before the first.
TEST_F(EventsFixture, ANewLibraryLocationOpensTheLibraryThereOrMakesOne)
{
    // A folder that already holds a library: that library opens and becomes the preference.
    LibraryViewerWind* other = openLibrary(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(other);
    const FolderItem holding = other->libraryFolder();
    // Closed first, so that opening the same library again brings a new window and raises the
    // count by one.
    other->close();
    // The window leaves the list a little after close returns. Counting earlier could include it
    // and make every later expectation one too high. The pointer is compared here and never
    // followed.
    ASSERT_TRUE(spinUntil([&] { return !libraryWindows().contains(other); }));
    const int windows = libraryWindows().size();
    post(QStringLiteral("libraryLocationchanged"), this->defaultWindow(), QVariant::fromValue(holding));
    ASSERT_TRUE(waitForLibraryWindows(windows + 1));
    EXPECT_EQ(app.preferences()->defaultLibrary().path(), holding.path());
    EXPECT_FALSE(QFileInfo::exists(holding.path() + QStringLiteral("/Folvane Library"))) << "nothing made inside it";

    // An empty folder: "Folvane Library" is made inside it, preferred and opened.
    const QString empty = home.path() + QStringLiteral("/Empty");
    // The folder itself must exist. The case is a place that is there but holds no library.
    QDir().mkpath(empty);
    post(QStringLiteral("libraryLocationchanged"), this->defaultWindow(), QVariant::fromValue(FolderItem(empty)));
    ASSERT_TRUE(waitForLibraryWindows(windows + 2));
    EXPECT_EQ(app.preferences()->defaultLibrary().path(), empty + QStringLiteral("/Folvane Library"));
    EXPECT_TRUE(QFileInfo::exists(empty + QStringLiteral("/Folvane Library/Folvane.fvl")));
    EXPECT_EQ(recorder.count(QStringLiteral("libraryLocationchanged")), 2) << "passed on";

    // Another, while the resources lack the creation script: nothing is
    // made there, the preference stays, and the failure is reported.
    const QString another = home.path() + QStringLiteral("/Another");
    QDir().mkpath(another);
    QTemporaryDir emptyResources;
    // Set after the two libraries above were dealt with, because making a library needs the script
    // from the resources. It is declared after the temporary folder, so it goes out of scope first
    // and the variable never names a folder that has been deleted.
    ScopedEnv resources("FOLVANE_RESOURCES", emptyResources.path().toUtf8());
    ScopedErrorRecorder errors;
    post(QStringLiteral("libraryLocationchanged"), this->defaultWindow(), QVariant::fromValue(FolderItem(another)));
    // One report, not several. Its explanation has to name the script that was looked for, so that
    // the user is told more than that it failed.
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports().first().message, QStringLiteral("The library folder cannot be made."));
    EXPECT_TRUE(errors.reports().first().explanation.contains(QLatin1String("FolvaneDB.sql")));
    EXPECT_FALSE(QFileInfo::exists(another + QStringLiteral("/Folvane Library")));
    EXPECT_EQ(app.preferences()->defaultLibrary().path(), empty + QStringLiteral("/Folvane Library"));
}

// Follows the kept update information through a series of finished downloads. A matching file is
// consumed, its folder is shown and the information stays; a file that does not match is passed on
// and clears the information, which has to be set again before the next matching case.
TEST_F(EventsFixture, ACompletedDownloadShowsItsFolderOnlyForTheUpdateChosen)
{
    const QString downloads = home.path() + QStringLiteral("/Downloads");
    // The content does not matter: the file's name is compared with the last part of the update's
    // address.
    const FolderItem update(writeFile(downloads + QStringLiteral("/Folvane-2.5.0.tar.gz"), "x"));
    const FolderItem another(writeFile(downloads + QStringLiteral("/other.zip"), "x"));
    // Posts one finished download and tells whether the application kept it. The record is emptied
    // first, so names from an earlier call cannot be taken for this one. The sender is a library
    // window and not a downloader, so the file's name is all there is to compare.
    const auto completed = [&](const FolderItem& file) {
        recorder.names.clear();
        post(QStringLiteral("downloadURLCompleted"), this->defaultWindow(), QVariant::fromValue(file));
        return recorder.names.isEmpty(); // consumed
    };

    EXPECT_FALSE(completed(update)) << "no update information: passed on";
    EXPECT_TRUE(opened.isEmpty());

    app.updates().pp_appUpdateChecked(updateItem(0, 0, 1, "f")); // not newer: only the information is kept
    ASSERT_TRUE(app.updates().updateInfo());
    // The file Folvane-2.5.0.tar.gz matches the address in the item, though the item's own version
    // is 0.0.1: the address decides, not the version number.
    EXPECT_TRUE(completed(update));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(downloads)}));
    EXPECT_TRUE(app.updates().updateInfo()) << "kept after the matching file";

    EXPECT_FALSE(completed(another));
    EXPECT_FALSE(app.updates().updateInfo()) << "another file clears it";

    // Starts from an ordinary item and replaces its download list by one whose address has no
    // slash, so no file name can be taken from it. Even the file that matched before is then
    // passed on.
    auto noPath = updateItem(0, 0, 1, "f");
    Dictionary download = Dictionary::create();
    download.setValue(QStringLiteral("platform"), QStringLiteral("unix"));
    download.setValue(QStringLiteral("url"), QStringLiteral("nofilepart"));
    noPath->data().setValue(QStringLiteral("downloads"), QVariantList{QVariant::fromValue(download)});
    app.updates().pp_appUpdateChecked(noPath);
    EXPECT_FALSE(completed(update));
    EXPECT_FALSE(app.updates().updateInfo()) << "an address without a file part clears it";
    // Of the four files announced so far, one had its folder shown.
    EXPECT_EQ(opened.size(), 1);

    // From the downloader, its address decides: the update's file under a
    // free name beside an older one is the update; the same name from
    // another address is not.
    const FolderItem renamed(writeFile(downloads + QStringLiteral("/Folvane-2.5.0_1.tar.gz"), "x"));
    // The downloader is never started. It serves as a sender that can be asked for its address,
    // and it lives until the post has returned.
    const auto downloaded = [&](const char* address, const FolderItem& file) {
        ZNTWebServicesCoreLib::ZNTHTTPDownloader downloader{QString::fromLatin1(address)};
        recorder.names.clear();
        post(QStringLiteral("downloadURLCompleted"), &downloader, QVariant::fromValue(file));
        return recorder.names.isEmpty(); // consumed
    };
    opened.clear();
    // The information was cleared by the failed match above, so it is set afresh; without it the
    // next file would be passed on whatever its address.
    app.updates().pp_appUpdateChecked(updateItem(0, 0, 1, "f"));
    // The file is called Folvane-2.5.0_1.tar.gz, which by name alone would not match. It is
    // accepted because the downloader's address equals the update's.
    EXPECT_TRUE(downloaded("https://dl.example/files/Folvane-2.5.0.tar.gz", renamed));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(downloads)}));
    // The opposite case: the name is exactly the update's, but the downloader fetched it from
    // another host, so it is passed on and the information goes.
    EXPECT_FALSE(downloaded("https://elsewhere.example/Folvane-2.5.0.tar.gz", update));
    EXPECT_FALSE(app.updates().updateInfo());
    EXPECT_EQ(opened.size(), 1);
}

// Builds the Window menu up step by step and compares the whole section after each. The steps
// depend on one another: closing, browser and failure checks all start from the rows left by the
// step before.
TEST_F(EventsFixture, TheWindowMenuListsLibraryWindowsNumberedInMenuOrder)
{
    LibraryViewerWind* first = defaultWindow();
    // The default library's name is taken from its own row, the part before the first bar, so the
    // later expectations hold whatever it is called. A missing row gives an empty name rather than
    // a crash.
    const QString firstName = windowSection().value(1).section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(windowSection(), (QStringList{QStringLiteral("- beginlibwind"), firstName + QStringLiteral("|Cmd+1|x")}));

    LibraryViewerWind* a = openLibrary(QStringLiteral("A"));
    LibraryViewerWind* b = openLibrary(QStringLiteral("B"));
    ASSERT_TRUE(a && b);
    // This post carries the folder and the next one carries nothing. Both lead to the same kind of
    // change, since the sender tells which window came forward.
    post(QStringLiteral("windfront"), b, QVariant::fromValue(b->libraryFolder()));
    EXPECT_EQ(windowSection(), (QStringList{QStringLiteral("- beginlibwind"), firstName + QStringLiteral("|Cmd+1"),
                                            QStringLiteral("A|Cmd+2"), QStringLiteral("B|Cmd+3|x")}));
    // Announcing a listed window again only moves the check mark.
    post(QStringLiteral("windfront"), a, QVariant());
    EXPECT_EQ(windowSection(), (QStringList{QStringLiteral("- beginlibwind"), firstName + QStringLiteral("|Cmd+1"),
                                            QStringLiteral("A|Cmd+2|x"), QStringLiteral("B|Cmd+3")}));
    EXPECT_EQ(app.activeLibraryWindow(), a);

    // Closing renumbers: never two windows with one digit.
    first->close();
    LibraryViewerWind* c = openLibrary(QStringLiteral("C"));
    ASSERT_TRUE(c);
    post(QStringLiteral("windfront"), c, QVariant());
    // With the first library gone, A moves from 2 to 1 and B from 3 to 2, and C gets the freed 3.
    // Numbering by the count of windows ever opened would have given C a 4.
    EXPECT_EQ(windowSection(), (QStringList{QStringLiteral("- beginlibwind"), QStringLiteral("A|Cmd+1"),
                                            QStringLiteral("B|Cmd+2"), QStringLiteral("C|Cmd+3|x")}));
    EXPECT_EQ(app.windowMenu().libraryWindowCount(), 3);

    // A browser window: its own separator and item, no digit; its check mark
    // takes the library's, and the active library window stays.
    QWidget browser;
    browser.setWindowTitle(QStringLiteral("A Page"));
    BrowserWindow::declare(&browser);
    post(QStringLiteral("windfront"), &browser, QVariant());
    // Rows 0 to 2 are the separator, A and B, so the comparison starts with C, which has lost its
    // check mark to the browser window.
    EXPECT_EQ(windowSection().mid(3), (QStringList{QStringLiteral("C|Cmd+3"), QStringLiteral("- beginwebwind"),
                                                   QStringLiteral("A Page||x")}));
    EXPECT_EQ(app.activeLibraryWindow(), c);

    // Choosing an item brings its window forward and counts as handled.
    MenuItemRef itemB = windowMenu()->child(4);
    ASSERT_EQ(itemB->text, QStringLiteral("B"));
    EXPECT_TRUE(MenuCommands::choose(*itemB));

    // A window never listed (one that failed to open) changes nothing.
    deliverQueued(); // the chosen window's own "windfront" moves the check mark
    const QStringList listed = windowSection();
    // Held by a guarded pointer because the window deletes itself when its library cannot be
    // opened. The empty name and missing folder keep it from ever reaching the menu.
    const QPointer<LibraryViewerWind> failed =
        new LibraryViewerWind(FolderItem(home.path() + QStringLiteral("/no such library")), QString());
    ASSERT_TRUE(spinUntil([&] { return failed.isNull(); })) << "the window that failed to open goes";
    EXPECT_EQ(windowSection(), listed);
    EXPECT_EQ(app.windowMenu().libraryWindowCount(), 3);
    // A failed window that goes away is not counted as the last library window closing.
    EXPECT_EQ(quits, 0);

    // Past nine: no digit.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(openLibrary(QStringLiteral("L%1").arg(i)));
    const QStringList full = windowSection();
    EXPECT_TRUE(full.contains(QStringLiteral("L5|Cmd+9")) || full.contains(QStringLiteral("L5|Cmd+9|x"))) << qPrintable(full.join(u','));
    EXPECT_TRUE(full.contains(QStringLiteral("L6|")) || full.contains(QStringLiteral("L6||x"))) << qPrintable(full.join(u','));

    // The recent list keeps ten: the oldest library went.
    EXPECT_EQ(app.recentLibraries()->items().size(), 10);
    QStringList recentPaths;
    for (const auto& entry : app.recentLibraries()->items())
        recentPaths.append(entry->file().path());
    EXPECT_FALSE(recentPaths.contains(library() + QStringLiteral("/Folvane.fvl"))) << "the first library loaded";

    post(QStringLiteral("windclosed"), &browser, QVariant());
    EXPECT_FALSE(windowSection().contains(QStringLiteral("- beginwebwind")));
}

// Each browser window has a separator of its own with the same tag, so finding the separator by
// tag alone would not tell which one belongs to the closed window. The test closes the earlier of
// two to make that difference show.
TEST_F(EventsFixture, ABrowserWindowClosedTakesItsOwnItemAndSeparatorAlong)
{
    defaultWindow();
    QWidget first;
    QWidget second;
    first.setWindowTitle(QStringLiteral("First Page"));
    second.setWindowTitle(QStringLiteral("Second Page"));
    BrowserWindow::declare(&first);
    BrowserWindow::declare(&second);
    post(QStringLiteral("windfront"), &first, QVariant());
    post(QStringLiteral("windfront"), &second, QVariant());
    // Rows 0 and 1 are the library separator and the default library, so the browser rows begin at
    // index 2.
    ASSERT_EQ(windowSection().mid(2), (QStringList{QStringLiteral("- beginwebwind"), QStringLiteral("First Page|"),
                                                   QStringLiteral("- beginwebwind"), QStringLiteral("Second Page||x")}));

    // The earlier of two: the later one keeps its separator and its item.
    post(QStringLiteral("windclosed"), &first, QVariant());
    EXPECT_EQ(windowSection().mid(2), (QStringList{QStringLiteral("- beginwebwind"), QStringLiteral("Second Page||x")}));
    post(QStringLiteral("windclosed"), &second, QVariant());
    // What remains is the library separator and its one item, as before any browser window was
    // announced.
    EXPECT_EQ(windowSection().size(), 2) << qPrintable(windowSection().join(u','));
}

// Runs the same closing twice, first with the preference to quit on closure off and then with it
// on. A browser window stays listed throughout, so it is seen not to keep the application alive in
// the second half.
TEST_F(EventsFixture, TheLastLibraryWindowQuitsOrLeavesAnEmptySection)
{
    QWidget browser;
    browser.setWindowTitle(QStringLiteral("Page"));
    BrowserWindow::declare(&browser);
    post(QStringLiteral("windfront"), &browser, QVariant());

    // Off: the item and the library separator go; the browser's stay.
    const QPointer<LibraryViewerWind> first = defaultWindow();
    // The browser window came forward last, yet the library window is still the active library.
    EXPECT_EQ(app.activeLibraryWindow(), first.data());
    first->close();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(windowSection(), (QStringList{QStringLiteral("- beginwebwind"), QStringLiteral("Page||x")}));
    // The active library window went: none, at once; the window itself goes
    // once its settings are written.
    EXPECT_EQ(app.activeLibraryWindow(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return first.isNull(); }));
    EXPECT_EQ(app.activeLibraryWindow(), nullptr);

    // On: quits with the last library window although the browser is open,
    // through the application's close (the recent list written).
    app.preferences()->setQuitOnClosure(true);
    LibraryViewerWind* only = openLibrary(QStringLiteral("Only"));
    ASSERT_TRUE(only);
    // Removed so that finding the file afterwards proves it was written by the quit and is not
    // left from the library's loading.
    QFile::remove(app.recentLibrariesFile().path());
    only->close();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(QFile::exists(app.recentLibrariesFile().path()));
    // Put back to the setting the first half relied on, so that windows closed after this point do
    // not count as a request to quit.
    app.preferences()->setQuitOnClosure(false);
}

// File > Quit by its keys on the real windows: every window closes as its
// own close would (the library window saves its state, the import pane over
// it stops its scan), web sharing stops, the recent libraries are written,
// and the application ends once.
TEST_F(EventsFixture, CtrlQQuitsThroughTheClosingOfEveryWindow)
{
    // The second row lets the import pane read book files, which needs readers for their formats.
    AppBookReaders::installStandardReaders();
    QTemporaryDir booksDir;
    for (int i = 0; i < 3; ++i)
        importfixtures::writeEpub(booksDir.path() + QStringLiteral("/book%1.epub").arg(i));
    struct Row {
        const char* why;
        bool fromPane;
    };
    const Row rows[] = {
        {"the library window in front", false},
        {"the import pane's sheet in front", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row opens a library of its own, because the quit in the row before closed and
        // deleted the windows that were open.
        LibraryViewerWind* window = openLibrary(QString::fromLatin1(r.why));
        ASSERT_TRUE(window);
        const QString settings = window->libraryFolder().path() + QStringLiteral("/info.plist");
        // Sharing is started so that stopping it is part of what the quit must do. The server may
        // still be coming up when the keys are pressed; the test does not wait for it.
        ASSERT_TRUE(app.WebServerStart(window->currentLibrary()));
        // Both files are removed while everything is open, so finding them after the quit shows
        // that the quit itself wrote them.
        QFile::remove(app.recentLibrariesFile().path());
        QFile::remove(settings);
        QPointer<QWidget> front = window;
        QPointer<BooksImportView> pane;
        if (r.fromPane) {
            const ImportRequest request{ImportSource::Folder, FolderItem(booksDir.path())};
            ASSERT_TRUE(app.booksImportDisplay(window->currentLibrary(), request, window, QSize(900, 500)));
            pane = window->findChild<BooksImportView*>();
            ASSERT_TRUE(pane);
            // The pane sits in a sheet, a window of its own. That sheet becomes the target of the
            // keys, so the shortcut has to work with a sheet in front as well as from the library
            // window.
            front = pane->window();
        }
        // A snapshot of guarded pointers taken before the quit. The list of open windows shrinks
        // as they close, and plain pointers could not be checked after the deletions further down.
        const QList<QPointer<LibraryViewerWind>> open = [] {
            QList<QPointer<LibraryViewerWind>> all;
            for (LibraryViewerWind* w : libraryWindows())
                all.append(w);
            return all;
        }();
        ASSERT_GE(open.size(), 1);
        quits = 0;
        front->activateWindow();
        // Shortcuts go to the active window, so keys sent before the activation has taken effect
        // could be lost, and the test would then fail for a reason that has nothing to do with
        // quitting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == front; }, 5000));
        QTest::keySequence(front, QKeySequence(Qt::CTRL | Qt::Key_Q));

        EXPECT_EQ(quits, 1);
        for (const QPointer<LibraryViewerWind>& w : open)
            EXPECT_TRUE(!w || !w->isVisible()) << "every library window closed";
        EXPECT_TRUE(!pane || !pane->isVisible());
        EXPECT_TRUE(QFile::exists(settings)) << "the window saved its state as it closed";
        EXPECT_TRUE(QFile::exists(app.recentLibrariesFile().path()));
        EXPECT_FALSE(app.WebServerActive());
        // As the end of the event loop does, only the deferred deletions run:
        // the library windows go with them, their settings written by then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<LibraryViewerWind>& w : open)
            EXPECT_TRUE(w.isNull()) << "every library window deleted";
    }
}

// Quit with the library shared on the web while the server's worker reads
// it (a genre's pages being made): the library's log is emptied once the
// server has stopped reading, so the quit leaves no write-ahead log beside
// the library.
TEST_F(EventsFixture, AQuitWithWebSharingOnLeavesNoWriteAheadLog)
{
    LibraryViewerWind* window = defaultWindow();
    ASSERT_TRUE(window && window->currentLibrary());
    const AppDatabaseRef library = window->currentLibrary();
    const QString file = library->rootFolder().path() + u'/' + AppDatabase::kDatabaseFileName;
    {
        // Books of one genre, many pages of them.
        const auto other = ZNTDatabaseLib::SQLiteConnection::create();
        ASSERT_TRUE(other->openFile(file));
        ASSERT_TRUE(other->begin());
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(other->execute(QStringLiteral("INSERT INTO resource (title, uid, genre) VALUES (?, ?, 'Shared')"),
                                       {QStringLiteral("Shared %1").arg(i), QStringLiteral("shared-%1").arg(i)}));
        ASSERT_TRUE(other->commit());
    }
    // Without something in the log now, the check for an empty log at the end would pass without
    // having tested anything.
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    ASSERT_TRUE(app.WebServerStart(library));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.count(QStringLiteral("wsstatuschanged")) > 0; }, 15000));
    std::shared_ptr<AppWebServerSession> session;
    // The session comes as the data of the status notification, and the recorder's names and data
    // run side by side, so the index of one serves the other. Walking backwards gives the latest
    // session.
    for (qsizetype i = recorder.names.size() - 1; i >= 0 && !session; --i)
        if (recorder.names.at(i) == QStringLiteral("wsstatuschanged"))
            session = variantObject<AppWebServerSession>(recorder.data.at(i));
    ASSERT_TRUE(session && session->isRunning());
    // The first set of pages must be finished before the hook is set, so that the page the worker
    // is held at belongs to the genre requested below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(library->rootFolder().path() + QStringLiteral("/dbweb/index.html")).isFile(); },
                                15000));
    // The worker reading the library, between two pages of the genre, until
    // the window has closed.
    std::atomic<bool> building{false};
    std::atomic<bool> closed{false};
    // Called on the worker before each page. The exchange lets just the first call go on to hold
    // the read; later calls return at once, so the remaining pages are not held up. The flags are
    // captured by reference and so must outlive the worker's use of them.
    session->testOnlyCreator()->testOnlySetBeforePage([&](const QString&, int) {
        if (building.exchange(true))
            return;
        const auto reading = ZNTDatabaseLib::SQLiteConnection::create();
        // The transaction together with the query below keeps a reader on the library. SQLite
        // cannot empty the write-ahead log while a reader still uses it, which is the situation
        // the quit has to deal with.
        if (!reading->openFile(file) || !reading->begin())
            return;
        const auto rows = reading->select(QStringLiteral("SELECT count(*) FROM resource"));
        QDeadlineTimer bound(30000);                 // the test's failure, not a wait it passes by
        while (!closed && !bound.hasExpired())
            QThread::msleep(5);
        // The result set is closed before the transaction ends, so that no open statement keeps
        // the read alive.
        if (rows)
            rows->close();
        reading->commit();
    });
    // Lets the worker go when a library window announces its closing. It returns false, so the
    // notification goes on to other listeners as it would without it.
    struct ClosedWindow : ZNTCoreNotificationLib::ZNTNotificationListener {
        std::atomic<bool>* closed = nullptr;
        bool handleNotification(const QString& name, const QVariant&, const QVariant&) override
        {
            if (name == QLatin1String("windclosed"))
                *closed = true;
            return false;
        }
    } closing;
    closing.closed = &closed;
    app.notificationCenter()->add(&closing);
    // Runs when the test leaves early through a failed assertion as well as at its end. It frees
    // the worker, which would otherwise wait out its limit, and takes the listener off before the
    // object is destroyed: being declared later, the guard goes first.
    const auto leave = qScopeGuard([&] {
        closed = true;
        app.notificationCenter()->remove(&closing);
    });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, session->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // The percent escapes stand for braces, so the path is {gnr:Shared}, the genre given to the
    // 300 books. The answer is never read; the request is there to set the worker to making pages.
    socket.write("GET /%7Bgnr:Shared%7D HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Waiting for the flag makes sure that the worker is already inside its hook when the quit
    // begins. Quitting earlier would test a server with nothing to do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return building.load(); }, 15000)) << "the genre's pages are not being made";
    quits = 0;
    app.quit();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(app.WebServerActive());
    // QFileInfo gives 0 both for an empty file and for one that does not exist, so either outcome
    // is accepted.
    EXPECT_EQ(QFileInfo(file + QStringLiteral("-wal")).size(), 0) << "a write-ahead log left at quit";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Goes from a library that is open already to stray copies of its file in other folders. Each row
// has a folder of its own, so what one row leaves behind cannot affect the next.
TEST_F(EventsFixture, OpeningALibraryFileBringsItsWindowOrAsksBeforeMovingAStrayFile)
{
    const int windows = libraryWindows().size();
    const QString file = library() + QStringLiteral("/Folvane.fvl");
    app.pp_libraryOpen(FolderItem(file));
    deliverQueued();
    EXPECT_EQ(libraryWindows().size(), windows) << "the open library's window comes forward";

    struct Row {
        const char* why;
        bool agree;
        bool folderTaken;                        // "Folvane Library" is already there with a library file
        bool opens;
    };
    // In the last row the user agrees, but the target holds a library file already, so the move
    // must not overwrite it.
    const Row rows[] = {
        {"declined", false, false, false},
        {"confirmed", true, false, true},
        {"move refused", true, true, false},
    };
    // Raised only when a row opens a library. It carries over from row to row, because the window
    // opened by "confirmed" is still there in "move refused".
    int expectedWindows = windows;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        answerer->confirmations.clear();
        answerer->alerts.clear();
        // The row's text becomes part of the folder name with its spaces replaced, so "move
        // refused" uses desk-move-refused.
        const QString desk = home.path() + QStringLiteral("/desk-") + QString::fromLatin1(r.why).replace(u' ', u'-');
        QDir().mkpath(desk);
        const QString stray = desk + QStringLiteral("/Folvane.fvl");
        // A copy of a real library, so that the confirmed row can go on to open it once it has
        // been moved.
        ASSERT_TRUE(QFile::copy(file, stray));
        if (r.folderTaken)
            writeFile(desk + QStringLiteral("/Folvane Library/Folvane.fvl"), "theirs");
        answerer->confirmAnswer = r.agree;
        // The answer is set before the call, because the question is put and answered inside it.
        // The count of confirmations is read straight after.
        app.pp_libraryOpen(FolderItem(stray));
        EXPECT_EQ(answerer->confirmations.size(), 1) << "asked before anything moves";
        if (r.opens) {
            ++expectedWindows;
            ASSERT_TRUE(waitForLibraryWindows(expectedWindows));
            EXPECT_FALSE(QFile::exists(stray));
            EXPECT_TRUE(QFile::exists(desk + QStringLiteral("/Folvane Library/Folvane.fvl")));
            EXPECT_TRUE(QFileInfo(desk + QStringLiteral("/Folvane Library/Covers")).isDir());
        } else {
            deliverQueued();
            EXPECT_EQ(libraryWindows().size(), expectedWindows) << "nothing opened";
            EXPECT_TRUE(QFile::exists(stray)) << "the user's file stays where it was";
        }
        EXPECT_EQ(answerer->alerts.size(), r.folderTaken ? 1 : 0) << "a refused move is reported";
        if (!r.agree) {
            EXPECT_FALSE(QFileInfo::exists(desk + QStringLiteral("/Folvane Library")));
        }
        if (r.folderTaken) {
            EXPECT_EQ(readFile(desk + QStringLiteral("/Folvane Library/Folvane.fvl")), QByteArray("theirs"));
        }
    }
}

// Two libraries share the name "Twin", so their entries carry the folder as well. The first one's
// folder is then removed to see what choosing its entry does.
TEST_F(EventsFixture, RecentLibrariesShowTheirFoldersForEqualNamesAndAGoneOneIsReported)
{
    LibraryViewerWind* one = openLibrary(QStringLiteral("Twin"));
    ASSERT_TRUE(one);
    // A second library of the same name, in another folder.
    const QString elsewhere = home.path() + QStringLiteral("/other");
    QDir().mkpath(elsewhere);
    const FolderItem second = app.p_createLibraryFolder(FolderItem(elsewhere), QStringLiteral("Twin"));
    app.pp_libraryLoad(second, QStringLiteral("Twin"));
    ASSERT_TRUE(waitForLibraryWindows(3));

    app.pp_updateRecentMenu();
    const MenuItemRef recent = MainMenuBar::shared().find(QStringLiteral("FileOpenRecent"));
    // The newest entry comes first: the second twin, the first twin, then the default library. The
    // later choice of child(1) relies on this order.
    ASSERT_EQ(recent->count(), 3);
    EXPECT_EQ(recent->child(0)->text, QStringLiteral("Twin (") + second.path() + QLatin1Char(')'));
    EXPECT_EQ(recent->child(1)->text, QStringLiteral("Twin (") + one->libraryFolder().path() + QLatin1Char(')'));

    // The first twin's file goes; choosing it reports and makes nothing.
    const QString gone = one->libraryFolder().path();
    const QPointer<LibraryViewerWind> closing(one);
    one->close();
    // The window goes once its settings are written: nothing of it comes into the folder after.
    ASSERT_TRUE(spinUntil([&] { return closing.isNull(); }));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const int windows = libraryWindows().size();
    app.pp_updateRecentMenu();
    EXPECT_TRUE(MenuCommands::choose(*recent->child(1)));
    // The look for the library runs on a worker: its alert comes when it ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answerer->alerts.isEmpty(); }, 10000));
    deliverQueued();
    EXPECT_EQ(answerer->alertMessages(), QStringList{QStringLiteral("The library cannot be found.")});
    // Choosing a vanished library must not create a new one at the old path, so the folder is
    // looked for as well as the window count.
    EXPECT_FALSE(QFileInfo::exists(gone)) << "nothing made in its place";
    EXPECT_EQ(libraryWindows().size(), windows) << "and no other library opened instead";
}

// Open Recent names each library as its window is titled: a library whose
// settings hold the database file's name (the default one, one made without
// a name) by its folder, an entry an earlier run wrote under that name too,
// so no two of them read "Folvane.fvl (<folder>)"; a library whose folder
// has gone is marked.
TEST_F(EventsFixture, RecentLibrariesAreNamedAsTheirWindowsAndAGoneOneIsMarked)
{
    LibraryViewerWind* first = defaultWindow();
    ASSERT_TRUE(first);
    QDir().mkpath(home.path() + QStringLiteral("/shelf"));
    const FolderItem papers = app.p_createLibraryFolder(FolderItem(home.path() + QStringLiteral("/shelf")),
                                                        QStringLiteral("Papers"));
    // Loading with an empty name is what leaves the database file's name in the library's
    // settings. The assertion below makes sure that this case was really reached before the menu
    // is judged.
    app.pp_libraryLoad(papers, QString());
    LibraryViewerWind* second = waitForLibraryWindowOn(papers);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->currentLibrary()->dbSettings()->customName(), QString(AppDatabase::kDatabaseFileName));
    const QString kept = home.path() + QStringLiteral("/old/Kept Library/Folvane.fvl");
    // The content is a placeholder: this library is listed but never opened. The file has to
    // exist, though, or its entry would be marked as not found.
    writeFile(kept, "a library");
    auto older = std::make_shared<ZNTCoreLib::ZNTDataReference>(FolderItem(kept),
                                                                 QString(ZNTCoreLib::ZNTDataReference::kUrlType));
    // The entry is given the file's name as its label, so a menu that simply showed labels would
    // read "Folvane.fvl" here instead of "Kept Library".
    older->setLabel(QString(AppDatabase::kDatabaseFileName));
    ASSERT_TRUE(app.recentLibraries()->add(older));

    const MenuItemRef recent = MainMenuBar::shared().find(QStringLiteral("FileOpenRecent"));
    // Reads the rows anew at each call, because the mark is added to an entry some time after the
    // menu was updated.
    const auto texts = [&] {
        QStringList out;
        for (qsizetype i = 0; i < recent->count(); ++i)
            out << recent->child(i)->text;
        return out;
    };
    app.pp_updateRecentMenu();
    // Newest first: the entry just added, then Papers, then the default library. None shows the
    // file's name or a folder in brackets, since the three names differ.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Kept Library"), QStringLiteral("Papers Library"),
                                    first->currentLibrary()->libraryName()}));
    EXPECT_EQ(first->currentLibrary()->libraryName(), QStringLiteral("Folvane Library"));

    const QPointer<LibraryViewerWind> closing(second);
    second->close();
    // The window goes once its settings are written: nothing of it comes into the folder after.
    ASSERT_TRUE(spinUntil([&] { return closing.isNull(); }));
    ASSERT_TRUE(QDir(papers.path()).removeRecursively());
    app.pp_updateRecentMenu();
    // Looked for on a worker: the mark comes when the look ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return texts().value(1) == QStringLiteral("Papers Library (not found)"); }, 10000))
        << texts().join(u'|').toStdString();
    EXPECT_EQ(texts().value(0), QStringLiteral("Kept Library"));
    EXPECT_TRUE(recent->child(1)->enabled) << "chosen, it says where it was looked for";
    // The menu is never opened here, so it is given its proper size before the picture is taken.
    recent->menu()->adjustSize();
    saveScreenshot(recent->menu(), QStringLiteral("open-recent-named-and-marked"));
}

// Walks the switch through a fixed series of calls on two libraries, checking the answer, the
// number of status notifications and the menu item. The rows depend on their order, since each
// starts from the state the one before left. A taken port is tried last.
TEST_F(EventsFixture, TheWebServerSwitchFollowsItsStateTable)
{
    LibraryViewerWind* windowA = defaultWindow();
    LibraryViewerWind* windowB = openLibrary(QStringLiteral("B"));
    ASSERT_TRUE(windowA && windowB);
    const AppDatabaseRef a = windowA->currentLibrary();
    const AppDatabaseRef b = windowB->currentLibrary();
    const MenuItemRef item = MainMenuBar::shared().find(QStringLiteral("SharingWebServerON"));
    const auto posts = [this] { return recorder.count(QStringLiteral("wsstatuschanged")); };
    // Gives the session from the latest status notification, or null when none has been posted
    // yet.
    const auto session = [this]() -> std::shared_ptr<AppWebServerSession> {
        for (qsizetype i = recorder.names.size() - 1; i >= 0; --i)
            if (recorder.names.at(i) == QStringLiteral("wsstatuschanged"))
                return variantObject<AppWebServerSession>(recorder.data.at(i));
        return nullptr;
    };

    struct Row {
        const char* step;
        // A function and not a result, so that each call is made when its row is reached rather
        // than while the table is being built.
        std::function<bool()> call;
        bool answer;
        // The total since the test began, not the number this row adds. It goes 0, 0, 1, 1, 1, 2,
        // 2, 3, 4, 5: repeated and refused calls add nothing.
        qsizetype postsAfter;
        bool active;
    };
    // Holding the first session keeps the object alive to the end. Otherwise a later session could
    // be given the same address, and the comparison of the two pointers would mean nothing.
    std::shared_ptr<AppWebServerSession> firstSession;
    const Row rows[] = {
        {"stop with nothing started", [&] { return app.WebServerStop(); }, true, 0, false},
        {"start for an invalid library", [&] { return app.WebServerStart(nullptr); }, false, 0, false},
        {"start A", [&] { return app.WebServerStart(a); }, true, 1, true},
        {"start A again", [&] { return app.WebServerStart(a); }, true, 1, true},
        {"start B while A runs", [&] { return app.WebServerStart(b); }, false, 1, true},
        {"stop", [&] { return app.WebServerStop(); }, true, 2, false},
        {"stop again", [&] { return app.WebServerStop(); }, true, 2, false},
        {"start A: the same server again", [&] { return app.WebServerStart(a); }, true, 3, true},
        {"stop", [&] { return app.WebServerStop(); }, true, 4, false},
        {"start B: a new server", [&] { return app.WebServerStart(b); }, true, 5, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.step);
        EXPECT_EQ(r.call(), r.answer);
        EXPECT_EQ(app.WebServerActive(), r.active);
        // The server starts and stops on threads of its own: posted once done.
        EXPECT_TRUE(QTest::qWaitFor([&] { return posts() >= r.postsAfter; }, 15000));
        EXPECT_EQ(posts(), r.postsAfter);
        // Wrapping the text compares characters; two plain literals would be compared by address.
        // The match is exact, so "start A again" does not come in here.
        if (QByteArray(r.step) == "start A") {
            firstSession = session();
            ASSERT_TRUE(firstSession);
            EXPECT_EQ(firstSession->activeDB(), a);
            EXPECT_EQ(item->text, QStringLiteral("Turn Web Server (127.0.0.1) Off"));
            // The worker fills the web folder.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(a->rootFolder().path() + QStringLiteral("/dbweb")).isDir(); },
                                        10000));
            // Reachable on loopback.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, firstSession->port());
            EXPECT_TRUE(socket.waitForConnected(5000));
        }
        if (QByteArray(r.step) == "stop") {
            EXPECT_EQ(item->text, QStringLiteral("Turn Web Server On"));
        }
        if (QByteArray(r.step) == "start A: the same server again") {
            EXPECT_EQ(session(), firstSession);
        }
    }
    // B is another library, so its server is a new one with a session of its own.
    EXPECT_NE(session(), firstSession);
    EXPECT_EQ(session()->activeDB(), b);
    // The folder is removed on a worker.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(a->rootFolder().path() + QStringLiteral("/dbweb")); }, 10000))
        << "A's web folder went with its server";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(b->rootFolder().path() + QStringLiteral("/dbweb")).isDir(); }, 10000));
    EXPECT_FALSE(item->icon.isNull());
    EXPECT_TRUE(answerer->alerts.isEmpty()) << answerer->alertMessages().join(QStringLiteral(" | ")).toStdString() << " : "
                                            << (answerer->alerts.isEmpty() ? std::string() : answerer->alerts.first().explanation.toStdString());

    // A port already taken: W1's reason, once, and false.
    app.WebServerStop();
    // Stopping keeps the server for another start, as the "same server again" row shows. Here it
    // has to go entirely, so that the next start takes its port from the settings changed below.
    app.Event_Close(); // the server goes, as at quit
    QTcpServer taken;
    // Port 0 lets the system choose a free port, and the listening socket then holds it. Writing
    // that number into the settings makes the clash certain without relying on a fixed port being
    // busy.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    WebSharingSettings settings = WebSharingSettings::load(home.configFolder());
    settings.port = taken.serverPort();
    ASSERT_TRUE(settings.save(nullptr));
    const qsizetype before = posts();
    // True means that the start was set going. The clash is found later, off this thread, so the
    // failure arrives as an alert and as one more status notification.
    EXPECT_TRUE(app.WebServerStart(a)) << "under way";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer->alerts.isEmpty(); }, 15000));
    deliverQueued();
    ASSERT_EQ(answerer->alerts.size(), 1);
    EXPECT_EQ(answerer->alerts.first().message, QStringLiteral("The web server cannot be started."));
    EXPECT_FALSE(answerer->alerts.first().explanation.isEmpty()) << "with the server's reason";
    EXPECT_FALSE(app.WebServerActive());
    EXPECT_EQ(posts(), before + 1) << "once, so the windows show it off";
    EXPECT_EQ(item->text, QStringLiteral("Turn Web Server On"));
}

// Each row gives a running version and an offered one, and checks both the comparison and the text
// shown for the offer.
TEST(UpdateVersions, NewerComparesNumbersThenStage)
{
    struct Row {
        const char* running;
        qint64 major, minor, bug;
        const char* stage;
        bool newer;
        const char* shown;
    };
    // The numbers go first, so 2.4.2d beats 2.4.1 although its stage is lower. With equal numbers
    // the stage decides: against 2.4.1b the final 2.4.1 is newer and 2.4.1a is not. A version
    // written without a letter counts as final, and "f" is left out of the text.
    const Row rows[] = {
        {"2.4.1", 2, 4, 1, "f", false, "2.4.1"},
        {"2.4.1", 2, 4, 2, "d", true, "2.4.2d"},
        {"2.4.1", 2, 5, 0, "f", true, "2.5.0"},
        {"2.4.1", 2, 4, 0, "f", false, "2.4.0"},
        {"2.4.1b", 2, 4, 1, "f", true, "2.4.1"},
        {"2.4.1b", 2, 4, 1, "a", false, "2.4.1a"},
        {"2.4.1", 3, 0, 0, "b", true, "3.0.0b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shown);
        ZNTAppUpdateItem item;
        item.setVersion_major(r.major);
        item.setVersion_minor(r.minor);
        item.setVersion_bug(r.bug);
        item.setVersion_stage(QString::fromLatin1(r.stage));
        EXPECT_EQ(AppUpdates::isNewer(item, AppUpdates::parseVersion(QString::fromLatin1(r.running))), r.newer);
        EXPECT_EQ(AppUpdates::versionText(item), QString::fromLatin1(r.shown));
    }
}

// Feeds update items straight into the check's result handler and reads the question it puts, then
// gives each answer in turn. No feed is fetched here.
TEST_F(EventsFixture, TheUpdateNoticeOffersItsButtonsAndDownloads)
{
    // A fixed running version makes 2.5.0 newer and 2.4.1 no news, whatever version the program
    // under test carries.
    app.updates().testOnlySetRunningVersion(AppUpdates::Version{2, 4, 1, 3});
    struct Row {
        const char* why;
        std::shared_ptr<ZNTAppUpdateItem> item;
        QString explanation;
        QString alternate;
    };
    const Row rows[] = {
        {"notes", updateItem(2, 5, 0, "f", QStringLiteral("<p>New</p>")), QStringLiteral("Released: 2026-03-07\nSize: 12 MB"),
         QStringLiteral("More Info...")},
        {"no notes", updateItem(2, 5, 0, "f"), QStringLiteral("Released: 2026-03-07\nSize: 12 MB"), QString()},
        {"no date", updateItem(2, 5, 0, "f", QString(), false), QStringLiteral("Size: 12 MB"), QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Cleared for each row, so that exactly one question per item can be required and the
        // first one is this row's.
        answerer->questions.clear();
        app.updates().pp_appUpdateChecked(r.item);
        ASSERT_EQ(answerer->questions.size(), 1);
        const DialogService::Alert& asked = answerer->questions.first();
        EXPECT_EQ(asked.message, QStringLiteral("A new version (2.5.0) of the application is available for download."));
        EXPECT_EQ(asked.explanation, r.explanation);
        EXPECT_EQ(asked.actionCaption, QStringLiteral("Download"));
        EXPECT_EQ(asked.cancelCaption, QStringLiteral("Skip this Version"));
        EXPECT_EQ(asked.alternateCaption, r.alternate);
        EXPECT_EQ(asked.icon, DialogService::AlertIcon::Caution);
    }
    EXPECT_EQ(recorder.count(QStringLiteral("downloadURLRequired")), 0) << "skipped: nothing";

    // Download posts the platform's address, which goes to the download window.
    RecordingWebWindows webWindows;
    // From here on the question is answered with its action button, "Download". The rows above
    // were answered with the cancel button and so asked for nothing.
    answerer->askAnswer = DialogService::Answer::Action;
    app.updates().pp_appUpdateChecked(updateItem(2, 5, 0, "f"));
    EXPECT_EQ(recorder.count(QStringLiteral("downloadURLRequired")), 0) << "consumed by the application";
    // The request is posted as a notification, which the application consumes, so it shows up in
    // the download window's record and not in the recorder's.
    EXPECT_EQ(webWindows.downloads, QStringList{QStringLiteral("https://dl.example/files/Folvane-2.5.0.tar.gz")});
    EXPECT_TRUE(opened.isEmpty());

    // More Info opens the release notes.
    answerer->askAnswer = DialogService::Answer::Alternate;
    app.updates().pp_appUpdateChecked(updateItem(2, 5, 0, "f", QStringLiteral("<p>Notes</p>")));
    NewVersionInfoWind* notes = nullptr;
    // Visible windows are looked for, so that a release notes window already closed but not yet
    // deleted is not taken for the new one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<NewVersionInfoWind*>(w); n && n->isVisible())
            notes = n;
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->activeInfo());
    notes->close();

    // The launch check is silent without news; the menu's says so.
    answerer->alerts.clear();
    // The flag holds for one check. The call without an item is the launch check: it stays silent
    // and clears the flag. The call with 2.4.1 then counts as a menu check and gives the one alert
    // expected.
    app.updates().setStartupCheck(true);
    app.updates().pp_appUpdateChecked(nullptr);
    app.updates().pp_appUpdateChecked(updateItem(2, 4, 1, "f"));
    EXPECT_EQ(answerer->alertMessages(), QStringList{QStringLiteral("No updates found")});
    EXPECT_FALSE(app.updates().startupCheck());
}

// Takes the whole way from the menu item over HTTP to the question, with a local server in place
// of the feed's. The second half makes the fetch fail in three ways, then checks the silent launch
// case.
TEST_F(EventsFixture, CheckForUpdatesFromTheMenuAsksTheFeedAndAnnounces)
{
    app.updates().testOnlySetRunningVersion(AppUpdates::Version{2, 4, 1, 3});
    // The feed describes 2.5.0 in stage "b", which is newer than the running 2.4.1 and must be
    // shown as 2.5.0b.
    const QByteArray feed = plist(
        "<dict><key>major</key><integer>2</integer><key>minor</key><integer>5</integer>"
        "<key>bug</key><integer>0</integer><key>stage</key><string>b</string>"
        "<key>released</key><date>2026-03-07T10:00:00Z</date><key>sizeinfo</key><string>12 MB</string>"
        "<key>downloads</key><array><dict><key>platform</key><string>unix</string>"
        "<key>url</key><string>https://dl.example/Folvane-2.5.0b.tar.gz</string></dict></array></dict>");
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    server.route("GET", "/Apps/Folvane/updateinfo.xml", StandInServer::Answer::ok(feed, "text/xml"));
    // The feed's address has to be redirected before the menu item is chosen, since choosing it
    // starts the request.
    app.ownWebWindows()->testOnlyUseFeed(server.url(QStringLiteral("/Apps/Folvane/updateinfo.xml")));

    EXPECT_TRUE(MenuCommands::choose(*MainMenuBar::shared().find(QStringLiteral("AppCheckUpdates"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer->questions.isEmpty(); }, 15000));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(answerer->questions.first().message,
              QStringLiteral("A new version (2.5.0b) of the application is available for download."));
    EXPECT_EQ(recorder.count(QStringLiteral("appUpdateFound")), 0) << "consumed by the application";
    ASSERT_TRUE(app.updates().updateInfo());
    EXPECT_EQ(app.updates().updateInfo()->downloadUrlForActivePlatform(), QStringLiteral("https://dl.example/Folvane-2.5.0b.tar.gz"));

    // A feed that cannot be had is never "no news": a menu check says the
    // server could not be reached, and why.
    server.route("GET", "/failing/updateinfo.xml", StandInServer::Answer::withStatus(500, "oops"));
    server.route("GET", "/silent/updateinfo.xml", StandInServer::Answer::silence());
    struct Row { const char* why; QString feed; const char* reason; };
    // The third column is the part of the explanation that shows the real cause was passed on: the
    // host for a connection refused or left unanswered, the status code for an answer that was an
    // error.
    const Row rows[] = {
        {"a refused connection", QStringLiteral("http://127.0.0.1:1/none.xml"), "127.0.0.1"},
        {"an error status", server.url(QStringLiteral("/failing/updateinfo.xml")), "500"},
        {"a feed that never answers", server.url(QStringLiteral("/silent/updateinfo.xml")), "127.0.0.1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        answerer->alerts.clear();
        app.ownWebWindows()->testOnlyUseFeed(r.feed);
        MenuCommands::choose(*MainMenuBar::shared().find(QStringLiteral("AppCheckUpdates")));
        // The limit is generous because the silent row ends only when the application itself gives
        // up waiting for the server.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer->alerts.isEmpty(); }, 30000));
        EXPECT_EQ(answerer->alertMessages(), QStringList{QStringLiteral("The update server could not be reached.")});
        EXPECT_TRUE(answerer->alerts.first().explanation.contains(QLatin1String(r.reason)))
            << answerer->alerts.first().explanation.toStdString();
    }
    // The launch's check stays silent about it.
    answerer->alerts.clear();
    app.updates().setStartupCheck(true);
    // The failure is handed in directly instead of being provoked over the network. As with a
    // check that finds nothing, it uses up the startup flag.
    app.updates().pp_appUpdateFailed(QStringLiteral("127.0.0.1 refused the connection."));
    EXPECT_TRUE(answerer->alerts.isEmpty());
    EXPECT_FALSE(app.updates().startupCheck());
    app.ownWebWindows()->testOnlyUseFeed(QString());
}

TEST_F(EventsFixture, TheMakersPagesAndHelpGoToTheSystem)
{
    MainMenuBar& bar = MainMenuBar::shared();
    EXPECT_TRUE(MenuCommands::choose(*bar.find(QStringLiteral("AppVisitHomePage"))));
    EXPECT_TRUE(MenuCommands::choose(*bar.find(QStringLiteral("AppDonate"))));
    EXPECT_TRUE(MenuCommands::choose(*bar.find(QStringLiteral("HelpAppHelp"))));
    // The addresses are compared by position below, so the three items must be chosen in this
    // order and each must open exactly one address.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(0), QUrl(QStringLiteral("https://www.quernfield.example/Apps/Folvane/Folvane.html")));
    EXPECT_EQ(opened.at(1), QUrl(QStringLiteral("https://www.quernfield.example/Apps/Folvane/FolvaneDonate.html")));
    EXPECT_TRUE(opened.at(2).isLocalFile());
    EXPECT_TRUE(opened.at(2).toLocalFile().endsWith(QStringLiteral("/Folvane.help/index.html")));
    EXPECT_TRUE(QFile::exists(opened.at(2).toLocalFile()));

    // Addresses shown on request: only the web and mail go out; inside the
    // application (false) a mail address still goes to the system, and
    // nothing else opens a browser window.
    opened.clear();
    // Nine posts in all, of which three reach the system: the web and mail addresses of the first
    // loop and the mail address of the second. The web address is missing from the second loop
    // because it would open a browser window inside the application.
    for (const char* address : {"https://example.org/", "mailto:someone@example.org", "file:///etc/passwd",
                                "javascript:alert(1)", "ftp://example.org/"})
        post(QStringLiteral("showURLRequired"), this->defaultWindow(),
             QVariant::fromValue(Pair(QString::fromLatin1(address), true)));
    for (const char* address : {"mailto:someone@example.org", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/"})
        post(QStringLiteral("showURLRequired"), this->defaultWindow(),
             QVariant::fromValue(Pair(QString::fromLatin1(address), false)));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/")),
                                   QUrl(QStringLiteral("mailto:someone@example.org")),
                                   QUrl(QStringLiteral("mailto:someone@example.org"))}));
    EXPECT_EQ(WebBrowserWind::frontmost(), nullptr);
}

// Uses small pages from a local server, and takes the window title as the sign that a page has
// loaded, because each page has its own title.
TEST_F(EventsFixture, AddressesShownInsideGoToTheFrontmostBrowserWindow)
{
    QTemporaryDir www;
    writeFile(www.filePath(QStringLiteral("a.html")), "<html><head><title>Page A</title></head><body>A</body></html>");
    writeFile(www.filePath(QStringLiteral("b.html")), "<html><head><title>Page B</title></head><body>B</body></html>");
    HTTP::FolderServer server(www.path());
    // Port 0 takes any free port. The number is known once the server listens, so addresses are
    // put together by the helper below and not before.
    server.setPort(0);
    ASSERT_TRUE(server.listen());
    const auto page = [&](const char* name) -> QString {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()) + QLatin1String(name);
    };
    // The false in the pair asks for the address to be shown inside the application; true would
    // hand it to the system.
    const auto show = [&](const QString& address) {
        post(QStringLiteral("showURLRequired"), this->defaultWindow(), QVariant::fromValue(Pair(address, false)));
    };
    const QRect saved(30, 40, 700, 600);
    app.preferences()->setWebWindowCoord(saved);

    // None open: a new window on the saved frame, shown, not modal.
    show(page("a.html"));
    // Guarded because the window is deleted after it is closed, and the test waits for that at the
    // end.
    const QPointer<WebBrowserWind> window = WebBrowserWind::frontmost();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->geometry(), saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("Page A"); }, 20000));

    // One open: it shows the next address itself.
    show(page("b.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("Page B"); }, 20000));
    EXPECT_EQ(WebBrowserWind::frontmost(), window.data());
    int browsers = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        browsers += qobject_cast<WebBrowserWind*>(top) ? 1 : 0;
    EXPECT_EQ(browsers, 1);
    // Two entries in one view's history show that the second page was loaded in the same view, not
    // in a replaced one.
    EXPECT_EQ(window->WebBrowserView1()->history().size(), 2);

    // Closing stores its frame for the next one.
    window->setGeometry(50, 60, 640, 480);
    window->close();
    EXPECT_EQ(app.preferences()->webWindowCoord(), std::optional<QRect>(QRect(50, 60, 640, 480)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
    EXPECT_EQ(WebBrowserWind::frontmost(), nullptr);
}

// A browser frame saved on a 1920 x 1080 screen opens fitted to the screen
// the window opens on: under a window manager whose frame has a 20-pixel
// title bar, its whole frame lies in the available area.
TEST_F(EventsFixture, ABrowserFrameSavedOnALargerScreenIsFittedToTheScreenItOpensOn)
{
    // The screen size is fixed when the program starts, so the first call merely has the test run
    // again for each size and returns. What follows runs with one of those sizes.
    if (!SizedScreen::inChild()) {
        SizedScreen::runEach({{1280, 720}, {1920, 1080}});
        return;
    }
    const SizedScreen::TitledFrames frames;
    const QMargins manager = frames.margins;
    QTemporaryDir www;
    writeFile(www.filePath(QStringLiteral("a.html")), "<html><head><title>Page A</title></head><body>A</body></html>");
    HTTP::FolderServer server(www.path());
    server.setPort(0);
    ASSERT_TRUE(server.listen());
    // This frame reaches to x = 1919 and y = 1075, so it lies within 1920 x 1080 but goes far
    // beyond 1280 x 720. The smaller screen therefore tests the fitting, and the larger one that a
    // frame of this size still ends up inside.
    app.preferences()->setWebWindowCoord(QRect(1, 20, 1918, 1055));
    post(QStringLiteral("showURLRequired"), defaultWindow(),
         QVariant::fromValue(Pair(QStringLiteral("http://127.0.0.1:%1/a.html").arg(server.serverPort()), false)));
    const QPointer<WebBrowserWind> window = WebBrowserWind::frontmost();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == QStringLiteral("Page A"); }, 20000));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A widget's geometry leaves out the window manager's frame, so the margins are added to get
    // the rectangle the user sees. Checking the geometry alone would miss a title bar pushed off
    // the screen.
    const QRect frame = window->geometry().marginsAdded(manager);
    EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    // The width in the name keeps the pictures of the two runs apart.
    saveScreenshot(window, QStringLiteral("browser-window-fitted-%1").arg(area.width()));
    window->close();
}

// First makes a sheet without a view, which gets the default size, then one with a view that holds
// a label and a button. The view's size and the button's colour are set or read before the sheet
// is made, as the sheet takes the one and must not touch the other.
TEST_F(EventsFixture, ASheetTakesItsViewsSizeFollowsResizesAndColoursLabels)
{
    LibraryViewerWind* parent = defaultWindow();
    QDialog* empty = app.windowFormCreate(QStringLiteral("Nothing"), nullptr, Qt::white, parent);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), QSize(608, 400));
    EXPECT_FALSE(empty->isVisible()) << "the caller shows it";
    delete empty;

    auto* view = new QWidget;
    view->resize(700, 520);
    auto* label = new QLabel(QStringLiteral("Title"), view);
    label->setGeometry(20, 20, 200, 20);
    auto* button = new QPushButton(QStringLiteral("Done"), view);
    button->setGeometry(580, 470, 100, 30);
    // Read before the sheet exists, to have the untouched colour for the comparison.
    const QColor buttonText = button->palette().color(QPalette::ButtonText);
    QDialog* sheet = app.windowFormCreate(QStringLiteral("Edit"), view, QColor(Qt::red), parent);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(700, 520));
    // The view is now the sheet's child, so Qt deletes it together with the sheet and the test
    // does not delete it separately.
    EXPECT_EQ(view->parentWidget(), sheet);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 700, 520));
    EXPECT_NE(sheet->windowTitle(), QStringLiteral("Edit")) << "the title is not applied";
    sheet->show();
    sheet->resize(800, 600);
    EXPECT_TRUE(spinUntil([&] { return view->geometry() == QRect(0, 0, 800, 600); })) << "the view follows the sheet";
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), buttonText) << "other controls keep theirs";
    // Made smaller again, so that a view which merely grows with its sheet would fail.
    sheet->resize(700, 520);
    EXPECT_TRUE(spinUntil([&] { return view->geometry() == QRect(0, 0, 700, 520); }));
    saveScreenshot(sheet, QStringLiteral("a2-sheet"));
    sheet->close();
    delete sheet;
}

// Files dropped together go to one pane: the first opens it, the others
// join it through its drop entry; a window without a pane takes none.
TEST_F(EventsFixture, FurtherDroppedFilesJoinThePaneOverTheirWindow)
{
    LibraryViewerWind* window = defaultWindow();
    AppBookReaders::installStandardReaders();        // as the program's start-up does
    QTemporaryDir placeDir;
    const QString place = placeDir.path();
    QList<FolderItem> files;
    for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}) {
        files.append(FolderItem(place + u'/' + title + QStringLiteral(".epub")));
        QFile file(files.last().path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(importfixtures::epubBytes(title));
    }
    // mid(1) leaves out the first file, so these calls offer the second and third.
    EXPECT_FALSE(app.booksImportDrop(window, files.mid(1))) << "no pane is shown over the window yet";
    EXPECT_FALSE(app.booksImportDrop(nullptr, files.mid(1)));

    ASSERT_TRUE(app.booksImportDisplay(window->currentLibrary(), ImportRequest{ImportSource::Folder, files.first()},
                                       window, QSize(900, 500)));
    EXPECT_TRUE(app.booksImportDrop(window, files.mid(1)));
    const QList<BooksImportView*> panes = window->findChildren<BooksImportView*>();
    ASSERT_EQ(panes.size(), 1);
    const QPointer<BooksImportView> pane = panes.first();
    QStringList problems;
    // The wait also ends when the pane goes away. The problems are copied at each turn, because
    // they could not be asked of a deleted pane, and they explain the failure below. Three rows
    // are expected: the first file and the two that joined.
    const bool listed = QTest::qWaitFor([&] {
        if (pane)
            problems = pane->lastProblems();
        return !pane || (!pane->isTaskRunning() && pane->controls().list->count() == 3);
    }, 20000);
    ASSERT_TRUE(pane) << "the pane closed: " << problems.join(u'\n').toStdString();
    ASSERT_TRUE(listed) << pane->controls().list->count() << " rows";

    // Another library's window has no pane: its drop is not taken by this one.
    LibraryViewerWind* other = openLibrary(QStringLiteral("Other"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(app.booksImportDrop(other, files.mid(1)));
    pane->dismiss();
    EXPECT_FALSE(app.booksImportDrop(window, files.mid(1))) << "a closed pane takes nothing";
}

// The pane's sheet carries the pane's title, not the sheet's "Untitled".
TEST_F(EventsFixture, TheImportPanesSheetIsTitled)
{
    LibraryViewerWind* window = defaultWindow();
    AppBookReaders::installStandardReaders();
    QTemporaryDir booksDir;
    const QString book = importfixtures::writeEpub(booksDir.path() + QStringLiteral("/Titled.epub"));
    ASSERT_TRUE(app.booksImportDisplay(window->currentLibrary(), ImportRequest{ImportSource::Folder, FolderItem(book)},
                                       window, QSize(900, 500)));
    const QPointer<BooksImportView> pane = window->findChild<BooksImportView*>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->window()->windowTitle(), QStringLiteral("Import Books"));
    // Waiting for the one book to be listed gives the picture a filled pane and means that no scan
    // is running when the pane is dismissed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane || (!pane->isTaskRunning() && pane->controls().list->count() == 1); },
                                20000));
    ASSERT_TRUE(pane);
    saveScreenshot(pane->window(), QStringLiteral("m2-import-pane-sheet"));
    pane->dismiss();
}

// A real duplicates situation: books imported, then copies of them, so that
// the duplicates manager comes up over the import pane. Import with no row
// ticked says so and leaves the choice open; with every row ticked (a
// Ctrl-click on a check box) every book is stored but the one whose file
// went meanwhile, whose reason is listed once after the run.
TEST_F(EventsFixture, TheDuplicatesManagerStoresEveryTickedBookOrSaysWhyNot)
{
    LibraryViewerWind* window = defaultWindow();
    AppBookReaders::installStandardReaders();
    QTemporaryDir first;
    QTemporaryDir copies;
    const int n = 6;
    for (int i = 0; i < n; ++i) {
        importfixtures::writeEpub(first.path() + QStringLiteral("/Book %1.epub").arg(i));
        importfixtures::writeEpub(copies.path() + QStringLiteral("/Book %1.epub").arg(i));
    }
    // Opens the library over a connection of its own, so the count is of books really stored and
    // not of what the window holds in memory.
    const auto storedBooks = [&] {
        AppDatabase reader;
        EXPECT_TRUE(reader.connect(AppDatabase::libraryConnector(window->libraryFolder())));
        return reader.listOfBooks(BookDetail::Basic).size();
    };
    // Imports one folder from start to end through the pane. An assertion that fails in here
    // leaves just this helper and not the test, so the test checks the results again after each
    // call.
    const auto importFolder = [&](const QString& folder) {
        const ImportRequest request{ImportSource::Folder, FolderItem(folder)};
        ASSERT_TRUE(app.booksImportDisplay(window->currentLibrary(), request, window, QSize(900, 500)));
        QPointer<BooksImportView> pane;
        // The pane of the earlier import may still be a child of the window after closing, so the
        // visible one is taken.
        for (BooksImportView* shown : window->findChildren<BooksImportView*>())
            if (shown->isVisible())
                pane = shown;
        ASSERT_TRUE(pane);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane || (!pane->isTaskRunning() && pane->controls().list->count() == n); },
                                    20000));
        ASSERT_TRUE(pane);
        pane->p_doImport(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane || pane->isClosed(); }, 60000));
    };
    importFolder(first.path());
    ASSERT_EQ(storedBooks(), n);

    // The manager is modal: the person's part runs from a timer inside its loop.
    enum class Step { waiting, nothingTicked, allTicked } step = Step::waiting;
    int managerRows = 0;
    bool stayedOpen = false;
    QTimer person;
    person.setInterval(20);
    QObject::connect(&person, &QTimer::timeout, [&] {
        DuplicateBooksManagerView* manager = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (DuplicateBooksManagerView* shown : top->findChildren<DuplicateBooksManagerView*>())
                if (shown->isVisible())
                    manager = shown;
        if (!manager || manager->isCopying() || step == Step::allTicked)
            return;
        ZNTCoreList* list = manager->ListDuplicates();
        if (step == Step::waiting) {
            managerRows = list->count();
            QTest::mouseClick(manager->BtnImport(), Qt::LeftButton);
            // Read straight after the click, before the timer can act again: the manager must
            // still be there and not have begun to copy.
            stayedOpen = manager->isVisible() && !manager->isCopying();
            step = Step::nothingTicked;
            return;
        }
        // A Ctrl-click on the first row's check box ticks all the rows, so one click is enough.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->testOnlyCheckBoxRect(0, 0).center());
        // Removed after the manager has listed the book and before its import begins, so the
        // failure is met during the copying and not when the folder is scanned.
        QFile::remove(copies.path() + QStringLiteral("/Book 3.epub"));
        QTest::mouseClick(manager->BtnImport(), Qt::LeftButton);
        step = Step::allTicked;
    });
    person.start();
    ScopedErrorRecorder errors;
    // Does not return until the manager has been dealt with: its modal loop runs inside this call,
    // and the timer started above acts in that loop.
    importFolder(copies.path());
    person.stop();

    EXPECT_EQ(managerRows, n) << "every copy went to the manager";
    ASSERT_EQ(step, Step::allTicked);
    EXPECT_TRUE(stayedOpen) << "nothing ticked: the choice stays open";
    EXPECT_EQ(answerer->alertMessages(), QStringList{QStringLiteral("No book is ticked for import.")});
    // Six books from the first import and six copies less the one removed: 11.
    EXPECT_EQ(storedBooks(), n + n - 1);
    ASSERT_EQ(errors.reports().size(), 1);
    EXPECT_EQ(errors.reports().first().explanation.count(u'\n'), 0) << "one book, listed once";
    EXPECT_TRUE(errors.reports().first().explanation.contains(QStringLiteral("Book 3")))
        << errors.reports().first().explanation.toStdString();
}

// The language chooser's request reaches the book services: the file is
// asked for and joins the book as its translation in that language.
TEST_F(EventsFixture, ALocalizedFileRequestAddsTheChosenTranslation)
{
    const AppDatabaseRef library = defaultWindow()->currentLibrary();
    ASSERT_TRUE(library);
    const QString original = home.path() + QStringLiteral("/dune.epub");
    const QString french = home.path() + QStringLiteral("/dune-fr.epub");
    // The content is no book at all. Adding a translation here needs the files to exist but not to
    // be readable as books.
    for (const QString& path : {original, french}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a book");
    }
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Dune"));
    auto book = std::make_shared<AppBook>(record);
    book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(original), QString()));
    // The book is stored first, so that the translation has a record in the library to join.
    ASSERT_TRUE(library->updateBooks(book));

    // The answer to the file question, set before the post because the question is put while the
    // notification is being handled. The work of adding the file goes on afterwards, hence the
    // wait below.
    answerer->files = {french};
    QObject chooser;
    post(QStringLiteral("localizedFileRequired"), &chooser,
         QVariant::fromValue(Pair(objectVariant(book), QStringLiteral("fr"))));
    ASSERT_EQ(answerer->requests.size(), 1);
    EXPECT_FALSE(answerer->requests.first().multiple);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const auto& format : book->availableLocalizations())
            if (format->localizedLanguage() == QLatin1String("fr"))
                return true;
        return false;
    }, 10000));
    EXPECT_FALSE(recorder.names.contains(QStringLiteral("localizedFileRequired")));
}

// What comes to the program without a book in it, handed over (named on the
// command line) or dropped on the window, says what was found: a file of no
// book format is listed as such, a folder without books says so.
TEST_F(EventsFixture, WhatIsHandedOverOrDroppedWithoutABookSaysWhatWasFound)
{
    LibraryViewerWind* window = defaultWindow();
    AppBookReaders::installStandardReaders();
    QTemporaryDir place;
    const QString novel = writeFile(place.path() + QStringLiteral("/Novel.fb2"),
                                    "<?xml version=\"1.0\"?><FictionBook><body/></FictionBook>");
    const QString empty = place.path() + QStringLiteral("/Nothing Here");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString notes = place.path() + QStringLiteral("/Only Notes");
    // A folder that is not empty but holds no book, to tell "no books" from "no files".
    writeFile(notes + QStringLiteral("/todo.xyz"), "x");

    const auto dropOnWindow = [&](const QString& path) {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        ZNTShelfView* shelf = window->controls().LibraryTeque;
        // The middle of the shelf in the window's coordinates, since the events go to the window
        // as a whole and Qt finds the widget under the point.
        const QPointF at = shelf->mapTo(window, QPoint(shelf->width() / 2, shelf->height() / 2));
        // The drop needs a drag that has entered first: the widget that accepts the enter event is
        // the one Qt then gives the drop to.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &drop);
        // The events do not own the data. Both were delivered before sendEvent returned, so it can
        // go now.
        delete data;
    };
    struct Row {
        const char* why;
        QString item;
        bool dropped;
        const char* said;                            // in the message or its explanation
    };
    const Row rows[] = {
        {"a book of a format not read, handed over", novel, false, "not of a book format"},
        {"a book of a format not read, dropped", novel, true, "not of a book format"},
        {"an empty folder, handed over", empty, false, "No books were found"},
        {"an empty folder, dropped", empty, true, "No books were found"},
        {"a folder of no books, dropped", notes, true, "No books were found"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder errors;
        answerer->alerts.clear();
        if (r.dropped)
            dropOnWindow(r.item);
        else
            app.Event_OpenDocument(FolderItem(r.item));
        QStringList said;
        const bool told = QTest::qWaitFor([&] {
            // Collected anew at each turn, from the error reports as well as the alerts, because a
            // message may come by either way. Without the clearing, the texts would pile up over
            // the turns.
            said.clear();
            for (const ErrorReport& report : errors.reports())
                said << report.message + u'\n' + report.explanation;
            for (const DialogService::Alert& alert : answerer->alerts)
                said << alert.message + u'\n' + alert.explanation;
            return !said.isEmpty();
        }, 8000);
        if (!told) {
            // Records the failure and goes on, so that one silent case does not hide the results
            // of the others.
            ADD_FAILURE() << "nothing was said";
            continue;
        }
        const QString text = said.join(u'\n');
        EXPECT_TRUE(text.contains(QLatin1String(r.said))) << text.toStdString();
        EXPECT_TRUE(text.contains(QFileInfo(r.item).fileName())) << "names what it looked at: " << text.toStdString();
        EXPECT_TRUE(spinUntil([&] {
            const QList<BooksImportView*> panes = window->findChildren<BooksImportView*>();
            return panes.isEmpty() || !panes.first()->isVisible();
        })) << "the import pane does not stay";
    }
}
