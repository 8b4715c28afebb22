#include "ebook/extraction/ZipDirectory.h"

#include "ebook/extraction/ExtractionLimits.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

// The records read here, little-endian throughout:
//
// End of central directory (the last one in the file):
//  offset size meaning
//     0    4  "PK\5\6"
//     4    2  number of this disk            (0)
//     6    2  disk holding the directory     (0)
//     8    2  entries on this disk           (= total)
//    10    2  entries in all                 (the count, modulo 65536)
//    12    4  directory size
//    16    4  directory offset
//    20    2  comment length
//
// ZIP64 locator, just before that record:
//     0    4  "PK\6\7"
//     4    4  disk holding the ZIP64 record  (0)
//     8    8  ZIP64 record offset
//    16    4  number of disks                (1)
//
// ZIP64 end of central directory:
//     0    4  "PK\6\6"
//     4    8  size of the rest of the record
//    16    4  number of this disk            (0)
//    20    4  disk holding the directory     (0)
//    24    8  entries on this disk           (= total)
//    32    8  entries in all
//    40    8  directory size
//    48    8  directory offset
//
// Central directory header:
//     0    4  "PK\1\2"
//     4    2  version made by: high byte the system (0 DOS, 3 Unix)
//     6    2  version needed: high byte 0 lets a DOS name use backslashes
//     8    2  flags: bit 0 encrypted, 3 sizes after the data, 6 strong
//             encryption, 11 name in UTF-8, 13 directory encrypted
//    10    2  method (0 stored, 8 deflate)
//    16    4  CRC-32
//    20    4  compressed size    (0xFFFFFFFF: in the ZIP64 extra field)
//    24    4  size               (likewise)
//    28    2  name length
//    30    2  extra field length
//    32    2  comment length
//    38    4  external attributes: Unix mode in the high half (system 3),
//             0x10 a folder (system 0)
//    42    4  local header offset (0xFFFFFFFF: in the ZIP64 extra field)
//    46       name, extra fields (id, size, data), comment

