#pragma once
// ZNTNCXDescriptorItem: a descriptor of an NCX document, the form of every
// "navLabel", of a list's "navInfo" and of the document's "docTitle" and
// "docAuthor": its root element carries the element's name and attributes,
// its element list the "text", "audio" and "img" children as read (repeated
// ones included; deeper content is not read). Elements are matched by local
// name under the NCX namespace, none, or the parent's, whatever the prefix.
// Written by the package item's generic form.
// An item made from another name, or from a node that is not a descriptor
// and holds none, is invalid: it writes nothing. One thread at a time.

#include "ebook/metadata/ZNTXmlPackageItem.h"

namespace ZNTNCXLib {

class ZNTNCXDescriptorItem : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    explicit ZNTNCXDescriptorItem(const QString& name);
    explicit ZNTNCXDescriptorItem(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    // "navInfo", "navLabel", "docAuthor", "docTitle".
    static QStringList availableNCXNodes();

    // The first element of that name, or none.
    ZNTMetadataLib::ZNTMetadataElementRef text() const;
    ZNTMetadataLib::ZNTMetadataElementRef audio() const;
    ZNTMetadataLib::ZNTMetadataElementRef image() const;      // "img"
    // Replaces the first element of that name in place, else appends; an
    // element of another name, or none, changes nothing.
    void setText(const ZNTMetadataLib::ZNTMetadataElementRef& element);
    void setAudio(const ZNTMetadataLib::ZNTMetadataElementRef& element);
    void setImage(const ZNTMetadataLib::ZNTMetadataElementRef& element);

protected:
    ZNTMetadataLib::ZNTMetadataElementRef p_itemForKey(const QString& key) const;
    void p_setItemForKey(const QString& key, const ZNTMetadataLib::ZNTMetadataElementRef& element);

    std::optional<QStringList> p_itemNames() const override;   // "audio", "img", "text"
    bool p_canParseNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) const override;
    QStringList p_namespaces() const override;
};

using ZNTNCXDescriptorItemRef = std::shared_ptr<ZNTNCXDescriptorItem>;
using ZNTNCXDescriptorList = QList<ZNTNCXDescriptorItemRef>;

} // namespace ZNTNCXLib
