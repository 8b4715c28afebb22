#pragma once
// AppEBookMOBI: the record of Mobipocket books ("mobi", "prc"). The
// reader unpacks the book for the parse alone, so every picture is kept
// (encoded) in the record; the package's series, notes and keywords are not
// read. An image slot that holds nothing answers none: there is nothing to
// read it again from.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class AppEBookMOBI : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"AppEBookMOBI"}; // its name in the format table
    AppEBookMOBI();                 // empty: its format entry and type label

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<AppEBookMOBI>(*this); }
    std::optional<QByteArray> p_getImage(qint64 index) override;
};

} // namespace ZNTEBookLib
