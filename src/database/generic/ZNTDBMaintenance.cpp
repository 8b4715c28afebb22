// ZNTDB: backup and optimisation hooks, compaction, counts, the user
// version, the preferred image format and the schema dump.
#include "database/generic/ZNTDB.h"

#include "core/ZNTXmlPlistParser.h"
#include "database/generic/ZNTDBPictureFormats.h"

namespace ZNTDatabaseLib {

bool ZNTDB::createBackupCopy(const QVariant& destination)
{
    if (!isValid()) {
        setError(Status::NotConnected);
        return false;
    }
    return p_doBackup(destination);
}

bool ZNTDB::p_doBackup(const QVariant&)
{
    return false;
}

bool ZNTDB::optimize()
{
    if (!isValid()) {
        setError(Status::NotConnected);
        return false;
    }
    return p_doOptimization();
}

bool ZNTDB::p_doOptimization()
{
    return false;
}

void ZNTDB::compact()
{
    if (!isValid())
        return;
    // VACUUM refuses to run while a statement is pending, and it rewrites
    // the file: the cached rows go first.
    pp_resetCachedQueryResults();
    if (!db->execute(QStringLiteral("VACUUM"))) {
        libraryError = db->errorCode();
        return;
    }
    // VACUUM writes the whole file again through the write-ahead log, which
    // keeps that size until emptied. Readers on other connections may hold
    // it for now: the compaction stands all the same.
    checkpointLog(true);
    libraryError = 0;
}

bool ZNTDB::checkpointLog(bool wait)
{
    if (!isValid() || db->isReadOnly())
        return false;
    pp_resetCachedQueryResults();                    // an open read of our own would hold the log
    const int code = db->errorCode();
    const QString message = db->errorMessage();
    const bool emptied = db->checkpointLog(wait);
    db->setError(code, message);
    return emptied;
}

qint64 ZNTDB::rowCount(const QString& table)
{
    if (!isValid() || !tableExists(table))
        return 0;
    const SQLiteRecordSetRef rows =
        db->select(QLatin1String("SELECT COUNT(*) from ") + SQLiteConnection::identifier(pp_tableName(table)));
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
}

qint64 ZNTDB::maxRowID(const QString& table)
{
    if (!isValid() || !tableExists(table))
        return 0;
    const SQLiteRecordSetRef rows =
        db->select(QLatin1String("SELECT MAX(ROWID)  from ") + SQLiteConnection::identifier(pp_tableName(table)));
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
}

qint64 ZNTDB::dbUserVersion()
{
    if (!isValid())
        return 0;
    const SQLiteRecordSetRef rows = db->select(QStringLiteral("PRAGMA user_version"));
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
}

void ZNTDB::setDbUserVersion(qint64 version)
{
    if (!isValid())
        return;
    pp_resetCachedQueryResults();
    // A pragma takes no bound values; the number is ours, written in digits.
    db->execute(QLatin1String("PRAGMA user_version = ") + QString::number(version));
}

void ZNTDB::setPreferredImageFormat(const QString& format)
{
    if (pictureFormatForType(format))
        mPreferredImageFormat = format;
}

void ZNTDB::dumpDbSchema(const FolderItem& file)
{
    const Dictionary schema = dbSchema();
    if (schema.isNull())
        return;
    ZNTCoreLib::ZNTXmlPlistParser writer;
    Dictionary tables = Dictionary::create();
    for (const auto& [table, entry] : schema) {
        QVariantList columns;
        if (entry.metaType() == QMetaType::fromType<ZNTDBFieldInfoListRef>()) {
            for (const ZNTDBFieldInfoRef& info : *entry.value<ZNTDBFieldInfoListRef>()) {
                if (info)
                    columns.append(info->data().toVariant());
            }
        }
        tables.setValue(table, columns);
    }
    writer.setData(tables.toVariant());
    writer.write(file);
}

} // namespace ZNTDatabaseLib
