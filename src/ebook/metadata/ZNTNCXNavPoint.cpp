/*
 * Reads and writes one navigation point together with the points nested in it. Its data lives in
 * three places: attributes on the root element, "content" in the inherited element list, labels
 * and nested points in lists of its own. p_parseItem() picks the place for each child, and toXml()
 * has to visit them all.
 */
#include "ebook/metadata/ZNTNCXNavPoint.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTNCXLib {

using namespace ZNTMetadataLib;

ZNTNCXNavPoint::ZNTNCXNavPoint()
{
    p_makeRoot(QStringLiteral("navPoint"));
}

ZNTNCXNavPoint::ZNTNCXNavPoint(const XmlNodeRef& node)
{
    p_readNode(node);
}

QString ZNTNCXNavPoint::id() const
{
    return p_getNamedAttribute(QStringLiteral("id"));
}

void ZNTNCXNavPoint::setId(const QString& value)
{
    p_setNamedAttribute(QStringLiteral("id"), value);
}

QString ZNTNCXNavPoint::classID() const
{
    return p_getNamedAttribute(QStringLiteral("class"));
}

void ZNTNCXNavPoint::setClassID(const QString& value)
{
    p_setNamedAttribute(QStringLiteral("class"), value);
}

QString ZNTNCXNavPoint::playOrder() const
{
    return p_getNamedAttribute(QStringLiteral("playOrder"));
}

void ZNTNCXNavPoint::setPlayOrder(const QString& value)
{
    // The text is stored as given: it is not checked to be a number, and no other point is
    // renumbered.
    p_setNamedAttribute(QStringLiteral("playOrder"), value);
}

ZNTMetadataElementRef ZNTNCXNavPoint::content() const
{
    return p_namedElement(QStringLiteral("content"));
}

void ZNTNCXNavPoint::setContent(const ZNTMetadataElementRef& element)
{
    p_setNamedElement(QStringLiteral("content"), element);
}

bool ZNTNCXNavPoint::toXml(const XmlNodeRef& parent)
{
    if (!isValid() || !parent)
        return true;
    const XmlNodeRef node = p_createRootNode();
    if (!node)
        return false;
    // The outcome of these groups does not change the answer, which stays true; a caller who must
    // know that every child was written has to look at error().
    p_writeGroup(mNavLabels, node);
    p_writeElements(node, true);
    p_writeGroup(mNavPoints, node);
    parent->appendChild(node);
    return true;
}

std::optional<QStringList> ZNTNCXNavPoint::p_itemNames() const
{
    return QStringList{QStringLiteral("navPoint"), QStringLiteral("navLabel"), QStringLiteral("content")};
}

bool ZNTNCXNavPoint::p_canParseNode(const XmlNodeRef& node) const
{
    return p_isNamed(node, u"navPoint");
}

void ZNTNCXNavPoint::p_parseItem(const XmlNodeRef& node)
{
    // A nested "navPoint" is built by the same constructor, so the calls go as deep as the points
    // are nested. "content" goes to the base version, which keeps it where content() looks for it.
    if (p_isNamed(node, u"navLabel"))
        mNavLabels.append(std::make_shared<ZNTNCXDescriptorItem>(node));
    else if (p_isNamed(node, u"navPoint"))
        mNavPoints.append(std::make_shared<ZNTNCXNavPoint>(node));
    else if (p_isNamed(node, u"content"))
        ZNTXmlPackageItem::p_parseItem(node);
}

QStringList ZNTNCXNavPoint::p_namespaces() const
{
    return ncxNamespaces();
}

} // namespace ZNTNCXLib
