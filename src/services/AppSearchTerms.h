#pragma once
// AppSearchTerms: two small services of the forms that search or fill in
// book values: the language most of a library's books have, and the
// splitting of a text in which the person typed several values.
//
// bookDefaultLanguage reads the library's language statistics: call it on
// the thread that owns the connection (a window asks from a worker with a
// reader connection of its own, never on the event loop). Nothing fails: a
// missing library or statement gives the system's language.
// multiValuesStringToArray is a pure function; any thread.

#include <QString>
#include <QStringList>

class AppDatabase;

namespace AppSearchTerms {

// The first language (in ascending order of the stored value) that more than
// 55 percent of the library's books have; the system's language
// (ZNTCoreLib::OSSystemLanguage) without a library, when no language passes,
// or when the one that passes is the empty value.
QString bookDefaultLanguage(AppDatabase* library);

// The values of text: split at "&" when it holds one, else at ",", else at
// "|", else at ";"; each value trimmed, empty values kept in place. An empty
// text gives no values (an empty list); any other text at least one.
QStringList multiValuesStringToArray(const QString& text);

} // namespace AppSearchTerms
