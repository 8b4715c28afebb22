/*
 * Keeps a link's type and names only as entries of the inherited dictionary, which the getters
 * read anew on each call. Nothing is checked when a dictionary is taken over; type() and isValid()
 * judge the entries when asked. The name setters all go through p_setName(), which drops empty
 * names.
 */
#include "database/generic/ZNTDBEntityLink.h"

namespace ZNTDatabaseLib {

namespace {
const QString kType = QStringLiteral("j_type");
const QString kFromTable = QStringLiteral("l_table");
const QString kFromField = QStringLiteral("l_field");
const QString kToTable = QStringLiteral("r_table");
const QString kToField = QStringLiteral("r_field");
} // namespace

ZNTDBEntityLink::ZNTDBEntityLink(linkTypes type)
{
    setType(type);
}

ZNTDBEntityLink::ZNTDBEntityLink(const Dictionary& data)
{
    setData(data);
}

bool ZNTDBEntityLink::isValid() const
{
    return type() != linkTypes::none && !fromTable().isEmpty() && !fromField().isEmpty()
        && !toTable().isEmpty() && !toField().isEmpty();
}

linkTypes ZNTDBEntityLink::type() const
{
    const qint64 value = valueForKey(kType).toLongLong();
    // A restored dictionary can hold any number, so the range is tested before the cast: 2 passes,
    // while 7, or text that is no number and converts to 0, reads as none and makes isValid()
    // false.
    return value >= 1 && value <= 3 ? linkTypes(value) : linkTypes::none;
}

void ZNTDBEntityLink::setType(linkTypes type)
{
    // Stored as a plain 64-bit integer, the form type() reads back.
    setValueForKey(kType, qint64(type));
}

QString ZNTDBEntityLink::fromTable() const
{
    return valueForKey(kFromTable).toString();
}

QString ZNTDBEntityLink::fromField() const
{
    return valueForKey(kFromField).toString();
}

QString ZNTDBEntityLink::toTable() const
{
    return valueForKey(kToTable).toString();
}

QString ZNTDBEntityLink::toField() const
{
    return valueForKey(kToField).toString();
}

void ZNTDBEntityLink::p_setName(const QString& key, const QString& name)
{
    if (!name.isEmpty())
        setValueForKey(key, name);
}

void ZNTDBEntityLink::setFromField(const QString& field)
{
    p_setName(kFromField, field);
}

void ZNTDBEntityLink::setFromTable(const QString& table)
{
    p_setName(kFromTable, table);
}

void ZNTDBEntityLink::setToTable(const QString& table)
{
    p_setName(kToTable, table);
}

void ZNTDBEntityLink::setToField(const QString& field)
{
    p_setName(kToField, field);
}

} // namespace ZNTDatabaseLib
