#include "ebook/record/PublicationDate.h"

#include <QRegularExpression>

namespace ZNTEBookLib {

namespace {

// Year, optional month, optional day; then an optional time of day with an
// optional zone. The groups: 1 year, 2 month, 3 day, 4 the time part.
const QRegularExpression& datePattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})(?:-([0-9]{2})(?:-([0-9]{2})"
        "([Tt ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:\\.[0-9]+)?)?(?:[Zz]|[+-][0-9]{2}(?::?[0-9]{2})?)?)?"
        ")?)?$"));
    return pattern;
}

bool timeIsReadable(const QString& time)
{
    // time is "Thh:mm..." or " hh:mm...": the pattern fixed its shape.
    const int hour = time.mid(1, 2).toInt();
    const int minute = time.mid(4, 2).toInt();
    const int second = time.size() >= 9 && time.at(6) == QLatin1Char(':') ? time.mid(7, 2).toInt() : 0;
    return hour <= 24 && minute < 60 && second <= 60;
}

// The number of the ASCII digits of text from at to at + count; -1 when
// one is no digit or text ends before.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "YYYY", "YYYY-MM" or "YYYY-MM-DD" exactly (what the library stores), read
// without the pattern; false for anything else, which the pattern reads.
bool plainDate(QStringView text, int& year, int& month, int& day, bool& hasMonth, bool& hasDay)
{
    const qsizetype n = text.size();
    if (n != 4 && n != 7 && n != 10)
        return false;
    year = digitsAt(text, 0, 4);
    hasMonth = n >= 7;
    hasDay = n == 10;
    month = hasMonth && text.at(4) == QLatin1Char('-') ? digitsAt(text, 5, 2) : 0;
    day = hasDay && text.at(7) == QLatin1Char('-') ? digitsAt(text, 8, 2) : 0;
    return year >= 0 && (!hasMonth || (text.at(4) == QLatin1Char('-') && month >= 0))
        && (!hasDay || (text.at(7) == QLatin1Char('-') && day >= 0));
}

} // namespace

std::optional<PublicationDate> PublicationDate::parse(const QString& text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    bool hasMonth = false;
    bool hasDay = false;
    QString time;
    if (!plainDate(text, year, month, day, hasMonth, hasDay)) {
        const QRegularExpressionMatch match = datePattern().match(text.trimmed());
        if (!match.hasMatch())
            return std::nullopt;
        year = match.captured(1).toInt();
        hasMonth = !match.captured(2).isEmpty();
        hasDay = !match.captured(3).isEmpty();
        month = hasMonth ? match.captured(2).toInt() : 0;
        day = hasDay ? match.captured(3).toInt() : 0;
        time = match.captured(4);
    }
    if (year < 1)
        return std::nullopt;
    if (month == 0 && hasMonth)
        return std::nullopt;
    if (month > 12)
        return std::nullopt;
    if (hasDay && !QDate(year, month, day).isValid())
        return std::nullopt;
    if (!time.isEmpty() && !timeIsReadable(time))
        return std::nullopt;
    if (year == 101 && month == 1 && day == 1)
        return std::nullopt; // the "undefined date" marker
    return PublicationDate(year, month, day);
}

std::optional<PublicationDate> PublicationDate::fromDate(const QDate& date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return PublicationDate(date.year(), date.month(), date.day());
}

PublicationDate::Precision PublicationDate::precision() const
{
    if (mDay > 0)
        return Precision::Day;
    return mMonth > 0 ? Precision::Month : Precision::Year;
}

QString PublicationDate::text() const
{
    // By hand: dates are written for every book of a list.
    const auto padded = [](QString& out, int value, int width) {
        const QString digits = QString::number(value);
        for (qsizetype i = digits.size(); i < width; ++i)
            out += QLatin1Char('0');
        out += digits;
    };
    QString out;
    out.reserve(10);
    padded(out, mYear, 4);
    if (mMonth > 0) {
        out += QLatin1Char('-');
        padded(out, mMonth, 2);
    }
    if (mDay > 0) {
        out += QLatin1Char('-');
        padded(out, mDay, 2);
    }
    return out;
}

QDate PublicationDate::firstDay() const
{
    return QDate(mYear, mMonth > 0 ? mMonth : 1, mDay > 0 ? mDay : 1);
}

} // namespace ZNTEBookLib
