/*
 * Starts a map section from a new "navMap" root or from a node, with "navPoint" as entry name.
 */
#include "ebook/metadata/ZNTNCXNavMap.h"

namespace ZNTNCXLib {

ZNTNCXNavMap::ZNTNCXNavMap()
    : ZNTNCXNavContainer(QStringLiteral("navMap"), QStringLiteral("navPoint"))
{
    p_makeRoot(QStringLiteral("navMap"));
}

ZNTNCXNavMap::ZNTNCXNavMap(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node)
    : ZNTNCXNavContainer(QStringLiteral("navMap"), QStringLiteral("navPoint"))
{
    p_readNode(node);
}

} // namespace ZNTNCXLib
