#pragma once
// The statements that list the contributors linked to books in one role,
// shared by the library's contributor lists and the readers that need only
// some columns of them. Every value is bound.
#include "core/TextCollation.h"

#include <QLatin1Char>
#include <QString>
#include <QVariantList>

namespace ContributorStatements {

// What a contributor sorts by: its stored sort form ("Marsh, Helena") where
// the row has one, else its name.
inline QString sortName()
{
    return QStringLiteral("COALESCE(NULLIF(c.sort, ''), c.name)");
}

// How a statement orders the contributors by sortName(): as every list shows
// them, or by bytes, nearly so, for a caller that finishes the order in
// memory (TextCollation::order costs little from there, where SQLite's
// sorter calls the collation for every pair it compares); or not at all,
// for a caller that puts every row in order itself (SQLite's sorter held
// some 24 MB and took a quarter of a second for 300,000 authors).
enum class Order { Shown, NearlyShown, None };

inline QString orderBySortName(Order order)
{
    if (order == Order::None)
        return {};
    return QStringLiteral(" ORDER BY ")
        + (order == Order::Shown ? TextCollation::sqlOrder(sortName()) : sortName() + QStringLiteral(" ASC"));
}

// Each contributor linked in one role once, by sort name; with filtered, only
// those whose name is LIKE the first value. selected names the columns. A
// probe of the links' index per contributor: several times faster than a join
// over every link in a large library.
inline QString eachLinkedInRole(const QString& selected, bool filtered, Order order = Order::Shown)
{
    QString sql = QStringLiteral("SELECT %1 FROM contributor c WHERE ").arg(selected);
    if (filtered)
        sql += QStringLiteral("c.name LIKE ? AND ");
    return sql + QStringLiteral("EXISTS (SELECT 1 FROM resource_contributor_link l WHERE l.contributorID=c.id "
                                "AND l.role=?)") + orderBySortName(order);
}

// The values of eachLinkedInRole: "%" and "_" typed into a filter keep their LIKE meaning.
inline QVariantList byRoleValues(const QString& role, const QString& filter)
{
    if (filter.isEmpty())
        return {role};
    return {QString(QLatin1Char('%') + filter + QLatin1Char('%')), role};
}

} // namespace ContributorStatements
