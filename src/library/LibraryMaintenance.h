#pragma once
// LibraryMaintenance: the upkeep of an open library: a backup copy of it in
// a new folder of its own, and the optimisation that rewrites its file.
// AppDatabase's createBackupCopy() and optimize() come here.
//
//   const LibraryMaintenance::Outcome backup = LibraryMaintenance(*library).backupInto(folder);
//
// Runs on the thread of the library's connection. Each call answers
// whether it was done and a status: AppDatabase::kStatusNoFolder a destination that is no
// writable folder (or settings that could not be written),
// AppDatabase::kStatusNotOpen a library without a file, SQLite's code
// otherwise. Nothing is reported from here.

#include "core/FolderItem.h"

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
        qint64 status = 0;                           // for the library's error()
    };

    // Copies the library into a new folder of its own inside destination
    // with SQLite's online backup, and records the backup date in the
    // settings. A copy that fails is removed with its folder.
    Outcome backupInto(const FolderItem& destination);
    // VACUUM; a failure inside a transaction rolls it back.
    Outcome optimise();

private:
    AppDatabase& mLibrary;
};
