#include "webservices/ieeexplore/ZNTIEEEXPloreLib.h"

#include <QRegularExpression>
#include <QStringList>

namespace ZNTIEEEXPloreLib {

namespace {

// The month a word names (1 to 12), 0 for none: the full name, its first
// three letters, and "Sept", each with or without a full stop.
int monthOfWord(QString word)
{
    static const char* const kMonths[] = {"january", "february", "march", "april", "may", "june", "july",
                                          "august", "september", "october", "november", "december"};
    if (word.endsWith(QLatin1Char('.')))
        word.chop(1);
    word = word.toLower();
    if (word.size() < 3)
        return 0;
    if (word == QLatin1String("sept"))
        return 9;
    for (int m = 0; m < 12; ++m) {
        const QLatin1String name(kMonths[m]);
        if (word == name || (word.size() == 3 && name.startsWith(word)))
            return m + 1;
    }
    return 0;
}

// The year a word is: four digits, above 1800; 0 for none.
int yearOfWord(const QString& word)
{
    if (word.size() != 4)
        return 0;
    for (const QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    const int year = word.toInt();
    return year > 1800 ? year : 0;
}

} // namespace

std::optional<ZNTEBookLib::PublicationDate> ieeeDateToDate(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s\\-,]+"));
    int year = 0;
    int month = 0;
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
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
