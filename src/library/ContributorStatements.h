#pragma once
// The statements that list the contributors linked to books in one role,
// shared by the library's contributor lists and the readers that need only
// some columns of them. Every value is bound.
#include "core/TextCollation.h"

#include <QLatin1Char>
#include <QString>
#include <QVariantList>

namespace ContributorStatements {

// The order of contributor lists: by the stored sort form ("Marsh, Helena")
// where the row has one, else by the name.
inline QString orderBySortName()
{
    return QStringLiteral(" ORDER BY ")
        + TextCollation::sqlOrder(QStringLiteral("COALESCE(NULLIF(c.sort, ''), c.name)"));
}

// Distinct contributors linked in one role, by sort name; with filtered, only
// those whose name is LIKE the first value. selected names the columns.
inline QString byRole(const QString& selected, bool filtered)
{
    QString sql = QStringLiteral("SELECT DISTINCT %1 from contributor C,resource_contributor_link L WHERE ").arg(selected);
    if (filtered)
        sql += QStringLiteral("c.name LIKE ? AND ");
    return sql + QStringLiteral("c.id=l.contributorID AND l.role=?") + orderBySortName();
}

// Each contributor linked in one role once, by sort name, with filtered as
// for byRole (the same values). A probe of the links' index per contributor:
// several times faster than byRole's join over every link in a large library.
inline QString eachLinkedInRole(const QString& selected, bool filtered)
{
    QString sql = QStringLiteral("SELECT %1 FROM contributor c WHERE ").arg(selected);
    if (filtered)
        sql += QStringLiteral("c.name LIKE ? AND ");
    return sql + QStringLiteral("EXISTS (SELECT 1 FROM resource_contributor_link l WHERE l.contributorID=c.id "
                                "AND l.role=?)") + orderBySortName();
}

// The values of byRole and eachLinkedInRole: "%" and "_" typed into a filter keep their LIKE meaning.
inline QVariantList byRoleValues(const QString& role, const QString& filter)
{
    if (filter.isEmpty())
        return {role};
    return {QString(QLatin1Char('%') + filter + QLatin1Char('%')), role};
}

} // namespace ContributorStatements
