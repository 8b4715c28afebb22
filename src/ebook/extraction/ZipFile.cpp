#include "ebook/extraction/ZipFile.h"

#include <QFile>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

// Local header, little-endian:
//  offset size meaning
//     0    4  "PK\3\4"
//     6    2  flags
//     8    2  method
//    18    4  compressed size (0xFFFFFFFF: in the ZIP64 extra field)
//    22    4  size            (likewise)
//    26    2  name length
//    28    2  extra field length
//    30       name, extra fields, then the entry's data

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;
constexpr qint64 kInputChunkBytes = 64 * 1024;
// Read with a local header, enough for the extra fields writers put there.
constexpr qint64 kExtraGuessBytes = 512;
constexpr quint16 kEncryption = ZipDirectory::kFlagEncrypted | ZipDirectory::kFlagStrongEncryption;

// The last index a thread read (see the constructor), kept only for a zip
// of at most this many entries (a book's), so a thread holds little.
constexpr qsizetype kLastIndexEntries = 1024;
struct LastIndex {
    QString path;
    FileStamp stamp;
    std::shared_ptr<const ZipDirectory> index;       // null: not served
};
thread_local std::optional<LastIndex> tLastIndex;

} // namespace

ZipFile::ZipFile(const QString& path, ZipIndexCache* cache)
{
    mFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    p_index(path, cache);
}

ZipFile::ZipFile(const QString& path, int fd, ZipIndexCache* cache) : mFd(fd), mOwnsFd(false)
{
    p_index(path, cache);
}

void ZipFile::p_index(const QString& path, ZipIndexCache* cache)
{
    const std::optional<FileStamp> found = FileStamp::ofDescriptor(mFd);
    if (!found)
        return;
    const FileStamp& stamp = *found;
    if (cache && cache->known && cache->stamp == stamp) {
        mIndex = cache->index;
        return;
    }
    if (tLastIndex && tLastIndex->stamp == stamp && tLastIndex->path == path) {
        mIndex = tLastIndex->index;
    } else {
        mIndex = ZipDirectory::read(mFd, stamp.size);
        if (!mIndex || mIndex->entries().size() <= kLastIndexEntries)
            tLastIndex = LastIndex{path, stamp, mIndex};
        else
            tLastIndex.reset();
    }
    if (cache) {
        cache->stamp = stamp;
        cache->known = true;
        cache->index = mIndex;
    }
}

ZipFile::~ZipFile()
{
    if (mOwnsFd && mFd >= 0)
        ::close(mFd);
}

std::optional<qint64> ZipFile::dataOffset(const ZipDirectory::Entry& entry) const
{
    if (!mIndex || entry.kind != ZipDirectory::Kind::File || (entry.flags & kEncryption))
        return std::nullopt;
    const bool stored = entry.method == ZipDirectory::kMethodStored && entry.compressedSize == entry.size;
    if (!stored && entry.method != ZipDirectory::kMethodDeflate)
        return std::nullopt;
    // The header, its name and (mostly) its extra fields in one read; the
    // index put every header at least 30 bytes before the directory.
    const qint64 nameLength = entry.storedName.size();
    const qint64 room = mIndex->dataEnd() - entry.headerOffset;
    const qint64 fixed = ZipDirectory::kLocalHeaderBytes + nameLength;
    if (fixed > room)
        return std::nullopt;
    auto header = ZipDirectory::readExactly(mFd, std::min(room, fixed + kExtraGuessBytes), entry.headerOffset);
    if (!header || !header->startsWith("PK\x03\x04"))
        return std::nullopt;
    const qint64 extraLength = qFromLittleEndian<quint16>(header->constData() + 28);
    if (fixed + extraLength > room)
        return std::nullopt;
    if (fixed + extraLength > header->size()) {
        header = ZipDirectory::readExactly(mFd, fixed + extraLength, entry.headerOffset);
        if (!header)
            return std::nullopt;
    }
    const char* p = header->constData();
    const quint16 flags = qFromLittleEndian<quint16>(p + 6);
    // libarchive names the entry by its local header: it must say what the
    // directory says, or the request is libarchive's.
    if ((flags & kEncryption) || (flags & ZipDirectory::kFlagUtf8Name) != (entry.flags & ZipDirectory::kFlagUtf8Name)
        || qFromLittleEndian<quint16>(p + 8) != entry.method || qFromLittleEndian<quint16>(p + 26) != nameLength
        || std::memcmp(p + ZipDirectory::kLocalHeaderBytes, entry.storedName.constData(), size_t(nameLength)) != 0)
        return std::nullopt;
    quint64 size = qFromLittleEndian<quint32>(p + 22);
    quint64 compressed = qFromLittleEndian<quint32>(p + 18);
    quint64 offset = 0;
    if (!ZipDirectory::readExtraFields(p + fixed, extraLength, size, compressed, offset))
        return std::nullopt;
    const qint64 data = entry.headerOffset + fixed + extraLength;
    if (entry.compressedSize > mIndex->dataEnd() - data)
        return std::nullopt;
    return data;
}

