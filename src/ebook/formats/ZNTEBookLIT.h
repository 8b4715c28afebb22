#pragma once
// ZNTEBookLIT: the record of LIT books ("lit"). Nothing on this system
// reads the format: a LIT book is recorded by name (NameOnlyRecord).

#include "ebook/formats/NameOnlyRecord.h"

namespace ZNTEBookLib {

class ZNTEBookLIT : public NameOnlyRecord {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookLIT"}; // its name in the format table
    ZNTEBookLIT() : NameOnlyRecord(QStringLiteral("lit"), kRecordClass) {} // its format entry and type label

protected:
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookLIT>(*this); }
};

} // namespace ZNTEBookLib
