// QuickSearchQuery: the quick search's statement and its run.
#include "library/QuickSearchQuery.h"

#include "base/AppLocalizedLists.h"
#include "library/AppDatabase.h"
#include "library/LibraryRows.h"
#include "library/LikePattern.h"
#include "library/SearchDatePeriod.h"
#include "library/TextIndexQuery.h"
#include "core/InParallel.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDBRangeReader.h"
#include "model/book/AppModelEnvironment.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <optional>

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
    SqlStatement ids = branches.books;
    for (const SqlStatement& links : branches.links) {
        ids.sql += QStringLiteral(" UNION ALL ") + links.sql;
        ids.values += links.values;
    }
    return ids;
}

QuickSearchQuery::IDBranches QuickSearchQuery::pp_idBranches(Indexes indexes) const
{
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
    // The links of collections and annotations: their ids from the index by
    // collection (or annotation), then their rows looked up in the order of
    // those ids (IN sorts them), each table page read once, where the order
    // of the index would jump about the table at every row.
    branches << QStringLiteral("SELECT resourceID from resource_collection_link WHERE id IN (SELECT bc.id from collection as K "
                               "CROSS JOIN resource_collection_link as BC WHERE k.title")
            + like + QStringLiteral(" AND bc.collectionID=k.id)");
    QString annotations = QStringLiteral("SELECT resourceID from resource_annotations_link WHERE id IN (SELECT bc.id from "
                                         "annotations as K CROSS JOIN resource_annotations_link as BC WHERE k.content") + like;
    QVariantList annotationValues = {pattern};
    if (!mWithDescriptions) {
        annotations += QStringLiteral(" AND k.role!=?");
        annotationValues.append(QStringLiteral("descrpt"));
    }
    annotations += QStringLiteral(" AND bc.annotationsID=k.id)");
    branches << annotations;
    IDBranches split;
    split.books = {branches.at(0), rowValues};
    // The links in two statements of about the same cost: the collections'
    // rows, looked up one by one, then the contributors' and annotations'
    // links, read from their indexes alone.
    split.links = {{branches.at(2), {pattern}},
                   {branches.at(1) + QStringLiteral(" UNION ALL ") + branches.at(3), contributorValues + annotationValues}};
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
        return LibraryRows(library).basicBooksFromRows(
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
        return LibraryRows(library).basicBooksFromRows(rows, BookDetail::Basic);
    }
    // The same books as statement()'s, read without the set of ids SQL
    // would build and the look-up of each of their rows: the ids are
    // gathered here, and their rows read in one pass when they are many.
    const SqlStatement ids = pp_ids(indexesOf(library));
    return LibraryRows(library).basicBooksFromRows(library.connection().fetchRowsWithIDs(QString(DBResource::kTable), ids.sql, ids.values),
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

// A statement whose first column is an id, kept to the ids between bounds
// (none: every id).
SqlStatement quickSearchIDsWithin(const SqlStatement& statement, const QVariantList& bounds)
{
    if (bounds.isEmpty())
        return statement;
    return {QStringLiteral("WITH fv_found(id) AS (") + statement.sql
                + QStringLiteral(") SELECT id FROM fv_found WHERE likely(id BETWEEN ? AND ?)"),
            statement.values + bounds};
}

// A look-up of an id in the books' table costs about as much as reading
// this many ids in a row from the text index's table of document sizes.
constexpr qint64 kQuickSearchRowsPerLookUp = 32;

// Keeps of the sorted ids those that stored books have. The text index
// holds a row of sizes for every stored book, kept in step with the books'
// table in the same transactions (inside a transaction of its own a
// connection may hold books whose texts wait to be indexed at its end), a
// table of small rows: when the ids are many it is read in a row from the
// least to the greatest of them; few are looked up in the books' table.
bool keepStoredBookIDs(SQLiteConnection& connection, bool textIndexHoldsEveryBook, std::vector<qint64>& ids)
{
    if (ids.empty())
        return true;
    std::vector<qint64> stored;
    stored.reserve(ids.size());
    if (textIndexHoldsEveryBook && !connection.inTransaction()
        && qint64(ids.size()) * kQuickSearchRowsPerLookUp >= ids.back() - ids.front()) {
        const SQLiteRecordSetRef rows = connection.select(
            QStringLiteral("SELECT id FROM resource_search_docsize WHERE id BETWEEN ? AND ?"), {ids.front(), ids.back()});
        if (!rows)
            return false;
        auto next = ids.cbegin();
        for (; !rows->atEnd(); rows->moveNext()) {
            const qint64 id = rows->raw(0).integer;
            while (*next < id)
                ++next;                              // ids.back() is the last row read: next stays in ids
            if (*next == id)
                stored.push_back(id);
        }
        if (rows->errorCode() != 0)
            return false;
    } else {
        for (qsizetype from = 0; from < qsizetype(ids.size()); from += kIDsPerStatement) {
            const qsizetype count = std::min<qsizetype>(kIDsPerStatement, qsizetype(ids.size()) - from);
            QVariantList values;
            values.reserve(count);
            for (qsizetype i = from; i < from + count; ++i)
                values.append(ids[size_t(i)]);
            const QString sql = QStringLiteral("SELECT id FROM resource WHERE id IN (?")
                + QStringLiteral(",?").repeated(count - 1) + QStringLiteral(") ORDER BY id");
            if (!appendQuickSearchIDs(connection, sql, values, stored))
                return false;
        }
    }
    ids.swap(stored);
    return true;
}

// Sets gapless to the least and the greatest id of the stored books when
// every id between them is a stored book's (none removed in between): the
// text index's table of document sizes, in step with the books' table,
// counted from its pages alone, without reading a row. Unset inside a
// transaction of the connection's own (its books' sizes may wait for its
// end) or when some id is missing. False when the count fails.
bool readGaplessStoredBookIDs(SQLiteConnection& connection, std::optional<ZNTDBRangeReader::RowIDs>& gapless)
{
    gapless.reset();
    if (connection.inTransaction())
        return true;
    const SQLiteRecordSetRef rows = connection.select(QStringLiteral(
        "SELECT (SELECT count(*) FROM resource_search_docsize), (SELECT min(id) FROM resource_search_docsize), "
        "(SELECT max(id) FROM resource_search_docsize)"));
    if (!rows || rows->errorCode() != 0)
        return false;
    if (rows->atEnd())
        return true;
    const SQLiteRecordSet::Raw count = rows->raw(0);
    const SQLiteRecordSet::Raw least = rows->raw(1);
    const SQLiteRecordSet::Raw greatest = rows->raw(2);
    if (count.kind == SQLiteRecordSet::Raw::Integer && least.kind == SQLiteRecordSet::Raw::Integer
        && greatest.kind == SQLiteRecordSet::Raw::Integer && count.integer > 0
        && count.integer == greatest.integer - least.integer + 1)
        gapless = ZNTDBRangeReader::RowIDs{least.integer, greatest.integer};
    return true;
}

// Fewer link ids than this are looked up on one connection: threads of
// their own, or a count of the stored books, would cost more.
constexpr qsizetype kFewestQuickSearchIDsShared = 2000;

// The most row-id ranges a search reads its books' texts in: beside them
// the links take parts of their own, as long as such a range, and more
// threads than processors only wait for them on a busy machine.
constexpr int kMostQuickSearchRanges = 2;

// A span of ids marked in a bitmap costs at most this many bits per id.
constexpr quint64 kQuickSearchBitsPerID = 64;

// Sorts ids, each kept once. Ids close together (a link's ids in a large
// library) are marked in a bitmap of their span, at most a word per id,
// and read back in order: one pass where a sort compares each id many
// times. Others are sorted.
void sortUniqueQuickSearchIDs(std::vector<qint64>& ids)
{
    if (ids.size() < 2)
        return;
    const auto [lowest, highest] = std::minmax_element(ids.cbegin(), ids.cend());
    const qint64 least = *lowest;
    // The distance of two ids, whatever their signs, fits in 64 bits unsigned.
    const quint64 distance = quint64(*highest) - quint64(least);
    if (distance / kQuickSearchBitsPerID >= quint64(ids.size())) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return;
    }
    std::vector<quint64> words(size_t(distance / 64 + 1), 0);
    for (const qint64 id : ids) {
        const quint64 bit = quint64(id) - quint64(least);
        words[size_t(bit / 64)] |= quint64(1) << (bit % 64);
    }
    ids.clear();
    for (size_t word = 0; word < words.size(); ++word) {
        for (quint64 bits = words[word]; bits != 0; bits &= bits - 1)
            ids.push_back(qint64(quint64(least) + quint64(word) * 64 + quint64(std::countr_zero(bits))));
    }
}

// Runs work(part, connection) for parts parts: at once, each on a connection
// of a range reader, or one after the other on the caller's connection.
using QuickSearchParts = std::function<bool(int parts, const std::function<bool(int part, SQLiteConnection& connection)>& work)>;

// Sorted lists of ids, each id once in a list, walked together in
// ascending order. found is one list cut in pieces that follow each other
// (the ranges' ids); each of others is a list of its own. walk() calls
// take(id, inFound) once for every id of any list, ascending, inFound
// telling whether found holds it. No list is copied: the lists are few,
// and a step compares their heads.
class QuickSearchIDWalk {
public:
    QuickSearchIDWalk(const std::vector<std::vector<qint64>>& found, const std::vector<std::vector<qint64>>& others)
        : mFound(found)
    {
        for (const std::vector<qint64>& list : others) {
            if (!list.empty())
                mOthers.push_back({list.data(), list.data() + list.size()});
        }
    }

    template <class Take>
    void walk(Take take)
    {
        size_t piece = 0;
        const qint64* found = nullptr;
        const qint64* foundEnd = nullptr;
        const auto nextPiece = [&] {
            for (; piece < mFound.size(); ++piece) {
                if (!mFound[piece].empty()) {
                    found = mFound[piece].data();
                    foundEnd = found + mFound[piece].size();
                    ++piece;
                    return;
                }
            }
            found = foundEnd = nullptr;
        };
        nextPiece();
        for (;;) {
            bool any = found != foundEnd;
            qint64 id = any ? *found : 0;
            for (const Cursor& other : mOthers) {
                if (other.at != other.end && (!any || *other.at < id)) {
                    id = *other.at;
                    any = true;
                }
            }
            if (!any)
                return;
            const bool inFound = found != foundEnd && *found == id;
            if (inFound && ++found == foundEnd)
                nextPiece();
            for (Cursor& other : mOthers) {
                if (other.at != other.end && *other.at == id)
                    ++other.at;
            }
            take(id, inFound);
        }
    }

private:
    struct Cursor {
        const qint64* at;
        const qint64* end;
    };
    const std::vector<std::vector<qint64>>& mFound;
    std::vector<Cursor> mOthers;
};

// The ids of a free-text search, ascending, each once. The books' own
// texts are read in the row-id ranges of bounds (one empty list: the whole
// table), each range on a part of its own; beside them each statement of
// the links is read once for the whole table (their indexes know nothing of the books' ids) on a part of
// its own, its ids sorted there. With many links the last link part also
// asks whether the stored books' ids have gaps: when the parts run at once
// it cannot wait for the others' counts and always asks (a count of pages,
// beside longer parts). The link ids the books' texts did not find are kept
// where a stored book has them: all between the least and the greatest
// stored id when there is no gap, else those of each range looked for on
// its own connection. The lists are joined in one walk, into one list.
// None when a part fails.
std::optional<std::vector<qint64>> freeTextQuickSearchIDs(const SqlStatement& books, const QList<SqlStatement>& links,
                                                          bool textIndexHoldsEveryBook,
                                                          const std::vector<QVariantList>& bounds, bool atOnce,
                                                          const QuickSearchParts& run)
{
    const int ranges = int(bounds.size());
    const int linkParts = int(links.size());
    std::vector<std::vector<qint64>> found(static_cast<size_t>(ranges));
    std::vector<std::vector<qint64>> linked(static_cast<size_t>(linkParts));
    std::optional<ZNTDBRangeReader::RowIDs> gapless;
    // Parts 0 .. linkParts - 1 read the links' statements, the rest the books
    // of range i each. One after the other, the last link part knows how
    // many the others read.
    if (!run(linkParts + ranges, [&](int part, SQLiteConnection& own) {
            if (part < linkParts) {
                std::vector<qint64>& ids = linked[size_t(part)];
                if (!appendQuickSearchIDs(own, links[part].sql, links[part].values, ids))
                    return false;
                sortUniqueQuickSearchIDs(ids);
                if (part + 1 < linkParts || !textIndexHoldsEveryBook)
                    return true;
                qsizetype read = 0;
                for (const std::vector<qint64>& list : linked)
                    read += qsizetype(list.size());
                return (!atOnce && read < kFewestQuickSearchIDsShared) || readGaplessStoredBookIDs(own, gapless);
            }
            const int range = part - linkParts;
            const SqlStatement within = quickSearchIDsWithin(books, bounds[size_t(range)]);
            std::vector<qint64>& ids = found[size_t(range)];
            if (!appendQuickSearchIDs(own, within.sql, within.values, ids))
                return false;
            if (!std::is_sorted(ids.cbegin(), ids.cend()))
                std::sort(ids.begin(), ids.end());
            return true;
        }))
        return std::nullopt;
    qsizetype foundCount = 0;
    for (const std::vector<qint64>& part : found)
        foundCount += qsizetype(part.size());
    qsizetype linkedCount = 0;
    for (const std::vector<qint64>& part : linked)
        linkedCount += qsizetype(part.size());
    std::vector<qint64> ids;
    if (linkedCount == 0) {
        // The ranges follow each other: their ids, one after the other, ascend.
        ids.reserve(size_t(foundCount));
        for (const std::vector<qint64>& part : found)
            ids.insert(ids.end(), part.cbegin(), part.cend());
        return ids;
    }
    // Room for every id of every list: what no id fills is never touched.
    ids.reserve(size_t(foundCount + linkedCount));
    if (gapless) {
        const qint64 least = gapless->least;
        const qint64 greatest = gapless->greatest;
        QuickSearchIDWalk(found, linked).walk([&](qint64 id, bool inFound) {
            if (inFound || (id >= least && id <= greatest))
                ids.push_back(id);
        });
        return ids;
    }
    std::vector<qint64> unknown;
    QuickSearchIDWalk(found, linked).walk([&](qint64 id, bool inFound) {
        if (!inFound)
            unknown.push_back(id);
    });
    std::vector<std::vector<qint64>> kept;
    if (!unknown.empty()) {
        // The unknown ids of each range, checked on its own connection; few at once.
        const int checks = qsizetype(unknown.size()) < kFewestQuickSearchIDsShared ? 1 : ranges;
        kept.resize(size_t(checks));
        auto from = unknown.cbegin();
        for (int part = 0; part < checks; ++part) {
            const auto end = part + 1 == checks
                ? unknown.cend()
                : std::upper_bound(from, unknown.cend(), bounds[size_t(part)].at(1).toLongLong());
            kept[size_t(part)].assign(from, end);
            from = end;
        }
        if (!run(checks, [&](int part, SQLiteConnection& own) {
                return keepStoredBookIDs(own, textIndexHoldsEveryBook, kept[size_t(part)]);
            }))
            return std::nullopt;
    }
    QuickSearchIDWalk(found, kept).walk([&](qint64 id, bool) { ids.push_back(id); });
    return ids;
}

} // namespace

