#pragma once
// ZNTOPFSection: the shared form of the simple sections of an OPF package
// (manifest, spine, guide, tours): a package item named after its section
// that reads and writes one kind of child element ("item", "itemref",
// "reference", "tour") as plain metadata elements, with their attributes as
// read. Other children are passed over and not written back. Elements are
// matched by local name under the OPF namespaces, none, or the package's
// own. One thread at a time.

#include "ebook/metadata/ZNTXmlPackageItem.h"

namespace ZNTOPFLib {

class ZNTOPFSection : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    QString sectionName() const { return mSectionName; }
    QString childName() const { return mChildName; }

protected:
    // An empty section: its root element alone.
    ZNTOPFSection(const QString& sectionName, const QString& childName);
    // The section read from node, or from node's first child that is one.
    ZNTOPFSection(const QString& sectionName, const QString& childName,
                  const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    bool p_canParseNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) const override;
    std::optional<QStringList> p_itemNames() const override;
    QStringList p_namespaces() const override;

private:
    const QString mSectionName;
    const QString mChildName;
};

} // namespace ZNTOPFLib
