/*
 * Offers two ways to start a page list, a fresh "pageList" root or a parsed node; the container
 * template does the rest.
 */
#include "ebook/metadata/ZNTNCXPageList.h"

namespace ZNTNCXLib {

ZNTNCXPageList::ZNTNCXPageList()
    : ZNTNCXNavContainer(QStringLiteral("pageList"), QStringLiteral("pageTarget"))
{
    p_makeRoot(QStringLiteral("pageList"));
}

ZNTNCXPageList::ZNTNCXPageList(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node)
    : ZNTNCXNavContainer(QStringLiteral("pageList"), QStringLiteral("pageTarget"))
{
    p_readNode(node);
}

} // namespace ZNTNCXLib
