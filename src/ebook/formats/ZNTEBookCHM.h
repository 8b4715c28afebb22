#pragma once
// ZNTEBookCHM: the record of compiled HTML help books ("chm"), read through
// ZNTCHMConsumer on the record's own extractor: MIME type, the number of
// HTML pages, the picture entries in listing order, the title of the
// help file's system tables (when they give one) and picture 1 as cover
// unless the record has one already.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookCHM : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookCHM"}; // its name in the format table
    ZNTEBookCHM();                 // empty: its format entry and type label

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookCHM>(*this); }
};

} // namespace ZNTEBookLib
