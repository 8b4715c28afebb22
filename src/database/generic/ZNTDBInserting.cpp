// ZNTDB: the write frames, and inserting.
#include "database/generic/ZNTDB.h"

#include "core/PictureService.h"
#include "database/generic/SQLiteValues.h"
#include "database/generic/ZNTDBPictureFormats.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <cmath>

namespace ZNTDatabaseLib {

namespace {

qint64 integerOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (variantIsInteger(value))
        return value.toLongLong();
    bool ok = false;
    const QString text = value.toString().trimmed();
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = variantIsNumber(value) ? value.toDouble() : text.toDouble(&ok);
    if (!std::isfinite(real))
        return 0;
    return qint64(qBound(-9.2e18, std::trunc(real), 9.2e18));
}

} // namespace

bool ZNTDB::pp_isObjectValue(const QVariant& value)
{
    // What the framework held as objects rather than plain values.
    if (!value.isValid())
        return false;
    return !(value.metaType().id() == QMetaType::Bool || value.metaType().id() == QMetaType::QChar
             || variantIsNumber(value) || variantIsText(value));
}

QString ZNTDB::pp_dateTextFor(const QVariant& value, qint64 columnType)
{
    // The SQL date form under a date column, the time under a time column,
    // the full date-time text elsewhere.
    if (columnType == ZNTDBFieldInfo::kDate && value.metaType().id() == QMetaType::QDateTime)
        return sqlDateTimeText(value.toDateTime().date());
    if (columnType == ZNTDBFieldInfo::kTime && value.metaType().id() == QMetaType::QDateTime)
        return sqlDateTimeText(value.toDateTime().time());
    return sqlDateTimeText(value);
}

bool ZNTDB::pp_frame(const ZNTDBStorableRef& entity, EntityStep step)
{
    if (!isValid())
        return false;
    pp_resetCachedQueryResults();
    // A savepoint rather than BEGIN: it nests in a transaction that the
    // caller holds, and commits only what it began.
    SQLiteConnection::Savepoint frame(*db);
    if (!(this->*step)(entity)) {
        frame.rollback();
        return false;
    }
    if (frame.isActive() && !frame.release()) {
        libraryError = db->errorCode();   // the commit failed: nothing was kept
        mLastInsertRowID = 0;
        return false;
    }
    return true;
}

ZNTDBStorableList ZNTDB::pp_arrayFrame(ZNTDBStorableList& entities, EntityStep step)
{
    ZNTDBStorableList written;
    if (!isValid())
        return written;
    pp_resetCachedQueryResults();
    SQLiteConnection::Savepoint frame(*db);
    mInArrayFrame = true;
    mFramePlan = nullptr;
    const auto leave = qScopeGuard([this] {
        mInArrayFrame = false;
        mFramePlan = nullptr;
    });
    written.reserve(entities.size());
    while (!entities.isEmpty()) {
        checkInvariants();
        ZNTDBStorableRef entity = entities.takeLast();
        if ((this->*step)(entity)) {
            written.append(std::move(entity));
        } else if (frame.isActive() && !db->inTransaction()) {
            // SQLite ended the whole transaction on a grave error (disk
            // full, I/O): what was written in it is gone.
            written.clear();
            mLastInsertRowID = 0;
            return written;
        }
    }
    if (written.isEmpty()) {
        frame.rollback();
        return written;
    }
    if (frame.isActive() && !frame.release()) {
        libraryError = db->errorCode();
        mLastInsertRowID = 0;
        written.clear();
    }
    return written;
}

bool ZNTDB::insert(const ZNTDBStorableRef& entity)
{
    return pp_frame(entity, &ZNTDB::p_insertEntity);
}

ZNTDBStorableList ZNTDB::insert(ZNTDBStorableList& entities)
{
    return pp_arrayFrame(entities, &ZNTDB::p_insertEntity);
}

void ZNTDB::p_recordWritten(const QString&, qint64, const DatabaseRecord&)
{
}

bool ZNTDB::p_insertEntity(const ZNTDBStorableRef& entity)
{
    return pp_insertEntity(entity, false);
}

bool ZNTDB::p_insertEntityWithKey(const ZNTDBStorableRef& entity)
{
    return pp_insertEntity(entity, true);
}

bool ZNTDB::pp_insertEntity(const ZNTDBStorableRef& entity, bool withKey)
{
    if (!entity || !entity->isStorable() || !isValid())
        return false;
    TablePlan* plan = pp_tablePlan(entity->nameOfAssociatedDBTable());
    if (!plan)
        return false;
    const Dictionary data = entity->data();
    if (data.isNull() || data.isEmpty())
        return false;

    // The entity's values by the table's columns; keys that name no column
    // (the table name among them) are passed over.
    QVarLengthArray<const QVariant*, 32> values(plan->columns.size(), nullptr);
    for (const auto& [key, value] : data) {
        const int column = plan->columnIndexOfKey(key);
        if (column >= 0)
            values[column] = &value;
    }
    // One record serves every insert: cleared, it keeps its room.
    DatabaseRecord& record = mInsertRecord;
    record.columns.clear();
    record.values.clear();
    for (int i = 0; i < plan->columns.size(); ++i) {
        const TablePlan::Column& column = plan->columns.at(i);
        // SQLite assigns the key of the new row, unless the caller chose it.
        if (!values[i] || (column.autoInsert && !withKey) || !values[i]->isValid())
            continue;
        pp_writeValue(*values[i], column, record);
    }

    SQLiteStatement statement = pp_insertStatement(*plan, record);
    pp_resetCachedQueryResults();
    const bool stored = !statement.isNull() && statement.execute(record.values);
    if (stored) {
        mLastInsertRowID = db->lastInsertRowId();   // this connection's row, read at once
        p_recordWritten(entity->nameOfAssociatedDBTable(), mLastInsertRowID, record);
    }
    record.values.clear();                          // holds no value of the entity after the call
    if (!entity->owner())
        entity->setOwner(pp_self());
    libraryError = stored ? 0 : (db->errorCode() ? db->errorCode() : statusNumber(Status::NotConnected));
    return stored;
}

