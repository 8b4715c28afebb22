#pragma once
// LibraryDamageCheck: once a library window holds its library, and the
// library's last end was not clean (its lock file named a holder that is
// gone: a kill, a crash; LibraryHold::followsUncleanEnd), SQLite's check of
// the library's file (LibraryFileCheck) runs on a worker; damage it finds
// is told in an alert within the window that offers to open a backup of the
// library in its place (the application's Open Library, opening in the
// folder of its backups). A library that ended cleanly is not checked: the
// check reads the whole file. The window stops the check when it lets its
// library go (a close, a Quit), which then waits for nothing; a window
// closed meanwhile is told nothing.
// Event-loop thread.

#include "core/gui/DialogService.h"
#include "library/AppDatabaseRef.h"
#include "core/FolderItem.h"
#include "library/LibraryFileCheck.h"

#include <QString>
#include <memory>

class QWidget;

namespace LibraryDamageCheck {

// Starts the check of library's file for window when its last end was not
// clean; the run, to be stopped when the window lets the library go (none:
// no check).
std::shared_ptr<LibraryFileCheck::Run> start(QWidget* window, const AppDatabaseRef& library);
// The alert for the problems found in library's file (SQLite's words, in
// its details), within window; backups: where they are kept (none: not told).
DialogService::Alert alertFor(const AppDatabase& library, const QString& problems, const FolderItem& backups,
                              QWidget* window);
// Tells the damage (alertFor) and, when the person asks for it, opens the
// chooser of a library to open in its place, in backups when there are any.
void tell(const AppDatabase& library, const QString& problems, const FolderItem& backups, QWidget* window);
// recorded (the folder the library's last backup was made in, none before
// the first) while it exists. It looks at the disk: a worker's.
FolderItem backupFolder(const FolderItem& recorded);

} // namespace LibraryDamageCheck
