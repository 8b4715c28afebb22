#pragma once
// FormatTableRecord: the base of the records whose files are told by their
// extension alone, as the format table gives them to the record class. A
// new record holds the format entry of its key extension and the type
// "Electronic Book"; a source is accepted when the table gives its
// extension to the class, and the record then stores that extension's
// format entry. What a record reads from the file stays in its subclass.
// One thread at a time (the record's).

#include "ebook/record/ZNTEBook.h"

#include <QLatin1String>

namespace ZNTEBookLib {

class FormatTableRecord : public ZNTEBook {
protected:
    // recordClass: the class's name in the format table, whose rows say
    // which files it takes; keyExtension: the format entry of an empty record.
    FormatTableRecord(QLatin1String recordClass, const QString& keyExtension);

    bool p_isValidSource(const FolderItem& file) override;

private:
    QLatin1String mRecordClass;
};

} // namespace ZNTEBookLib