SQLiteStatement ZNTDB::pp_insertStatement(TablePlan& plan, const DatabaseRecord& record)
{
    // The columns written, as bits of the plan's columns: the record follows
    // the plan's order, so one walk finds them.
    quint64 bits = 0;
    bool byBits = plan.columns.size() <= 64;
    qsizetype next = 0;
    for (qsizetype i = 0; byBits && i < record.columns.size(); ++i) {
        while (next < plan.columns.size() && plan.columns.at(next).name != record.columns.at(i))
            ++next;
        if (next == plan.columns.size())
            byBits = false;
        else
            bits |= quint64(1) << next++;
    }
    if (byBits) {
        const auto it = plan.inserts.constFind(bits);
        if (it != plan.inserts.cend()) {
            return *it;
        }
    }
    QString sql;
    if (record.columns.isEmpty()) {
        sql = QLatin1String("INSERT INTO ") + plan.sqlTable + QLatin1String(" DEFAULT VALUES");
    } else {
        QStringList names;
        for (const QString& name : record.columns)
            names.append(SQLiteConnection::quotedIdentifier(name));
        sql = QLatin1String("INSERT INTO ") + plan.sqlTable + QLatin1String(" (") + names.join(QLatin1String(", "))
            + QLatin1String(") VALUES (") + QString(QLatin1String("?, ")).repeated(names.size()).chopped(2)
            + QLatin1Char(')');
    }
    SQLiteStatement statement = db->cachedStatement(sql);
    if (byBits && !statement.isNull())
        plan.inserts.insert(bits, statement);
    return statement;
}

void ZNTDB::pp_writeValue(const QVariant& value, const TablePlan::Column& column, DatabaseRecord& record)
{
    if (pp_isObjectValue(value)) {
        p_insertEntityValueObject(value, *column.info, record);
        return;
    }
    const int kind = value.metaType().id();
    switch (column.type) {
    case ZNTDBFieldInfo::kBoolean:
        record.append(column.name, value.toBool());
        break;
    case ZNTDBFieldInfo::kByte:
    case ZNTDBFieldInfo::kSmallInteger:
    case ZNTDBFieldInfo::kInteger:
    case ZNTDBFieldInfo::kInteger64:
        // 64-bit whatever the declared width: SQLite keeps what it is given,
        // and cutting a value to 32 bits would change it.
        if (kind == QMetaType::LongLong || kind == QMetaType::Int)
            record.append(column.name, value);       // already what is written
        else
            record.append(column.name, integerOf(value));
        break;
    case ZNTDBFieldInfo::kCurrency:
        // Currency keeps four decimal places.
        record.append(column.name, std::round(value.toDouble() * 10000.0) / 10000.0);
        break;
    case ZNTDBFieldInfo::kFloat:
    case ZNTDBFieldInfo::kDecimal:
    case ZNTDBFieldInfo::kDouble:
        if (kind == QMetaType::Double)
            record.append(column.name, value);
        else
            record.append(column.name, value.toDouble());
        break;
    default:
        if (kind == QMetaType::QString)
            record.append(column.name, value);
        else
            record.append(column.name, value.toString());
        break;
    }
}

void ZNTDB::p_insertEntityValueObject(const QVariant& value, const ZNTDBFieldInfo& field, DatabaseRecord& record)
{
    if (variantIsPicture(value)) {
        if (!field.isBinaryField())
            return;
        if (mPreferredImageFormat.isEmpty())
            mPreferredImageFormat = QStringLiteral("public.jpeg");
        const QByteArray bytes = encodedPicture(value, pictureFormatForType(mPreferredImageFormat));
        if (!bytes.isEmpty())
            record.setValue(field.fieldName(), bytes);
        return;
    }
    if (value.metaType().id() == QMetaType::QByteArray) {
        if (field.isBinaryField())
            record.setValue(field.fieldName(), value);
        return;
    }
    if (variantIsDateValue(value)) {
        const QString text = pp_dateTextFor(value, field.type());
        if (!text.isEmpty())
            record.setValue(field.fieldName(), text);
        return;
    }
    // Any other object has no column form.
}

QVariant ZNTDB::p_recordPrimaryKey(const QString& table, const QList<Pair>& pairs)
{
    if (!isValid() || table.isEmpty())
        return QVariant();
    const ZNTDBFieldInfoRef key = tablePrimaryKeyField(table);
    if (!key)
        return QVariant();
    QString sql = QLatin1String("SELECT ") + SQLiteConnection::identifier(key->fieldName()) + QLatin1String(" from ")
        + SQLiteConnection::identifier(pp_tableName(table));
    QStringList criteria;
    QVariantList values;
    for (const Pair& pair : pairs) {
        if (!pair.left.isValid() || !pair.right.isValid())
            continue;
        // A column the table lacks would widen or break the look-up: none.
        const ZNTDBFieldInfoRef column = tableFieldInfo(table, pair.left.toString());
        if (!column)
            return QVariant();
        criteria.append(SQLiteConnection::identifier(column->fieldName()) + QLatin1String("=?"));
        values.append(pair.right);
    }
    if (!criteria.isEmpty())
        sql += QLatin1String(" WHERE ") + criteria.join(QLatin1String(" and "));
    const SQLiteRecordSetRef rows = p_find(sql, values);
    if (!rows || rows->atEnd())
        return QVariant();
    return rows->value(0);
}

} // namespace ZNTDatabaseLib
