#pragma once
// ZipDirectory: a zip's entry index, read from its end-of-central-directory
// record (and the ZIP64 locator and record when there is one) and its
// central directory, without visiting every local header (ZipFile then
// reads one entry by seeking to it). Listing a 500-page comic this way
// reads ~40 KB instead of a block at each of 500 local headers.
//
// The index serves a zip only when it can answer exactly as the libarchive
// route would (ArchiveFile's fallback), so results do not depend on which
// route ran:
//  1. Names as libarchive gives them in a UTF-8 locale: the stored bytes as
//     UTF-8 (flag bit 11 or not: libarchive passes unflagged bytes through
//     as the locale's, and undecodable bytes come out as U+FFFD either
//     way; it composes flagged names, so those must be composed already);
//     backslashes become slashes in a DOS name without a slash; a folder's
//     name ends in "/". Entries in the order of their local headers.
//  2. Only plain files and folders, in one volume, their headers inside the
//     file before the central directory, all at distinct offsets, the
//     directory exactly where the end record says and no larger than 64 MiB,
//     at most ExtractionLimits::maxEntries() entries. Anything else (a link,
//     a device, a flagged name that is not composed UTF-8, a Unicode-path or "xl"
//     extra field, an encrypted directory, damage, a comment past the last
//     16 KiB) answers none: libarchive reads that archive.
//
// An index is immutable once read and may be shared between threads.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ZipDirectory {
public:
    enum class Kind { File, Folder };
    struct Entry {
        QString name;           // as listed (rule 1)
        QByteArray storedName;  // the directory's bytes, matched against the local header
        qint64 headerOffset = 0;
        qint64 compressedSize = 0;
        qint64 size = 0;
        quint32 crc = 0;
        quint16 method = 0;
        quint16 flags = 0;
        Kind kind = Kind::File;
    };
    // The one entry of that exact name, or none; `several` when more than
    // one entry bears it (which one a request means is then libarchive's
    // call).
    struct Match {
        const Entry* entry = nullptr;
        bool several = false;
    };

    // The index of the zip open at fd (fileSize bytes long); none when the
    // file is not a zip the index serves whole (rule 2).
    static std::shared_ptr<const ZipDirectory> read(int fd, qint64 fileSize);

    const QList<Entry>& entries() const { return mEntries; }
    Match find(const QString& name) const;
    // Where an entry's data may end: the start of the central directory.
    qint64 dataEnd() const { return mDataEnd; }

    // Flag bits and methods of the headers (frozen: the zip format's).
    static constexpr quint16 kFlagEncrypted = 1 << 0;
    static constexpr quint16 kFlagStrongEncryption = 1 << 6;
    static constexpr quint16 kFlagUtf8Name = 1 << 11;
    static constexpr quint16 kFlagDirectoryEncrypted = 1 << 13;
    static constexpr quint16 kMethodStored = 0;
    static constexpr quint16 kMethodDeflate = 8;
    static constexpr qint64 kLocalHeaderBytes = 30;

    // Walks a header's extra fields, replacing those of size, compressed
    // size and local header offset that are all ones (0xFFFFFFFF) from the
    // ZIP64 field; false when a field is malformed or would change what
    // libarchive makes of the entry (a Unicode path, "xl" attributes, AES).
    static bool readExtraFields(const char* p, qint64 length, quint64& size, quint64& compressed, quint64& offset);

    // Up to size bytes of the file at offset; answers how many came (fewer
    // at its end or on an error).
    static qint64 readAt(int fd, char* into, qint64 size, qint64 offset);
    // Exactly size bytes at offset, or none.
    static std::optional<QByteArray> readExactly(int fd, qint64 size, qint64 offset);

private:
    QList<Entry> mEntries;          // in local-header order
    QHash<QString, qsizetype> mByName; // index into mEntries; -1 for a name borne by several
    qint64 mDataEnd = 0;
};
