#pragma once
// ZNTHTMLZConsumer: the reader of HTMLZ archives ("htmlz"): HTML pages,
// their pictures and an OPF package document in one zip. Binding lists the
// archive once and sorts the names: "htm"/"html" pages, "jpg", "jpeg",
// "tif", "tiff", "png", "bmp" pictures, and "opf" package documents (the
// last valid one is the package; its folder is the root of its hrefs). A
// picture named "...cover.<ext>" is read at once and is the cover when its
// bytes are a picture; otherwise cover() looks into the package
// (PackageReading::packageCover) once.
//
// Each binding starts from empty lists and no package. A missing entry or
// section gives the empty answer of the query that needed it.
// mimeType() is "application/xhtml+zip", bound or not. One thread at a time.

#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/metadata/ZNTOPFPackage.h"

class ZNTHTMLZConsumer : public ZNTArchiveLib::ZNTBundledArchiveConsumer {
public:
    ZNTHTMLZConsumer() = default;

    virtual QStringList supportedFormats() const;             // "htmlz"
    virtual std::shared_ptr<ZNTDCElementsSet> dcElements() const;
    virtual QString mimeType() const;
    virtual std::optional<QByteArray> cover();                // picture bytes, or none
    virtual std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> metadata() const;
    virtual const QStringList& imagesPaths() const { return mmImagesPath; }
    virtual const QStringList& pagesPaths() const { return mmPagesPath; }
    virtual QString packageFileRootPath() const { return mmPackageFilePathRoot; }

protected:
    void p_extractorChanged() override;

private:
    std::optional<QByteArray> pp_lookupCover();

    QString mmPackageFilePath;
    std::shared_ptr<ZNTOPFLib::ZNTOPFPackage> mmPackageData;
    QString mmPackageFilePathRoot;
    std::optional<QByteArray> mmCover;
    bool mmCoverSearched = false;
    QStringList mmImagesPath;
    QStringList mmPagesPath;
};
