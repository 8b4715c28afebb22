// QuickSearchQuery: the quick search's statement and its run.
#include "library/QuickSearchQuery.h"

#include "base/AppLocalizedLists.h"
#include "library/AppDatabase.h"
#include "library/LikePattern.h"
#include "library/SearchDatePeriod.h"
#include "library/TextIndexQuery.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBRangeReader.h"
#include "model/book/AppModelEnvironment.h"

#include <algorithm>

using namespace ZNTDatabaseLib;

namespace {

const QString kQuickSearchRating = QStringLiteral("rating");

// The comparison of a quick-search operator ("", ">", "<", ">=", "<=", "=").
SearchDatePeriod::Compare quickSearchCompare(const QString& op)
{
    using Compare = SearchDatePeriod::Compare;
    if (op == QLatin1String(">"))
        return Compare::After;
    if (op == QLatin1String("<"))
        return Compare::Before;
    if (op == QLatin1String(">="))
        return Compare::AtLeast;
    if (op == QLatin1String("<="))
        return Compare::AtMost;
    return Compare::Is;
}

struct QuickSearchOperand {
    QString op;                                      // "", ">", "<", ">=", "<=" or "="
    QString value;
};

// The operator in front of a rating or a date, and what follows it.
QuickSearchOperand quickSearchOperand(const QString& key)
{
    if (key.startsWith(QLatin1Char('>')) || key.startsWith(QLatin1Char('<'))) {
        const int length = key.size() > 1 && key.at(1) == QLatin1Char('=') ? 2 : 1;
        return {key.left(length), key.mid(length)};
    }
    if (key.startsWith(QLatin1Char('=')))
        return {key.left(1), key.mid(1)};
    return {QString(), key};
}

} // namespace

QuickSearchQuery::QuickSearchQuery(const QString& text, bool withDescriptions)
    : mText(text), mWithDescriptions(withDescriptions)
{
}

QuickSearchQuery::Indexes QuickSearchQuery::indexesOf(const AppDatabase& library)
{
    return {library.hasSearchIndex(), library.hasSearchIndex() && library.hasNameIndex()};
}

SqlStatement QuickSearchQuery::numericOrDateCondition(const QString& value, const QString& op)
{
    SqlStatement condition;
    if (value.isEmpty() || !value.at(0).isDigit() || value.at(0).unicode() > 127)
        return condition;
    bool dashed = false;
    int digits = 1;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('-'))
            dashed = true;
        else if (c.unicode() >= '0' && c.unicode() <= '9')
            ++digits;
        else
            return condition;                        // not a number or date: free text
    }
    if (!dashed && digits >= 5)
        return condition;                            // long numbers are free text
    const QString effective = op.isEmpty() ? QStringLiteral("=") : op;

    if (!dashed) {
        const int n = value.toInt();
        if (n < 1000) {
            if (n < 1 || n > 10)
                return condition;                    // 0, 11, 250: free text
            condition.sql = kQuickSearchRating + effective + QLatin1Char('?');
            condition.values = {n};
            return condition;
        }
    }

    if (value.count(QLatin1Char('-')) > 2)
        return condition;
    const QString date = AppDatabase::kDateAsText;
    // A year, a year and a month or a day: compared by the period it names
    // (">1984" is after 1984, "<=1999" includes all of 1999).
    if (const std::optional<SearchDatePeriod> period = SearchDatePeriod::read(value)) {
        const SearchDatePeriod::Condition bounds = period->condition(date, quickSearchCompare(effective));
        condition.sql = bounds.sql;
        condition.values = bounds.values;
        return condition;
    }
    // Not a period we can bound ("2010-", "2010-13"): compare the text.
    if (effective == QLatin1String("=")) {
        condition.sql = date + QStringLiteral(" LIKE ? ") + LikePattern::kEscape;
        condition.values = {QString(LikePattern::escaped(value) + QLatin1Char('%'))};
    } else {
        condition.sql = date + effective + QLatin1Char('?');
        condition.values = {value};
    }
    return condition;
}

SqlStatement QuickSearchQuery::pp_condition() const
{
    if (mText.isEmpty())
        return SqlStatement();
    const QuickSearchOperand split = quickSearchOperand(mText);
    return numericOrDateCondition(split.value, split.op);
}

SqlStatement QuickSearchQuery::pp_ids(Indexes indexes) const
{
    const IDBranches branches = pp_idBranches(indexes);
    return {branches.books.sql + QStringLiteral(" UNION ALL ") + branches.links.sql,
            branches.books.values + branches.links.values};
}

