#include "websharing/WebFolderCache.h"

#include "http/HTTP.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

// A file's answer is fresh for 601 seconds from when it is sent, as the
// server dates a file it reads; the date is written once a second per thread.
QByteArray freshExpiry()
{
    thread_local qint64 second = -1;
    thread_local QByteArray date;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        date = HTTP::dateString(QDateTime::fromSecsSinceEpoch(now + 601, QTimeZone::utc()));
    }
    return date;
}

// What an answer costs the budget: its body and a share for its headers.
qint64 costOf(const HTTP::Response& answer, const QByteArray& path)
{
    return answer.MessageBody.size() + 2 * path.size() + 512;
}

} // namespace

std::optional<WebFolderCache::FileStamp> WebFolderCache::stampOf(const QByteArray& encodedPath)
{
    struct stat info {};
    if (encodedPath.isEmpty() || ::stat(encodedPath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

WebFolderCache::WebFolderCache(qint64 budgetBytes)
    : mBudgetBytes(budgetBytes)
{
}

std::shared_ptr<HTTP::Response> WebFolderCache::find(const QByteArray& path, quint64 generation)
{
    std::shared_ptr<const Entry> entry;
    {
        QReadLocker lock(&mLock);
        entry = mEntries.value(path);
    }
    if (!entry)
        return nullptr;
    if (entry->generation != generation || stampOf(entry->file) != entry->stamp) {
        p_drop(path, entry);
        return nullptr;
    }
    auto answer = std::make_shared<HTTP::Response>(*entry->answer);
    answer->setHeader("Expires", freshExpiry());
    return answer;
}

void WebFolderCache::store(const QByteArray& path, const QString& file, const FileStamp& before, quint64 generation,
                           const HTTP::Response& answer)
{
    if (answer.StatusCode != 200 || answer.StreamedBody || !answer.RangeBoundary.isEmpty() || !answer.Path)
        return;
    const qint64 bytes = costOf(answer, path);
    if (bytes > mBudgetBytes / 16)
        return;
    auto entry = std::make_shared<Entry>();
    entry->file = QFile::encodeName(file);
    // The bytes read are the stamped file's only when it stayed as it was.
    if (stampOf(entry->file) != before)
        return;
    entry->answer = std::make_shared<const HTTP::Response>(answer);
    entry->stamp = before;
    entry->generation = generation;
    entry->bytes = bytes;

    QWriteLocker lock(&mLock);
    if (generation < mGeneration)
        return;                        // read before the folder last changed
    if (generation > mGeneration) {
        // Nothing read before this generation can stand again.
        mEntries.clear();
        mHeldBytes = 0;
        mGeneration = generation;
    }
    const auto existing = mEntries.constFind(path);
    if (existing != mEntries.constEnd()) {
        mHeldBytes -= (*existing)->bytes;
        mEntries.erase(existing);
    }
    if (mHeldBytes + bytes > mBudgetBytes)
        return;
    mEntries.insert(path, entry);
    mHeldBytes += bytes;
}

qint64 WebFolderCache::heldBytes() const
{
    QReadLocker lock(&mLock);
    return mHeldBytes;
}

void WebFolderCache::p_drop(const QByteArray& path, const std::shared_ptr<const Entry>& entry)
{
    QWriteLocker lock(&mLock);
    const auto it = mEntries.constFind(path);
    // Another thread may have stored a newer answer meanwhile: that one stays.
    if (it == mEntries.constEnd() || *it != entry)
        return;
    mHeldBytes -= entry->bytes;
    mEntries.erase(it);
}
