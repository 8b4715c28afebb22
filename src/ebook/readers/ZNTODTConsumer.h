#pragma once
// ZNTODTConsumer: the reader of OpenDocument text packages ("odt") over the
// extractor of its base. Binding reads "mimetype", the manifest
// META-INF/manifest.xml and every meta.xml entry the manifest names (the
// last one with an office:meta element decides the metadata); the path
// lists come from the manifest at each call; the cover (the first
// thumbnail, else the first picture) is looked up once and kept.
//
// States: without source, rejected (no "mimetype", one that is not an
// OpenDocument text, or an empty manifest: empty MIME type, nothing loaded),
// bound. Each binding starts from nothing. Elements and attributes are
// matched by local name under any prefix, from the root element, so a
// manifest led by a comment still loads. A manifest or meta.xml that is not
// XML leaves the parser's number in error(). Manifest paths are resolved
// and confined to the package (PackageReading::resolvedPath).
// One thread at a time.

#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/metadata/ZNTDCElementsSet.h"

class ZNTODTConsumer : public ZNTArchiveLib::ZNTBundledArchiveConsumer {
public:
    ZNTODTConsumer() = default;

    virtual QStringList supportedFormats() const;             // "odt"
    virtual QString mimeType() const { return mMimeType; }
    virtual QStringList pagesPaths() const;                   // the content entry, at most one
    virtual QStringList imagesPaths() const;
    virtual QStringList thumbnailsPaths() const;
    virtual std::shared_ptr<ZNTDCElementsSet> dcElements() const { return mDCElements; }
    virtual std::optional<QByteArray> cover();                // picture bytes, or none
    virtual ZNTMetadataLib::ZNTXmlPackageItemRef metadata() const { return mMetaData; }

protected:
    void p_extractorChanged() override;

private:
    void p_loadPackageFile();
    void p_loadMetadata(const QString& path);
    std::optional<QByteArray> p_lookupCover();
    // (media type, resolved path) of each manifest entry whose path stays inside.
    QList<std::pair<QString, QString>> p_entries() const;

    QString mMimeType;
    ZNTMetadataLib::ZNTXmlPackageItemRef mRootFiles;
    QString mPackageFilePathRoot;
    std::shared_ptr<ZNTDCElementsSet> mDCElements;
    ZNTMetadataLib::ZNTXmlPackageItemRef mMetaData;
    std::optional<QByteArray> mCover;
    bool mCoverSearched = false;
};
