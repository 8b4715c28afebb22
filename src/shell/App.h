#pragma once
// App: the one application object. It is the application base
// (ZNTBundledApp: identity, resources, localised texts and dialogs), the
// notification centre's first listener, the shell that windows see
// (AppShell), and the owner of the application's menu commands. Its other
// jobs are pieces it owns: the Window menu (AppWindowMenu), the update check
// (AppUpdates), the reading the windows ask for (AppReading) and the web
// windows (AppWebWindows).
//
// Start-up (pp_open, run by Event_Open()) in this order; each step runs
// guarded: a failed step is reported once and the steps that do not need it
// still run, so the library window opens whenever a library folder exists:
//   1. localise the menu bar (pp_localizedMenuItems; the citation styles'
//      submenu is filled once the engine has listed them, which is asked
//      for after the first library window is painted or when a menu shows);
//   2. the notification centre, with the application as its first listener;
//   3. the preferences;  4. the localised lists;  5. the static lists (and
//      the model environment over this object);
//   6. the recent libraries, read from "quernfield.folvane.recentdocs.plist"
//      in the preferences folder;  7. their selection handler;
//   8. the Open Recent submenu, rebuilt before it shows;
//   9. the library folder: the preferred one when it is a folder, else
//      "Folvane Library" made in Documents (and stored as preferred). When
//      it cannot be made (a Documents folder that cannot be written) the
//      failure is reported and the program ends with kStartupFailureStatus:
//      no window could be used;
//  10. the citation engine's file;
//  11. the update check, when the preferences ask for it (updateCheck);
//  12. a library window on the library folder. When its load fails (a
//      damaged file, a lost one, a library held elsewhere...), the window
//      stays without a library and offers another (libraryLoadFailed); when
//      it is closed so before any library has loaded, and no other window
//      is shown, the program ends the same way.
// Reports go through the error-report service: an alert and a line on
// standard error each.
//
// Quit (File > Quit, its shortcut, a panel's Quit, the last library window
// closing with "quitOnClosure"): every window closes as its own close would
// close it, then Event_Close() (web sharing stops, the recent libraries are
// written, an import that a closed window left running stops after the
// book being stored and announces what it stored, and the settings
// writer's pending writes are waited for), then
// the event loop ends. A window that refuses to close keeps
// the application running.
//
// The recent-libraries list is written (by the settings writer, on a
// worker) whenever it changes and at quit, so a killed program loses little. File names compare
// exactly ("folvane.fvl" is no library file): file systems here tell case.
//
// Event-loop thread only. Nothing here waits on the database, files of
// books, or tools: libraries load on their window's task thread and the
// citation engine runs on a worker.

#include "base/AppLists.h"
#include "base/ZNTAppUpdateItem.h"
#include "base/AppLocalizedLists.h"
#include "base/AppPreference.h"
#include "services/AppBookServices.h"
#include "services/AppWebSearch.h"
#include "webservices/sessions/AppMetadataSessions.h"
#include "base/ZNTBundledApp.h"
#include "base/ZNTRecentDocuments.h"
#include "core/ZNTNotificationCenter.h"
#include "ebook/record/ZNTEBook.h"
#include "export/MetadataExporterLib.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/CloudStorage.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/StartupProbe.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppModelEnvironment;
class BookReading;
class AppWikipediaLookup;
class AppWebServerSession;
class AppWebWindows;
class AppReading;
class AppUpdates;
class AppWindowMenu;
class LibraryViewerWind;
class SendMailSheets;
class MenuItem;
class WebWindows;

