#pragma once
// AppShell: the application object as windows see it. The shell's App
// implements it and installs itself at start-up; windows, panes and the
// shared menu builders reach the application's operations only through it
// (they never include the shell). Before the shell installs one, instance()
// is none: callers then do without (no notification is posted, no preference
// read).
//
// Event-loop thread only.

#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "library/AppLibraryStatus.h"

#include <QPointer>

struct ImportRequest;
class AppLists;
class AppLocalizedLists;
class AppPreference;
class QColor;
class QSize;
class QDialog;
class QWidget;

namespace ZNTCoreNotificationLib {
class ZNTNotificationCenter;
}

class AppShell {
public:
    virtual ~AppShell() = default;

    static AppShell* instance();
    // Installs shell (none removes it) and returns the one it replaces.
    static AppShell* install(AppShell* shell);

    // The application-wide notification centre; none before start-up made it.
    virtual ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() = 0;
    virtual AppPreference* preferences() = 0;     // none before start-up read them
    virtual const AppLists* lists() const = 0;
    virtual const AppLocalizedLists* localizedLists() const = 0;
    // The current library folder: the one last loaded or brought to the
    // front, else the preferred one, else "<bundle name> Library" in Documents.
    virtual FolderItem documentsFolder() = 0;
    // The library window last brought to the front, while it exists.
    virtual QWidget* activeLibraryWindow() = 0;

    // The library's web sharing: at most one server, sharing one library.
    // The server starts and stops on threads of its own: start answers
    // whether it now runs or starts for library (a start that cannot listen
    // is reported once, when it fails); stop always answers true. Active:
    // running or starting. Each change that took effect (listening, a start
    // that failed, a stop done, a restart with new settings) posts
    // "wsstatuschanged" (data the server session).
    virtual bool WebServerStart(const AppDatabaseRef& library) = 0;
    virtual bool WebServerStop() = 0;
    virtual bool WebServerActive() = 0;

    // A sheet window (PanelUtilsSheetWind) over parent that hosts view (the
    // window owns it) at the view's size, the view following every resize and
    // its labels drawn in labelColour; without a view, an empty 608 x 400
    // sheet. Not shown: the caller shows it (ShowModalWithin). The title is
    // not applied.
    // (A shell without sheets answers none.)
    virtual QDialog* windowFormCreate(const QString& title, QWidget* view, const QColor& labelColour,
                                      QWidget* parent);
    // The web sharing's settings dialog, modal over parent (a shell without
    // web sharing shows nothing). Settings saved there apply at once: a
    // server running is restarted with them.
    virtual void showWebSharingSettings(QWidget* parent);
    // The import pane for library over window, opened with the request as
    // the window passes it, at size, in a window-modal sheet that leaves the
    // window running. False when the shell has no import pane (nothing opens).
    virtual bool booksImportDisplay(const AppDatabaseRef& library, const ImportRequest& request, QWidget* window,
                                    const QSize& size);
    // Further dropped items for the import pane shown over window, taken
    // through the pane's drop entry. False when no pane is shown there.
    virtual bool booksImportDrop(QWidget* window, const QList<FolderItem>& items);

    // File > Open Library's chooser of a library file, within window,
    // opening in startIn when given; none when cancelled.
    static FolderItem chooseLibraryFile(const FolderItem& startIn, QWidget* window);
    // Opens the library whose database file is databaseFile in a window of
    // its own, or brings its window to the front; a file that is gone is
    // told. (A shell without library windows opens nothing.)
    virtual void libraryOpen(const FolderItem& databaseFile);
    // A library window's load of the library in folder failed (status, its
    // words in message): true when the shell takes it on and the window
    // stays, without a library (the program's first library, which it
    // offers to replace); false, and the window reports and closes. The
    // default: false.
    virtual bool libraryLoadFailed(QWidget* window, const FolderItem& folder, AppLibraryStatus::Code status,
                                   const QString& message);

    // File > Quit: every window closes as its own close would close it
    // (library windows save their state and stop their jobs, panes stop
    // their tasks), then the application's own closing runs and the event
    // loop ends. A window that refuses to close keeps the application
    // running. (A shell without windows of its own just ends the event loop.)
    virtual void quit();
};
