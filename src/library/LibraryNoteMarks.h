#pragma once
// LibraryNoteMarks: marks in a library's own file of the notes of work
// whose note is written before its rows commit and whose rows cannot tell
// afterwards whether they did (a save's rewrites note: the books' rows are
// there either way). A mark is stored in the transaction of the work's
// rows, so whoever reads such a note after a kill learns from the library
// whether the work committed: a note without its mark names work that the
// kill undid, and there is nothing to finish.
//
//   LibraryPendingNote note(root, LibraryPendingNotes::kRewrites, true);
//   ... in the transaction: the rows, note.write(entries),
//   LibraryNoteMarks::mark(connection, note.file()), then the commit.
//
// Stored (frozen: a mark outlives its process): the table
// "pending_note_mark" (name TEXT PRIMARY KEY), made when first needed,
// holding the file names of the notes in the library's ".fvpending".
// Marks whose note is gone from the folder are dropped at the next mark.
// On the thread of the connection.

#include "core/FolderItem.h"

#include <optional>

namespace ZNTDatabaseLib {
class SQLiteConnection;
}

namespace LibraryNoteMarks {

// Marks noteFile, in the caller's open transaction, and drops the marks of
// notes no longer in its folder; false when the library refused (its error
// is the connection's).
bool mark(ZNTDatabaseLib::SQLiteConnection& connection, const FolderItem& noteFile);

// Whether the library holds the mark of noteFile (a library that never
// marked a note holds none); none when the library could not be read.
std::optional<bool> isMarked(ZNTDatabaseLib::SQLiteConnection& connection, const FolderItem& noteFile);

} // namespace LibraryNoteMarks
