#pragma once
// ZipDirectory: a zip's entry index, read from its end-of-central-directory
// record (and the ZIP64 locator and record when there is one) and its
// central directory, without visiting every local header; and ZipFile, one
// opening of a zip that reads one entry by seeking to its local header.
// Listing a 500-page comic this way reads ~40 KB instead of a block at each
// of 500 local headers.
//
// The index serves a zip only when it can answer exactly as the libarchive
// route would (ArchiveFile's fallback), so results do not depend on which
// route ran:
//  1. Names as libarchive gives them in a UTF-8 locale: the stored bytes as
//     UTF-8 (flag bit 11 or not: libarchive passes unflagged bytes through
//     as the locale's, and undecodable bytes come out as U+FFFD either
//     way); backslashes become slashes in a DOS name without a slash; a
//     folder's name ends in "/". Entries in the order of their local
//     headers.
//  2. Only plain files and folders, in one volume, their headers inside the
//     file before the central directory, all at distinct offsets, the
//     directory exactly where the end record says and no larger than 64 MiB,
//     at most ExtractionLimits::maxEntries() entries. Anything else (a link,
//     a device, a flagged name that is not UTF-8, a Unicode-path or "xl"
//     extra field, an encrypted directory, damage, a comment past the last
//     16 KiB) answers none: libarchive reads that archive.
//  3. An entry is read here only when stored or deflated, not encrypted,
//     and its local header names the same bytes and method as the central
//     directory; else dataOffset() answers none and libarchive reads it.
//     The bytes handed on are checked against the directory's size and
//     CRC-32; a mismatch is damage, never data.
//
// Nothing here writes; the callers' caps and confined writer apply to what
// it hands on. An index is immutable once read and may be shared between
// threads; a ZipFile is one request's, on one thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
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

private:
    QList<Entry> mEntries;          // in local-header order
    QHash<QString, qsizetype> mByName; // index into mEntries; -1 for a name borne by several
    qint64 mDataEnd = 0;
};

// What a caller keeps between requests on one source: the index and the
// state of the file it was read from (size, modification and change times,
// inode). A file that no longer matches is read again; the change time
// catches a rewrite in place that put the modification time back. Also
// remembers that a file is not served, so each request does not look again.
struct ZipIndexCache {
    struct Stamp {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp;
    bool known = false;
    std::shared_ptr<const ZipDirectory> index; // null: not served
};

class ZipFile {
public:
    // Pieces of an entry's bytes: (bytes, size, compressed bytes of the
    // entry read so far); answers false to stop.
    using Take = std::function<bool(const char*, qint64, qint64)>;
    enum class Result { Read, Stopped, Damaged };

    // Opens path for reading; the index from cache when the file still
    // matches its stamp (cache may be null: read afresh).
    ZipFile(const QString& path, ZipIndexCache* cache);
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // The index; null when the file did not open or is not served.
    const ZipDirectory* index() const { return mIndex.get(); }

    // Where entry's data begins, after checking its local header (rule 3);
    // none when this class does not read that entry.
    std::optional<qint64> dataOffset(const ZipDirectory::Entry& entry) const;
    // Hands entry's bytes, from dataOffset on, to take in pieces. Read when
    // every byte was handed and matched the directory's size and CRC-32;
    // Stopped when take answered false; Damaged for a short file, a bad
    // deflate stream or a size or CRC-32 mismatch.
    Result readData(const ZipDirectory::Entry& entry, qint64 dataOffset, const Take& take) const;

private:
    int mFd = -1;
    std::shared_ptr<const ZipDirectory> mIndex;
};