QuickSearchQuery::IDBranches QuickSearchQuery::pp_idBranches(Indexes indexes) const
{
    SqlStatement statement;
    // Free text: the operator is dropped. Typing a book type's label finds
    // the books of that type, and so does part of a stored type code.
    const QString value = quickSearchOperand(mText).value;
    const QString type = AppModelEnvironment::shared()->localizedLists().bookTypeForLabel(value);
    const QString pattern = LikePattern::containing(value);
    const QString typePattern = LikePattern::containing(type);
    const QString like = QStringLiteral(" LIKE ? ") + LikePattern::kEscape;

    // The branches select book ids (UNION ALL: a book found by several
    // comes once per branch; the reader of the ids keeps it once).
    // CROSS JOIN keeps the searched table outside: its few rows are matched
    // and their links found by index, instead of every link row looking up
    // its record.
    QStringList branches;
    const QString rowTexts = QStringLiteral("title") + like + QStringLiteral(" OR genre") + like
        + QStringLiteral(" OR type") + like;
    QVariantList rowValues = {pattern, pattern, typePattern};
    if (indexes.books && pp_indexCanFind(value) && pp_indexCanFind(type)) {
        // The index finds every row whose texts hold the key's characters in
        // any letter case; where that can be more than LIKE finds, LIKE then
        // keeps exactly the rows it would have found scanning the whole table.
        // One phrase over all three columns when the type is the key itself
        // (no label names it): one walk of the index instead of two, and no
        // column filter to apply to every match.
        const QString match = type == value
            ? pp_indexPhrase(value)
            : QString(QStringLiteral("{title genre} : ") + pp_indexPhrase(value) + QStringLiteral(" OR type : ")
                      + pp_indexPhrase(type));
        if (pp_indexMatchesLike(value) && pp_indexMatchesLike(type)) {
            branches << QStringLiteral("SELECT rowid from resource_search WHERE resource_search MATCH ?");
            rowValues = {match};
        } else {
            branches << QStringLiteral("SELECT id from resource WHERE id IN (SELECT rowid from resource_search WHERE "
                                       "resource_search MATCH ?) AND (") + rowTexts + QLatin1Char(')');
            rowValues.prepend(match);
        }
    } else {
        branches << QStringLiteral("SELECT id from resource WHERE ") + rowTexts;
    }
    // The contributors whose names hold the key: through their index when
    // it can tell (the same rows as LIKE, as for the books' texts above),
    // else every name scanned.
    QVariantList contributorValues = {pattern};
    QString contributors = QStringLiteral("contributor as C CROSS JOIN resource_contributor_link as L WHERE c.name")
        + like + QStringLiteral(" AND l.contributorID=c.id");
    if (indexes.books && indexes.names && pp_indexCanFind(value)) {
        const QString named = QStringLiteral("(SELECT rowid AS id from contributor_search WHERE contributor_search MATCH ?)");
        contributorValues.prepend(pp_indexPhrase(value));
        if (pp_indexMatchesLike(value)) {
            contributors = named + QStringLiteral(" as C CROSS JOIN resource_contributor_link as L WHERE l.contributorID=c.id");
            contributorValues.removeLast();
        } else {
            contributors.replace(QStringLiteral(" WHERE c.name"), QStringLiteral(" WHERE c.id IN ") + named + QStringLiteral(" AND c.name"));
        }
    }
    branches << QStringLiteral("SELECT l.resourceID from ") + contributors;
    branches << QStringLiteral("SELECT bc.resourceID from collection as K CROSS JOIN resource_collection_link as BC WHERE k.title")
            + like + QStringLiteral(" AND bc.collectionID=k.id");
    QString annotations = QStringLiteral("SELECT bc.resourceID from annotations as K CROSS JOIN resource_annotations_link as BC "
                                         "WHERE k.content") + like;
    statement.values = rowValues + contributorValues + QVariantList{pattern, pattern};
    if (!mWithDescriptions) {
        annotations += QStringLiteral(" AND k.role!=?");
        statement.values.append(QStringLiteral("descrpt"));
    }
    annotations += QStringLiteral(" AND bc.annotationsID=k.id");
    branches << annotations;
    IDBranches split;
    split.books = {branches.takeFirst(), rowValues};
    split.links = {branches.join(QStringLiteral(" UNION ALL ")), statement.values.mid(rowValues.size())};
    return split;
}

SqlStatement QuickSearchQuery::statement(Indexes indexes) const
{
    if (mText.isEmpty())
        return SqlStatement();
    SqlStatement statement = pp_condition();
    if (!statement.sql.isEmpty()) {
        statement.sql.prepend(QStringLiteral("SELECT * from resource WHERE "));
        return statement;
    }
    // IN makes a set of the ids: a book found by several branches comes once.
    statement = pp_ids(indexes);
    statement.sql = QStringLiteral("SELECT * from resource WHERE id IN (") + statement.sql + QLatin1Char(')');
    return statement;
}

