#pragma once
// AppKindleConsumer: the reader of Kindle books ("azw3", "azw"). A binding
// unpacks the book (AppUnpackedBookConsumer) into the Kindle layout and
// reads its EPUB part, the folder "mobi8": the "mimetype" file,
// META-INF/container.xml (matched from its root element by local name),
// the first rendition's OPF package and the pictures its manifest names,
// kept under "<OPF folder>/<href>" (resolved). Without "mobi8" the book is
// given up: the folder goes and the reader is empty.
//
// Paths: hrefs are resolved against the OPF file's folder and must stay
// inside "mobi8" (PackageReading::resolvedPath); page paths are relative to
// the unpacked folder ("mobi8/OEBPS/part0000.xhtml"). The navigation
// document is read on first demand, the cover found as in the EPUB reader.
// epubConvertedFile() lies inside the unpacked folder: a caller that keeps
// it moves it out before the next binding or the reader's end.
// One thread at a time.

#include "ebook/readers/AppUnpackedBookConsumer.h"

class AppKindleConsumer : public AppUnpackedBookConsumer {
public:
    AppKindleConsumer() = default;

    virtual QStringList supportedFormats() const;            // "azw3", "azw"
    // The "mimetype" file as read; "application/octet-stream" when empty.
    virtual QString mimeType() const;
    virtual QStringList pagesPaths() const;
    virtual FolderItem epubConvertedFile() const;
    virtual QString defaultRenditionPath() const;
    std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> navigationPackage() override;
    virtual QString packageFileRootPath() const;             // "mobi8/" and the OPF's folder

protected:
    void p_extractorChanged() override;
    std::optional<QByteArray> p_lookupCover() override;

private:
    FolderItem pp_epubFolder() const;
    void pp_loadPackageFile();
    void pp_loadImages();
    FolderItem pp_packagePathToFolderitem(const QString& href) const;

    QString mMimeType;
    ZNTMetadataLib::ZNTXmlPackageItemRef mRootFiles;
    QString mPackageDataRoot; // the OPF file's folder inside "mobi8", "/"-terminated or empty
};
