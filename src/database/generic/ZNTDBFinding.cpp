// ZNTDB: finding and fetching, with the one-entry query cache.
#include "database/generic/ZNTDB.h"

#include "core/InParallel.h"
#include "core/PictureService.h"
#include "database/generic/SQLiteValues.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/generic/ZNTDBQuery.h"
#include "database/generic/ZNTDBRangeReader.h"

#include <QHash>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <algorithm>
#include <vector>

namespace ZNTDatabaseLib {

namespace {

// Exact sameness for the cache: the same kinds, texts equal case for case.
bool sameValues(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVariant& x = a.at(i);
        const QVariant& y = b.at(i);
        if (x.metaType() != y.metaType())
            return false;
        if (variantIsText(x)) {
            if (x.toString() != y.toString())
                return false;
        } else if (variantIsDateValue(x)) {
            if (sqlDateTimeText(x) != sqlDateTimeText(y))
                return false;
        } else if (!variantEquals(x, y)) {
            return false;
        }
    }
    return true;
}

} // namespace

void ZNTDB::pp_resetCachedQueryResults()
{
    mDbLastQueryParams.clear();
    mDbLastQueryValues.clear();
    mDbLastQueryConnection = nullptr;
    if (mDbLastQueryResult) {
        mDbLastQueryResult->close();
        mDbLastQueryResult.reset();
    }
}

SQLiteRecordSetRef ZNTDB::p_find(const QString& sql)
{
    return p_find(sql, QVariantList());
}

SQLiteRecordSetRef ZNTDB::p_find(const QString& sql, const QVariantList& values)
{
    libraryError = 0;
    // The cached rows answer only the very same statement, on the same
    // connection, with nothing written since.
    const bool cached = mDbLastQueryResult && !mDbLastQueryResult->isClosed() && db
        && mDbLastQueryConnection == db.get() && mDbLastQueryStamp == db->writeStamp()
        && sql == mDbLastQueryParams && sameValues(values, mDbLastQueryValues);
    if (cached) {
        // Outside a transaction another connection may have committed since
        // the set began: run it again. Inside one, the stamp covers all.
        if (db->inTransaction()) {
            if (!mDbLastQueryResult->atFirstRow())
                mDbLastQueryResult->moveFirst();
            return mDbLastQueryResult;
        }
        mDbLastQueryResult->rerun();
        // What the other connection committed may be a change of the schema:
        // a statement that now fails, or reads other columns, is answered as
        // a fresh one is (its error on the connection, its new columns).
        if (mDbLastQueryResult->errorCode() == 0 && !mDbLastQueryResult->columnsMayHaveChanged())
            return mDbLastQueryResult;
    }
    if (!isValid()) {
        setError(Status::NotConnected);
        return nullptr;
    }
    pp_resetCachedQueryResults();
    if (sql.isEmpty()) {
        setError(Status::EmptyStatement);
        return nullptr;
    }
    mDbLastQueryParams = sql;
    mDbLastQueryValues = values;
    mDbLastQueryConnection = db.get();
    mDbLastQueryStamp = db->writeStamp();
    mDbLastQueryResult = db->select(sql, values);
    checkInvariants();
    return mDbLastQueryResult;
}

void ZNTDB::pp_readRowShape(const SQLiteRecordSet& recordSet)
{
    if (mRowShape && mRowShapeSerial == recordSet.serial())
        return;
    QList<qint64> codes;
    codes.reserve(recordSet.columnCount());
    for (int i = 0; i < recordSet.columnCount(); ++i)
        codes.append(recordSet.declaredTypeCode(i));
    // Keys and kinds are the same for every row of a record set: work them
    // out once; each row copies the shape. The record sets of one statement
    // run again (a list read a slice at a time) keep it.
    if (!mRowShape || codes != mRowCodes || mRowShape->names() != recordSet.columnNames())
        mRowShape = std::make_shared<const ZNTDBRowShape>(recordSet.columnNames());
    mRowCodes = codes;
    mRowShapeSerial = recordSet.serial();
}

