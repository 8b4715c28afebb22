#include "shell/App.h"

#include "base/AppFileTypes.h"
#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "core/gui/PictureFile.h"
#include "core/gui/PicturesAhead.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryStatus.h"
#include "shell/AppWebMetadataSearching.h"
#include "shell/AppWebWindows.h"
#include "shell/AppReading.h"
#include "shell/AppUpdates.h"
#include "shell/AppWindowMenu.h"
#include "ui/forms/FormsFieldEditing.h"
#include "ui/forms/FormsMetadataForms.h"
#include "ui/library/DuplicateBooksManagerSheet.h"
#include "ui/web/SendMailView.h"
#include "ui/web/WebServiceResultsViews.h"
#include "websharing/AppWebServerSession.h"
#include "core/SettingsWriter.h"
#include "core/TextUtilities.h"
#include "core/Variant.h"
#include "core/ZNTDataReference.h"
#include "ebook/readers/AppUnpackedBookConsumer.h"
#include "services/conversion/AppBookConversionThread.h"
#include "services/import/AppImportJob.h"
#include "ui/library/LibraryBookJobs.h"
#include "model/book/AppBook.h"
#include "model/book/AppModelEnvironment.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/CitationStyles.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MetadataExport.h"
#include "ui/shared/StartupProbe.h"
#include "ui/shared/UrlOpener.h"
#include "ui/forms/PreferencesWind.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

using ZNTCoreNotificationLib::ZNTNotificationCenter;
using ZNTCoreLib::zntReplacedFirst;