namespace {

constexpr qint64 kEndRecordBytes = 22;
constexpr qint64 kLocatorBytes = 20;
constexpr qint64 kZip64RecordBytes = 56;
constexpr qint64 kCentralHeaderBytes = 46;
// libarchive looks for the end record only this far from the end; an
// archive whose comment hides it further up is left to libarchive.
constexpr qint64 kTailBytes = 16 * 1024;
constexpr qint64 kMaxDirectoryBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxZip64RecordBytes = 16 * 1024;
constexpr quint32 kLong = 0xFFFFFFFFu;
constexpr qint64 kLocalHeaderBytes = ZipDirectory::kLocalHeaderBytes;
constexpr quint16 kFlagUtf8Name = ZipDirectory::kFlagUtf8Name;
constexpr quint16 kFlagDirectoryEncrypted = ZipDirectory::kFlagDirectoryEncrypted;

// Extra fields that change what libarchive makes of an entry when it reads
// the local header: a Unicode path, the "xl" attributes, AES encryption.
constexpr quint16 kExtraZip64 = 0x0001;
constexpr quint16 kExtraTimes = 0x5455;
constexpr quint16 kExtraUnicodePath = 0x7075;
constexpr quint16 kExtraXl = 0x6c78;
constexpr quint16 kExtraAes = 0x9901;

constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kTypeFifo = 0010000;
constexpr quint32 kTypeFolder = 0040000;
constexpr quint32 kTypeFile = 0100000;

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint64 le64(const char* p)
{
    return qFromLittleEndian<quint64>(p);
}

// Where the central directory is, from the end records.
struct DirectoryPlace {
    qint64 offset = 0;
    qint64 size = 0;
    quint64 count = 0;
    bool countIsModulo = false; // the 16-bit count of a zip without ZIP64 records
};

std::optional<DirectoryPlace> zip64Place(int fd, const char* locator, qint64 locatorOffset)
{
    if (le32(locator + 4) != 0 || le32(locator + 16) != 1)
        return std::nullopt;
    const quint64 recordOffset = le64(locator + 8);
    if (recordOffset > quint64(locatorOffset) - kZip64RecordBytes || locatorOffset < kZip64RecordBytes)
        return std::nullopt;
    const auto head = ZipDirectory::readExactly(fd, kZip64RecordBytes, qint64(recordOffset));
    if (!head || !head->startsWith("PK\x06\x06"))
        return std::nullopt;
    const char* p = head->constData();
    const quint64 recordSize = le64(p + 4) + 12;
    if (recordSize < quint64(kZip64RecordBytes) || recordSize > quint64(kMaxZip64RecordBytes)
        || qint64(recordOffset + recordSize) > locatorOffset)
        return std::nullopt;
    if (le32(p + 16) != 0 || le32(p + 20) != 0 || le64(p + 24) != le64(p + 32))
        return std::nullopt;
    const quint64 size = le64(p + 40);
    const quint64 offset = le64(p + 48);
    // The directory ends where the ZIP64 record begins: no gap, no data
    // prepended to the archive (libarchive corrects for those; we leave
    // such archives to it).
    if (size > recordOffset || offset != recordOffset - size)
        return std::nullopt;
    return DirectoryPlace{qint64(offset), qint64(size), le64(p + 32), false};
}

std::optional<DirectoryPlace> directoryPlace(int fd, qint64 fileSize)
{
    if (fileSize < kEndRecordBytes)
        return std::nullopt;
    const qint64 tailSize = std::min(kTailBytes, fileSize);
    const qint64 tailStart = fileSize - tailSize;
    const auto tail = ZipDirectory::readExactly(fd, tailSize, tailStart);
    if (!tail)
        return std::nullopt;
    const char* t = tail->constData();
    for (qint64 i = tailSize - kEndRecordBytes; i >= 0; --i) {
        if (std::memcmp(t + i, "PK\x05\x06", 4) != 0)
            continue;
        // The last end record is the archive's (an earlier one may belong
        // to a stored zip inside it).
        const char* p = t + i;
        const qint64 recordOffset = tailStart + i;
        if (i >= kLocatorBytes && std::memcmp(p - kLocatorBytes, "PK\x06\x07", 4) == 0)
            return zip64Place(fd, p - kLocatorBytes, recordOffset - kLocatorBytes);
        if (le16(p + 4) != 0 || le16(p + 6) != 0 || le16(p + 8) != le16(p + 10))
            return std::nullopt;
        const qint64 size = le32(p + 12);
        const qint64 offset = le32(p + 16);
        if (offset + size != recordOffset)
            return std::nullopt;
        return DirectoryPlace{offset, size, le16(p + 10), true};
    }
    return std::nullopt;
}

// The ZIP64 extra field replaces the 32-bit values that are all ones, in
// this order. False when it is too short or a value does not fit.
bool applyZip64(const char* p, qint64 size, quint64* values[3])
{
    qint64 at = 0;
    for (int i = 0; i < 3; ++i) {
        if (*values[i] != kLong)
            continue;
        if (at + 8 > size)
            return false;
        *values[i] = le64(p + at);
        if (*values[i] > quint64(std::numeric_limits<qint64>::max()))
            return false;
        at += 8;
    }
    return true;
}

// Walks an entry's extra fields; false when one is malformed or changes
// what libarchive would make of the entry.
bool readExtra(const char* p, qint64 size, quint64* values[3])
{
    qint64 at = 0;
    while (at < size) {
        if (at + 4 > size)
            return false;
        const quint16 id = le16(p + at);
        const qint64 length = le16(p + at + 2);
        at += 4;
        if (at + length > size)
            return false;
        switch (id) {
        case kExtraZip64:
            if (!applyZip64(p + at, length, values))
                return false;
            break;
        case kExtraTimes:
            if (length == 0)
                return false; // libarchive refuses the entry
            break;
        case kExtraUnicodePath:
        case kExtraXl:
        case kExtraAes:
            return false;
        default:
            break;
        }
        at += length;
    }
    return true;
}

// The entry's kind as libarchive settles it, or none for anything but a
// plain file or a folder. name may gain its closing slash.
std::optional<ZipDirectory::Kind> entryKind(quint8 system, quint32 attributes, QString& name)
{
    quint32 type = 0;
    if (system == 3)
        type = (attributes >> 16) & kTypeMask;
    else if (system == 0)
        type = (attributes & 0x10) ? kTypeFolder : kTypeFile;
    if (type == kTypeFifo)
        type = kTypeFile; // archivers that read from a pipe record it as one
    if (type != kTypeFolder && name.endsWith(u'/'))
        type = kTypeFolder;
    else if (type == 0)
        type = kTypeFile;
    if (type == kTypeFile)
        return ZipDirectory::Kind::File;
    if (type != kTypeFolder)
        return std::nullopt;
    if (!name.endsWith(u'/'))
        name.append(u'/');
    return ZipDirectory::Kind::Folder;
}

// One central directory header at p (room bytes left in the directory);
// false when the index cannot serve it. *used: the header's whole length.
bool readHeader(const char* p, qint64 room, qint64 directoryOffset, QStringDecoder& utf8, ZipDirectory::Entry& entry,
                qint64* used)
{
    if (room < kCentralHeaderBytes || std::memcmp(p, "PK\x01\x02", 4) != 0)
        return false;
    const qint64 nameLength = le16(p + 28);
    const qint64 extraLength = le16(p + 30);
    const qint64 commentLength = le16(p + 32);
    *used = kCentralHeaderBytes + nameLength + extraLength + commentLength;
    if (*used > room || nameLength == 0)
        return false;
    entry.flags = le16(p + 8);
    if (entry.flags & kFlagDirectoryEncrypted)
        return false;
    entry.method = le16(p + 10);
    entry.crc = le32(p + 16);
    quint64 compressed = le32(p + 20);
    quint64 size = le32(p + 24);
    quint64 offset = le32(p + 42);
    if (!ZipDirectory::readExtraFields(p + kCentralHeaderBytes + nameLength, extraLength, size, compressed, offset))
        return false;
    if (compressed == kLong || size == kLong || offset == kLong)
        return false; // all ones without the ZIP64 field that would replace them
    if (offset > quint64(directoryOffset - kLocalHeaderBytes) || directoryOffset < kLocalHeaderBytes)
        return false;
    entry.compressedSize = qint64(compressed);
    entry.size = qint64(size);
    entry.headerOffset = qint64(offset);

    entry.storedName = QByteArray(p + kCentralHeaderBytes, nameLength);
    if (entry.storedName.contains('\0'))
        return false;
    // Names as libarchive gives them in a UTF-8 locale: flagged names must
    // decode (libarchive drops those that do not); unflagged bytes pass
    // through, and what is not UTF-8 becomes U+FFFD on both routes.
    utf8.resetState();
    entry.name = utf8(entry.storedName);
    const bool decodes = !utf8.hasError();
    if (entry.flags & kFlagUtf8Name) {
        if (!decodes)
            return false;
        // libarchive composes flagged names (NFC); a name that is not
        // composed already is left to it, whose tables may differ from Qt's.
        const bool ascii = std::all_of(entry.storedName.cbegin(), entry.storedName.cend(),
                                       [](char c) { return quint8(c) < 0x80; });
        if (!ascii && entry.name != entry.name.normalized(QString::NormalizationForm_C))
            return false;
    } else if (!decodes) {
        entry.name = QString::fromUtf8(entry.storedName); // as libarchive's raw bytes come out
    }
    const quint8 neededSystem = quint8(le16(p + 6) >> 8);
    if (neededSystem == 0 && !entry.name.contains(u'/') && entry.name.contains(u'\\')) {
        // libarchive turns the backslashes only in a name it can decode.
        if (!decodes)
            return false;
        entry.name.replace(u'\\', u'/');
    }
    const auto kind = entryKind(quint8(le16(p + 4) >> 8), le32(p + 38), entry.name);
    if (!kind)
        return false;
    entry.kind = *kind;
    return true;
}

} // namespace