QVariant ZNTDB::pp_columnValue(const SQLiteRecordSet& recordSet, int column) const
{
    const qint64 code = mRowCodes.at(column) >= 0 ? mRowCodes.at(column) : recordSet.columnTypeCode(column);
    switch (code) {
    case ZNTDBFieldInfo::kPicture: {
        const QByteArray bytes = recordSet.bytes(column);
        if (bytes.isEmpty())
            return QVariant();
        return pictureService() ? decodedPicture(bytes) : QVariant(bytes);
    }
    case ZNTDBFieldInfo::kBinary:
    case ZNTDBFieldInfo::kLongText:
    case ZNTDBFieldInfo::kLongBinary: {
        const QByteArray bytes = recordSet.bytes(column);
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    default:
        return recordSet.value(column);
    }
}

ZNTDBStorableRef ZNTDB::p_fetchEntity(const SQLiteRecordSetRef& recordSet)
{
    if (!recordSet || recordSet->atEnd())
        return nullptr;
    pp_readRowShape(*recordSet);
    // The row starts as a copy of the shape, so its values go in by position
    // instead of being looked up by key, column after column. Columns of the
    // same name share one key: those rows go by key.
    Dictionary row = mRowShape->emptyDictionary();
    const int count = recordSet->columnCount();
    const bool byPosition = mRowShape->byPosition();
    for (int i = 0; i < count; ++i) {
        if (byPosition)
            row.setValueAt(i, pp_columnValue(*recordSet, i));
        else
            row.setValue(mRowShape->key(i), pp_columnValue(*recordSet, i));
    }
    auto entity = std::make_shared<ZNTDBEntity>(row);
    entity->setOwner(mFetchOwner ? mFetchOwner : pp_self());
    return entity;
}

ZNTDBRowList ZNTDB::p_fetchRows(const SQLiteRecordSetRef& recordSet)
{
    ZNTDBRowList rows;
    if (!recordSet)
        return rows;
    if (!recordSet->atFirstRow())
        recordSet->moveFirst();
    std::shared_ptr<ZNTDBRowBlock> block;
    pp_appendRows(*recordSet, rows, block);
    return rows;
}

void ZNTDB::pp_appendRows(SQLiteRecordSet& recordSet, ZNTDBRowList& rows, std::shared_ptr<ZNTDBRowBlock>& block)
{
    if (recordSet.atEnd()) {
        if (recordSet.errorCode() != 0)
            libraryError = recordSet.errorCode();
        return;
    }
    pp_readRowShape(recordSet);
    const ZNTDBRowShapeRef shape = mRowShape;
    const int count = recordSet.columnCount();
    if (block && block->columns() != count)
        block.reset();
    // Columns read as SQLite holds them (the values recordSet.value()
    // gives); bytes and pictures take the entity path's conversion.
    QVarLengthArray<bool, 32> plainColumns(count, false);
    for (int i = 0; i < count; ++i)
        plainColumns[i] = ZNTDBRangeReader::isPlainColumn(mRowCodes.at(i));
    QVarLengthArray<SQLiteRecordSet::Raw, 32> raws(count);
    for (; recordSet.rawRow(raws.data(), count); recordSet.moveNext()) {
        if (!block || block->isFull())
            block = std::make_shared<ZNTDBRowBlock>(count, ZNTDBRangeReader::nextBlockTextBytes(block));
        const int row = block->rows();
        for (int i = 0; i < count; ++i) {
            if (plainColumns[i])
                ZNTDBRangeReader::appendPlain(*block, raws[i]);
            else
                block->appendVariant(pp_columnValue(recordSet, i));
        }
        rows.append(ZNTDBRow(shape, block, row));
    }
    // A walk cut short is no complete answer: say so.
    if (recordSet.errorCode() != 0)
        libraryError = recordSet.errorCode();
}

ZNTDBRowList ZNTDB::fetchRows(const QString& sql, const QVariantList& values)
{
    if (sql.isEmpty())
        return ZNTDBRowList();
    const SQLiteRecordSetRef rows = p_find(sql, values);
    return rows ? p_fetchRows(rows) : ZNTDBRowList();
}

ZNTDBRowList ZNTDB::fetchRowsWithIDs(const QString& table, const QString& sql, const QVariantList& values)
{
    libraryError = 0;
    ZNTDBRowList rows;
    if (!isValid()) {
        setError(Status::NotConnected);
        return rows;
    }
    const QString name = pp_tableName(table);
    if (sql.isEmpty() || name.isEmpty()) {
        setError(Status::EmptyStatement);
        return rows;
    }
    const QString head = QStringLiteral("SELECT * from ") + SQLiteConnection::identifier(name) + QStringLiteral(" WHERE ");
    const QString walk = head + QStringLiteral("rowid BETWEEN ? AND ? AND fv_bit(?, rowid - ?)");
    QStringList marks;
    marks.fill(QStringLiteral("?"), kIDsPerLookup);
    const QString lookup = head + QStringLiteral("rowid IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY rowid");
    // The ids statement's ids read on connection, sorted, each once; the
    // status of a failed walk is set by the caller.
    const auto readIDs = [](SQLiteConnection& connection, const QString& idsSql, const QVariantList& idsValues,
                            std::vector<qint64>& ids, qint64& error) {
        SQLiteStatement statement = connection.cachedStatement(idsSql);
        const SQLiteRecordSetRef found = statement.isNull() ? nullptr : statement.select(idsValues);
        if (!found)
            return false;
        for (; !found->atEnd(); found->moveNext()) {
            const SQLiteRecordSet::Raw id = found->raw(0);
            if (id.kind == SQLiteRecordSet::Raw::Integer)
                ids.push_back(id.integer);
        }
        if (found->errorCode() != 0) {
            error = found->errorCode();
            return false;
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return true;
    };
    // Many of the ids' rows: one walk of their span in row-id order, each
    // row tested against the ids' bits, costs less than looking up each row
    // (and builds no temporary table of ids). A few rows: looked up by id,
    // a slice of ids per run of one statement (the last slice filled up
    // with its last id, which selects nothing more), in row-id order.
    const auto walks = [](const std::vector<qint64>& ids) {
        return (ids.back() - ids.front() + 1) / kRowsWalkedPerLookup <= qint64(ids.size()); // no overflow: row ids are positive
    };
    const auto runsOf = [&](const std::vector<qint64>& ids) {
        std::vector<QVariantList> runs;
        const qint64 first = ids.front();
        if (walks(ids)) {
            QByteArray bits(qsizetype((ids.back() - first + 8) / 8), '\0');
            for (const qint64 id : ids)
                bits[qsizetype((id - first) / 8)] |= char(1 << ((id - first) % 8));
            runs.push_back(QVariantList{first, ids.back(), bits, first});
            return runs;
        }
        const qsizetype count = qsizetype(ids.size());
        for (qsizetype at = 0; at < count; at += qsizetype(kIDsPerLookup)) {
            QVariantList slice;
            slice.reserve(kIDsPerLookup);
            for (qsizetype i = at; i < at + qsizetype(kIDsPerLookup); ++i)
                slice.append(ids[size_t(std::min(i, count - 1))]);
            runs.push_back(std::move(slice));
        }
        return runs;
    };

    // The ids and their rows come from one state of the file, even while
    // another connection writes. A large table: its row ids cut into ranges
    // read at once, each range's ids and then its rows on a connection of
    // its own (ZNTDBRangeReader checks that nothing was committed
    // meanwhile). Else, or when that fails, all on this connection inside
    // one frame. A record set of the query cache left on a row would hold
    // this connection's read open on an older state: it goes first.
    if (!db->inTransaction()) {
        pp_resetCachedQueryResults();
        const ZNTDBRangeReader::RowIDs span = ZNTDBRangeReader::rowIDs(*db, name);
        const int parts = ZNTDBRangeReader::rangesFor(span.span());
        std::optional<ZNTDBRangeReader> reader;
        if (parts > 1)
            reader.emplace(*db);
        if (reader && reader->isOpen()) {
            // The statement's first column named, whatever it is called,
            // and bounded: SQLite takes the bounds into each of its
            // branches, into a text index's walk too. Said to hold for most
            // rows, so that a branch that finds its ids through an index
            // keeps to it rather than walking the range's rows.
            const QString ranged = QStringLiteral("WITH fv_found(id) AS (") + sql
                + QStringLiteral(") SELECT id FROM fv_found WHERE likely(id BETWEEN ? AND ?)");
            std::vector<ZNTDBRangeReader::Part> read(static_cast<size_t>(parts));
            const bool done = reader->run(parts, [&](int part, SQLiteConnection& connection) {
                const auto [from, end] = InParallel::slice(span.span(), parts, part);
                QVariantList bounded = values;
                bounded << span.least + from << span.least + end - 1;
                std::vector<qint64> ids;
                qint64 error = 0;
                if (!readIDs(connection, ranged, bounded, ids, error))
                    return false;
                read[size_t(part)].rows.reserve(qsizetype(ids.size()));
                return ids.empty()
                    || ZNTDBRangeReader::readRows(connection, walks(ids) ? walk : lookup, runsOf(ids), read[size_t(part)]);
            });
            if (done && ZNTDBRangeReader::join(read, rows))
                return rows;
        }
    }
    SQLiteConnection::Savepoint frame(*db);
    std::vector<qint64> ids;
    if (!readIDs(*db, sql, values, ids, libraryError) || ids.empty()) {
        frame.release();
        return rows;
    }
    rows.reserve(qsizetype(ids.size()));
    std::shared_ptr<ZNTDBRowBlock> block;
    SQLiteStatement statement = db->cachedStatement(walks(ids) ? walk : lookup);
    for (const QVariantList& run : runsOf(ids)) {
        const SQLiteRecordSetRef found = statement.isNull() || libraryError != 0 ? nullptr : statement.select(run);
        if (!found)
            break;
        pp_appendRows(*found, rows, block);
    }
    frame.release();
    return rows;
}

ZNTDBStorableList ZNTDB::p_fetchEntities(const SQLiteRecordSetRef& recordSet)
{
    ZNTDBStorableList entities;
    const SQLiteRecordSetRef rows = recordSet ? recordSet : mDbLastQueryResult;
    if (!rows)
        return entities;
    if (!rows->atFirstRow())
        rows->moveFirst();
    // Every row gets this controller as owner: look it up once.
    mFetchOwner = pp_self();
    const auto forget = qScopeGuard([this] { mFetchOwner.reset(); });
    for (; !rows->atEnd(); rows->moveNext())
        entities.append(p_fetchEntity(rows));
    // A walk cut short is no complete answer: say so.
    if (rows->errorCode() != 0)
        libraryError = rows->errorCode();
    return entities;
}

ZNTDBStorableList ZNTDB::fetch(const QString& sql)
{
    return fetch(sql, QVariantList());
}

ZNTDBStorableList ZNTDB::fetch(const QString& sql, const QVariantList& values)
{
    if (sql.isEmpty())
        return ZNTDBStorableList();
    const SQLiteRecordSetRef rows = p_find(sql, values);
    return rows ? p_fetchEntities(rows) : ZNTDBStorableList();
}

ZNTDBStorableList ZNTDB::fetch(const ZNTDBFinder& finder)
{
    return fetch(finder.boundQuery(), finder.boundValues());
}

ZNTDBStorableList ZNTDB::fetchAll(const QString& table, const QStringList& sortFields, bool ascending)
{
    if (!tableExists(table))
        return ZNTDBStorableList();
    ZNTDBQuery query;
    const QString name = pp_tableName(table);
    // The builder brackets a name with a blank itself.
    const bool builderSpells = SQLiteConnection::isPlainIdentifier(QString(name).replace(QLatin1Char(' '), QLatin1Char('_')));
    query.addTable(builderSpells ? name : SQLiteConnection::quotedIdentifier(name));
    if (!sortFields.isEmpty()) {
        const QStringList columns = listOfFieldsNames(table);
        for (const QString& field : sortFields) {
            for (const QString& column : columns) {
                if (column.compare(field, Qt::CaseInsensitive) == 0) {
                    query.addFieldForSortOnly(SQLiteConnection::identifier(column));
                    break;
                }
            }
        }
        query.setSortDescending(!ascending);
    }
    return fetch(static_cast<const ZNTDBFinder&>(query));
}

QVariantList ZNTDB::automaticList(const QString& table, const QString& field, const QString& direction)
{
    QVariantList values;
    const ZNTDBFieldInfoRef info = tableFieldInfo(table, field);
    if (!info || !isValid())
        return values;
    const QString order = direction.trimmed().toUpper();
    if (order != QLatin1String("ASC") && order != QLatin1String("DESC"))
        return values;
    const QString column = SQLiteConnection::identifier(info->fieldName());
    const QString sql = QLatin1String("SELECT DISTINCT ") + column + QLatin1String(" from ")
        + SQLiteConnection::identifier(pp_tableName(table)) + QLatin1String(" ORDER BY ") + column
        + QLatin1Char(' ') + order;
    const SQLiteRecordSetRef rows = db->select(sql);
    if (!rows || rows->atEnd() || rows->columnCount() != 1)
        return values;
    for (; !rows->atEnd(); rows->moveNext())
        values.append(rows->value(0));
    return values;
}

quint32 ZNTDB::p_countForQuery(const QString& sql)
{
    return p_countForQuery(sql, QVariantList());
}

quint32 ZNTDB::p_countForQuery(const QString& sql, const QVariantList& values)
{
    if (!isValid() || !sql.contains(QLatin1String("COUNT"), Qt::CaseInsensitive))
        return 0;
    const SQLiteRecordSetRef rows = db->select(sql, values);
    if (!rows || rows->atEnd())
        return 0;
    const qint64 count = rows->value(0).toLongLong();
    return quint32(qBound<qint64>(0, count, qint64(UINT32_MAX)));
}

} // namespace ZNTDatabaseLib
