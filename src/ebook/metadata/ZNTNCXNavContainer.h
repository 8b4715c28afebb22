#pragma once
// ZNTNCXNavContainer: the shared design of the navigation map and the two
// lists of an NCX document: a root element named after the section ("navMap",
// "navList", "pageList") with its attributes, an optional "navInfo"
// descriptor (of several, the last one read), the section's labels, and its
// entries ("navPoint" points or "navTarget"/"pageTarget" targets) in
// document order. Children are matched by local name under the NCX
// namespace, none, or the parent's. The element list is not used.
// Written as the section's element, then its navInfo, its labels and its
// entries, whatever the order read. A refused navInfo element ends the
// writing (nothing is appended, toXml() answers false); within the labels
// and within the entries the first refused item ends that group, its error
// in error(). The lists handed out are the section's own.
// Instantiated for ZNTNCXNavPoint and ZNTNCXTargetItem. One thread at a time.

#include "ebook/metadata/ZNTNCXDescriptorItem.h"

namespace ZNTNCXLib {

template <class Entry>
class ZNTNCXNavContainer : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    using EntryList = QList<std::shared_ptr<Entry>>;

    ZNTNCXDescriptorList& navLabels() { return mNavLabels; }
    void setNavLabels(const ZNTNCXDescriptorList& labels) { mNavLabels = labels; }
    ZNTNCXDescriptorItemRef navInfo() const { return mNavInfo; }
    void setNavInfo(const ZNTNCXDescriptorItemRef& info) { mNavInfo = info; }

    bool toXml(const std::shared_ptr<ZNTMetadataLib::XmlNode>& parent) override;

protected:
    // Subclass constructors call p_makeRoot(rootName) or p_readNode().
    ZNTNCXNavContainer(const QString& rootName, const QString& entryName)
        : mRootName(rootName), mEntryName(entryName)
    {
    }

    std::optional<QStringList> p_itemNames() const override;   // entry, "navLabel", "navInfo"
    bool p_canParseNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) const override;
    void p_parseItem(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) override;
    QStringList p_namespaces() const override;

    EntryList mEntries;

private:
    const QString mRootName;
    const QString mEntryName;
    ZNTNCXDescriptorList mNavLabels;
    ZNTNCXDescriptorItemRef mNavInfo;
};

} // namespace ZNTNCXLib
