#pragma once
// BookFormSave: the save of the book form's edits to stored books, named by
// their ids, on the library's writer: one save of many books
// (ManyBooksSave, services), all or none:
//  1. Every book's rows, and the reviews added in the form (the form's
//     first book's), are stored in one transaction with the note of their
//     files, the books read and edited a slice at a time so that no more
//     than a slice of them is made at once. The books are written from the
//     last of the form to the first, the order in which they always were.
//  2. Stop, looked at before each slice and before the commit, leaves every
//     book as it was; so does a save the library refuses, which says why in
//     words (refusal), and one none of whose books is in the library any
//     more.
//  3. Once committed, the books' folder files are written, a slice at a
//     time; a stop then leaves the rest noted, and a file the disk refuses
//     leaves its book noted, its old files whole: their files are written
//     by the next save or start. The books whose files could not be
//     written are told in one report, with why.
// The outcome names the books saved; the caller tells the windows.
// Runs on the thread of db's connection (the library's writer), never on
// the interface thread; progress is called there too, after each slice.

#include "database/records/DBReviews.h"
#include "library/AppDatabaseRef.h"
#include "services/SavedBookFiles.h"
#include "ui/forms/BookFormEdits.h"

#include <QList>
#include <atomic>
#include <functional>
#include <optional>

class BookFormSave {
public:
    // Books a slice holds: as many as the library reads at once.
    static constexpr qsizetype kSlice = AppDatabase::kBooksPerRead;

    struct Request {
        QList<qint64> ids;                           // the stored books, in the form's order
        BookFormEdits edits;
        QList<DBReviewsRef> newReviews;              // reviews added in the form: the first book's
        qsizetype slice = kSlice;                    // books a slice holds (1 or more)
    };
    using End = ManyBooksSave::End;
    using Stage = ManyBooksSave::Stage;
    using Outcome = ManyBooksSave::Outcome;

    // Runs the save (see the rules above). stop, when given, is read before
    // each slice; progress gets the stage and the books done in it after
    // each slice.
    static Outcome run(AppDatabase& db, const Request& request, const std::atomic<bool>* stop = nullptr,
                       const std::function<void(Stage stage, qsizetype done)>& progress = {});
};
