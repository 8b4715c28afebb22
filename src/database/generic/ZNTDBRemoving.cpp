// ZNTDB: removing entities, the rows their links point at, and the rows a
// finder selects.
#include "database/generic/ZNTDB.h"

#include "database/generic/ZNTDBQuery.h"

#include <QRegularExpression>

namespace ZNTDatabaseLib {

namespace {

// The finder's SELECT with the row id put first in its column list: each
// result row then names the stored row it came from. Empty when the text is
// no SELECT.
QString withRowIds(const QString& select)
{
    static const QRegularExpression head(QStringLiteral("^\\s*SELECT\\s+((DISTINCT|ALL)\\s+)?"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = head.match(select);
    if (!match.hasMatch())
        return QString();
    return select.left(match.capturedEnd()) + QLatin1String("rowid, ") + select.mid(match.capturedEnd());
}

QString withoutBrackets(const QString& table)
{
    if (table.size() >= 2 && table.startsWith(QLatin1Char('[')) && table.endsWith(QLatin1Char(']')))
        return table.mid(1, table.size() - 2);
    return table;
}

} // namespace

bool ZNTDB::remove(const ZNTDBStorableRef& entity)
{
    return pp_frame(entity, &ZNTDB::p_removeEntity);
}

ZNTDBStorableList ZNTDB::remove(ZNTDBStorableList& entities)
{
    return pp_arrayFrame(entities, &ZNTDB::p_removeEntity);
}

qint64 ZNTDB::remove(const ZNTDBFinder& finder)
{
    if (!isValid())
        return 0;
    bool failed = false;
    return pp_removeRows(finder, failed);
}

bool ZNTDB::p_removeEntity(const ZNTDBStorableRef& entity)
{
    if (!entity || !isValid())
        return false;
    const EntityKey key = pp_entityKey(entity);
    if (!key.isValid())
        return false;
    const Dictionary& data = key.data;

    pp_resetCachedQueryResults();
    // The linked rows and the entity's own row go together, or not at all.
    SQLiteConnection::Savepoint frame(*db);
    bool failed = false;
    for (const ZNTDBStorableLinkRef& link : entity->links()) {
        if (!link || !link->isValid())
            continue;
        const QVariant value = data.value(link->fromField());
        if (!value.isValid())
            continue;                                // no value: nothing is linked
        // Names come from the record class; only the schema's are used.
        const ZNTDBFieldInfoRef target = tableFieldInfo(link->toTable(), link->toField());
        if (!target)
            continue;
        ZNTDBQuery linked;
        linked.addTable(pp_tableName(link->toTable()));
        linked.addField(target->fieldName(), false);
        linked.addCriteria(target->fieldName(), QStringLiteral("="), value, false);
        pp_removeRows(linked, failed);
        if (failed) {
            frame.rollback();
            return false;
        }
    }
    ZNTDBQuery own;
    own.addTable(pp_tableName(key.table));
    own.addField(key.field->fieldName(), false);
    own.addCriteria(key.field->fieldName(), QStringLiteral("="), key.value, false);
    const qint64 removed = pp_removeRows(own, failed);
    if (failed || removed == 0) {
        frame.rollback();                            // the linked rows stay too
        return false;
    }
    if (frame.isActive() && !frame.release()) {
        libraryError = db->errorCode();
        return false;
    }
    if (const auto self = pp_self(); self && entity->owner() == self)
        entity->setOwner(nullptr);
    return true;
}

qint64 ZNTDB::pp_removeRows(const ZNTDBFinder& finder, bool& failed)
{
    failed = false;
    const QString select = finder.boundQuery();
    if (select.isEmpty())
        return 0;
    // Rows are deleted from the finder's one table, by row id.
    const QStringList& tables = finder.listOfTablesQueried();
    if (tables.size() != 1)
        return 0;
    const QString table = pp_tableName(withoutBrackets(tables.first()));
    const QString rowsSql = withRowIds(select);
    if (table.isEmpty() || rowsSql.isEmpty())
        return 0;
    QList<qint64> rowIds;
    {
        const SQLiteRecordSetRef rows = db->select(rowsSql, finder.boundValues());
        if (!rows)
            return 0;                                // the SELECT failed: nothing more is sent
        for (; !rows->atEnd(); rows->moveNext())
            rowIds.append(rows->value(0).toLongLong());
        if (rows->errorCode() != 0) {
            libraryError = rows->errorCode();
            failed = true;
            return 0;
        }
    }
    pp_resetCachedQueryResults();
    SQLiteConnection::Savepoint frame(*db);
    SQLiteStatement remove = db->cachedStatement(QLatin1String("DELETE FROM ")
                                                 + SQLiteConnection::quotedIdentifier(table)
                                                 + QLatin1String(" WHERE rowid = ?"));
    qint64 count = 0;
    for (const qint64 rowId : rowIds) {
        if (!remove.execute(QVariantList{rowId})) {
            // All or nothing: one row that cannot go keeps every row.
            libraryError = db->errorCode() ? db->errorCode() : statusNumber(Status::NotConnected);
            failed = true;
            frame.rollback();
            return 0;
        }
        if (db->changes() > 0)
            ++count;
    }
    if (count == 0) {
        frame.rollback();
        return 0;
    }
    if (frame.isActive() && !frame.release()) {
        libraryError = db->errorCode();
        failed = true;
        return 0;
    }
    return count;
}

} // namespace ZNTDatabaseLib
