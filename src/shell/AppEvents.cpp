// App: the notifications it handles first, the Window menu, web sharing,
// the update notice, the maker's pages and the sheet and settings windows.
#include "shell/App.h"

#include "core/gui/PictureFile.h"
#include "core/gui/PicturesAhead.h"
#include "shell/AppWebWindows.h"
#include "shell/AppReading.h"
#include "shell/AppUpdates.h"
#include "shell/AppWindowMenu.h"
#include "core/Pair.h"
#include "core/TextUtilities.h"
#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/forms/AppAboutWind.h"
#include "ui/forms/NewVersionInfoWind.h"
#include "ui/import/BooksImportView.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppUpdatesChecker.h"
#include "ui/shared/BrowserWindow.h"
#include "ui/shared/CitationStyles.h"
#include "webservices/core/ZNTHTTPDownloader.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/HostingWindow.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/shared/UrlOpener.h"
#include "ui/web/WebSharingDialog.h"
#include "websharing/AppWebServerSession.h"
#include "base/ZNTAppUpdaterSession.h"
#include "core/gui/DialogService.h"
#include "core/ErrorReport.h"
#include "core/FileAccessWatch.h"
#include "core/WorkerCall.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppDatabase.h"
#include "ui/library/LibraryDamageCheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <cmath>

using ZNTAppUpdaterLib::ZNTAppUpdateItem;
using ZNTCoreLib::zntReplacedFirst;

