#pragma once
// BookListAccess: the one place where the browsing views read a book. Lists
// hold many basic books (the library's list queries deliver them with their
// row only); a view reads what it shows through here, so the model's light
// accessors serve every view at once.
//
// identity() reads the stored ids; fields() what a list row shows of a book
// that is not in a library (a full book or a new one), from its records.
// Event-loop thread (a book is used by one thread at a time).

#include "core/gui/ZNTViewableItem.h"
#include "library/AppLibraryReaders.h"
#include "model/book/AppBook.h"

namespace BookListAccess {

struct Identity {
    qint64 id = 0;                                   // 0: not stored
    qint64 pictureID = 0;
};

Identity identity(const AppBook& book);
// Whether the row fields of the book are read from its library (a stored
// book that holds its basic information only) rather than from the book.
bool readsFromLibrary(const AppBook& book);
BookListFields fields(AppBook& book);
// The books among a view's items, in their order (other items are left out).
QList<AppBookRef> books(const QList<ZNTViewableItemRef>& items);

} // namespace BookListAccess
