#pragma once
// LibraryDamageCheck: once a library window holds its library, SQLite's
// check of the library's file (LibraryFileCheck) runs on a worker; damage it
// finds is told in an alert within the window that offers to open a backup
// of the library in its place (the application's Open Library, opening in
// the folder of its backups). A window closed meanwhile is told nothing.
// Event-loop thread.

#include "core/gui/DialogService.h"
#include "library/AppDatabase.h"

#include <QString>

class QWidget;

namespace LibraryDamageCheck {

// Starts the check of library's file for window.
void start(QWidget* window, const AppDatabaseRef& library);
// The alert for the problems found in library's file (SQLite's words, in
// its details), within window.
DialogService::Alert alertFor(const AppDatabase& library, const QString& problems, QWidget* window);
// Tells the damage (alertFor) and, when the person asks for it, opens the
// chooser of a library to open in its place, in the folder where the
// library's backups are kept (backupFolder) when there is one.
void tell(const AppDatabase& library, const QString& problems, QWidget* window);
// The folder the library's last backup was made in, while it exists; none
// before the first backup.
FolderItem backupFolder(const AppDatabase& library);

} // namespace LibraryDamageCheck
