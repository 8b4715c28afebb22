#pragma once
// A value read from a file or a database row as the kind its reader wants:
// the one set of conversions that the property-list forms of books and the
// library records share. Pure functions: callable from any thread; nothing
// fails or throws.

#include <QString>
#include <QVariant>
#include <optional>

// The value as text: texts as they are, integers in decimal, reals in their
// shortest round-trip form, bytes as UTF-8; none gives the empty text.
QString variantText(const QVariant& value);
// The value as a signed 64-bit integer: integers, reals cut toward zero,
// numeric texts (blanks around them allowed, a real text cut too); none for
// anything else or a real beyond the range.
std::optional<qint64> variantInteger(const QVariant& value);
// The value as a finite real: numbers and numeric texts; none otherwise.
std::optional<double> variantReal(const QVariant& value);
