#pragma once
// PublicationDate: a book's publication date at the precision its source
// gave: a year, a year and month, or a day. Stored in the record as
// "YYYY", "YYYY-MM" or "YYYY-MM-DD" (text()), which every SQL-date reader
// of the program also reads as a prefix of a day.
//
// Reading (parse) accepts, after trimming:
//   "YYYY", "YYYY-MM", "YYYY-MM-DD"                 kept at that precision
//   "YYYY-MM-DDThh:mm[:ss[.f...]][Z|+hh[:mm]|-hh[:mm]]" and the same with a
//   blank instead of "T"                            kept as the day written
// The time of day is checked but not kept, nor shifted by its offset: a
// publication date is a calendar day, and the day the source wrote is the
// one it meant. Anything else is unreadable (nullopt): a month or day out of
// range, year 0, trailing words. The date "0101-01-01" (any time) is the
// "undefined" marker other book managers write for a missing date, and reads
// as no date.
// A value type; pure functions, callable from any thread.

#include <QDate>
#include <QString>
#include <optional>

namespace ZNTEBookLib {

class PublicationDate {
public:
    enum class Precision { Year, Month, Day };

    static std::optional<PublicationDate> parse(const QString& text);
    static std::optional<PublicationDate> fromDate(const QDate& date); // nullopt for an invalid date

    int year() const { return mYear; }
    int month() const { return mMonth; }       // 0 at year precision
    int day() const { return mDay; }           // 0 unless at day precision
    Precision precision() const;

    QString text() const;                      // "YYYY", "YYYY-MM" or "YYYY-MM-DD"
    QDate firstDay() const;                    // the first day of the period given

    bool operator==(const PublicationDate& other) const = default;

private:
    PublicationDate(int year, int month, int day) : mYear(year), mMonth(month), mDay(day) {}

    int mYear = 0;
    int mMonth = 0;
    int mDay = 0;
};

} // namespace ZNTEBookLib
