#pragma once
// LibraryLinkRows: record look-up and link rows of a library, over its
// connection: the id of a row that matches column values, and the rows
// that link books and collections to their contributors, collections,
// annotations and reviews; rows deleted by their column values, and the
// location row of a record that has one.
//
//   const qint64 id = LibraryLinkRows(*library).p_recordID(Pair("title", title), "collection");
//
// Pairs: column on the left, value on the right. A pair is usable when its
// column is a column of the table (letter case ignored) and its value is
// not none; the empty text is a value. Every list-taking call refuses (0,
// false, an empty list, and no statement run) when the table is unknown,
// when no pair is given or when any pair is unusable, so a DELETE never
// widens to more rows than its pairs name. Values are bound; table and
// column names are the schema's. Runs on the thread of the library's
// connection; writes nest in the caller's transaction.

#include "core/Pair.h"
#include "database/generic/ZNTDBStorable.h"
#include "database/records/DBLocation.h"
#include "database/records/DBObjectCore.h"
#include "library/AppDatabaseRef.h"

#include <QList>
#include <QString>

class LibraryLinkRows {
public:
    explicit LibraryLinkRows(AppDatabase& library) : mLibrary(library) {}

    // The id of the first row whose column equals value as text; 0 when none
    // matches, when the value's text is empty or on refusal.
    qint64 p_recordID(const Pair& pair, const QString& table);
    // The id of the first row that matches every pair; 0 when none does.
    qint64 p_recordID(const QList<Pair>& pairs, const QString& table);
    // Inserts one row holding the pairs' values (a later pair of the same
    // column wins); the row's own id comes from SQLite. No check for an equal
    // row. Runs in a frame that nests in the caller's transaction.
    bool p_linkEntryAdd(const QString& table, const QList<Pair>& pairs);
    // Deletes every row that matches all pairs, together; true when at least
    // one was deleted.
    bool p_linkEntryRemove(const QString& table, const QList<Pair>& pairs);
    bool p_linkEntryExists(const QString& table, const QList<Pair>& pairs);
    // Every matching row as a generic entity, in the database's order.
    ZNTDatabaseLib::ZNTDBStorableList p_linkEntry(const QString& table, const QList<Pair>& pairs);
    // Deletes the link row between an annotation or a review and the book or
    // collection that owns it. False for any other kind of record, a record
    // or owner that is none or not stored, or an unopened library.
    bool p_removeLinkForObj(const DBObjectCoreRef& record, const DBObjectCoreRef& owner);

    // --- Rows by their column values, inside the caller's transaction
    // Deletes the rows matching pairs; true also when none matched (false
    // only on refusal or a failed write).
    bool p_deleteRows(const QString& table, const QList<Pair>& pairs);
    bool p_rowExists(const QString& table, qint64 id);
    // Writes location over the row locationID names (or a new row, whose id
    // goes to locationID and to the record); none, or a location without
    // content, deletes that row and sets locationID to 0.
    bool p_storeLocation(const DBLocationRef& location, qint64& locationID);

private:
    // The schema's spelling of table and of each pair's column, and the
    // values, when every pair is usable; false otherwise.
    bool pp_conditions(const QString& table, const QList<Pair>& pairs, QString& schemaTable,
                       QList<Pair>& schemaPairs);

    AppDatabase& mLibrary;
};