namespace {

// The model's view of the application: this object's current library folder
// and lists rather than the defaults.
class AppEnvironment final : public AppModelEnvironment {
public:
    explicit AppEnvironment(App& app)
        : AppModelEnvironment(app)
        , mApp(app)
    {
    }
    const AppLists& lists() const override { return mApp.lists() ? *mApp.lists() : AppModelEnvironment::lists(); }
    const AppLocalizedLists& localizedLists() const override
    {
        return mApp.localizedLists() ? *mApp.localizedLists() : AppModelEnvironment::localizedLists();
    }
    FolderItem documentsFolder() const override { return mApp.documentsFolder(); }

private:
    App& mApp;
};

bool sameName(const QString& a, QLatin1String b)
{
    return a.compare(b, Qt::CaseSensitive) == 0; // exact: file systems here tell case
}

// What the areas reach of each other through ui/shared: the duplicates
// manager, the forms' editors, the identifier entry view and web search,
// the panels of web search results.
DuplicateBooksManagerSheet gDuplicatesSheet;
DuplicateBooksManaging* gReplacedDuplicates = nullptr;
FormsFieldEditing gFieldEditing;
FieldEditing* gReplacedFieldEditing = nullptr;
FormsMetadataForms gMetadataForms;
MetadataForms* gReplacedMetadataForms = nullptr;
AppWebMetadataSearching gWebSearching;
WebMetadataSearching* gReplacedWebSearching = nullptr;
WebServiceResultsViews gResultsViews;
WebResultsViews* gReplacedResultsViews = nullptr;
MailSheets* gReplacedMailSheets = nullptr;

bool makeEmptyFile(const FolderItem& file)
{
    if (file.exists())
        return true;
    QFile marker(file.path());
    return marker.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

} // namespace

App::App()
    : mWebWindows(std::make_unique<AppWebWindows>([this]() -> std::optional<QRect> {
        return mPreferences ? mPreferences->webWindowCoord() : std::nullopt;
    }))
    , mWindowMenu(std::make_unique<AppWindowMenu>())
    , mUpdates(std::make_unique<AppUpdates>(*this))
    , mReading(std::make_unique<AppReading>())
{
    mReplacedShell = AppShell::install(this);
    mReplacedReading = BookReading::install(mReading.get());
    gReplacedDuplicates = DuplicateBooksManaging::install(&gDuplicatesSheet);
    gReplacedFieldEditing = FieldEditing::install(&gFieldEditing);
    gReplacedMetadataForms = MetadataForms::install(&gMetadataForms);
    gReplacedWebSearching = WebMetadataSearching::install(&gWebSearching);
    gReplacedResultsViews = WebResultsViews::install(&gResultsViews);
    mMailSheets = std::make_unique<SendMailSheets>([this] {
        // Non-owning: the application outlives every sheet and its send.
        return MailServices{bookServices(), std::shared_ptr<AppPreference>(std::shared_ptr<void>(), mPreferences.get())};
    });
    gReplacedMailSheets = MailSheets::install(mMailSheets.get());
}

void App::setEarlyWebEngineStart(bool early)
{
    mEarlyWebEngineStart = early;
    mReading->setEarlyWebEngineStart(early);
}

App::~App()
{
    if (mEnvironmentInstalled)
        AppModelEnvironment::install(mReplacedEnvironment);
    MenuCommands::setApplicationHandlers(nullptr, nullptr);
    if (mWebServer)
        mWebServer->tearDown();
    mWebServer.reset();
    AppShell::install(mReplacedShell);
    BookReading::install(mReplacedReading);
    DuplicateBooksManaging::install(gReplacedDuplicates);
    FieldEditing::install(gReplacedFieldEditing);
    MetadataForms::install(gReplacedMetadataForms);
    WebMetadataSearching::install(gReplacedWebSearching);
    WebResultsViews::install(gReplacedResultsViews);
    MailSheets::install(gReplacedMailSheets);
}

AppBookServices App::bookServices() const
{
    // Non-owning: the application outlives every window and worker that
    // uses the services it hands out.
    return AppBookServices(std::shared_ptr<const AppPreference>(std::shared_ptr<void>(), mPreferences.get()),
                           std::shared_ptr<const AppLocalizedLists>(std::shared_ptr<void>(), mLocalizedLists.get()));
}

QString App::bookFormStyles() const
{
    return AppModelEnvironment::shared()->bookFormStyles();
}

void App::booksMetadataExportAs(const QList<qint64>& ids, MetadataExporterLib::bookMetadataExportTypes type,
                                const AppDatabaseRef& library)
{
    for (LibraryViewerWind* window : p_libraryWindows()) {
        if (library && window->currentLibrary() == library) {
            window->bookJobs().exportMetadata(ids, type);
            return;
        }
    }
    MetadataExport::begin(ids, type, library, nullptr);
}

void App::onOpen()
{
    pp_open();
}

// ---- Start-up

void App::pp_open()
{
    // The menu entries first: their icons are the first pictures read, so
    // that the reader's first read (which lists its plugins, under its lock)
    // is this thread's own rather than a worker's it would wait for; then a
    // worker reads the first window's pictures while it is built.
    runGuarded(QStringLiteral("menu localisation"), [this] { pp_localizedMenuItems(); });
    runGuarded(QStringLiteral("pictures read ahead"), [this] { p_readFirstPicturesAhead(); });
    // Unpacked books and conversion results that a crashed or killed run
    // left in the temporary folder.
    QThreadPool::globalInstance()->start(ThreadHandOver::task([] {
        AppUnpackedBookConsumer::removeLeftoverFolders();
        AppBookConversionThread::removeLeftoverFolders();
    }));
    mNotificationCenter = std::make_unique<ZNTNotificationCenter>();
    mNotificationCenter->add(this);
    runGuarded(QStringLiteral("preferences"), [this] { mPreferences = std::make_unique<AppPreference>(); });
    runGuarded(QStringLiteral("localised lists"), [this] { mLocalizedLists = std::make_unique<AppLocalizedLists>(); });
    runGuarded(QStringLiteral("lists"), [this] {
        mLists = std::make_unique<AppLists>();
        mReplacedEnvironment = AppModelEnvironment::install(std::make_shared<const AppEnvironment>(*this));
        mEnvironmentInstalled = true;
    });
    runGuarded(QStringLiteral("recent libraries"), [this] {
        mRecentLibrariesManager = std::make_unique<ZNTRecentDocuments>();
        mRecentLibrariesManager->deserialize(recentLibrariesFile()); // a missing file leaves it empty
        mRecentLibrariesManager->itemSelectionHandler = [this](const ZNTRecentDocuments::EntryRef& entry) {
            return p_openRecentLibrary(entry);
        };
    });
    // Step 8: the Open Recent submenu is rebuilt by the enabling that runs
    // before any menu shows (Event_EnableMenuItems).

    FolderItem library;
    runGuarded(QStringLiteral("library folder"), [&] {
        if (mPreferences) {
            library = mPreferences->defaultLibrary();
            if (!library.isNull() && library.isFolder())
                return; // a folder is taken as it is: nothing inside it is made here
        }
        QString why;
        const FolderItem documents = userDocuments();
        library = p_createLibraryFolder(documents, QString(), &why);
        if (library.isNull()) {
            p_reportLibraryFolderFailure(documents.child(bundleName() + kLibrarySuffix), why);
            return;
        }
        if (mPreferences)
            mPreferences->setDefaultLibrary(library); // written at once
    });
    if (library.isNull()) {
        // Without a library folder no window can be used: the program ends
        // after the report, and says so by its status.
        p_quit(nullptr, kStartupFailureStatus);
        return;
    }
    // Known to be a folder now: later questions for the current library
    // folder (from windows, on the event loop) need not ask the disk.
    if (library.isFolder())
        mLibraryFolder = library;
    runGuarded(QStringLiteral("citation engine"), [this] {
        const QString engine = CitationStyles::enginePath();
        mmCitationExec = engine.isEmpty() ? FolderItem() : FolderItem(engine);
    });
    runGuarded(QStringLiteral("update check"), [this] {
        if (mPreferences && mPreferences->checkUpdatesAtLaunch()) {
            mUpdates->setStartupCheck(true);
            webWindows()->doCheckForUpdates();
        }
    });
    runGuarded(QStringLiteral("library window"), [&] { pp_libraryLoad(library, QString()); });
}

void App::p_readFirstPicturesAhead()
{
    // The resources the first library window reads as it is built and first
    // painted, read on a worker meanwhile (the menu entries' icons are read
    // before it starts). A name missing here is only read on the interface
    // thread, as any other. Its TIFF pictures (the side bar's filter
    // toggle, the top header) are missing on purpose: the first TIFF read
    // loads the format's plugin, under locks of the loader and of Qt's
    // reader that the interface thread takes too (to start a thread, to read
    // a picture); read on a worker, the interface thread waited for it on
    // its way to the window.
    static const struct {
        const char* name;
        const char* type;
    } pictures[] = {
        {"library_teque_wood_row_bck", "png"}, {"tb_options", "png"}, {"smartsearch", "png"}, {"menuIconView", "png"},
        {"menuListView", "png"}, {"bookinfo", "png"}, {"info", "png"}, {"edit", "png"},
        {"findadvanced", "png"}, {"coversmall", "png"}, {"coverbig", "png"}, {"mylibrary", "png"},
        {"mytext", "png"}, {"mycollection", "png"}, {"mybooks", "png"}, {"mypdf", "png"},
        {"mycomics", "png"}, {"socket", "png"},
    };
    QStringList paths;
    for (const auto& picture : pictures) {
        const FolderItem file = resource(QString::fromLatin1(picture.name), QString::fromLatin1(picture.type), QString());
        if (!file.isNull())
            paths.append(file.path());
    }
    ZNTCoreLib::zntReadPicturesAhead(paths);
}

FolderItem App::userDocuments() const
{
    const FolderItem documents = userDocumentsFolder();
    if (!documents.isNull() && (documents.isFolder() || QDir().mkpath(documents.path())))
        return documents;
    return FolderItem(QDir::homePath());
}

FolderItem App::recentLibrariesFile() const
{
    const FolderItem folder = preferencesFolder();
    const QString name = QStringLiteral("quernfield.") + bundleName().toLower() + QLatin1Char('.') + kRecentFileSuffix;
    return folder.child(name);
}

FolderItem App::documentsFolder()
{
    if (!mLibraryFolder.isNull())
        return mLibraryFolder;
    if (mPreferences) {
        const FolderItem preferred = mPreferences->defaultLibrary();
        if (!preferred.isNull() && preferred.isFolder())
            return preferred;
    }
    return userDocumentsFolder().child(bundleName() + kLibrarySuffix);
}

FolderItem App::p_createLibraryFolder(const FolderItem& parent, const QString& name, QString* why)
{
    if (parent.isNull() || !parent.isFolder()) {
        if (why)
            *why = localizedString(QStringLiteral("It has no folder to be made in."));
        return FolderItem();
    }
    const QString base = name.isEmpty() ? bundleName() : name;
    const FolderItem library = parent.child(base + kLibrarySuffix);
    if (library.isNull())
        return FolderItem();
    // A library that cannot be made leaves no folder of its parts behind.
    if (!AppDatabase::canBeMadeIn(library)) {
        if (why)
            *why = AppLibraryStatus::cause(AppLibraryStatus::NoCreationScript);
        return FolderItem();
    }
    if (!library.isFolder()) {
        std::error_code failure;
        std::filesystem::create_directory(QFile::encodeName(library.path()).toStdString(), failure);
        if (!library.isFolder()) {
            if (why)
                *why = failure ? QString::fromLocal8Bit(failure.message().c_str())
                               : localizedString(QStringLiteral("Another item has its name."));
            return FolderItem();
        }
    }
    // Its parts are made as far as they can be: the library's own load
    // reports what it then cannot do.
    for (const QLatin1String sub : {kCoversFolder, kBooksFolder})
        if (!library.child(sub).exists())
            QDir().mkdir(library.child(sub).path());
    makeEmptyFile(library.child(QString(AppDatabase::kNoIndexMarkerName)));
    return library;
}

void App::p_reportLibraryFolderFailure(const FolderItem& folder, const QString& why)
{
    ErrorReport report;
    report.code = AppLibraryStatus::numberOf(AppLibraryStatus::NoFolder);
    report.message = localizedString(QStringLiteral("The library folder cannot be made."));
    report.explanation = folder.path() + QStringLiteral(": ") + why;
    report.sender = QStringLiteral("App");
    report.details = AppLibraryStatus::details(AppLibraryStatus::NoFolder);
    reportError(report);
}

void App::pp_libraryLoad(const FolderItem& folder, const QString& customName)
{
    // Each window deletes itself when closed. Without a folder the connector
    // is prepared in the current library folder (its marker made, the
    // creation script set when the database is new); either way the database
    // is opened on the window's task thread, never here.
    if (!folder.isNull()) {
        new LibraryViewerWind(folder, customName);
        return;
    }
    const FolderItem current = documentsFolder();
    if (current.isFolder())
        new LibraryViewerWind(AppDatabase::libraryConnector(current), customName);
}

void App::pp_libraryOpen(const FolderItem& databaseFile)
{
    if (databaseFile.isNull() || !sameName(databaseFile.name(), AppDatabase::kDatabaseFileName))
        return;
    if (!databaseFile.exists()) {
        // A library moved or deleted since it was listed: nothing is made in its place.
        localizedDialogAlert(QStringLiteral("The library cannot be found."),
                             zntReplacedFirst(localizedString(QStringLiteral("There is no library file at ^0.")),
                                          QStringLiteral("^0"), databaseFile.path()),
                             QString(), nullptr);
        return;
    }
    for (LibraryViewerWind* window : p_libraryWindows())
        if (window->handleNotification(QStringLiteral("appWantsOpenLibrary"), QVariant::fromValue<QObject*>(this),
                                       QVariant::fromValue(databaseFile)))
            return;
    FolderItem folder = databaseFile.parent();
    const QString marker = bundleName() + kLibrarySuffix;
    if (!folder.child(QString(AppDatabase::kSettingsFileName)).exists() && !folder.name().contains(marker)) {
        // A loose database file gets a library folder of its own, but only
        // when the user agrees to its move.
        const QString target = folder.child(marker).path();
        const bool agreed = localizedDialogConfirm(
            QStringLiteral("This library file lies outside a library folder."),
            QStringLiteral("Move"), QString(),
            zntReplacedFirst(localizedString(QStringLiteral("To open it, it is moved into ^0.")), QStringLiteral("^0"),
                             target),
            nullptr);
        if (!agreed)
            return;
        const FolderItem library = p_createLibraryFolder(folder, QString());
        const FolderItem moved = library.isNull() ? FolderItem() : library.child(databaseFile.name());
        if (moved.isNull() || moved.exists() || !QFile::rename(databaseFile.path(), moved.path())) {
            localizedDialogAlert(QStringLiteral("The library file could not be moved."),
                                 zntReplacedFirst(localizedString(QStringLiteral("It could not be moved into ^0.")),
                                              QStringLiteral("^0"), target),
                                 QString(), nullptr);
            return;
        }
        folder = library;
    }
    pp_libraryLoad(folder, QString());
}

void App::Event_OpenDocument(const FolderItem& item)
{
    if (item.isNull() || !item.exists())
        return;
    if (item.isFolder()) {
        const FolderItem database = item.child(QString(AppDatabase::kDatabaseFileName));
        if (database.exists()) {
            pp_libraryOpen(database);
            return;
        }
        if (mNotificationCenter)
            mNotificationCenter->notify(QStringLiteral("bookFileDropped"), QVariant::fromValue<QObject*>(this),
                                        QVariant::fromValue(item));
        return;
    }
    if (sameName(item.name(), AppDatabase::kDatabaseFileName)) {
        pp_libraryOpen(item);
        return;
    }
    // Books, and any other file: the import lists what it is not (a file
    // of no book format read here), so that nothing handed over goes unheard.
    if (mNotificationCenter)
        mNotificationCenter->notify(QStringLiteral("bookFileDropped"), QVariant::fromValue<QObject*>(this),
                                    QVariant::fromValue(item));
}

void App::Event_Close()
{
    // Sharing ends with the application: the server and its web folder go.
    WebServerStop();
    const AppDatabaseRef shared = mWebServer ? mWebServer->activeDB() : nullptr;
    if (mWebServer)
        mWebServer->tearDown();
    mWebServer.reset();
    // The library's window emptied its log as it closed, unless the server
    // was reading it then: now that the server has stopped reading, the log
    // is emptied (a quit closes no connection, and the log would stay).
    if (shared && shared->isValid())
        shared->connection().checkpointLog(false);
    p_writeRecentLibraries();
    pp_cloudSessionsRelease();
    // An import that a closed window or pane left running ends now: what it
    // stored is announced and dated while the centre and the writer stand.
    AppImportJob::finishReleased();
    // The settings files are written on a worker: nothing asked is lost.
    SettingsWriter::waitForPending();
    // A closed library window waits for its settings write before it goes;
    // every write has ended now, and the end of the event loop runs only
    // the deferred deletions, not the answers of the writes.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* library = qobject_cast<LibraryViewerWind*>(widget); library && library->isClosed())
            library->deleteLater();
}

void App::p_writeRecentLibraries()
{
    if (!mRecentLibrariesManager)
        return;
    const FolderItem file = recentLibrariesFile();
    if (file.isNull())
        return;
    SettingsWriter::writeWhole(file, mRecentLibrariesManager->serialize().toVariant(), SettingsWriter::Folder::Create);
}

bool App::p_openRecentLibrary(const ZNTRecentDocuments::EntryRef& entry)
{
    if (entry) {
        const FolderItem file = entry->file();
        if (!file.isNull())
            pp_libraryOpen(file);
    }
    return true;
}

void App::pp_eventLibraryLoaded(const AppDatabaseRef& library)
{
    if (library)
        mLibraryLoaded = true;
    // The start's window left without a library goes once another has one.
    if (library && mWindowWithoutLibrary) {
        auto* empty = qobject_cast<LibraryViewerWind*>(mWindowWithoutLibrary.data());
        if (empty && !empty->currentLibrary())
            QMetaObject::invokeMethod(empty, &QWidget::close, Qt::QueuedConnection);
        mWindowWithoutLibrary = nullptr;
    }
    if (!library || !mRecentLibrariesManager)
        return;
    const FolderItem file = library->source().value<FolderItem>();
    if (file.isNull())
        return;
    auto reference = std::make_shared<ZNTCoreLib::ZNTDataReference>(file, QString(ZNTCoreLib::ZNTDataReference::kUrlType));
    reference->setLabel(library->libraryName());
    if (mRecentLibrariesManager->add(reference) || pp_renameRecentLibrary(*reference))
        p_writeRecentLibraries();
    const FolderItem root = library->rootFolder();
    if (!root.isNull() && root != documentsFolder())
        mLibraryFolder = root;
}

void App::p_startupProbe()
{
    if (mProbeDone || !StartupProbe::enabled())
        return;
    mProbeDone = true;
    // The probe's value may be the exec time (ns since the epoch): then
    // the time counts from exec, else from the program's main.
    bool stamped = false;
    const qint64 execNs = qEnvironmentVariable("FOLVANE_STARTUP_PROBE").toLongLong(&stamped);
    // Beside the wall time, the processor time until here: of this thread
    // (the interface thread) and of the whole process.
    const auto clockMs = [](clockid_t clock) {
        timespec spent{};
        return clock_gettime(clock, &spent) == 0 ? double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6 : -1.0;
    };
    const double ms = StartupProbe::elapsedMs();
    // From exec, the part before main: the loading of the program and its
    // libraries.
    const double toMain = stamped && execNs > 0 && mStartupClock.isValid()
                              ? ms - double(mStartupClock.nsecsElapsed()) / 1e6
                              : -1.0;
    std::printf("windfront %.1f ms (main at %.1f ms; processor: interface thread %.1f ms, process %.1f ms)\n", ms,
                toMain, clockMs(CLOCK_THREAD_CPUTIME_ID), clockMs(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(stdout);
    // Asked to go on to the first books, the window's marks quit.
    if (!StartupProbe::untilBooks())
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

QList<LibraryViewerWind*> App::p_libraryWindows() const
{
    QList<LibraryViewerWind*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* library = qobject_cast<LibraryViewerWind*>(widget); library && !library->isClosed())
            windows.append(library);
    return windows;
}

QWidget* App::activeLibraryWindow()
{
    return mmActiveDBWindowRef.data();
}

// ---- Menus

void App::bindMenuHandlers()
{
    const struct {
        const char* name;
        bool (App::*handler)();
    } bindings[] = {
        {"AppAbout", &App::_AppAbout_Action},
        {"PreferencesItem", &App::_PreferencesItem_Action},
        {"FileOpen", &App::_FileOpen_Action},
        {"FileNew", &App::_FileNew_Action},
        {"WindowMinimize", &App::_WindowMinimize_Action},
        {"WindowZoom", &App::_WindowZoom_Action},
        {"FileCloseWindow", &App::_FileCloseWindow_Action},
        {"FileQuit", &App::_FileQuit_Action},
        {"AppDonate", &App::_AppDonate_Action},
        {"AppCheckUpdates", &App::_AppCheckUpdates_Action},
        {"AppVisitHomePage", &App::_AppVisitHomePage_Action},
        {"HelpAppHelp", &App::_HelpAppHelp_Action},
    };
    for (const auto& binding : bindings) {
        const auto handler = binding.handler;
        mMenuHandlers.bind(QString::fromLatin1(binding.name), [this, handler] { return (this->*handler)(); });
    }
    MenuCommands::setApplicationHandlers(&mMenuHandlers, [this] { Event_EnableMenuItems(); });
}

QWidget* App::p_frontWindow() const
{
    if (QWidget* front = MenuCommands::frontWindow())
        return front;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Window)
            return widget;
    return nullptr;
}

void App::Event_EnableMenuItems()
{
    if (const MenuItemRef close = MainMenuBar::shared().find(QStringLiteral("FileCloseWindow")))
        close->enabled = p_frontWindow() != nullptr;
    pp_updateRecentMenu();
    // A menu about to show may hold the citation styles: they are asked for
    // now if the start has not listed them yet.
    CitationStyles::shared().listAhead();
}

bool App::_AppAbout_Action()
{
    applicationInfo();
    return true;
}

bool App::_PreferencesItem_Action()
{
    PreferencesWind::showShared();
    return true;
}

bool App::_FileOpen_Action()
{
    const FolderItem chosen = AppShell::chooseLibraryFile(FolderItem(), p_frontWindow());
    if (!chosen.isNull())
        pp_libraryOpen(chosen);
    return true;
}

bool App::_FileNew_Action()
{
    const QString suggested = QString(AppDatabase::kDatabaseFileName).section(QLatin1Char('.'), 0, 0);
    const FolderItem chosen = localizedDialogSave(QStringLiteral("Save New Library As"), suggested, p_frontWindow());
    if (chosen.isNull())
        return true;
    const FolderItem place = chosen.parent();
    const FolderItem current = documentsFolder();
    // Declined: a library named like the current library folder, inside it.
    const bool inside = !current.isNull()
                        && (place == current || place.path().startsWith(current.path() + QLatin1Char('/')));
    if (inside && chosen.name() == current.name())
        return true;
    QString why;
    const FolderItem library = p_createLibraryFolder(place, chosen.name(), &why);
    if (library.isNull())
        p_reportLibraryFolderFailure(place.child(chosen.name() + kLibrarySuffix), why);
    else
        pp_libraryLoad(library, chosen.name());
    return true;
}

bool App::_WindowMinimize_Action()
{
    if (QWidget* front = p_frontWindow())
        front->showMinimized();
    return true;
}

bool App::_WindowZoom_Action()
{
    QWidget* front = p_frontWindow();
    const MenuItemRef zoom = MainMenuBar::shared().find(QStringLiteral("WindowZoom"));
    if (!front || !zoom)
        return true;
    const bool zoomed = !zoom->tag.toBool();
    if (zoomed)
        front->showMaximized();
    else
        front->showNormal();
    zoom->tag = zoomed;
    zoom->text = localizedString(zoomed ? QStringLiteral("Restore") : QStringLiteral("Zoom"));
    zoom->sync();
    return true;
}

bool App::_FileCloseWindow_Action()
{
    if (QWidget* front = p_frontWindow())
        front->close();
    return true;
}

bool App::_FileQuit_Action()
{
    quit();
    return true;
}

bool App::_AppDonate_Action()
{
    AppUpdates::applicationShowDonatePage();
    return true;
}

bool App::_AppCheckUpdates_Action()
{
    webWindows()->doCheckForUpdates();
    return true;
}

bool App::_AppVisitHomePage_Action()
{
    AppUpdates::applicationShowAppPage();
    return true;
}

bool App::_HelpAppHelp_Action()
{
    pp_launchHelp();
    return true;
}

void App::pp_launchHelp()
{
    const FolderItem help = resource(bundleName(), QStringLiteral("help"), QString());
    if (!help.isNull())
        UrlOpener::openResource(help.child(QStringLiteral("index.html")));
}

// ---- The localisation pass over the menu bar

void App::pp_localizedMenuItems()
{
    enum Rule { Keep, Plain, Dots, About, Bundle, Read, Buy };
    enum Icon { None, Dropbox, GoogleDrive, EBooks, PDFBooks, ComicBooks, Mail, Socket };
    struct Row {
        const char* name;
        Rule rule;
        const char* key;                         // the title's key; empty: the rule needs none
        const char* tag;                         // empty: no tag
        Icon icon;
    };
    static const Row rows[] = {
        {"AppAbout", About, "About", "", None},
        {"AppVisitHomePage", Plain, "Visit The Application's Home Page", "", None},
        {"AppDonate", Bundle, "Donate to Support ^0", "", None},
        {"AppCheckUpdates", Plain, "Check For Updates...", "", None},
        {"FileNew", Dots, "New Library", "", None},
        {"FileOpen", Dots, "Open Library", "", None},
        {"FileCloseWindow", Plain, "Close Window", "", None},
        {"FileAddEmptyBook", Dots, "Add Empty Book", "addbook", None},
        {"FileAddBookByISBN", Dots, "Add Book(s) by Identifier", "addbookISBN", None},
        {"FileAddFormatToBook", Dots, "Associate File with Selected Book", "addbookFormatFile", None},
        {"FileAddFormatLocalizedToBook", Dots, "Associate Localized File with Selected Book", "addbookFormatFileLocalized", None},
        {"FileReadBook", Read, "", "", None},
        {"FileBuyBook", Buy, "", "", None},
        {"FileNewCollectionFromSelection", Plain, "New Collection From Selection", "newcollectionForBooks", None},
        {"FileAddBooksToCollection", Plain, "Add To Collection", "", None},
        {"FileExportMetadataAs", Plain, "Export Metadata As", "", None},
        {"ExportMDAsBibText", Keep, "", "md_export_bibtex", None},
        {"ExportMDAsHtml", Keep, "", "md_export_html", None},
        {"ExportMDAsTab", Plain, "Tab-Separated Values", "md_export_tab", None},
        {"ExportMDAsComma", Plain, "Comma-Separated Values", "md_export_comma", None},
        {"FileImport", Plain, "Import", "", None},
        {"FileImportFromAppLibrary", Plain, "Application Library", "import_folvanist", None},
        {"FileImportFromFolder", Plain, "Books in Folder", "import_folder", None},
        {"FileImportFromCloud", Plain, "Cloud", "", None},
        {"FileImportFromDropbox", Keep, "", "import_dropbox", Dropbox},
        {"FileImportFromGoogleDrive", Keep, "", "import_googledrive", GoogleDrive},
        {"FileExport", Plain, "Copy Selection To", "", None},
        {"FileCopyToLibrary", Plain, "Application Library", "copyToAppLib", None},
        {"FileCopyToFolder", Plain, "Folder On Disk As", "copyToDiskFolder", None},
        {"FileCopyFilesOnly", Plain, "Plain Book Files", "copyToDiskFolder", None},
        {"FileCopyToCalibreFolder", Plain, "Calibre Styled Folder", "copyToCalibreFolder", None},
        {"FileCopyToAppFolder", Bundle, "^0 Styled Folder", "copyToAppFolder", None},
        {"FileCopyToCloud", Plain, "Cloud", "", None},
        {"FileCopyToDropbox", Keep, "", "copyToDropbox", Dropbox},
        {"FileCopyToGoogleDrive", Keep, "", "copyToGoogledrive", GoogleDrive},
        {"FileSearchOnDisks", Plain, "Search Disks For", "", None},
        {"FileSearchOnDisksBooks", Plain, "Books", "search_ebook", EBooks},
        {"FileSearchOnDisksPDF", Plain, "PDFs", "search_pdf", PDFBooks},
        {"FileSearchOnDisksComic", Plain, "Comics", "search_comics", ComicBooks},
        {"FileDBMaintenance", Plain, "Library Maintenance", "", None},
        {"FileBackupDB", Plain, "Backup Database", "", None},
        {"FileDBOptimize", Plain, "Optimize Database", "", None},
        {"EditClear", Plain, "Delete", "delete", None},
        {"EditSelectAll", Plain, "Select All", "", None},
        {"EditMetadata", Plain, "Edit Book Metadata", "", None},
        {"SharingMenu", Plain, "Sharing", "", None},
        {"SharingWebServerON", Plain, "Turn Web Server On", "", Socket},
        {"SharingSendMail", Plain, "Send by Mail", "", Mail},
        {"SharingSendMailBook", Plain, "Selected Book", "send_mail", None},
        {"SharingSendMailMeta", Plain, "Metadata Of Selection", "sendmetadata_mail", None},
        {"ViewMenu", Plain, "View", "", None},
        {"ViewAsIconsItem", Plain, "View as Icons", "", None},
        {"ViewAsListItem", Plain, "View as List", "", None},
        {"ViewOrganizeBy", Plain, "Organize By", "", None},
        {"OrganizeByCollections", Plain, "Collections", "collection", None},
        {"OrganizeByGenres", Plain, "Genres", "genre", None},
        {"OrganizeByAuthors", Plain, "Authors", "author", None},
        {"OrganizeByPublishers", Plain, "Publishers", "publisher", None},
        {"OrganizeByStatus", Plain, "Status", "status", None},
        {"ShowHideBookFormItem", Plain, "Show Book Form", "", None},
        {"WindowMenu", Plain, "Window", "", None},
        {"WindowMinimize", Plain, "Minimize", "", None},
        {"WindowZoom", Plain, "Zoom", "", None},
        {"HelpAppHelp", Plain, "Folvane Help", "", None},
    };

    const auto readIcon = [this](Icon icon) {
        switch (icon) {
        case None: break;
        case Dropbox: return AppMenuResources::iconDropbox();
        case GoogleDrive: return AppMenuResources::iconGoogleDrive();
        case EBooks: return AppMenuResources::iconEBooks();
        case PDFBooks: return AppMenuResources::iconPDFBooks();
        case ComicBooks: return AppMenuResources::iconComicBooks();
        case Mail: return AppMenuResources::iconMail();
        case Socket: {
            const FolderItem socket = resource(QStringLiteral("socket"), QStringLiteral("png"), QString());
            return socket.isNull() ? QImage()
                                   : AppMenuResources::imageToMenuIcon(ZNTCoreLib::zntPictureFromFile(socket.path()));
        }
        }
        return QImage();
    };
    // Each icon is read once, though two entries show it (an import and a copy).
    std::map<Icon, QImage> icons;
    MainMenuBar& bar = MainMenuBar::shared();
    for (const Row& row : rows) {
        const MenuItemRef item = bar.find(QString::fromLatin1(row.name));
        if (!item)
            throw std::runtime_error(std::string("the menu bar has no entry ") + row.name);
        const QString key = QString::fromUtf8(row.key);
        switch (row.rule) {
        case Keep: break;
        case Plain: item->text = localizedString(key); break;
        case Dots: item->text = localizedString(key) + QStringLiteral("..."); break;
        case About: item->text = localizedString(key) + QLatin1Char(' ') + bundleName(); break;
        case Bundle: item->text = zntReplacedFirst(localizedString(key), QStringLiteral("^0"), bundleName()); break;
        case Read: item->text = AppMenuResources::menuReadBook(QVariant())->text; break;
        case Buy: item->text = AppMenuResources::menuBuyBook(QVariant())->text; break;
        }
        if (*row.tag)
            item->tag = QString::fromLatin1(row.tag);
        if (row.icon != None) {
            auto icon = icons.find(row.icon);
            if (icon == icons.end())
                icon = icons.emplace(row.icon, readIcon(row.icon)).first;
            item->icon = icon->second;
        }
        item->sync();
    }
    AppMenuResources::menuCitations(bar.find(QStringLiteral("FileListOfReferences")));
    if (const MenuItemRef view = bar.find(QStringLiteral("ViewMenu"))) {
        view->append(MenuItem::separator());
        view->rebuildMenu();
    }
    if (const MenuItemRef zoom = bar.find(QStringLiteral("WindowZoom")))
        zoom->tag = false;
}
