#pragma once
// BookFormSave: the save of the book form's edits to stored books, named by
// their ids, on the library's writer. The books go a slice at a time, so
// that no more than a slice of books is ever made at once and a save of a
// whole library can show its progress and be stopped:
//  1. Each slice is whole or not at all: its books are read afresh, the
//     edits applied, their rows (and the reviews added in the form, given
//     to the first book of the form) stored in one transaction with their
//     note, then their folder files written (storeBooksThenFiles). A slice
//     is never left with some books' rows stored and others not.
//  2. The slices run from the last books of the form to the first, the
//     order in which the books were always written (last first).
//  3. Stop is looked at before each slice: a stopped save ends with the
//     slices done so far stored and their files written, and every other
//     book as it was. A slice the library refuses ends the save the same
//     way (Refused; nothing of that slice stays), as does a save none of
//     whose books is in the library any more.
//  4. A book file that cannot be written (the disk refuses it) leaves that
//     book's rows stored and its old files whole, as a save of one book
//     does; the save goes on. The failures are reported once the save ends
//     (the first kReportedFailures as they were, then one line for the
//     rest), so that a failing disk under a save of thousands of books
//     raises a few alerts, not thousands.
// The outcome names the books saved; the caller tells the windows.
// Runs on the thread of db's connection (the library's writer), never on
// the interface thread; progress is called there too, after each slice.

#include "database/records/DBReviews.h"
#include "library/AppDatabaseRef.h"
#include "ui/forms/BookFormEdits.h"

#include <QList>
#include <atomic>
#include <functional>
#include <optional>

class BookFormSave {
public:
    // Books a slice holds: a commit every hundred books costs little beside
    // the books' own files, and a stop waits for no more than a hundred
    // books' files (about a second on a busy disk).
    static constexpr qsizetype kSlice = 100;
    // File failures reported one by one at the end of a save.
    static constexpr qsizetype kReportedFailures = 5;

    struct Request {
        QList<qint64> ids;                           // the stored books, in the form's order
        BookFormEdits edits;
        QList<DBReviewsRef> newReviews;              // reviews added in the form: the first book's
        qsizetype slice = kSlice;                    // books a slice holds (1 or more)
    };
    enum class End { Saved, Stopped, Refused };
    struct Outcome {
        End end = End::Saved;
        QList<qint64> savedIDs;                      // the books stored, slice by slice
        qsizetype total = 0;                         // the books asked for
        qsizetype fileFailures = 0;                  // failures of the saved books' files
        // Saved, stopped or refused: whether any book was stored.
        bool savedAny() const { return !savedIDs.isEmpty(); }
    };

    // Runs the save (see the rules above). stop, when given, is read before
    // each slice; progress gets the books stored so far after each slice.
    static Outcome run(AppDatabase& db, const Request& request, const std::atomic<bool>* stop = nullptr,
                       const std::function<void(qsizetype saved)>& progress = {});
};
