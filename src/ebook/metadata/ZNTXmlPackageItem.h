#pragma once
// ZNTXmlPackageItem: one part of an XML metadata document: a root element
// (the part's own name and attributes) and an ordered list of metadata
// elements made from its children. The base of the Dublin Core element set,
// the OPF sections and the NCX items; on its own, a generic item that reads
// every child element.
//
// Ownership: root() and elements() hand out the item's own element and list;
// callers may append to the list (it must never hold a null entry).
// p_namedElements() gives a new list of the stored elements themselves.
// Names of elements and attributes compare without regard to letter case.
// An item is used by one thread at a time.
//
// States: without root element (invalid: rootID() empty, toXml() writes
// nothing) or with one (valid). Nothing here removes a root once made.
//
// Reading a node (the constructor from a node, or p_readNode() in a
// subclass's constructor), through the hooks:
//  1. p_canParseNode(node): when it accepts the node, the root is named by
//     the node's local name and p_parseData(node) reads it.
//  2. Otherwise the first direct child that p_canParseNode() accepts is taken
//     the same way; grandchildren are never searched. None: the item stays
//     invalid.
//  3. The base p_parseData appends the node's attributes (written names, in
//     document order) to the root, then hands every child element that
//     p_validItemNode() accepts to p_parseItem(), in document order.
// Elements are matched by local name and namespace, never by prefix: a
// vocabulary's element (p_namespaces()) is recognised under any prefix.
//
// Writing (toXml): the item's node is built complete, its root element with
// its attributes, then its elements, and only then appended to the parent.
// An element that XML refuses (a name that is not an XML name) is left out,
// its error number kept in error(), and the next one is written. When the
// root element itself is refused nothing is appended, error() holds the
// number and toXml() answers false, so the caller can stop.
//
// Subclasses: a C++ constructor reaches the overrides of the class being
// constructed, so each subclass constructor calls p_makeRoot() or
// p_readNode() itself, from the protected argument-less constructor, and
// never the base constructors from a name or a node.

#include "core/ZNTObject.h"
#include "ebook/metadata/ZNTMetadataElement.h"

#include <QStringList>
#include <optional>

namespace ZNTMetadataLib {

class XmlNode;
class ZNTXmlPackageItem;
using ZNTXmlPackageItemRef = std::shared_ptr<ZNTXmlPackageItem>;

class ZNTXmlPackageItem : public ZNTCoreLib::ZNTObject {
public:
    explicit ZNTXmlPackageItem(const QString& name);                 // a generic item named name
    explicit ZNTXmlPackageItem(const std::shared_ptr<XmlNode>& node); // a generic item read from node

    bool isValid() const override;                  // has a root element
    virtual QString rootID() const;                 // the root's name, or empty
    virtual ZNTMetadataElementRef root() const { return mRootElement; }
    virtual ZNTMetadataElementList& elements() { return mElements; }
    // Empties the list in place, then appends the valid elements of the given
    // list (the elements themselves); null and unnamed entries are left out.
    virtual void setElements(const ZNTMetadataElementList& elements);

    // Writes the item as the last child of parent. True unless the item's
    // own element was refused (see the header). Nothing without a parent.
    virtual bool toXml(const std::shared_ptr<XmlNode>& parent);

protected:
    ZNTXmlPackageItem() = default;                  // no root: invalid

    // Construction steps for the constructors of subclasses.
    void p_makeRoot(const QString& name);           // a root named name, then p_initRootElement()
    void p_readNode(const std::shared_ptr<XmlNode>& node);

    // Hooks.
    virtual bool p_canParseNode(const std::shared_ptr<XmlNode>& node) const;  // base: an element
    virtual void p_parseData(const std::shared_ptr<XmlNode>& node);
    virtual void p_initRootElement();                                         // base: nothing
    virtual bool p_validItemNode(const std::shared_ptr<XmlNode>& node) const;
    virtual void p_parseItem(const std::shared_ptr<XmlNode>& node);           // base: appends p_elementFromNode
    // Local names of the children that are read; none reads every child element.
    virtual std::optional<QStringList> p_itemNames() const;
    // The namespaces of the item's vocabulary (see isVocabularyElement); the
    // base has none, which accepts every namespace.
    virtual QStringList p_namespaces() const;

    // An element made from a child node: named by its local name when the
    // child is of the item's vocabulary (or of its parent's namespace, or of
    // none), else by its name as written, so that foreign metadata keeps its
    // prefix.
    ZNTMetadataElementRef p_elementFromNode(const std::shared_ptr<XmlNode>& node) const;
    // Whether node is a vocabulary element with that local name.
    bool p_isNamed(const std::shared_ptr<XmlNode>& node, QStringView localName) const;

    // The root's attribute of that name as text; empty without root or attribute.
    QString p_getNamedAttribute(const QString& name) const;
    // Sets the root's attribute name; nothing on an invalid item.
    void p_setNamedAttribute(const QString& name, const QString& value);
    ZNTMetadataElementRef p_namedElement(const QString& name) const;
    // Replaces the first element of that name in place, else appends; nothing
    // when element is none or named otherwise.
    void p_setNamedElement(const QString& name, const ZNTMetadataElementRef& element);
    ZNTMetadataElementList p_namedElements(const QString& name) const;
    // With replaceExisting, removes every element of that name; then appends,
    // for each given element, a new element named name with its value and its
    // attribute list (shared).
    void p_setNamedElements(const QString& name, bool replaceExisting, const ZNTMetadataElementList& elements);

    // Writing steps for subclasses: the root's node (nullptr, with the error
    // kept, when refused) and the element list written into node; a refused
    // element is left out, its error kept, and ends the list when
    // stopAtRefusal is set.
    std::shared_ptr<XmlNode> p_createRootNode();
    void p_writeElements(const std::shared_ptr<XmlNode>& node, bool stopAtRefusal = false);
    // Writes each item of a group into node; the first item whose own element
    // is refused ends the group, with its error number kept here.
    template <class Item>
    void p_writeGroup(const QList<std::shared_ptr<Item>>& items, const std::shared_ptr<XmlNode>& node)
    {
        for (const std::shared_ptr<Item>& item : items) {
            if (item && !item->toXml(node)) {
                libraryError = item->error();
                return;
            }
        }
    }

    ZNTMetadataElementRef mRootElement;
    ZNTMetadataElementList mElements;
};

} // namespace ZNTMetadataLib
