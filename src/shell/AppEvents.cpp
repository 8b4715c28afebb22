// App: the notifications it handles first, the Window menu, web sharing,
// the update notice, the maker's pages and the sheet and settings windows.
#include "shell/App.h"

#include "core/gui/PictureFile.h"
#include "core/gui/PicturesAhead.h"
#include "shell/AppWebWindows.h"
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

#include <QApplication>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <cmath>

using ZNTAppUpdaterLib::ZNTAppUpdateItem;
using ZNTCoreLib::zntReplacedFirst;

namespace {

constexpr QLatin1String kLibrarySeparatorTag{"beginlibwind"};
constexpr QLatin1String kWebSeparatorTag{"beginwebwind"};

// Only a file item counts as one: no text is taken for a path.
bool holdsFile(const QVariant& data)
{
    return data.metaType() == QMetaType::fromType<FolderItem>() && !data.value<FolderItem>().isNull();
}

bool is(const QString& name, const char* expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

MenuItemRef windowMenu()
{
    return MainMenuBar::shared().find(QStringLiteral("WindowMenu"));
}

// The window an item of the Window menu stands for; none for other items.
// Only pointers still among the top-level widgets are answered, so a tag
// left behind by a window that went without a word is never followed.
QWidget* windowOf(const MenuItem& item)
{
    if (item.isSeparator())
        return nullptr;
    QObject* tagged = item.tag.value<QObject*>();
    if (!tagged)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget == tagged)
            return widget;
    return nullptr;
}

bool taggedWith(const MenuItem& item, const QObject* window)
{
    return !item.isSeparator() && item.tag.canConvert<QObject*>() && item.tag.value<QObject*>() == window;
}

// Checks the item of window and unchecks the others; true when window is
// listed.
bool checkOnly(MenuItem& menu, const QObject* window)
{
    bool listed = false;
    for (qsizetype i = 0; i < menu.count(); ++i) {
        const MenuItemRef item = menu.child(i);
        item->checked = taggedWith(*item, window);
        listed = listed || item->checked;
        item->sync();
    }
    return listed;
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
                pp_appUpdateFailed(failure.value(QString(AppUpdatesChecker::kFailureKey)).toString());
            else if (item || !data.isValid())
                pp_appUpdateChecked(item);
            consumed = true;
        } else if (is(name, "downloadURLRequired")) {
            webWindows()->doDownload(data.toString(), FolderItem());
            consumed = true;
        } else if (is(name, "downloadURLCompleted")) {
            consumed = p_downloadCompleted(sender, data);
        } else if (is(name, "libraryLoaded")) {
            pp_eventLibraryLoaded(variantObject<AppDatabase>(data));
            consumed = true;
        } else if (is(name, "libraryLocationchanged")) {
            p_libraryLocationChanged(data);
        } else if (is(name, "readBook")) {
            // A book file a report links: read whatever it is (nothing for
            // another kind of value).
            bookRead(data, nullptr);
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
        if (ZNTPlatform::optionKeyDown() && mPreferences) {
            mPreferences->setLibraryWindowCoord(library->bounds());
            // Rounded: a scale of 0.57 is 57, not 56.
            mPreferences->setPreferredBooksViewScale(int(std::lround(library->shelfScale() * 100.0)));
            mPreferences->write();
        }
        p_handleNotificationForMenuWindow(QStringLiteral("windclosed"), library);
        if (!mLibraryLoaded && !library->currentLibrary() && !p_anyWindowShownBut(library)) {
            // The start's library failed to load (reported): nothing is left
            // that could be used.
            p_quit(library, kStartupFailureStatus);
        }
        return;
    }
    if (BrowserWindow::is(window)) {
        auto* browser = static_cast<QWidget*>(window);
        p_handleNotificationForMenuWindowWeb(QStringLiteral("windclosed"), browser);
        if (mPreferences) {
            mPreferences->setWebWindowCoord(browser->geometry());
            mPreferences->write();
        }
    }
}

bool App::p_downloadCompleted(const QVariant& sender, const QVariant& data)
{
    if (!holdsFile(data))
        return true;
    if (!mmUpdateInfo)
        return false;
    const FolderItem file = data.value<FolderItem>();
    const QString wanted = mmUpdateInfo->downloadUrlForActivePlatform();
    const QStringList parts = wanted.split(QLatin1Char('/'));
    if (parts.size() < 2) {
        mmUpdateInfo.reset();
        return false;
    }
    // The downloader names its file itself (decoded, made safe, a free name
    // beside a file of the same name): it is the update when its address is
    // the update's. Without a downloader the file's name must be the
    // address's last piece.
    bool isUpdate = file.name() == parts.last();
    if (const auto* downloader = qobject_cast<const ZNTWebServicesCoreLib::ZNTHTTPDownloader*>(sender.value<QObject*>())) {
        const qsizetype schemeEnd = wanted.indexOf(QLatin1String("://"));
        isUpdate = downloader->downloadUrl() == (schemeEnd >= 0 ? wanted.mid(schemeEnd + 3) : wanted);
    }
    if (isUpdate) {
        UrlOpener::revealFolder(file.parent());
        return true;
    }
    mmUpdateInfo.reset();
    return false;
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
        p_handleNotificationForMenuWindow(QStringLiteral("windfront"), library);
        p_startupProbe();
        if (mEarlyWebEngineStart)
            BookWebEngine::startAfterPaint(library, kEarlyWebEngineDelayMs);
        p_afterFirstPaint(library);
        return;
    }
    if (BrowserWindow::is(window))
        p_handleNotificationForMenuWindowWeb(QStringLiteral("windfront"), static_cast<QWidget*>(window));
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

