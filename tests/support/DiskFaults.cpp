/*
 * Defines write, fdatasync, fsync, flock and syncfs in the test program itself, so that calls
 * bound to those names arrive here before the C library. The scope objects fill in one of three
 * process-wide states (disk fault, lock fault, busy file system); an interposed call consults its
 * state, then fails, waits or goes on to the real function. Because each state exists once, two
 * scopes of one kind must not overlap: the second would replace the first's settings, and the end
 * of either would end the effect for both. SmallDisk works differently, by really mounting a
 * tmpfs.
 */
#include "support/DiskFaults.h"

#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The fault in force (one at a time); read by every interposed call.
struct Fault {
    // Tested before the mutex is taken, so a write with no fault in force costs one atomic load.
    std::atomic<bool> armed{false};
    std::mutex mutex;                                // guards the fields below while armed
    QByteArray folder;                               // with a trailing "/"
    int error = ENOSPC;
    ScopedDiskFault::At at = ScopedDiskFault::At::Write;
    qint64 budget = 0;                               // bytes still let through
    std::atomic<int> failed{0};
};

Fault& fault()
{
    // Built on first use, so a write made by another file's static initialiser already finds it
    // constructed.
    static Fault shared;
    return shared;
}

template <class Call>
Call realCall(const char* name)
{
    // RTLD_NEXT looks past this program's own definition to the next one; calling the plain name
    // here would recurse without end.
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// Whether fd is a file under the fault's folder (an unnamed temporary file
// reads as "<folder>/#<inode> (deleted)").
bool isUnder(int fd, const QByteArray& folder)
{
    // The link holds the path as the kernel resolved it, so the folder must be given without
    // symbolic links to match. The folder's trailing "/" keeps /tmp/a from matching /tmp/ab.
    // readlink adds no terminating null, hence the explicit length.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 && QByteArray(target, int(length)).startsWith(folder);
}

// How many of count bytes the write of fd may put down; -1: it fails.
ssize_t allowed(int fd, size_t count)
{
    Fault& f = fault();
    if (!f.armed.load(std::memory_order_acquire))
        return ssize_t(count);
    // readlink may set errno in isUnder, and a write that is let through must not appear to have
    // changed it.
    const int saved = errno;
    std::lock_guard lock(f.mutex);
    const bool under = f.at == ScopedDiskFault::At::Write && isUnder(fd, f.folder);
    errno = saved;
    if (!under || count == 0)
        return ssize_t(count);
    // With a budget of 10, a write of 16 bytes is cut to 10, a short write that is not counted as
    // failed; the caller's retry with the other 6 finds the budget at 0 and fails.
    if (f.budget > 0) {
        const qint64 taken = std::min<qint64>(f.budget, qint64(count));
        f.budget -= taken;
        return ssize_t(taken);
    }
    f.failed.fetch_add(1);
    errno = f.error;
    return -1;
}

bool syncFails(int fd)
{
    // A fault set for writes leaves syncs alone, and the budget plays no part here.
    Fault& f = fault();
    if (!f.armed.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(f.mutex);
    if (f.at != ScopedDiskFault::At::Sync || !isUnder(fd, f.folder))
        return false;
    f.failed.fetch_add(1);
    errno = f.error;
    return true;
}

// The busy file system in force: syncfs waits while it is.
struct Busy {
    std::mutex mutex;
    std::condition_variable ended;
    bool busy = false;                               // guarded by mutex
    std::atomic<int> syncs{0};
};

Busy& busy()
{
    static Busy shared;
    return shared;
}

// The lock fault in force (one at a time).
struct LockFault {
    std::atomic<bool> armed{false};
    std::mutex mutex;                                // guards the fields below while armed
    QByteArray folder;                               // with a trailing "/"
    int error = ENOLCK;
    std::atomic<int> failed{0};
};

LockFault& lockFault()
{
    static LockFault shared;
    return shared;
}

} // namespace

extern "C" int syncfs(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = realCall<Sync>("syncfs");
    Busy& b = busy();
    {
        // The lock is dropped before the real call, so a slow sync cannot block the start or end
        // of a scope.
        std::unique_lock lock(b.mutex);
        if (b.busy) {
            // Counted before the wait, so a test can see through syncs() that a sync has arrived
            // while it is still held.
            b.syncs.fetch_add(1);
            b.ended.wait(lock, [&b] { return !b.busy; });
        }
    }
    return real(fd);
}

ScopedBusyFileSystem::ScopedBusyFileSystem()
{
    Busy& b = busy();
    std::lock_guard lock(b.mutex);
    b.busy = true;
    b.syncs = 0;
}

ScopedBusyFileSystem::~ScopedBusyFileSystem()
{
    Busy& b = busy();
    {
        std::lock_guard lock(b.mutex);
        b.busy = false;
    }
    // Wakes every waiting sync, not just one; each checks busy again under the mutex before going
    // on.
    b.ended.notify_all();
}

int ScopedBusyFileSystem::syncs() const
{
    return busy().syncs.load();
}

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock real = realCall<Flock>("flock");
    LockFault& f = lockFault();
    // The operation is not looked at: while armed, unlocking a file under the folder fails like
    // locking it.
    if (f.armed.load(std::memory_order_acquire)) {
        const int saved = errno;
        std::lock_guard lock(f.mutex);
        if (isUnder(fd, f.folder)) {
            f.failed.fetch_add(1);
            errno = f.error;
            return -1;
        }
        errno = saved;
    }
    return real(fd, operation);
}

