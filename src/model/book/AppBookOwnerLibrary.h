#pragma once
// AppBookOwnerLibrary: what a book asks of the library database that owns
// its record (the record's owner): the folder that holds the library's
// database file, against which the book's library-relative locations are
// resolved, and the pictures it stores. The library database implements it; a book whose record has
// another owner, or none, belongs to no library.
// Called on the thread that uses the book; must not fail (none for none).

#include "core/FolderItem.h"

#include <QImage>

class AppBookOwnerLibrary {
public:
    virtual ~AppBookOwnerLibrary() = default;
    virtual FolderItem rootFolder() const = 0;       // none when the library is not open
    // The stored picture of that id (a contributor's portrait); none when
    // there is none.
    virtual QImage imageByID(qint64 pictureID) const { Q_UNUSED(pictureID); return {}; }
};
