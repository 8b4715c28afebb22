// AppDatabase: the quick search of the library window's search field.
#include "library/AppDatabase.h"

#include "base/AppLocalizedLists.h"
#include "library/SearchDatePeriod.h"
#include "library/TextIndexQuery.h"
#include "model/book/AppModelEnvironment.h"

#include <algorithm>

using namespace ZNTDatabaseLib;

namespace {

const QString kRating = QStringLiteral("rating");
// The column is declared DATE (numeric affinity): a bound "1985" would be
// compared as the number 1985, which sorts before every date text. Cast,
// the dates compare as texts, which orders them by date.
const QString kDate = QStringLiteral("CAST(pubblicationDate AS TEXT)");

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

struct OperatorAndValue {
    QString op;                                      // "", ">", "<", ">=", "<=" or "="
    QString value;
};

// The operator in front of a rating or a date, and what follows it.
OperatorAndValue splitOperator(const QString& key)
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

bool AppDatabase::pp_addSearchIndex(qint64 fromVersion)
{
    // The triggers: a book's texts go into the index with every write,
    // except while resource_search_pending holds the row 0 (a list being
    // written, see pp_deferSearchIndex): then a new book's id waits there,
    // and a pending book is left out of the index until it is indexed at
    // the end of the list. The update trigger runs only for a statement
    // that sets a searched text (or the id), and then only when one
    // changed: a write of other columns (a status over a whole library)
    // never enters it.
    static const QString triggers = QStringLiteral(
        "DROP TRIGGER IF EXISTS resource_search_insert;"
        "DROP TRIGGER IF EXISTS resource_search_delete;"
        "DROP TRIGGER IF EXISTS resource_search_update;"
        "DROP TABLE IF EXISTS resource_search_pending;"
        "CREATE TABLE resource_search_pending (id INTEGER PRIMARY KEY);"
        "CREATE TRIGGER resource_search_insert AFTER INSERT ON resource BEGIN "
        "INSERT INTO resource_search(rowid, title, genre, type) SELECT new.id, new.title, new.genre, new.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=0); "
        "INSERT INTO resource_search_pending(id) SELECT new.id "
        "WHERE EXISTS (SELECT 1 FROM resource_search_pending WHERE id=0); "
        "END;"
        "CREATE TRIGGER resource_search_delete AFTER DELETE ON resource BEGIN "
        "INSERT INTO resource_search(resource_search, rowid, title, genre, type) "
        "SELECT 'delete', old.id, old.title, old.genre, old.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=old.id); "
        "DELETE FROM resource_search_pending WHERE id=old.id; "
        "END;"
        "CREATE TRIGGER resource_search_update AFTER UPDATE OF id, title, genre, type ON resource "
        "WHEN old.id IS NOT new.id OR old.title IS NOT new.title OR old.genre IS NOT new.genre "
        "OR old.type IS NOT new.type BEGIN "
        "INSERT INTO resource_search(resource_search, rowid, title, genre, type) "
        "SELECT 'delete', old.id, old.title, old.genre, old.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=old.id); "
        "INSERT INTO resource_search(rowid, title, genre, type) SELECT new.id, new.title, new.genre, new.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=old.id); "
        "UPDATE resource_search_pending SET id=new.id WHERE id=old.id; "
        "END;");
    // Made anew whatever was there before a version 2 (a file whose version
    // was set back keeps an index nobody kept up to date). External content:
    // the index keeps no copy of the texts, only their runs of three
    // characters.
    static const QString index = QStringLiteral(
        "DROP TABLE IF EXISTS resource_search;"
        "CREATE VIRTUAL TABLE resource_search USING fts5(title, genre, type, content='resource', "
        "content_rowid='id', tokenize='trigram');"
        "INSERT INTO resource_search(resource_search) VALUES ('rebuild');");
    if (!db->executeScript(triggers))
        return false;
    return fromVersion >= 2 || db->executeScript(index);
}

bool AppDatabase::pp_addNameIndex()
{
    // Made anew whatever was there (a file whose version was set back keeps
    // an index nobody kept up to date). External content, as the books'.
    return db->executeScript(QStringLiteral(
        "DROP TRIGGER IF EXISTS contributor_search_insert;"
        "DROP TRIGGER IF EXISTS contributor_search_delete;"
        "DROP TRIGGER IF EXISTS contributor_search_update;"
        "DROP TABLE IF EXISTS contributor_search;"
        "CREATE VIRTUAL TABLE contributor_search USING fts5(name, content='contributor', content_rowid='id', "
        "tokenize='trigram');"
        "INSERT INTO contributor_search(contributor_search) VALUES ('rebuild');"
        "CREATE TRIGGER contributor_search_insert AFTER INSERT ON contributor BEGIN "
        "INSERT INTO contributor_search(rowid, name) VALUES (new.id, new.name); "
        "END;"
        "CREATE TRIGGER contributor_search_delete AFTER DELETE ON contributor BEGIN "
        "INSERT INTO contributor_search(contributor_search, rowid, name) VALUES ('delete', old.id, old.name); "
        "END;"
        "CREATE TRIGGER contributor_search_update AFTER UPDATE OF id, name ON contributor "
        "WHEN old.id IS NOT new.id OR old.name IS NOT new.name BEGIN "
        "INSERT INTO contributor_search(contributor_search, rowid, name) VALUES ('delete', old.id, old.name); "
        "INSERT INTO contributor_search(rowid, name) VALUES (new.id, new.name); "
        "END;"));
}

bool AppDatabase::pp_indexDatesAsTexts()
{
    // The very expression kDate names: SQLite uses the index only for it.
    return db->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS resource_date_text_idx ON resource (") + kDate
                       + QLatin1Char(')'));
}

bool AppDatabase::pp_deferSearchIndex()
{
    return mCanDeferSearchIndex
        && db->cachedStatement(QStringLiteral("INSERT INTO resource_search_pending(id) VALUES (0)")).execute({});
}

bool AppDatabase::pp_indexPendingBooks()
{
    return pp_run(QStringLiteral("DELETE FROM resource_search_pending WHERE id=0"), {})
        && pp_run(QStringLiteral("INSERT INTO resource_search(rowid, title, genre, type) "
                                 "SELECT r.id, r.title, r.genre, r.type FROM resource_search_pending AS P "
                                 "CROSS JOIN resource AS R ON r.id=p.id"),
                  {})
        && pp_run(QStringLiteral("DELETE FROM resource_search_pending"), {});
}

AppDatabase::SqlStatement AppDatabase::p_queryForkeyNumericOrDate(const QString& value, const QString& op)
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
            condition.sql = kRating + effective + QLatin1Char('?');
            condition.values = {n};
            return condition;
        }
    }

    if (value.count(QLatin1Char('-')) > 2)
        return condition;
    // A year, a year and a month or a day: compared by the period it names
    // (">1984" is after 1984, "<=1999" includes all of 1999).
    if (const std::optional<SearchDatePeriod> period = SearchDatePeriod::read(value)) {
        const SearchDatePeriod::Condition bounds = period->condition(kDate, quickSearchCompare(effective));
        condition.sql = bounds.sql;
        condition.values = bounds.values;
        return condition;
    }
    // Not a period we can bound ("2010-", "2010-13"): compare the text.
    if (effective == QLatin1String("=")) {
        condition.sql = kDate + QStringLiteral(" LIKE ? ") + kLikeEscape;
        condition.values = {QString(pp_escapedForLike(value) + QLatin1Char('%'))};
    } else {
        condition.sql = kDate + effective + QLatin1Char('?');
        condition.values = {value};
    }
    return condition;
}

