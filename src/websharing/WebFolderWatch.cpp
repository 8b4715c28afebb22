#include "websharing/WebFolderWatch.h"

#include <QHash>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// What is reported of a watched file: every way its bytes, its attributes
// or the names it goes by can change.
constexpr quint32 kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
// Of a folder on its path: moved or removed.
constexpr quint32 kFolderEvents = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
// Of the folder where a missing file would appear: anything made or moved into it.
constexpr quint32 kArrivals = IN_CREATE | IN_MOVED_TO;
// Bounds on the watches of one cache (the kernel's are shared by all the
// user's programs).
constexpr qsizetype kMaxFiles = 4096;
constexpr qsizetype kMaxFolders = 1024;

// File systems whose every change goes through this kernel, and is reported.
bool reportsEveryChange(const QByteArray& path)
{
    struct statfs info {};
    if (::statfs(path.constData(), &info) != 0)
        return false;
    switch (quint32(info.f_type)) {
    case 0xEF53u:     // ext2, ext3, ext4
    case 0x58465342u: // xfs
    case 0x9123683Eu: // btrfs
    case 0x01021994u: // tmpfs
    case 0xF2F52010u: // f2fs
        return true;
    default:
        return false; // network, FUSE, overlays: changes made elsewhere go unreported
    }
}

// A folder's path that goes through no link.
bool freeOfLinks(const QByteArray& folder)
{
    char real[PATH_MAX];
    return ::realpath(folder.constData(), real) && folder == QByteArray(real);
}

} // namespace

class WebFolderWatch::State {
public:
    static constexpr quint32 kSlots = 4096;

    State() : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~State()
    {
        if (fd >= 0)
            ::close(fd);
    }

    static quint32 slotOf(int descriptor) { return quint32(descriptor) & (kSlots - 1); }

    // Takes in what the kernel reported so far; returns at once when nothing
    // was (the usual case: one ioctl, no lock), or waits for a thread that
    // is taking reports in now.
    void catchUp()
    {
        int pending = 0;
        if (::ioctl(fd, FIONREAD, &pending) == 0 && pending == 0 && draining.load() == 0)
            return;
        std::lock_guard lock(mutex);
        drain();
    }

    // Under the mutex.
    void drain()
    {
        // Announced before the queue is emptied, withdrawn once every report
        // is counted: a thread that finds the queue empty meanwhile waits.
        draining.fetch_add(1);
        alignas(inotify_event) char buffer[8 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                all.fetch_add(1);        // the reports cannot be read: nothing watched stands
            if (n <= 0)
                break;
            for (qsizetype at = 0; at + qsizetype(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                take(*event);
                at += qsizetype(sizeof(inotify_event)) + event->len;
            }
        }
        draining.fetch_sub(1);
    }

    // Under the mutex.
    void take(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            all.fetch_add(1);            // reports were lost
            return;
        }
        if (const auto file = files.find(event.wd); file != files.end()) {
            slots[slotOf(event.wd)].fetch_add(1);
            if (event.mask & IN_IGNORED)
                files.erase(file);       // the kernel ended the watch (the file is gone)
            return;
        }
        if (const auto folder = folderOf.find(event.wd); folder != folderOf.end()) {
            if ((event.mask & kArrivals) && !(event.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED))) {
                slots[slotOf(event.wd)].fetch_add(1); // something appeared in it
                return;
            }
            // Moved or removed: whatever is found under its path now was never watched.
            all.fetch_add(1);
            folders.remove(*folder);
            folderOf.erase(folder);
            if (!(event.mask & IN_IGNORED))
                ::inotify_rm_watch(fd, event.wd);
        }
    }

    // Watches every folder from `folder` (a path free of links) up to the
    // root; false when one cannot be. Under the mutex.
    bool watchFolders(const QByteArray& folder)
    {
        for (QByteArray at = folder;;) {
            if (!folders.contains(at)) {
                if (folders.size() >= kMaxFolders)
                    return false;
                const int descriptor = ::inotify_add_watch(fd, at.constData(), kFolderEvents | IN_DONT_FOLLOW | IN_MASK_ADD);
                if (descriptor < 0)
                    return false;
                folders.insert(at, descriptor);
                folderOf.insert(descriptor, at);
            }
            if (at == "/")
                return true;
            at = parentOf(at);
        }
    }

    static QByteArray parentOf(const QByteArray& path)
    {
        const qsizetype cut = path.lastIndexOf('/');
        return cut <= 0 ? QByteArray("/") : path.left(cut);
    }

    const int fd;
    std::unique_ptr<std::atomic<quint64>[]> slots = std::make_unique<std::atomic<quint64>[]>(kSlots);
    std::atomic<quint64> all{0};
    std::atomic<int> draining{0};
    std::mutex mutex;
    QHash<int, int> files;                 // guarded by mutex; a file's watch: the Watched holding it
    QHash<QByteArray, int> folders;        // guarded by mutex; a folder's path: its watch
    QHash<int, QByteArray> folderOf;       // guarded by mutex; the other way round
};