class App : public QObject,
            public ZNTApplicationLib::ZNTBundledApp,
            public ZNTCoreNotificationLib::ZNTNotificationListener,
            public AppShell,
            public CloudStorage {
    Q_OBJECT
public:
    static constexpr QLatin1String kLibrarySuffix{" Library"};
    static constexpr QLatin1String kCoversFolder{"Covers"};
    static constexpr QLatin1String kBooksFolder{"Books"};
    static constexpr QLatin1String kRecentFileSuffix{"recentdocs.plist"};
    // The program's exit status when its start left it nothing to show.
    static constexpr int kStartupFailureStatus = 1;

    App();
    ~App() override;

    // The eleven menu commands bound by entry name (right after the menu
    // bar exists, before Event_Open()).
    void bindMenuHandlers();

    // --- Start-up and libraries
    void pp_open();
    // "<name> Library" (the bundle name when name is empty) in parent, with
    // its parts; none when the folder itself cannot be had (why, when given,
    // says why in words).
    FolderItem p_createLibraryFolder(const FolderItem& parent, const QString& name, QString* why = nullptr);
    void pp_libraryLoad(const FolderItem& folder, const QString& customName);
    void pp_libraryOpen(const FolderItem& databaseFile);
    void Event_OpenDocument(const FolderItem& item);
    void Event_Close();
    // The user's Documents folder, made when missing; the home folder when
    // it cannot be had.
    FolderItem userDocuments() const;
    FolderItem recentLibrariesFile() const;
    ZNTRecentDocuments* recentLibraries() const { return mRecentLibrariesManager.get(); }
    FolderItem citationEngine() const { return mmCitationExec; }

    // --- The menu bar's texts, tags and icons, once
    void pp_localizedMenuItems();
    void Event_EnableMenuItems();
    void pp_updateRecentMenu();
    const MenuHandlers& applicationMenuHandlers() const { return mMenuHandlers; }

    // --- AppShell
    ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() override { return mNotificationCenter.get(); }
    AppPreference* preferences() override { return mPreferences.get(); }
    const AppLists* lists() const override { return mLists.get(); }
    const AppLocalizedLists* localizedLists() const override { return mLocalizedLists.get(); }
    // The book services over this application's preferences and lists.
    AppBookServices bookServices() const;
    // The book pages' style sheet ("bookForm.css"), read at every call; empty when missing.
    QString bookFormStyles() const;
    // The metadata export of the books of ids (in that order) of library as
    // type: through the window that shows the library (one export at a time
    // there), else with no window of its own (MetadataExport).
    void booksMetadataExportAs(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                               const AppDatabaseRef& library);
    FolderItem documentsFolder() override;
    QWidget* activeLibraryWindow() override;

    // --- Web-service sessions and web searches (AppWebSearching.cpp)
    // A new session of a metadata service (AppMetadataSessions), the caller's.
    static AppMetadataSessions::SessionRef cloudMetadataSessionGet(qint64 code);
    // The web-search plugins, posting their addresses on this application's
    // notification centre; nothing before start-up made it.
    void pp_webSearchPlugin(const QString& name, const QStringList& words, const QString& language);
    void doScriptSearchOnWeb(const QStringList& words, const QString& language);
    void doScriptSearchOnWikipedia(const QStringList& words, const QString& language);
    // The encyclopedia look-ups on a worker (AppWikipediaLookup), owned by
    // parent; their results come on the event loop.
    static AppWikipediaLookup* doSearchOnWikipedia(const QStringList& words, const QString& language, bool byTitle,
                                                   const QList<Pair>& extraPairs, QObject* parent);
    static AppWikipediaLookup* doSearchImageOnWikipedia(const QStringList& words, const QString& language, qint64 size,
                                                        QObject* parent);
    static bool isImageFileExtension(const QString& extension) { return AppWebSearch::isImageFileExtension(extension); }
    bool WebServerStart(const AppDatabaseRef& library) override;
    bool WebServerStop() override;
    bool WebServerActive() override;
    QDialog* windowFormCreate(const QString& title, QWidget* view, const QColor& labelColour,
                              QWidget* parent) override;
    void showWebSharingSettings(QWidget* parent) override;
    bool booksImportDisplay(const AppDatabaseRef& library, const ImportRequest& request, QWidget* window,
                            const QSize& size) override;
    // Further dropped items go to the drop entry of the import pane shown over window.
    bool booksImportDrop(QWidget* window, const QList<FolderItem>& items) override;
    void quit() override;
    void libraryOpen(const FolderItem& databaseFile) override { pp_libraryOpen(databaseFile); }
    // The start's library that does not load (damaged, lost, held, ...)
    // ends nothing: its file stays as it is, and an alert within its window
    // says why and offers what can be done: Open a Backup… (the chooser in
    // the folder of its backups, when its settings name one), Open Another
    // Library…, New Library… (File > New Library). The program goes on with
    // the library chosen (the window left without one closes once another
    // library has loaded), or with the window and no library. Once a
    // library has loaded, a failure is the window's (false).
    bool libraryLoadFailed(QWidget* window, const FolderItem& folder, AppLibraryStatus::Code status,
                           const QString& message) override;

    // --- Reading: the windows' BookReading, installed for the application's life
    AppReading& reading() const { return *mReading; }

    // --- Cloud storage (AppCloudSessions.cpp)
    // The sessions of the cloud stores, made on first use and kept for the
    // run (mCloudSessions: at most one a service, in the order made). A session
    // is made on a worker from the service settings (client id and secret,
    // hosts); one without a client id is not made: none, and why, once a
    // request. One that is not signed in gets the sign-in sheet
    // (WebServiceAuthenticationView in a PanelUtilsSheetWind) window-modal
    // over window (none: the window in front); when the sheet has closed,
    // a signed-in session is delivered, and any other is closed and none
    // delivered. Requests for a service whose sign-in is under way wait for it
    // and get its outcome. Tokens stay in memory only. A session let go
    // (closed, or at quit) is released on a worker: a Dropbox session's
    // revocation, bounded, never holds the interface (at quit the event
    // loop waits for it).
    void sessionFor(CloudService service, QWidget* window, SessionHandler then) override;
    // The cloud import browser is later work: false.
    bool displayImportBrowser(const AppDatabaseRef& library, ImportSource source, QWidget* window, const QSize& size) override;
    void cloudSessionGet(CloudService service, QWidget* window, SessionHandler then);
    // Forgets the first cached session of service (Dropbox, GoogleDrive;
    // others: nothing).
    void cloudSessionClose(CloudService service);
    const QList<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef>& cloudSessions() const { return mCloudSessions; }
    // The client id and secret of service from the service settings, no
    // token; none for another service. Reads the settings: workers only.
    static std::shared_ptr<ZNTWebServicesCoreLib::ZNTOAuth2> p_websessionAuthCreate(CloudService service);
    // Tokens are never written: nothing.
    static void p_websessionAuthWrite(const std::shared_ptr<ZNTWebServicesCoreLib::ZNTOAuth2>& credential,
                                      CloudService service);
    // Lets every session go (at quit).
    void pp_cloudSessionsRelease();

    // The notifications the application handles first (consumed or passed on
    // as each name's rule says); every other name passes.
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;

    // The Window menu's sections of library and browser windows.
    const AppWindowMenu& windowMenu() const { return *mWindowMenu; }
    void pp_eventShowUrlRequired(const QVariant& data);

    // --- Updates, help and the maker's pages
    AppUpdates& updates() const { return *mUpdates; }
    void applicationInfo();
    // The web windows the application uses: the installed ones, else its own
    // (the browser window, the download window).
    WebWindows* webWindows() const;
    AppWebWindows* ownWebWindows() const { return mWebWindows.get(); }

    // With FOLVANE_STARTUP_PROBE set, the first "windfront" prints the time
    // since clock started (or since the probe's value, an exec time in ns
    // since the epoch), with the time main was reached (from exec) and the
    // processor time of the interface thread and of the process until then,
    // and quits the application (the start-up benchmark).
    void setStartupClock(const QElapsedTimer& clock)
    {
        mStartupClock = clock;
        StartupProbe::setMainClock(clock);
    }
    // The web engine of book pages starts ahead of the first book: a moment
    // after the first library window in front has been painted (never on the
    // way to that window), or once a book first read is open, whichever is first
    // (the application asks for it; tests start the engine only where they
    // show pages).
    static constexpr int kEarlyWebEngineDelayMs = 1000;
    void setEarlyWebEngineStart(bool early);
    // The citation engine's style list (for the menus of styles) is asked
    // for this long after the first library window in front has been
    // painted, or before, when a menu is about to show (Event_EnableMenuItems).
    static constexpr int kCitationStylesDelayMs = 500;
    // Work kept off the way to the first window: run on the event loop once
    // the first library window in front has been painted, in the order
    // given; given later, on the next turn.
    void afterFirstWindowPainted(std::function<void()> work);

    // The menu commands (public so that tests reach them like the menu does).
    bool _AppAbout_Action();
    bool _PreferencesItem_Action();
    bool _FileOpen_Action();
    bool _FileNew_Action();
    bool _WindowMinimize_Action();
    bool _WindowZoom_Action();
    bool _FileCloseWindow_Action();
    bool _FileQuit_Action();
    bool _AppDonate_Action();
    bool _AppCheckUpdates_Action();
    bool _AppVisitHomePage_Action();
    bool _HelpAppHelp_Action();
    void pp_launchHelp();

protected:
    void onOpen() override;

private:
    void pp_eventLibraryLoaded(const AppDatabaseRef& library);
    void pp_eventWindowActivated(QObject* window, const QVariant& data);
    void p_windowClosed(QObject* window);
    // The alert of libraryLoadFailed and the choice made in it.
    void pp_offerAnotherLibrary(QWidget* window, AppLibraryStatus::Code status, const QString& message,
                                const FolderItem& backups);
    void p_libraryLocationChanged(const QVariant& data);
    void p_webServerStatusChanged(const QVariant& data);
    void p_postWebServerStatus();
    void p_webServerStatusReported();
    // closing: a window whose close is running already (the last library
    // window, when the application quits with it).
    // status: the program's exit status.
    void p_quit(const QWidget* closing = nullptr, int status = 0);
    void p_reportLibraryFolderFailure(const FolderItem& folder, const QString& why);
    bool p_anyWindowShownBut(const QWidget* closing) const;
    void p_startupProbe();
    void p_readFirstPicturesAhead();
    // Once, after the first library window in front has been painted: the
    // pictures read ahead for it go, the image-format plugins are loaded
    // ahead, the citation styles are listed, and afterFirstWindowPainted's
    // work runs.
    void p_afterFirstPaint(QWidget* window);
    bool p_openRecentLibrary(const ZNTRecentDocuments::EntryRef& entry);
    void p_writeRecentLibraries();
    // Open Recent (AppRecentLibraries.cpp). Entries are labelled by the
    // library name rule (a label that is the database file's name gives the
    // folder's, also for entries an earlier run wrote), before equal labels
    // get their folders; an entry whose file was not there at the last
    // look, made on a worker each time the menu is rebuilt, is marked as
    // not found.
    void pp_nameRecentLibraries();
    // The held entry of reference's file takes its label; false when none
    // is held or the label is the same.
    bool pp_renameRecentLibrary(const ZNTCoreLib::ZNTDataReference& reference);
    void pp_buildRecentMenu();
    void pp_lookForRecentLibraries();
    QList<LibraryViewerWind*> p_libraryWindows() const;
    QWidget* p_frontWindow() const;

    std::unique_ptr<ZNTCoreNotificationLib::ZNTNotificationCenter> mNotificationCenter;
    std::unique_ptr<AppPreference> mPreferences;
    std::unique_ptr<SendMailSheets> mMailSheets;     // installed as the MailSheets while this lives
    std::unique_ptr<AppLocalizedLists> mLocalizedLists;
    std::unique_ptr<AppLists> mLists;
    std::unique_ptr<ZNTRecentDocuments> mRecentLibrariesManager;
    QSet<QString> mRecentLibrariesGone;              // the files not found at the last look
    bool mLookingForRecentLibraries = false;
    FolderItem mLibraryFolder;
    QPointer<QWidget> mmActiveDBWindowRef;
    QPointer<QWidget> mWindowWithoutLibrary;         // the start's window, its library not loaded
    FolderItem mmCitationExec;
    std::shared_ptr<AppWebServerSession> mWebServer;
    std::unique_ptr<AppWebWindows> mWebWindows;
    std::unique_ptr<AppWindowMenu> mWindowMenu;
    std::unique_ptr<AppUpdates> mUpdates;
    std::unique_ptr<AppReading> mReading;
    MenuHandlers mMenuHandlers;
    std::shared_ptr<const AppModelEnvironment> mReplacedEnvironment;
    bool mEnvironmentInstalled = false;
    AppShell* mReplacedShell = nullptr;
    BookReading* mReplacedReading = nullptr;
    QElapsedTimer mStartupClock;
    bool mProbeDone = false;
    bool mEarlyWebEngineStart = false;
    bool mFirstPaintAwaited = false;                 // p_afterFirstPaint is arranged once
    bool mFirstPaintDone = false;                    // and has run
    std::vector<std::function<void()>> mAfterFirstPaint; // waiting for it
    bool mQuitting = false;                          // while p_quit closes the windows
    bool mLibraryLoaded = false;                     // a library window has loaded its library

    // --- Cloud storage (AppCloudSessions.cpp)
    // The index in mCloudSessions of service's session; -1 when none.
    qsizetype pp_cloudSessionIndex(CloudService service) const;
    void pp_cloudSignIn(CloudService service, const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session, QWidget* window);
    // Hands the outcome of service's request to everyone waiting for it.
    void pp_cloudDeliver(CloudService service, const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session);
    QList<ZNTWebServicesCoreLib::ZNTWSSessionCoreRef> mCloudSessions;
    QHash<CloudService, QList<SessionHandler>> mCloudWaiting; // while its session is made or signed in
    // Installs the application as the windows' CloudStorage for its life;
    // last, so that it goes first and the sessions with it.
    struct CloudInstallation {
        explicit CloudInstallation(App* app);
        ~CloudInstallation();
        App* app = nullptr;
        CloudStorage* replaced = nullptr;
    };
    CloudInstallation mCloudInstallation{this};
};
