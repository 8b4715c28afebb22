#pragma once
// ZNTEPUBConsumer: the reader of EPUB packages ("epub", "ibooks") over the
// extractor of its base. Binding (a new extractor or source) reads the
// "mimetype" entry and META-INF/container.xml and loads the first
// rendition's OPF package; the queries answer from that package, and the
// cover and the navigation document are looked up on first demand and kept.
//
// States (each binding starts from "without source"):
//   without source  nothing read; every query gives its empty answer
//   rejected        no "mimetype", one without "application/epub+zip", or
//                   an empty container: empty MIME type, nothing loaded
//   framed          accepted; no valid package loaded (no rootfiles, a
//                   missing, empty or invalid package document)
//   loaded          mPackageData set; the queries answer from it
// A missing entry or section is never an error here: the query that needed
// it gives its empty answer. A container that is not XML leaves the
// parser's number in error().
//
// Paths: the package document's folder joined to each href, resolved and
// confined as PackageReading::resolvedPath says; an href that would leave
// the package gives nothing (no page, no picture, no cover).
// One thread at a time.

#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/metadata/ZNTNCXPackage.h"
#include "ebook/metadata/ZNTOPFPackage.h"

class ZNTEPUBConsumer : public ZNTArchiveLib::ZNTBundledArchiveConsumer {
public:
    ZNTEPUBConsumer() = default;

    void defaultStatus() override;

    virtual QStringList supportedFormats() const;              // "epub", "ibooks"
    virtual QString defaultRenditionPath() const;
    virtual QStringList listOfRenditionsPath() const;
    // Loads the package document at path (the default rendition when empty);
    // true at once when that document is the one loaded.
    virtual bool loadPackageFile(const QString& path);
    virtual std::shared_ptr<ZNTDCElementsSet> dcElements() const;
    virtual std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> metadata() const;
    virtual QStringList imagesPaths() const;
    // The cover picture's bytes (encoded as in the package), or none.
    virtual std::optional<QByteArray> cover();
    virtual QStringList pagesPaths() const;
    virtual QString mimeType() const { return mMimeType; }
    virtual std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> navigationPackage();
    virtual QString packageFileRootPath() const { return mPackageFilePathRoot; }

protected:
    void p_extractorChanged() override;
    std::optional<QByteArray> p_lookupCover();

private:
    // The entry an href of the loaded package names, or empty when refused.
    QString p_packagePath(const QString& href) const;

    QString mMimeType;
    ZNTMetadataLib::ZNTXmlPackageItemRef mRootFiles;
    std::shared_ptr<ZNTOPFLib::ZNTOPFPackage> mPackageData;
    std::optional<QByteArray> mCover;
    bool mCoverSearched = false;
    QString mPackageFilePath;
    QString mPackageFilePathRoot;
    std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> mmPackageNavigation;
};
