/*
 * Gives the simple sections their shared behaviour by answering the base item's questions from two
 * stored names: which node is the section, and which children to keep. Derived sections supply
 * only those names.
 */
#include "ebook/metadata/ZNTOPFSection.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTOPFLib {

using namespace ZNTMetadataLib;

ZNTOPFSection::ZNTOPFSection(const QString& sectionName, const QString& childName)
    : mSectionName(sectionName), mChildName(childName)
{
    p_makeRoot(sectionName);
}

ZNTOPFSection::ZNTOPFSection(const QString& sectionName, const QString& childName, const XmlNodeRef& node)
    : mSectionName(sectionName), mChildName(childName)
{
    // The names are set in the initialiser list, before this call, because p_canParseNode and
    // p_itemNames answer from them.
    p_readNode(node);
}

bool ZNTOPFSection::p_canParseNode(const XmlNodeRef& node) const
{
    return p_isNamed(node, mSectionName);
}

std::optional<QStringList> ZNTOPFSection::p_itemNames() const
{
    return QStringList{mChildName};
}

QStringList ZNTOPFSection::p_namespaces() const
{
    return opfNamespaces();
}

} // namespace ZNTOPFLib
