#pragma once
// What callers need of the system's settings, from Qt instead of the macOS
// frameworks. No system object crosses our code: these give plain values.
// The double-click settings need Qt Gui and live in core/gui/DoubleClick.h.
// Callable from any thread; nothing fails.

#include <QLocale>
#include <QString>

namespace ZNTCoreLib {

// The user's first preferred language as a BCP 47 tag ("en-US", "de"), from
// QLocale::uiLanguages(); empty when the system names none.
QString OSSystemLanguage();
// The first language locale prefers, as OSSystemLanguage() answers for the
// system's: the C (POSIX) locale, which names no language but "C", speaks
// English, so it answers "en".
QString uiLanguageOf(const QLocale& locale);

// The primary subtag of a language tag: "de" of "de-DE", "de_DE.UTF-8"
// or "de"; the empty text for the empty text.
QString primaryLanguageSubtag(const QString& tag);

} // namespace ZNTCoreLib
