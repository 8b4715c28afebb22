#pragma once
// ZNTEBookComic: the record of comic archives ("cbz", "cbr", "cb7", "cbt",
// "cba", "lzh": every extension whose format entry is a comic archive).
// Its format is always the comic entry ("????"), whatever the archive.
//
// Pages: the entries whose last extension is jpg, jpeg, png, gif, bmp,
// webp, tif or tiff (letter case ignored), leaving out entries whose file
// name starts with "." and everything under "__MACOSX/", in natural order
// with letter case ignored ("2.jpg" before "10.jpg", "Ch2/1.jpg" before
// "ch10/1.jpg"). Page 1 is the cover; the other pages are read when asked
// for and kept in the base's bounded cache, so any size of archive is
// paged through in bounded memory.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookComic : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookComic"}; // its name in the format table
    static constexpr QLatin1String kFormatExtension{"????"};      // the comic entry's, stored as a book's format
    ZNTEBookComic();                 // empty: the comic entry and "Comic Book"

    virtual std::optional<QByteArray> page(qint64 number) { return image(number); }
    bool packaged() const override { return true; }

    // The page entries of a listing, in page order (see above).
    static QStringList pageEntries(const QStringList& entries);
    // Natural order, letter case ignored: runs of digits compare as numbers.
    static bool naturalLess(const QString& a, const QString& b);

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookComic>(*this); }
};

} // namespace ZNTEBookLib