namespace {

// A stored entry in pieces of a chunk, each read into where(done) and
// handed to took(piece, size, done).
template<typename Where, typename Took>
ZipFile::Result readStoredPieces(int fd, const ZipDirectory::Entry& entry, qint64 offset, const Where& where,
                                 const Took& took)
{
    quint32 crc = quint32(crc32(0, Z_NULL, 0));
    qint64 done = 0;
    while (done < entry.size) {
        const qint64 n = std::min(kChunkBytes, entry.size - done);
        char* piece = where(done);
        if (ZipDirectory::readAt(fd, piece, n, offset + done) != n)
            return ZipFile::Result::Damaged;
        crc = quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(piece), size_t(n)));
        done += n;
        if (!took(piece, n, done))
            return ZipFile::Result::Stopped;
    }
    return crc == entry.crc ? ZipFile::Result::Read : ZipFile::Result::Damaged;
}

ZipFile::Result readStored(int fd, const ZipDirectory::Entry& entry, qint64 offset, const ZipFile::Take& take)
{
    const qint64 chunk = std::min(kChunkBytes, std::max<qint64>(entry.size, 1));
    std::unique_ptr<char[]> buffer(new char[size_t(chunk)]);
    return readStoredPieces(fd, entry, offset, [&](qint64) { return buffer.get(); },
                            [&](const char* piece, qint64 n, qint64 done) { return take(piece, n, done); });
}

// A raw deflate stream, freed when it goes.
class Inflater {
public:
    Inflater() { mReady = inflateInit2(&mStream, -MAX_WBITS) == Z_OK; }
    ~Inflater()
    {
        if (mReady)
            inflateEnd(&mStream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ready() const { return mReady; }
    z_stream& stream() { return mStream; }

private:
    z_stream mStream{};
    bool mReady = false;
};

// Each thread keeps one stream for the entries it reads, reset between
// them rather than made anew: a stream's state and window are some 40 KB
// of fresh memory. A read begun inside another (a take that reads) makes
// its own.
thread_local Inflater tInflater;
thread_local bool tInflaterBusy = false;

ZipFile::Result readDeflated(int fd, const ZipDirectory::Entry& entry, qint64 offset, const ZipFile::Take& take)
{
    std::optional<Inflater> own;
    const bool shared = !tInflaterBusy && tInflater.ready() && inflateReset(&tInflater.stream()) == Z_OK;
    if (!shared)
        own.emplace();
    Inflater& inflater = shared ? tInflater : *own;
    if (!inflater.ready())
        return ZipFile::Result::Damaged;
    if (shared)
        tInflaterBusy = true;
    const auto release = qScopeGuard([&] {
        if (shared)
            tInflaterBusy = false;
    });
    z_stream& z = inflater.stream();
    z.next_in = nullptr;                             // nothing left of an earlier entry
    z.avail_in = 0;
    // Buffers no larger than the entry: most entries read are a few
    // kilobytes, and a buffer of the whole chunk is fresh memory to map each time.
    const qint64 inputChunk = std::min(kInputChunkBytes, std::max<qint64>(entry.compressedSize, 1));
    const qint64 outputChunk = std::min(kChunkBytes, std::max<qint64>(entry.size, 1));
    std::unique_ptr<char[]> input(new char[size_t(inputChunk)]);
    std::unique_ptr<char[]> output(new char[size_t(outputChunk)]);
    quint32 crc = quint32(crc32(0, Z_NULL, 0));
    qint64 fed = 0;      // compressed bytes read
    qint64 produced = 0; // bytes handed on
    for (;;) {
        if (z.avail_in == 0) {
            const qint64 n = std::min(inputChunk, entry.compressedSize - fed);
            if (n <= 0 || ZipDirectory::readAt(fd, input.get(), n, offset + fed) != n)
                return ZipFile::Result::Damaged; // the stream runs past its entry
            z.next_in = reinterpret_cast<Bytef*>(input.get());
            z.avail_in = uInt(n);
            fed += n;
        }
        z.next_out = reinterpret_cast<Bytef*>(output.get());
        z.avail_out = uInt(outputChunk);
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && !(r == Z_BUF_ERROR && z.avail_in == 0))
            return ZipFile::Result::Damaged;
        const qint64 got = outputChunk - qint64(z.avail_out);
        // More than the directory promised is damage, whatever the caps allow.
        if (got > entry.size - produced)
            return ZipFile::Result::Damaged;
        if (got > 0) {
            crc = quint32(crc32_z(crc, reinterpret_cast<const Bytef*>(output.get()), size_t(got)));
            produced += got;
            if (!take(output.get(), got, fed - qint64(z.avail_in)))
                return ZipFile::Result::Stopped;
        }
        if (r == Z_STREAM_END)
            break;
    }
    return produced == entry.size && crc == entry.crc ? ZipFile::Result::Read : ZipFile::Result::Damaged;
}

} // namespace

ZipFile::Result ZipFile::readData(const ZipDirectory::Entry& entry, qint64 dataOffset, const Take& take) const
{
    if (entry.method == ZipDirectory::kMethodStored)
        return readStored(mFd, entry, dataOffset, take);
    return readDeflated(mFd, entry, dataOffset, take);
}

ZipFile::Result ZipFile::readStoredInto(const ZipDirectory::Entry& entry, qint64 dataOffset, char* destination,
                                        const std::function<bool(qint64 done)>& goOn) const
{
    if (entry.method != ZipDirectory::kMethodStored || entry.compressedSize != entry.size)
        return Result::Damaged;
    return readStoredPieces(mFd, entry, dataOffset, [&](qint64 done) { return destination + done; },
                            [&](const char*, qint64, qint64 done) { return goOn(done); });
}
