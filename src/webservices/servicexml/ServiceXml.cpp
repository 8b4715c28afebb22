/*
 * Looks up elements, attributes and leading text in a parsed XML answer. The attribute questions
 * share attributeEntry() and the child look-up uses isElementNamed(), so the rule for comparing
 * names stands in those two places.
 */
#include "webservices/servicexml/ServiceXml.h"

namespace ServiceXml {

bool isElementNamed(const XmlNodeRef& node, QLatin1String name)
{
    return node && node->isElement() && node->name().compare(name, Qt::CaseInsensitive) == 0;
}

// Gives the entry itself, so that an attribute present with an empty value can be told from an
// absent one, for which the pointer is null.
static const ZNTMetadataLib::XmlNode::Attribute* attributeEntry(const XmlNodeRef& element, QLatin1String name)
{
    if (!element)
        return nullptr;
    for (const ZNTMetadataLib::XmlNode::Attribute& attribute : element->attributes()) {
        if (attribute.name.compare(name, Qt::CaseInsensitive) == 0)
            return &attribute;
    }
    return nullptr;
}

QString attributeText(const XmlNodeRef& element, QLatin1String name)
{
    const auto* attribute = attributeEntry(element, name);
    return attribute ? attribute->value : QString();
}

bool hasAttributeNamed(const XmlNodeRef& element, QLatin1String name)
{
    return attributeEntry(element, name) != nullptr;
}

XmlNodeRef firstChildNamed(const XmlNodeRef& parent, QLatin1String name)
{
    if (!parent)
        return nullptr;
    // Direct children in their order; deeper descendants are not searched.
    for (const XmlNodeRef& child : parent->children()) {
        if (isElementNamed(child, name))
            return child;
    }
    return nullptr;
}

bool startsWithText(const XmlNodeRef& element)
{
    // Text after a leading child element does not count: <a><b/>x</a> gives false.
    const XmlNodeRef first = element ? element->firstChild() : nullptr;
    return first && first->isText();
}

QString leadingText(const XmlNodeRef& element)
{
    return startsWithText(element) ? element->firstChild()->text() : QString();
}

} // namespace ServiceXml
