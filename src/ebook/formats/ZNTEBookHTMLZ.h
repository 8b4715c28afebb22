#pragma once
// ZNTEBookHTMLZ: the record of zipped HTML books ("htmlz"), read as the
// EPUB record reads its package, through ZNTHTMLZConsumer.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookHTMLZ : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookHTMLZ"}; // its name in the format table
    ZNTEBookHTMLZ();                 // empty: its format entry and type label

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookHTMLZ>(*this); }
};

} // namespace ZNTEBookLib