namespace {

// Only a file item counts as one: no text is taken for a path.
bool holdsFile(const QVariant& data)
{
    return data.metaType() == QMetaType::fromType<FolderItem>() && !data.value<FolderItem>().isNull();
}

bool is(const QString& name, const char* expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- Notifications

bool App::handleNotification(const QString& name, const QVariant& sender, const QVariant& data)
{
    bool consumed = false;
    runGuarded(name, [&] {
        QObject* from = sender.value<QObject*>();
        if (is(name, "windclosed")) {
            p_windowClosed(from);
        } else if (is(name, "windfront")) {
            pp_eventWindowActivated(from, data);
            consumed = true;
        } else if (is(name, "showURLRequired")) {
            pp_eventShowUrlRequired(data);
            consumed = true;
        } else if (is(name, "appUpdateFound")) {
            const auto item = variantObject<ZNTAppUpdateItem>(data);
            const Dictionary failure = Dictionary::fromVariant(data);
            if (!failure.isNull())
                mUpdates->pp_appUpdateFailed(failure.value(QString(AppUpdatesChecker::kFailureKey)).toString());
            else if (item || !data.isValid())
                mUpdates->pp_appUpdateChecked(item);
            consumed = true;
        } else if (is(name, "downloadURLRequired")) {
            webWindows()->doDownload(data.toString(), FolderItem());
            consumed = true;
        } else if (is(name, "downloadURLCompleted")) {
            // A report without its file is the downloader's own: nothing to do.
            consumed = !holdsFile(data) || mUpdates->pp_downloadCompleted(sender, data.value<FolderItem>());
        } else if (is(name, "libraryLoaded")) {
            pp_eventLibraryLoaded(variantObject<AppDatabase>(data));
            consumed = true;
        } else if (is(name, "libraryLocationchanged")) {
            p_libraryLocationChanged(data);
        } else if (is(name, "readBook")) {
            // A book file a report links: read whatever it is (nothing for
            // another kind of value).
            mReading->bookRead(data, nullptr);
            consumed = true;
        } else if (is(name, "localizedFileRequired")) {
            // The language chooser's pair (book, language code): the book
            // services ask for the file and attach it.
            if (Pair::isPair(data)) {
                const Pair pair = data.value<Pair>();
                if (const AppBookRef book = variantObject<AppBook>(pair.left))
                    bookServices().bookDialogAddLocalizationFile(book, pair.right.toString(), this);
            }
            consumed = true;
        } else if (is(name, "wsstatuschanged")) {
            p_webServerStatusChanged(data);
        }
    });
    return consumed;
}

void App::p_windowClosed(QObject* window)
{
    if (auto* library = qobject_cast<LibraryViewerWind*>(window)) {
        // Closed, it is no longer the active one, though it lives on until
        // its settings are written.
        if (mmActiveDBWindowRef == library)
            mmActiveDBWindowRef = nullptr;
        if (ZNTPlatform::optionKeyDown() && mPreferences) {
            mPreferences->setLibraryWindowCoord(library->bounds());
            // Rounded: a scale of 0.57 is 57, not 56.
            mPreferences->setPreferredBooksViewScale(int(std::lround(library->shelfScale() * 100.0)));
            mPreferences->write();
        }
        // The last library window closing quits, its item still listed.
        const bool quitsOnClosure = mPreferences && mPreferences->quitOnClosure();
        if (mWindowMenu->libraryWindowClosed(library, quitsOnClosure) && quitsOnClosure)
            p_quit(library);
        if (!mLibraryLoaded && !library->currentLibrary() && !p_anyWindowShownBut(library)) {
            // The start's library failed to load (reported): nothing is left
            // that could be used.
            p_quit(library, kStartupFailureStatus);
        }
        return;
    }
    if (BrowserWindow::is(window)) {
        auto* browser = static_cast<QWidget*>(window);
        mWindowMenu->browserWindowClosed(browser);
        if (mPreferences) {
            mPreferences->setWebWindowCoord(browser->geometry());
            mPreferences->write();
        }
    }
}

bool App::libraryLoadFailed(QWidget* window, const FolderItem& folder, AppLibraryStatus::Code status,
                            const QString& message)
{
    if (mLibraryLoaded || !window)
        return false;
    mWindowWithoutLibrary = window;
    const QPointer<QWidget> shown(window);
    const FolderItem settingsFile = folder.isNull() ? FolderItem() : folder.child(QString(AppDatabase::kSettingsFileName));
    // Where its backups are, as its settings (read as they are, untouched) say.
    runOnWorker(
        this,
        [settingsFile] {
            if (settingsFile.isNull() || !settingsFile.isFile())
                return FolderItem();
            const ScopedErrorCapture quiet;          // a damaged settings file names no backups
            const AppDatabaseSettings settings(settingsFile);
            return LibraryDamageCheck::backupFolder(settings.lastBackupFolder());
        },
        [this, shown, status, message](const FolderItem& backups) {
            if (shown)
                runGuarded(QStringLiteral("library not loaded"),
                           [&] { pp_offerAnotherLibrary(shown, status, message, backups); });
        });
    return true;
}

void App::pp_offerAnotherLibrary(QWidget* window, AppLibraryStatus::Code status, const QString& message,
                                 const FolderItem& backups)
{
    const auto dialogs = DialogService::installed();
    if (!dialogs)
        return;
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Stop;
    alert.message = message;
    alert.explanation = AppLibraryStatus::cause(status) + u' '
                        + localizedString(QStringLiteral("Its files are kept as they are. Open a backup of the library "
                                                         "in its place, another library, or make a new one."));
    alert.details = AppLibraryStatus::details(status);
    alert.actionCaption = localizedString(QStringLiteral("Open a Backup…"));
    alert.alternateCaption = localizedString(QStringLiteral("Open Another Library…"));
    alert.otherCaption = localizedString(QStringLiteral("New Library…"));
    alert.withCancel = true;
    alert.window = window;
    const DialogService::Answer answer = dialogs->ask(alert);
    if (answer != DialogService::Answer::Action && answer != DialogService::Answer::Alternate
        && answer != DialogService::Answer::Other)
        return;                                      // the window stays, without a library
    // What the person chose in the dialogs is opened (or made) at once, as
    // File > Open and File > New Library do: the library's file is looked
    // at and its window's frame read here.
    const FileAccessWatch::Allowance chosenInTheDialog;
    if (answer == DialogService::Answer::Other) {
        _FileNew_Action();
        return;
    }
    // A backup's library file, in the folder of the backups when known.
    const FolderItem chosen =
        AppShell::chooseLibraryFile(answer == DialogService::Answer::Action ? backups : FolderItem(), window);
    if (!chosen.isNull())
        pp_libraryOpen(chosen);
}

void App::p_libraryLocationChanged(const QVariant& data)
{
    if (!holdsFile(data))
        return;
    const FolderItem chosen = data.value<FolderItem>();
    const FolderItem database = chosen.child(QString(AppDatabase::kDatabaseFileName));
    if (chosen.isFolder() && database.exists()) {
        if (mPreferences) {
            mPreferences->setDefaultLibrary(chosen);
            mPreferences->write();
        }
        pp_libraryOpen(database);
        return;
    }
    QString why;
    const FolderItem library = p_createLibraryFolder(chosen, QString(), &why);
    if (library.isNull()) {
        // The preference stays with the library that could be opened.
        p_reportLibraryFolderFailure(chosen.child(bundleName() + kLibrarySuffix), why);
        return;
    }
    if (mPreferences) {
        mPreferences->setDefaultLibrary(library);
        mPreferences->write();
    }
    pp_libraryLoad(library, QString());
}

void App::p_webServerStatusChanged(const QVariant& data)
{
    const auto session = variantObject<AppWebServerSession>(data);
    if (!session)
        return;
    const MenuItemRef item = MainMenuBar::shared().find(QStringLiteral("SharingWebServerON"));
    if (!item)
        return;
    const bool running = session->isRunning();
    item->text = running ? zntReplacedFirst(localizedString(QStringLiteral("Turn Web Server (^0) Off")),
                                            QStringLiteral("^0"), session->IPAddress())
                         : localizedString(QStringLiteral("Turn Web Server On"));
    const FolderItem icon = resource(running ? QStringLiteral("network") : QStringLiteral("socket"), QStringLiteral("png"),
                                     QString());
    item->icon = icon.isNull() ? QImage() : AppMenuResources::imageToMenuIcon(ZNTCoreLib::zntPictureFromFile(icon.path()));
    item->sync();
}

// ---- Window activation and addresses

void App::pp_eventWindowActivated(QObject* window, const QVariant& data)
{
    if (auto* library = qobject_cast<LibraryViewerWind*>(window)) {
        const FolderItem folder = data.value<FolderItem>();
        if (!folder.isNull() && folder != documentsFolder())
            mLibraryFolder = folder;
        mmActiveDBWindowRef = library;
        mWindowMenu->libraryWindowInFront(library);
        p_startupProbe();
        if (mEarlyWebEngineStart)
            BookWebEngine::startAfterPaint(library, kEarlyWebEngineDelayMs);
        p_afterFirstPaint(library);
        return;
    }
    if (BrowserWindow::is(window))
        mWindowMenu->browserWindowInFront(static_cast<QWidget*>(window));
}

void App::p_afterFirstPaint(QWidget* window)
{
    if (std::exchange(mFirstPaintAwaited, true))
        return;
    BookWebEngine::afterNextPaint(window, [this] {
        // Later reads of those files read them again, as any other.
        ZNTCoreLib::zntForgetPicturesAhead();
        // Qt's readers that find a format (a picture of a book, an icon of
        // the style added from its file) load every image-format plugin on
        // the thread that asks; a worker loads them now, for the windows to
        // come, off the way to this one.
        ZNTCoreLib::zntLoadPictureFormatsAhead();
        // The engine's run (a process of its own) is kept off the way to the
        // first window: it starts a moment after, unless a menu about to
        // show has asked for the styles before.
        QTimer::singleShot(kCitationStylesDelayMs, this, [] { CitationStyles::shared().listAhead(); });
        mFirstPaintDone = true;
        for (const std::function<void()>& work : std::exchange(mAfterFirstPaint, {}))
            runGuarded(QStringLiteral("after the first window"), work);
    });
}

void App::afterFirstWindowPainted(std::function<void()> work)
{
    if (!work)
        return;
    if (mFirstPaintDone)
        QTimer::singleShot(0, this, [work = std::move(work)] {
            runGuarded(QStringLiteral("after the first window"), work);
        });
    else
        mAfterFirstPaint.push_back(std::move(work));
}

void App::pp_eventShowUrlRequired(const QVariant& data)
{
    if (data.metaType() != QMetaType::fromType<Pair>())
        return;
    const Pair pair = data.value<Pair>();
    const QString address = pair.left.toString();
    // Whoever asks (a link label shows whatever a library or a file held):
    // only the addresses the system may open go anywhere, in either window.
    const QUrl url(address, QUrl::StrictMode);
    if (!UrlOpener::isExternal(url))
        return;
    if (pair.right.toBool())
        UrlOpener::openExternal(url);
    else
        webWindows()->displayURL(address);
}

WebWindows* App::webWindows() const
{
    if (WebWindows* installed = WebWindows::instance())
        return installed;
    return mWebWindows.get();
}

bool App::p_anyWindowShownBut(const QWidget* closing) const
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != closing && window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen))
            return true;
    }
    return false;
}

