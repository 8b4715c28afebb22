#pragma once
// ZNTEBookLIT: the record of LIT books ("lit"). Nothing on this system
// reads the format, so a LIT book is recorded by its type, its file name as
// title, its location and its format entry; the file is not read.

#include "ebook/record/ZNTEBook.h"

namespace ZNTEBookLib {

class ZNTEBookLIT : public ZNTEBook {
public:
    ZNTEBookLIT();                 // empty: its format entry and type label

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookLIT>(*this); }
};

} // namespace ZNTEBookLib
