// The application's cloud sessions, with the stores' stand-ins and the
// test browser: made once a type, signed in through the sheet, kept for
// the run, closed when the user does not sign in.
#include "AppShellTestSupport.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "model/book/AppBookKinds.h"
#include "support/SizedScreen.h"

#include "ui/web/CloudTestBrowser.h"
#include "ui/import/WebServiceBrowserView.h"
#include "ui/web/WebServiceAuthenticationView.h"
#include "webservices/cloud/DriveTestSupport.h"

#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/LibraryBookJobs.h"

#include <QLabel>
#include <QPushButton>

namespace {

// What sessionFor delivered, in order; none delivered as a null.
struct Delivered {
    QList<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef> sessions;
    CloudStorage::SessionHandler handler()
    {
        // The handler holds a pointer to this object, so it must still exist when the session is
        // delivered. A null is appended like any other, so the list's size is the number of calls.
        return [this](const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session) { sessions.append(session); };
    }
};

// Gives the first sheet found in a visible top-level window, or null when there is none, so a test
// can poll it until the sheet appears.
WebServiceAuthenticationView* shownSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto* view = top->findChild<WebServiceAuthenticationView*>())
            return view;
    }
    return nullptr;
}

} // namespace

class CloudSessionsTest : public AppFixture {
protected:
    void SetUp() override
    {
        // The base is set up first because writing the settings needs its home folder.
        AppFixture::SetUp();
        window.show();
        useSettings(kCloudClientID);
    }
    // The stores' entries in the user's service settings: the stand-ins,
    // with clientID as the program's client.
    void useSettings(const QString& clientID)
    {
        const QByteArray dropbox = dropboxStandIn.server.url(QString()).toUtf8();
        const QByteArray drive = driveStandIn.server.url(QString()).toUtf8();
        const QByteArray id = clientID.toUtf8();
        const QByteArray secret = kCloudClientSecret.toUtf8();
        // The file is written whole, so a later call replaces both stores' entries. The values go
        // into the XML unescaped and must not contain characters such as < or &.
        writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>dropbox</key><dict><key>authBase</key><string>" + dropbox
                        + "</string><key>tokenBase</key><string>" + dropbox + "</string><key>apiBase</key><string>"
                        + dropbox + "</string><key>contentBase</key><string>" + dropbox
                        + "</string><key>clientID</key><string>" + id + "</string><key>clientSecret</key><string>"
                        + secret + "</string></dict><key>googledrive</key><dict><key>authBase</key><string>" + drive
                        + "</string><key>apiBase</key><string>" + drive + "</string><key>clientID</key><string>" + id
                        + "</string><key>clientSecret</key><string>" + secret + "</string></dict></dict>"));
    }
    // Asks for a session and spins the event loop until the handler is called. The checks are
    // EXPECTs because ASSERT cannot be used in a function that returns a value. After a time-out
    // the result is null, as it is for a refused session, but the failed size check tells the two
    // apart.
    ZNTWebServicesCoreLib::ZNTWSSessionCoreRef request(CloudService service)
    {
        Delivered delivered;
        app.sessionFor(service, &window, delivered.handler());
        EXPECT_TRUE(delivered.sessions.isEmpty()) << "delivered on the event loop, never inside the call";
        EXPECT_TRUE(spinUntil([&] { return !delivered.sessions.isEmpty(); }, 20000));
        EXPECT_EQ(delivered.sessions.size(), 1);
        return delivered.sessions.value(0);
    }

    DropboxStandIn dropboxStandIn;
    DriveStandIn driveStandIn;
    QWidget window;
};

TEST_F(CloudSessionsTest, ASignedInSessionIsKeptForTheRunAndEachStoreHasItsOwn)
{
    CloudTestBrowser browser;
    const auto first = request(CloudService::Dropbox);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isAuthenticated());
    EXPECT_EQ(browser.opened.size(), 1) << "one sign-in";
    // The references are equal only if they point to the same object, so a second session with the
    // same sign-in would fail here.
    EXPECT_EQ(request(CloudService::Dropbox), first) << "the same session, no sheet";
    EXPECT_EQ(browser.opened.size(), 1);

    const auto drive = request(CloudService::GoogleDrive);
    ASSERT_TRUE(drive);
    EXPECT_NE(drive, first);
    EXPECT_TRUE(dynamic_cast<ZNTGoogleServicesLib::ZNTGoogleDriveSession*>(drive.get()));
    // Comparing the lists checks the order too: Dropbox, asked for first, comes before Drive.
    EXPECT_EQ(app.cloudSessions(), (QList<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>{first, drive}));
    EXPECT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened.last().path(), QStringLiteral("/o/oauth2/auth"));
}

