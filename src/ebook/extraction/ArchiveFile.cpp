#include "ebook/extraction/ArchiveFile.h"

#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/LibXmlLock.h"
#include "ebook/extraction/UnpackSink.h"
#include "ebook/extraction/ZipFile.h"

#include <QDeadlineTimer>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <memory>

namespace {

std::atomic<bool> gZipIndexUsed{true};

// Each seek reads a whole block: a zip's listing seeks to every local
// header, so large blocks would read the archive many times over.
constexpr size_t kBlockBytes = 16 * 1024;

// Whether libarchive reads the file as a xar archive, whose table of
// contents goes through libxml2: only its xar reader is asked to bid.
bool isXar(const QByteArray& native)
{
    archive* probe = archive_read_new();
    archive_read_support_filter_all(probe);
    archive_read_support_format_xar(probe);
    const bool xar = archive_read_open_filename(probe, native.constData(), kBlockBytes) == ARCHIVE_OK;
    archive_read_free(probe);
    return xar;
}

// One open archive; closed and freed when it goes. A xar archive is read
// under the libxml2 lock (LibXmlLock.h) from its opening to its freeing.
class Reader {
public:
    explicit Reader(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        if (isXar(native))
            mLibXml.emplace(LibXmlLock::hold());
        mArchive = archive_read_new();
        archive_read_support_filter_all(mArchive);
        archive_read_support_format_all(mArchive);
        mOpen = archive_read_open_filename(mArchive, native.constData(), kBlockBytes) == ARCHIVE_OK;
    }
    ~Reader() { archive_read_free(mArchive); } // before the lock goes
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool isOpen() const { return mOpen; }
    archive* handle() { return mArchive; }
    // The container's bytes read so far, to weigh an entry against.
    qint64 consumed() { return archive_filter_bytes(mArchive, -1); }

private:
    std::optional<QMutexLocker<QMutex>> mLibXml; // held for a xar archive
    archive* mArchive = nullptr;
    bool mOpen = false;
};

QString entryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(raw);
    return QString();
}

bool isPlainFile(archive_entry* entry)
{
    return archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr
           && archive_entry_symlink(entry) == nullptr;
}

// What a listing shows: names that could be unpacked (of plain files and
// folders), less those of skipPrefix. Exact: the prefix marks system
// entries by their spelling.
bool isListed(const QString& name, const QString& skipPrefix)
{
    return ZNTArchiveLib::ZNTBundledArchiveExtractor::isConfinedName(name)
           && (skipPrefix.isEmpty() || !name.startsWith(skipPrefix, Qt::CaseSensitive));
}

// The next header; false at the end. A damaged header sets *failed.
bool nextHeader(archive* a, archive_entry** entry, bool* failed)
{
    for (;;) {
        const int r = archive_read_next_header(a, entry);
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN)
            return true;
        if (r == ARCHIVE_RETRY)
            continue;
        *failed = r != ARCHIVE_EOF;
        return false;
    }
}

// Hands each piece of the current entry's data to take(bytes, size,
// containerBytesReadForTheEntry), holes of a sparse entry as zeros (they
// count as bytes like any other). take answers false to stop. ARCHIVE_EOF
// at the entry's end, ARCHIVE_FATAL for damaged data, ARCHIVE_OK when take
// stopped.
template <typename Take>
int readEntryData(Reader& reader, Take take)
{
    static const QByteArray zeros(64 * 1024, '\0');
    const qint64 start = reader.consumed();
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 handed = 0;
    for (;;) {
        const int r = archive_read_data_block(reader.handle(), &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            return r;
        if (r < ARCHIVE_WARN)
            return ARCHIVE_FATAL;
        while (offset > handed) {
            const qint64 n = qMin<qint64>(offset - handed, zeros.size());
            if (!take(zeros.constData(), n, reader.consumed() - start))
                return ARCHIVE_OK;
            handed += n;
        }
        if (!take(static_cast<const char*>(block), qint64(size), reader.consumed() - start))
            return ARCHIVE_OK;
        handed += qint64(size);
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
    auto zip = std::make_unique<ZipFile>(mPath, mZipIndex);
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
    archive_entry* entry = nullptr;
    bool failed = false;
    qint64 count = 0;
    while (nextHeader(reader.handle(), &entry, &failed)) {
        if (++count > ExtractionLimits::maxEntries()) {
            mStatus = ExtractionStatus::kTooManyEntries;
            return QStringList();
        }
        if (deadline.hasExpired()) {
            mStatus = ExtractionStatus::kTimedOut;
            return QStringList();
        }
        const QString name = entryName(entry);
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR && archive_entry_hardlink(entry) == nullptr;
        if ((folder || isPlainFile(entry)) && isListed(name, skipPrefix))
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
    archive_entry* entry = nullptr;
    bool failed = false;
    qint64 count = 0;
    while (nextHeader(reader.handle(), &entry, &failed)) {
        if (++count > ExtractionLimits::maxEntries()) {
            mStatus = ExtractionStatus::kTooManyEntries;
            return std::nullopt;
        }
        // Exact: two names differing in case are two entries.
        if (!isPlainFile(entry) || entryName(entry).compare(name, Qt::CaseSensitive) != 0)
            continue;
        const int r = readEntryData(reader, keep);
        if (r == ARCHIVE_EOF)
            return bytes;
        if (r == ARCHIVE_FATAL)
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
    archive_entry* entry = nullptr;
    bool failed = false;
    bool found = false;
    qint64 count = 0;
    while (nextHeader(reader.handle(), &entry, &failed)) {
        ++count;
        if (!sink.countEntry())
            break;
        const QString name = entryName(entry);
        if (!onlyName.isEmpty() && name.compare(onlyName, Qt::CaseSensitive) != 0)
            continue;
        if (archive_entry_filetype(entry) == AE_IFDIR && archive_entry_hardlink(entry) == nullptr) {
            found = sink.makeFolder(name) || found;
            continue;
        }
        if (!isPlainFile(entry)) {
            sink.skipEntry(); // links and devices are never written
            continue;
        }
        if (!sink.beginFile(name))
            continue; // a refused name: the sink counted it
        const auto write = [&](const char* data, qint64 size, qint64 compressed) {
            return sink.add(data, size, compressed);
        };
        const bool ok = readEntryData(reader, write) == ARCHIVE_EOF;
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
