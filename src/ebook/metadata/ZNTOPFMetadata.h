#pragma once
// ZNTOPFMetadata: the "metadata" section of an OPF package: a Dublin Core
// element set (dcElements) and, in the item's element list, every other
// child ("meta" above all) in document order.
//
// - Built empty: a root declaring "xmlns:dc" and "xmlns:opf", no Dublin Core
//   set, no elements.
// - Read: the root keeps every namespace declaration of the metadata element
//   (so that foreign prefixed metadata stays bound) and no other attribute;
//   the Dublin Core set takes the Dublin Core children; other children
//   become elements (named by local name, or by their written name when
//   they belong to a foreign namespace). OPF 1.x: a "dc-metadata" child
//   replaces the set by one read from its own children (the last one wins),
//   and the children of an "x-metadata" child are read as if they stood in
//   the section. Both forms give the same model, written in the OPF 2 form.
// - Written: the root element, then the Dublin Core elements ("dc:" names),
//   then the other elements; without a set, the generic item's form. A
//   refused element is left out, its error in error().
// One thread at a time.

#include "ebook/metadata/ZNTDCElementsSet.h"

namespace ZNTOPFLib {

class ZNTOPFMetadata : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    ZNTOPFMetadata();
    explicit ZNTOPFMetadata(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    std::shared_ptr<ZNTDCElementsSet> dcElements() const { return mDCElements; }
    void setDcElements(const std::shared_ptr<ZNTDCElementsSet>& elements) { mDCElements = elements; }

    bool toXml(const std::shared_ptr<ZNTMetadataLib::XmlNode>& parent) override;

protected:
    bool p_canParseNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) const override;
    void p_initRootElement() override;
    void p_parseData(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) override;
    void p_parseItem(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) override;
    QStringList p_namespaces() const override;

private:
    std::shared_ptr<ZNTDCElementsSet> mDCElements;
};

} // namespace ZNTOPFLib
