/*
 * Gives the record classes typed access to their column dictionary: reads fetch a raw value and
 * pass it to RecordValues for conversion, and writes go through p_set.
 */
#include "database/records/DBObjectCore.h"

#include "database/records/RecordValues.h"

DBObjectCore::DBObjectCore(const Dictionary& data)
    : ZNTDBEntity(data)
{
}

qint64 DBObjectCore::id() const
{
    return p_integer(kColumnId);
}

void DBObjectCore::setId(qint64 id)
{
    p_set(kColumnId, id);
}

bool DBObjectCore::exists() const
{
    return id() != 0;
}

QString DBObjectCore::p_text(QLatin1String column) const
{
    // The qualified call uses the generic entity's own lookup even if a subclass overrides
    // valueForKey.
    return RecordValues::text(ZNTDBEntity::valueForKey(QString(column)));
}

qint64 DBObjectCore::p_integer(QLatin1String column) const
{
    return RecordValues::integer(ZNTDBEntity::valueForKey(QString(column)));
}

double DBObjectCore::p_real(QLatin1String column) const
{
    return RecordValues::real(ZNTDBEntity::valueForKey(QString(column)));
}

void DBObjectCore::p_set(QLatin1String column, const QVariant& value)
{
    setValueForKey(QString(column), value);
}

QDateTime DBObjectCore::p_dateTimeOrNow(QLatin1String column) const
{
    const std::optional<QDateTime> stored = RecordValues::parseSqlDateTime(p_text(column));
    // The current time is not stored, so repeated reads of an empty column give different moments.
    return stored ? *stored : QDateTime::currentDateTime();
}

ZNTDatabaseLib::ZNTDBStorableLinkRef DBObjectCore::p_linkTo(const QString& fromField, const QString& toTable) const
{
    auto link = std::make_shared<ZNTDatabaseLib::ZNTDBEntityLink>(ZNTDatabaseLib::linkTypes::type1);
    // The table name comes from the subclass: "pictureID" of a DBCollection links
    // collection.pictureID to pictures.id. Called from this class's constructor, it would not
    // reach that override.
    link->setFromTable(nameOfAssociatedDBTable());
    link->setFromField(fromField);
    link->setToTable(toTable);
    link->setToField(QString(kColumnId));
    return link;
}
