#pragma once
// LibraryViewerWind: the window in which one library is browsed; one per
// open library. This class is its opening: the constructors, the load on the
// window's database task thread, the notifications the application follows
// ("libraryLoaded", "windfront", "windclosed"), currentLibrary(), the shared
// menu bar and an empty client area, which the views fill later.
//
// Opening from a library folder never touches the database on the
// event-loop thread: the window prepares the connector (file names only),
// reads the small settings file for its title and frame, and hands the
// connector to its AppDatabaseTask, which opens (or creates from the script)
// the database on its worker. When the load has succeeded the window posts
// "libraryLoaded" (data its AppDatabase), binds the library
// (pp_initWithDB), shows itself and posts "windfront" (data the library
// folder).
//
// States: loading (no library, not shown yet) -> bound (library, shown), or
// -> closed. A load that fails shows the window without a library and
// reports the failure once; a library that is none or invalid closes it.
//
// Event-loop thread only.

#include "core/FolderItem.h"
#include "core/ZNTNotificationCenter.h"
#include "library/AppDatabase.h"
#include "library/AppDatabaseTask.h"
#include "ui/shared/MenuCommands.h"

#include <QMainWindow>
#include <QPointer>

class ZNTSQLiteDBConnector;

class LibraryViewerWind : public QMainWindow,
                          public ZNTCoreNotificationLib::ZNTNotificationListener,
                          public MenuWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 700;

    // Opens the library kept in folder; customName, when not empty, becomes
    // the library's name once it is loaded. A folder that is none or no
    // folder closes the window (it deletes itself).
    LibraryViewerWind(const FolderItem& folder, const QString& customName, QWidget* parent = nullptr);
    // Opens the library of a connector its caller prepared (file and
    // creation script): shown at once, loaded on the task thread like the
    // folder's. A connector that is none leaves the window without a library.
    LibraryViewerWind(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName,
                      QWidget* parent = nullptr);
    ~LibraryViewerWind() override;

    AppDatabaseRef currentLibrary() const { return mLibraryDB; }
    FolderItem libraryFolder() const { return mFolder; }
    FolderItem databaseFile() const;
    AppDatabaseTask* databaseTask() const { return mTask; }
    // The shelf's scale (1.0 is the natural size), which the application
    // stores as the preferred one when the window closes with Alt held.
    double shelfScale() const { return mShelfScale; }
    void setShelfScale(double scale) { mShelfScale = scale; }

    // "appWantsOpenLibrary" with this window's database file comes to the
    // front and is consumed; everything else passes.
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;

    const MenuHandlers& menuHandlers() const override { return mMenuHandlers; }
    void enableMenuItems() override {}

protected:
    void pp_initWithDB(const AppDatabaseRef& database);
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void p_post(const QString& name, const QVariant& data);
    MenuHandlers mMenuHandlers;                  // the window's command handlers, by entry name

private:
    void p_setUp();
    void p_loadFinished(const AppDatabaseTask::Outcome& outcome);

    FolderItem mFolder;
    AppDatabaseRef mLibraryDB;
    AppDatabaseTask* mTask = nullptr;            // a child: stopped and deleted with the window
    bool mClosedPosted = false;
    double mShelfScale = 1.0;
};
