#pragma once
// ZNTOPFSpine: the "spine" section of an OPF package; its "itemref" children are
// its elements. See ZNTOPFSection.

#include "ebook/metadata/ZNTOPFSection.h"

namespace ZNTOPFLib {

class ZNTOPFSpine : public ZNTOPFSection {
public:
    ZNTOPFSpine() : ZNTOPFSection(QStringLiteral("spine"), QStringLiteral("itemref")) {}
    explicit ZNTOPFSpine(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node)
        : ZNTOPFSection(QStringLiteral("spine"), QStringLiteral("itemref"), node)
    {
    }
};

} // namespace ZNTOPFLib