// ---- The Window menu

void App::p_handleNotificationForMenuWindow(const QString& name, LibraryViewerWind* window)
{
    const MenuItemRef menu = windowMenu();
    if (!menu || !window)
        return;
    if (is(name, "windfront")) {
        if (checkOnly(*menu, window))
            return;
        if (mWindowLIbraryCount == 0) {
            MenuItemRef separator = MenuItem::separator();
            separator->tag = QString(kLibrarySeparatorTag);
            menu->append(separator);
        }
        ++mWindowLIbraryCount;
        QString text;
        if (const AppDatabaseRef library = window->currentLibrary())
            text = library->libraryName();
        if (text.isEmpty())
            text = window->windowTitle();
        MenuItemRef item = MenuItem::create(text, QVariant::fromValue<QObject*>(window));
        item->checked = true;
        item->actionHandler = [this](MenuItem& chosen) { return p_handleMenuWindow(chosen); };
        menu->append(item);
        p_renumberLibraryWindowItems();
        return;
    }
    if (!is(name, "windclosed"))
        return;
    bool listed = false;
    for (const MenuItemRef& item : menu->children())
        listed = listed || taggedWith(*item, window);
    if (!listed)
        return;
    --mWindowLIbraryCount;
    if (mWindowLIbraryCount == 0 && mPreferences && mPreferences->quitOnClosure()) {
        p_quit(window);
        return;
    }
    for (qsizetype i = menu->count() - 1; i >= 0; --i) {
        const MenuItemRef item = menu->child(i);
        if (taggedWith(*item, window)) {
            menu->removeAt(i);
            if (mWindowLIbraryCount > 0)
                break;
        } else if (item->isSeparator() && item->tag.toString() == kLibrarySeparatorTag) {
            menu->removeAt(i);
            break;
        }
    }
    p_renumberLibraryWindowItems();
}

void App::p_handleNotificationForMenuWindowWeb(const QString& name, QWidget* window)
{
    const MenuItemRef menu = windowMenu();
    if (!menu || !window)
        return;
    if (is(name, "windfront")) {
        if (checkOnly(*menu, window))
            return;
        MenuItemRef separator = MenuItem::separator();
        separator->tag = QString(kWebSeparatorTag);
        menu->append(separator);
        MenuItemRef item = MenuItem::create(window->windowTitle(), QVariant::fromValue<QObject*>(window));
        item->checked = true;
        item->actionHandler = [this](MenuItem& chosen) { return p_handleMenuWindow(chosen); };
        menu->append(item);
        menu->rebuildMenu();
        return;
    }
    if (!is(name, "windclosed"))
        return;
    for (qsizetype i = menu->count() - 1; i >= 0; --i) {
        const MenuItemRef item = menu->child(i);
        if (taggedWith(*item, window)) {
            menu->removeAt(i);
        } else if (item->isSeparator() && item->tag.toString() == kWebSeparatorTag) {
            menu->removeAt(i);
            break;
        }
    }
    menu->rebuildMenu();
}

