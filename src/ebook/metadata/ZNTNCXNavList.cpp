/*
 * Starts a list section from a new "navList" root or from a node, with "navTarget" as the entry
 * name.
 */
#include "ebook/metadata/ZNTNCXNavList.h"

namespace ZNTNCXLib {

ZNTNCXNavList::ZNTNCXNavList()
    : ZNTNCXNavContainer(QStringLiteral("navList"), QStringLiteral("navTarget"))
{
    p_makeRoot(QStringLiteral("navList"));
}

ZNTNCXNavList::ZNTNCXNavList(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node)
    : ZNTNCXNavContainer(QStringLiteral("navList"), QStringLiteral("navTarget"))
{
    p_readNode(node);
}

} // namespace ZNTNCXLib