extern "C" ssize_t write(int fd, const void* data, size_t count)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = realCall<Write>("write");
    const ssize_t let = allowed(fd, count);
    // On refusal errno was already set by allowed(); otherwise the real call gets the possibly
    // shortened count.
    return let < 0 ? -1 : real(fd, data, size_t(let));
}

extern "C" int fdatasync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = realCall<Sync>("fdatasync");
    return syncFails(fd) ? -1 : real(fd);
}

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = realCall<Sync>("fsync");
    return syncFails(fd) ? -1 : real(fd);
}

ScopedDiskFault::ScopedDiskFault(const QString& folder, int error, At at, qint64 budget)
{
    Fault& f = fault();
    std::lock_guard lock(f.mutex);
    f.folder = QFile::encodeName(folder);
    if (!f.folder.endsWith('/'))
        f.folder += '/';
    f.error = error;
    f.at = at;
    f.budget = budget;
    f.failed = 0;
    // Armed last and under the mutex, so a call that sees the flag waits until all the fields
    // belong to this fault.
    f.armed.store(true, std::memory_order_release);
}

ScopedDiskFault::~ScopedDiskFault()
{
    // Only the flag is lowered; folder and count stay until the next scope overwrites them.
    fault().armed.store(false, std::memory_order_release);
}

int ScopedDiskFault::failedCalls() const
{
    return fault().failed.load();
}

ScopedLockFault::ScopedLockFault(const QString& folder, int error)
{
    LockFault& f = lockFault();
    std::lock_guard lock(f.mutex);
    f.folder = QFile::encodeName(folder);
    if (!f.folder.endsWith('/'))
        f.folder += '/';
    f.error = error;
    f.failed = 0;
    f.armed.store(true, std::memory_order_release);
}

ScopedLockFault::~ScopedLockFault()
{
    lockFault().armed.store(false, std::memory_order_release);
}

int ScopedLockFault::failedCalls() const
{
    return lockFault().failed.load();
}

std::vector<RefusingDisk> refusingDisks()
{
    return {
        {"a full disk", "The disk is full",
         [](const QString& folder) -> std::shared_ptr<void> { return std::make_shared<ScopedDiskFault>(folder); }},
        {"a read-only folder", "read-only",
         [](const QString& folder) -> std::shared_ptr<void> {
             auto unwritable = std::make_shared<ScopedUnwritable>(folder);
             // The shared_ptr<void> still destroys a ScopedUnwritable, so dropping it ends the
             // fault. Null tells the caller that this row cannot be had here.
             return unwritable->works() ? unwritable : nullptr;
         }},
    };
}

SmallDisk::SmallDisk(qint64 bytes)
{
    if (::geteuid() != 0) {
        mSkipReason = QStringLiteral("mounting a small disk needs root");
        return;
    }
    // tmpfs takes the size in bytes: the default of 256 * 1024 gives "size=262144".
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        mSkipReason = QStringLiteral("no tmpfs could be mounted: %1").arg(qt_error_string(errno));
        return;
    }
    mMounted = true;
}

SmallDisk::~SmallDisk()
{
    // Detaching succeeds even while files on the disk are still open. It comes before mMountPoint
    // is destroyed, which then removes the bare folder.
    if (mMounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

// To be called only when skipReason() is empty, since the loops end when a write takes no more
// bytes. O_APPEND lets a second call carry on at the filler's end.
void SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(path() + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last page may still take a few bytes.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

bool SmallDisk::makeReadOnly()
{
    // A remount replaces the flags, so the first mount's are repeated. The kernel refuses it while
    // a file on the disk is open for writing.
    return mMounted
        && ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                   nullptr) == 0;
}
