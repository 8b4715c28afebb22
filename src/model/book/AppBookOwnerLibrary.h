#pragma once
// AppBookOwnerLibrary: what a book asks of the library database that owns
// its record (the record's owner): the folder that holds the library's
// database file, against which the book's library-relative locations are
// resolved, the pictures it stores and its books in full. The library
// database implements it; a book whose record has another owner, or none,
// belongs to no library.
// Called on the thread that uses the book; must not fail (none for none).

#include "core/FolderItem.h"

#include <QImage>
#include <memory>

class AppBook;

class AppBookOwnerLibrary {
public:
    virtual ~AppBookOwnerLibrary() = default;
    virtual FolderItem rootFolder() const = 0;       // none when the library is not open
    // The stored picture of that id (a contributor's portrait); none when
    // there is none.
    virtual QImage imageByID(qint64 pictureID) const { Q_UNUSED(pictureID); return {}; }
    // The full book of the stored row with that id, loaded anew with what
    // hangs on it (a new object every call); none when there is no such
    // book or the library is not open.
    virtual std::shared_ptr<AppBook> bookByID(qint64 id) { Q_UNUSED(id); return nullptr; }
};
