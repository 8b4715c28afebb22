#include "library/LibraryHold.h"

#include "base/ZNTBundledApp.h"
#include "library/AppLibraryStatus.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The holds of this process by canonical folder. A hold whose last user
// has let it go but whose destructor has not run yet still owns its lock:
// a take() meanwhile carries it over rather than meet it as another
// program's.
struct HeldLibrary {
    std::weak_ptr<const LibraryHold> hold;
    const LibraryHold* raw = nullptr;
};
QMutex gHoldsLock;
QHash<QString, HeldLibrary> gHolds;                  // guarded by gHoldsLock

LibraryHold::Holder holderIn(int fd)
{
    char text[512] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const QStringList lines = QString::fromUtf8(text, n > 0 ? int(n) : 0).split(u'\n');
    LibraryHold::Holder holder;
    holder.host = lines.value(0).trimmed();
    holder.process = lines.value(1).trimmed().toLongLong();
    return holder;
}

void nameHolder(int fd)
{
    const QByteArray text = QSysInfo::machineHostName().toUtf8() + '\n' + QByteArray::number(qint64(::getpid())) + '\n';
    // The name only helps the words of a program that finds the lock
    // taken: a write that fails takes nothing from the hold.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.constData(), size_t(text.size()), 0);
    }
}

} // namespace

// A hold's lock is released by closing its file, here: the registry's lock
// is taken first, so a take() in this process never meets a lock that is
// on its way out.
LibraryHold::~LibraryHold()
{
    QMutexLocker lock(&gHoldsLock);
    const auto it = gHolds.find(mKey);
    if (it != gHolds.end() && it->raw == this)
        gHolds.erase(it);
    if (mFd >= 0)
        ::close(mFd);
}

LibraryHold::Ref LibraryHold::take(const FolderItem& folder, Holder* holder)
{
    if (folder.isNull() || !folder.isFolder())
        return nullptr;
    const QString key = QFileInfo(folder.path()).canonicalFilePath();
    if (key.isEmpty())
        return nullptr;
    QMutexLocker lock(&gHoldsLock);
    int fd = -1;
    if (const auto it = gHolds.find(key); it != gHolds.end()) {
        if (Ref held = it->hold.lock())
            return held;
        fd = std::exchange(const_cast<LibraryHold*>(it->raw)->mFd, -1);  // carried over from the dying hold
    } else {
        const QByteArray path = QFile::encodeName(key + u'/' + kLockFileName);
        // Not inherited by the tools this program runs: one outliving it would keep the library.
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const bool writable = fd >= 0;
        if (fd < 0)
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                if (holder)
                    *holder = holderIn(fd);
                ::close(fd);
                return nullptr;
            }
            ::close(fd);                             // no locks kept here: unguarded
            fd = -1;
        }
        if (fd >= 0 && writable)
            nameHolder(fd);
    }
    const Ref hold(new LibraryHold(folder, key, fd));
    gHolds.insert(key, {hold, hold.get()});
    return hold;
}

QString LibraryHold::heldElsewhere(const FolderItem& folder, const Holder& holder)
{
    const QString path = folder.path();
    if (holder.process > 0 && !holder.host.isEmpty())
        return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
            AppLibraryStatus::localized("The library in “^0” is open in another Folvane (process ^1 on “^2”)."),
            {path, QString::number(holder.process), holder.host});
    if (holder.process > 0)
        return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
            AppLibraryStatus::localized("The library in “^0” is open in another Folvane (process ^1)."),
            {path, QString::number(holder.process)});
    return ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        AppLibraryStatus::localized("The library in “^0” is open in another Folvane."), {path});
}
