#pragma once
// ZNTXmlPackage: a metadata document in XML: a root element (its local name
// is rootID(); its attributes are the document's, its namespace among them
// as "xmlns") and a table of package items, each of which writes its own
// subtree under the root. The OPF and NCX documents derive from it.
//
// Reading (validateData with the format "xml", read, the constructors of the
// subclasses): the text is parsed (XmlNode: no external entity is loaded);
// the first top-level element whose local name is rootID(), under any prefix
// and namespace, becomes the root, "xmlns" is set to its namespace URI, and
// p_parseItems() builds the items from it. The new root and items replace
// the old ones only then: data that is rejected leaves a document as it was
// (a valid document keeps its content), and a text that is not XML also
// leaves the parser's error number in error().
//
// Writing (toString, write, toXml): the root element, then the items in the
// order p_itemOrder() names them, then the other items in the order they were
// first stored. A table entry may hold one item, a list of items (written in
// turn), or none. Every prefix that the written names use is declared: with
// the declaration the source had, else the well-known namespace. A root
// element that XML refuses gives a document without element, with the error
// in error(); an item that is refused is left out, its error kept.
//
// A document is valid exactly when it has a root element. It is used by one
// thread at a time. Subclasses: see ZNTMetadataContainer about constructors;
// the empty document of a subclass is made by p_makeEmpty().

#include "core/Dictionary.h"
#include "ebook/metadata/ZNTMetadataContainer.h"
#include "ebook/metadata/ZNTXmlPackageItem.h"
#include <optional>

namespace ZNTMetadataLib {

class ZNTXmlPackage : public ZNTMetadataContainer {
public:
    bool isValid() const override;                       // has a root element
    QStringList availableFormats() const override;       // "xml"
    QString currentFormat() const override;              // "xml"
    QString version() const override;                    // the root's "version"
    virtual QString xmlNameSpace() const;                // the root's "xmlns"

    ZNTMetadataElementRef root() const { return mRootElement; }

    // Saves the XML form to file through the one writer (zntSaveFile: a
    // failed save leaves the old file whole) and sets 1001 when it fails. False without a file item, when the
    // root element is refused, or when the save fails.
    bool write(const FolderItem& file) override;
    // The bytes write() saves; none when the root element is refused.
    std::optional<QByteArray> toBytes();
    // Reads the bytes of file, decoded from their declared encoding.
    void read(const FolderItem& file) override;
    QString toString() override;

protected:
    ZNTXmlPackage() = default;                           // no root, no item table

    // The empty document: a new item table, a root element named rootID(),
    // then p_init().
    void p_makeEmpty();

    bool validateData(const QString& data, const QString& format) override;
    std::shared_ptr<XmlNode> p_createXml() override;

    QString p_getNamedAttribute(const QString& name) const;
    virtual void p_init();                                           // base: nothing
    virtual void p_parseItems(const std::shared_ptr<XmlNode>& root); // base: nothing
    // The keys of the items that are written first, in this order.
    virtual QStringList p_itemOrder() const;

    // The item under key: none when absent, when the entry holds none, or
    // without item table. A list entry gives its first item.
    ZNTXmlPackageItemRef p_item(const QString& key) const;
    // Stores item (or none) under key; nothing without item table.
    void p_setItem(const QString& key, const ZNTXmlPackageItemRef& item);

    Dictionary mItems;                 // null until built or read
    ZNTMetadataElementRef mRootElement;

private:
    bool p_takeDocument(const std::shared_ptr<XmlNode>& document);

    // Every namespace declaration of the source (prefix, URI), first one of
    // each prefix, for the writing of names that carry those prefixes.
    QList<std::pair<QString, QString>> mSourceNamespaces;
};

} // namespace ZNTMetadataLib
