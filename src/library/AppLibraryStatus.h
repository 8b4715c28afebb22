#pragma once
// AppLibraryStatus: the library's status, typed, and the one place where it
// becomes words for the user. Every failure of a library call is a Code:
// the library's own (NotOpen, NoFolder, a backup's failures, ...) or
// SQLite's result code, which passes through as its own number
// (codeOf(SQLiteResult::Busy), codeOf(connection->errorCode())). A write, a
// read or an opening that failed hands its status to report(), which names
// the cause in words as the report's explanation and keeps the number in
// its details:
//
//   reportError(AppLibraryStatus::report(code, localized("The collection could not be removed"), sender));
//   -> "The collection could not be removed" / "The library cannot be written: it is read-only." / "Status code: 8"
//
// The numbers are frozen: they are the libraries' error(), what a worker's
// outcome carries and what a report's details show. A Code is no number: a
// number becomes a Code only where a caller says so (codeOf), and a Code its
// number only where the number itself is wanted (numberOf: the shared status
// field, a report's code and details).
//
// The texts are localised (English keys, the default table). Any thread;
// nothing here fails: a code without words of its own gets a general text.

#include "core/ErrorReport.h"
#include "core/StatusNumber.h"
#include "database/generic/SQLiteResult.h"

#include <QString>

namespace AppLibraryStatus {

enum class Code : qint64 {
    Fine = 0,
    EmptyStatement = -50,        // an empty statement, a table the schema lacks (the controller's)
    // SQLite's codes that opening a library words in its own way.
    ReadOnly = qint64(ZNTDatabaseLib::SQLiteResult::ReadOnly),
    Damaged = qint64(ZNTDatabaseLib::SQLiteResult::Corrupt),
    NotALibrary = qint64(ZNTDatabaseLib::SQLiteResult::NotADb),
    // The library's own.
    NotOpen = 1000,              // no connection (the controller's "not connected")
    NoFolder = 1001,             // the library's folder cannot be found
    // A backup's own failures (LibraryMaintenance): the folder chosen for
    // it, the disk it is written to, and its date that the library's
    // settings did not record.
    BackupFolderMissing = 1002,
    BackupFolderDenied = 1003,
    BackupFolderReadOnly = 1004,
    BackupDiskFull = 1005,
    BackupDiskError = 1006,
    BackupUndated = 1007,
    BackupUndatedDamaged = 1008,
    HeldElsewhere = 1009,        // another program holds the library (LibraryHold)
    // A new library cannot be made: the program's creation script is not
    // among its resources (they were not found, or are incomplete).
    NoCreationScript = 1010,
    // The library folder is no longer where it was opened (renamed, moved or
    // deleted while open): nothing is written until it is opened again.
    FolderGone = 1021,
    // The library folder's file system keeps no locks (flock fails other
    // than "held"): the holder's name alone guards it (LibraryHold).
    NoLocks = 1022,
    // The lock file ".fvlock" is a folder: no lock can be taken on it.
    LockUnusable = 1023,
    // The folder holds a library's files but not its database file: no new
    // library is made over them.
    LostLibraryFile = 1024,
};
// Each code by its name alone: AppLibraryStatus::NotOpen.
using enum Code;

// The Code of a library's or a connection's number (error(), errorCode()).
constexpr Code codeOf(qint64 number)
{
    return Code(number);
}
// The Code of one of SQLite's results, which passes through as its number.
constexpr Code codeOf(ZNTDatabaseLib::SQLiteResult result)
{
    return Code(qint64(result));
}
// The frozen number of a Code: the shared status field, a report's code.
constexpr qint64 numberOf(Code status)
{
    return statusNumber(status);
}

// A text of the default table in the interface's language (key: the English text).
QString localized(const char* key);
// What went wrong, in words: "The library cannot be written: it is read-only." for ReadOnly.
[[nodiscard]] QString cause(Code status);
// "Status code: 8": the technical details of a report.
[[nodiscard]] QString details(Code status);
// A report of what failed (the message), its cause and the code; a
// failure without a status (Fine) is reported as -1.
[[nodiscard]] ErrorReport report(Code status, const QString& what, const QString& sender);

} // namespace AppLibraryStatus
