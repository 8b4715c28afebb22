#pragma once
// The files of books just saved, in their folders of the library: what the
// book form and the reviews panel write once a book's rows are committed.
//  - metadata.opf rewritten from the book as read after the commit;
//  - reviews.plist rewritten, or removed when the book has no review left
//    (a later import of the folder would bring removed reviews back);
//  - cover.jpg only for a changed cover (cover given; a null picture: the
//    well emptied, the stored cover removed);
//  - a book without its folder gets one with all of them.
// Runs on the library's writer thread, never on the interface thread (it
// waits on the disk). A file that cannot be written is reported through the
// error-report service; the rows stay as committed.
//
// A save is one transaction, its files written only after it commits:
// storeBooksThenFiles notes the books (a rewrites note, LibraryPendingNotes)
// with their rows, so that a kill between the commit and the last file
// leaves the note; the next start (recoverSavedBooksFiles, from
// AppBookFiles::recoverInterruptedCopies) writes the files of the noted
// books that differ from what the library holds, and removes the temporary
// files of saves the kill stopped.

#include "library/AppDatabase.h"
#include "library/LibraryPendingNotes.h"
#include "model/book/AppBook.h"

#include <QImage>
#include <QList>
#include <functional>
#include <optional>

void writeSavedBooksFiles(const QList<AppBookRef>& books, const std::optional<QImage>& cover = std::nullopt);

// Runs writeRows, which stores books, in one transaction with their note,
// then writes their files (writeSavedBooksFiles) and drops the note. False
// when writeRows answers false or the commit fails: then no row and no file
// changed. On the thread of db's connection.
bool storeBooksThenFiles(AppDatabase& db, const QList<AppBookRef>& books, const std::function<bool()>& writeRows,
                         const std::optional<QImage>& cover = std::nullopt);

// Settles a rewrites note that a kill left: each noted book still in the
// library gets the files it would have had (only those that differ are
// written), and the temporary files of the saves in its folder go. False
// when the library could not be read (the note then stays).
bool recoverSavedBooksFiles(const AppDatabaseRef& library, const LibraryPendingNotes::Note& note);
