/*
 * Turns the entries of a container into files and folders below one destination, charging bytes,
 * entries and time as it goes. A file passes through beginFile, add and finishFile in that order,
 * sharing one descriptor and its path; writeFile runs all three. Neither beginFile nor makeFolder
 * counts entries, so the caller has to call countEntry for each. Once a limit is hit, p_stop
 * records the status and removes the open file, and later writes are refused.
 */
#include "ebook/extraction/UnpackSink.h"

#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ZNTArchiveLib::ZNTBundledArchiveExtractor;

namespace {

// A name of no part but "." and empty ones: the destination itself.
bool namesDestination(const QString& name)
{
    for (const QStringView part : QStringView(name).split(u'/')) {
        // "./" splits into "." and an empty part, so it passes; "./a" fails on "a", and ".." fails
        // too and goes on to the full name check.
        if (!part.isEmpty() && part != u".")
            return false;
    }
    return true;
}

} // namespace

UnpackSink::UnpackSink(const FolderItem& destination)
    : mDestination(destination), mDeadline(ExtractionLimits::unpackTimeoutMs())
{
    mBudget = ExtractionLimits::maxUnpackBytes();
    const QStorageInfo storage(destination.path());
    // With 10 GB free and a reserve of 1 GB, the budget is at most 9 GB. Less free space than the
    // reserve makes it negative, and the first add then stops the sink.
    if (storage.isValid() && storage.bytesAvailable() >= 0)
        mBudget = qMin(mBudget, storage.bytesAvailable() - ExtractionLimits::freeSpaceReserve());
    if (!destination.isFolder())
        mStatus = ExtractionStatus::kUnreadable;
}

UnpackSink::~UnpackSink()
{
    abortFile();
}

void UnpackSink::p_stop(qint64 status)
{
    // The first cause is kept; a later stop doesn't overwrite it.
    if (mStatus == 0)
        mStatus = status;
    abortFile();
}

bool UnpackSink::countEntry()
{
    if (stopped())
        return false;
    if (mDeadline.hasExpired()) {
        p_stop(ExtractionStatus::kTimedOut);
        return false;
    }
    // Counts before comparing, so exactly maxEntries() entries pass and the next one stops the
    // sink.
    if (++mEntries > ExtractionLimits::maxEntries()) {
        p_stop(ExtractionStatus::kTooManyEntries);
        return false;
    }
    return true;
}

bool UnpackSink::makeFolder(const QString& name)
{
    if (stopped())
        return false;
    if (namesDestination(name))
        return true; // "./" of a tar, "/" of a help book: there already
    const FolderItem item = ZNTBundledArchiveExtractor::entryDestination(mDestination, name);
    if (item.isNull() || !QDir().mkpath(item.path())) {
        skipEntry();
        return false;
    }
    return true;
}

bool UnpackSink::beginFile(const QString& name)
{
    // A file begun but never finished is discarded here, before its descriptor and path are
    // replaced.
    abortFile();
    if (stopped())
        return false;
    const FolderItem item = ZNTBundledArchiveExtractor::entryDestination(mDestination, name);
    const FolderItem parent = item.isNull() ? FolderItem() : item.parent();
    if (item.isNull() || item.isFolder() || (!parent.isFolder() && !QDir().mkpath(parent.path()))) {
        skipEntry();
        return false;
    }
    // The name was checked for links above; O_NOFOLLOW closes the gap to here.
    const QByteArray native = QFile::encodeName(item.path());
    mFd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (mFd < 0) {
        skipEntry();
        return false;
    }
    // Set only after a successful open, so abortFile can't remove a file this sink failed to open.
    mOpenPath = item.path();
    mOpenBytes = 0;
    return true;
}

bool UnpackSink::add(const char* data, qint64 size, qint64 compressed)
{
    if (mFd < 0 || stopped())
        return false;
    // Charged before writing: with 100 bytes of budget, a second piece of 60 makes 120 and none of
    // it reaches the disk.
    mOpenBytes += size;
    if (mOpenBytes > ExtractionLimits::maxEntryBytes() || mOpenBytes > mBudget) {
        p_stop(ExtractionStatus::kTooLarge);
        return false;
    }
    if (compressed >= 0 && ExtractionLimits::isBomb(mOpenBytes, compressed)) {
        p_stop(ExtractionStatus::kBomb);
        return false;
    }
    if (mDeadline.hasExpired()) {
        p_stop(ExtractionStatus::kTimedOut);
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(mFd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            p_stop(ExtractionStatus::kTooLarge); // the disk is full
            return false;
        }
        // write may take only part of the piece; the loop goes on with the rest.
        data += n;
        size -= n;
    }
    return true;
}

FolderItem UnpackSink::finishFile()
{
    if (mFd < 0)
        return FolderItem();
    const bool closed = ::close(mFd) == 0;
    // Cleared even when close fails, so that abortFile won't close the same number again.
    mFd = -1;
    const FolderItem item(mOpenPath);
    mOpenPath.clear();
    if (!closed) {
        QFile::remove(item.path());
        return FolderItem();
    }
    // Only finished files use up the budget; an aborted one leaves it unchanged.
    mBudget -= mOpenBytes;
    return item;
}

void UnpackSink::abortFile()
{
    if (mFd < 0)
        return;
    ::close(mFd);
    mFd = -1;
    QFile::remove(mOpenPath); // no partial file stays behind
    mOpenPath.clear();
}

FolderItem UnpackSink::writeFile(const QString& name, const QByteArray& bytes)
{
    if (!beginFile(name))
        return FolderItem();
    // A failed add has already removed the file through p_stop.
    if (!add(bytes.constData(), bytes.size()))
        return FolderItem();
    return finishFile();
}

qint64 UnpackSink::memoryCapStatus(qint64 total, qint64 compressed)
{
    // Being static, this sees neither the budget nor the deadline, just the limits for one entry.
    if (total > ExtractionLimits::maxEntryBytes())
        return ExtractionStatus::kTooLarge;
    if (compressed >= 0 && ExtractionLimits::isBomb(total, compressed))
        return ExtractionStatus::kBomb;
    return 0;
}
