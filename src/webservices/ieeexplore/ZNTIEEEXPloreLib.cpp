/*
 * Reads a publication date written as free text by cutting it into words and letting each word set
 * the year, the month or nothing. What was found is rewritten as "2015" or "2015-01" and handed to
 * PublicationDate::parse(), so the result is never finer than a month.
 */
#include "webservices/ieeexplore/ZNTIEEEXPloreLib.h"


namespace ZNTIEEEXPloreLib {

namespace {

// The month a word names (1 to 12), 0 for none: the full name, its first
// three letters, and "Sept", each with or without a full stop.
int monthOfWord(QStringView word)
{
    static const QLatin1String kMonths[] = {
        QLatin1String("january"), QLatin1String("february"), QLatin1String("march"),     QLatin1String("april"),
        QLatin1String("may"),     QLatin1String("june"),     QLatin1String("july"),      QLatin1String("august"),
        QLatin1String("september"), QLatin1String("october"), QLatin1String("november"), QLatin1String("december")};
    // Dropped before the length tests, so that "Jan." counts as a three-letter word.
    if (word.endsWith(u'.'))
        word.chop(1);
    if (word.size() < 3)
        return 0;
    // Needs its own test: with four letters it matches neither the three-letter form nor the full
    // name in the loop below.
    if (word.compare(QLatin1String("sept"), Qt::CaseInsensitive) == 0)
        return 9;
    for (int m = 0; m < 12; ++m) {
        const QLatin1String name = kMonths[m];
        // A word of any other length must be the full name, so "Janu" names no month.
        if (word.compare(word.size() == 3 ? name.left(3) : name, Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return 0;
}

// The year a word is: four digits, above 1800; 0 for none.
int yearOfWord(QStringView word)
{
    if (word.size() != 4)
        return 0;
    int year = 0;
    for (const QChar c : word) {
        // Compared with '0' to '9' directly, so digits of other scripts do not pass.
        if (c < u'0' || c > u'9')
            return 0;
        year = year * 10 + (c.unicode() - u'0');
    }
    return year > 1800 ? year : 0;
}

bool separatesWords(QChar c)
{
    return c.isSpace() || c == u'-' || c == u',';
}

} // namespace

// "Dec. 2014 - Jan. 2015" sets month 12 and year 2014, then month 1 and year 2015, and gives
// "2015-01".
std::optional<ZNTEBookLib::PublicationDate> ieeeDateToDate(const QString& text)
{
    int year = 0;
    int month = 0;
    for (qsizetype at = 0; at < text.size();) {
        while (at < text.size() && separatesWords(text.at(at)))
            ++at;
        qsizetype end = at;
        while (end < text.size() && !separatesWords(text.at(end)))
            ++end;
        const QStringView word = QStringView(text).mid(at, end - at);
        at = end;
        // Happens when the text ends in separators; at has then reached the end and the loop
        // stops.
        if (word.isEmpty())
            continue;
        if (const int y = yearOfWord(word))
            year = y;
        else if (const int m = monthOfWord(word))
            month = m;
    }
    if (year == 0)
        return std::nullopt;
    QString date = QString::number(year);
    if (month != 0)
        date += QStringLiteral("-%1").arg(month, 2, 10, QLatin1Char('0'));
    return ZNTEBookLib::PublicationDate::parse(date);
}

} // namespace ZNTIEEEXPloreLib
