#pragma once
// Addresses as a browser reads them, and which of them we may show as a
// link. Text from a book, a page or the library can hide a scheme from a
// plain comparison ("java<TAB>script:", " JAVASCRIPT:"); a browser first
// drops tabs and line breaks anywhere in an address and the control
// characters and spaces around it, then reads the scheme without regard to
// case. Every check of a scheme in text that came from outside reads the
// address this way first.
//
// Free functions without state: any thread. None of them fails.

#include <QString>

// The address as a browser's address parser sees it: tabs, line feeds and
// carriage returns removed wherever they are, then leading and trailing
// C0 controls and spaces (U+0000 to U+0020) stripped.
QString browserReadAddress(const QString& address);

// The scheme of an address already read as above, in lower case: the
// letters before its first ":" when they form a scheme (a letter, then
// letters, digits, "+", "-" or "."); empty for an address without one
// (a relative address, "example.org").
QString addressScheme(const QString& readAddress);

// The address read as above when its scheme is http, https or mailto, the
// only addresses our pages offer as links; empty for anything else.
QString linkableWebAddress(const QString& address);