bool ZipDirectory::readExtraFields(const char* p, qint64 length, quint64& size, quint64& compressed, quint64& offset)
{
    quint64* values[3] = {&size, &compressed, &offset};
    return readExtra(p, length, values);
}

qint64 ZipDirectory::readAt(int fd, char* into, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::optional<QByteArray> ZipDirectory::readExactly(int fd, qint64 size, qint64 offset)
{
    if (size < 0 || offset < 0)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    if (readAt(fd, bytes.data(), size, offset) != size)
        return std::nullopt;
    return bytes;
}

std::shared_ptr<const ZipDirectory> ZipDirectory::read(int fd, qint64 fileSize)
{
    const auto place = directoryPlace(fd, fileSize);
    if (!place || place->size > kMaxDirectoryBytes)
        return nullptr;
    if (place->count > quint64(ExtractionLimits::maxEntries()))
        return nullptr; // libarchive's route counts and stops at the cap
    const auto directory = readExactly(fd, place->size, place->offset);
    if (!directory)
        return nullptr;

    auto index = std::make_shared<ZipDirectory>();
    index->mDataEnd = place->offset;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const char* p = directory->constData();
    qint64 at = 0;
    while (at < place->size) {
        if (index->mEntries.size() >= ExtractionLimits::maxEntries())
            return nullptr;
        Entry entry;
        qint64 used = 0;
        if (!readHeader(p + at, place->size - at, place->offset, utf8, entry, &used))
            return nullptr;
        index->mEntries.append(std::move(entry));
        at += used;
    }
    const quint64 count = quint64(index->mEntries.size());
    if ((place->countIsModulo ? count % 65536 : count) != place->count)
        return nullptr;

    // libarchive visits entries in the order of their local headers and
    // keeps one of several at the same offset; we leave those to it.
    std::stable_sort(index->mEntries.begin(), index->mEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.headerOffset < b.headerOffset; });
    // A zip from its first byte: data before it (a self-extractor, another
    // format with a zip behind it) may make libarchive read the file as
    // something else, so such files are its to read.
    const qint64 first = index->mEntries.isEmpty() ? place->offset : index->mEntries.first().headerOffset;
    const auto magic = readExactly(fd, 4, 0);
    if (first != 0 || !magic || *magic != (index->mEntries.isEmpty() ? "PK\x05\x06" : "PK\x03\x04"))
        return nullptr;
    for (qsizetype i = 0; i < index->mEntries.size(); ++i) {
        if (i > 0 && index->mEntries[i].headerOffset == index->mEntries[i - 1].headerOffset)
            return nullptr;
        auto slot = index->mByName.find(index->mEntries[i].name);
        if (slot == index->mByName.end())
            index->mByName.insert(index->mEntries[i].name, i);
        else
            *slot = -1;
    }
    return index;
}

ZipDirectory::Match ZipDirectory::find(const QString& name) const
{
    // Exact: two names differing in case are two entries.
    const auto slot = mByName.constFind(name);
    if (slot == mByName.cend())
        return Match{};
    if (*slot < 0)
        return Match{nullptr, true};
    return Match{&mEntries[*slot], false};
}