std::vector<qint64> QuickSearchQuery::bookIDs(AppDatabase& library) const
{
    std::vector<qint64> found;
    if (mText.isEmpty())
        return found;
    const SQLiteConnectionRef connection = library.connection().sqlite();
    if (!connection) {
        library.connection().setStatus(AppLibraryStatus::NotOpen);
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
    // or deleted: their ids are those of stored books, read in row-id
    // ranges at once when the table is large. A link row may outlive its
    // book: the links are read once for the whole table, beside the ranges,
    // those the books' own texts found dropped, and the rest kept only where
    // a stored book has them.
    const Indexes indexes = indexesOf(library);
    const IDBranches branches = pp_idBranches(indexes);
    const ZNTDBRangeReader::RowIDs span = ZNTDBRangeReader::rowIDs(*connection, QString(DBResource::kTable));
    if (const int ranges = std::min(kMostQuickSearchRanges, ZNTDBRangeReader::rangesFor(span.span())); ranges > 1) {
        ZNTDBRangeReader reader(*connection);
        std::vector<QVariantList> bounds;
        for (int part = 0; part < ranges; ++part) {
            const auto [from, end] = InParallel::slice(span.span(), ranges, part);
            bounds.push_back({span.least + from, span.least + end - 1});
        }
        std::optional<std::vector<qint64>> read;
        if (reader.isOpen())
            read = freeTextQuickSearchIDs(branches.books, branches.links, indexes.books, bounds, true,
                                          [&](int parts, const auto& work) { return reader.run(parts, work); });
        if (read)
            return std::move(*read);
    }
    // On the library's own connection alone.
    std::optional<std::vector<qint64>> read = freeTextQuickSearchIDs(
        branches.books, branches.links, indexes.books, {QVariantList()}, false, [&](int parts, const auto& work) {
            for (int part = 0; part < parts; ++part) {
                if (!work(part, *connection))
                    return false;
            }
            return true;
        });
    return read ? std::move(*read) : found;
}
