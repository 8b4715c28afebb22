#pragma once
// AppEBookDOC: the record of word-processor documents ("doc", "docx"). No
// reader here reads them (the text converter turns them into other
// formats): such a book is recorded by name (NameOnlyRecord), so that an
// import takes it as an e-book of its own format.

#include "ebook/formats/NameOnlyRecord.h"

namespace ZNTEBookLib {

class AppEBookDOC : public NameOnlyRecord {
public:
    static constexpr QLatin1String kRecordClass{"AppEBookDOC"}; // its name in the format table
    // Its format entry ("docx") and type label.
    AppEBookDOC() : NameOnlyRecord(QStringLiteral("docx"), kRecordClass) {}

protected:
    ZNTObjectRef p_clone() const override { return std::make_shared<AppEBookDOC>(*this); }
};

} // namespace ZNTEBookLib
