#include "library/SearchDatePeriod.h"

#include "ebook/record/PublicationDate.h"

#include <QRegularExpression>

using ZNTEBookLib::PublicationDate;

std::optional<SearchDatePeriod> SearchDatePeriod::read(const QString& typed)
{
    // Months and days of one digit are what a field's input mask leaves of
    // "2001-5"; PublicationDate then checks the ranges.
    static const QRegularExpression shape(QStringLiteral("^([0-9]{4})(?:-([0-9]{1,2})(?:-([0-9]{1,2}))?)?$"));
    const QRegularExpressionMatch match = shape.match(typed);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = match.captured(1);
    for (int group : {2, 3}) {
        if (!match.captured(group).isEmpty())
            text += QLatin1Char('-') + match.captured(group).rightJustified(2, QLatin1Char('0'));
    }
    const std::optional<PublicationDate> date = PublicationDate::parse(text);
    if (!date)
        return std::nullopt;
    const QDate day = date->firstDay();
    const auto periodAfter = [&](const QDate& start, qsizetype length) {
        // After the year 9999 no period follows: "~" sorts after every
        // date text that begins as first does.
        const std::optional<PublicationDate> next = PublicationDate::fromDate(start);
        return next ? next->text().left(length) : date->text() + QLatin1Char('~');
    };
    switch (date->precision()) {
    case PublicationDate::Precision::Year:
        return SearchDatePeriod(date->text(), periodAfter(day.addYears(1), 4), false);
    case PublicationDate::Precision::Month:
        return SearchDatePeriod(date->text(), periodAfter(day.addMonths(1), 7), false);
    case PublicationDate::Precision::Day:
        break;
    }
    return SearchDatePeriod(date->text(), periodAfter(day.addDays(1), 10), true);
}

SearchDatePeriod::Condition SearchDatePeriod::condition(const QString& column, Compare compare) const
{
    if (mDay) {
        // A day is the finest a stored date gets: its text compares as it is.
        static const char* const operators[] = {"=", "<>", "<", ">", "<=", ">="};
        return {column + QLatin1String(operators[int(compare)]) + QLatin1Char('?'), {mFirst}};
    }
    switch (compare) {
    case Compare::Is:
        return {QStringLiteral("(%1>=? AND %1<?)").arg(column), {mFirst, mNext}};
    case Compare::IsNot:
        return {QStringLiteral("(%1<? OR %1>=?)").arg(column), {mFirst, mNext}};
    case Compare::Before:
        return {column + QStringLiteral("<?"), {mFirst}};
    case Compare::After:
        return {column + QStringLiteral(">=?"), {mNext}};
    case Compare::AtMost:
        return {column + QStringLiteral("<?"), {mNext}};
    case Compare::AtLeast:
        return {column + QStringLiteral(">=?"), {mFirst}};
    }
    return {};
}
