#pragma once
// ZNTHTMLBookConsumer: the reader of an HTML book: one HTML file, or a
// folder of pages with their pictures and perhaps an OPF package. Binding
// lists the extractor's entries once: picture extensions go to
// imagesPaths(), "html"/"htm"/"xhtml" to pagesPaths(), and every "opf" entry
// is read (the last valid package stays). A single file lists nothing, so
// its reader knows only its MIME type.
//
// Each binding starts from nothing; without a source the MIME type is
// empty, else "text/html". acceptedExtensions() is also the list of files
// the extractor's HTML-folder route offers. One thread at a time.

#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/metadata/ZNTOPFPackage.h"

class ZNTHTMLBookConsumer : public ZNTArchiveLib::ZNTBundledArchiveConsumer {
public:
    ZNTHTMLBookConsumer() = default;

    virtual QStringList imagesPaths() const { return mmImages; }
    virtual QStringList pagesPaths() const { return mmPages; }
    virtual QString mimeType() const { return mmMimeType; }
    virtual std::shared_ptr<ZNTDCElementsSet> dcElements() const;
    virtual std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> metadata() const;

    // Lower-case extensions; each call gives a new list.
    static QStringList acceptedExtensions();       // the 16 kinds of file an HTML book holds
    static QStringList acceptedImageExtensions();  // its 8 picture kinds

protected:
    void p_extractorChanged() override;

private:
    void pp_defaultStatus();

    QStringList mmImages;
    QStringList mmPages;
    QString mmMimeType;
    std::shared_ptr<ZNTOPFLib::ZNTOPFPackage> mmPackageData;
};
