#pragma once
// ZNTMetadataElement: one XML element reduced to a name, one value and an
// ordered list of attributes; the unit of every metadata document.
//
// - The name is the element's name as written, prefix included ("dc:creator",
//   "meta"); an element is valid when its name is not empty. No namespace is
//   resolved or declared here: that is the document's business.
// - The value is none until set (distinct from the empty text); it is written
//   and converted in its text form (valueText).
// - The attributes are (name, value) Pairs held in a shared list:
//   elementAttributes() hands out the list itself and setElementAttributes()
//   adopts the given one, so two elements may share one list and see each
//   other's changes. Names compare without regard to letter case
//   (variantEquals); a name that is none is never found.
// - Out-of-range indexes and missing names answer -1 or none, never an error.
//   The class sets no status code of its own.
// Elements are shared (ZNTMetadataElementRef) and used by one thread at a time.

#include "core/Pair.h"
#include "core/ZNTObject.h"

#include <QList>
#include <QVariant>
#include <memory>
#include <optional>

namespace ZNTMetadataLib {

class XmlNode;
class ZNTMetadataElement;
using ZNTMetadataElementRef = std::shared_ptr<ZNTMetadataElement>;
using ZNTMetadataElementList = QList<ZNTMetadataElementRef>;

class ZNTMetadataElement : public ZNTCoreLib::ZNTObject {
public:
    using AttributeList = std::shared_ptr<QList<Pair>>;

    explicit ZNTMetadataElement(const QString& name);
    // The value is stored as given (p_validateValue is not asked); the pairs
    // are appended in order, repeated names included.
    ZNTMetadataElement(const QString& name, const QVariant& value, const QList<Pair>& attributes = {});

    bool isValid() const override;              // the name is not empty

    QString name() const { return mName; }
    QVariant value() const { return mValue; }
    void setValue(const QVariant& value);       // dropped silently when p_validateValue refuses it
    QString toString() const;                   // valueText(value())

    AttributeList elementAttributes() const { return mAttributes; }
    void setElementAttributes(const AttributeList& attributes); // none gives an empty list
    qint64 attributesCount() const;
    virtual qint64 indexOfAttribute(const QVariant& key) const; // first match from 0, or -1
    void removeAttribute(qint64 index);
    std::optional<Pair> getAttribute(const QVariant& key) const;
    std::optional<Pair> getAttribute(qint64 index) const;
    QVariant getAttributeValue(const QVariant& key) const;
    QVariant getAttributeValue(qint64 index) const;
    // Replaces the pair of the same name in its place, or appends it.
    void setAttribute(const Pair& pair);

    // A new element node, complete with its text and its attributes, not yet
    // in any tree; nullptr with *xmlError set when XML cannot hold the name
    // or an attribute name (kRefusedNameError).
    std::shared_ptr<XmlNode> createXmlNode(qint64* xmlError = nullptr) const;
    // createXmlNode appended as the last child of parent; nullptr, and
    // nothing appended, without a parent or when the node is refused.
    std::shared_ptr<XmlNode> toXml(const std::shared_ptr<XmlNode>& parent, qint64* xmlError = nullptr) const;

    // A new element from an element node: named by its local name
    // (useLocalName) or its name as written; its attributes under their
    // written names in document order; as value, the text of its first child
    // when that is a text node. Deeper content is not read. None for no node.
    static ZNTMetadataElementRef createWithXmlNode(const std::shared_ptr<XmlNode>& node, bool useLocalName);

    // The text form in which values are written: texts as they are, numbers
    // in the shortest form that reads back (C locale), booleans as
    // "true"/"false", dates in ISO 8601, none as the empty text.
    static QString valueText(const QVariant& value);

protected:
    // Whether value may be stored by setValue; this class takes every value.
    virtual bool p_validateValue(const QVariant& value) const;

private:
    const QString mName;
    AttributeList mAttributes;   // never null
    QVariant mValue;
};

} // namespace ZNTMetadataLib
