#pragma once
// LibraryDuplicateCheck: the stored books a book about to be imported may
// be: titles containing its title whose words match more than 60% in
// nearly the same places, sharing an author when the book has any.
//
//   const QList<AppBookRef> like = LibraryDuplicateCheck(*library).possibleDuplicates(found);
//
// Runs on the thread of the library's connection (the import job asks on a
// reader connection of its own). A library that is not open, or no book,
// gives no duplicates.

#include "ebook/record/ZNTEBook.h"

#include <QList>
#include <memory>

class AppBook;
class AppDatabase;

class LibraryDuplicateCheck {
public:
    explicit LibraryDuplicateCheck(AppDatabase& library) : mLibrary(library) {}

    // The duplicates in the full form, in id order.
    QList<std::shared_ptr<AppBook>> possibleDuplicates(const ZNTEBookLib::ZNTEBookRef& book);

private:
    AppDatabase& mLibrary;
};
