/*
 * Converts column values to plain types, and dates to and from the texts the records store. The
 * parsers accept more than the writers produce: partial dates, a "T" before the time and fractions
 * of a second. Bad input ends in a plain result, such as zero, an empty text or nullopt, which the
 * caller has to tell from real data.
 */
#include "database/records/RecordValues.h"

#include "core/Variant.h"
#include "core/VariantConversions.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace RecordValues {

QString text(const QVariant& value)
{
    return variantText(value);
}

qint64 integer(const QVariant& value)
{
    // A stored 0 and a value that is no integer look the same to the caller.
    return variantInteger(value).value_or(0);
}

double real(const QVariant& value)
{
    return variantReal(value).value_or(0.0);
}

QString sqlDateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString sqlDateTimeText(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

namespace {

// Year, optional month, optional day, then an optional time of day.
const QRegularExpression& datePattern()
{
    // Groups 1 to 6 are year, month, day, hour, minute and second. They are nested, so a part
    // needs those before it: "2020-05" matches, "2020-5" and "2020 10:30" do not. A fraction is
    // matched but not captured, and so dropped.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})(?:-(\\d{2})(?:-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?)?)?$"));
    return pattern;
}

} // namespace

std::optional<QDate> parseSqlDate(const QString& text)
{
    const QRegularExpressionMatch match = datePattern().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    // A missing group is captured as empty and becomes 1: "2019-07" gives 2019-07-01. A written
    // "00" stays 0 and makes the date invalid.
    const int month = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    const int day = match.captured(3).isEmpty() ? 1 : match.captured(3).toInt();
    const QDate date(year, month, day);
    if (!date.isValid() || year == 0)
        return std::nullopt;
    return date;
}

std::optional<QDateTime> parseSqlDateTime(const QString& text)
{
    const QRegularExpressionMatch match = datePattern().match(text.trimmed());
    // A full day is required here: "2019-07" is a date to parseSqlDate but no moment.
    if (!match.hasMatch() || match.captured(3).isEmpty())
        return std::nullopt;
    const std::optional<QDate> date = parseSqlDate(text);
    if (!date)
        return std::nullopt;
    QTime time(0, 0, 0);
    if (!match.captured(4).isEmpty()) {
        // "10:30" reads as 10:30:00. "25:00" fits the pattern but is no valid time, and then the
        // whole text is refused, not just its time.
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    const QDateTime moment(*date, time);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

QString base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QString text;
    // Room for the characters and the breaks: 200 bytes encode to 268 characters, four lines with
    // three breaks, 271 in all within the 272 reserved.
    text.reserve(encoded.size() + encoded.size() / 76 + 1);
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        // The break goes before each line but the first, so the text never ends in one.
        if (at > 0)
            text += QLatin1Char('\n');
        text += QLatin1String(encoded.mid(at, 76));
    }
    return text;
}

QByteArray fromBase64Text(const QString& text)
{
    // The default decoder skips characters outside the alphabet, line breaks of any kind among them.
    return QByteArray::fromBase64(text.toLatin1());
}

} // namespace RecordValues
