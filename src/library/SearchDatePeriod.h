#pragma once
// SearchDatePeriod: a publication date as a person types it into a search
// (the library window's search field, the advanced search), read as the
// period it names: a year ("2001"), a year and a month ("2001-05", also
// "2001-5") or a day ("2001-05-12"). Both searches compare by that period,
// through condition():
//
//   compare   a year or a month                 a day
//   Is        first <= date < next              date = day
//   IsNot     date < first or date >= next      date <> day
//   Before    date < first                      date < day
//   After     date >= next                      date > day
//   AtMost    date < next                       date <= day
//   AtLeast   date >= first                     date >= day
//
// so "is 2001" is any day of 2001, "after 2001" starts with 2002 and "on or
// before 2001-05" takes the whole of May. Stored dates are texts of those
// three precisions (PublicationDate), which sort by date as texts
// ("2001" < "2001-05" < "2001-05-12" < "2002"): the comparisons are on
// texts, and a stored year counts as the start of its period.
//
// Anything else reads as none: a year not of four digits (or 0), a month
// outside 1 to 12, a day its month does not have, blanks, other characters.
// A value type; pure functions, any thread.

#include <QString>
#include <QVariantList>
#include <optional>

class SearchDatePeriod {
public:
    enum class Compare { Is, IsNot, Before, After, AtMost, AtLeast };

    static std::optional<SearchDatePeriod> read(const QString& typed);

    QString first() const { return mFirst; }         // "2001", "2001-05" or "2001-05-12"
    QString next() const { return mNext; }           // the period after: "2002", "2001-06", "2001-05-13"
    bool isDay() const { return mDay; }

    // The condition on column (an SQL expression that gives the date as
    // text), with a "?" for each of its values, in order.
    struct Condition {
        QString sql;
        QVariantList values;
    };
    Condition condition(const QString& column, Compare compare) const;

private:
    SearchDatePeriod(const QString& first, const QString& next, bool day)
        : mFirst(first), mNext(next), mDay(day)
    {
    }

    QString mFirst;
    QString mNext;
    bool mDay = false;
};
