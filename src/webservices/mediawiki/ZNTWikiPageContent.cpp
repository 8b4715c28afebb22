/*
 * Builds the HTML and the description of a parse answer from members read at call time; both go
 * through virtual accessors, so an override shows up in them too.
 */
#include "webservices/mediawiki/ZNTWikiPageContent.h"

#include <QStringList>

namespace ZNTWikiMediaLib {

QString ZNTWikiPageContent::htmlHead() const
{
    const QVariant head = p_valueForDict(QStringLiteral("headhtml"), QStringLiteral("*"));
    return head.isValid() ? textOf(head) : QString(kDefaultHead);
}

QString ZNTWikiPageContent::htmlPage() const
{
    // kDefaultHead leaves html and body open, so both are closed here.
    return htmlHead() + content() + QStringLiteral("</body></html>");
}

QString ZNTWikiPageContent::objectDescription() const
{
    return QStringList{
        ZNTAWSItem::objectDescription(),
        QStringLiteral("============WIKITEXT SECTION============"),
        wikiText(),
        QStringLiteral("============HTML TEXT SECTION============"),
        content(),
    }.join(QLatin1Char('\n'));
}

} // namespace ZNTWikiMediaLib
