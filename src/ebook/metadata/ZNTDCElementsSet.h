#pragma once
// ZNTDCElementsSet: the Dublin Core element set as a package item: any
// number of elements under each of the 22 keys of dcElementKeys(). The OPF
// metadata section keeps a book's descriptive metadata in one; the e-book
// record fills one and reads one back.
//
// - Built empty: a root element "metadata" declaring "xmlns:dc".
// - Read from a node: the node's children that are Dublin Core elements,
//   recognised by local name (letter case ignored) under a Dublin Core
//   namespace (1.1, 1.0 or terms), under none, or under the namespace of the
//   node itself; whatever their prefix. Each is named by the standard
//   spelling of its key ("title", "rightsHolder"), whatever case the document
//   used; other children are passed over.
// - Elements are kept in list order: document order when read; assigning a
//   key through its setter removes that key's elements and appends the new
//   ones (new elements named by the key, sharing the given elements'
//   attribute lists) at the end.
// - Written as "dc:" and the standard spelling of each key, in list order,
//   into a node named "metadata" or declaring "xmlns:dc", else into a new
//   child made from the set's root element; "xmlns:dc" is declared on that
//   container when it lacks it. A refused element is left out, its error in
//   error(), and the next one is written.
// Getters give new lists of the set's own elements, empty when there are
// none. One thread at a time.

#include "ebook/metadata/ZNTXmlPackageItem.h"

class ZNTDCElementsSet : public ZNTMetadataLib::ZNTXmlPackageItem {
public:
    ZNTDCElementsSet();
    // flag: kept for callers; it has no effect.
    explicit ZNTDCElementsSet(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node, bool flag = true);

    // Whether node is a Dublin Core element as this set reads them.
    static bool isDublinCoreNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    qint64 valueCount(const QString& name) const;   // elements of that bare key ("title")
    bool hasValue(const QString& name) const;

    bool toXml(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) override;

    using List = ZNTMetadataLib::ZNTMetadataElementList;
    List contributor() const;          void setContributor(const List& elements);
    List coverage() const;             void setCoverage(const List& elements);
    List creator() const;              void setCreator(const List& elements);
    List date() const;                 void setDate(const List& elements);
    List description() const;          void setDescription(const List& elements);
    List format() const;               void setFormat(const List& elements);
    List identifier() const;           void setIdentifier(const List& elements);
    List language() const;             void setLanguage(const List& elements);
    List publisher() const;            void setPublisher(const List& elements);
    List relation() const;             void setRelation(const List& elements);
    List rights() const;               void setRights(const List& elements);
    List source() const;               void setSource(const List& elements);
    List subject() const;              void setSubject(const List& elements);
    List title() const;                void setTitle(const List& elements);
    List type() const;                 void setType(const List& elements);
    List rightsHolder() const;         void setRightsHolder(const List& elements);
    List provenance() const;           void setProvenance(const List& elements);
    List instructionalMethod() const;  void setInstructionalMethod(const List& elements);
    List audience() const;             void setAudience(const List& elements);
    List accrualPolicy() const;        void setAccrualPolicy(const List& elements);
    List accrualMethod() const;        void setAccrualMethod(const List& elements);
    List accrualPeriodicity() const;   void setAccrualPeriodicity(const List& elements);

protected:
    void p_initRootElement() override;              // "xmlns:dc" alone
    bool p_validItemNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) const override;
    void p_parseItem(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node) override;
    QStringList p_namespaces() const override;

private:
    List p_key(const char* key) const;
    void p_setKey(const char* key, const List& elements);
};
