/*
 * Turns a library status into words for the user. A constant table pairs codes with English
 * sentences; cause() searches it and passes the match through localized(), and details() puts the
 * bare number into a localized line. report() joins both with the caller's message and sender in
 * one ErrorReport. The functions keep no state between calls, so they need no order. A new code in
 * the header gets its own sentence only once it has a row in the table here.
 */
#include "library/AppLibraryStatus.h"

#include "base/ZNTBundledApp.h"
#include "model/book/AppModelEnvironment.h"

namespace {

// SQLite's primary result codes that a library meets, and the library's
// own, with what each means to the user.
struct Cause {
    // Compared as a whole number: an extended SQLite result such as 2067 does not match the row of
    // its primary code 19.
    AppLibraryStatus::Code code;
    // The English sentence is also the lookup key, so rewording it here means changing the key in
    // the text table too.
    const char* text;
};
using enum AppLibraryStatus::Code;
using ZNTDatabaseLib::SQLiteResult;
using AppLibraryStatus::codeOf;
// Row order carries no meaning as long as each code stands here once; of two rows with the same
// code, only the first would be used.
const Cause kCauses[] = {
    {codeOf(SQLiteResult::Error), "The library could not carry out the request."},
    {codeOf(SQLiteResult::Perm), "The library cannot be written: permission is denied."},
    {codeOf(SQLiteResult::Abort), "The work on the library was stopped before it ended."},
    {codeOf(SQLiteResult::Busy), "The library is busy: another program is writing to it. Try again in a moment."},
    {codeOf(SQLiteResult::Locked), "The library is locked by another of its connections. Try again in a moment."},
    {codeOf(SQLiteResult::NoMem), "There is not enough memory for the library's work."},
    {ReadOnly, "The library cannot be written: it is read-only."},
    {codeOf(SQLiteResult::Interrupt), "The work on the library was stopped before it ended."},
    {codeOf(SQLiteResult::IoErr), "The library's file could not be read or written: the disk reported an error."},
    {Damaged, "The library's file is damaged."},
    {codeOf(SQLiteResult::Full), "The library cannot be written: the disk is full."},
    {codeOf(SQLiteResult::CantOpen), "The library's file cannot be opened."},
    {codeOf(SQLiteResult::Schema), "The library changed while it was read. Try again."},
    {codeOf(SQLiteResult::TooBig), "A value is too large for the library."},
    {codeOf(SQLiteResult::Constraint), "The change would break a rule of the library: an entry that already exists, or a link to one that does not."},
    {codeOf(SQLiteResult::Mismatch), "A value is not of the kind the library keeps there."},
    {NotALibrary, "The file is not a library."},
    {NotOpen, "The library is not open."},
    {NoFolder, "The library's folder cannot be found."},
    {HeldElsewhere, "A library is open in one Folvane at a time: close it there to open it here."},
    {NoCreationScript,
     "The program's resources were not found: the script that makes a new library (FolvaneDB.sql) is missing. "
     "Set FOLVANE_RESOURCES to the folder that holds them, or install the program again."},
    {FolderGone, "The library folder is gone: it was moved, renamed or deleted while the library was open. Open it "
                 "again where it is now."},
    {NoLocks, "The library's folder keeps no locks: another Folvane is kept from it only by the name of its holder."},
    {LockUnusable, "The library's lock file is a folder: remove it, then open the library again."},
    {LostLibraryFile,
     "The folder holds a library's files but not its file “Folvane.fvl”: no new library is made over them. Open a "
     "backup, or put the library file back."},
    {BackupFolderMissing, "The folder chosen for the backup cannot be found."},
    {BackupFolderDenied, "The folder chosen for the backup cannot be written: permission is denied."},
    {BackupFolderReadOnly, "The folder chosen for the backup cannot be written: it is read-only."},
    {BackupDiskFull, "The backup cannot be written: the disk is full."},
    {BackupDiskError, "The backup could not be written: the disk reported an error."},
    {BackupUndated, "The backup was made, but the library's settings could not record its date."},
    {BackupUndatedDamaged,
     "The backup was made, but its date could not be recorded: the library's settings file is damaged."},
};

} // namespace

namespace AppLibraryStatus {

// Placeholders such as ^0 are still in the returned text; filling them is left to the caller, as
// details() does.
QString localized(const char* key)
{
    return environmentText(key);
}

QString cause(Code status)
{
    for (const Cause& known : kCauses)
        if (known.code == status)
            return localized(known.text);
    // Reached by Fine, EmptyStatement, the -1 that report() puts in for Fine, and numbers passed
    // through codeOf() that have no row.
    return localized("The library reported an unexpected failure.");
}

QString details(Code status)
{
    // The number goes in after the lookup, so one key serves every code and a translation may
    // place ^0 where its grammar wants it. NotOpen gives "Status code: 1000", without digit
    // grouping.
    return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(localized("Status code: ^0"),
                                                                 {QString::number(numberOf(status))});
}

// The message in what is passed on as it stands, so the caller localizes it first.
ErrorReport report(Code status, const QString& what, const QString& sender)
{
    // A call that failed without a status still reports a failure's code.
    const Code code = status != Fine ? status : codeOf(-1);
    ErrorReport report{numberOf(code), what, sender, cause(code)};
    report.details = details(status);
    return report;
}

} // namespace AppLibraryStatus
