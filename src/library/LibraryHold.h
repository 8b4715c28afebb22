#pragma once
// LibraryHold: a library folder is used by one program at a time. The
// program that opens a library for use (its window's load, an import into
// it, the recovery of copies a killed program left there) holds it first,
// before it reads or mends anything of it, and keeps the hold while it uses
// it. Two guards, each of which refuses another program:
//   the lock   an exclusive lock (flock) on the file ".fvlock" in the
//              library folder;
//   the name   the file names its holder (host, process, the process's
//              start), and the holder refreshes it (its modification time)
//              every kRefreshSeconds while it holds. A taker that finds a
//              live holder named refuses, even where it got the lock: a lock
//              taken through another view of the folder (a FUSE mount, a
//              network share) is no lock the holder sees, and a file system
//              may keep no locks at all (flock fails with ENOLCK). Live: on
//              this host, the process runs and started when the name says;
//              on another host, the file was refreshed within kLiveSeconds.
// The holder makes its lock file anew when it finds it gone or replaced
// (deleted while held), and writes its name into a file a newcomer made
// meanwhile while the newcomer is still to read its own back: at once
// where the system tells (inotify), else at its next refresh; and writes its
// name back over another's written into it. Two programs that take the
// library at one moment where the lock is not shared (no locks kept, or a
// FUSE or network file system) would both find it free: each such taker,
// and a taker that made the lock file (a holder's may just have gone),
// reads its name back a moment later (kNameSettlesMs) and gives way when
// another live holder's name is there.
// A lock file another program is making at that moment (which a view may
// answer as not there) is waited for, then refuses.
//
// The lock file is only ever written through a descriptor of a regular file
// of its own, opened without following a link: a link, or anything but a
// plain file with one name, planted at ".fvlock" is replaced by a file of
// ours (renamed over it, never written through); a folder by that name
// refuses the library in words. No other file is ever truncated.
//
// One process holds a library once: every taker in it shares that hold,
// which goes with the last of them (its name then cleared: the library
// ended cleanly), or with the process (a kill included: the system drops
// the lock, and the name left tells the next holder that the end was not
// clean; the process it names is gone).
//
// Where the folder cannot be written (which opens read-only at best) the
// hold is taken unguarded: nothing is written there. Where the file system
// keeps no locks the name alone guards, said once per folder through the
// error-report service.
//
// The hold also keeps the library folder itself open: folderGone() tells
// whether its path still leads to the folder that was taken (a folder
// renamed, moved or deleted while held no longer does, and a folder made
// anew at the old path is another folder).
//
// Threads: any; take() may wait on the disk (not on the interface thread).
// A thread of the process's own refreshes the names while holds live.

#include "core/FolderItem.h"

#include <QLatin1String>
#include <QString>
#include <memory>

class LibraryHold {
public:
    static constexpr QLatin1String kLockFileName{".fvlock"};
    // How often a holder refreshes its name, and how long a name of another
    // host counts as live after its last refresh.
    static constexpr int kRefreshSeconds = 15;
    static constexpr int kLiveSeconds = 60;

    // Who holds a library (or a note's lock) as far as its lock file says.
    // Format (frozen, lines of UTF-8): the host, the process id, the
    // process's start ("<boot id>/<clock ticks since boot>"). A file of an
    // earlier version names host and process only; an empty one nobody.
    struct Holder {
        QString host;
        qint64 process = 0;
        QString started;
        // The lock file was no file (a folder by its name): nobody is named.
        bool unusable = false;

        // Whether the file names a holder with its start (only such a name
        // can be told live).
        bool named() const { return !host.isEmpty() && process > 0 && !started.isEmpty(); }
        bool isThisProcess() const;
        // Whether the holder named is alive (above); refreshedSecondsAgo
        // counts for another host only.
        bool isAlive(qint64 refreshedSecondsAgo) const;

        static Holder thisProcess();
        static QString thisHost();
        // The name in the file fd (none for an empty file or a read that fails).
        static Holder readFrom(int fd);
        // Writes this process's name over what the file fd holds; false when
        // it could not be written whole.
        static bool writeThisProcess(int fd);
        // Whether the holder named in fd is alive, as far as its file says.
        static bool aliveIn(int fd);
    };
    using Ref = std::shared_ptr<const LibraryHold>;

    // This process's hold of the library in folder: taken now, or the one it
    // already has. None when another program holds it (holder, when given,
    // then says who), when its lock file is unusable (holder.unusable), or
    // folder is no folder.
    static Ref take(const FolderItem& folder, Holder* holder = nullptr);
    // This process's hold of the library in folder when it has one (nothing
    // is taken); none otherwise.
    static Ref held(const FolderItem& folder);
    // Why take() refused the library in folder, in words: "The library in
    // “<folder>” is open in another Folvane (process <n> on “<host>”)."
    // (without the process or the host when the file names none), or that
    // its lock file is no file.
    static QString refusal(const FolderItem& folder, const Holder& holder);
    static QString heldElsewhere(const FolderItem& folder, const Holder& holder);

    ~LibraryHold();
    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;

    FolderItem folder() const { return mFolder; }
    // False when no lock file could be had here (see above).
    bool guarded() const;
    // False when the lock file is there but the file system keeps no locks:
    // the name alone guards the library.
    bool locked() const { return mLocked; }
    // Whether the hold was taken after an end that was not clean: the lock
    // file named a holder that is gone (killed, or a crash). False for a
    // library ended cleanly or never held before, and where nothing can be
    // known (no lock file could be had).
    bool followsUncleanEnd() const { return mUncleanBefore; }
    // Whether folder() no longer leads to the folder taken (renamed, moved or
    // deleted while held, or another made at its path). Asks the disk.
    bool folderGone() const;

private:
    friend struct LibraryHoldKeeper;
    LibraryHold(const FolderItem& folder, const QString& key) : mFolder(folder), mKey(key) {}
    // What a take found in the folder.
    struct Taken {
        int folderFd = -1;
        int fd = -1;
        bool locked = false;
        bool uncleanBefore = false;
    };
    // Takes the lock file of the folder held open in taken: false when
    // another program holds it (found says who) or it is unusable; true with
    // the file, or unguarded (no file). lockError: flock's failure other
    // than "held".
    static bool pp_lock(Taken& taken, Holder& found, int& lockError);
    static void pp_removeLeftLockFiles(int folderFd);

    FolderItem mFolder;
    QString mKey;                                    // the folder's canonical path
    // Under the holds' lock (the keeper replaces the file when it is gone):
    int mFolderFd = -1;                              // the library folder, held open
    int mFd = -1;                                    // the lock file; -1 unguarded
    bool mLocked = false;                            // flock held on mFd
    bool mUncleanBefore = false;
    int mWatch = -1;                                 // the folder's inotify watch
    int mFileWatch = -1;                             // the lock file's
};
