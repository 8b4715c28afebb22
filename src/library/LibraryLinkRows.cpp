// LibraryLinkRows: record look-up and link rows.
#include "library/LibraryLinkRows.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/generic/ZNTDBQuery.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBReviews.h"
#include "library/AppDatabase.h"
#include "library/SchemaNames.h"

using namespace ZNTDatabaseLib;

namespace {

// Finds, adds and deletes rows by "column = value" pairs, for link tables between records as well
// as for single record rows. The methods that take a table and a list of pairs pass both through
// pp_conditions() first, directly or through one another, so that a statement is built only from
// names the open library's schema knows. Values travel beside the statement as bound values. On
// top of these primitives sit the removal of a record's link to its owner and the storing of an
// owner's location row. Failures come back as false, 0 or an empty list.
const QString kLinkRowsEquals = QStringLiteral("=");

// A query on table with one bound "column = value" per pair.
void addConditions(ZNTDBQuery& query, const QString& table, const QList<Pair>& pairs)
{
    // Column names go into the statement as text, so callers pass only names that pp_conditions()
    // has resolved.
    query.addTable(table);
    for (const Pair& pair : pairs)
        query.addCriteria(pair.left.toString(), kLinkRowsEquals, pair.right, true);
}

} // namespace

// Resolves the caller's table and column names to the schema's own spelling, ignoring case for the
// table. An empty pair list is refused: p_linkEntryRemove() would otherwise run without a
// condition. The outputs may be partly filled when this returns false, so they count only after
// true.
bool LibraryLinkRows::pp_conditions(const QString& table, const QList<Pair>& pairs, QString& schemaTable,
                                QList<Pair>& schemaPairs)
{
    schemaTable.clear();
    schemaPairs.clear();
    if (!mLibrary.isValid() || table.isEmpty() || pairs.isEmpty())
        return false;
    for (const QString& name : mLibrary.connection().listOfTables()) {
        if (name.compare(table, Qt::CaseInsensitive) == 0) {
            schemaTable = name;
            break;
        }
    }
    if (schemaTable.isEmpty())
        return false;
    for (const Pair& pair : pairs) {
        // A pair without its value would drop its condition and widen the
        // statement to rows the caller never named: the call is refused.
        if (!pair.right.isValid() || pair.right.isNull())
            return false;
        // One unknown column refuses the whole call, for the same reason as a missing value:
        // leaving it out would match more rows.
        const ZNTDBFieldInfoRef column = mLibrary.connection().tableFieldInfo(schemaTable, pair.left.toString());
        if (!column)
            return false;
        schemaPairs.append(Pair(column->fieldName(), pair.right));
    }
    return true;
}

qint64 LibraryLinkRows::p_recordID(const Pair& pair, const QString& table)
{
    if (!mLibrary.isValid() || pair.right.toString().isEmpty())
        return 0;
    // The value is compared as text, as it always was; SQLite converts it
    // for a numeric column.
    return p_recordID(QList<Pair>{Pair(pair.left, pair.right.toString())}, table);
}

// Gives the id of the first row the query returns. No order is set, so with several matches the
// caller must not rely on which one it gets. 0 stands for no match, refused arguments and a failed
// query alike.
qint64 LibraryLinkRows::p_recordID(const QList<Pair>& pairs, const QString& table)
{
    QString schemaTable;
    QList<Pair> schemaPairs;
    if (!pp_conditions(table, pairs, schemaTable, schemaPairs))
        return 0;
    ZNTDBQuery query;
    query.addField(SchemaNames::kId, false);
    addConditions(query, schemaTable, schemaPairs);
    const SQLiteRecordSetRef rows = mLibrary.connection().p_find(query.boundQuery(), query.boundValues());
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
}

bool LibraryLinkRows::p_linkEntryAdd(const QString& table, const QList<Pair>& pairs)
{
    QString schemaTable;
    QList<Pair> schemaPairs;
    if (!pp_conditions(table, pairs, schemaTable, schemaPairs))
        return false;
    // A plain DBObjectCore carries the row and names its table under kTableKey, so a link table
    // needs no record class of its own.
    auto row = std::make_shared<DBObjectCore>();
    row->setValueForKey(SchemaNames::kId, qint64(0));
    row->setValueForKey(ZNTDBEntity::kTableKey, schemaTable);
    for (const Pair& pair : schemaPairs)
        row->setValueForKey(pair.left, pair.right);
    if (!mLibrary.insert(row))
        return false;
    row->setId(mLibrary.connection().lastInsertRowID());
    return true;
}

// True only when at least one row was deleted; a link that was not there gives false. Callers for
// whom that is no failure use p_deleteRows().
bool LibraryLinkRows::p_linkEntryRemove(const QString& table, const QList<Pair>& pairs)
{
    QString schemaTable;
    QList<Pair> schemaPairs;
    if (!pp_conditions(table, pairs, schemaTable, schemaPairs))
        return false;
    ZNTDBQuery query;
    addConditions(query, schemaTable, schemaPairs);
    if (!query.isValid())
        return false;
    // The controller deletes the selected rows together, or none of them.
    return mLibrary.connection().remove(query) > 0;
}

