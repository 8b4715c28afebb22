/*
 * Splits a metadata section between a Dublin Core set and the inherited element list, and joins
 * them again on writing. Parsing fills the set from the section node first and then walks the
 * remaining children, so that an old-style dc-metadata child can still replace the set.
 */
#include "ebook/metadata/ZNTOPFMetadata.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTOPFLib {

using namespace ZNTMetadataLib;

ZNTOPFMetadata::ZNTOPFMetadata()
{
    p_makeRoot(QStringLiteral("metadata"));
}

ZNTOPFMetadata::ZNTOPFMetadata(const XmlNodeRef& node)
{
    p_readNode(node);
}

bool ZNTOPFMetadata::toXml(const XmlNodeRef& parent)
{
    // Without a set there is nothing to put before the generic elements, so the base form is
    // enough.
    if (!mDCElements)
        return ZNTXmlPackageItem::toXml(parent);
    if (!isValid() || !parent)
        return true;
    const XmlNodeRef node = p_createRootNode();
    if (!node)
        return false;
    // The node is named "metadata": the set writes straight into it.
    if (!mDCElements->toXml(node)) {
        // The caller reads the error from this item, not from the set, so it is copied up.
        // Returning here leaves the whole section unattached to the parent.
        libraryError = mDCElements->error();
        return false;
    }
    p_writeElements(node);
    parent->appendChild(node);
    return true;
}

bool ZNTOPFMetadata::p_canParseNode(const XmlNodeRef& node) const
{
    return p_isNamed(node, u"metadata");
}

void ZNTOPFMetadata::p_initRootElement()
{
    mRootElement->setElementAttributes(std::make_shared<QList<Pair>>(QList<Pair>{
        Pair(QStringLiteral("xmlns:dc"), QString(kDublinCoreNamespace)),
        Pair(QStringLiteral("xmlns:opf"), QString(kOpfNamespace)),
    }));
}

void ZNTOPFMetadata::p_parseData(const XmlNodeRef& node)
{
    if (!mRootElement || !node)
        return;
    for (const XmlNode::Attribute& a : node->attributes()) {
        // The colon in the prefix test keeps out names that merely begin with "xmlns". A
        // declaration with an empty value is dropped.
        const bool declaration = a.name == QLatin1String("xmlns") || a.name.startsWith(QLatin1String("xmlns:"));
        if (declaration && !a.value.isEmpty())
            mRootElement->elementAttributes()->append(Pair(a.name, a.value));
    }
    // Must come before the loop: done afterwards, it would overwrite a set read from dc-metadata.
    mDCElements = std::make_shared<ZNTDCElementsSet>(node, true);
    for (const XmlNodeRef& child : node->children()) {
        // Dublin Core children were offered to the set above; passing them on would enter them
        // twice.
        if (child->isElement() && !ZNTDCElementsSet::isDublinCoreNode(child))
            p_parseItem(child);
    }
}

void ZNTOPFMetadata::p_parseItem(const XmlNodeRef& node)
{
    if (p_isNamed(node, u"dc-metadata")) {
        mDCElements = std::make_shared<ZNTDCElementsSet>(node, true);
    } else if (p_isNamed(node, u"x-metadata")) {
        for (const XmlNodeRef& child : node->children()) {
            // Recursion gives wrapped children the same treatment as direct ones, so a dc-metadata
            // inside x-metadata also replaces the set.
            if (child->isElement())
                p_parseItem(child);
        }
    } else {
        ZNTXmlPackageItem::p_parseItem(node);
    }
}

QStringList ZNTOPFMetadata::p_namespaces() const
{
    return opfNamespaces();
}

} // namespace ZNTOPFLib
