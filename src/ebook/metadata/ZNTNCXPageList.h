#pragma once
// ZNTNCXPageList: the "pageList" section of an NCX document: a flat list of "pageTarget"
// entries with the list's labels and navInfo. See ZNTNCXNavContainer.
// targets() is the list's own.

#include "ebook/metadata/ZNTNCXNavContainer.h"
#include "ebook/metadata/ZNTNCXTargetItem.h"

namespace ZNTNCXLib {

class ZNTNCXPageList : public ZNTNCXNavContainer<ZNTNCXTargetItem> {
public:
    ZNTNCXPageList();                               // a valid empty "pageList"
    explicit ZNTNCXPageList(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    QList<ZNTNCXTargetItemRef>& targets() { return mEntries; }
    void setTargets(const QList<ZNTNCXTargetItemRef>& targets) { mEntries = targets; }
};

} // namespace ZNTNCXLib
