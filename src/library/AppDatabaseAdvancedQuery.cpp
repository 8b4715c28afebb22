// AppDatabase: the advanced query, built from its conditions.
#include "library/AppDatabase.h"

#include <QRegularExpression>

using namespace ZNTDatabaseLib;

namespace {

using Operator = AppDatabase::AdvancedQuery::Operator;

// How the books of a condition on one table are found: the select of book
// ids up to the condition's column (alias "x"), the join after it, and the
// column its role restricts, if any. CROSS JOIN keeps the searched table
// outside, its links found by index.
struct TablePath {
    const char* table;
    const char* head;
    const char* join;
    const char* roleColumn;
};

const TablePath kPaths[] = {
    {"resource", "SELECT x.id from resource as X WHERE ", "", nullptr},
    {"contributor", "SELECT l.resourceID from contributor as X CROSS JOIN resource_contributor_link as L WHERE ",
     " AND l.contributorID=x.id", "l.role"},
    {"collection", "SELECT bc.resourceID from collection as X CROSS JOIN resource_collection_link as BC WHERE ",
     " AND bc.collectionID=x.id", nullptr},
    {"annotations", "SELECT bc.resourceID from annotations as X CROSS JOIN resource_annotations_link as BC WHERE ",
     " AND bc.annotationsID=x.id", "x.role"},
    {"resourceFormat", "SELECT x.resourceID from resourceFormat as X WHERE ", "", nullptr},
};

const TablePath* pathFor(const QString& table)
{
    for (const TablePath& path : kPaths) {
        if (table.compare(QLatin1String(path.table), Qt::CaseInsensitive) == 0)
            return &path;
    }
    return nullptr;
}

// The value as the condition compares it: a number for numeric keys (none
// when the text is no number), text otherwise.
QVariant comparedValue(const AppDatabase::AdvancedQuery::Condition& condition)
{
    if (condition.dataType.compare(QLatin1String("numerictype"), Qt::CaseInsensitive) != 0)
        return condition.value.toString();
    bool ok = false;
    const double number = condition.value.toString().trimmed().toDouble(&ok);
    if (!ok)
        return QVariant();
    if (number == double(qint64(number)))
        return qint64(number);
    return number;
}

} // namespace

std::optional<AppDatabase::AdvancedQuery::Operator> AppDatabase::AdvancedQuery::operatorForSymbol(const QString& symbol)
{
    // Blanks are dropped, so that "LIKE '%'||^0||'%'" and the resource's
    // spaced form are one symbol.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString compact = QString(symbol).remove(blanks).toUpper();
    struct Known { const char* symbol; Operator op; };
    static const Known known[] = {
        {"NOTLIKE'%'||^0||'%'", Operator::DoesNotContain},
        {"LIKE'%'||^0||'%'", Operator::Contains},
        {"LIKE^0||'%'", Operator::BeginsWith},
        {"LIKE'%'||^0", Operator::EndsWith},
        {"=^0", Operator::Is},
        {"<>^0", Operator::IsNot},
        {"!=^0", Operator::IsNot},
        {"<^0", Operator::Less},
        {">^0", Operator::Greater},
        {"<=^0", Operator::AtMost},
        {">=^0", Operator::AtLeast},
    };
    for (const Known& k : known) {
        if (compact == QLatin1String(k.symbol))
            return k.op;
    }
    return std::nullopt;
}

AppDatabase::SqlStatement AppDatabase::p_advancedQueryStatement(const AdvancedQuery& query)
{
    SqlStatement statement;
    QStringList branches;
    QVariantList values;
    for (const AdvancedQuery::Condition& condition : query.conditions) {
        // Any condition that cannot be built refuses the whole query: a
        // query missing one of its conditions would select other books.
        const TablePath* path = pathFor(condition.table);
        const ZNTDBFieldInfoRef field =
            path && !condition.field.isEmpty() ? tableFieldInfo(QLatin1String(path->table), condition.field) : nullptr;
        if (!field)
            return statement;
        const QVariant value = comparedValue(condition);
        if (!value.isValid())
            return statement;

        QString column = QStringLiteral("x.") + SQLiteConnection::identifier(field->fieldName());
        // Date columns have numeric affinity: a bound "1966" would become
        // the number 1966. As texts, dates compare in date order.
        if (condition.dataType.compare(QLatin1String("datetype"), Qt::CaseInsensitive) == 0)
            column = QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)");
        const QString text = value.toString();
        QString test;
        QVariant bound = value;
        switch (condition.op) {
        case Operator::Contains:
            test = QStringLiteral(" LIKE ? ") + kLikeEscape;
            bound = QString(QLatin1Char('%') + pp_escapedForLike(text) + QLatin1Char('%'));
            break;
        case Operator::DoesNotContain:
            test = QStringLiteral(" NOT LIKE ? ") + kLikeEscape;
            bound = QString(QLatin1Char('%') + pp_escapedForLike(text) + QLatin1Char('%'));
            break;
        case Operator::BeginsWith:
            test = QStringLiteral(" LIKE ? ") + kLikeEscape;
            bound = QString(pp_escapedForLike(text) + QLatin1Char('%'));
            break;
        case Operator::EndsWith:
            test = QStringLiteral(" LIKE ? ") + kLikeEscape;
            bound = QString(QLatin1Char('%') + pp_escapedForLike(text));
            break;
        case Operator::Is: test = QStringLiteral("=?"); break;
        case Operator::IsNot: test = QStringLiteral("<>?"); break;
        case Operator::Less: test = QStringLiteral("<?"); break;
        case Operator::Greater: test = QStringLiteral(">?"); break;
        case Operator::AtMost: test = QStringLiteral("<=?"); break;
        case Operator::AtLeast: test = QStringLiteral(">=?"); break;
        }
        QString branch = QLatin1String(path->head) + column + test + QLatin1String(path->join);
        values.append(bound);
        if (path->roleColumn && !condition.role.isEmpty()) {
            branch += QStringLiteral(" AND ") + QLatin1String(path->roleColumn) + QStringLiteral("=?");
            values.append(condition.role);
        }
        branches.append(branch);
    }
    if (branches.isEmpty())
        return statement;
    statement.sql = QStringLiteral("SELECT * from resource WHERE id IN (")
        + branches.join(query.matchAll ? QStringLiteral(" INTERSECT ") : QStringLiteral(" UNION ")) + QLatin1Char(')');
    statement.values = values;
    return statement;
}

QList<AppBookRef> AppDatabase::booksForAdvancedQuery(const AdvancedQuery& query)
{
    const SqlStatement statement = p_advancedQueryStatement(query);
    if (statement.sql.isEmpty())
        return {};
    return p_booksForQuery(statement.sql, statement.values, BookDetail::Basic);
}
