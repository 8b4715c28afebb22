#pragma once
// ZNTNCXNavList: the "navList" section of an NCX document: a flat list of "navTarget"
// entries with the list's labels and navInfo. See ZNTNCXNavContainer.
// targets() is the list's own.

#include "ebook/metadata/ZNTNCXNavContainer.h"
#include "ebook/metadata/ZNTNCXTargetItem.h"

namespace ZNTNCXLib {

class ZNTNCXNavList : public ZNTNCXNavContainer<ZNTNCXTargetItem> {
public:
    ZNTNCXNavList();                               // a valid empty "navList"
    explicit ZNTNCXNavList(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    QList<ZNTNCXTargetItemRef>& targets() { return mEntries; }
    void setTargets(const QList<ZNTNCXTargetItemRef>& targets) { mEntries = targets; }
};

} // namespace ZNTNCXLib
