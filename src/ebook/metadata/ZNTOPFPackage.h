#pragma once
// ZNTOPFPackage: the OPF package document: the package file of an EPUB book
// and the "metadata.opf" that the library keeps beside each book. Its items
// are the five sections, each stored under its section name: "metadata"
// (ZNTOPFMetadata), "manifest", "spine", "guide" and "tours".
//
// - New (argument-less constructor): root "package" with "version" 2.0.1,
//   "unique-identifier" BookId and "xmlns" the OPF namespace; an empty
//   metadata section, manifest, spine and guide; no tours.
// - Read (from a text or a file; see ZNTXmlPackage): exactly the sections the
//   document has, each recognised by local name under the OPF namespaces,
//   none, or the package's own; a later section of a name replaces an
//   earlier one. OPF 1.x metadata is read too (ZNTOPFMetadata).
// - Written in the OPF 2.0.1 form, sections in the order metadata, manifest,
//   spine, tours, guide.
// Section getters answer none when there is no such section or the package
// was never built or read; setters then do nothing. One thread at a time.

#include "ebook/metadata/ZNTOPFGuide.h"
#include "ebook/metadata/ZNTOPFManifest.h"
#include "ebook/metadata/ZNTOPFMetadata.h"
#include "ebook/metadata/ZNTOPFSpine.h"
#include "ebook/metadata/ZNTOPFTours.h"
#include "ebook/metadata/ZNTXmlPackage.h"

namespace ZNTOPFLib {

class ZNTOPFPackage : public ZNTMetadataLib::ZNTXmlPackage {
public:
    ZNTOPFPackage();
    explicit ZNTOPFPackage(const QString& data);
    explicit ZNTOPFPackage(const FolderItem& file);

    QString fileExtension() const override;        // "opf"
    QString rootID() const override;               // "package"

    QString packageIdentifier() const;             // the root's "unique-identifier"
    void setPackageIdentifier(const QString& value); // nothing on an invalid package

    std::shared_ptr<ZNTOPFMetadata> metaData() const;
    void setMetaData(const std::shared_ptr<ZNTOPFMetadata>& section);
    std::shared_ptr<ZNTOPFManifest> manifest() const;
    void setManifest(const std::shared_ptr<ZNTOPFManifest>& section);
    std::shared_ptr<ZNTOPFSpine> spine() const;
    void setSpine(const std::shared_ptr<ZNTOPFSpine>& section);
    std::shared_ptr<ZNTOPFGuide> guide() const;
    void setGuide(const std::shared_ptr<ZNTOPFGuide>& section);
    std::shared_ptr<ZNTOPFTours> tours() const;
    void setTours(const std::shared_ptr<ZNTOPFTours>& section);

protected:
    void p_init() override;
    void p_parseItems(const std::shared_ptr<ZNTMetadataLib::XmlNode>& root) override;
    QStringList p_itemOrder() const override;
};

} // namespace ZNTOPFLib
