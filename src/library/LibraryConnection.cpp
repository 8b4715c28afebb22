// LibraryConnection: the connection of one library database.
#include "library/LibraryConnection.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBResource.h"
#include "library/LibrarySortKeys.h"

void LibraryConnection::p_recordWritten(const QString& table, qint64 rowId, const DatabaseRecord& record)
{
    if (table.compare(QLatin1String("resource"), Qt::CaseInsensitive) != 0)
        return;
    qsizetype sort = -1;
    for (qsizetype i = 0; i < record.columns.size() && sort < 0; ++i) {
        if (record.columns.at(i).compare(DBResource::kColumnSort, Qt::CaseInsensitive) == 0)
            sort = i;
    }
    if (sort < 0 || !tableExists(QLatin1String(LibrarySortKeys::kTable)))
        return;                                      // no sort text written, or a file without keys
    // A key that cannot be written stays to be made: the keys are not
    // current until a rebuild, and the lists order by the collation.
    LibrarySortKeys(*connection()).makeMissing(rowId, record.values.at(sort));
}

void LibraryConnection::refuse(AppLibraryStatus::Code code, const QString& message)
{
    if (db) {
        db->close();
        db.reset();
    }
    setStatus(code);
    errorLocalizedDisplay(message);
}

bool LibraryConnection::inOneFrame(const std::function<bool()>& write, const std::function<void()>& undo)
{
    if (!isValid())
        return false;
    ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*db);
    if (!frame.isActive()) {
        if (undo)
            undo();
        setStatus(AppLibraryStatus::codeOf(error() != 0 ? error() : db->errorCode()));
        return false;
    }
    // Undone with this frame, or with the caller's frame around it later.
    db->undoOnRollback(undo);
    if (write() && frame.release())
        return true;
    // The write's own code, before the rollback clears it.
    const auto code = AppLibraryStatus::codeOf(error() != 0 ? error() : db->errorCode());
    frame.rollback();
    setStatus(code);
    return false;
}

qint64 LibraryConnection::firstID(const QString& sql, const QVariantList& values)
{
    const ZNTDatabaseLib::SQLiteRecordSetRef rows = db->cachedStatement(sql).select(values);
    if (!rows)
        return -1;
    const qint64 id = rows->atEnd() ? 0 : rows->value(0).toLongLong();
    rows->close();                                   // holds no read open
    return id;
}

bool LibraryConnection::run(const QString& sql, const QVariantList& values)
{
    if (db->cachedStatement(sql).execute(values))
        return true;
    setStatus(AppLibraryStatus::codeOf(db->errorCode()));
    return false;
}

// --- Ids given back when a write is undone

void LibraryConnection::IdSnapshot::keep(const DBObjectCoreRef& record, std::initializer_list<QLatin1String> columns)
{
    if (!record || record->data().isNull())
        return;
    for (const QLatin1String column : columns) {
        const QString name(column);
        mSaved.append({record, name, record->data().hasKey(name), record->data().value(name)});
    }
}

void LibraryConnection::IdSnapshot::restore() const
{
    // Latest first, so a record kept twice ends with its oldest values.
    for (auto it = mSaved.crbegin(); it != mSaved.crend(); ++it) {
        const DBObjectCoreRef record = it->record.lock();
        if (!record)
            continue;
        Dictionary data = record->data();
        if (it->present)
            data.setValue(it->column, it->value);
        else
            data.remove(it->column);                 // a column that was absent stays absent
    }
}
