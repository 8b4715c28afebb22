/*
 * Builds a ZIP archive in memory, one add() at a time, by growing two buffers side by side. Local
 * headers and their data go straight into the archive, while the matching directory records wait
 * in a second buffer until finish() puts them behind the data, followed by the end record. What
 * reaches the archive passes through append(), which holds the size cap. A failure clears a flag
 * that later add() calls and finish() look at, so a caller can add all its files and test only the
 * answer of finish().
 */
#include "ebook/extraction/EpubWriter.h"

#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/ZipDirectory.h"

#include <QDateTime>
#include <QtEndian>

#include <limits>
#include <zlib.h>

namespace {

constexpr quint16 kVersionNeeded = 20;            // 2.0: deflate
constexpr quint16 kVersionMadeBy = (3 << 8) | 20; // Unix, 2.0: the attributes below are Unix modes
constexpr quint32 kRegularFileMode = 0100644;

void putLe16(QByteArray& into, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    into.append(bytes, 2);
}

void putLe32(QByteArray& into, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    into.append(bytes, 4);
}

// Raw deflate (no zlib header), as ZIP method 8 wants; none on failure.
std::optional<QByteArray> rawDeflated(const QByteArray& data)
{
    z_stream stream{};
    // Negative window bits are zlib's way of asking for a bare deflate stream, without header or
    // checksum.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound() gives the worst-case size, so one deflate() call with Z_FINISH has room to
    // end the stream; any other result counts as failure.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
}

bool isAsciiName(const QByteArray& bytes)
{
    // char may be signed, where a byte from 0x80 up would be negative and the test would never
    // hit; hence the cast.
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

EpubWriter::EpubWriter()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QTime time = now.time();
    // Seven bits of years since 1980, four of month, five of day: 15 March 2024 gives (44 << 9) |
    // (3 << 5) | 15 = 22639. A clock set before 1980 counts as 1980, since the field cannot go
    // lower.
    mDosDate = quint16(((qMax(day.year(), 1980) - 1980) << 9) | (day.month() << 5) | day.day());
    // Seconds have five bits and so count in steps of two: 13:45:30 ends in 15.
    mDosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

void EpubWriter::add(const QString& name, const QByteArray& data)
{
    if (!mOk || mFinished)
        return;
    const QByteArray path = name.toUtf8();
    // Sizes, offsets and counts are 16 or 32 bits wide; the cap holds them well within.
    if (path.isEmpty() || path.size() > std::numeric_limits<quint16>::max()
        || mEntries == std::numeric_limits<quint16>::max() || data.size() > ExtractionLimits::maxEntryBytes()) {
        // A refused entry ends the whole archive, not just itself: finish() will then answer none.
        mOk = false;
        return;
    }
    const bool stored = mEntries == 0; // only the first entry, "mimetype", is stored
    std::optional<QByteArray> packed = stored ? std::optional<QByteArray>(data) : rawDeflated(data);
    if (!packed) {
        mOk = false;
        return;
    }
    const quint16 method = stored ? ZipDirectory::kMethodStored : ZipDirectory::kMethodDeflate;
    const quint16 flags = isAsciiName(path) ? 0 : ZipDirectory::kFlagUtf8Name;
    // The checksum covers the data before compression, for both methods.
    const quint32 crc = quint32(crc32_z(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()),
                                        size_t(data.size())));
    // Taken before the local header is appended, because the directory must point at that header's
    // first byte.
    const quint32 offset = quint32(mBytes.size());

    // The fields the local header and the directory's record share, from
    // the version needed to the extra field's length (none).
    const auto putEntryFields = [&](QByteArray& out) {
        putLe16(out, kVersionNeeded);
        putLe16(out, flags);
        putLe16(out, method);
        putLe16(out, mDosTime);
        putLe16(out, mDosDate);
        putLe32(out, crc);
        putLe32(out, quint32(packed->size()));
        putLe32(out, quint32(data.size()));
        putLe16(out, quint16(path.size()));
        putLe16(out, 0);
    };
    QByteArray local;
    local.append("PK\3\4", 4);
    putEntryFields(local);
    local.append(path);
    if (!append(local) || !append(*packed)) {
        mOk = false;
        return;
    }

    // Reached only once header and data are both in, so the directory and mEntries never describe
    // a half-written entry.
    mDirectory.append("PK\1\2", 4);
    putLe16(mDirectory, kVersionMadeBy);
    putEntryFields(mDirectory);
    putLe16(mDirectory, 0); // comment
    putLe16(mDirectory, 0); // disk
    putLe16(mDirectory, 0); // internal attributes
    // The Unix mode sits in the upper half of the external attributes: 0100644 is 0x81A4, stored
    // as 0x81A40000.
    putLe32(mDirectory, kRegularFileMode << 16);
    putLe32(mDirectory, offset);
    mDirectory.append(path);
    ++mEntries;
}

std::optional<QByteArray> EpubWriter::finish()
{
    // A second call skips this block and answers the same as the first.
    if (!mFinished) {
        mFinished = true;
        // Must be read before the directory is appended below, which moves the end of mBytes.
        const quint32 directoryOffset = quint32(mBytes.size());
        QByteArray end;
        end.append("PK\5\6", 4);
        putLe16(end, 0); // this disk
        putLe16(end, 0); // the directory's disk
        putLe16(end, mEntries);
        putLe16(end, mEntries);
        putLe32(end, quint32(mDirectory.size()));
        putLe32(end, directoryOffset);
        putLe16(end, 0); // no comment
        mOk = mOk && append(mDirectory) && append(end);
        mDirectory.clear();
    }
    return mOk ? std::optional<QByteArray>(mBytes) : std::nullopt;
}

bool EpubWriter::append(const QByteArray& bytes)
{
    // Checked before appending, so mBytes never grows past the cap; reaching it exactly is
    // allowed.
    if (mBytes.size() + bytes.size() > ExtractionLimits::maxEntryBytes())
        return false;
    mBytes.append(bytes);
    return true;
}