TEST_F(CloudSessionsTest, CancellingTheSheetDeliversNoneAndKeepsNoSession)
{
    // In this mode the sign-in is not completed, so the sheet stays up for its Cancel button to be
    // clicked.
    CloudTestBrowser browser(CloudTestBrowser::Mode::Stays);
    Delivered delivered;
    app.sessionFor(CloudService::GoogleDrive, &window, delivered.handler());
    Delivered waiting;
    // The second request is made only once the sheet is visible, so it meets a sign-in already
    // under way.
    ASSERT_TRUE(spinUntil([] { return shownSheet() != nullptr; }));
    app.sessionFor(CloudService::GoogleDrive, &window, waiting.handler()); // waits for the same sign-in
    WebServiceAuthenticationView* view = shownSheet();
    EXPECT_EQ(view->window()->parentWidget(), &window) << "over the window that asked";
    EXPECT_TRUE(view->window()->isModal());
    QTest::mouseClick(view->BtnCancel(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !delivered.sessions.isEmpty() && !waiting.sessions.isEmpty(); }));
    // A list with one null, not an empty list: each handler must be called exactly once, with no
    // session.
    EXPECT_EQ(delivered.sessions, QList<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>{nullptr});
    EXPECT_EQ(waiting.sessions, QList<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>{nullptr});
    EXPECT_TRUE(app.cloudSessions().isEmpty());
    EXPECT_EQ(browser.opened.size(), 1) << "one sheet for both";
}

