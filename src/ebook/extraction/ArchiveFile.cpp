#include "ebook/extraction/ArchiveFile.h"

#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/LibXmlLock.h"
#include "ebook/extraction/UnpackSink.h"
#include "ebook/extraction/ZipFile.h"

#include "ebook/extraction/UnpackLibraries.h"

#include <QDeadlineTimer>
#include <QFile>

#include <atomic>
#include <deque>
#include <memory>

namespace {

using UnpackLibraries::Archive;

std::atomic<bool> gZipIndexUsed{true};

// Each seek reads a whole block: a zip's listing seeks to every local
// header, so large blocks would read the archive many times over.
constexpr qint64 kBlockBytes = 16 * 1024;

// The small entries a thread read last through a zip's index (see the
// header): at most this many, of at most this many bytes each.
constexpr size_t kRecentEntries = 3;
constexpr qint64 kRecentEntryBytes = 16 * 1024;
struct RecentEntry {
    std::shared_ptr<const ZipDirectory> index;       // the file as it was read: kept alive, so never another's
    qint64 headerOffset = 0;
    QByteArray bytes;
};
thread_local std::deque<RecentEntry> tRecentEntries;

std::optional<QByteArray> recentEntry(const ZipFile& zip, const ZipDirectory::Entry& entry)
{
    for (const RecentEntry& recent : tRecentEntries) {
        if (recent.index == zip.sharedIndex() && recent.headerOffset == entry.headerOffset)
            return recent.bytes;
    }
    return std::nullopt;
}

void keepRecentEntry(const ZipFile& zip, const ZipDirectory::Entry& entry, const QByteArray& bytes)
{
    if (bytes.size() > kRecentEntryBytes)
        return;
    if (tRecentEntries.size() >= kRecentEntries)
        tRecentEntries.pop_front();
    tRecentEntries.push_back({zip.sharedIndex(), entry.headerOffset, bytes});
}

// One open archive, through the unpacking module; closed when it goes. A
// xar archive is read under the libxml2 lock (LibXmlLock.h) from its
// opening to its closing. Not open when the module cannot be loaded (the
// loader reports that once).
class Reader {
public:
    explicit Reader(const QString& path)
    {
        UnpackLibraries::Module* libraries = UnpackLibraries::Front::loaded();
        if (!libraries)
            return;
        const QByteArray native = QFile::encodeName(path);
        if (libraries->isXar(native, kBlockBytes))
            mLibXml.emplace(LibXmlLock::hold());
        mArchive = libraries->openArchive(native, kBlockBytes);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool isOpen() const { return mArchive != nullptr; }
    Archive& archive() { return *mArchive; }
    // The container's bytes read so far, to weigh an entry against.
    qint64 consumed() { return mArchive->consumed(); }

private:
    std::optional<QMutexLocker<QMutex>> mLibXml; // held for a xar archive
    std::unique_ptr<Archive> mArchive;           // closed before the lock goes
};

// What a listing shows: names that could be unpacked (of plain files and
// folders), less those of skipPrefix. Exact: the prefix marks system
// entries by their spelling.
bool isListed(const QString& name, const QString& skipPrefix)
{
    return ZNTArchiveLib::ZNTBundledArchiveExtractor::isConfinedName(name)
           && (skipPrefix.isEmpty() || !name.startsWith(skipPrefix, Qt::CaseSensitive));
}

// The next header; false at the end. A damaged header sets *failed.
bool nextHeader(Reader& reader, QString* name, Archive::Kind* kind, bool* failed)
{
    const Archive::Step step = reader.archive().next(name, kind);
    *failed = step == Archive::Step::Damaged;
    return step == Archive::Step::Entry;
}

enum class EntryRead { End, Damaged, Stopped };

// Hands each piece of the current entry's data to take(bytes, size,
// containerBytesReadForTheEntry), holes of a sparse entry as zeros (they
// count as bytes like any other). take answers false to stop.
template <typename Take>
EntryRead readEntryData(Reader& reader, Take take)
{
    static const QByteArray zeros(64 * 1024, '\0');
    const qint64 start = reader.consumed();
    const char* block = nullptr;
    qint64 size = 0;
    qint64 offset = 0;
    qint64 handed = 0;
    for (;;) {
        const Archive::Data r = reader.archive().readBlock(&block, &size, &offset);
        if (r == Archive::Data::End)
            return EntryRead::End;
        if (r == Archive::Data::Damaged)
            return EntryRead::Damaged;
        while (offset > handed) {
            const qint64 n = qMin<qint64>(offset - handed, zeros.size());
            if (!take(zeros.constData(), n, reader.consumed() - start))
                return EntryRead::Stopped;
            handed += n;
        }
        if (!take(block, size, reader.consumed() - start))
            return EntryRead::Stopped;
        handed += size;
    }
}

} // namespace

void ArchiveFile::testOnlySetZipIndexUsed(bool used)
{
    gZipIndexUsed = used;
}

bool ArchiveFile::p_begin(bool opened)
{
    mStatus = opened ? 0 : ExtractionStatus::kUnreadable;
    mRefused = !opened;
    return opened;
}

std::unique_ptr<ZipFile> ArchiveFile::p_openZip()
{
    if (!gZipIndexUsed)
        return nullptr;
    auto zip = mFd >= 0 ? std::make_unique<ZipFile>(mPath, mFd, mZipIndex) : std::make_unique<ZipFile>(mPath, mZipIndex);
    return zip->index() ? std::move(zip) : nullptr;
}

QStringList ArchiveFile::list(const QString& skipPrefix)
{
    mPassedOver = 0;
    // Whether a name of the prefix: left out, but not passed over.
    const auto skipped = [&](const QString& name) {
        return !skipPrefix.isEmpty() && name.startsWith(skipPrefix, Qt::CaseSensitive);
    };
    if (const auto zip = p_openZip()) {
        p_begin(true);
        QStringList names;
        names.reserve(zip->index()->entries().size());
        for (const ZipDirectory::Entry& entry : zip->index()->entries()) {
            if (isListed(entry.name, skipPrefix))
                names.append(entry.name);
            else if (!skipped(entry.name))
                ++mPassedOver;
        }
        return names;
    }
    Reader reader(mPath);
    if (!p_begin(reader.isOpen()))
        return QStringList();
    QStringList names;
    const QDeadlineTimer deadline(ExtractionLimits::listTimeoutMs());
    QString name;
    Archive::Kind kind = Archive::Kind::Other;
    bool failed = false;
    qint64 count = 0;
    while (nextHeader(reader, &name, &kind, &failed)) {
        if (++count > ExtractionLimits::maxEntries()) {
            mStatus = ExtractionStatus::kTooManyEntries;
            return QStringList();
        }
        if (deadline.hasExpired()) {
            mStatus = ExtractionStatus::kTimedOut;
            return QStringList();
        }
        if (kind != Archive::Kind::Other && isListed(name, skipPrefix))
            names.append(name);
        else if (!skipped(name))
            ++mPassedOver;
    }
    if (failed) {
        mStatus = ExtractionStatus::kUnreadable;
        mRefused = count == 0;
        return count == 0 ? QStringList() : names;
    }
    return names;
}

std::optional<QByteArray> ArchiveFile::read(const QString& name)
{
    const QDeadlineTimer deadline(ExtractionLimits::entryTimeoutMs());
    QByteArray bytes;
    const auto keep = [&](const char* data, qint64 size, qint64 compressed) {
        mStatus = UnpackSink::memoryCapStatus(bytes.size() + size, compressed);
        if (mStatus == 0 && deadline.hasExpired())
            mStatus = ExtractionStatus::kTimedOut;
        if (mStatus != 0)
            return false;
        bytes.append(data, qsizetype(size));
        return true;
    };
    if (const auto zip = p_openZip()) {
        const ZipDirectory::Match match = zip->index()->find(name);
        const ZipDirectory::Entry* found = match.entry;
        if (!match.several && (!found || found->kind != ZipDirectory::Kind::File)) {
            p_begin(true);
            mStatus = ExtractionStatus::kNotFound;
            return std::nullopt;
        }
        if (found && !match.several) {
            if (std::optional<QByteArray> recent = recentEntry(*zip, *found)) {
                p_begin(true);
                return recent;
            }
        }
        if (const auto offset = found ? zip->dataOffset(*found) : std::nullopt) {
            p_begin(true);
            // A stored entry (a book's pictures) goes straight into its
            // bytes, weighed against the caps whole before it is read.
            const bool stored = found->method == ZipDirectory::kMethodStored;
            if (stored && (mStatus = UnpackSink::memoryCapStatus(found->size, found->size)) != 0)
                return std::nullopt;
            if (stored)
                bytes = QByteArray(qsizetype(found->size), Qt::Uninitialized);
            const auto goOn = [&](qint64) {
                mStatus = deadline.hasExpired() ? ExtractionStatus::kTimedOut : 0;
                return mStatus == 0;
            };
            switch (stored ? zip->readStoredInto(*found, *offset, bytes.data(), goOn)
                           : zip->readData(*found, *offset, keep)) {
            case ZipFile::Result::Read:
                keepRecentEntry(*zip, *found, bytes);
                return bytes;
            case ZipFile::Result::Stopped:
                return std::nullopt; // keep left the cap's status
            case ZipFile::Result::Damaged:
                mStatus = ExtractionStatus::kUnreadable;
                return std::nullopt;
            }
        }
    }
    Reader reader(mPath);
    if (!p_begin(reader.isOpen()))
        return std::nullopt;
    QString entryName;
    Archive::Kind kind = Archive::Kind::Other;
    bool failed = false;
    qint64 count = 0;
    while (nextHeader(reader, &entryName, &kind, &failed)) {
        if (++count > ExtractionLimits::maxEntries()) {
            mStatus = ExtractionStatus::kTooManyEntries;
            return std::nullopt;
        }
        // Exact: two names differing in case are two entries.
        if (kind != Archive::Kind::File || entryName.compare(name, Qt::CaseSensitive) != 0)
            continue;
        const EntryRead r = readEntryData(reader, keep);
        if (r == EntryRead::End)
            return bytes;
        if (r == EntryRead::Damaged)
            mStatus = ExtractionStatus::kUnreadable;
        return std::nullopt;
    }
    if (failed && count == 0) {
        mRefused = true;
        mStatus = ExtractionStatus::kUnreadable;
    } else {
        mStatus = failed ? ExtractionStatus::kUnreadable : ExtractionStatus::kNotFound;
    }
    return std::nullopt;
}

std::optional<bool> ArchiveFile::p_extractZipEntry(const ZipFile& zip, UnpackSink& sink, const QString& name)
{
    const ZipDirectory::Match match = zip.index()->find(name);
    if (match.several)
        return std::nullopt;
    const ZipDirectory::Entry* entry = match.entry;
    std::optional<qint64> offset;
    if (entry && entry->kind == ZipDirectory::Kind::File && !(offset = zip.dataOffset(*entry)))
        return std::nullopt;
    p_begin(true);
    if (!sink.countEntry()) {
        mStatus = sink.status();
        return false;
    }
    if (!entry) {
        mStatus = ExtractionStatus::kNotFound;
        return false;
    }
    if (entry->kind == ZipDirectory::Kind::Folder) {
        if (sink.makeFolder(entry->name))
            return true;
    } else if (sink.beginFile(entry->name)) {
        const auto write = [&](const char* data, qint64 size, qint64 compressed) {
            return sink.add(data, size, compressed);
        };
        if (zip.readData(*entry, *offset, write) == ZipFile::Result::Read) {
            if (!sink.finishFile().isNull())
                return true;
        } else {
            sink.abortFile();
            mStatus = sink.stopped() ? sink.status() : ExtractionStatus::kUnreadable;
            return false;
        }
    }
    // A refused name or a file that did not close: as if there were none.
    mStatus = sink.stopped() ? sink.status() : ExtractionStatus::kNotFound;
    return false;
}

bool ArchiveFile::extractTo(UnpackSink& sink, const QString& onlyName)
{
    if (!onlyName.isEmpty()) {
        if (const auto zip = p_openZip()) {
            if (const auto done = p_extractZipEntry(*zip, sink, onlyName))
                return *done;
        }
    }
    Reader reader(mPath);
    if (!p_begin(reader.isOpen()))
        return false;
    QString name;
    Archive::Kind kind = Archive::Kind::Other;
    bool failed = false;
    bool found = false;
    qint64 count = 0;
    while (nextHeader(reader, &name, &kind, &failed)) {
        ++count;
        if (!sink.countEntry())
            break;
        if (!onlyName.isEmpty() && name.compare(onlyName, Qt::CaseSensitive) != 0)
            continue;
        if (kind == Archive::Kind::Folder) {
            found = sink.makeFolder(name) || found;
            continue;
        }
        if (kind != Archive::Kind::File) {
            sink.skipEntry(); // links and devices are never written
            continue;
        }
        if (!sink.beginFile(name))
            continue; // a refused name: the sink counted it
        const auto write = [&](const char* data, qint64 size, qint64 compressed) {
            return sink.add(data, size, compressed);
        };
        const bool ok = readEntryData(reader, write) == EntryRead::End;
        if (!ok) {
            sink.abortFile();
            if (!sink.stopped()) {
                mStatus = ExtractionStatus::kUnreadable;
                return false;
            }
            break;
        }
        found = !sink.finishFile().isNull() || found;
        if (!onlyName.isEmpty())
            break;
    }
    if (sink.stopped()) {
        mStatus = sink.status();
        return false;
    }
    if (failed) {
        mRefused = count == 0;
        mStatus = ExtractionStatus::kUnreadable;
        return false;
    }
    if (!onlyName.isEmpty() && !found) {
        mStatus = ExtractionStatus::kNotFound;
        return false;
    }
    return true;
}