void App::quit()
{
    p_quit();
}

void App::p_quit(const QWidget* closing, int status)
{
    if (mQuitting)
        return;                                      // the last library window closing below asks again
    const QScopedValueRollback quitting(mQuitting, true);
    // Modal windows first, then the others, each as its own close would
    // close it; Qt leaves out a window whose close is running already.
    QApplication::closeAllWindows();
    if (p_anyWindowShownBut(closing))
        return;                                      // it refused: the application goes on
    Event_Close();
    HostingWindow::endEventLoop(status);
}

// ---- Web sharing

bool App::WebServerStart(const AppDatabaseRef& library)
{
    if (mWebServer && mWebServer->isActive())
        return mWebServer->activeDB() == library;
    if (library && library->isValid()) {
        if (mWebServer && mWebServer->activeDB() != library) {
            // Destroyed, not only released: listeners may still hold the
            // session they were told of.
            mWebServer->tearDown();
            mWebServer.reset();
        }
        if (!mWebServer) {
            mWebServer = std::make_shared<AppWebServerSession>(library, WebSharingSettings::load(preferencesFolder().path()));
            mWebServer->setStatusHandler([this] { p_webServerStatusReported(); });
        }
        if (!mWebServer->startSession())
            localizedDialogAlert(QStringLiteral("The web server cannot be started."), mWebServer->errorMessage(),
                                 QString(), nullptr);
    }
    return mWebServer && mWebServer->isActive();
}