TEST_F(CloudSessionsTest, WhatHasNoSessionGivesNone)
{
    struct Row {
        const char* why;
        CloudService service;
        const char* clientID;
        // The number of error reports the request must leave.
        qsizetype messages;
    };
    // The first two rows have a client id, so their null comes from the service alone. The third
    // uses a service that signs in elsewhere in these tests, so its null comes from the settings
    // alone.
    const Row rows[] = {
        {"type 0", CloudService::None, "made-up-client-id", 0},
        {"type 3", CloudService(3), "made-up-client-id", 0},
        {"no client id in the settings: none, and why once", CloudService::Dropbox, "", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The recorder and the browser are made anew for each row, so reports and opened pages do
        // not add up from row to row.
        ScopedErrorRecorder recorder;
        CloudTestBrowser browser;
        useSettings(QString::fromLatin1(r.clientID));
        EXPECT_EQ(request(r.service), nullptr);
        EXPECT_TRUE(browser.opened.isEmpty());
        EXPECT_TRUE(app.cloudSessions().isEmpty());
        // This must be an ASSERT, as first() below may not be called on an empty list.
        ASSERT_EQ(recorder.reports().size(), r.messages);
        if (r.messages)
            EXPECT_TRUE(recorder.reports().first().explanation.contains(QStringLiteral("client id")));
    }
}

TEST_F(CloudSessionsTest, ClosingATypeForgetsOnlyItsSession)
{
    CloudTestBrowser browser;
    const auto dropbox = request(CloudService::Dropbox);
    ASSERT_TRUE(dropbox);
    app.cloudSessionClose(CloudService::GoogleDrive);
    EXPECT_EQ(app.cloudSessions(), QList<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>{dropbox}) << "no Drive: nothing changes";
    app.cloudSessionClose(CloudService::Dropbox);
    EXPECT_TRUE(app.cloudSessions().isEmpty());
    const auto again = request(CloudService::Dropbox);
    // The old session is still held in dropbox, so its address cannot be reused and the comparison
    // really tells a new object from the old one.
    EXPECT_NE(again, dropbox) << "a new session, signed in anew";
    EXPECT_EQ(browser.opened.size(), 2);
}

// The library window's Copy to Dropbox, end to end: the sheet once, then
// the selection's files uploaded; a second copy asks nothing.
TEST_F(CloudSessionsTest, TheLibraryWindowCopiesTheSelectionToDropboxSigningInOnce)
{
    // The readers are installed here because the books are made from their files before start() is
    // called.
    AppBookReaders::installStandardReaders();
    QDir().mkpath(library());
    const QStringList titles{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    {
        // The inner scope closes this connection before the application starts and opens the
        // library.
        AppDatabase db;
        ASSERT_TRUE(db.connect(AppDatabase::libraryConnector(FolderItem(library()))));
        QList<AppBookRef> books;
        for (const QString& title : titles) {
            // Each file carries its title in its text, so an uploaded body shows which book it
            // came from.
            const QString file = writeFile(library() + QStringLiteral("/Books/") + title + QStringLiteral(".rtf"),
                                           "{\\rtf1\\ansi " + title.toUtf8() + " is a short book.\\par}");
            books.append(AppBookKinds::bookForFile(FolderItem(file), true));
        }
        ASSERT_EQ(db.updateBooks(books).size(), 2);
    }
    StandInAnswer stored = jsonAnswer(R"({".tag":"file","id":"id:up","path_lower":"/x"})");
    stored.delayMs = 400;                            // long enough to see the progress
    dropboxStandIn.server.route("POST", "/2/files/upload", stored);
    CloudTestBrowser browser;
    start();
    ASSERT_TRUE(waitForLibraryWindows(1));
    LibraryViewerWind* library = libraryWindows().first();
    app.preferences()->setQuitOnClosure(false);
    // Both books must be listed before rows 0 and 1 are used below.
    ASSERT_TRUE(spinUntil([&] { return library->currentBooksContainer() && library->currentBooksContainer()->count() == 2; }));
    library->controls().LibraryTeque->redraw(QList<qint64>{0, 1});
    MenuCommands::testOnlySetFrontWindow(library);
    const MenuItemRef copy = MainMenuBar::shared().find(QStringLiteral("FileCopyToDropbox"));
    // The front window and the rows are set before this call, since whether the item is enabled is
    // worked out here and checked in the loop.
    MenuCommands::enableBeforeShowing(*MainMenuBar::shared().find(QStringLiteral("FileMenu")));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const qsizetype before = dropboxStandIn.requestsTo("/2/files/upload").size();
        ASSERT_TRUE(copy->enabled);
        EXPECT_TRUE(MenuCommands::choose(*copy));
        // A first upload is awaited before the end of the export. During the sign-in the export
        // may not be active yet, and waiting only for it to be inactive could pass too early.
        ASSERT_TRUE(spinUntil([&] { return dropboxStandIn.requestsTo("/2/files/upload").size() > before; }, 20000));
        if (round == 1)
            saveScreenshot(library, QStringLiteral("cloud-copy-progress"));
        ASSERT_TRUE(spinUntil([&] { return !library->bookJobs().exportActive(); }, 20000));
        QStringList sent;
        for (const StandInServer::Request& r : dropboxStandIn.requestsTo("/2/files/upload").mid(before))
            sent.append(QString::fromUtf8(r.body));
        // Sorting makes the check independent of the order of arrival. The bodies are alike up to
        // the title, so Alpha comes before Beta.
        sent.sort();
        EXPECT_EQ(sent.size(), 2);
        EXPECT_TRUE(sent.value(0).contains(QStringLiteral("Alpha is a short book"))) << sent.value(0).toStdString();
        EXPECT_TRUE(sent.value(1).contains(QStringLiteral("Beta is a short book"))) << sent.value(1).toStdString();
        EXPECT_EQ(browser.opened.size(), 1) << "signed in once: the second copy shows no sheet";
    }
    // The front window is static state that outlives this test, so it is cleared before the
    // library window goes away.
    MenuCommands::testOnlySetFrontWindow(nullptr);
    for (const DialogService::Alert& alert : answerer->alerts)
        EXPECT_FALSE(alert.message.contains(QStringLiteral("not available yet"))) << alert.message.toStdString();
}

// The library window's cloud import: the browser opens in a sheet once the
// session is signed in, at the size asked, listing the account's files.
TEST_F(CloudSessionsTest, TheCloudBrowserOpensOverTheWindowOnceSignedIn)
{
    // The browser at 900 x 500 needs a screen that holds it.
    if (!SizedScreen::inChild()) {
        // The parent process only starts a child with a 1920 x 1080 screen and returns; the rest
        // of the test runs in that child.
        SizedScreen::runEach({{1920, 1080}});
        return;
    }
    // Both answers are in place before the browser is asked for, because it sends these requests
    // by itself once signed in.
    dropboxStandIn.server.route("POST", "/2/users/get_current_account",
                                jsonAnswer(R"({"account_id":"dbid:1","name":{"display_name":"Ada"}})"));
    dropboxStandIn.server.route("POST", "/2/files/list_folder",
                                jsonAnswer(R"({"entries":[{".tag":"file","id":"id:1","path_lower":"/dune.epub",)"
                                           R"("path_display":"/Dune.epub","size":10}],"cursor":"c","has_more":false})"));
    EXPECT_FALSE(app.displayImportBrowser(nullptr, ImportSource::SpotlightEBooks, &window, QSize(900, 500))) << "no cloud kind";
    CloudTestBrowser browser;
    // True means only that the opening has begun. The browser appears later, after the sign-in, so
    // it is polled for below.
    ASSERT_TRUE(app.displayImportBrowser(nullptr, ImportSource::Dropbox, &window, QSize(900, 500)));
    WebServiceBrowserView* shown = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The assignment inside the condition keeps the view that was found. findChild gives
            // null for a window without one, and the search goes on.
            if (top->isVisible() && (shown = top->findChild<WebServiceBrowserView*>()))
                return true;
        }
        return false;
    }, 20000));
    EXPECT_EQ(shown->size(), QSize(900, 500));
    EXPECT_EQ(shown->window()->parentWidget(), &window);
    EXPECT_EQ(shown->LabelBooksImport()->text(), QStringLiteral("Import Books from Dropbox Storage"));
    // Rows are counted only after the listing has ended, since the view can be visible before its
    // entries have arrived.
    ASSERT_TRUE(spinUntil([&] { return !shown->isListing(); }, 20000));
    ASSERT_EQ(shown->ListBrowser()->count(), 1);
    // The expected title is path_lower without its slash and extension: "/dune.epub" gives "dune",
    // where path_display would give "Dune".
    EXPECT_EQ(shown->itemAt(0)->title(), QStringLiteral("dune"));
    shown->dismiss();
}
