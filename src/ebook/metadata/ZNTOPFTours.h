#pragma once
// ZNTOPFTours: the "tours" section of an OPF package; its "tour" children are
// its elements. See ZNTOPFSection.

#include "ebook/metadata/ZNTOPFSection.h"

namespace ZNTOPFLib {

class ZNTOPFTours : public ZNTOPFSection {
public:
    ZNTOPFTours() : ZNTOPFSection(QStringLiteral("tours"), QStringLiteral("tour")) {}
    explicit ZNTOPFTours(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node)
        : ZNTOPFSection(QStringLiteral("tours"), QStringLiteral("tour"), node)
    {
    }
};

} // namespace ZNTOPFLib