bool LibraryLinkRows::p_deleteRows(const QString& table, const QList<Pair>& pairs)
{
    // The link primitive answers false both for "nothing matched" and for a
    // failure; only the status tells them apart.
    mLibrary.connection().setStatus(AppLibraryStatus::Fine);
    if (p_linkEntryRemove(table, pairs))
        return true;
    return mLibrary.error() == 0 && !mLibrary.connection().sqlite()->hasError();
}

// An id of 0 or below means "not stored yet" and is answered without a query.
bool LibraryLinkRows::p_rowExists(const QString& table, qint64 id)
{
    return id > 0 && p_linkEntryExists(table, {Pair(SchemaNames::kId, id)});
}

bool LibraryLinkRows::p_linkEntryExists(const QString& table, const QList<Pair>& pairs)
{
    QString schemaTable;
    QList<Pair> schemaPairs;
    if (!pp_conditions(table, pairs, schemaTable, schemaPairs))
        return false;
    ZNTDBQuery query;
    query.addField(SchemaNames::kId, false);
    addConditions(query, schemaTable, schemaPairs);
    const SQLiteRecordSetRef rows = mLibrary.connection().p_find(query.boundQuery(), query.boundValues());
    return rows && !rows->atEnd();
}

ZNTDBStorableList LibraryLinkRows::p_linkEntry(const QString& table, const QList<Pair>& pairs)
{
    QString schemaTable;
    QList<Pair> schemaPairs;
    if (!pp_conditions(table, pairs, schemaTable, schemaPairs))
        return ZNTDBStorableList();
    ZNTDBQuery query;
    addConditions(query, schemaTable, schemaPairs);
    if (!query.isValid())
        return ZNTDBStorableList();
    return mLibrary.connection().fetch(query.boundQuery(), query.boundValues());
}

// Deletes the link row only; the statement names neither the record's table nor the owner's. Both
// must already be stored, since their ids are the condition. For example, annotations 7 under
// collection 3 remove the row of collection_annotations_link with collectionID 3 and annotationsID
// 7. Any owner that is not a DBCollection is taken as a resource.
bool LibraryLinkRows::p_removeLinkForObj(const DBObjectCoreRef& record, const DBObjectCoreRef& owner)
{
    if (!mLibrary.isValid() || !record || !owner || !record->exists() || !owner->exists())
        return false;
    const bool ownerIsCollection = std::dynamic_pointer_cast<DBCollection>(owner) != nullptr;
    const QVariant ownerId = owner->id();
    const QVariant recordId = record->id();
    if (std::dynamic_pointer_cast<DBAnnotations>(record)) {
        if (ownerIsCollection)
            return p_linkEntryRemove(QStringLiteral("collection_annotations_link"),
                                     {Pair(QStringLiteral("collectionID"), ownerId),
                                      Pair(QStringLiteral("annotationsID"), recordId)});
        return p_linkEntryRemove(QStringLiteral("resource_annotations_link"),
                                 {Pair(QStringLiteral("resourceID"), ownerId),
                                  Pair(QStringLiteral("annotationsID"), recordId)});
    }
    if (std::dynamic_pointer_cast<DBReviews>(record)) {
        if (ownerIsCollection)
            return p_linkEntryRemove(QStringLiteral("resource_collection_link"),
                                     {Pair(QStringLiteral("collectionID"), ownerId),
                                      Pair(QStringLiteral("reviewID"), recordId)});
        return p_linkEntryRemove(QStringLiteral("resource_reviews_link"),
                                 {Pair(QStringLiteral("resourceID"), ownerId),
                                  Pair(QStringLiteral("reviewID"), recordId)});
    }
    return false;
}

// locationID is the owner's reference, read and written here; the caller has to keep the new
// value. With 12 and a stored row 12, that row is updated and 12 stays; if row 12 is gone, a row
// is inserted and locationID takes its id; without a location, row 12 is deleted and locationID
// becomes 0. On failure it is left unchanged.
bool LibraryLinkRows::p_storeLocation(const DBLocationRef& location, qint64& locationID)
{
    if (!location || !location->isStorable()) {
        // No location (or one without content): the stored row goes.
        if (locationID > 0) {
            if (!p_deleteRows(DBLocation::kTable, {Pair(QStringLiteral("id"), locationID)}))
                return false;
            // Reset only after the deletion succeeded, so a failed one leaves the owner still
            // pointing at its row.
            locationID = 0;
        }
        return true;
    }
    // The owner's own row is written over, so a new location object never
    // leaves the old row behind; a row that is gone is made again.
    if (p_rowExists(DBLocation::kTable, locationID)) {
        // The object may be new or carry another id; it takes the owner's id before the update so
        // that both name the same row.
        location->setId(locationID);
        return mLibrary.update(location);
    }
    if (!mLibrary.insert(location))
        return false;
    // Read directly after the insert: SQLite keeps one last row id per connection, and another
    // insert would replace it.
    location->setId(mLibrary.connection().lastInsertRowID());
    locationID = location->id();
    return true;
}