QList<AppBookRef> QuickSearchQuery::books(AppDatabase& library) const
{
    if (mText.isEmpty())
        return {};
    const SqlStatement condition = pp_condition();
    if (condition.sql.contains(AppDatabase::kDateAsText)) {
        // The dates' index holds the id of each book it finds: the ids are
        // read from it alone, then their rows in id order, where neighbours
        // share the table's pages (in the order of the dates each row would
        // be looked up afresh), and a text that finds much of the library
        // walks the table once instead of looking up each row.
        return library.p_basicBooksFromRows(
            library.connection().fetchRowsWithIDs(QString(DBResource::kTable),
                                     QStringLiteral("SELECT id from resource WHERE ") + condition.sql, condition.values),
            BookDetail::Basic);
    }
    if (!condition.sql.isEmpty()) {
        // A rating: in the order of the rows, as a scan gives them.
        ZNTDBRowList rows =
            library.connection().fetchRows(QStringLiteral("SELECT * from resource WHERE ") + condition.sql, condition.values);
        if (!rows.isEmpty()) {
            const int id = rows.first().shape()->indexOf(QStringLiteral("id"));
            std::stable_sort(rows.begin(), rows.end(),
                             [id](const ZNTDBRow& a, const ZNTDBRow& b) { return a.integer(id) < b.integer(id); });
        }
        return library.p_basicBooksFromRows(rows, BookDetail::Basic);
    }
    // The same books as statement()'s, read without the set of ids SQL
    // would build and the look-up of each of their rows: the ids are
    // gathered here, and their rows read in one pass when they are many.
    const SqlStatement ids = pp_ids(indexesOf(library));
    return library.p_basicBooksFromRows(library.connection().fetchRowsWithIDs(QString(DBResource::kTable), ids.sql, ids.values),
                                        BookDetail::Basic);
}

namespace {

// Appends the ids (first column) of the rows sql reads to ids; false when it fails.
bool appendQuickSearchIDs(SQLiteConnection& connection, const QString& sql, const QVariantList& values,
                          std::vector<qint64>& ids)
{
    const SQLiteRecordSetRef rows = connection.select(sql, values);
    if (!rows)
        return false;
    for (; !rows->atEnd(); rows->moveNext()) {
        const SQLiteRecordSet::Raw id = rows->raw(0);
        if (id.kind == SQLiteRecordSet::Raw::Integer)
            ids.push_back(id.integer);
    }
    return rows->errorCode() == 0;
}

constexpr qint64 kMostQuickSearchIDsReserved = 0;   // a search finds few of the rows it covers

} // namespace

std::vector<qint64> QuickSearchQuery::bookIDs(AppDatabase& library) const
{
    std::vector<qint64> found;
    if (mText.isEmpty())
        return found;
    const SQLiteConnectionRef connection = library.connection().connection();
    if (!connection) {
        library.connection().setStatus(AppDatabase::kStatusNotOpen);
        return found;
    }
    const SqlStatement condition = pp_condition();
    if (!condition.sql.isEmpty()) {
        // A rating or a date: the ids from the date's index, or a scan.
        if (!appendQuickSearchIDs(*connection, QStringLiteral("SELECT id from resource WHERE ") + condition.sql,
                                  condition.values, found))
            found.clear();
        std::sort(found.begin(), found.end());
        return found;
    }
    // Free text. The rows' own texts are searched in the rows or in the
    // text index, which the library keeps in step with every row written
    // or deleted: their ids are those of stored books. A link row may
    // outlive its book: the links' ids (few, mostly) go through SQLite's
    // set of ids (IN), which keeps those of stored books. A large table is
    // read in row-id ranges at once, the bounds taken into every branch.
    const IDBranches branches = pp_idBranches(indexesOf(library));
    const QString whole = branches.books.sql + QStringLiteral(" UNION ALL SELECT id from resource WHERE id IN (")
        + branches.links.sql + QLatin1Char(')');
    const QVariantList values = branches.books.values + branches.links.values;
    const QString ranged = QStringLiteral("WITH fv_found(id) AS (") + whole
        + QStringLiteral(") SELECT id FROM fv_found WHERE likely(id BETWEEN ? AND ?)");
    std::optional<std::vector<std::vector<qint64>>> read = ZNTDBRangeReader::readTable<std::vector<qint64>>(
        *connection, QString(DBResource::kTable), kMostQuickSearchIDsReserved,
        [&](SQLiteConnection& own, const QVariantList& bounds, std::vector<qint64>& part, qint64) {
            return appendQuickSearchIDs(own, bounds.isEmpty() ? whole : ranged, values + bounds, part);
        });
    if (!read)
        return found;
    for (const std::vector<qint64>& part : *read)
        found.insert(found.end(), part.cbegin(), part.cend());
    // A book found by several branches once, in id order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}
