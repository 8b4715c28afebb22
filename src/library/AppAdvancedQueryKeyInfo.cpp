/*
 * Keeps table, field and role as entries in the base's keyed values rather than in members of its
 * own, so the setters and getters must use the same key constants to meet.
 */
#include "library/AppAdvancedQueryKeyInfo.h"

AppAdvancedQueryKeyInfo::AppAdvancedQueryKeyInfo(const QString& table, const QString& field)
{
    setTableName(table);
    setFieldName(field);
}

AppAdvancedQueryKeyInfo::AppAdvancedQueryKeyInfo(const AppAdvancedQueryKeyInfo& other)
    : ZNTAdvancedQueryKeyForItem(other)
{
    setFieldName(other.fieldName());
    setTableName(other.tableName());
}

bool AppAdvancedQueryKeyInfo::isValid() const
{
    // The base's own check has to pass as well; a table and a field alone are not enough.
    return ZNTAdvancedQueryKeyForItem::isValid() && !tableName().isEmpty() && !fieldName().isEmpty();
}

QString AppAdvancedQueryKeyInfo::label() const
{
    // The qualified call reads the stored label; an unqualified one would recurse. With none
    // stored, a key on field "title" is labelled "title".
    const QString stored = ZNTAdvancedQueryKeyForItem::label();
    return stored.isEmpty() ? fieldName() : stored;
}

QString AppAdvancedQueryKeyInfo::tableName() const
{
    return p_text(kTableKey);
}

void AppAdvancedQueryKeyInfo::setTableName(const QString& table)
{
    setValueForKey(QString(kTableKey), table);
}

QString AppAdvancedQueryKeyInfo::fieldName() const
{
    return p_text(kFieldKey);
}

void AppAdvancedQueryKeyInfo::setFieldName(const QString& field)
{
    setValueForKey(QString(kFieldKey), field);
}

QString AppAdvancedQueryKeyInfo::role() const
{
    return p_text(kRoleKey);
}

ZNTObjectRef AppAdvancedQueryKeyInfo::p_clone() const
{
    // Runs the copy constructor above, so a clone has no role until one is set on it again.
    return std::make_shared<AppAdvancedQueryKeyInfo>(*this);
}
