/*
 * Offers the text, audio and img children of a descriptor as keyed lookups in the inherited
 * element list. An item starts either from a name, which must be one of availableNCXNodes(), or
 * from a node passed to p_readNode(); the overrides at the end state which roots, children and
 * namespaces belong to it.
 */
#include "ebook/metadata/ZNTNCXDescriptorItem.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTNCXLib {

using namespace ZNTMetadataLib;

ZNTNCXDescriptorItem::ZNTNCXDescriptorItem(const QString& name)
{
    // Case is ignored in the check, but the name goes on in the caller's spelling: "navlabel" is
    // accepted and not changed to "navLabel" here. For an unlisted name no root is made.
    if (availableNCXNodes().contains(name, Qt::CaseInsensitive))
        p_makeRoot(name);
}

ZNTNCXDescriptorItem::ZNTNCXDescriptorItem(const XmlNodeRef& node)
{
    p_readNode(node);
}

QStringList ZNTNCXDescriptorItem::availableNCXNodes()
{
    return {QStringLiteral("navInfo"), QStringLiteral("navLabel"), QStringLiteral("docAuthor"), QStringLiteral("docTitle")};
}

ZNTMetadataElementRef ZNTNCXDescriptorItem::text() const
{
    return p_itemForKey(QStringLiteral("text"));
}

ZNTMetadataElementRef ZNTNCXDescriptorItem::audio() const
{
    return p_itemForKey(QStringLiteral("audio"));
}

ZNTMetadataElementRef ZNTNCXDescriptorItem::image() const
{
    // The key is the element's name, "img", and must stay the same as in setImage(), or an image
    // that was set would not be found.
    return p_itemForKey(QStringLiteral("img"));
}

void ZNTNCXDescriptorItem::setText(const ZNTMetadataElementRef& element)
{
    p_setItemForKey(QStringLiteral("text"), element);
}

void ZNTNCXDescriptorItem::setAudio(const ZNTMetadataElementRef& element)
{
    p_setItemForKey(QStringLiteral("audio"), element);
}

void ZNTNCXDescriptorItem::setImage(const ZNTMetadataElementRef& element)
{
    p_setItemForKey(QStringLiteral("img"), element);
}

ZNTMetadataElementRef ZNTNCXDescriptorItem::p_itemForKey(const QString& key) const
{
    return p_namedElement(key);
}

void ZNTNCXDescriptorItem::p_setItemForKey(const QString& key, const ZNTMetadataElementRef& element)
{
    p_setNamedElement(key, element);
}

std::optional<QStringList> ZNTNCXDescriptorItem::p_itemNames() const
{
    return QStringList{QStringLiteral("audio"), QStringLiteral("img"), QStringLiteral("text")};
}

bool ZNTNCXDescriptorItem::p_canParseNode(const XmlNodeRef& node) const
{
    const QStringList names = availableNCXNodes();
    // Any of the four names will do, so the item does not check which kind its creator wanted;
    // code that needs a "docTitle" must test the node's name first.
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) { return p_isNamed(node, name); });
}

QStringList ZNTNCXDescriptorItem::p_namespaces() const
{
    return ncxNamespaces();
}

} // namespace ZNTNCXLib
