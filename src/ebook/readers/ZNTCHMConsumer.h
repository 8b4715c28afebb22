#pragma once
// ZNTCHMConsumer: the reader of compiled HTML help books ("chm"). Binding
// lists the book once and sorts the entries by the text after their last
// ".": "htm"/"html" pages, "jpg", "tif", "png", "bmp", "gif" pictures, and
// the sitemap ("hhc", the last one listed). The title and the home page come
// from the system files "/#WINDOWS" and "/#STRINGS"; when they give no
// title, from "/#SYSTEM". Each is read at most once per binding;
// tableOfContents() turns the sitemap into an NCX document.
//
// "/#WINDOWS", little-endian:
//   offset size  meaning
//        0    4  number of window entries (not used)
//        4    4  size of one entry; 0 or less ends the reading
//        8    n  the entries, one after another, to the end of the file
// In an entry (each a 4-byte offset into "/#STRINGS"; an entry shorter
// than 112 bytes, or naming a string outside the table, is passed over):
//        8  the window's type name: the entry named "main" is used
//       20  the title
//      104  the default page (the home page when the next is empty)
//      108  the home page
// "/#STRINGS": zero-terminated strings; a string that runs to the end of
// the table ends there. Strings are UTF-8 when they are valid UTF-8, else
// Windows-1252.
// "/#SYSTEM", little-endian:
//   offset size  meaning
//        0    4  version (not used)
//        4       records to the end of the file, each:
//                  2  code: 3 the title (text up to its first zero)
//                  2  length of the data
//                  n  the data
// A record whose length runs past the end of the file ends the reading.
//
// The sitemap is HTML: nested <ul> lists of <li> items, each an <object
// type="text/sitemap"> whose params Name (the label) and Local or URL (the
// page) describe it. The scanner reads tags only and passes over any tag it
// does not expect (</li>, comments, a DOCTYPE); a nested list with no item
// before it hangs under the current node; an item gets the first page its
// params name. Labels are percent-encoded bytes (the reader window decodes
// them); pages become "/" and the param's value.
//
// mimeType() is "application/vnd.ms-htmlhelp", bound or not. Each binding
// starts from nothing. One thread at a time.

#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/metadata/ZNTNCXPackage.h"

class ZNTCHMConsumer : public ZNTArchiveLib::ZNTBundledArchiveConsumer {
public:
    ZNTCHMConsumer() = default;

    virtual QStringList supportedFormats() const;            // "chm"
    virtual QString mimeType() const;
    virtual const QStringList& imagesPaths() const { return mmImagesPath; }
    virtual const QStringList& pagesPaths() const { return mmPagesPath; }
    // The sitemap as an NCX document whose docTitle is title, or the source's
    // file name when title is empty; none without a sitemap or a list in it.
    virtual std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> tableOfContents(const QString& title);
    virtual QString titleFromTables();
    virtual QString homePagePath();                          // "/..." or empty

    // The strings that start at each offset of data, in order; an offset
    // outside data gives nothing (the list is shorter).
    static QStringList pp_getStringsAtOffsets(const QByteArray& data, const QList<qint32>& offsets);
    // Text of a help book, which declares no character set: UTF-8 when the
    // bytes are valid UTF-8, else Windows-1252.
    static QString decodedText(const QByteArray& bytes);
    // The NCX document of a sitemap text; none when it holds no list.
    static std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> pp_parsehhc(const QByteArray& sitemap, const QString& title);

protected:
    void p_extractorChanged() override;

private:
    void pp_getGeneralInfo();

    QStringList mmImagesPath;
    QStringList mmPagesPath;
    QString mmTOCPath;
    std::optional<std::pair<QString, QString>> mmTitleAndURL;
    bool mmTitleAndUrlSearched = false;
};
