#include "ebook/extraction/ArchiveFile.h"

#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/UnpackSink.h"

#include <QDeadlineTimer>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace {

// Each seek reads a whole block: a zip's listing seeks to every local
// header, so large blocks would read the archive many times over.
constexpr size_t kBlockBytes = 16 * 1024;

// One open archive; closed and freed when it goes.
class Reader {
public:
    explicit Reader(const QString& path)
    {
        mArchive = archive_read_new();
        archive_read_support_filter_all(mArchive);
        archive_read_support_format_all(mArchive);
        const QByteArray native = QFile::encodeName(path);
        mOpen = archive_read_open_filename(mArchive, native.constData(), kBlockBytes) == ARCHIVE_OK;
    }
    ~Reader() { archive_read_free(mArchive); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool isOpen() const { return mOpen; }
    archive* handle() { return mArchive; }
    // The container's bytes read so far, to weigh an entry against.
    qint64 consumed() { return archive_filter_bytes(mArchive, -1); }

private:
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

} // namespace

QStringList ArchiveFile::list(const QString& skipPrefix)
{
    mStatus = 0;
    mRefused = false;
    QStringList names;
    Reader reader(mPath);
    if (!reader.isOpen()) {
        mStatus = ExtractionStatus::kUnreadable;
        mRefused = true;
        return names;
    }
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
        // Exact: the prefix marks system entries by their spelling.
        if (name.isEmpty() || (!skipPrefix.isEmpty() && name.startsWith(skipPrefix, Qt::CaseSensitive)))
            continue;
        names.append(name);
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
    mStatus = 0;
    mRefused = false;
    Reader reader(mPath);
    if (!reader.isOpen()) {
        mStatus = ExtractionStatus::kUnreadable;
        mRefused = true;
        return std::nullopt;
    }
    const QDeadlineTimer deadline(ExtractionLimits::entryTimeoutMs());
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
        const qint64 start = reader.consumed();
        QByteArray bytes;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int r = archive_read_data_block(reader.handle(), &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                return bytes;
            if (r < ARCHIVE_WARN) {
                mStatus = ExtractionStatus::kUnreadable;
                return std::nullopt;
            }
            // A sparse entry's hole reads as zeros, counted like any byte.
            if (offset > bytes.size()) {
                if (const qint64 s = UnpackSink::memoryCapStatus(offset, reader.consumed() - start)) {
                    mStatus = s;
                    return std::nullopt;
                }
                bytes.resize(qsizetype(offset), '\0');
            }
            const qint64 total = bytes.size() + qint64(size);
            if (const qint64 s = UnpackSink::memoryCapStatus(total, reader.consumed() - start)) {
                mStatus = s;
                return std::nullopt;
            }
            if (deadline.hasExpired()) {
                mStatus = ExtractionStatus::kTimedOut;
                return std::nullopt;
            }
            bytes.append(static_cast<const char*>(block), qsizetype(size));
        }
    }
    if (failed && count == 0) {
        mRefused = true;
        mStatus = ExtractionStatus::kUnreadable;
    } else {
        mStatus = failed ? ExtractionStatus::kUnreadable : ExtractionStatus::kNotFound;
    }
    return std::nullopt;
}

bool ArchiveFile::extractTo(UnpackSink& sink, const QString& onlyName)
{
    mStatus = 0;
    mRefused = false;
    Reader reader(mPath);
    if (!reader.isOpen()) {
        mStatus = ExtractionStatus::kUnreadable;
        mRefused = true;
        return false;
    }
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
        if (!isPlainFile(entry) || !sink.beginFile(name))
            continue; // links, devices and refused names are never written
        const qint64 start = reader.consumed();
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        qint64 written = 0;
        bool ok = true;
        for (;;) {
            const int r = archive_read_data_block(reader.handle(), &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN) {
                ok = false;
                break;
            }
            // Sparse holes are written as zeros, so they count as bytes too.
            static const QByteArray zeros(64 * 1024, '\0');
            while (ok && offset > written) {
                const qint64 n = qMin<qint64>(offset - written, zeros.size());
                ok = sink.add(zeros.constData(), n, reader.consumed() - start);
                written += n;
            }
            if (!ok || !sink.add(static_cast<const char*>(block), qint64(size), reader.consumed() - start)) {
                ok = false;
                break;
            }
            written += qint64(size);
        }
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
