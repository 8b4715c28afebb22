#pragma once
// QuickSearchQuery: the quick search of the library window's search field
// as a value: the text typed and whether the books' descriptions are
// searched too. It builds its statement and runs on a library's
// connection.
//
// A text reads as a rating ("7", ">=7"), a year, a year and month or a
// date, each with an optional operator (">1984" is after 1984, "<=1999" up
// to its end), or else as free text looked for in titles, genres, types
// (also by their labels), contributors, collections and annotations;
// descriptions only when asked. Typed "%" and "_" are searched as they
// are. An empty text selects nothing and runs no statement.
//
//   const QList<AppBookRef> found = QuickSearchQuery(text, withDescriptions).books(library);
//
// The value belongs to no thread; statement() reads the book types' labels
// of the model environment. books() runs on the thread of the library's
// connection; a failed statement answers no books and leaves its code in
// the library's error().

#include "library/SqlStatement.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class AppBook;
class AppDatabase;

class QuickSearchQuery {
public:
    QuickSearchQuery(const QString& text, bool withDescriptions);

    const QString& text() const { return mText; }
    bool withDescriptions() const { return mWithDescriptions; }

    // The text indexes a statement may ask (AppDatabase says which the
    // open file keeps up to date); without them every row is scanned, with
    // the same books found.
    struct Indexes {
        bool books = false;                          // "resource_search"
        bool names = false;                          // "contributor_search", only with books
    };
    static Indexes indexesOf(const AppDatabase& library);

    // "SELECT * from resource WHERE ...": every selected book's row once,
    // in no set order. Empty sql for an empty text.
    SqlStatement statement(Indexes indexes) const;
    // The books the statement selects, each once, basic, in id order; read
    // without the set of ids SQL would build (the ids first, then their rows
    // in one pass).
    QList<std::shared_ptr<AppBook>> books(AppDatabase& library) const;
    // The ids of the same books, in the same order (ascending), each once:
    // no row is read beyond its id, no book is made. Empty for an empty
    // text, a closed library or a failed read.
    std::vector<qint64> bookIDs(AppDatabase& library) const;

    // The condition on "rating" (keys 1 to 10) or "pubblicationDate" (a
    // year, a year and month, a whole date) for value and its operator ("",
    // ">", "<", ">=", "<=", "="); empty sql when value is free text. Years
    // and months are whole periods: ">1984" starts at 1985.
    static SqlStatement numericOrDateCondition(const QString& value, const QString& op);

private:
    // The condition of a rating or date text; empty sql for free text.
    SqlStatement pp_condition() const;
    // The ids of the books whose texts hold free text, a book found by
    // several branches once per branch.
    SqlStatement pp_ids(Indexes indexes) const;
    // The same branches: the one that reads the books' rows (or their text
    // index), then those that read link rows, in statements of about the
    // same cost (the collections', then the contributors' and annotations').
    struct IDBranches {
        SqlStatement books;
        QList<SqlStatement> links;
    };
    IDBranches pp_idBranches(Indexes indexes) const;

    QString mText;
    bool mWithDescriptions = false;
};
