/*
 * Turns the value of a "Range" header into offsets that a sender can use. fromHeader cuts the list
 * at its commas and has p_read classify each element, without knowing the size of the resource.
 * The size comes in later, when resolve or spans pass the stored ranges through p_resolve. The
 * result therefore keeps no state about a resource and can be applied to several sizes.
 */
#include "http/ByteRange.h"

#include "http/TextScan.h"

#include <algorithm>
#include <limits>

namespace HTTP {

namespace {

// A position: any number of digits (RFC 9110 sets no limit). One past what
// a qint64 holds reads as its largest value: no resource is that long, so
// a first position there is past the end and a last one is clamped to it.
bool readPosition(const QByteArray& text, qint64* value)
{
    if (text.isEmpty() || !TextScan::isDigits(text))
        return false;
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    qint64 read = 0;
    for (const char digit : text) {
        const int d = digit - '0';
        // Tested before multiplying, since a signed overflow would be undefined. After
        // 922337203685477580 a 7 still fits and gives the largest value; an 8 does not and is
        // clamped.
        if (read > (kLargest - d) / 10) {
            read = kLargest;
            break;
        }
        read = read * 10 + d;
    }
    *value = read;
    return true;
}

} // namespace

ByteRange::Spec ByteRange::p_read(const QByteArray& text)
{
    Spec spec;
    // The result starts as a refusal, and only a complete match below changes it, so "5-2", "-0"
    // and "abc" need no branch of their own.
    spec.kind = Kind::Unsatisfiable;
    const QByteArray trimmed = text.trimmed();
    // The first dash separates the two positions. In "1-2-3" the second text is "2-3", which is
    // not a number, so the range is refused.
    const qsizetype dash = trimmed.indexOf('-');
    if (dash < 0)
        return spec;
    const QByteArray firstText = trimmed.left(dash).trimmed();
    const QByteArray lastText = trimmed.mid(dash + 1).trimmed();
    qint64 first = 0;
    qint64 last = 0;
    if (firstText.isEmpty()) {
        if (readPosition(lastText, &last) && last > 0) {
            spec.kind = Kind::Suffix;
            spec.suffix = last;
        }
    } else if (readPosition(firstText, &first)) {
        if (lastText.isEmpty()) {
            spec.kind = Kind::From;
            spec.first = first;
        } else if (readPosition(lastText, &last) && last >= first) {
            spec.kind = Kind::FromTo;
            spec.first = first;
            spec.last = last;
        }
    }
    return spec;
}

ByteRange ByteRange::fromHeader(const QByteArray& value)
{
    ByteRange range;
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return range;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0 || !TextScan::equalsIgnoringCase(trimmed.left(equals).trimmed(), "bytes"))
        return range; // another unit, or none: ignored

    // From here on an early return means Unsatisfiable: in "0-5,9-2" the second element spoils the
    // whole header.
    range.mKind = Kind::Unsatisfiable;
    QList<Spec> specs;
    for (const QByteArray& element : trimmed.mid(equals + 1).split(',')) {
        if (element.trimmed().isEmpty())
            continue; // empty list elements are allowed (RFC 9110, 5.6.1)
        const Spec spec = p_read(element);
        if (spec.kind == Kind::Unsatisfiable)
            return range;
        specs.append(spec);
    }
    if (specs.isEmpty())
        return range;
    range.mKind = specs.first().kind;
    range.mFirst = specs.first().first;
    range.mLast = specs.first().last;
    range.mSuffix = specs.first().suffix;
    range.mRest = specs.mid(1);
    return range;
}

bool ByteRange::p_resolve(const Spec& spec, qint64 total, qint64* start, qint64* end)
{
    switch (spec.kind) {
    case Kind::Whole:
        *start = 0;
        *end = total;
        return true;
    case Kind::FromTo:
        // With 500 bytes, "0-999" gives 0 and min(999, 499) + 1 = 500. Clamping before adding 1
        // keeps the largest position from overflowing.
        if (spec.first >= total)
            return false;
        *start = spec.first;
        *end = qMin(spec.last, total - 1) + 1;
        return true;
    case Kind::From:
        if (spec.first >= total)
            return false;
        *start = spec.first;
        *end = total;
        return true;
    case Kind::Suffix:
        // A suffix longer than the resource takes all of it: the last 500 of 300 bytes are 0 to
        // 300.
        if (total <= 0)
            return false;
        *start = qMax<qint64>(0, total - spec.suffix);
        *end = total;
        return true;
    case Kind::Unsatisfiable:
        break;
    }
    return false;
}

bool ByteRange::resolve(qint64 total, qint64* start, qint64* end) const
{
    return p_resolve({mKind, mFirst, mLast, mSuffix}, total, start, end);
}

QList<ByteRange::Span> ByteRange::spans(qint64 total) const
{
    if (mKind == Kind::Whole)
        return {{0, total}};
    if (mKind == Kind::Unsatisfiable)
        return {};
    if (count() > kMaxParts)
        return {{0, total}};
    QList<Span> parts;
    Span span;
    if (p_resolve({mKind, mFirst, mLast, mSuffix}, total, &span.start, &span.end))
        parts.append(span);
    for (const Spec& spec : mRest) {
        if (p_resolve(spec, total, &span.start, &span.end))
            parts.append(span);
    }
    // Only this copy is sorted, because the parts are returned in the order asked.
    QList<Span> sorted = parts;
    std::sort(sorted.begin(), sorted.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        // Ends are exclusive, so "0-99,100-199" merely touches (100 against 100) and passes, while
        // "0-100,100-199" overlaps.
        if (sorted[i].start < sorted[i - 1].end)
            return {{0, total}};
    }
    return parts;
}

} // namespace HTTP
