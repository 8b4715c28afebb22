/*
 * Reads and writes what the navigation sections have in common, with the root and entry names held
 * as data. p_parseItem() sorts children into labels, navInfo and entries, and toXml() fills a
 * detached node from them before appending it to the parent.
 */
#include "ebook/metadata/ZNTNCXNavContainer.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTNCXNavPoint.h"
#include "ebook/metadata/ZNTNCXTargetItem.h"

namespace ZNTNCXLib {

using namespace ZNTMetadataLib;

template <class Entry>
bool ZNTNCXNavContainer<Entry>::toXml(const XmlNodeRef& parent)
{
    // Having nothing to write, or nowhere to write it, is not a failure.
    if (!isValid() || !parent)
        return true;
    const XmlNodeRef node = p_createRootNode();
    if (!node)
        return false;
    // The descriptor keeps its own error, so it is copied here for callers who ask the section.
    if (mNavInfo && !mNavInfo->toXml(node)) {
        libraryError = mNavInfo->error();
        return false;
    }
    p_writeGroup(mNavLabels, node);
    p_writeGroup(mEntries, node);
    parent->appendChild(node);
    return true;
}

template <class Entry>
std::optional<QStringList> ZNTNCXNavContainer<Entry>::p_itemNames() const
{
    return QStringList{mEntryName, QStringLiteral("navLabel"), QStringLiteral("navInfo")};
}

template <class Entry>
bool ZNTNCXNavContainer<Entry>::p_canParseNode(const XmlNodeRef& node) const
{
    return p_isNamed(node, mRootName);
}

template <class Entry>
void ZNTNCXNavContainer<Entry>::p_parseItem(const XmlNodeRef& node)
{
    if (p_isNamed(node, u"navLabel"))
        mNavLabels.append(std::make_shared<ZNTNCXDescriptorItem>(node));
    else if (p_isNamed(node, u"navInfo"))
        mNavInfo = std::make_shared<ZNTNCXDescriptorItem>(node);
    else if (p_isNamed(node, mEntryName))
        mEntries.append(std::make_shared<Entry>(node));
}

template <class Entry>
QStringList ZNTNCXNavContainer<Entry>::p_namespaces() const
{
    return ncxNamespaces();
}

// The template's bodies are in this file, so a section with another entry type needs its own line
// here to link.
template class ZNTNCXNavContainer<ZNTNCXNavPoint>;
template class ZNTNCXNavContainer<ZNTNCXTargetItem>;

} // namespace ZNTNCXLib
