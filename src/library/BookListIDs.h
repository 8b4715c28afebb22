#pragma once
// BookListIDs: the id by which a list reads a book's row fields from its
// library. A basic book (its row alone was read) that is stored answers its
// stored id; any other book (a full one, a new one) answers 0 and shows
// its own records. Neither changes while the book lives: a book is basic
// or not from its making, and a basic book keeps the id of the row it was
// read from.
//
//   outcome.libraryIDs = BookListIDs::of(outcome.books);   // where the books were made
//
// A list of many books is read where they were made (the worker that read
// them, before they are handed over): each book's row is looked at once
// there, never on the interface thread. The books are only read; the
// thread that holds them calls it (a book is used by one thread at a time).

#include "model/book/AppBook.h"

#include <vector>

namespace BookListIDs {

qint64 of(const AppBook& book);
// One id per book, in the list's order (0 for a missing book). A long list
// is read in parts at once.
std::vector<qint64> of(const QList<AppBookRef>& books);

} // namespace BookListIDs
