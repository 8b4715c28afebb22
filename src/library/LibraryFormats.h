#pragma once
// LibraryFormats: the stored formats of books (the files or addresses a
// book is read from) with their location rows, over a library's
// connection.
//
//   LibraryFormats(*library).updateBookFormats(book);
//
// Runs on the thread of the library's connection. Each public write is one
// transaction: every row lands or none does, and on failure the records
// get back the ids they had. The window's library writes its formats
// through AppDatabase::updateBookFormats, which comes here.

#include "database/records/DBResourceFormat.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QList>

class LibraryFormats {
public:
    explicit LibraryFormats(AppDatabase& library) : mLibrary(library) {}

    // Writes the formats of a stored book, then its localised copies; false
    // for a book that is none or not stored, or when a write failed.
    bool updateBookFormats(const AppBookRef& book);
    // The formats of several books, each as updateBookFormats writes them,
    // in one transaction (one commit for all); answers, by position, whether
    // each book's formats were written. A book whose write failed is left
    // out and the others stay; when the commit fails none is written and
    // every record gets back the ids it had.
    QList<bool> updateBooksFormats(const QList<AppBookRef>& books);
    // Deletes the rows of the stored formats with their location rows; false
    // when one could not be deleted (then none is).
    bool removeBookFormats(const QList<DBResourceFormatRef>& formats);

    // Writes each format with its location, in list order, inside the
    // caller's frame: formats marked hiddenToDB are passed over, and so are
    // new ones named "???". A stored format's location row is rewritten (or
    // made, when it has none or its row is gone) and its own row updated; a
    // new one gets its location row, the book id when its resourceID is 0,
    // and its new id from the insert. Never deletes a format. True when
    // everything was written.
    bool p_updateFormats(qint64 bookId, const QList<DBResourceFormatRef>& formats);
    // Whether a format's file is where its location says: true without a
    // location, and for kinds that name no file (web addresses, embedded
    // data); for a library-relative location, whether the file exists in the
    // library folder (false without one); for other files, whether they exist.
    // Only a check: a format whose file is missing stays stored.
    bool pp_bookFormatCheck(const DBResourceFormatRef& format);

private:
    AppDatabase& mLibrary;
};
