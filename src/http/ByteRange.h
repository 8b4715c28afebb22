#pragma once
// HTTP::ByteRange: the byte ranges that a "Range" header asks for, read the
// HTTP way (RFC 9110, 14.1.2): positions count from 0 and the last one is
// included; a header may list several, separated by commas.
//   "bytes=100-199"  the 100 bytes from offset 100
//   "bytes=500-"     from offset 500 to the end
//   "bytes=-500"     the last 500 bytes
// Positions may have any number of digits: a last position past the end
// ("bytes=0-18446744073709551615") is the end, a first one past it cannot
// be met.
// A header in another unit is ignored (the whole resource is sent); a
// "bytes" header that cannot be read, or any of whose ranges asks for
// nothing ("bytes=", "bytes=5-2", "bytes=-0"), is unsatisfiable. A plain
// value; nothing here fails.

#include <QByteArray>
#include <QList>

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

    // [start, end) offsets of a resource.
    struct Span {
        qint64 start = 0;
        qint64 end = 0;
        bool operator==(const Span&) const = default;
    };

    // More ranges than this in one header, or ranges that overlap, are
    // answered with the whole resource (RFC 9110, 14.2 lets a server ignore
    // such a set, which otherwise costs far more to send than it saves).
    static constexpr qsizetype kMaxParts = 16;

    ByteRange() = default;                              // Whole
    static ByteRange fromHeader(const QByteArray& value); // an empty value gives Whole

    // The first range of the header (Whole and Unsatisfiable for the set).
    Kind kind() const { return mKind; }
    qint64 first() const { return mFirst; }   // FromTo, From; else -1
    qint64 last() const { return mLast; }     // FromTo; else -1
    qint64 suffixLength() const { return mSuffix; } // Suffix; else -1
    // How many ranges the header lists (0 for Whole and Unsatisfiable).
    qsizetype count() const { return mRest.size() + (mKind == Kind::Whole || mKind == Kind::Unsatisfiable ? 0 : 1); }

    // The bytes of a resource of `total` bytes that the first range selects,
    // as [start, end) offsets. False when the range cannot be met; a Whole
    // range gives 0 and total.
    bool resolve(qint64 total, qint64* start, qint64* end) const;

    // The parts of a resource of `total` bytes that the whole set selects,
    // in the order asked; a range that cannot be met is left out. Empty when
    // none can be met (the answer is then 416). One span covering the whole
    // resource for Whole, and for a set of more than kMaxParts ranges or of
    // ranges that overlap.
    QList<Span> spans(qint64 total) const;

private:
    struct Spec {
        Kind kind = Kind::Whole;
        qint64 first = -1;
        qint64 last = -1;
        qint64 suffix = -1;
    };
    static bool p_resolve(const Spec& spec, qint64 total, qint64* start, qint64* end);
    static Spec p_read(const QByteArray& text);

    Kind mKind = Kind::Whole;
    qint64 mFirst = -1;
    qint64 mLast = -1;
    qint64 mSuffix = -1;
    QList<Spec> mRest; // the ranges after the first
};

} // namespace HTTP