bool App::p_handleMenuWindow(MenuItem& item)
{
    if (QWidget* window = windowOf(item)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    return true;
}

void App::p_renumberLibraryWindowItems()
{
    const MenuItemRef menu = windowMenu();
    if (!menu)
        return;
    // Digits follow the items' order, so no two windows ever share one.
    int number = 0;
    for (const MenuItemRef& item : menu->children()) {
        if (!qobject_cast<LibraryViewerWind*>(windowOf(*item)))
            continue;
        ++number;
        item->shortcut = number < 10 ? QStringLiteral("Cmd+") + QString::number(number) : QString();
        item->sync();
    }
    menu->rebuildMenu();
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

bool App::booksImportDisplay(const AppDatabaseRef& library, ImportSource kind, const QVariant& source,
                             QWidget* window, const QSize& size)
{
    // The sheet (or the window) owns the pane; it closes itself when done.
    auto* pane = new BooksImportView(library);
    pane->display(kind, source, window, size, true);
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

// ---- Updates

App::Version App::parseVersion(const QString& text)
{
    Version version;
    QString numbers = text.trimmed();
    if (!numbers.isEmpty() && numbers.back().isLetter()) {
        const QChar stage = numbers.back().toLower();
        version.stageCode = stage == u'a' ? 1 : stage == u'b' ? 2 : stage == u'f' ? 3 : 0;
        numbers.chop(1);
    }
    const QStringList parts = numbers.split(QLatin1Char('.'));
    qint64* fields[] = {&version.major, &version.minor, &version.bug};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        *fields[i] = parts.at(i).toLongLong();
    return version;
}

App::Version App::runningVersion() const
{
    if (mTestVersion)
        return *mTestVersion;
    return parseVersion(QCoreApplication::applicationVersion());
}

bool App::isNewer(const ZNTAppUpdateItem& item, const Version& running)
{
    const qint64 offered[] = {item.version_major(), item.version_minor(), item.version_bug(), item.version_stageCode()};
    const qint64 have[] = {running.major, running.minor, running.bug, running.stageCode};
    for (int i = 0; i < 4; ++i)
        if (offered[i] != have[i])
            return offered[i] > have[i];
    return false;
}

QString App::versionText(const ZNTAppUpdateItem& item)
{
    QString text = QString::number(item.version_major()) + QLatin1Char('.') + QString::number(item.version_minor())
                   + QLatin1Char('.') + QString::number(item.version_bug());
    if (item.version_stage().compare(QLatin1String("f"), Qt::CaseInsensitive) != 0)
        text += item.version_stage();
    return text;
}

void App::pp_appUpdateFailed(const QString& why)
{
    const bool startup = mmStartupCheck;
    mmStartupCheck = false;
    // A check that could not be made is no news either way: the launch's
    // stays silent, the menu's says why.
    if (!startup)
        localizedDialogAlert(QStringLiteral("The update server could not be reached."), why, QString(), nullptr);
}

void App::pp_appUpdateChecked(const std::shared_ptr<ZNTAppUpdateItem>& item)
{
    mmUpdateInfo = item;
    const bool startup = mmStartupCheck;
    mmStartupCheck = false;
    if (auto* front = qobject_cast<LibraryViewerWind*>(QApplication::activeWindow()))
        front->update();
    if (!item || !isNewer(*item, runningVersion())) {
        if (!startup)
            localizedDialogAlert(QStringLiteral("No updates found"), QStringLiteral("The application is up to date."),
                                 QString(), nullptr);
        return;
    }
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Caution;
    alert.message = zntReplacedFirst(localizedString(QStringLiteral("A new version (^0) of the application is available for download.")),
                                 QStringLiteral("^0"), versionText(*item));
    QStringList lines;
    // A release without its date is still announced, without that line.
    if (const QDateTime released = item->released(); released.isValid())
        lines.append(localizedString(QStringLiteral("Released")) + QStringLiteral(": ")
                     + released.date().toString(QStringLiteral("yyyy-MM-dd")));
    lines.append(zntReplacedFirst(localizedString(QStringLiteral("Size (^0)")), QStringLiteral(" (^0)"), QStringLiteral(": "))
                 + item->sizeDescription());
    alert.explanation = lines.join(QLatin1Char('\n'));
    alert.actionCaption = localizedString(QStringLiteral("Download"));
    alert.withCancel = true;
    alert.cancelCaption = localizedString(QStringLiteral("Skip this Version"));
    if (!item->description().isEmpty())
        alert.alternateCaption = localizedString(QStringLiteral("More Info..."));
    const auto dialogs = DialogService::installed();
    const DialogService::Answer answer = dialogs ? dialogs->ask(alert) : DialogService::Answer::Cancel;
    if (answer == DialogService::Answer::Action) {
        if (mNotificationCenter)
            mNotificationCenter->notify(QStringLiteral("downloadURLRequired"), QVariant::fromValue<QObject*>(this),
                                        item->downloadUrlForActivePlatform());
    } else if (answer == DialogService::Answer::Alternate) {
        auto* window = new NewVersionInfoWind(item);
        window->show();
    }
}

QString App::makerPage(const QString& page)
{
    const QString feed = ZNTAppUpdaterLib::ZNTAppUpdaterSession::configuredFeedAddress();
    QString host = feed.section(QStringLiteral("://"), -1).section(QLatin1Char('/'), 0, 0);
    if (host.isEmpty())
        return QString();
    return QStringLiteral("https://") + host + QStringLiteral("/Apps/Folvane/") + page;
}

void App::applicationShowDonatePage()
{
    UrlOpener::openExternal(QUrl(makerPage(QStringLiteral("FolvaneDonate.html"))));
}

void App::applicationShowAppPage()
{
    UrlOpener::openExternal(QUrl(makerPage(QStringLiteral("Folvane.html"))));
}

void App::applicationInfo()
{
    AppAboutWind::showShared();
}
