#pragma once
// LibraryReviews: the stored reviews of books and collections, over a
// library's connection: each review row linked to its owner through
// "resource_reviews_link" (books, by "resourceID") or
// "resource_collection_link" (collections, by "collectionID").
//
//   LibraryReviews(*library).updateBookReviews(book, true);
//
// Runs on the thread of the library's connection. The public writes are
// one transaction each: every row lands or none does, and on failure the
// records get back the ids they had. The p_ steps run inside the caller's
// frame.

#include "database/records/DBObjectCore.h"
#include "database/records/DBReviews.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QList>
#include <QString>

class LibraryReviews {
public:
    explicit LibraryReviews(AppDatabase& library) : mLibrary(library) {}

    // Makes the stored reviews of a stored book match its review list: with
    // removeMissing, stored reviews the list no longer holds go first, with
    // their link rows; then each review is updated or inserted (a new one
    // gets its id at once) and linked once in "resource_reviews_link".
    // False for a book that is none or not stored, or when a write failed.
    bool updateBookReviews(const AppBookRef& book, bool removeMissing);
    // Deletes the given stored reviews of owner (a stored DBResource or
    // DBCollection) with their link rows; false for any other owner or when
    // a row could not be deleted (then none is).
    bool removeReviews(const QList<DBReviewsRef>& reviews, const DBObjectCoreRef& owner);

    // The stored reviews linked to one owner: through "resource_reviews_link"
    // (also for an empty linkTable) by "resourceID", or through
    // "resource_collection_link" by "collectionID". Any other table gives
    // an empty list, as does an owner without reviews.
    QList<DBReviewsRef> p_reviews(qint64 ownerID, const QString& linkTable);
    // The review writes of one owner, inside the caller's frame.
    bool p_updateReviews(qint64 ownerID, const QList<DBReviewsRef>& reviews, bool removeMissing,
                         const QString& linkTable);

private:
    AppDatabase& mLibrary;
};