AppDatabase::SqlStatement AppDatabase::pp_quickSearchCondition(const QString& key)
{
    if (key.isEmpty())
        return SqlStatement();
    const OperatorAndValue split = splitOperator(key);
    return p_queryForkeyNumericOrDate(split.value, split.op);
}

AppDatabase::SqlStatement AppDatabase::pp_quickSearchIDs(const QString& key, bool synopses)
{
    SqlStatement statement;
    // Free text: the operator is dropped. Typing a book type's label finds
    // the books of that type, and so does part of a stored type code.
    const QString value = splitOperator(key).value;
    const QString type = AppModelEnvironment::shared()->localizedLists().bookTypeForLabel(value);
    const QString pattern = QLatin1Char('%') + pp_escapedForLike(value) + QLatin1Char('%');
    const QString typePattern = QLatin1Char('%') + pp_escapedForLike(type) + QLatin1Char('%');
    const QString like = QStringLiteral(" LIKE ? ") + kLikeEscape;

    // The branches select book ids (UNION ALL: a book found by several
    // comes once per branch; the reader of the ids keeps it once).
    // CROSS JOIN keeps the searched table outside: its few rows are matched
    // and their links found by index, instead of every link row looking up
    // its record.
    QStringList branches;
    const QString rowTexts = QStringLiteral("title") + like + QStringLiteral(" OR genre") + like
        + QStringLiteral(" OR type") + like;
    QVariantList rowValues = {pattern, pattern, typePattern};
    if (hasSearchIndex() && pp_indexCanFind(value) && pp_indexCanFind(type)) {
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
    if (hasSearchIndex() && mHasNameIndex && pp_indexCanFind(value)) {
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
    if (!synopses) {
        annotations += QStringLiteral(" AND k.role!=?");
        statement.values.append(QStringLiteral("descrpt"));
    }
    annotations += QStringLiteral(" AND bc.annotationsID=k.id");
    branches << annotations;
    statement.sql = branches.join(QStringLiteral(" UNION ALL "));
    return statement;
}

AppDatabase::SqlStatement AppDatabase::p_quickSearchStatement(const QString& key, bool synopses)
{
    if (key.isEmpty())
        return SqlStatement();
    SqlStatement statement = pp_quickSearchCondition(key);
    if (!statement.sql.isEmpty()) {
        statement.sql.prepend(QStringLiteral("SELECT * from resource WHERE "));
        return statement;
    }
    // IN makes a set of the ids: a book found by several branches comes once.
    statement = pp_quickSearchIDs(key, synopses);
    statement.sql = QStringLiteral("SELECT * from resource WHERE id IN (") + statement.sql + QLatin1Char(')');
    return statement;
}

QList<AppBookRef> AppDatabase::booksForKey(const QString& key, bool synopses)
{
    if (key.isEmpty())
        return {};
    const SqlStatement condition = pp_quickSearchCondition(key);
    if (condition.sql.contains(kDate)) {
        // The dates' index holds the id of each book it finds: the ids are
        // read from it alone, then their rows in id order, where neighbours
        // share the table's pages (in the order of the dates each row would
        // be looked up afresh), and a key that finds much of the library
        // walks the table once instead of looking up each row.
        return p_basicBooksFromRows(fetchRowsWithIDs(QString(DBResource::kTable),
                                                     QStringLiteral("SELECT id from resource WHERE ") + condition.sql,
                                                     condition.values),
                                    BookDetail::Basic);
    }
    if (!condition.sql.isEmpty()) {
        // A rating: in the order of the rows, as a scan gives them.
        ZNTDBRowList rows = fetchRows(QStringLiteral("SELECT * from resource WHERE ") + condition.sql, condition.values);
        if (!rows.isEmpty()) {
            const int id = rows.first().shape()->indexOf(QStringLiteral("id"));
            std::stable_sort(rows.begin(), rows.end(),
                             [id](const ZNTDBRow& a, const ZNTDBRow& b) { return a.integer(id) < b.integer(id); });
        }
        return p_basicBooksFromRows(rows, BookDetail::Basic);
    }
    // The same books as p_quickSearchStatement's, read without the set of
    // ids SQL would build and the look-up of each of their rows: the ids
    // are gathered here, and their rows read in one pass when they are many.
    const SqlStatement ids = pp_quickSearchIDs(key, synopses);
    return p_basicBooksFromRows(fetchRowsWithIDs(QString(DBResource::kTable), ids.sql, ids.values), BookDetail::Basic);
}
