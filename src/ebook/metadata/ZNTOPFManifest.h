#pragma once
// ZNTOPFManifest: the "manifest" section of an OPF package; its "item" children are
// its elements. See ZNTOPFSection.

#include "ebook/metadata/ZNTOPFSection.h"

namespace ZNTOPFLib {

class ZNTOPFManifest : public ZNTOPFSection {
public:
    ZNTOPFManifest() : ZNTOPFSection(QStringLiteral("manifest"), QStringLiteral("item")) {}
    explicit ZNTOPFManifest(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node)
        : ZNTOPFSection(QStringLiteral("manifest"), QStringLiteral("item"), node)
    {
    }
};

} // namespace ZNTOPFLib
