#pragma once
// LibraryBookReads: the reads of whole books that a library window's jobs
// and look-ups make before they start: never on the event-loop thread.
//
// Each read runs on a worker of the window's AppLibraryReaders and answers
// on context's thread through its event loop; the answer is dropped when
// context has gone or wanted() says no (the window closed, or its readers
// changed). The readers wait for their running reads when they go, so
// context must outlive them (a child of the window does).
//
// A book no longer stored is left out; nothing here reports an error.

#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QList>
#include <functional>

class AppLibraryReaders;
class QObject;

class LibraryBookReads {
public:
    using StillWanted = std::function<bool()>;
    using BooksThen = std::function<void(const QList<AppBookRef>& books)>;
    using BooksForJob = std::function<void(const AppDatabaseRef& db, const QList<AppBookRef>& books)>;

    // The books of ids in full, in that order (ids without a book left out).
    static QList<AppBookRef> booksInOrder(AppDatabase& db, const QList<qint64>& ids);

    // books read in full, in their order (a book that is not stored goes as
    // it is); then runs guarded. Without readers nothing runs.
    static void readInFull(AppLibraryReaders* readers, QObject* context, const QList<AppBookRef>& books,
                           StillWanted wanted, BooksThen then);

    // Opens a new connection to the library of folder on a worker and reads
    // the books of ids in full on it; then gets that connection (none when
    // it did not open) and the books. Without readers then gets none at once.
    static void readForJob(AppLibraryReaders* readers, QObject* context, const FolderItem& folder,
                           const QList<qint64>& ids, StillWanted wanted, BooksForJob then);
};
