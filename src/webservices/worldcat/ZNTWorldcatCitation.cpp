/*
 * Keeps the XML text of a citation paragraph under the key "content", or stores nothing when the
 * element does not match.
 */
#include "webservices/worldcat/ZNTWorldcatCitation.h"

#include "webservices/servicexml/ServiceXml.h"

namespace ZNTWorldcatLib {

ZNTWorldcatCitation::ZNTWorldcatCitation(const JsonItem&)
{
}

ZNTWorldcatCitation::ZNTWorldcatCitation(const ZNTMetadataLib::XmlNodeRef& element)
{
    if (element)
        p_parseXml(element);
}

void ZNTWorldcatCitation::p_parseXml(const ZNTMetadataLib::XmlNodeRef& element)
{
    // The class is searched for the text, not compared whole, so "citation_style_X" matches too.
    if (!ServiceXml::isElementNamed(element, QLatin1String("p"))
        || !ServiceXml::attributeText(element, QLatin1String("class")).contains(QLatin1String("citation_style"), Qt::CaseInsensitive))
        return;
    setValueForKey(QStringLiteral("content"), element->toString().trimmed());
}

} // namespace ZNTWorldcatLib
