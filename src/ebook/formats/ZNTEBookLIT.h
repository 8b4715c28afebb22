#pragma once
// ZNTEBookLIT: the record of LIT books ("lit"). Nothing on this system
// reads the format: a LIT book is recorded by name (NameOnlyRecord).

#include "ebook/formats/NameOnlyRecord.h"

namespace ZNTEBookLib {

class ZNTEBookLIT : public NameOnlyRecord {
public:
    ZNTEBookLIT() : NameOnlyRecord(QStringLiteral("lit"), {QStringLiteral("lit")}) {} // its format entry and type label

protected:
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookLIT>(*this); }
};

} // namespace ZNTEBookLib
