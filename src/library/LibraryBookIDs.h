#pragma once
// LibraryBookIDs: ids of books not stored yet, reserved ahead of their rows.
// A book's folder and file names carry its id (AppBookFiles), so a writer
// that knows the ids of a batch before it stores the batch's rows can make
// the batch's folders and copies while the batch before it commits.
//
// A reservation belongs to this process: it is held in memory, by the
// canonical folder of the library, until its holder releases it. Nothing of
// it reaches the library's file, which SQLite tools and other copies of the
// program read and write as they always did. The rules:
//  1. A reservation takes ids above the library's highest stored id (as its
//     caller read it from the file just before) and above every id this
//     process reserved or handed out for that library while a reservation
//     was live: two reservations never share an id.
//  2. While a library has live reservations, a new book's row of this
//     process takes its id from idAboveReservations (AppDatabase does so for
//     every book it adds), never one of them.
//  3. A writer that stores reserved ids checks, inside its write transaction,
//     that no row holds one of them (isTaken): another process may have
//     stored a book meanwhile. Such a reservation is void; its books get ids
//     anew before any row of theirs is written.
//  4. An id reserved and never stored (a stop, a failed book) stays unused by
//     this process: a gap in the ids, which nothing reads as a book.
//
// Threads: any; a lock guards the reservations. isTaken, highestStored and
// idAboveReservations run on the library's connection, on its thread.
// Failures: a library without a folder reserves nothing (an empty range);
// a statement that fails counts as taken (isTaken) or as no row (0).

#include <QString>
#include <QtGlobal>

class AppDatabase;

class LibraryBookIDs {
public:
    struct Range {
        qint64 first = 0;                            // 0: none
        qint64 count = 0;
        qint64 last() const { return first + count - 1; }
        bool isEmpty() const { return count <= 0 || first <= 0; }
    };

    // count ids for library (its canonical folder) above storedMax and every
    // id of this process's reservations for it (rule 1).
    static Range reserve(const QString& library, qint64 storedMax, qint64 count);
    // The reservation ends: its ids are stored, or never will be.
    static void release(const QString& library, const Range& range);

    // The id for a new book's row of library (rule 2), handed out at once:
    // 0 (SQLite's choice) while the library has no live reservation.
    static qint64 idAboveReservations(AppDatabase& library);
    // Whether a book's row of library holds an id of range (rule 3).
    static bool isTaken(AppDatabase& library, const Range& range);
    // The highest id of library's books' rows; 0 for none.
    static qint64 highestStored(AppDatabase& library);
};
