#include "library/LibraryHold.h"

#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "library/AppLibraryStatus.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace {

// The library's database file (AppDatabase's name, frozen): a folder that
// no longer holds it is no library to keep a lock file in.
constexpr char kLibraryFileName[] = "Folvane.fvl";

QByteArray lockName()
{
    return QByteArray(LibraryHold::kLockFileName.data(), LibraryHold::kLockFileName.size());
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray readSmallFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

const QString& bootId()
{
    static const QString id = QString::fromLatin1(readSmallFile("/proc/sys/kernel/random/boot_id").trimmed());
    return id;
}

// When process started, in clock ticks since the boot (field 22 of its
// "stat"); empty when it is not there to be read.
QString processStartTicks(qint64 process)
{
    const QByteArray stat = readSmallFile(QByteArray("/proc/" + QByteArray::number(process) + "/stat").constData());
    // The command's name, in parentheses, may hold blanks and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    constexpr int kStartAfterName = 22 - 3;          // fields 1 and 2 are the id and the name
    return fields.size() > kStartAfterName ? QString::fromLatin1(fields.at(kStartAfterName)) : QString();
}

QString startOf(qint64 process)
{
    const QString ticks = processStartTicks(process);
    return ticks.isEmpty() || bootId().isEmpty() ? QString() : bootId() + u'/' + ticks;
}

QByteArray nameBytes(const LibraryHold::Holder& holder)
{
    return holder.host.toUtf8() + '\n' + QByteArray::number(holder.process) + '\n' + holder.started.toUtf8() + '\n';
}

QString words(const char* text, const QStringList& values)
{
    return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(AppLibraryStatus::localized(text), values);
}

// How long a taker waits before it reads its name back (see pp_lock): well
// past the moment a holder's keeper takes to write its own back.
constexpr int kNameSettlesMs = 200;

// Whether the file system of fd may give its locks to one view of a folder
// only (a FUSE mount, a network share): a lock taken there is no proof that
// no other program holds the library.
bool keepsLocksOfItsOwn(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x65735546UL:                               // FUSE (sshfs, bindfs, ...)
    case 0x6969UL:                                   // NFS
    case 0x517BUL:                                   // SMB
    case 0xFF534D42UL:                               // CIFS
    case 0xFE534D42UL:                               // SMB2
    case 0x01021997UL:                               // 9P
    case 0x00C36400UL:                               // Ceph
    case 0x5346414FUL:                               // AFS
        return true;
    default:
        return false;
    }
}

// Milliseconds from t to now (by the wall clock, as file times are).
qint64 msecondsSince(const timespec& t)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (qint64(now.tv_sec) - qint64(t.tv_sec)) * 1000 + (qint64(now.tv_nsec) - qint64(t.tv_nsec)) / 1'000'000;
}

