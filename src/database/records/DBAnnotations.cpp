/*
 * Keeps an annotation's text and role in the column dictionary inherited from DBObjectCore, with
 * no fields of its own. Both copying constructors start from an empty base and go through the
 * setters, so the record p_clone returns can change without touching the one it came from.
 */
#include "database/records/DBAnnotations.h"

DBAnnotations::DBAnnotations(const QString& content, const QString& role)
{
    setContent(content);
    setRole(role);
}

DBAnnotations::DBAnnotations(const DBAnnotations& other)
    : DBObjectCore()
{
    setContent(other.content());
    setRole(other.role());
    // An id of 0 reads the same as an absent one, so a copy of an unstored record gets no "id"
    // column.
    if (other.id() != 0)
        setId(other.id());
}

DBAnnotations::DBAnnotations(const std::shared_ptr<const DBAnnotations>& other)
    : DBObjectCore()
{
    if (!other)
        return;
    setContent(other->content());
    setRole(other->role());
    if (other->id() != 0)
        setId(other->id());
}

QString DBAnnotations::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBAnnotations::isStorable() const
{
    return !content().isEmpty();
}

QString DBAnnotations::content() const { return p_text(kColumnContent); }

void DBAnnotations::setContent(const QString& content)
{
    if (!content.isEmpty())
        p_set(kColumnContent, content);
}

QString DBAnnotations::role() const { return p_text(kColumnRole); }

void DBAnnotations::setRole(const QString& role)
{
    if (!role.isEmpty())
        p_set(kColumnRole, role);
}

ZNTObjectRef DBAnnotations::p_clone() const
{
    return std::make_shared<DBAnnotations>(*this);
}
