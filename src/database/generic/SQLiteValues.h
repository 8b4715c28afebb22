#pragma once
// How values of the program meet SQL: the text form of dates, and which
// variants are dates. Pure functions: callable from any thread.

#include <QString>
#include <QVariant>

namespace ZNTDatabaseLib {

// A date, date-time or time as SQL date-time text: "2024-03-09 14:05:00",
// "2024-03-09" for a date alone, "14:05:00" for a time alone. Fractions of a
// second are kept ("14:05:00.250") when there are any. Empty for anything
// else and for invalid dates.
QString sqlDateTimeText(const QVariant& value);
bool variantIsDateValue(const QVariant& value);   // QDate, QDateTime or QTime

} // namespace ZNTDatabaseLib
