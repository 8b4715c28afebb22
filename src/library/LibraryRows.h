#pragma once
// LibraryRows: the rows of one open library as the classes over it read
// them, through its connection: rows by id, the rows that hang on a book,
// locations and histories, the distinct values of a column, and books made
// from rows of "resource" (or of its views) in the form a caller names,
// in the order it asks. Made on the spot over the library, like the other
// classes over it:
//
//   const QList<AppBookRef> books = LibraryRows(*library).booksForQuery(sql, values, BookDetail::Basic);
//
// Every record it builds has the library as its owner (books ask it for
// their folder, pictures and full form). Nothing read is kept: lists and
// records are new and belong to the caller.
//
// Threads: the thread of the library's connection, like every read of it.
// Failures: a library that is not open answers empty lists, none or 0,
// with status AppLibraryStatus::NotOpen where a statement was asked for; a statement that
// fails leaves its code as the library's status. Values reach SQL bound;
// only names of the schema are written in.

#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDBRow.h"
#include "database/generic/ZNTDBStorable.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBLocation.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/DBResource.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "library/BookDetail.h"
#include "model/book/AppBook.h"

#include <QStringList>
#include <functional>
#include <span>
#include <vector>

class AppDatabase;
class LibraryConnection;

namespace ZNTDatabaseLib {
class ZNTDBController;
}

class LibraryRows {
public:
    explicit LibraryRows(AppDatabase& library);

    // The library as the owner of the records read here; none for a
    // library no shared_ptr holds.
    std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner() const;

    // --- Rows (LibraryRows.cpp)
    // The schema's spelling of a table; empty when the schema has no such
    // table or the library is not open.
    QString schemaTable(const QString& table);
    // The rows of those ids (ids of 0 or less dropped; none left, no query)
    // with the given columns (all for an empty list), in the database's order,
    // one per id found. Empty for a table or a column the schema does not
    // have; status AppLibraryStatus::NotOpen when the library is not open.
    ZNTDatabaseLib::ZNTDBStorableList entitiesByIDs(const QList<qint64>& ids, const QString& table,
                                                    const QStringList& columns = {});
    ZNTDatabaseLib::ZNTDBStorableRef entityByID(qint64 id, const QString& table, const QStringList& columns = {});
    // The rows of table whose "resourceID" is bookID, in the order they were
    // written; empty for an id of 0 or less or a table the schema does not have.
    ZNTDatabaseLib::ZNTDBStorableList rowsOfBook(const QString& table, qint64 bookID);
    DBLocationRef location(qint64 locationID);       // none for 0 or less or no row
    // The history row of a stored record ("<table>|<id>"): a new history
    // stamped now, without a query, for a record not stored; one holding
    // only its "objID" when no row is there; none for no record.
    DBObjectHistoryRef objectHistory(const DBObjectCoreRef& record);
    // The same with the history row read already (none: no row).
    DBObjectHistoryRef objectHistory(const DBObjectCoreRef& record, const ZNTDatabaseLib::ZNTDBStorableRef& row);
    // A format of a row with a copy of its stored location (none: no location).
    DBResourceFormatRef formatOf(const ZNTDatabaseLib::ZNTDBStorableRef& row, const DBLocationRef& location);
    // The formats of a stored book, each with a copy of its location.
    QList<DBResourceFormatRef> formatsOfBook(qint64 bookID);
    // The distinct values of one column of one table (the program's own
    // names, never outside text), in the order texts are shown (a NULL
    // first); empty when the library is closed or the column is missing.
    QVariantList distinctValues(const QString& table, const QString& column);
    // statement (one of the library's prepared statements) run with values;
    // status NotOpen when the library is not open, EmptyStatement when the statement is missing.
    ZNTDatabaseLib::ZNTDBStorableList preparedEntities(ZNTDatabaseLib::SQLiteStatement statement,
                                                       const QVariantList& values);

    // --- Books from rows (LibraryBooksFromRows.cpp)
    // The order of a list of books: as the statement gives the rows, or by
    // the rows' sort titles as every list shows them (TextCollation). The
    // statements give the rows by sort title in byte order (their index's
    // order, at no cost), which is nearly the display order; the sort here
    // then costs little, where SQLite's sorter would call the collation for
    // every pair it compares.
    enum class BookOrder { AsRead, BySortTitle, BySortTitleDescending };
    static Qt::SortOrder directionOf(BookOrder order); // AsRead: ascending

    // The books of a SELECT of "resource" rows in the form details names.
    // Basic books are read as plain rows (no entity per row) and make their
    // records on first use; full books go through the rows' entities.
    QList<AppBookRef> booksForQuery(const QString& sql, const QVariantList& values, BookDetails details,
                                    BookOrder order = BookOrder::AsRead);
    // booksForQuery for one of the library's prepared statements; status
    // as preparedEntities.
    QList<AppBookRef> booksForStatement(ZNTDatabaseLib::SQLiteStatement statement, const QVariantList& values,
                                        BookDetails details, BookOrder order = BookOrder::AsRead);
    // Basic books of plain rows, in row order (cover as details says).
    // order: the rows' indexes in the order of the books, each at most
    // once; none for row order. Rows held by no other list go into their
    // books as they are.
    QList<AppBookRef> basicBooksFromRows(ZNTDatabaseLib::ZNTDBRowList rows, BookDetails details,
                                         std::span<const quint32> order = {});
    // One book per row, in row order, in the form details names; rows that
    // give no book are left out.
    QList<AppBookRef> booksFromEntities(const ZNTDatabaseLib::ZNTDBStorableList& rows, BookDetails details);
    // A row to a book. The full form: history, authors, publisher, formats
    // with locations, first collection and number, reviews, annotations;
    // none for a row without title. The basic form holds what the row
    // holds, whatever its title. Both give the cover only with
    // BookDetail::Cover (the form is theirs, whatever details says of it).
    AppBookRef fullBook(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details);
    AppBookRef basicBook(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details);
    // What a full book holds besides its row, however it was read.
    struct FullBookParts {
        DBObjectHistoryRef history;
        QStringList authors;
        QStringList publishers;
        QList<DBResourceFormatRef> formats;
        bool inCollection = false;                   // then the first membership's title and number
        QString collection;
        double indexInCollection = 0;                // a fraction kept
        QList<DBReviewsRef> reviews;
        QList<DBAnnotationsRef> annotations;
    };
    // The full book of a row (none for a row without title), its parts as
    // readParts gives them for its record (cover as details says).
    AppBookRef fullBook(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details,
                        const std::function<FullBookParts(const DBResourceRef& record)>& readParts);

    // Rows of "resource" in that order.
    static ZNTDatabaseLib::ZNTDBRowList bySortTitle(ZNTDatabaseLib::ZNTDBRowList rows, BookOrder order);
    static ZNTDatabaseLib::ZNTDBStorableList bySortTitle(ZNTDatabaseLib::ZNTDBStorableList rows, BookOrder order);
    // The rows sequence names put in the order of their sort titles
    // (TextCollation, equal ones in the order of sequence): positions in sequence.
    static std::vector<qsizetype> sortTitleOrder(const ZNTDatabaseLib::ZNTDBRowList& rows,
                                                 std::span<const quint32> sequence, Qt::SortOrder direction);

private:
    AppDatabase& mLibrary;
    LibraryConnection& mConnection;
};
