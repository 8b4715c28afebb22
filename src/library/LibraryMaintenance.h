#pragma once
// LibraryMaintenance: the upkeep of an open library: a backup copy of it in
// a new folder of its own, and the optimisation that rewrites its file.
// AppDatabase's createBackupCopy() and optimize() come here.
//
//   const LibraryMaintenance::Outcome backup = LibraryMaintenance(*library).backupInto(folder);
//
// Runs on the thread of the library's connection. Each call answers
// whether it was done and a status that names the cause of a failure: a
// backup's own (AppLibraryStatus::Backup..., for the folder chosen for it,
// its disk, and its date that the settings could not record),
// AppLibraryStatus::NotOpen a library without a file, SQLite's code
// otherwise (the library's own file). Nothing is reported from here.

#include "core/FolderItem.h"
#include "library/AppLibraryStatus.h"

#include <QDateTime>
#include <QString>

class AppDatabase;

class LibraryMaintenance {
public:
    explicit LibraryMaintenance(AppDatabase& library) : mLibrary(library) {}

    // The name of a backup folder: "YYYY_MM_DD_hhmmss_NN_name", NN the
    // number in at least two digits; characters that would leave the folder
    // ("/", "\", control characters) in name become "_".
    static QString backupFolderName(const QDateTime& when, int number, const QString& name);

    struct Outcome {
        bool done = false;
        AppLibraryStatus::Code status = AppLibraryStatus::Fine; // for the library's error()
    };

    // Copies the library into a new folder of its own inside destination
    // with SQLite's online backup, and records the backup date in the
    // settings. The folder is named after the library (libraryName()); the
    // copy's own settings carry the library's name, description, icon and
    // last import date. The copy is written in a hidden folder (kTemporaryBackupPrefix),
    // noted in the library's pending notes, flushed, then renamed to its
    // dated name; a copy that fails is removed with its folder.
    [[nodiscard]] Outcome backupInto(const FolderItem& destination);
    // Removes the hidden folder of a backup that never ended (a kill), with
    // the files a backup makes in it; a folder of another name, a link, or
    // one that holds anything else stays. Answers how many files went.
    static qint64 discardUnfinishedBackup(const FolderItem& folder);

    // The name a backup's folder has until it is whole (frozen: a start
    // after a kill looks for it).
    static constexpr QLatin1String kTemporaryBackupPrefix{".fvbackup-"};
    // VACUUM; a failure inside a transaction rolls it back.
    [[nodiscard]] Outcome optimise();

private:
    // The copy's settings file written from the library's; false when it
    // could not be.
    bool pp_settingsForCopy(AppDatabase& copy);

    AppDatabase& mLibrary;
};
