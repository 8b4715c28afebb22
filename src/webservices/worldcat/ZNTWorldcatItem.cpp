/*
 * Sorts the children of one record element into two places: the untyped record identifier becomes
 * a property of the item, and the Dublin Core elements go into a set stored as a second property.
 * The getters read these two properties back by the same keys, and the description and the
 * identity are built on the getters.
 */
#include "webservices/worldcat/ZNTWorldcatItem.h"

#include "core/Variant.h"
#include "webservices/servicexml/ServiceXml.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTWorldcatLib {

namespace {

const QLatin1String kRecordIdentifierKey("oclcterms:recordIdentifier");
const QLatin1String kDcElementsKey("dcElements");

} // namespace

ZNTWorldcatItem::ZNTWorldcatItem(const JsonItem&)
{
}

ZNTWorldcatItem::ZNTWorldcatItem(const XmlNodeRef& element)
{
    // Within a constructor this call reaches this class's p_parseXml(), not an override in a
    // further derived class.
    if (element)
        p_parseXml(element);
}

void ZNTWorldcatItem::p_parseXml(const XmlNodeRef& element)
{
    if (!ServiceXml::isElementNamed(element, QLatin1String("oclcdcs")))
        return;
    auto set = std::make_shared<ZNTDublinCoreLib::ZNTDublinCoreSet>();
    for (const XmlNodeRef& child : element->children()) {
        // Elements that do not start with text are passed over, so an empty identifier does not
        // overwrite a number found earlier.
        if (!child->isElement() || !ServiceXml::startsWithText(child))
            continue;
        if (ServiceXml::isElementNamed(child, kRecordIdentifierKey)) {
            if (ServiceXml::attributeText(child, QLatin1String("xsi:type")).isEmpty())
                setValueForKey(kRecordIdentifierKey, ServiceXml::leadingText(child));
        } else if (child->prefix().compare(QLatin1String("dc"), Qt::CaseInsensitive) == 0) {
            set->setValueForKey(child->localName(), ServiceXml::leadingText(child));
        }
    }
    setValueForKey(kDcElementsKey, objectVariant(set));
}

QString ZNTWorldcatItem::oclcUID() const
{
    return textForKey(kRecordIdentifierKey);
}

std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet> ZNTWorldcatItem::dcElements() const
{
    return variantObject<ZNTDublinCoreLib::ZNTDublinCoreSet>(valueForKey(kDcElementsKey));
}

QString ZNTWorldcatItem::objectDescription() const
{
    QStringList lines{QStringLiteral("OCLC Number:") + oclcUID()};
    if (const auto set = dcElements()) {
        lines.append(QStringLiteral("Biblio Info"));
        lines.append(set->objectDescription());
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ZNTWorldcatItem::p_identity() const
{
    return oclcUID().toCaseFolded();
}

} // namespace ZNTWorldcatLib
