#pragma once
// HTTP::ByteRange: the byte range that a "Range" header asks for, read the
// HTTP way (RFC 9110): positions count from 0 and the last one is included.
//   "bytes=100-199"  the 100 bytes from offset 100
//   "bytes=500-"     from offset 500 to the end
//   "bytes=-500"     the last 500 bytes
// Only the first range of a list is served. A header in another unit is
// ignored (the whole resource is sent); a "bytes" header that cannot be read
// or that asks for nothing ("bytes=", "bytes=5-2", "bytes=-0") is
// unsatisfiable. A plain value; nothing here fails.

#include <QByteArray>

namespace HTTP {

class ByteRange {
public:
    enum class Kind {
        Whole,          // no range asked: the whole resource
        FromTo,         // first-last
        From,           // first- (to the end)
        Suffix,         // -length (the last bytes)
        Unsatisfiable,  // asked, but unreadable or empty
    };

    ByteRange() = default;                              // Whole
    static ByteRange fromHeader(const QByteArray& value); // an empty value gives Whole

    Kind kind() const { return mKind; }
    qint64 first() const { return mFirst; }   // FromTo, From; else -1
    qint64 last() const { return mLast; }     // FromTo; else -1
    qint64 suffixLength() const { return mSuffix; } // Suffix; else -1

    // The bytes of a resource of `total` bytes that the range selects, as
    // [start, end) offsets. False when the range cannot be met (the answer is
    // then 416); a Whole range gives 0 and total.
    bool resolve(qint64 total, qint64* start, qint64* end) const;

private:
    Kind mKind = Kind::Whole;
    qint64 mFirst = -1;
    qint64 mLast = -1;
    qint64 mSuffix = -1;
};

} // namespace HTTP
