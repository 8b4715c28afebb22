/*
 * Turns raw GoodReads values into the forms the records give out: names in title case, break tags
 * as line ends, and separate year, month and day numbers as one date. Each function works on its
 * arguments alone.
 */
#include "webservices/goodreads/GoodReadsValues.h"

#include <QDate>
#include <QStringList>

namespace ZNTGoodReadsLib {

QString titleCased(const QString& text)
{
    QString out = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == QLatin1Char(' ')) {
            wordStart = true;
            continue;
        }
        if (!wordStart)
            continue;
        wordStart = false;
        // A letter outside the 16-bit range takes two units; they are upper-cased together, and
        // the extra step then passes over the low half.
        if (c.isHighSurrogate() && i + 1 < out.size()) {
            const QString upper = out.mid(i, 2).toUpper();
            if (upper.size() == 2)
                out.replace(i, 2, upper);
            ++i;
        } else if (!c.isSurrogate()) {
            const QString upper = QString(c).toUpper();
            if (upper.size() == 1) // "ß" would become two letters: kept as written
                out[i] = upper.at(0);
        }
    }
    return out;
}

QString withLineEnds(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1String("<br />"), QLatin1String("\n"), Qt::CaseInsensitive);
}

std::optional<ZNTEBookLib::PublicationDate> dateOfParts(qint64 year, qint64 month, qint64 day)
{
    if (year < 1 || year > 9999)
        return std::nullopt;
    const QString yearText = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    if (month < 1 || month > 12)
        return ZNTEBookLib::PublicationDate::parse(yearText);
    const QString monthText = yearText + QStringLiteral("-%1").arg(month, 2, 10, QLatin1Char('0'));
    // A day above 31 is passed as 32, so that narrowing to int cannot wrap a huge number into a
    // real day. 2023, 2, 30 fails here and gives "2023-02".
    if (day < 1 || !QDate::isValid(int(year), int(month), day > 31 ? 32 : int(day)))
        return ZNTEBookLib::PublicationDate::parse(monthText);
    return ZNTEBookLib::PublicationDate::parse(monthText + QStringLiteral("-%1").arg(day, 2, 10, QLatin1Char('0')));
}

QString dateDescription(const std::optional<ZNTEBookLib::PublicationDate>& date)
{
    return date ? date->text() : QStringLiteral("n/a");
}

} // namespace ZNTGoodReadsLib
