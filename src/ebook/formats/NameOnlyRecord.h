#pragma once
// NameOnlyRecord: the base of the records of formats nothing on this system
// reads (LIT, word-processor documents). Such a book is recorded by its type
// ("Electronic Book"), its file name as title, its location and its format
// entry; the file is not read. One thread at a time (the record's).

#include "ebook/record/ZNTEBook.h"

#include <QStringList>

namespace ZNTEBookLib {

class NameOnlyRecord : public ZNTEBook {
protected:
    // keyExtension: the format entry of an empty record; extensions: the
    // lower-case extensions whose files the record takes (letter case of
    // the file's name ignored).
    NameOnlyRecord(const QString& keyExtension, const QStringList& extensions);

    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;

private:
    QStringList mExtensions;
};

} // namespace ZNTEBookLib
