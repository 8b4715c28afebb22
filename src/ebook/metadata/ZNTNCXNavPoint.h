#pragma once
// ZNTNCXNavPoint: one "navPoint" of the navigation map, the table-of-contents
// tree: its attributes ("id", "class", "playOrder" and any other read) on the
// root element, its labels, its "content" element (with "src") in the
// element list, and its nested points, read to any depth. Children are
// matched by local name under the NCX namespace, none, or the parent's, so a
// prefixed NCX ("ncx:navPoint") reads the same.
// Written as the point's element, then its labels, its content and its
// nested points (the order of the standard); within each group the first
// refused item ends the group, its error in error(), and the next group is
// still written. An invalid point writes nothing, its getters answer empty
// text and its setters do nothing. The lists handed out are the point's own.
// One thread at a time.

#include "ebook/metadata/ZNTNCXDescriptorItem.h"

namespace ZNTNCXLib {

class ZNTNCXNavPoint;
using ZNTNCXNavPointRef = std::shared_ptr<ZNTNCXNavPoint>;
using ZNTNCXNavPointList = QList<ZNTNCXNavPointRef>;

class ZNTNCXNavPoint : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    ZNTNCXNavPoint();                          // a valid empty "navPoint"
    explicit ZNTNCXNavPoint(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    QString id() const;
    void setId(const QString& value);
    QString classID() const;                   // the "class" attribute
    void setClassID(const QString& value);
    QString playOrder() const;
    void setPlayOrder(const QString& value);

    ZNTMetadataLib::ZNTMetadataElementRef content() const;
    // Replaces the "content" element in place, else appends; an element of
    // another name, or none, changes nothing.
    void setContent(const ZNTMetadataLib::ZNTMetadataElementRef& element);

    ZNTNCXDescriptorList& navLabels() { return mNavLabels; }
    void setNavLabels(const ZNTNCXDescriptorList& labels) { mNavLabels = labels; }
    ZNTNCXNavPointList& navPoints() { return mNavPoints; }
    void setNavPoints(const ZNTNCXNavPointList& points) { mNavPoints = points; }

    bool toXml(const std::shared_ptr<ZNTMetadataLib::XmlNode>& parent) override;

protected:
    std::optional<QStringList> p_itemNames() const override;   // "navPoint", "navLabel", "content"
    bool p_canParseNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) const override;
    void p_parseItem(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) override;
    QStringList p_namespaces() const override;

private:
    ZNTNCXDescriptorList mNavLabels;
    ZNTNCXNavPointList mNavPoints;
};

} // namespace ZNTNCXLib
