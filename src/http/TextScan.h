#pragma once
// Byte-text helpers shared by the HTTP message classes. HTTP text stays in
// QByteArray from the socket to the parsers, and everything here works on
// bytes: letter case is folded in ASCII only, numbers are read in the C
// convention (never the user's locale), white space is blanks, tabs and line
// ends. Pure functions, callable from any thread; none fails.

#include <QByteArray>
#include <QByteArrayView>

namespace HTTP::TextScan {

// Equality and search without regard to ASCII letter case.
bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b);
bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix);
qsizetype indexOfIgnoringCase(QByteArrayView text, QByteArrayView needle, qsizetype from = 0);

// The first occurrence of needle replaced by replacement, matched without
// regard to case; the text unchanged when needle is absent or empty.
QByteArray replaceFirstIgnoringCase(const QByteArray& text, QByteArrayView needle, QByteArrayView replacement);

// The integer at the start of the text (optional sign, then digits; a
// fraction is dropped); 0 when the text does not start with one. Saturates
// instead of overflowing.
qint64 leadingInteger(QByteArrayView text);

// The decimal number at the start of the text ("1.1", "0.5", ".5", "1");
// nothing when the text does not start with one.
bool leadingNumber(QByteArrayView text, double* value);

// The text without the optional white space (blanks and tabs only) at
// either end: a header value as both the client's header reader and the
// server's request framing see it. A CR, LF or NUL is never trimmed, so it
// stays visible to the checks that refuse it. The view: the same bytes, not
// copied (it lives as long as `text` does).
QByteArray trimmedBlanks(QByteArrayView text);
QByteArrayView trimmedBlanksView(QByteArrayView text);

// Where the first CR LF at or after `from` (0 or more) starts; -1 when none.
// What every line of a head ends with, found by a byte search.
qsizetype indexOfCrLf(QByteArrayView text, qsizetype from = 0);

// Whether every byte is a decimal digit (false for the empty text).
bool isDigits(QByteArrayView text);

// Whether the text is an HTTP token (a header or parameter name): one or
// more of the visible characters other than separators.
bool isToken(QByteArrayView text);

// Whether the text holds a byte that must never reach a header line:
// CR, LF or NUL.
bool hasLineBreakOrNul(QByteArrayView text);

} // namespace HTTP::TextScan
