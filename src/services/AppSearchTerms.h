#pragma once
// AppSearchTerms: two small services of the forms that search or fill in
// book values: the language most of a library's books have, and the
// splitting of a text in which the person typed several values.
//
// bookDefaultLanguage reads the library's language statistics: call it on
// the thread that owns the connection (a window asks from a worker with a
// reader connection of its own, never on the event loop). Nothing fails: a
// missing library or statement gives the system's language.
// multiValuesStringToArray and webSearchTerms are pure functions; any
// thread.

#include <QList>
#include <QString>
#include <QStringList>

class AppDatabase;
struct Pair;

namespace AppSearchTerms {

// The first language (in ascending order of the stored value) that more than
// 55 percent of the library's books have; the system's language
// (ZNTCoreLib::OSSystemLanguage) without a library, when no language passes,
// or when the one that passes is the empty value.
QString bookDefaultLanguage(AppDatabase* library);
// The same for a library's shares as LibraryStatistics::languagesStatistics
// gives them: (language as stored, percent of all books), in ascending order.
QString bookDefaultLanguage(const QList<Pair>& shares);

// The values of text: split at "&" when it holds one, else at ",", else at
// "|", else at ";"; each value trimmed, empty values kept in place. An empty
// text gives no values (an empty list); any other text at least one.
QStringList multiValuesStringToArray(const QString& text);

// What the web search of one book is made of, as its form shows it (the
// caller has already fallen back to the stored values where a field is
// empty, and split the authors as its own field reads them).
struct WebSearchBook {
    QString typeKey;                // the untranslated type ("comic", "novel", ...)
    QString collection;             // the series
    double number = 0;              // the number in the series; 0 or less: none
    QString title;
    QString publisher;
    QStringList authors;            // only the first one is searched
    bool keepEmptyTitle = true;     // an empty title still gives the term ""
};

// The terms of a web search of book, each value wrapped in double quotation
// marks (nothing inside escaped), in this order: for a comic with a series,
// the series, then its number when above 0 (3, 2.5), else its title; for
// any other book the title. Then the publisher when there is one, then the
// first author unless it was a comic with a series.
QStringList webSearchTerms(const WebSearchBook& book);

// value as one term of a web search: wrapped in double quotation marks,
// nothing inside escaped.
QString quotedTerm(const QString& value);

} // namespace AppSearchTerms
