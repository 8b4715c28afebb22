#pragma once
// AdvancedSearchQuery: the advanced search's query as data, never SQL
// text: conditions of a key (table, column, role, data type: what an
// AppAdvancedQueryKeyInfo holds), an operator and the typed value. The
// table must be "resource", "contributor", "collection", "annotations" or
// "resourceFormat" and the field one of its columns; values and roles are
// bound. Under matchAll every condition is a branch of its own of the
// intersection: "notes contain X" and "keywords contain Y" find the books
// that have both, in two annotations or one.
//
//   AdvancedSearchQuery query;
//   query.conditions.append({QStringLiteral("resource"), QStringLiteral("title"), {}, {},
//                            AdvancedSearchQuery::Operator::Contains, typed});
//   const QList<AppBookRef> found = query.books(library);
//
// A value; any thread. statement() and books() run on the thread of the
// library's connection (the statement checks fields against its schema).
// A query that cannot be built selects nothing and runs no statement.

#include "library/SqlStatement.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class AppBook;
class AppDatabase;

class AdvancedSearchQuery {
public:
    enum class Operator {
        Contains,        // LIKE '%' || value || '%' ("%" and "_" typed are searched as they are)
        DoesNotContain,  // NOT LIKE '%' || value || '%'
        BeginsWith,      // LIKE value || '%'
        EndsWith,        // LIKE '%' || value
        Is,              // =
        IsNot,           // <>
        Less,            // <
        Greater,         // >
        AtMost,          // <=
        AtLeast,         // >=
    };
    struct Condition {
        QString table;
        QString field;
        QString role;                                // "aut", "pbl", "note", ...; "" for any
        // "numerictype": the value is a rating, a number with at most one
        // decimal ("4", "3.5"), compared as a number. "datetype": a year,
        // a year and a month or a day, the comparisons by the period it
        // names (SearchDatePeriod), the text operators on the date's text.
        // Anything else: text.
        QString dataType;
        Operator op = Operator::Contains;
        QVariant value;
    };
    QList<Condition> conditions;
    bool matchAll = true;                            // all (INTERSECT) or any (UNION)

    // The operator of a condition symbol of the localised lists
    // (AppLocalizedQueryKey::symbols(), blanks and letter case aside);
    // none for any other text.
    static std::optional<Operator> operatorForSymbol(const QString& symbol);
    // Whether value reads as a value of dataType (see Condition); a query
    // with a value that does not is refused.
    static bool valueReadsAs(const QString& dataType, const QString& value);

    // "SELECT * from resource WHERE id IN (...)"; empty sql when the query
    // has no condition or any condition names a table, field or value it
    // cannot use in library's schema.
    SqlStatement statement(AppDatabase& library) const;
    // The books that the query selects, each once, basic; empty, running no
    // statement, when statement() is empty.
    QList<std::shared_ptr<AppBook>> books(AppDatabase& library) const;
};
