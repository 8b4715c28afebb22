#pragma once
// NameOnlyRecord: the base of the records of formats nothing on this system
// reads (LIT, word-processor documents). Such a book is recorded by its type
// ("Electronic Book"), its file name as title, its location and its format
// entry; the file is not read. One thread at a time (the record's).

#include "ebook/record/ZNTEBook.h"

#include <QLatin1String>

namespace ZNTEBookLib {

class NameOnlyRecord : public ZNTEBook {
protected:
    // keyExtension: the format entry of an empty record; recordClass: the
    // class's name in the format table, whose rows say which files it takes.
    NameOnlyRecord(const QString& keyExtension, QLatin1String recordClass);

    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;

private:
    QLatin1String mRecordClass;
};

} // namespace ZNTEBookLib
