#pragma once
// ZNTOPFGuide: the "guide" section of an OPF package; its "reference" children are
// its elements. See ZNTOPFSection.

#include "ebook/metadata/ZNTOPFSection.h"

namespace ZNTOPFLib {

class ZNTOPFGuide : public ZNTOPFSection {
public:
    ZNTOPFGuide() : ZNTOPFSection(QStringLiteral("guide"), QStringLiteral("reference")) {}
    explicit ZNTOPFGuide(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node)
        : ZNTOPFSection(QStringLiteral("guide"), QStringLiteral("reference"), node)
    {
    }
};

} // namespace ZNTOPFLib
