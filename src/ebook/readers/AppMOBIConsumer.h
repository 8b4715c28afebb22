#pragma once
// AppMOBIConsumer: the reader of MOBI and PRC books ("mobi", "prc"). A
// binding unpacks the book (AppUnpackedBookConsumer) into the MOBI layout
// and reads what lies directly in the unpacked folder, in name order:
//   images/  every visible file that is a picture, kept under "images/<name>"
//   *.opf    the package (the last one decides; one that does not parse
//            leaves none); a bare "&" (one that starts no entity or
//            character reference) is read as "&amp;" first
//   *.ncx    the navigation document (the last one)
// Folders other than "images" are not entered. Page paths are the spine's
// hrefs resolved from the top of the unpacked folder (refused ones empty);
// the cover is the picture whose key equals the metadata's EmbeddedCover.
// mimeType() is "application/x-mobipocket-ebook" always. One thread at a time.

#include "ebook/readers/AppUnpackedBookConsumer.h"

class AppMOBIConsumer : public AppUnpackedBookConsumer {
public:
    AppMOBIConsumer() = default;

    virtual QStringList supportedFormats() const;            // "mobi", "prc"
    virtual QString mimeType() const;
    virtual QStringList pagesPaths() const;

    // text with every bare "&" written "&amp;".
    static QString escapedBareAmpersands(const QString& text);

protected:
    void p_extractorChanged() override;
    std::optional<QByteArray> p_lookupCover() override;
};