WebFolderWatch::Watched::~Watched()
{
    std::lock_guard lock(mState->mutex);
    const auto it = mState->files.find(mDescriptor);
    if (it == mState->files.end() || --*it > 0)
        return;
    mState->files.erase(it);
    ::inotify_rm_watch(mState->fd, mDescriptor);
}

WebFolderWatch::WebFolderWatch()
    : mState(std::make_shared<State>())
{
}

WebFolderWatch::~WebFolderWatch() = default;

std::shared_ptr<const WebFolderWatch::Watched> WebFolderWatch::watch(const QByteArray& encodedPath)
{
    State& state = *mState;
    if (state.fd < 0 || !encodedPath.startsWith('/'))
        return nullptr;
    // A regular file of one name...
    struct stat info {};
    if (::lstat(encodedPath.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return nullptr;
    if (!reportsEveryChange(encodedPath))
        return nullptr;
    // ...on a path free of links.
    const QByteArray folder = State::parentOf(encodedPath);
    if (!freeOfLinks(folder))
        return nullptr;

    std::lock_guard lock(state.mutex);
    state.drain();                       // a folder moved before now is watched again below
    if (!state.watchFolders(folder))
        return nullptr;
    if (state.files.size() >= kMaxFiles)
        return nullptr;
    const int descriptor = ::inotify_add_watch(state.fd, encodedPath.constData(), kFileEvents | IN_DONT_FOLLOW);
    if (descriptor < 0)
        return nullptr;
    state.files[descriptor] += 1;        // one watch for every Watched of the same file
    const quint32 slot = State::slotOf(descriptor);
    return std::shared_ptr<const Watched>(
        new Watched(mState, descriptor, slot, state.slots[slot].load(), state.all.load()));
}

std::shared_ptr<const WebFolderWatch::Watched> WebFolderWatch::watchAbsence(const QByteArray& encodedPath)
{
    State& state = *mState;
    if (state.fd < 0 || !encodedPath.startsWith('/'))
        return nullptr;
    // The deepest folder of the path that is there, a folder itself (no link).
    struct stat info {};
    QByteArray folder = encodedPath;
    for (;;) {
        if (::lstat(folder.constData(), &info) == 0)
            break;
        if (errno != ENOENT || folder == "/")
            return nullptr;
        folder = State::parentOf(folder);
    }
    if (folder == encodedPath || !S_ISDIR(info.st_mode) || !freeOfLinks(folder) || !reportsEveryChange(folder))
        return nullptr;

    std::lock_guard lock(state.mutex);
    state.drain();
    if (!state.watchFolders(folder))
        return nullptr;
    const int descriptor = state.folders.value(folder);
    if (::inotify_add_watch(state.fd, folder.constData(), kFolderEvents | kArrivals | IN_DONT_FOLLOW | IN_MASK_ADD)
        != descriptor)
        return nullptr;
    const quint32 slot = State::slotOf(descriptor);
    return std::shared_ptr<const Watched>(
        new Watched(mState, descriptor, slot, state.slots[slot].load(), state.all.load()));
}

bool WebFolderWatch::holds(const Watched& watched)
{
    State& state = *watched.mState;
    state.catchUp();
    return state.all.load() == watched.mAll && state.slots[watched.mSlot].load() == watched.mFile;
}
