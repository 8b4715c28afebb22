#pragma once
// LibraryFileCheck: SQLite's own check of a library's database file
// (PRAGMA quick_check): every page read, the structure of its tables and
// indexes checked. Damage that the opening never meets (pages of books no
// list has read yet) shows here, before a write runs into it.
//
// It reads the whole file: a worker runs it, on a read-only connection of
// its own, once the library is open (a large library takes seconds).
// Any thread.

#include "core/FolderItem.h"

#include <QString>

namespace LibraryFileCheck {

// What the check of the library file in folder finds wrong, in SQLite's
// words (its first lines); empty when it finds the file sound, or when the
// file cannot be read at all (its opening says why).
QString problems(const FolderItem& folder);

} // namespace LibraryFileCheck
