#include "http/ByteRange.h"

#include "http/TextScan.h"

#include <QList>

namespace HTTP {

namespace {

// A position: 1 to 18 digits, so that it never overflows.
bool readPosition(const QByteArray& text, qint64* value)
{
    if (text.size() > 18 || !TextScan::isDigits(text))
        return false;
    *value = TextScan::leadingInteger(text);
    return true;
}

} // namespace

ByteRange ByteRange::fromHeader(const QByteArray& value)
{
    ByteRange range;
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return range;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0 || !TextScan::equalsIgnoringCase(trimmed.left(equals).trimmed(), "bytes"))
        return range; // another unit, or none: ignored

    range.mKind = Kind::Unsatisfiable;
    const QByteArray spec = trimmed.mid(equals + 1).split(',').first().trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return range;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    qint64 first = 0;
    qint64 last = 0;
    if (firstText.isEmpty()) {
        if (readPosition(lastText, &last) && last > 0) {
            range.mKind = Kind::Suffix;
            range.mSuffix = last;
        }
    } else if (readPosition(firstText, &first)) {
        if (lastText.isEmpty()) {
            range.mKind = Kind::From;
            range.mFirst = first;
        } else if (readPosition(lastText, &last) && last >= first) {
            range.mKind = Kind::FromTo;
            range.mFirst = first;
            range.mLast = last;
        }
    }
    return range;
}

bool ByteRange::resolve(qint64 total, qint64* start, qint64* end) const
{
    switch (mKind) {
    case Kind::Whole:
        *start = 0;
        *end = total;
        return true;
    case Kind::FromTo:
        if (mFirst >= total)
            return false;
        *start = mFirst;
        *end = qMin(mLast, total - 1) + 1;
        return true;
    case Kind::From:
        if (mFirst >= total)
            return false;
        *start = mFirst;
        *end = total;
        return true;
    case Kind::Suffix:
        if (total <= 0)
            return false;
        *start = qMax<qint64>(0, total - mSuffix);
        *end = total;
        return true;
    case Kind::Unsatisfiable:
        break;
    }
    return false;
}

} // namespace HTTP
