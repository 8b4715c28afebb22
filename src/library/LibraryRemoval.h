#pragma once
// LibraryRemoval: removing books from a library, and the clean-up steps
// every removal shares (books, collections, contributors, reviews): rows
// deleted by their column values, link rows, history rows, and the
// annotations and reviews nothing uses any more.
//
//   LibraryRemoval(*library).removeBooks(chosen);
//
// Runs on the thread of the library's connection. removeBooks is one
// transaction per book: all of its rows go, or none does and the call
// answers false. The p_/pp_ steps run inside the caller's transaction and
// answer false as soon as a write fails; the caller undoes the whole.

#include "core/Pair.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBResource.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QList>
#include <QString>

class LibraryRemoval {
public:
    explicit LibraryRemoval(AppDatabase& library) : mLibrary(library) {}

    // Removes the book's resource row with its cover picture, its formats
    // with their locations, its history row and its link rows to
    // contributors, collections, annotations and reviews; then the
    // annotations and reviews that nothing else uses any more. Contributors,
    // collections and other books stay. Its record's id becomes 0. False for
    // none, a book that is not stored, or when a row could not be deleted.
    bool removeBooks(const AppBookRef& book);
    // The valid books of the list (which is not changed), as above, last
    // first, each in its own transaction; answers those removed.
    QList<AppBookRef> removeBooks(const QList<AppBookRef>& books);

    // --- Steps inside the caller's transaction
    // The rows that hung on a book whose resource row went; sets its id to 0.
    bool p_cleanupForBookDeletion(const DBResourceRef& record);
    // The distinct review ids of the rows of linkTable that match owner.
    QList<qint64> pp_linkedReviewIDs(const QString& linkTable, const Pair& owner);
    // Deletes the annotations (reviews) that no link row, and no
    // contributor's description, uses any more.
    bool pp_removeUnusedAnnotations(const QList<DBAnnotationsRef>& annotations);
    bool pp_removeUnusedReviews(const QList<qint64>& reviewIDs);
    // Deletes the history row "table|id".
    bool pp_removeHistory(const QString& table, qint64 id);

private:
    AppDatabase& mLibrary;
};
