/*
 * Describes an error answer as the inherited product description followed by two labelled lines,
 * with no newline at the end.
 */
#include "webservices/mediawiki/ZNTWikiError.h"

#include <QStringList>

namespace ZNTWikiMediaLib {

QString ZNTWikiError::objectDescription() const
{
    return QStringList{
        ZNTAWSItem::objectDescription(),
        QStringLiteral("Message: ") + message(),
        QStringLiteral("Explanation: ") + explanation(),
    }.join(QLatin1Char('\n'));
}

} // namespace ZNTWikiMediaLib
