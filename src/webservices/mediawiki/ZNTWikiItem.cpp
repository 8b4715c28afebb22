/*
 * Decides whether a page exists and describes it, reading the record at each call.
 */
#include "webservices/mediawiki/ZNTWikiItem.h"

#include <QStringList>

namespace ZNTWikiMediaLib {

ZNTWikiItem::ZNTWikiItem(const JsonItem&)
{
}

bool ZNTWikiItem::exists() const
{
    // The inherited test goes first, so the dictionary is searched for the key only when the
    // record is valid.
    return isValid() && !data().hasKey(QStringLiteral("missing"));
}

QString ZNTWikiItem::objectDescription() const
{
    return QStringList{
        QStringLiteral("Title: ") + title(),
        QStringLiteral("UID: ") + uid(),
        QStringLiteral("NS: ") + QString::number(ns()),
        QStringLiteral("Bytes Length:") + QString::number(length()),
    }.join(QLatin1Char('\n'));
}

} // namespace ZNTWikiMediaLib
