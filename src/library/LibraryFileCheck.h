#pragma once
// LibraryFileCheck: SQLite's own check of a library's database file
// (PRAGMA quick_check): every page read, the structure of its tables and
// indexes checked. Damage that the opening never meets (pages of books no
// list has read yet) shows here, before a write runs into it.
//
// It reads the whole file: a worker runs it, on a read-only connection of
// its own, once the library is open (a large library takes seconds). A Run
// can be stopped from any thread (stop(): SQLite's interrupt), so that
// closing the library never waits for it.
// Any thread.

#include "core/FolderItem.h"
#include "database/generic/SQLiteConnectionRef.h"

#include <QString>
#include <functional>
#include <mutex>

namespace LibraryFileCheck {

// What the check of the library file in folder finds wrong, in SQLite's
// words (its first lines); empty when it finds the file sound, or when the
// file cannot be read at all (its opening says why).
QString problems(const FolderItem& folder);

// One check that another thread may stop.
class Run {
public:
    // problems(folder); empty too once stopped (stopped() then says so).
    QString problems(const FolderItem& folder);
    // Stops the check running now, or keeps it from starting.
    void stop();
    bool stopped() const;

private:
    mutable std::mutex mMutex;
    ZNTDatabaseLib::SQLiteConnectionRef mConnection; // while the check runs
    bool mStopped = false;
};

// Called on the check's thread with its run once its connection is open,
// right before the check (tests; none: nothing).
void testOnlySetStartHook(std::function<void(Run& run)> hook);

} // namespace LibraryFileCheck
