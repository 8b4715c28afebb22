// AppDatabase: pictures by id, and the library as the owner of its records.
#include "library/AppDatabase.h"

#include "database/generic/SQLiteRecordSet.h"
#include "core/gui/PictureDecoding.h"

using namespace ZNTDatabaseLib;

std::shared_ptr<ZNTDBController> AppDatabase::pp_ownerRef()
{
    return weak_from_this().lock();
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
    return ZNTCoreLib::zntPictureFromBytes(bytes);
}
