// ZNTDB: writing entities back to their rows.
#include "database/generic/ZNTDB.h"

#include "core/PictureService.h"
#include "database/generic/SQLiteValues.h"
#include "database/generic/ZNTDBPictureFormats.h"
#include "database/generic/UnchangedRowsLeftAlone.h"

namespace {

thread_local int tUnchangedRowsLeftAlone = 0;

} // namespace

UnchangedRowsLeftAlone::UnchangedRowsLeftAlone()
{
    ++tUnchangedRowsLeftAlone;
}

UnchangedRowsLeftAlone::~UnchangedRowsLeftAlone()
{
    --tUnchangedRowsLeftAlone;
}

bool UnchangedRowsLeftAlone::active()
{
    return tUnchangedRowsLeftAlone > 0;
}

namespace ZNTDatabaseLib {

bool ZNTDB::update(const ZNTDBStorableRef& entity)
{
    return pp_frame(entity, &ZNTDB::p_updateEntity);
}

ZNTDBStorableList ZNTDB::update(ZNTDBStorableList& entities)
{
    return pp_arrayFrame(entities, &ZNTDB::p_updateEntity);
}

ZNTDB::EntityKey ZNTDB::pp_entityKey(const ZNTDBStorableRef& entity)
{
    EntityKey key;
    key.table = entity->nameOfAssociatedDBTable();
    if (key.table.isEmpty())
        return key;
    key.field = tablePrimaryKeyField(key.table);
    if (!key.field)
        return key;
    key.data = entity->data();
    key.value = key.data.value(key.field->fieldName());
    return key;
}

bool ZNTDB::p_updateEntity(const ZNTDBStorableRef& entity)
{
    if (!entity || !entity->isStorable() || !isValid())
        return false;
    const EntityKey key = pp_entityKey(entity);
    if (!key.isValid())
        return false;
    const Dictionary& data = key.data;
    TablePlan* plan = pp_tablePlan(key.table);
    if (!plan)
        return false;

    // The row is found by its key, and written back by its row id, so that
    // exactly the row found is changed.
    const QString lookup = QLatin1String("SELECT rowid from ") + plan->sqlTable + QLatin1String(" WHERE ")
        + SQLiteConnection::quotedIdentifier(key.field->fieldName()) + QLatin1String("=?");
    const SQLiteRecordSetRef found = p_find(lookup, QVariantList{key.value});
    if (!found || found->atEnd())
        return false;
    const qint64 rowId = found->value(0).toLongLong();

    DatabaseRecord record;
    for (const auto& [name, value] : data) {
        const int index = plan->columnIndex(name.toString());
        if (index < 0)
            continue;                                // not a column: the table name, for one
        const TablePlan::Column& column = plan->columns.at(index);
        if (variantIsPicture(value)) {
            if (mPreferredImageFormat.isEmpty())
                mPreferredImageFormat = QStringLiteral("public.jpeg");
            const QByteArray bytes = encodedPicture(value, pictureFormatForType(mPreferredImageFormat));
            if (!bytes.isEmpty())                   // no encoder: the stored picture stays
                record.setValue(column.name, bytes);
        } else if (variantIsDateValue(value)) {
            record.setValue(column.name, pp_dateTextFor(value, column.type));
        } else if (!pp_isObjectValue(value) || value.metaType().id() == QMetaType::QByteArray) {
            record.setValue(column.name, value);     // none clears the column
        }
        // Any other object has no column form: the column keeps its value.
    }
    if (record.columns.isEmpty())
        return false;

    // Under UnchangedRowsLeftAlone a row that already holds every value is
    // not written: the statement changes only a row with a value of its own.
    const bool leaveUnchanged = UnchangedRowsLeftAlone::active();
    QString& sql = plan->statements[QString(leaveUnchanged ? QLatin1Char('u') : QLatin1Char('U'))
                                    + record.columns.join(QChar(0x1f))];
    if (sql.isEmpty()) {
        QStringList sets;
        QStringList differs;
        for (const QString& name : record.columns) {
            const QString column = SQLiteConnection::quotedIdentifier(name);
            sets.append(column + QLatin1String(" = ?"));
            differs.append(column + QLatin1String(" IS NOT ? COLLATE BINARY"));
        }
        sql = QLatin1String("UPDATE ") + plan->sqlTable + QLatin1String(" SET ") + sets.join(QLatin1String(", "))
            + QLatin1String(" WHERE rowid = ?");
        if (leaveUnchanged)
            sql += QLatin1String(" AND (") + differs.join(QLatin1String(" OR ")) + QLatin1Char(')');
    }
    const QString statement = sql;
    QVariantList values = record.values;
    values.append(rowId);
    if (leaveUnchanged)
        values.append(record.values);
    pp_resetCachedQueryResults();
    const bool written = db->cachedStatement(statement).execute(values);
    if (written)
        p_recordWritten(key.table, rowId, record);
    if (!entity->owner())
        entity->setOwner(pp_self());
    libraryError = written ? 0 : (db->errorCode() ? db->errorCode() : statusNumber(Status::NotConnected));
    return written;
}

} // namespace ZNTDatabaseLib