// A lock file of our own, with this process's name, put at ".fvlock" in the
// folder dirfd: renamed over what is there (replace), or linked where
// nothing is (never over a file another program made meanwhile). locked
// tells whether flock was had on it. -1 when it could not be made.
int madeLockFile(int dirfd, bool replace, bool* locked)
{
    const QByteArray temporary =
        lockName() + '-' + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const int fd = ::openat(dirfd, temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // The name only helps (a full disk may refuse it): the file is put in
    // place for its lock all the same.
    LibraryHold::Holder::writeThisProcess(fd);
    *locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool placed = replace ? ::renameat(dirfd, temporary.constData(), dirfd, lockName().constData()) == 0
                                : ::linkat(dirfd, temporary.constData(), dirfd, lockName().constData(), 0) == 0;
    if (!replace || !placed)
        ::unlinkat(dirfd, temporary.constData(), 0);
    if (!placed) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// ---- Names

QString LibraryHold::Holder::thisHost()
{
    return QSysInfo::machineHostName();
}

LibraryHold::Holder LibraryHold::Holder::thisProcess()
{
    static const Holder self{thisHost(), qint64(::getpid()), startOf(qint64(::getpid())), false};
    // A child made by fork() is another process.
    if (self.process == qint64(::getpid()))
        return self;
    return Holder{thisHost(), qint64(::getpid()), startOf(qint64(::getpid())), false};
}

bool LibraryHold::Holder::isThisProcess() const
{
    const Holder self = thisProcess();
    return named() && process == self.process && started == self.started && host == self.host;
}

bool LibraryHold::Holder::isAlive(qint64 refreshedSecondsAgo) const
{
    if (!named())
        return false;
    if (host != thisHost())
        return refreshedSecondsAgo >= -kLiveSeconds && refreshedSecondsAgo <= kLiveSeconds;
    if (started.section(u'/', 0, 0) != bootId())
        return false;                                // named before this host's last start
    const QString now = startOf(process);
    if (!now.isEmpty())
        return now == started;
    // A process this one may not look at (a hidden /proc) is taken as live
    // while it is there at all.
    return ::kill(pid_t(process), 0) == 0 || errno == EPERM;
}

LibraryHold::Holder LibraryHold::Holder::readFrom(int fd)
{
    char text[512] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const QStringList lines = QString::fromUtf8(text, n > 0 ? int(n) : 0).split(u'\n');
    Holder holder;
    holder.host = lines.value(0).trimmed();
    holder.process = lines.value(1).trimmed().toLongLong();
    holder.started = lines.value(2).trimmed();
    return holder;
}

bool LibraryHold::Holder::writeThisProcess(int fd)
{
    const QByteArray text = nameBytes(thisProcess());
    // Written over the old name, then cut to its length: a reader meanwhile
    // never finds the file empty.
    return ::pwrite(fd, text.constData(), size_t(text.size()), 0) == ssize_t(text.size())
        && ::ftruncate(fd, off_t(text.size())) == 0;
}

bool LibraryHold::Holder::aliveIn(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    return readFrom(fd).isAlive(qint64(std::time(nullptr)) - qint64(info.st_mtim.tv_sec));
}

// ---- The holds of this process and their keeper

// The holds by canonical folder. A hold whose last user has let it go but
// whose destructor has not run yet still owns its lock: a take()
// meanwhile carries it over rather than meet it as another program's.
// Made once and never destroyed: its thread may outlive the program's
// static objects at exit.
struct LibraryHoldKeeper {
    struct Held {
        std::weak_ptr<const LibraryHold> hold;
        LibraryHold* raw = nullptr;
    };
    std::mutex mutex;
    QHash<QString, Held> holds;                      // guarded by mutex
    QHash<QString, bool> toldNoLocks;                // the folders said to keep no locks
    int notify = -1;                                 // inotify: the holds' folders
    int wake = -1;                                   // eventfd: a hold added
    bool running = false;

    static LibraryHoldKeeper& shared()
    {
        static auto* keeper = new LibraryHoldKeeper;
        return *keeper;
    }

    LibraryHoldKeeper()
    {
        notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }

    // Under mutex.
    void watch(LibraryHold& hold)
    {
        if (notify < 0 || hold.mFolderFd < 0 || hold.mWatch >= 0)
            return;
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(hold.mFolderFd);
        hold.mWatch = ::inotify_add_watch(notify, path.constData(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE);
        watchFile(hold);
        if (!running && wake >= 0) {
            running = true;
            std::thread([this] { run(); }).detach();
        }
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(wake, &one, sizeof one);
    }

    // Under mutex: the lock file itself is watched too, so that a name
    // written over the holder's (another program's, through a view whose
    // locks are not these) is known at once.
    void watchFile(LibraryHold& hold)
    {
        if (notify < 0 || hold.mFd < 0)
            return;
        if (hold.mFileWatch >= 0)
            ::inotify_rm_watch(notify, hold.mFileWatch);
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(hold.mFd);
        hold.mFileWatch = ::inotify_add_watch(notify, path.constData(), IN_MODIFY);
    }

    // Under mutex: forgets hold's watch unless another hold shares it (one
    // folder reached by two paths has one watch).
    void unwatch(LibraryHold& hold)
    {
        if (hold.mFileWatch >= 0)
            ::inotify_rm_watch(notify, std::exchange(hold.mFileWatch, -1));
        if (hold.mWatch < 0)
            return;
        bool shared = false;
        for (const Held& held : std::as_const(holds))
            shared = shared || (held.raw != &hold && held.raw->mWatch == hold.mWatch);
        if (!shared)
            ::inotify_rm_watch(notify, hold.mWatch);
        hold.mWatch = -1;
    }

    void run()
    {
        for (;;) {
            pollfd waits[2] = {{notify, POLLIN, 0}, {wake, POLLIN, 0}};
            ::poll(waits, 2, LibraryHold::kRefreshSeconds * 1000 / 3);
            char drained[4096];
            bool changed = false;
            while (::read(notify, drained, sizeof drained) > 0)
                changed = true;
            // A change in a folder (a lock file deleted) may be one of many
            // (the whole folder being deleted): looked at a moment later.
            if (changed)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            quint64 count = 0;
            [[maybe_unused]] const ssize_t woken = ::read(wake, &count, sizeof count);
            std::lock_guard lock(mutex);
            if (holds.isEmpty()) {
                running = false;
                return;
            }
            for (const Held& held : std::as_const(holds))
                keep(*held.raw);
        }
    }

    // Under mutex: the lock file of hold is its own and refreshed, or made anew.
    static void keep(LibraryHold& hold)
    {
        if (hold.mFd < 0 || hold.mFolderFd < 0)
            return;
        struct stat mine {};
        struct stat there {};
        const bool present = ::fstatat(hold.mFolderFd, lockName().constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (::fstat(hold.mFd, &mine) == 0 && present && sameFile(mine, there)) {
            // The file names its holder: a name written over it (a program
            // that came through another view at the same moment) is written
            // over again, so that the newcomer, reading it back, gives way.
            if (!LibraryHold::Holder::readFrom(hold.mFd).isThisProcess()) {
                LibraryHold::Holder::writeThisProcess(hold.mFd);
                return;
            }
            // By the file's own time, as another host reads it: one set back
            // (or ahead) by anyone is refreshed too.
            const qint64 age = qint64(std::time(nullptr)) - qint64(mine.st_mtim.tv_sec);
            if (age >= LibraryHold::kRefreshSeconds || age < 0)
                ::futimens(hold.mFd, nullptr);
            return;
        }
        // A folder whose library file went too is being emptied (deleted
        // whole): nothing is put back in it.
        struct stat database {};
        if (::fstatat(hold.mFolderFd, kLibraryFileName, &database, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (present && S_ISREG(there.st_mode)) {
            // Another file at its name: one another program made once ours
            // went. A name this moment old is of a newcomer still to read it
            // back: this holder's is written over it, and the newcomer gives
            // way (this holder's own file is made at a later round). An older
            // one is of a program that holds the library now: left, so that
            // the two never take the name from each other by turns.
            const int other = ::openat(hold.mFolderFd, lockName().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            const bool theirs = other >= 0 && LibraryHold::Holder::aliveIn(other)
                                && !LibraryHold::Holder::readFrom(other).isThisProcess();
            // A time ahead of the clock is no newcomer's: the clock was set
            // back since (or another host's runs ahead) and the name may be
            // of a program that has held the library for long; only a
            // moment either side counts.
            struct stat otherInfo {};
            const auto justMade = [](const timespec& made) {
                const qint64 since = msecondsSince(made);
                return since > -kNameSettlesMs && since < kNameSettlesMs;
            };
            if (theirs && ::fstat(other, &otherInfo) == 0 && justMade(otherInfo.st_mtim)) {
                // Written only through a plain file of one name, never a link.
                const int writer = ::openat(hold.mFolderFd, lockName().constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                struct stat written {};
                if (writer >= 0 && ::fstat(writer, &written) == 0 && S_ISREG(written.st_mode) && written.st_nlink == 1
                    && sameFile(written, otherInfo))
                    LibraryHold::Holder::writeThisProcess(writer);
                if (writer >= 0)
                    ::close(writer);
            }
            if (other >= 0)
                ::close(other);
            if (theirs)
                return;
        }
        bool locked = false;
        const int fresh = madeLockFile(hold.mFolderFd, present, &locked);
        if (fresh < 0)
            return;                                  // tried again at the next round
        ::close(hold.mFd);
        hold.mFd = fresh;
        hold.mLocked = locked;
        shared().watchFile(hold);
    }

    // Under mutex: the live hold of the folder folderFd is open on, if any.
    LibraryHold::Ref holdOfFolder(int folderFd) const
    {
        struct stat wanted {};
        if (::fstat(folderFd, &wanted) != 0)
            return nullptr;
        for (const Held& held : std::as_const(holds)) {
            struct stat there {};
            if (held.raw->mFolderFd >= 0 && ::fstat(held.raw->mFolderFd, &there) == 0 && sameFile(wanted, there))
                if (LibraryHold::Ref live = held.hold.lock())
                    return live;
        }
        return nullptr;
    }

    // Says once per folder that it keeps no locks.
    void tellNoLocks(const FolderItem& folder, const QString& key, int error)
    {
        {
            std::lock_guard lock(mutex);
            if (std::exchange(toldNoLocks[key], true))
                return;
        }
        reportError({AppLibraryStatus::numberOf(AppLibraryStatus::NoLocks),
                     words("The library folder “^0” keeps no locks: another Folvane is kept from the library by the "
                           "name of its holder in the file “^1” alone.",
                           {folder.path(), QString(LibraryHold::kLockFileName)}),
                     QStringLiteral("LibraryHold"), QString::fromLocal8Bit(std::strerror(error)) + u'.',
                     AppLibraryStatus::details(AppLibraryStatus::NoLocks)});
    }
};

// ---- Holds

// A hold's lock is released by closing its file, here, its name cleared
// first (the library ended cleanly): the registry's lock is taken first, so
// a take() in this process never meets a lock that is on its way out.
LibraryHold::~LibraryHold()
{
    LibraryHoldKeeper& keeper = LibraryHoldKeeper::shared();
    std::lock_guard lock(keeper.mutex);
    const auto it = keeper.holds.find(mKey);
    if (it != keeper.holds.end() && it->raw == this)
        keeper.holds.erase(it);
    keeper.unwatch(*this);
    if (mFd >= 0) {
        [[maybe_unused]] const int cleared = ::ftruncate(mFd, 0);
        ::close(mFd);
    }
    if (mFolderFd >= 0)
        ::close(mFolderFd);
}

bool LibraryHold::guarded() const
{
    std::lock_guard lock(LibraryHoldKeeper::shared().mutex);
    return mFd >= 0;
}

bool LibraryHold::folderGone() const
{
    if (mFolderFd < 0)
        return !mFolder.isFolder();
    struct stat held {};
    struct stat there {};
    return ::fstat(mFolderFd, &held) != 0 || ::stat(QFile::encodeName(mFolder.path()).constData(), &there) != 0
        || !S_ISDIR(there.st_mode) || !sameFile(held, there);
}

LibraryHold::Ref LibraryHold::take(const FolderItem& folder, Holder* holder)
{
    if (folder.isNull() || !folder.isFolder())
        return nullptr;
    const QString key = QFileInfo(folder.path()).canonicalFilePath();
    if (key.isEmpty())
        return nullptr;
    LibraryHoldKeeper& keeper = LibraryHoldKeeper::shared();
    int lockError = 0;
    Ref hold;
    {
        std::lock_guard lock(keeper.mutex);
        LibraryHold* made = nullptr;
        if (const auto it = keeper.holds.find(key); it != keeper.holds.end()) {
            if (Ref held = it->hold.lock())
                return held;
            // Carried over from the dying hold.
            LibraryHold& dying = *it->raw;
            keeper.unwatch(dying);
            made = new LibraryHold(folder, key);
            made->mFolderFd = std::exchange(dying.mFolderFd, -1);
            made->mFd = std::exchange(dying.mFd, -1);
            made->mLocked = dying.mLocked;
            made->mUncleanBefore = dying.mUncleanBefore;
        } else {
            Taken taken;
            taken.folderFd = ::open(QFile::encodeName(key).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            Holder found;
            if (taken.folderFd >= 0 && !pp_lock(taken, found, lockError)) {
                // This process holds the folder already, through another
                // path (a bind mount, the name it had before a move): that
                // hold is this one.
                const Ref same = found.isThisProcess() ? keeper.holdOfFolder(taken.folderFd) : nullptr;
                ::close(taken.folderFd);
                if (same)
                    return same;
                if (holder)
                    *holder = found;
                return nullptr;
            }
            if (taken.fd >= 0)
                pp_removeLeftLockFiles(taken.folderFd);
            made = new LibraryHold(folder, key);
            made->mFolderFd = taken.folderFd;
            made->mFd = taken.fd;
            made->mLocked = taken.locked;
            made->mUncleanBefore = taken.uncleanBefore;
        }
        hold = Ref(made);
        keeper.holds.insert(key, {hold, made});
        keeper.watch(*made);
    }
    // Said outside the registry's lock: an alert may run the event loop.
    if (lockError != 0)
        keeper.tellNoLocks(folder, key, lockError);
    return hold;
}

void LibraryHold::pp_removeLeftLockFiles(int folderFd)
{
    // Lock files being made anew (".fvlock-<n>") belong to the holder that
    // makes them: held here now, any such file is one a kill left.
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    const QByteArray prefix = lockName() + '-';
    QList<QByteArray> left;
    while (const dirent* entry = ::readdir(folder)) {
        if (QByteArray(entry->d_name).startsWith(prefix))
            left.append(QByteArray(entry->d_name));
    }
    ::closedir(folder);
    for (const QByteArray& name : std::as_const(left))
        ::unlinkat(folderFd, name.constData(), 0);
}

LibraryHold::Ref LibraryHold::held(const FolderItem& folder)
{
    if (folder.isNull())
        return nullptr;
    const QString key = QFileInfo(folder.path()).canonicalFilePath();
    LibraryHoldKeeper& keeper = LibraryHoldKeeper::shared();
    std::lock_guard lock(keeper.mutex);
    const auto it = keeper.holds.constFind(key);
    return it == keeper.holds.constEnd() ? nullptr : it->hold.lock();
}

bool LibraryHold::pp_lock(Taken& taken, Holder& found, int& lockError)
{
    const QByteArray name = lockName();
    // A few rounds: another program may replace the file between its
    // opening and its lock here, or be letting it go, or be making it (a
    // view may then answer that it is not there, for a moment).
    constexpr int kRounds = 20;
    bool beingMade = false;
    for (int round = 0; round < kRounds; ++round) {
        // No lock file yet: a holder's may just have been deleted, and it is
        // making its own anew at this moment.
        struct stat existing {};
        const bool made = ::fstatat(taken.folderFd, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        int fd = ::openat(taken.folderFd, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        int error = fd < 0 ? errno : 0;
        // Made by another program at this very moment (a view may tell so
        // as ENOENT or EEXIST, where the file can be made): asked again in
        // a moment.
        beingMade = error == ENOENT || error == EEXIST || error == EINTR || error == ESTALE;
        if (beingMade) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (error == ENXIO)
            error = ELOOP;                           // a socket by its name: replaced as a link is
        const bool writable = fd >= 0 || error == ELOOP;
        if (fd < 0 && (error == EACCES || error == EROFS || error == EPERM)) {
            fd = ::openat(taken.folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            error = fd < 0 ? errno : 0;
        }
        if (error == EISDIR) {
            found.unusable = true;                   // a folder has its name
            return false;
        }
        struct stat info {};
        const bool plain = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
        if (fd >= 0 && S_ISDIR(info.st_mode)) {
            ::close(fd);
            found.unusable = true;
            return false;
        }
        if (!plain && (fd >= 0 || error == ELOOP)) {
            // A link, or no plain file of one name: never written through.
            // One whose name is of a live holder (a lock file being made
            // anew by its holder has two names a moment) refuses.
            if (fd >= 0 && S_ISREG(info.st_mode) && Holder::aliveIn(fd) && !Holder::readFrom(fd).isThisProcess()) {
                found = Holder::readFrom(fd);
                ::close(fd);
                return false;
            }
            if (fd >= 0)
                ::close(fd);
            bool locked = false;
            fd = writable ? madeLockFile(taken.folderFd, true, &locked) : -1;
            if (fd < 0)
                return true;                         // unguarded: nothing of ours could be put there
            if (!locked)
                lockError = ENOLCK;
            taken.fd = fd;
            taken.locked = locked;
            return true;
        }
        if (fd < 0)
            return true;                             // no lock file can be had: unguarded
        bool locked = false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            locked = true;
        } else if (errno == EWOULDBLOCK) {
            found = Holder::readFrom(fd);
            ::close(fd);
            // A holder that names nobody is letting the library go (its name
            // cleared) or has just taken it: asked again in a moment.
            if (found.host.isEmpty() && round + 1 < kRounds) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            return false;
        } else {
            lockError = errno;                       // no locks kept here: the name alone guards
        }
        // Still the file at its name once locked: one replaced meanwhile is
        // taken again.
        struct stat there {};
        if (::fstatat(taken.folderFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(info, there)) {
            ::close(fd);
            continue;
        }
        const Holder before = Holder::readFrom(fd);
        if (!before.isThisProcess() && Holder::aliveIn(fd)) {
            found = before;                          // held through another view, or where no lock is kept
            ::close(fd);
            return false;
        }
        // A name left (of a holder now gone) is an end that was not clean;
        // an empty file, a library ended cleanly or never held.
        taken.uncleanBefore = !before.host.isEmpty() && !before.isThisProcess();
        if (writable && Holder::writeThisProcess(fd) && (!locked || made || keepsLocksOfItsOwn(fd))) {
            // Where the lock may not be the other programs' lock too, two
            // that take the library at one moment both find it free: each
            // reads its name back a moment later, and the one whose name is
            // gone (written over, by a newcomer or by a holder keeping its
            // own) gives way. So too where this taker made the file: a
            // holder whose file was deleted puts its own back over it.
            std::this_thread::sleep_for(std::chrono::milliseconds(kNameSettlesMs));
            // Read through a new opening: a view may keep what this one
            // wrote cached for the descriptor that wrote it.
            const int again = ::openat(taken.folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            const Holder after = Holder::readFrom(again >= 0 ? again : fd);
            const bool theirs = !after.isThisProcess() && Holder::aliveIn(again >= 0 ? again : fd);
            if (again >= 0)
                ::close(again);
            if (theirs) {
                found = after;
                ::close(fd);
                return false;
            }
        }
        taken.fd = fd;
        taken.locked = locked;
        return true;
    }
    // Still being made by another program: it holds the library.
    return !beingMade;                               // else replaced again and again: unguarded
}

QString LibraryHold::refusal(const FolderItem& folder, const Holder& holder)
{
    if (holder.unusable)
        return words("The library in “^0” cannot be opened: its lock file “^1” is a folder, not a file.",
                     {folder.path(), QString(kLockFileName)});
    return heldElsewhere(folder, holder);
}

QString LibraryHold::heldElsewhere(const FolderItem& folder, const Holder& holder)
{
    const QString path = folder.path();
    if (holder.process > 0 && !holder.host.isEmpty())
        return words("The library in “^0” is open in another Folvane (process ^1 on “^2”).",
                     {path, QString::number(holder.process), holder.host});
    if (holder.process > 0)
        return words("The library in “^0” is open in another Folvane (process ^1).", {path, QString::number(holder.process)});
    return words("The library in “^0” is open in another Folvane.", {path});
}
