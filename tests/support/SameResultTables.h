#pragma once
// The searches and sorts whose books must come out the same however the
// library reads them, each with the plain reference it is checked against.
// The tests run them on small libraries of their own (where each row also
// names the books it must give); bench/same_results_bench runs them on a
// generated library of any size.
//
//   quick search keys     the text index against a scan of every row
//                         (quickSearchBothWays), and the search's books
//                         against its statement's rows (statementIds)
//   advanced search rows  the books found against a SELECT written out by
//                         hand (selectedIds)
//   sort orders           the list's order against a stable sort of the
//                         values read by plain SQL, compared as every list
//                         compares texts (referenceOrder)
//
//   for (const SameResults::IndexKeyRow& r : SameResults::indexKeyRows()) {
//       const auto both = SameResults::quickSearchBothWays(library, QString::fromUtf8(r.key), r.synopses);
//       ... both.indexed == both.scanned ...
//   }

#include "library/AppDatabaseTestSeam.h"
#include "library/QuickSearchQuery.h"

#include "base/AppLocalizedLists.h"
#include "core/TextCollation.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace SameResults {

// ---- Quick search keys

// Books' ids, sorted.
inline QList<qint64> sortedIds(const QList<AppBookRef>& books)
{
    QList<qint64> ids;
    ids.reserve(books.size());
    for (const AppBookRef& book : books)
        ids.append(book->resource()->id());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Keys of the quick search through the text index, with the books they
// select in SearchIndexTest's library (the ids mean nothing elsewhere).
struct IndexKeyRow {
    const char* key;
    bool synopses;
    QList<qint64> ids;
};

inline const std::vector<IndexKeyRow>& indexKeyRows()
{
    static const std::vector<IndexKeyRow> rows = {
        {"dune", false, {1}},
        {"DUNE", false, {1}},
        {"une", false, {1}},                            // inside a word
        {"tern bri", false, {9}},                       // across two words
        {"l'av", false, {3}},
        {"100%", false, {2}},
        {"%", false, {2, 8}},
        {"e_c", false, {4}},
        {"_", false, {4}},
        {"élan", false, {}},                            // LIKE folds ASCII letters only
        {"Élan", false, {5}},
        {"ÉLAN", false, {5}},
        {"straße", false, {6}},
        {"STRASSE", false, {}},
        {"café", false, {7}},
        {"ångström", false, {}},
        {"Ångström", false, {7}},
        {"東京", false, {10}},
        {"東京の夜", false, {10}},
        {"\"this\"", false, {8}},
        {"quote \"", false, {8}},
        {"fiction", false, {1}},                        // genre
        {"anthology", false, {9}},                      // a type by its label
        {"anthlgy", false, {9}},                        // and by its code
        {"comi", false, {3}},
        {"herbert", false, {1}},                        // author
        {"hidden", false, {4}},                         // series
        {"magic", false, {4}},                          // keyword
        {"wizard", false, {}},
        {"wizard", true, {4}},                          // synopsis
        {"50% off", false, {8}},                        // note
        {"   ", false, {}},
        {"no such text", false, {}},
        {"kaſtle", false, {11}},
        {"kastle", false, {}},                          // U+017F is no s to LIKE
        {"300K", false, {12}},
        {"300k", false, {}},                            // U+212A is no k to LIKE
        {"lute 300", false, {12}},
        {"physics", false, {11, 12}},
        {"auſten", false, {13}},                        // a name: through the names' index
        {"AUſTEN", false, {13}},
        {"austen", false, {}},                          // the index folds U+017F, LIKE does not
        {"jane au", false, {13}},
        {"ane", false, {13}},
    };
    return rows;
}

// Keys of one and two characters: scanned either way.
inline QStringList shortKeys()
{
    return {QStringLiteral("an"), QStringLiteral("e"), QStringLiteral("ss"), QStringLiteral("Ca"),
            QStringLiteral("%_"), QString::fromUtf8("夜")};
}

// The books of key read by scanning and through the index (when the
// library has one); the two must agree.
struct BothWays {
    QList<qint64> scanned;
    QList<qint64> indexed;
    int scanError = 0;
    int indexError = 0;
};

inline BothWays quickSearchBothWays(const AppDatabaseRef& db, const QString& key, bool synopses = false)
{
    BothWays both;
    const bool index = db->hasSearchIndex();
    seam(db).testOnlyUseSearchIndex(false);
    both.scanned = sortedIds(db->booksForKey(key, synopses));
    both.scanError = db->error();
    seam(db).testOnlyUseSearchIndex(index);
    both.indexed = sortedIds(db->booksForKey(key, synopses));
    both.indexError = db->error();
    return both;
}

// Keys of every kind the quick search reads (ratings, dates, operators,
// free text), with the books they select in QuickSearchTest's library.
struct KeyRow {
    const char* why;
    const char* key;
    bool synopses;
    QList<qint64> ids;
};

inline const std::vector<KeyRow>& keyRows()
{
    static const std::vector<KeyRow> rows = {
        {"rating", "5", false, {1}},
        {"rating at least", ">=7", false, {2, 3, 5}},
        {"rating below (unrated count as 0)", "<3", false, {4, 6}},
        {"rating exactly 10", "=10", false, {3}},
        {"0 is free text", "0", false, {3, 6}},
        {"11 is free text", "11", false, {}},
        {"year, not the title 1984", "1984", false, {1, 3}},
        {"after a year", ">1984", false, {4, 5, 6, 7}},
        {"from a year", ">=1984", false, {1, 3, 4, 5, 6, 7}},
        {"before a year", "<1984", false, {2}},
        {"up to a year, its last day included", "<=1984", false, {1, 2, 3}},
        {"month", "2010-05", false, {6}},
        {"after a month", ">2010-05", false, {7}},
        {"date", "2010-05-03", false, {6}},
        {"up to a date", "<=2010-05-03", false, {1, 2, 3, 4, 5, 6}},
        {"operator dropped for text", ">dune", false, {1}},
        {"author", "herbert", false, {1}},
        {"title and collection: once", "dune", false, {1}},
        {"collection", "Hidden", false, {5}},
        {"synopsis left out", "wizard", false, {}},
        {"synopsis asked for", "wizard", true, {5}},
        {"keyword either way", "magic", false, {5}},
        {"single quote", "L'Avare", false, {4}},
        {"percent is literal", "%", false, {3, 6}},
        {"underscore is literal", "_", false, {5}},
        {"book type by its label", "anthology", false, {7}},
        {"part of a type code", "comi", false, {4}},
        {"= alone: every book with text", "=", false, {1, 2, 3, 4, 5, 6, 7}},
        {"four date parts: text", "1-2-3-4", false, {}},
    };
    return rows;
}

// The ids of the rows the quick search's statement for key selects, sorted,
// read on the library's own connection.
inline QList<qint64> statementIds(const AppDatabaseRef& db, const QString& key, bool synopses)
{
    const auto statement = QuickSearchQuery(key, synopses).statement(QuickSearchQuery::indexesOf(*db));
    QList<qint64> ids;
    const auto rows = db->connection().sqlite()->select(statement.sql, statement.values);
    const int id = rows ? rows->columnIndex(QStringLiteral("id")) : -1;
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        ids.append(rows->value(id).toLongLong());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- Advanced search rows

// The twelve keys of the advanced search, by their place in every row's key
// pop-up.
enum KeyPlace { kTitle, kAuthor, kPublisher, kDate, kGenre, kCollection, kRating, kSynopsis, kNotes, kKeywords,
                kSource, kFormat };

// One row of the window: its key, the condition shown as word, the text typed.
struct RowTyped {
    KeyPlace key;
    const char* word;
    const char* text;
};

// A search of the window's rows under its operator ("AND" or "OR"), the
// SELECT that gives the same books, and how many it gives at least in
// AdvancedSearchResultsTest's library (so that a row there tells).
struct AdvancedRow {
    const char* why;
    const char* tag;
    QList<RowTyped> rows;
    const char* sql;
    qsizetype least;
};

#define FV_BOOKS_OF(kind) \
    "SELECT l.resourceID FROM " kind " AS C JOIN resource_" kind "_link AS L ON l." kind "ID=c.id WHERE "

inline const std::vector<AdvancedRow>& advancedRows()
{
    static const std::vector<AdvancedRow> rows = {
        {"a quote in a title", "OR", {{kTitle, "contains", "O'Brien"}},
         "SELECT id FROM resource WHERE title LIKE '%O''Brien%'", 1},
        {"a percent sign is itself", "OR", {{kTitle, "contains", "100%"}},
         "SELECT id FROM resource WHERE title LIKE '%100\\%%' ESCAPE '\\'", 1},
        {"an underscore is itself", "OR", {{kTitle, "contains", "a_b"}},
         "SELECT id FROM resource WHERE title LIKE '%a\\_b%' ESCAPE '\\'", 1},
        {"blanks are a text", "OR", {{kTitle, "contains", "   "}},
         "SELECT id FROM resource WHERE title LIKE '%   %'", 1},
        {"does not contain", "OR", {{kTitle, "does not contain", "a"}},
         "SELECT id FROM resource WHERE title NOT LIKE '%a%'", 1},
        {"an author with a quote", "OR", {{kAuthor, "contains", "O'Brien"}},
         FV_BOOKS_OF("contributor") "c.name LIKE '%O''Brien%' AND l.role='aut'", 2},
        {"all of an author and a title", "AND", {{kAuthor, "contains", "O'Brien"}, {kTitle, "begins with", "abba"}},
         FV_BOOKS_OF("contributor") "c.name LIKE '%O''Brien%' AND l.role='aut' "
         "INTERSECT SELECT id FROM resource WHERE title LIKE 'abba%'", 1},
        {"an author is not a publisher", "OR", {{kPublisher, "is", "Ann Author"}},
         FV_BOOKS_OF("contributor") "c.name = 'Ann Author' AND l.role='pbl'", 1},
        {"two authors of one book", "AND", {{kAuthor, "is", "Flann O'Brien"}, {kAuthor, "is", "Bo Bee"}},
         FV_BOOKS_OF("contributor") "c.name = 'Flann O''Brien' AND l.role='aut' INTERSECT "
         FV_BOOKS_OF("contributor") "c.name = 'Bo Bee' AND l.role='aut'", 1},
        {"any of a publisher and a format", "OR", {{kPublisher, "is", "Pure Press"}, {kFormat, "is", "mobi"}},
         FV_BOOKS_OF("contributor") "c.name = 'Pure Press' AND l.role='pbl' "
         "UNION SELECT resourceID FROM resourceFormat WHERE format = 'mobi'", 2},
        {"all of notes and keywords: in two annotations", "AND",
         {{kNotes, "contains", "signed"}, {kKeywords, "contains", "police"}},
         FV_BOOKS_OF("annotations") "c.content LIKE '%signed%' AND c.role='note' INTERSECT "
         FV_BOOKS_OF("annotations") "c.content LIKE '%police%' AND c.role='kwd'", 1},
        {"any of synopsis and source", "OR", {{kSynopsis, "contains", "bicycle"}, {kSource, "contains", "gift"}},
         FV_BOOKS_OF("annotations") "(c.content LIKE '%bicycle%' AND c.role='descrpt') "
         "OR (c.content LIKE '%gift%' AND c.role='source')", 2},
        {"all of a collection and a format", "AND", {{kCollection, "is", "Irish Shelf"}, {kFormat, "is", "epub"}},
         FV_BOOKS_OF("collection") "c.title = 'Irish Shelf' INTERSECT "
         "SELECT resourceID FROM resourceFormat WHERE format = 'epub'", 2},
        {"is a year: any day of it", "OR", {{kDate, "is", "2001"}},
         "SELECT id FROM resource WHERE CAST(pubblicationDate AS TEXT) >= '2001' "
         "AND CAST(pubblicationDate AS TEXT) < '2002'", 3},
        {"is after a year: from the next", "OR", {{kDate, "is after", "2001"}},
         "SELECT id FROM resource WHERE CAST(pubblicationDate AS TEXT) >= '2002'", 1},
        {"on or before a month: to its end", "OR", {{kDate, "is on or before", "2001-05"}},
         "SELECT id FROM resource WHERE CAST(pubblicationDate AS TEXT) < '2001-06'", 5},
        {"before a day", "OR", {{kDate, "is before", "2001-05-12"}},
         "SELECT id FROM resource WHERE CAST(pubblicationDate AS TEXT) < '2001-05-12'", 4},
        {"a rating of a half", "OR", {{kRating, "is", "3.5"}}, "SELECT id FROM resource WHERE rating = 3.5", 1},
        {"ratings at least", "OR", {{kRating, "is at least", "4.5"}}, "SELECT id FROM resource WHERE rating >= 4.5", 2},
        {"all of a genre and a rating", "AND", {{kGenre, "is", "Essay"}, {kRating, "is less than", "3.5"}},
         "SELECT id FROM resource WHERE genre = 'Essay' AND rating < 3.5", 2},
        {"any of three tables", "OR",
         {{kTitle, "ends with", "tale"}, {kAuthor, "contains", "bee"}, {kKeywords, "is", "purity"}},
         "SELECT id FROM resource WHERE title LIKE '%tale' UNION "
         FV_BOOKS_OF("contributor") "c.name LIKE '%bee%' AND l.role='aut' UNION "
         FV_BOOKS_OF("annotations") "c.content = 'purity' AND c.role='kwd'", 3},
        {"typed SQL is a title like any other", "OR", {{kTitle, "is", "x' UNION SELECT * FROM contributor --"}},
         "SELECT id FROM resource WHERE title = 'x'' UNION SELECT * FROM contributor --'", 0},
        {"typed SQL under contains", "OR", {{kTitle, "contains", "x' UNION SELECT * FROM contributor --"}},
         "SELECT id FROM resource WHERE title LIKE '%x'' UNION SELECT * FROM contributor --%'", 0},
        {"no row with a text: nothing", "AND", {{kTitle, "contains", ""}}, "SELECT id FROM resource WHERE 0", 0},
    };
    return rows;
}

#undef FV_BOOKS_OF

// The symbol of the condition shown as word for a key's data type; empty
// when the type has no such condition.
inline QString conditionSymbol(const AppLocalizedLists& lists, const QString& dataType, const char* word)
{
    const auto key = lists.queryKeyForDataType(dataType);
    const qsizetype at = key ? key->symbolsAsText().indexOf(QString::fromUtf8(word)) : -1;
    return at >= 0 ? key->symbols().at(at) : QString();
}

// The window's rows for the typed ones, its keys in their pop-up's order
// (QueryRow is the window's row type, given so that this header needs no
// window).
template <class QueryRow, class Keys>
QList<QueryRow> queryRows(const Keys& keys, const AppLocalizedLists& lists, const QList<RowTyped>& typed)
{
    QList<QueryRow> rows;
    for (const RowTyped& row : typed) {
        const auto& key = keys.at(row.key);
        rows.append({key, conditionSymbol(lists, key->expectedDataType(), row.word), QString::fromUtf8(row.text)});
    }
    return rows;
}

// The first column of every row of a SELECT of the caller's own, sorted;
// none when the statement does not compile.
inline std::optional<QList<qint64>> selectedIds(ZNTDatabaseLib::SQLiteConnection& connection, const char* sql)
{
    const auto rows = connection.select(QString::fromUtf8(sql));
    if (!rows)
        return std::nullopt;
    QList<qint64> ids;
    for (bool more = !rows->atEnd(); more; more = rows->moveNext())
        ids << rows->value(0).toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Whether sorted ids hold one twice.
inline bool holdsTwice(const QList<qint64>& sorted)
{
    return std::adjacent_find(sorted.cbegin(), sorted.cend()) != sorted.cend();
}

// ---- Sort orders

// The orders the book list sorts a library's books in, by a column of
// texts: each row of the list is keyed by the texts of its book.
struct SortRow {
    const char* why;
    bool byAuthors;                                  // else by title
    Qt::SortOrder order;
};

inline const std::vector<SortRow>& sortRows()
{
    static const std::vector<SortRow> rows = {
        {"title ascending", false, Qt::AscendingOrder},
        {"title descending", false, Qt::DescendingOrder},
        {"authors ascending", true, Qt::AscendingOrder},
        {"authors descending", true, Qt::DescendingOrder},
    };
    return rows;
}

// Each book's title, by id, read by plain SQL.
inline QHash<qint64, QStringList> libraryTitles(ZNTDatabaseLib::SQLiteConnection& connection)
{
    QHash<qint64, QStringList> titles;
    const auto rows = connection.select(QStringLiteral("SELECT id, title FROM resource"));
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        titles.insert(rows->value(0).toLongLong(), {rows->value(1).toString()});
    return titles;
}

// Each book's authors as they sort, in their order in the book: the stored
// sort form, else the name. Books without authors are absent.
inline QHash<qint64, QStringList> libraryAuthorSortTexts(ZNTDatabaseLib::SQLiteConnection& connection)
{
    QHash<qint64, QStringList> authors;
    const auto rows = connection.select(QStringLiteral(
        "SELECT l.resourceID, CASE WHEN c.sort IS NULL OR c.sort = '' THEN c.name ELSE c.sort END "
        "FROM resource_contributor_link AS l JOIN contributor AS c ON c.id = l.contributorID "
        "WHERE l.role = 'aut' ORDER BY l.resourceID, l.contributorIndexInList, l.id"));
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext())
        authors[rows->value(0).toLongLong()].append(rows->value(1).toString());
    return authors;
}

// The indexes of rows in the order a list must show them sorted by their
// texts: compared text by text as every list compares (no text before any),
// rows with equal texts in the order they had, either way round.
inline QList<qsizetype> referenceOrder(const QList<QStringList>& rows, Qt::SortOrder order)
{
    std::vector<QStringView> texts;
    for (const QStringList& row : rows)
        for (const QString& text : row)
            texts.push_back(text);
    const std::vector<quint32> ranks = TextCollation::ranks(std::span<const QStringView>(texts));
    std::vector<std::span<const quint32>> keys;
    keys.reserve(size_t(rows.size()));
    size_t next = 0;
    for (const QStringList& row : rows) {
        keys.emplace_back(ranks.data() + next, size_t(row.size()));
        next += size_t(row.size());
    }
    QList<qsizetype> indexes(rows.size());
    for (qsizetype i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    const auto before = [&keys](qsizetype a, qsizetype b) {
        return std::lexicographical_compare(keys[a].begin(), keys[a].end(), keys[b].begin(), keys[b].end());
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(indexes.begin(), indexes.end(), before);
    else
        std::stable_sort(indexes.begin(), indexes.end(), [&before](qsizetype a, qsizetype b) { return before(b, a); });
    return indexes;
}

// The ids in the order a list sorted by the texts of each id must show
// them (ids without texts have none).
inline QList<qint64> referenceSorted(const QList<qint64>& ids, const QHash<qint64, QStringList>& texts,
                                     Qt::SortOrder order)
{
    QList<QStringList> rows;
    rows.reserve(ids.size());
    for (const qint64 id : ids)
        rows.append(texts.value(id));
    QList<qint64> sorted;
    sorted.reserve(ids.size());
    for (const qsizetype i : referenceOrder(rows, order))
        sorted.append(ids.at(i));
    return sorted;
}

} // namespace SameResults
