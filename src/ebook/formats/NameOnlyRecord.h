#pragma once
// NameOnlyRecord: the base of the records of formats nothing on this system
// reads (LIT, word-processor documents). Such a book is recorded by its type
// ("Electronic Book"), its file name as title, its location and its format
// entry; the file is not read. One thread at a time (the record's).

#include "ebook/formats/FormatTableRecord.h"

namespace ZNTEBookLib {

class NameOnlyRecord : public FormatTableRecord {
protected:
    // keyExtension: the format entry of an empty record; recordClass: the
    // class's name in the format table, whose rows say which files it takes.
    NameOnlyRecord(const QString& keyExtension, QLatin1String recordClass);

    void p_parseMetaInfo() override;
};

} // namespace ZNTEBookLib
