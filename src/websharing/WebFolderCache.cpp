#include "websharing/WebFolderCache.h"

#include "http/BaseServer.h"
#include "http/HTTP.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A file's answer is fresh for 601 seconds from when it is sent, as the
// server dates a file it reads.
QByteArray expiryAt(qint64 second)
{
    return HTTP::dateString(QDateTime::fromSecsSinceEpoch(second + 601, QTimeZone::utc()));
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

WebFolderVersions::WebFolderVersions()
    : mSlots(std::make_unique<std::atomic<quint64>[]>(kSlots))
{
}

quint32 WebFolderVersions::p_slotOf(QStringView file)
{
    // The folder it is in and its name: "Genre_00/page_1.html".
    qsizetype from = file.lastIndexOf(u'/');
    if (from > 0)
        from = file.lastIndexOf(u'/', from - 1);
    return quint32(qHash(file.sliced(from + 1))) & (kSlots - 1);
}

WebFolderVersions::Version WebFolderVersions::of(QStringView file) const
{
    const quint32 slot = p_slotOf(file);
    return {slot, p_value(slot)};
}

void WebFolderVersions::moved(QStringView file)
{
    mSlots[p_slotOf(file)].fetch_add(1, std::memory_order_acq_rel);
    mMoves.fetch_add(1, std::memory_order_acq_rel);
}

void WebFolderVersions::movedAll()
{
    mAll.fetch_add(1, std::memory_order_acq_rel);
    mMoves.fetch_add(1, std::memory_order_acq_rel);
}

WebFolderCache::WebFolderCache(const WebFolderVersions& versions, qint64 budgetBytes)
    : mVersions(versions)
    , mBudgetBytes(budgetBytes)
    , mSerial(p_nextSerial())
{
}

quint64 WebFolderCache::p_nextSerial()
{
    static std::atomic<quint64> serial{0};
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::shared_ptr<HTTP::Response> WebFolderCache::find(const QByteArray& path)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The thread's own copies first: no lock, and no count shared with the
    // other threads is touched.
    Local& local = p_local();
    if (const auto it = local.answers.find(path); it != local.answers.end()) {
        if (!it->entry->dropped.load(std::memory_order_acquire) && p_stands(*it->entry)) {
            if (it->second != now) {
                it->second = now;
                it->dated = p_dated(*it->entry, now);
            }
            return std::make_shared<HTTP::Response>(*it->dated);
        }
        local.heldFiles -= it->entry->holdsFile ? 1 : 0;
        local.answers.erase(it);                     // and the shared one goes below
    }

    std::shared_ptr<const Entry> entry;
    {
        QReadLocker lock(&mLock);
        entry = mEntries.value(path);
    }
    if (!entry)
        return nullptr;
    if (!p_stands(*entry)) {
        p_drop(path, entry);
        return nullptr;
    }
    auto dated = p_dated(*entry, now);
    if (local.answers.size() >= kLocalAnswers || (entry->holdsFile && local.heldFiles >= kLocalHeldFiles)) {
        local.answers.clear();
        local.heldFiles = 0;
    }
    local.answers.insert(path, LocalAnswer{entry, now, dated});
    local.heldFiles += entry->holdsFile ? 1 : 0;
    return std::make_shared<HTTP::Response>(*dated);
}

bool WebFolderCache::p_stands(const Entry& entry) const
{
    if (!mVersions.holds(entry.version))
        return false;
    return entry.watched ? WebFolderWatch::holds(*entry.watched) : stampOf(entry.file) == entry.stamp;
}

std::shared_ptr<const HTTP::Response> WebFolderCache::p_dated(const Entry& entry, qint64 second)
{
    auto answer = std::make_shared<HTTP::Response>(*entry.answer);
    answer->setHeader("Expires", expiryAt(second));
    answer->Heads = std::make_shared<const HTTP::PreparedHeads>(*answer);
    return answer;
}

WebFolderCache::Local& WebFolderCache::p_local() const
{
    thread_local Local local;
    if (local.cache != mSerial) {
        local.answers.clear();
        local.heldFiles = 0;
        local.missing.clear();
        local.cache = mSerial;
    }
    return local;
}

void WebFolderCache::store(const QByteArray& path, const QString& file, const FileStamp& before,
                           const WebFolderVersions::Version& version, const HTTP::Response& answer)
{
    if (answer.StatusCode != 200 || answer.StreamedBody || !answer.RangeBoundary.isEmpty() || !answer.Path)
        return;
    const qint64 bytes = costOf(answer, path);
    if (bytes > mBudgetBytes / 16)
        return;
    auto entry = std::make_shared<Entry>();
    entry->file = QFile::encodeName(file);
    // Watched from before its stamp is looked at again: a change after
    // that look is reported.
    entry->watched = mWatch.watch(entry->file);
    // The bytes read are the stamped file's only when it stayed as it was.
    if (stampOf(entry->file) != before)
        return;
    auto kept = std::make_shared<HTTP::Response>(answer);
    // Checked once here rather than at every answer.
    if (!HTTP::BaseServer::holdsMarker(kept->MessageBody))
        kept->MarkerFreeBody = kept->MessageBody;
    if (kept->MessageBody.size() >= kSendFromFileBytes) {
        bool room = false;
        {
            QReadLocker lock(&mLock);
            room = mHeldFiles < kMaxHeldFiles;
        }
        // Opened as the file read: its stamp is checked on the descriptor.
        if (room) {
            kept->BodyFile = HTTP::HeldFile::open(entry->file, before.device, before.inode, before.size,
                                                  before.modifiedNs, before.changedNs);
            if (kept->BodyFile && kept->BodyFile->size() == kept->MessageBody.size()) {
                kept->BodyFileBytes = kept->MessageBody;
                entry->holdsFile = true;
            } else {
                kept->BodyFile.reset();
            }
        }
    }
    entry->answer = std::move(kept);
    entry->stamp = before;
    entry->version = version;
    entry->bytes = bytes;

    QWriteLocker lock(&mLock);
    if (!mVersions.holds(version))
        return;                        // the file moved while it was read
    if (const auto existing = mEntries.find(path); existing != mEntries.end())
        p_erase(existing);
    if (mHeldBytes + bytes > mBudgetBytes)
        p_dropMoved();
    if (mHeldBytes + bytes > mBudgetBytes || (entry->holdsFile && mHeldFiles >= kMaxHeldFiles))
        return;
    mEntries.insert(path, entry);
    mHeldBytes += bytes;
    mHeldFiles += entry->holdsFile ? 1 : 0;
}

qint64 WebFolderCache::heldBytes() const
{
    QReadLocker lock(&mLock);
    return mHeldBytes;
}

bool WebFolderCache::knownMissing(const QByteArray& path)
{
    Local& local = p_local();
    const auto it = local.missing.find(path);
    if (it == local.missing.end())
        return false;
    if (mVersions.holds(it->version) && WebFolderWatch::holds(*it->watched))
        return true;
    local.missing.erase(it);
    return false;
}

void WebFolderCache::storeMissing(const QByteArray& path, const QString& file, const WebFolderVersions::Version& version)
{
    const QByteArray encoded = QFile::encodeName(file);
    auto watched = mWatch.watchAbsence(encoded);
    // Watched from before it is looked for again: what appears after that
    // look is reported.
    struct stat info {};
    if (!watched || ::lstat(encoded.constData(), &info) == 0 || errno != ENOENT || !mVersions.holds(version))
        return;
    Local& local = p_local();
    if (local.missing.size() >= kLocalAnswers)
        local.missing.clear();
    local.missing.insert(path, Missing{version, std::move(watched)});
}

void WebFolderCache::p_drop(const QByteArray& path, const std::shared_ptr<const Entry>& entry)
{
    QWriteLocker lock(&mLock);
    const auto it = mEntries.find(path);
    // Another thread may have stored a newer answer meanwhile: that one stays.
    if (it == mEntries.end() || *it != entry)
        return;
    p_erase(it);
}

void WebFolderCache::p_erase(QHash<QByteArray, std::shared_ptr<const Entry>>::iterator it)
{
    (*it)->dropped.store(true, std::memory_order_release);
    mHeldBytes -= (*it)->bytes;
    mHeldFiles -= (*it)->holdsFile ? 1 : 0;
    mEntries.erase(it);
}

void WebFolderCache::p_dropMoved()
{
    // Only when something moved since the last look: a cache full of
    // answers that all stand is not searched at every request.
    const quint64 moves = mVersions.moves();
    if (moves == mSweptAt)
        return;
    mSweptAt = moves;
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (mVersions.holds((*it)->version)) {
            ++it;
            continue;
        }
        (*it)->dropped.store(true, std::memory_order_release);
        mHeldBytes -= (*it)->bytes;
        mHeldFiles -= (*it)->holdsFile ? 1 : 0;
        it = mEntries.erase(it);
    }
}
