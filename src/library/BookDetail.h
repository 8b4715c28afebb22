#pragma once
// BookDetail: how much a read of the library builds of each book, collection
// or contributor it answers, as named flags rather than a row of Booleans:
//
//   library.listOfBooks(BookDetail::Basic | BookDetail::Cover);   // shelf with covers
//   LibraryBookLists(library).listOfBooksForCategories(genre, BookDetail::Full); // full books, no covers
//   LibraryContributors(library).listOfContributors(role, filter, BookDetail::Picture);
//
// A value type; any thread.

#include <QFlags>

enum class BookDetail : unsigned {
    // Every row that hangs on a book: history, authors, publisher, formats
    // with their locations, first collection and number, reviews and
    // annotations. The absence of Basic; a read that builds no books
    // (collections, contributors) has only the one form.
    Full = 0x0,
    // The book's own "resource" row alone (what lists and shelves show); the
    // rest is read on demand through the book's owner library.
    Basic = 0x1,
    // The stored picture as well: a book's or a collection's cover, a
    // contributor's portrait. Without it the picture is read on first use
    // through the owner library.
    Cover = 0x2,
    Picture = Cover,                                 // the same bit, as contributors and collections read it
};
Q_DECLARE_FLAGS(BookDetails, BookDetail)
Q_DECLARE_OPERATORS_FOR_FLAGS(BookDetails)
