#pragma once
// ZNTEBookDejaVu: the record of DjVu documents ("djvu", "djv"). The book
// extractor lists one entry per page, in page order, and renders an entry
// as a picture; page 1 is the cover, the other pages are rendered when
// asked for and kept in the base's bounded cache. A page wanted at the size
// it is shown (imageFitted) is rendered at that size, and not cached; so is
// the cover, page 1 fitted into 1,000 x 1,000 (JPEG). No metadata is read.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookDejaVu : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookDejaVu"}; // its name in the format table
    ZNTEBookDejaVu();                 // empty: its format entry and type label

    virtual std::optional<QByteArray> page(qint64 number) { return image(number); }
    std::optional<QByteArray> imageFitted(qint64 index, const QSize& box) override;

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookDejaVu>(*this); }
};

} // namespace ZNTEBookLib
