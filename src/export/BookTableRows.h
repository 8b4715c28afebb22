#pragma once
// BookTableRows: the fields of the table exports (AppBookMetadataTable's
// eleven columns) for books chosen by id, read straight from the library's
// rows: a statement per table over each run of ids, no book object made.
// Each book's fields are the texts row() gives for the same book read in
// full (fullBooksByIDs), so both roads render the same table:
//   Title, uid, Genre      the columns of "resource" as text;
//   Author(s), Publisher   the contributors of those roles in list order,
//                          each name once; the first publisher;
//   Published              the stored date at its precision (none: empty);
//   Language               the long name of the book's language ("" for
//                          none), then that of each localised copy;
//   Collection             every collection the book is linked to, in link
//                          order, "title (number)" (no number for -1);
//                          looked up only when the first one has a title;
//   Rating                 the table's rating text;
//   Identifiers            the identifier notes, "type:value" by ";";
//   Format                 the formats of the book as its record lists them:
//                          the first stored one (a placeholder only until
//                          another comes), then the others, each name once
//                          whatever its letter case, upper-cased (a copy
//                          without a name too). Only copies whose location
//                          row exists count.
//
// Threads: the thread that owns the library's connection. Failures: read()
// answers false and adds no book; missingID() then names the first id that
// reads as no book (no row, or a row without a title; the first id when the
// library could not be read: a full read then gives no book either). Nothing
// here throws.

#include "export/AppBookMetadataTable.h"

#include <QList>

class AppDatabase;

namespace MetadataExporterLib {

class BookTableRows {
public:
    // Reads through library's connection; table formats the ratings.
    BookTableRows(AppDatabase& library, const AppBookMetadataTable& table) : mLibrary(library), mTable(table) {}

    // Appends the books of ids to into, in that order (an id given twice,
    // twice). False on a failure (see missingID()): into is left as it was.
    bool read(const QList<qint64>& ids, AppBookMetadataTable::TableRows& into);
    qint64 missingID() const { return mMissingID; }

private:
    struct Parts;
    bool pp_readBooks(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at);
    bool pp_readContributors(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at);
    bool pp_readFormats(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at);
    bool pp_readCollections(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at);
    bool pp_readIdentifiers(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at);
    void pp_appendBook(const Parts& parts, AppBookMetadataTable::TableRows& into) const;

    AppDatabase& mLibrary;
    const AppBookMetadataTable& mTable;
    qint64 mMissingID = 0;
};

} // namespace MetadataExporterLib
