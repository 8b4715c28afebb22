#pragma once
// LibraryHold: a library folder is used by one program at a time. The
// program that opens a library for use (its window's load, an import into
// it, the recovery of copies a killed program left there) holds it first,
// before it reads or mends anything of it, and keeps the hold while it uses
// it: an exclusive lock (flock) on the file ".fvlock" in the library folder,
// which names its holder (host and process) for a program that finds the
// lock taken. Another settings folder, another user or another computer
// over a shared folder meets the same lock.
//
// One process holds a library once: every taker in it shares that hold,
// which goes with the last of them, and with the process (a kill included:
// the system drops the lock), so a dead holder never keeps a library.
// The lock file stays in the folder; only the lock on it says who holds.
//
// Where no lock can be had (a folder that cannot be written, which opens
// read-only at best, or a file system that keeps no locks) the hold is
// taken unguarded: this program goes on as it would alone.
//
// Threads: any; take() may wait on the disk (not on the interface thread).

#include "core/FolderItem.h"

#include <QLatin1String>
#include <QString>
#include <memory>

class LibraryHold {
public:
    static constexpr QLatin1String kLockFileName{".fvlock"};

    // Who holds a library in another program, as far as its lock file says:
    // empty and 0 when it says nothing (a holder that has just taken it).
    struct Holder {
        QString host;
        qint64 process = 0;
    };
    using Ref = std::shared_ptr<const LibraryHold>;

    // This process's hold of the library in folder: taken now, or the one it
    // already has. None when another program holds it (holder, when given,
    // then says who) or folder is no folder.
    static Ref take(const FolderItem& folder, Holder* holder = nullptr);
    // "The library in “<folder>” is open in another Folvane (process <n> on
    // “<host>”)."; without the process or the host, without those words.
    static QString heldElsewhere(const FolderItem& folder, const Holder& holder);

    ~LibraryHold();
    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;

    FolderItem folder() const { return mFolder; }
    // False when no lock could be had here (see above).
    bool guarded() const { return mFd >= 0; }

private:
    LibraryHold(const FolderItem& folder, const QString& key, int fd) : mFolder(folder), mKey(key), mFd(fd) {}

    FolderItem mFolder;
    QString mKey;                                    // the folder's canonical path
    int mFd = -1;                                    // the locked file; -1 unguarded
};
