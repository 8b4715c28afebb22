#pragma once
// ZipFile: one opening of a zip for one request: the index (ZipDirectory,
// kept by the caller between requests while the file stays) and one
// entry's bytes, read by seeking to its local header.
//
// An entry is read here only when stored or deflated, not encrypted, and
// its local header names the same bytes, name flag and method as the
// central directory, with no extra field that changes libarchive's reading
// (libarchive names entries by their local headers); else dataOffset()
// answers none and libarchive reads it. The bytes handed
// on are checked against the directory's size and CRC-32: a mismatch is
// damage, never data.
//
// Nothing here writes; the callers' caps and confined writer apply to what
// it hands on. One request's, on one thread; the file closes with it
// (a lent descriptor stays open: its caller closes it).

#include "ebook/extraction/FileStamp.h"
#include "ebook/extraction/ZipDirectory.h"

#include <functional>

// What a caller keeps between requests on one source: the index and the
// state of the file it was read from (FileStamp): a file that no longer
// matches is read again. Also remembers that a file is not served, so each
// request does not look again.
struct ZipIndexCache {
    using Stamp = FileStamp;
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
    // matches its stamp (cache may be null), else the one its thread read
    // last when that was of this very file (path and stamp), else read
    // afresh. Each thread keeps the last index it read of a small zip (a
    // book's), so that a file checked and then read, each with a cache of
    // its own (the import's check, then the book's reader), is indexed once.
    ZipFile(const QString& path, ZipIndexCache* cache);
    // The same over fd, already open on path for reading, which the caller
    // keeps open while this object lives and closes itself: a check that
    // opened the file reads its entries without opening it again.
    ZipFile(const QString& path, int fd, ZipIndexCache* cache);
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // The index; null when the file did not open or is not served. The
    // same object for every opening of the file while it stays as it was
    // (through the cache or the thread's last index).
    const ZipDirectory* index() const { return mIndex.get(); }
    const std::shared_ptr<const ZipDirectory>& sharedIndex() const { return mIndex; }

    // Where entry's data begins, after checking its local header (above);
    // none when this class does not read that entry.
    std::optional<qint64> dataOffset(const ZipDirectory::Entry& entry) const;
    // Hands entry's bytes, from dataOffset on, to take in pieces. Read when
    // every byte was handed and matched the directory's size and CRC-32;
    // Stopped when take answered false; Damaged for a short file, a bad
    // deflate stream or a size or CRC-32 mismatch.
    Result readData(const ZipDirectory::Entry& entry, qint64 dataOffset, const Take& take) const;
    // A stored entry's bytes (method stored, as dataOffset served it)
    // straight into destination, which holds entry.size bytes, with no
    // buffer between; the same results as readData. goOn is asked after
    // each piece with the bytes read so far; false stops the read.
    Result readStoredInto(const ZipDirectory::Entry& entry, qint64 dataOffset, char* destination,
                          const std::function<bool(qint64 done)>& goOn) const;

private:
    void p_index(const QString& path, ZipIndexCache* cache);

    int mFd = -1;
    bool mOwnsFd = true;
    std::shared_ptr<const ZipDirectory> mIndex;
};