bool App::WebServerStop()
{
    if (mWebServer && mWebServer->isActive())
        mWebServer->stopSession();                   // posted once it is done
    return true;
}

bool App::WebServerActive()
{
    return mWebServer && mWebServer->isActive();
}

void App::p_postWebServerStatus()
{
    if (mNotificationCenter && mWebServer)
        mNotificationCenter->notify(QStringLiteral("wsstatuschanged"), QVariant::fromValue<QObject*>(this),
                                    objectVariant(mWebServer));
}

// Listening started, a start failed, or a stop is done: the windows show
// what is in effect now, and a failure says why.
void App::p_webServerStatusReported()
{
    if (!mWebServer)
        return;
    if (!mWebServer->isRunning() && !mWebServer->errorMessage().isEmpty())
        localizedDialogAlert(QStringLiteral("The web server cannot be started."), mWebServer->errorMessage(),
                             QString(), nullptr);
    p_postWebServerStatus();
}

void App::showWebSharingSettings(QWidget* parent)
{
    WebSharingDialog dialog(WebSharingSettings::load(preferencesFolder().path()), parent);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // What was saved is what is shared from now on: a server running
    // restarts with it (and reports when it listens, or why it cannot).
    if (mWebServer)
        mWebServer->applySettings(WebSharingSettings::load(preferencesFolder().path()));
}

// ---- Sheets

QDialog* App::windowFormCreate(const QString&, QWidget* view, const QColor& labelColour, QWidget* parent)
{
    auto* sheet = new PanelUtilsSheetWind(parent);
    if (view) {
        sheet->embedView(view);
        ZNTGUIUtilities::colorForLabelsInView(view, labelColour);
    }
    return sheet;
}

// ---- The import pane

bool App::booksImportDisplay(const AppDatabaseRef& library, const ImportRequest& request, QWidget* window,
                             const QSize& size)
{
    // The sheet (or the window) owns the pane; it closes itself when done.
    auto* pane = new BooksImportView(library);
    pane->display(request, window, size, true);
    return true;
}

bool App::booksImportDrop(QWidget* window, const QList<FolderItem>& items)
{
    if (!window)
        return false;
    // The pane lives in a sheet that is a child of the window; a closed one
    // (hidden, waiting for its deletion) takes nothing.
    const QList<BooksImportView*> panes = window->findChildren<BooksImportView*>();
    for (auto it = panes.crbegin(); it != panes.crend(); ++it) {
        if ((*it)->isVisible()) {
            (*it)->dropItems(items);
            return true;
        }
    }
    return false;
}

void App::applicationInfo()
{
    AppAboutWind::showShared();
}
