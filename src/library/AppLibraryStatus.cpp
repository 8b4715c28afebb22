#include "library/AppLibraryStatus.h"

#include "base/ZNTBundledApp.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"

namespace {

// SQLite's primary result codes that a library meets (frozen by SQLite's
// interface), and the library's own, with what each means to the user.
struct Cause {
    qint64 code;
    const char* text;
};
const Cause kCauses[] = {
    {1, "The library could not carry out the request."},                                 // SQLITE_ERROR
    {3, "The library cannot be written: permission is denied."},                         // SQLITE_PERM
    {4, "The work on the library was stopped before it ended."},                         // SQLITE_ABORT
    {5, "The library is busy: another program is writing to it. Try again in a moment."}, // SQLITE_BUSY
    {6, "The library is locked by another of its connections. Try again in a moment."},  // SQLITE_LOCKED
    {7, "There is not enough memory for the library's work."},                           // SQLITE_NOMEM
    {8, "The library cannot be written: it is read-only."},                              // SQLITE_READONLY
    {9, "The work on the library was stopped before it ended."},                         // SQLITE_INTERRUPT
    {10, "The library's file could not be read or written: the disk reported an error."}, // SQLITE_IOERR
    {11, "The library's file is damaged."},                                              // SQLITE_CORRUPT
    {13, "The library cannot be written: the disk is full."},                            // SQLITE_FULL
    {14, "The library's file cannot be opened."},                                        // SQLITE_CANTOPEN
    {17, "The library changed while it was read. Try again."},                           // SQLITE_SCHEMA
    {18, "A value is too large for the library."},                                       // SQLITE_TOOBIG
    {19, "The change would break a rule of the library: an entry that already exists, or a link to one that does not."}, // SQLITE_CONSTRAINT
    {20, "A value is not of the kind the library keeps there."},                         // SQLITE_MISMATCH
    {26, "The file is not a library."},                                                  // SQLITE_NOTADB
    {AppDatabase::kStatusNotOpen, "The library is not open."},
    {AppDatabase::kStatusNoFolder, "The library's folder cannot be found."},
    {AppDatabase::kStatusHeldElsewhere, "A library is open in one Folvane at a time: close it there to open it here."},
    {AppDatabase::kStatusNoCreationScript,
     "The program's resources were not found: the script that makes a new library (FolvaneDB.sql) is missing. "
     "Set FOLVANE_RESOURCES to the folder that holds them, or install the program again."},
    {AppDatabase::kStatusBackupFolderMissing, "The folder chosen for the backup cannot be found."},
    {AppDatabase::kStatusBackupFolderDenied, "The folder chosen for the backup cannot be written: permission is denied."},
    {AppDatabase::kStatusBackupFolderReadOnly, "The folder chosen for the backup cannot be written: it is read-only."},
    {AppDatabase::kStatusBackupDiskFull, "The backup cannot be written: the disk is full."},
    {AppDatabase::kStatusBackupDiskError, "The backup could not be written: the disk reported an error."},
    {AppDatabase::kStatusBackupUndated, "The backup was made, but the library's settings could not record its date."},
    {AppDatabase::kStatusBackupUndatedDamaged,
     "The backup was made, but its date could not be recorded: the library's settings file is damaged."},
};

} // namespace

namespace AppLibraryStatus {

QString localized(const char* key)
{
    return environmentText(key);
}

QString cause(qint64 status)
{
    for (const Cause& known : kCauses)
        if (known.code == status)
            return localized(known.text);
    return localized("The library reported an unexpected failure.");
}

QString details(qint64 status)
{
    return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(localized("Status code: ^0"),
                                                                 {QString::number(status)});
}

ErrorReport report(qint64 status, const QString& what, const QString& sender)
{
    // A call that failed without a status still reports a failure's code.
    const qint64 code = status != 0 ? status : -1;
    ErrorReport report{code, what, sender, cause(code)};
    report.details = details(status);
    return report;
}

} // namespace AppLibraryStatus
