#pragma once
// Disks that fail under a save, for the tests of the program's writers.
//
// ScopedDiskFault: while it lives, the writes (or the syncs) of this process
// into files under one folder fail with an error number, as on a full or
// failing disk: write(2), fdatasync(2) and fsync(2) are interposed for the
// whole test program (a program that uses this gets the interposer linked
// in; without a fault in force each call goes straight to the system's).
// A budget lets the first bytes through, so a file can fill midway.
//
// ScopedBusyFileSystem: while it lives, syncfs(2) of this process waits, as
// on a file system that others keep writing to (a sync of the whole file
// system waits for all of it to be written back): a writer that syncs the
// file system for its own few files waits until the scope ends.
//
// SmallDisk: a real small file system (tmpfs of a given size) mounted on a
// temporary folder, which can be filled to its last byte or made read-only.
// Mounting needs root; skipReason() says why it cannot be had otherwise.

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

class ScopedDiskFault {
public:
    enum class At {
        Write,                                       // write(2) fails, after the budget
        Sync,                                        // fdatasync(2) and fsync(2) fail
    };
    explicit ScopedDiskFault(const QString& folder, int error = ENOSPC, At at = At::Write, qint64 budget = 0);
    ~ScopedDiskFault();
    ScopedDiskFault(const ScopedDiskFault&) = delete;
    ScopedDiskFault& operator=(const ScopedDiskFault&) = delete;

    // How many calls failed: a test shows so that the fault was met.
    int failedCalls() const;
};

class ScopedBusyFileSystem {
public:
    ScopedBusyFileSystem();
    ~ScopedBusyFileSystem();                         // the waiting syncs go on
    ScopedBusyFileSystem(const ScopedBusyFileSystem&) = delete;
    ScopedBusyFileSystem& operator=(const ScopedBusyFileSystem&) = delete;

    // How many syncs of the file system came while it lived.
    int syncs() const;
};

// ScopedLockFault: while it lives, flock(2) of this process on files under
// one folder fails with an error number (ENOLCK: a file system that keeps
// no locks, as NFS without its lock service). Interposed like the writes.
class ScopedLockFault {
public:
    explicit ScopedLockFault(const QString& folder, int error = ENOLCK);
    ~ScopedLockFault();
    ScopedLockFault(const ScopedLockFault&) = delete;
    ScopedLockFault& operator=(const ScopedLockFault&) = delete;

    int failedCalls() const;
};

// The disks a save may meet that refuse it, as the rows of a table: each
// makes its fault on a folder for the life of what make() answers (none:
// this one cannot be had here), and names what the failure must say.
struct RefusingDisk {
    const char* why;
    const char* words;                               // part of the failure's words
    std::function<std::shared_ptr<void>(const QString& folder)> make;
};
// A full disk (every write under the folder fails with ENOSPC) and a
// read-only folder (ScopedUnwritable).
std::vector<RefusingDisk> refusingDisks();

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when mounted; otherwise why not (for GTEST_SKIP).
    QString skipReason() const { return mSkipReason; }
    QString path() const { return mMountPoint.path(); }
    // Fills the disk until not one more byte fits.
    void fill();
    // Makes the whole disk read-only; false when the system refused.
    bool makeReadOnly();

private:
    QTemporaryDir mMountPoint;
    QString mSkipReason;
    bool mMounted = false;
};
