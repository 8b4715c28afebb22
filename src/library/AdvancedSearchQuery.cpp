// AdvancedSearchQuery: the advanced query, built from its conditions.
#include "library/AdvancedSearchQuery.h"

#include "library/AppDatabase.h"
#include "library/LibraryRows.h"
#include "library/LikePattern.h"

#include "library/SearchDatePeriod.h"

#include <QRegularExpression>

using namespace ZNTDatabaseLib;

namespace {

using Operator = AdvancedSearchQuery::Operator;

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

bool isType(const AdvancedSearchQuery::Condition& condition, const char* type)
{
    return condition.dataType.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

// A rating as typed: digits, and at most one decimal after a point ("4",
// "3.5"); blanks around it aside. None for anything else.
std::optional<QVariant> ratingOf(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*([0-9]{1,9})(?:\\.([0-9]))?\\s*$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 whole = match.captured(1).toLongLong();
    if (match.captured(2).isEmpty() || match.captured(2) == QLatin1String("0"))
        return QVariant(whole);
    return QVariant(double(whole) + match.captured(2).toInt() / 10.0);
}

// The comparison of a date condition's operator; none for the text
// operators (contains, begins with...), which match the date's text.
std::optional<SearchDatePeriod::Compare> dateCompareOf(Operator op)
{
    using Compare = SearchDatePeriod::Compare;
    switch (op) {
    case Operator::Is: return Compare::Is;
    case Operator::IsNot: return Compare::IsNot;
    case Operator::Less: return Compare::Before;
    case Operator::Greater: return Compare::After;
    case Operator::AtMost: return Compare::AtMost;
    case Operator::AtLeast: return Compare::AtLeast;
    default: return std::nullopt;
    }
}

} // namespace

std::optional<AdvancedSearchQuery::Operator> AdvancedSearchQuery::operatorForSymbol(const QString& symbol)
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

bool AdvancedSearchQuery::valueReadsAs(const QString& dataType, const QString& value)
{
    if (dataType.compare(QLatin1String("datetype"), Qt::CaseInsensitive) == 0)
        return SearchDatePeriod::read(value).has_value();
    if (dataType.compare(QLatin1String("numerictype"), Qt::CaseInsensitive) == 0)
        return ratingOf(value).has_value();
    return true;
}

SqlStatement AdvancedSearchQuery::statement(AppDatabase& library) const
{
    SqlStatement built;
    QStringList branches;
    QVariantList values;
    for (const Condition& condition : conditions) {
        // Any condition that cannot be built refuses the whole query: a
        // query missing one of its conditions would select other books.
        const TablePath* path = pathFor(condition.table);
        const ZNTDBFieldInfoRef field =
            path && !condition.field.isEmpty() ? library.connection().tableFieldInfo(QLatin1String(path->table), condition.field) : nullptr;
        if (!field)
            return built;
        const QString text = condition.value.toString();
        if (!valueReadsAs(condition.dataType, text))
            return built;

        QString column = QStringLiteral("x.") + SQLiteConnection::identifier(field->fieldName());
        QString test;
        QVariantList bound;
        const bool date = isType(condition, "datetype");
        // Date columns have numeric affinity: a bound "1966" would become
        // the number 1966. As texts, dates compare in date order.
        if (date)
            column = QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)");
        const std::optional<SearchDatePeriod::Compare> period = date ? dateCompareOf(condition.op) : std::nullopt;
        if (period) {
            const SearchDatePeriod::Condition bounds = SearchDatePeriod::read(text)->condition(column, *period);
            test = bounds.sql;
            bound = bounds.values;
            column.clear();                          // the bounds name it
        } else {
            const QVariant value = isType(condition, "numerictype") ? *ratingOf(text) : QVariant(text);
            const QString like = QStringLiteral(" LIKE ? ") + LikePattern::kEscape;
            switch (condition.op) {
            case Operator::Contains:
                test = like;
                bound = {LikePattern::containing(text)};
                break;
            case Operator::DoesNotContain:
                test = QStringLiteral(" NOT") + like;
                bound = {LikePattern::containing(text)};
                break;
            case Operator::BeginsWith:
                test = like;
                bound = {QString(LikePattern::escaped(text) + QLatin1Char('%'))};
                break;
            case Operator::EndsWith:
                test = like;
                bound = {QString(QLatin1Char('%') + LikePattern::escaped(text))};
                break;
            case Operator::Is: test = QStringLiteral("=?"); break;
            case Operator::IsNot: test = QStringLiteral("<>?"); break;
            case Operator::Less: test = QStringLiteral("<?"); break;
            case Operator::Greater: test = QStringLiteral(">?"); break;
            case Operator::AtMost: test = QStringLiteral("<=?"); break;
            case Operator::AtLeast: test = QStringLiteral(">=?"); break;
            }
            if (bound.isEmpty())
                bound = {value};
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
        return built;
    built.sql = QStringLiteral("SELECT * from resource WHERE id IN (")
        + branches.join(matchAll ? QStringLiteral(" INTERSECT ") : QStringLiteral(" UNION ")) + QLatin1Char(')');
    built.values = values;
    return built;
}

QList<AppBookRef> AdvancedSearchQuery::books(AppDatabase& library) const
{
    const SqlStatement found = statement(library);
    if (found.sql.isEmpty())
        return {};
    return LibraryRows(library).booksForQuery(found.sql, found.values, BookDetail::Basic);
}
