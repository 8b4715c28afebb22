#pragma once
// LibraryDamageCheck: once a library window holds its library, SQLite's
// check of the library's file (LibraryFileCheck) runs on a worker; damage it
// finds is told in an alert within the window that offers to open a backup
// of the library in its place (the application's Open Library, opening in
// the folder of its backups). A window closed meanwhile is told nothing.
// Event-loop thread.

#include "core/gui/DialogService.h"
#include "library/AppDatabaseRef.h"
#include "core/FolderItem.h"

#include <QString>

class QWidget;

namespace LibraryDamageCheck {

// Starts the check of library's file for window.
void start(QWidget* window, const AppDatabaseRef& library);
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
