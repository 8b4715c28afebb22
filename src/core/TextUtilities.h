#pragma once
// Identifier and text utilities: record identifiers, byte-size texts, hex
// digits, the largest integer, the newer text kind, the mail-address check,
// a first placeholder filled.
// Free functions without state: callable from any thread. None of them fails.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <limits>

namespace ZNTCoreLib {

// A new record identifier from the local date and time and two random draws:
// year, then month, day, hour, minute, second as two digits each, ".", a
// number 1..100000 as six digits, ".", another such number
// ("20240203090507.004211.099871"). Stored in records: the form is frozen.
QString zntCreateUID();
// The same form from given parts, for tests.
QString testOnlyFormatUID(const QDateTime& when, quint32 first, quint32 second);

// "500.00 bytes", "1.50 kB", "1.00 MB", ... "TB": steps of 1024, two
// decimals, "." as the separator, no grouping. Counts below 1024 (zero and
// negative counts too) stay in bytes; from 1024^5 on the number grows in Tb.
QString zntBytesLengthToString(double bytes);

// The number written by a pattern, the one number formatter of the services
// (prices, sizes, ratings):
//   "0"  a digit always shown: the "0"s before the decimal point are the
//        least number of integer digits, those after it the least number of
//        decimals;
//   "#"  a digit shown when the number has it: the "#"s and "0"s after the
//        point are the most decimals (the number is rounded to them, half
//        away from zero, as its shortest decimal form reads); the integer
//        part is shown whole however few "#"s there are;
//   "."  the decimal separator of locale, written only when a decimal
//        follows it;
//   "\"  the next character is written as it is;
//   ","  asks for grouping, which this formatter never does: dropped.
// Any other character is written as it is. Characters before the first
// "#", "0" or "." come before the number, all others after it.
// "####.00" 0.99 gives ".99"; "#.#0" 3.5 gives "3.5". A negative number
// gets a leading "-" unless it rounds to zero; NaN and infinities give
// QString::number's text.
QString zntFormatNumber(double value, const QString& pattern, const QLocale& locale);

// The value of a hexadecimal digit, either letter case; -1 for any other
// character.
constexpr int zntHexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 9223372036854775807.
constexpr qint64 zntMaxInteger()
{
    return std::numeric_limits<qint64>::max();
}

// The text through UTF-8 and back: the same characters (a lone surrogate,
// which UTF-8 cannot hold, becomes "?").
QString zntTesselTextToString(const QString& text);

// True when the whole text is one mail address (RFC 5322 local part, "@",
// a dotted domain or a bracketed address literal), letter case ignored.
// Words or white space around an address make it false: the text may reach
// a mail command.
bool zntMailAddressCheck(const QString& text);

// text with its first placeholder (exactly as written) replaced by value;
// text itself when it has none. A translation's later placeholders stay.
QString zntReplacedFirst(QString text, const QString& placeholder, const QString& value);

} // namespace ZNTCoreLib
