#pragma once
// ZNTNCXTargetItem: one "pageTarget" of a page list or "navTarget" of a
// navigation list: its attributes ("id", "class", "playOrder", "value",
// "type" and any other read) on the root element, its labels, and its
// "content" element (with "src") in the element list. Children are matched
// by local name under the NCX namespace, none, or the parent's.
// Written as the target element, then its labels, then its content; within
// each group the first refused item ends the group, its error in error().
// An invalid item (another name, or no target found) writes nothing, its
// attribute getters answer empty text or 0 and its setters do nothing.
// The label list handed out is the item's own. One thread at a time.

#include "ebook/metadata/ZNTNCXDescriptorItem.h"

namespace ZNTNCXLib {

class ZNTNCXTargetItem : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    explicit ZNTNCXTargetItem(const QString& name);
    explicit ZNTNCXTargetItem(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    static QStringList availableNCXNodes();   // "navTarget", "pageTarget"

    ZNTMetadataLib::ZNTMetadataElementRef content() const;
    // Replaces the "content" element in place, else appends; an element of
    // another name, or none, changes nothing.
    void setContent(const ZNTMetadataLib::ZNTMetadataElementRef& element);

    ZNTNCXDescriptorList& navLabels() { return mNavLabels; }
    void setNavLabels(const ZNTNCXDescriptorList& labels) { mNavLabels = labels; }

    QString id() const;
    void setId(const QString& value);
    QString classID() const;                  // the "class" attribute
    void setClassID(const QString& value);
    QString playOrder() const;
    void setPlayOrder(const QString& value);
    // The leading whole number of "value" ("3.9" -> 3, "-2" -> -2); 0 when
    // there is none.
    qint64 value() const;
    void setValue(qint64 value);              // stores the magnitude: -4 -> "4"
    QString type() const;
    void setType(const QString& value);       // on a "pageTarget" only

    bool toXml(const std::shared_ptr<ZNTMetadataLib::XmlNode>& parent) override;

protected:
    ZNTMetadataLib::ZNTMetadataElementRef p_itemForKey(const QString& key) const;
    void p_setItemForKey(const QString& key, const ZNTMetadataLib::ZNTMetadataElementRef& element);

    std::optional<QStringList> p_itemNames() const override;   // "navLabel", "content"
    bool p_canParseNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) const override;
    void p_parseItem(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) override;
    QStringList p_namespaces() const override;

private:
    ZNTNCXDescriptorList mNavLabels;
};

using ZNTNCXTargetItemRef = std::shared_ptr<ZNTNCXTargetItem>;

} // namespace ZNTNCXLib
