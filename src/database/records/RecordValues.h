#pragma once
// How the library records turn their stored values into typed ones and
// back: texts, integers and doubles from whatever a row or a hand-built
// dictionary holds, the SQL date texts of the library tables, and Base64
// kept inside texts. Pure functions: callable from any thread; none fails.
//
// SQL date texts (frozen: stored in the library tables and settings):
//   calendar date   "2024-03-09"
//   date and time   "2024-03-09 14:05:00"   (local time, 24-hour clock)

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace RecordValues {

// A stored value as text: texts as they are, integers in decimal, doubles in
// their shortest round-trip form, bytes as UTF-8; none gives the empty text.
QString text(const QVariant& value);
// A stored value as a signed 64-bit integer: integers, doubles cut toward
// zero, numeric texts; anything else 0.
qint64 integer(const QVariant& value);
// A stored value as a double: numbers and numeric texts; anything else 0.0.
double real(const QVariant& value);

QString sqlDateText(const QDate& date);              // "" for an invalid date
QString sqlDateTimeText(const QDateTime& dateTime);  // "" for an invalid date-time
// The day that a text names: "YYYY-MM-DD", or a date-time text beginning so
// (blank or "T" between); a text that holds only "YYYY" or "YYYY-MM" names
// the first day of that period. None for anything else.
std::optional<QDate> parseSqlDate(const QString& text);
// The moment a date-time text names ("YYYY-MM-DD hh:mm[:ss]", "T" accepted,
// fractions of a second dropped); a date alone is its midnight. None for
// anything else.
std::optional<QDateTime> parseSqlDateTime(const QString& text);

// Base64 with a line break ("\n") after every 76 characters.
QString base64Lines(const QByteArray& bytes);
// The bytes of a Base64 text; line breaks and other characters outside the
// alphabet are skipped.
QByteArray fromBase64Text(const QString& text);

} // namespace RecordValues
