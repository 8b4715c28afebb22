#pragma once
// AppEBookKindle: the record of Kindle books ("azw3", "azw"), read from
// the book's EPUB part through AppKindleConsumer: Dublin Core, cover, every
// picture (kept, encoded) and then the series, index, notes and keywords.
// An image slot that holds nothing answers none.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class AppEBookKindle : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"AppEBookKindle"}; // its name in the format table
    AppEBookKindle();                 // empty: its format entry and type label

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<AppEBookKindle>(*this); }
    std::optional<QByteArray> p_getImage(qint64 index) override;
};

} // namespace ZNTEBookLib
