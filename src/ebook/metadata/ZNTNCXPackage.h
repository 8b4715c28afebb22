#pragma once
// ZNTNCXPackage: the NCX navigation control file (version "2005-1" of
// ANSI/NISO Z39.86-2005), the table of contents of EPUB, MOBI, Kindle and
// CHM books. Its items: "head" (a generic item: the "meta" elements),
// "docTitle" and "docAuthor" (descriptors), "navMap", "pageList", "navList".
//
// - New (argument-less constructor): root "ncx" with "version" 2005-1 and
//   "xmlns" the NCX namespace; an empty head, navMap, navList and pageList;
//   no docTitle, no docAuthor.
// - Read (from a text or a file; see ZNTXmlPackage): exactly what the file
//   holds. Children of the root are recognised by local name (letter case
//   ignored) under the NCX namespace, none, or the root's own, so a
//   prefixed NCX ("ncx:navMap") reads like a plain one. Every docAuthor is
//   kept, in document order; of the other items a later one replaces an
//   earlier one.
// - Written in the order of the standard: head, docTitle, docAuthor(s),
//   navMap, pageList, navList.
// Getters answer none when the item is absent or the document was never
// built or read; setters then do nothing. One thread at a time.

#include "ebook/metadata/ZNTNCXNavList.h"
#include "ebook/metadata/ZNTNCXNavMap.h"
#include "ebook/metadata/ZNTNCXPageList.h"
#include "ebook/metadata/ZNTXmlPackage.h"

namespace ZNTNCXLib {

class ZNTNCXPackage : public ZNTMetadataLib::ZNTXmlPackage {
public:
    ZNTNCXPackage();
    explicit ZNTNCXPackage(const QString& data);
    explicit ZNTNCXPackage(const FolderItem& file);

    QString fileExtension() const override;       // "ncx"
    QString rootID() const override;              // "ncx"

    // One element per child element of a "navLabel" node, named by local
    // name; an empty list for any other node.
    static ZNTMetadataLib::ZNTMetadataElementList elementsForNavLabelNode(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    std::shared_ptr<ZNTNCXNavMap> navMap() const;
    void setNavMap(const std::shared_ptr<ZNTNCXNavMap>& map);
    std::shared_ptr<ZNTNCXNavList> navList() const;
    void setNavList(const std::shared_ptr<ZNTNCXNavList>& list);
    std::shared_ptr<ZNTNCXPageList> pageList() const;
    void setPageList(const std::shared_ptr<ZNTNCXPageList>& list);
    // The setters of these three store only an item of their own name
    // (rootID), or none; another item is ignored.
    ZNTNCXDescriptorItemRef docTitle() const;
    void setDocTitle(const ZNTNCXDescriptorItemRef& item);
    ZNTNCXDescriptorItemRef docAuthor() const;     // the first author
    ZNTNCXDescriptorList docAuthors() const;       // every author, in order
    void setDocAuthor(const ZNTNCXDescriptorItemRef& item); // replaces them all
    ZNTMetadataLib::ZNTXmlPackageItemRef head() const;
    void setHead(const ZNTMetadataLib::ZNTXmlPackageItemRef& item);

protected:
    void p_init() override;
    void p_parseItems(const std::shared_ptr<ZNTMetadataLib::XmlNode>& root) override;
    QStringList p_itemOrder() const override;

private:
    void p_setNamedItem(const QString& key, const ZNTMetadataLib::ZNTXmlPackageItemRef& item);
};

} // namespace ZNTNCXLib
