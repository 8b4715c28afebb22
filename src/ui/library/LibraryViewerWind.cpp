#include "ui/library/LibraryViewerWind.h"

#include "app/base/AppPreference.h"
#include "app/services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "core/Variant.h"
#include "database/records/AppDatabaseSettings.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"

#include <QCloseEvent>
#include <QEvent>

using ZNTCoreNotificationLib::ZNTNotificationCenter;

namespace {

ZNTNotificationCenter* centre()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->notificationCenter() : nullptr;
}

} // namespace

void LibraryViewerWind::p_setUp()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    resize(kDefaultWidth, kDefaultHeight);
    setCentralWidget(new QWidget(this));
    MenuCommands::installMenuBar(this, MainMenuBar::shared().root());
    if (ZNTNotificationCenter* c = centre())
        c->add(this);

    mTask = new AppDatabaseTask(this);
    // Both run on the task's worker: a kill during an earlier copy into this
    // library is undone before the library is used, and an optimisation
    // removes the book folders left empty.
    mTask->libraryOpened = [](const AppDatabaseRef& library) { AppBookFiles::recoverInterruptedCopies(library); };
    mTask->booksFolderCleanup = &AppBookFiles::booksFolderCleanup;
    mTask->taskFinishedHandler = [this](const AppDatabaseTask::Outcome& outcome) {
        runGuarded(QStringLiteral("library load"), [&] { p_loadFinished(outcome); });
    };
}

LibraryViewerWind::LibraryViewerWind(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName,
                                     QWidget* parent)
    : QMainWindow(parent)
{
    p_setUp();
    show();
    if (!connector) {
        reportError(ErrorReport{AppDatabase::kStatusNotOpen, QStringLiteral("No library to open"),
                                QStringLiteral("LibraryViewerWind")});
        return;
    }
    mTask->load(connector, customName);
}

LibraryViewerWind::LibraryViewerWind(const FolderItem& folder, const QString& customName, QWidget* parent)
    : QMainWindow(parent)
    , mFolder(folder)
{
    p_setUp();
    if (!folder.isFolder()) {
        close();
        return;
    }
    // File names only: the database itself is opened by the task's worker.
    const auto connector = AppDatabase::libraryConnector(folder);
    const FolderItem settingsFile = folder.child(QString(AppDatabase::kSettingsFileName));
    if (settingsFile.isFile()) {
        AppDatabaseSettings settings(settingsFile);
        if (settings.fileExists() && !settings.customName().isEmpty())
            setWindowTitle(settings.customName());
    }
    if (!connector) {
        reportError(ErrorReport{AppDatabase::kStatusNotOpen,
                                QStringLiteral("The library in \"%1\" cannot be opened: its creation script is missing")
                                    .arg(folder.path()),
                                QStringLiteral("LibraryViewerWind")});
        show();
        return;
    }
    mTask->load(connector, customName);
}

LibraryViewerWind::~LibraryViewerWind()
{
    if (!mClosedPosted)
        p_post(QStringLiteral("windclosed"), QVariant());
    if (ZNTNotificationCenter* c = centre())
        c->remove(this);
}

FolderItem LibraryViewerWind::databaseFile() const
{
    return mFolder.child(QString(AppDatabase::kDatabaseFileName));
}

void LibraryViewerWind::p_post(const QString& name, const QVariant& data)
{
    if (ZNTNotificationCenter* c = centre())
        c->notify(name, QVariant::fromValue(static_cast<QObject*>(this)), data);
}

void LibraryViewerWind::p_loadFinished(const AppDatabaseTask::Outcome& outcome)
{
    if (outcome.task != AppDatabaseTask::loadLibrary)
        return;
    if (!outcome.success) {
        reportError(ErrorReport{outcome.status, outcome.message, QStringLiteral("LibraryViewerWind")});
        show();
        return;
    }
    const AppDatabaseRef database = mTask->activeDB();
    p_post(QStringLiteral("libraryLoaded"), objectVariant(database));
    if (AppShell* shell = AppShell::instance())
        if (AppPreference* preferences = shell->preferences(); preferences && preferences->defaultLibrary().isNull())
            preferences->setDefaultLibrary(mFolder);
    pp_initWithDB(database);
}

void LibraryViewerWind::pp_initWithDB(const AppDatabaseRef& database)
{
    if (!database || !database->isValid()) {
        close();
        return;
    }
    mLibraryDB = database;
    mFolder = database->rootFolder();
    if (const auto settings = database->dbSettings(); settings && !settings->customName().isEmpty())
        setWindowTitle(settings->customName());
    show();
    p_post(QStringLiteral("windfront"), QVariant::fromValue(mFolder));
}

bool LibraryViewerWind::handleNotification(const QString& name, const QVariant&, const QVariant& data)
{
    if (name.compare(QLatin1String("appWantsOpenLibrary"), Qt::CaseInsensitive) != 0)
        return false;
    const FolderItem file = data.value<FolderItem>();
    if (file.isNull() || !mLibraryDB || file != databaseFile())
        return false;
    show();
    raise();
    activateWindow();
    return true;
}

void LibraryViewerWind::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && mLibraryDB)
        p_post(QStringLiteral("windfront"), QVariant::fromValue(mFolder));
}

void LibraryViewerWind::closeEvent(QCloseEvent* event)
{
    mTask->kill();
    if (!mClosedPosted) {
        mClosedPosted = true;
        p_post(QStringLiteral("windclosed"), QVariant());
    }
    QMainWindow::closeEvent(event);
}
