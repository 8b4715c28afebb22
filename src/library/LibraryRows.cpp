// LibraryRows: rows by id, the rows of a book, locations, histories and
// distinct values, read over the library's connection.
#include "library/LibraryRows.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDBEntity.h"
#include "library/AppDatabase.h"
#include "library/SchemaNames.h"

#include <QSet>

using namespace ZNTDatabaseLib;
using ZNTCoreLib::ZNTDataReference;

// Reads rows of the open library and turns some of them into records that have the library as
// their owner. Table names given by callers are mostly looked up in the schema first, because
// names cannot be bound as values and have to be written into the SQL; ids and other values are
// bound. Lookups of one row go through the reading of many, and a book's formats are put together
// from their own rows plus one location lookup each. Absent tables, columns or rows give empty
// results.
LibraryRows::LibraryRows(AppDatabase& library)
    : mLibrary(library)
    , mConnection(library.connection())
{
}

// Goes through weak_from_this because shared_from_this would throw for a library that no
// shared_ptr holds; here the owner is then simply null.
std::shared_ptr<ZNTDBController> LibraryRows::owner() const
{
    return mLibrary.weak_from_this().lock();
}

QString LibraryRows::schemaTable(const QString& table)
{
    if (table.isEmpty() || !mConnection.isValid())
        return QString();
    for (const QString& name : mConnection.listOfTables()) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

ZNTDBStorableList LibraryRows::rowsOfBook(const QString& table, qint64 bookID)
{
    if (bookID <= 0)
        return ZNTDBStorableList();
    const QString found = schemaTable(table);
    // A table that exists but has no book column gives an empty list here, before a statement that
    // could only fail is run.
    if (found.isEmpty() || !mConnection.tableFieldInfo(found, SchemaNames::kResourceID))
        return ZNTDBStorableList();
    // In the order the rows were written: a book's formats keep their order.
    return mConnection.fetch(QStringLiteral("SELECT * from %1 WHERE (resourceID=?) ORDER BY id ASC")
                                 .arg(SQLiteConnection::identifier(found)),
                             {bookID});
}

DBObjectHistoryRef LibraryRows::objectHistory(const DBObjectCoreRef& record)
{
    if (!record || !record->exists())
        return objectHistory(record, nullptr);
    // Built only to get the key the history row is stored under, such as "resource|12" for row 12
    // of "resource".
    const DBObjectHistory wanted(record);
    const ZNTDBStorableList rows = mConnection.fetch(
        QStringLiteral("SELECT * from dbobject_history WHERE (objID=?)"), {wanted.objectID()});
    return objectHistory(record, rows.value(0));
}

DBObjectHistoryRef LibraryRows::objectHistory(const DBObjectCoreRef& record, const ZNTDBStorableRef& row)
{
    if (!record)
        return nullptr;
    auto history = std::make_shared<DBObjectHistory>(record);
    // A record not stored leaves here without row data and without an owner.
    if (!record->exists())
        return history;
    if (row)
        history->setData(row->data());
    history->setOwner(owner());
    return history;
}

// The rows do not follow the order of ids, and missing ids leave no gap. A caller that names
// columns and has to match rows to ids must ask for "id" too.
ZNTDBStorableList LibraryRows::entitiesByIDs(const QList<qint64>& ids, const QString& table,
                                             const QStringList& columns)
{
    ZNTDBStorableList rows;
    QVariantList values;
    QSet<qint64> seen;
    // The ids 5, 0, 5, 3 become the values 5, 3. Without dropping duplicates, an id falling into
    // two slices would give its row twice.
    for (qint64 id : ids) {
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            values.append(id);
        }
    }
    if (values.isEmpty())
        return rows;
    const QString found = schemaTable(table);
    // An empty name means either a closed library or an unknown table; only the first sets a
    // status.
    if (found.isEmpty()) {
        if (!mConnection.isValid())
            mConnection.setStatus(AppLibraryStatus::NotOpen);
        return rows;
    }
    QStringList selected;
    for (const QString& column : columns) {
        const ZNTDBFieldInfoRef info = mConnection.tableFieldInfo(found, column);
        if (!info)
            return rows;                             // a column the table does not have selects nothing
        // Uses the schema's spelling of the column, not the caller's, and quotes it as an
        // identifier.
        selected.append(SQLiteConnection::identifier(info->fieldName()));
    }
    // The parenthesis opened at the end of head is closed where each slice's statement is put
    // together.
    const QString head = QStringLiteral("SELECT ") + (selected.isEmpty() ? QStringLiteral("*") : selected.join(QLatin1Char(',')))
        + QStringLiteral(" from ") + SQLiteConnection::identifier(found) + QStringLiteral(" WHERE (");
    // SQLite takes a bounded number of values in one statement: a long list
    // of ids is read a slice at a time.
    for (qsizetype first = 0; first < values.size(); first += kIDsPerStatement) {
        // mid stops at the end of the list, so the last slice may be shorter. With slices of 100,
        // 250 ids would be read as 100, 100 and 50.
        const QVariantList slice = values.mid(first, kIDsPerStatement);
        QString condition;
        if (slice.size() == 1) {
            condition = QStringLiteral("id=?");
        } else {
            QStringList marks;
            // fill also resizes the empty list, so three values give "id in (?,?,?)", one mark for
            // each bound value.
            marks.fill(QStringLiteral("?"), slice.size());
            condition = QStringLiteral("id in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        rows.append(mConnection.fetch(head + condition + QLatin1Char(')'), slice));
    }
    return rows;
}

ZNTDBStorableRef LibraryRows::entityByID(qint64 id, const QString& table, const QStringList& columns)
{
    if (id <= 0)
        return nullptr;
    const ZNTDBStorableList rows = entitiesByIDs({id}, table, columns);
    return rows.isEmpty() ? nullptr : rows.first();
}

DBLocationRef LibraryRows::location(qint64 locationID)
{
    const ZNTDBStorableRef row = entityByID(locationID, DBLocation::kTable);
    if (!row)
        return nullptr;
    auto location = std::make_shared<DBLocation>(row->data());
    location->setOwner(owner());
    return location;
}

QList<DBResourceFormatRef> LibraryRows::formatsOfBook(qint64 bookID)
{
    QList<DBResourceFormatRef> formats;
    // The format made inside the call serves only to read the location id from the row. Each
    // format costs one more query, and one whose location row is missing is still listed.
    for (const ZNTDBStorableRef& row : rowsOfBook(QString(DBResourceFormat::kTable), bookID))
        formats.append(formatOf(row, location(DBResourceFormat(row->data()).locationID())));
    return formats;
}

DBResourceFormatRef LibraryRows::formatOf(const ZNTDBStorableRef& row, const DBLocationRef& stored)
{
    auto format = std::make_shared<DBResourceFormat>(row->data());
    format->setOwner(owner());
    if (stored) {
        // The format gets a new reference filled from the stored location, not the location record
        // itself. Without a stored location none is set.
        auto location = std::make_shared<ZNTDataReference>();
        location->setContent(stored->content());
        location->setDataType(stored->dataType());
        location->setLabel(stored->label());
        format->setLocation(location);
    }
    // A format whose file is missing stays listed: the book shows it
    // as missing, and only the user removes it.
    return format;
}

QVariantList LibraryRows::distinctValues(const QString& table, const QString& column)
{
    QVariantList values;
    const SQLiteConnectionRef connection = mConnection.isValid() ? mConnection.sqlite() : nullptr;
    if (!connection || !mConnection.tableFieldInfo(table, column))
        return values;
    const QString name = SQLiteConnection::identifier(column);
    const SQLiteRecordSetRef rows =
        connection->select(QStringLiteral("SELECT DISTINCT %1 from %2 ORDER BY %3")
                               .arg(name, SQLiteConnection::identifier(table), TextCollation::sqlOrder(name)));
    // A select that failed gives no record set, so the result is the same empty list as for a
    // table without rows.
    for (; rows && !rows->atEnd(); rows->moveNext())
        values.append(rows->value(0));
    return values;
}

ZNTDBStorableList LibraryRows::preparedEntities(SQLiteStatement statement, const QVariantList& values)
{
    // Reset first, so that a status left by an earlier call is not taken for the outcome of this
    // one.
    mConnection.setStatus(AppLibraryStatus::Fine);
    if (statement.isNull()) {
        // A missing statement has two causes, told apart by whether the connection is open.
        mConnection.setStatus(mConnection.isValid() ? AppLibraryStatus::EmptyStatement : AppLibraryStatus::NotOpen);
        return {};
    }
    const SQLiteRecordSetRef rows = statement.select(values);
    return rows ? mConnection.p_fetchEntities(rows) : ZNTDBStorableList();
}

