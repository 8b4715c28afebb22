#pragma once
// Reading another library for import: its books that the open library does
// not have yet, as import items.
//
// The other library is opened read-only: nothing is written in its folder
// (no journal, no settings, no schema upgrade); a library whose schema is
// older or newer than ours cannot be read and is refused. The open library's
// uids are read through a read-only connection of this call's own (never the
// window's).
//
// The items' files lie inside the other library's folder (canonical paths):
// an import must copy them and must never move them to the Trash nor delete
// them, whatever the session's "delete after import" choice. The items carry
// no mark of it (the session that read them knows where they came from); the
// copy into the library already keeps every file that lies inside a library
// (AppBookFiles::isFolderitemOwnedByAnAppLibrary), so only a pane that
// removes files itself must mind it.

#include "staging/DBResourceForImport.h"
#include "staging/AppImportStaging.h"

#include <QList>
#include <QString>
#include <atomic>

struct AppOtherLibraryRead {
    QList<DBResourceForImportRef> items;             // loaded, reverse sort-title order
    QList<AppImportProblem> problems;                // formats and books left out, with why
    QString error;                                   // set: the session cannot begin
};

// On a worker. otherFolder: the other library's folder (holding "Folvane.fvl");
// openLibraryFile: the open library's database file (empty: none open). A
// stop raised ends the read between books (the items so far are answered).
AppOtherLibraryRead readOtherLibrary(const QString& otherFolder, const QString& openLibraryFile,
                                     const std::atomic_bool* stop = nullptr);
