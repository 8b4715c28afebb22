/*
 * Turns author names and a date into citation text, steered by the rule or form that the caller
 * passes. joinNameList sends the names it writes through writtenName, which splits each with
 * nameWords and leaves the given names to givenNames, and then sets commas, connection word or cut
 * text around the results. dateText picks one of three patterns by what the date holds and expands
 * it character by character.
 */
#include "citation/StyleRules.h"

#include "citation/StyleSupport.h"

#include <algorithm>

namespace ZNTCitationLib {

namespace {

QString givenNames(const QStringList& words, NameListRule::Given form)
{
    // The first two forms finish inside the switch; the other two share the loop below and differ
    // only at index 0: "Mara Lena" gives "M. L." or "Mara L.".
    switch (form) {
    case NameListRule::Given::RunTogether:
        return runTogetherInitials(words);
    case NameListRule::Given::AsPrinted:
        return words.join(QLatin1Char(' '));
    case NameListRule::Given::Initials:
    case NameListRule::Given::FirstThenInitials:
        break;
    }
    QStringList written;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool whole = i == 0 && form == NameListRule::Given::FirstThenInitials;
        written.append(whole ? words.at(i) : initial(words.at(i)));
    }
    return written.join(QLatin1Char(' '));
}

// One name as the rule writes the name at position index; a name of one
// word ("Plato") stays as it is.
QString writtenName(const QString& name, qsizetype index, const NameListRule& rule)
{
    QStringList words = nameWords(name);
    if (words.size() <= 1)
        return words.join(QLatin1Char(' '));
    const QString family = words.takeLast();
    const bool inverted = rule.inverted == NameListRule::Inverted::All
                       || (rule.inverted == NameListRule::Inverted::FirstOnly && index == 0);
    if (inverted)
        return family + rule.familySeparator + givenNames(words, rule.invertedGiven);
    return givenNames(words, rule.plainGiven) + QLatin1Char(' ') + family;
}

} // namespace

QString joinNameList(const QStringList& names, qint64 max, const QString& connection, const NameListRule& rule)
{
    const qsizetype count = names.size();
    if (count == 0)
        return QString();
    if (count == 1)
        return writtenName(names.first(), 0, rule);
    // max is the longest list left whole, cutFrom the shortest one cut: three names survive a max
    // of 3 but not a cutFrom of 3.
    const bool cut = (max > 0 && count > max) || (rule.cutFrom > 0 && count >= rule.cutFrom);
    if (cut) {
        qint64 keep = max > 0 ? max : count;
        if (rule.keepOneBelowMax)
            --keep;
        if (rule.keepAtMost > 0)
            keep = std::min(keep, rule.keepAtMost);
        // A max of 1 with keepOneBelowMax comes to 0 here, and the list would open with etAl; this
        // floor keeps the first name.
        keep = std::max<qint64>(keep, 1);
        QStringList written;
        for (qsizetype i = 0; i < keep; ++i)
            written.append(writtenName(names.at(i), i, rule));
        // etAl is appended with nothing added around it, so the rule's text must bring its own
        // blanks and commas.
        QString list = written.join(QLatin1String(", ")) + rule.etAl;
        // The index passed is the name's place in the full list, so FirstOnly writes it given
        // names first.
        if (rule.lastAfterCut)
            list += writtenName(names.last(), count - 1, rule);
        return list;
    }
    QStringList written;
    for (qsizetype i = 0; i < count; ++i)
        written.append(writtenName(names.at(i), i, rule));
    const QString word = connection.trimmed();
    if (word.isEmpty() || word == QLatin1String(","))
        return written.join(QLatin1String(", "));
    const QString last = written.takeLast();
    const bool comma = rule.serialComma == NameListRule::SerialComma::Always
                    || (rule.serialComma == NameListRule::SerialComma::FromThreeNames && count >= 3);
    return written.join(QLatin1String(", ")) + (comma ? QLatin1String(", ") : QLatin1String(" ")) + word
         + QLatin1Char(' ') + last;
}

const char* const kFullMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
const char* const kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString dateText(const std::optional<ZNTEBookLib::PublicationDate>& date, const DateForm& form, bool month, bool day)
{
    if (!date)
        return QString();
    const bool withMonth = month && date->month() >= 1 && date->month() <= 12;
    const bool withDay = withMonth && day && date->day() >= 1;
    const char* pattern = withDay ? form.day : withMonth ? form.yearMonth : form.year;
    QString text;
    for (const char* at = pattern; *at; ++at) {
        switch (*at) {
        case 'Y': text += QString::number(date->year()); break;
        // Only withMonth checks the month's range. The year pattern also serves dates that fail
        // that check, so it must hold no "M", or the index would leave the table.
        case 'M': text += QLatin1String(form.monthNames[date->month() - 1]); break;
        case 'D': text += QString::number(date->day()); break;
        default: text += QLatin1Char(*at); break;
        }
    }
    return text;
}

} // namespace ZNTCitationLib
