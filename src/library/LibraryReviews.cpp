// LibraryReviews: the reviews of books and collections.
#include "library/LibraryLinkRows.h"
#include "library/LibraryReviews.h"

#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "library/SchemaNames.h"

#include <algorithm>

using namespace ZNTDatabaseLib;

namespace {


// Loads, saves and deletes the reviews tied to one owner, a book or a collection, through a link
// table that names the owner in a column of its own. The public calls check the owner first and
// then do their writes in one frame on the library's connection. Saving starts by reading what is
// stored, so that it can tell which reviews to drop, which to rewrite and which to leave alone.
// Table names are matched without regard to letter case, and any name but the collection one
// selects the book column.
QString ownerColumnOf(const QString& linkTable)
{
    return linkTable.compare(SchemaNames::kBookCollectionLinks, Qt::CaseInsensitive) == 0 ? QStringLiteral("collectionID")
                                                                          : QStringLiteral("resourceID");
}

// The written columns hold the same values, exactly (letter case counts).
bool sameReviewColumns(const DBReviews& stored, const DBReviews& review)
{
    // Null and empty text count as different, so a field going from one to the other is written.
    // Otherwise the texts are compared: a number 5 equals the text "5".
    for (const QLatin1String column : {DBReviews::kColumnContent, DBReviews::kColumnPubDate, DBReviews::kColumnSource}) {
        const QVariant a = stored.valueForKey(column);
        const QVariant b = review.valueForKey(column);
        if (a.isNull() != b.isNull() || a.toString() != b.toString())
            return false;
    }
    return true;
}

} // namespace

QList<DBReviewsRef> LibraryReviews::p_reviews(qint64 ownerID, const QString& linkTable)
{
    QList<DBReviewsRef> reviews;
    const QString table = linkTable.isEmpty() ? SchemaNames::kBookReviewLinks : linkTable;
    // Only the two tables that link reviews; the name is ours, not a value.
    const QString links = table.compare(SchemaNames::kBookCollectionLinks, Qt::CaseInsensitive) == 0 ? SchemaNames::kBookCollectionLinks
        : table.compare(SchemaNames::kBookReviewLinks, Qt::CaseInsensitive) == 0                   ? SchemaNames::kBookReviewLinks
                                                                                      : QString();
    if (!mLibrary.isValid() || links.isEmpty())
        return reviews;
    // SQLite ignores letter case in aliases, so k and K are the same table. A review linked twice
    // to the owner would come back twice, and without ORDER BY the order is not promised.
    const QString sql = QStringLiteral("SELECT k.* from reviews K,%1 L WHERE k.id=l.reviewID AND l.%2=?")
                            .arg(links, ownerColumnOf(links));
    for (const ZNTDBStorableRef& row : mLibrary.connection().fetch(sql, {ownerID}))
        reviews.append(std::make_shared<DBReviews>(row->data()));
    return reviews;
}

// With reviews 4 and 7 stored and a list of an edited 7 and a new one, removeMissing deletes 4 and
// its link, updates 7, and inserts and links the new one. Without removeMissing, 4 stays.
bool LibraryReviews::p_updateReviews(qint64 ownerID, const QList<DBReviewsRef>& reviews, bool removeMissing,
                                  const QString& linkTable)
{
    const QString ownerColumn = ownerColumnOf(linkTable);
    const QList<DBReviewsRef> storedReviews = p_reviews(ownerID, linkTable);
    if (removeMissing) {
        for (const DBReviewsRef& stored : storedReviews) {
            const bool held = std::any_of(reviews.cbegin(), reviews.cend(), [&stored](const DBReviewsRef& review) {
                return review && review->id() == stored->id();
            });
            if (held)
                continue;
            if (!mLibrary.remove(stored)
                || !LibraryLinkRows(mLibrary).p_linkEntryRemove(linkTable, {Pair(ownerColumn, ownerID), Pair(SchemaNames::kReviewID, stored->id())}))
                return false;
        }
    }
    for (const DBReviewsRef& review : reviews) {
        if (!review)
            continue;
        if (review->exists()) {
            // A review the owner holds unchanged is not written again.
            const auto same = std::find_if(storedReviews.cbegin(), storedReviews.cend(), [&review](const DBReviewsRef& stored) {
                return stored->id() == review->id() && sameReviewColumns(*stored, *review);
            });
            // A stored review that this owner does not hold yet is not in storedReviews, so it is
            // updated here and linked below.
            if (same == storedReviews.cend() && !mLibrary.update(review))
                return false;
        } else {
            if (!mLibrary.insert(review))
                return false;
            // Has to be read before the link row is added: the link needs this id, and a further
            // insert would change the connection's last row id.
            review->setId(mLibrary.connection().lastInsertRowID());
        }
        const QList<Pair> link{Pair(ownerColumn, ownerID), Pair(SchemaNames::kReviewID, review->id())};
        if (!LibraryLinkRows(mLibrary).p_linkEntryExists(linkTable, link) && !LibraryLinkRows(mLibrary).p_linkEntryAdd(linkTable, link))
            return false;
    }
    return true;
}

bool LibraryReviews::updateBookReviews(const AppBookRef& book, bool removeMissing)
{
    if (!mLibrary.isValid() || !book || !book->existsInDB())
        return false;
    // Taken before the frame, because inserts set ids at once. After a rollback such an id would
    // make the next save try an update instead of an insert.
    LibraryConnection::IdSnapshot ids;
    for (const DBReviewsRef& review : book->availableReviews())
        ids.keep(review, {DBObjectCore::kColumnId});
    return mLibrary.connection().inOneFrame(
        [&] {
            return p_updateReviews(book->resource()->id(), book->availableReviews(), removeMissing,
                                   SchemaNames::kBookReviewLinks);
        },
        [ids] { ids.restore(); });                   // no id of a row that is not there
}

bool LibraryReviews::removeReviews(const QList<DBReviewsRef>& reviews, const DBObjectCoreRef& owner)
{
    if (!mLibrary.isValid() || !owner || !owner->exists())
        return false;
    if (!std::dynamic_pointer_cast<DBResource>(owner) && !std::dynamic_pointer_cast<DBCollection>(owner))
        return false;
    return mLibrary.connection().inOneFrame([&] {
        // Empty entries and reviews not stored count as done, so an empty list answers true. The
        // first failed delete ends the walk and fails the frame.
        return std::all_of(reviews.cbegin(), reviews.cend(), [&](const DBReviewsRef& review) {
            return !review || !review->exists() || (mLibrary.remove(review) && LibraryLinkRows(mLibrary).p_removeLinkForObj(review, owner));
        });
    });
}

