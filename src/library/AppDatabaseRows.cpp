// AppDatabase: rows, locations, history records and pictures by id.
#include "library/AppDatabase.h"
#include "library/LibraryRemoval.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/generic/ZNTDBQuery.h"
#include "database/records/DBLocation.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/DBPictures.h"
#include "library/SchemaNames.h"

#include <QSet>

using namespace ZNTDatabaseLib;

namespace {

// Ids bound in one statement, well below SQLite's limit of bound values.
constexpr qsizetype kIdsPerStatement = 500;


} // namespace

std::shared_ptr<ZNTDBController> AppDatabase::pp_ownerRef()
{
    return weak_from_this().lock();
}

QString AppDatabase::pp_schemaTable(const QString& table)
{
    if (table.isEmpty() || !isValid())
        return QString();
    for (const QString& name : mConnection->listOfTables()) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

ZNTDBStorableList AppDatabase::p_getBookAssociatedInfo(const QString& table, qint64 bookID)
{
    if (bookID <= 0)
        return ZNTDBStorableList();
    const QString schemaTable = pp_schemaTable(table);
    if (schemaTable.isEmpty() || !mConnection->tableFieldInfo(schemaTable, SchemaNames::kResourceID))
        return ZNTDBStorableList();
    // In the order the rows were written: a book's formats keep their order.
    return mConnection->fetch(QStringLiteral("SELECT * from %1 WHERE (resourceID=?) ORDER BY id ASC")
                     .arg(SQLiteConnection::identifier(schemaTable)),
                 {bookID});
}

DBObjectHistoryRef AppDatabase::p_getObjectHistory(const DBObjectCoreRef& record)
{
    if (!record || !record->exists())
        return pp_objectHistory(record, nullptr);
    const DBObjectHistory wanted(record);
    const ZNTDBStorableList rows = mConnection->fetch(
        QStringLiteral("SELECT * from dbobject_history WHERE (objID=?)"), {wanted.objectID()});
    return pp_objectHistory(record, rows.value(0));
}

DBObjectHistoryRef AppDatabase::pp_objectHistory(const DBObjectCoreRef& record, const ZNTDBStorableRef& row)
{
    if (!record)
        return nullptr;
    auto history = std::make_shared<DBObjectHistory>(record);
    if (!record->exists())
        return history;
    if (row)
        history->setData(row->data());
    history->setOwner(pp_ownerRef());
    return history;
}

ZNTDBStorableList AppDatabase::p_getEntitiesByIDs(const QList<qint64>& ids, const QString& table,
                                                  const QStringList& columns)
{
    ZNTDBStorableList rows;
    QVariantList values;
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            values.append(id);
        }
    }
    if (values.isEmpty())
        return rows;
    const QString schemaTable = pp_schemaTable(table);
    if (schemaTable.isEmpty()) {
        if (!isValid())
            mConnection->setStatus(kStatusNotOpen);
        return rows;
    }
    QStringList selected;
    for (const QString& column : columns) {
        const ZNTDBFieldInfoRef info = mConnection->tableFieldInfo(schemaTable, column);
        if (!info)
            return rows;                             // a column the table does not have selects nothing
        selected.append(SQLiteConnection::identifier(info->fieldName()));
    }
    const QString head = QStringLiteral("SELECT ") + (selected.isEmpty() ? QStringLiteral("*") : selected.join(QLatin1Char(',')))
        + QStringLiteral(" from ") + SQLiteConnection::identifier(schemaTable) + QStringLiteral(" WHERE (");
    // SQLite takes a bounded number of values in one statement: a long list
    // of ids is read a slice at a time.
    for (qsizetype first = 0; first < values.size(); first += kIdsPerStatement) {
        const QVariantList slice = values.mid(first, kIdsPerStatement);
        QString condition;
        if (slice.size() == 1) {
            condition = QStringLiteral("id=?");
        } else {
            QStringList marks;
            marks.fill(QStringLiteral("?"), slice.size());
            condition = QStringLiteral("id in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        rows.append(mConnection->fetch(head + condition + QLatin1Char(')'), slice));
    }
    return rows;
}

ZNTDBStorableRef AppDatabase::p_getEntityByID(qint64 id, const QString& table, const QStringList& columns)
{
    if (id <= 0)
        return nullptr;
    const ZNTDBStorableList rows = p_getEntitiesByIDs({id}, table, columns);
    return rows.isEmpty() ? nullptr : rows.first();
}

DBLocationRef AppDatabase::p_getLocation(qint64 locationID)
{
    const ZNTDBStorableRef row = p_getEntityByID(locationID, DBLocation::kTable);
    if (!row)
        return nullptr;
    auto location = std::make_shared<DBLocation>(row->data());
    location->setOwner(pp_ownerRef());
    return location;
}

QByteArray AppDatabase::pp_pictureBytes(qint64 pictureID) const
{
    if (pictureID <= 0 || !isValid())
        return QByteArray();
    // The statement belongs to this database's connection; asking a const
    // database for a picture prepares it at most once.
    SQLiteStatement statement = const_cast<AppDatabase*>(this)->preparedStatement(Statement::PictureByID);
    if (statement.isNull())
        return QByteArray();
    const SQLiteRecordSetRef rows = statement.select({pictureID});
    const QByteArray bytes = rows && !rows->atEnd() ? rows->bytes(0) : QByteArray();
    if (rows)
        rows->close();                               // the statement is free for the next picture
    return bytes;
}

QImage AppDatabase::imageByID(qint64 pictureID) const
{
    const QByteArray bytes = pp_pictureBytes(pictureID);
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

bool AppDatabase::pp_storeLocation(const DBLocationRef& location, qint64& locationID)
{
    if (!location || !location->isStorable()) {
        // No location (or one without content): the stored row goes.
        if (locationID > 0) {
            if (!LibraryRemoval(*this).pp_deleteRows(DBLocation::kTable, {Pair(QStringLiteral("id"), locationID)}))
                return false;
            locationID = 0;
        }
        return true;
    }
    // The owner's own row is written over, so a new location object never
    // leaves the old row behind; a row that is gone is made again.
    if (LibraryRemoval(*this).pp_rowExists(DBLocation::kTable, locationID)) {
        location->setId(locationID);
        return update(location);
    }
    if (!insert(location))
        return false;
    location->setId(mConnection->lastInsertRowID());
    locationID = location->id();
    return true;
}
