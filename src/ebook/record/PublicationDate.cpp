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

} // namespace

std::optional<PublicationDate> PublicationDate::parse(const QString& text)
{
    const QRegularExpressionMatch match = datePattern().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    const int day = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    const QString time = match.captured(4);
    if (year < 1)
        return std::nullopt;
    if (month == 0 && !match.captured(2).isEmpty())
        return std::nullopt;
    if (month > 12)
        return std::nullopt;
    if (!match.captured(3).isEmpty() && !QDate(year, month, day).isValid())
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
    QString out = QStringLiteral("%1").arg(mYear, 4, 10, QLatin1Char('0'));
    if (mMonth > 0)
        out += QStringLiteral("-%1").arg(mMonth, 2, 10, QLatin1Char('0'));
    if (mDay > 0)
        out += QStringLiteral("-%1").arg(mDay, 2, 10, QLatin1Char('0'));
    return out;
}

QDate PublicationDate::firstDay() const
{
    return QDate(mYear, mMonth > 0 ? mMonth : 1, mDay > 0 ? mDay : 1);
}

} // namespace ZNTEBookLib
