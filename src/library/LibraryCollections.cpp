// LibraryCollections: collection queries, records and memberships.
#include "library/LibraryAnnotations.h"
#include "library/LibraryCollections.h"
#include "library/AppDatabase.h"
#include "library/LibraryLinkRows.h"
#include "library/LibraryPictures.h"
#include "library/LibraryRemoval.h"
#include "library/LibraryReviews.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBLocation.h"
#include "database/records/DBPictures.h"
#include "database/records/RecordValues.h"
#include "library/LibraryRows.h"
#include "library/SchemaNames.h"

#include <QSet>

using namespace ZNTDatabaseLib;

namespace {


// The aggregates the collection statistics run (our own fragments, never
// text from outside).
const QString kHighestNumber = QStringLiteral("MAX(resourceIndexInCollection)");
// The numbers of memberships go in as given, a fraction kept: the generic
// row writer would make them whole, as the column is declared INTEGER.
const QString kAddNumberedMembership = QStringLiteral(
    "INSERT INTO resource_collection_link (resourceID, collectionID, resourceIndexInCollection) VALUES (?, ?, ?)");
// The row is addressed by its own link id, so renumbering touches one membership and leaves the
// book's place in other collections alone. The number is bound first and the id second, which is
// the order the caller passes them in.
const QString kRenumberMembership =
    QStringLiteral("UPDATE resource_collection_link SET resourceIndexInCollection = ? WHERE id = ?");
// Review links of a collection are rows of the same table: only rows that
// name a book count.
const QString kBookCount = QStringLiteral("COUNT(DISTINCT CASE WHEN resourceID > 0 THEN resourceID END)");

// Turns the raw column values of a distinct query into strings one for one, keeping their order
// and count. The three name and policy lists below all go through it.
QStringList textsOf(const QVariantList& values)
{
    QStringList texts;
    for (const QVariant& value : values)
        texts.append(RecordValues::text(value));
    return texts;
}

} // namespace

// The statement holds one placeholder when filter is not empty and none otherwise. listValues
// decides by the same test, so the two must change together or the bound values no longer match
// the statement. The ordering turns an empty sort text into NULL, and COALESCE then falls back to
// the title: a row with sort "" and title "Dune" is ordered as "Dune".
QString LibraryCollections::listStatement(const QString& columns, const QString& filter)
{
    // The columns text is joined into the SQL as it stands, so it has to be a fragment written in
    // the program. The filter text never enters the statement; it travels as a bound value.
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM collection")
        + (filter.isEmpty() ? QString() : QStringLiteral(" WHERE title LIKE ?")) + QStringLiteral(" ORDER BY ")
        + TextCollation::sqlOrder(QStringLiteral("COALESCE(NULLIF(sort, ''), title)"));
}

QVariantList LibraryCollections::listValues(const QString& filter)
{
    // No placeholder was written for an empty filter, so there must be no value to bind either.
    if (filter.isEmpty())
        return {};
    // The wildcards belong to the value, not to the SQL: the filter "ring" is bound as "%ring%"
    // and matches the text anywhere in a title.
    return {QString(QLatin1Char('%') + filter + QLatin1Char('%'))};
}

// One query reads the collection rows, then p_getBookCollection makes further lookups for each
// row, so the cost grows with the number of matches. Rows that do not make a valid collection are
// left out, and the result can be shorter than the row list.
QList<AppBookCollectionRef> LibraryCollections::listOfCollections(const QString& filter, BookDetails details)
{
    const ZNTDBStorableList rows =
        mLibrary.connection().fetch(listStatement(QStringLiteral("*"), filter), listValues(filter));
    QList<AppBookCollectionRef> collections;
    for (const ZNTDBStorableRef& row : rows) {
        if (AppBookCollectionRef collection = p_getBookCollection(row, details))
            collections.append(collection);
    }
    return collections;
}

// The one place where a row becomes a collection object; the lists, the lookup by title and the
// lookup by id all end here. A null row gives a null collection, which lets the callers pass on a
// lookup that found nothing without testing it first.
AppBookCollectionRef LibraryCollections::p_getBookCollection(const ZNTDBStorableRef& row, BookDetails details)
{
    if (!row)
        return nullptr;
    const Dictionary data = row->data();
    auto record = std::make_shared<DBCollection>(data);
    auto collection = std::make_shared<AppBookCollection>(record);
    // Tested before the lookups below, so an unusable row costs no further queries.
    if (!collection->isValid())
        return nullptr;
    record->setOwner(LibraryRows(mLibrary).owner());
    // Only the picture depends on details; annotations, reviews and location are read for every
    // collection, whatever the caller asked for.
    if (details.testFlag(BookDetail::Picture))
        collection->setImage(mLibrary.imageByID(record->pictureID()));
    collection->setAnnotations(LibraryAnnotations(mLibrary).p_annotations(record->id(), QStringLiteral("collection_annotations_link")));
    collection->addReview(LibraryReviews(mLibrary).p_reviews(record->id(), QStringLiteral("resource_collection_link")));
    collection->setLocation(LibraryRows(mLibrary).location(record->locationID()));
    // The number column is there only when the row came from the join in p_getCollectionsForBook.
    // Any other query leaves -1, which updateCollectionsAssociatedToBook treats like 0, as no
    // number given.
    collection->setIndexOfAssociatedBook(data.hasKey(SchemaNames::kIndexInCollection)
                                             ? RecordValues::real(data.value(SchemaNames::kIndexInCollection))
                                             : -1);
    return collection;
}

AppBookCollectionRef LibraryCollections::collection(const QString& title, BookDetails details)
{
    // The title is first resolved to an id and the row is then read by that id, so a title and an
    // id lead to the same kind of object.
    const qint64 id = LibraryLinkRows(mLibrary).p_recordID(Pair(QString(DBCollection::kColumnTitle), title), QString(DBCollection::kTable));
    return p_getBookCollection(LibraryRows(mLibrary).entityByID(id, DBCollection::kTable), details);
}

AppBookCollectionRef LibraryCollections::collectionByID(qint64 collectionID)
{
    return p_getBookCollection(LibraryRows(mLibrary).entityByID(collectionID, DBCollection::kTable), BookDetail::Picture);
}

ZNTDBStorableList LibraryCollections::p_getCollectionsForBook(qint64 bookID)
{
    // An id of 0 or less stands for a book that is not stored, so no query is run for it.
    if (bookID <= 0)
        return ZNTDBStorableList();
    // The first membership made comes first: the full book carries it as its series.
    return mLibrary.connection().fetch(QStringLiteral("SELECT b.*,l.resourceIndexInCollection from collection B,resource_collection_link L "
                                "WHERE b.id=l.collectionID AND l.resourceID=? ORDER BY l.id ASC"),
                 {bookID});
}

QList<AppBookCollectionRef> LibraryCollections::listOfCollectionsForBook(const AppBookRef& book, BookDetails details)
{
    QList<AppBookCollectionRef> collections;
    if (!book || !book->existsInDB())
        return collections;
    // The order of the rows is kept, so the first collection in the result is the oldest
    // membership. A collection linked twice to the book appears twice here;
    // updateCollectionsAssociatedToBook folds such pairs together itself.
    for (const ZNTDBStorableRef& row : p_getCollectionsForBook(book->resource()->id())) {
        if (AppBookCollectionRef collection = p_getBookCollection(row, details))
            collections.append(collection);
    }
    return collections;
}

QStringList LibraryCollections::listOfCollectionNames()
{
    return textsOf(LibraryRows(mLibrary).distinctValues(QString(DBCollection::kTable), QString(DBCollection::kColumnTitle)));
}

QStringList LibraryCollections::listOfAccrualPolicies()
{
    return textsOf(LibraryRows(mLibrary).distinctValues(QString(DBCollection::kTable), QString(DBCollection::kColumnAccrualPolicy)));
}

QStringList LibraryCollections::listOfAccrualPeriods()
{
    return textsOf(LibraryRows(mLibrary).distinctValues(QString(DBCollection::kTable), QString(DBCollection::kColumnAccrualPeriodicity)));
}

// Expression is joined into the SQL and must give a single value, because only column 0 of the
// first row is read. A result of 0 can mean no collection, no matching rows or a failed query;
// callers that need to tell these apart have to look at the connection.
qint64 LibraryCollections::p_statisticsOnCollection(qint64 collectionID, const QString& expression)
{
    // A title that no collection has resolves to id 0 and stops here, which is why the overloads
    // taking a title need no check of their own.
    if (collectionID <= 0 || !mLibrary.isValid())
        return 0;
    const SQLiteRecordSetRef rows = mLibrary.connection().sqlite()->select(
        QStringLiteral("SELECT ") + expression + QStringLiteral(" from resource_collection_link WHERE collectionID=?"),
        {collectionID});
    // An aggregate without GROUP BY gives one row even when no membership matches: MAX then yields
    // NULL and COUNT yields 0. Running out of rows at this point is therefore not the sign of an
    // empty collection.
    if (!rows || rows->atEnd())
        return 0;
    // The value is taken out before the record set is closed.
    const qint64 value = RecordValues::integer(rows->value(0));
    rows->close();
    return value;
}

qint64 LibraryCollections::maxBookIndexInCollection(qint64 collectionID)
{
    return p_statisticsOnCollection(collectionID, kHighestNumber);
}

qint64 LibraryCollections::maxBookIndexInCollection(const QString& title)
{
    return maxBookIndexInCollection(
        LibraryLinkRows(mLibrary).p_recordID(Pair(QString(DBCollection::kColumnTitle), title), QString(DBCollection::kTable)));
}

quint32 LibraryCollections::countBooksForCollection(const QString& title)
{
    const qint64 id = LibraryLinkRows(mLibrary).p_recordID(Pair(QString(DBCollection::kColumnTitle), title), QString(DBCollection::kTable));
    return quint32(p_statisticsOnCollection(id, kBookCount));
}

QStringList LibraryCollections::listOfBooksTypesInCollection(const AppBookCollectionRef& collection)
{
    QStringList types;
    if (!collection || !collection->existsInDB())
        return types;
    // The join drops the link rows that hold a review instead of a book, since they match no row
    // of resource. DISTINCT gives one entry for each type, however many books share it.
    const ZNTDBStorableList rows =
        mLibrary.connection().fetch(QStringLiteral("SELECT DISTINCT b.type from resource B,resource_collection_link L "
                             "WHERE b.id=l.resourceID AND l.collectionID=?"),
              {collection->collection()->id()});
    for (const ZNTDBStorableRef& row : rows) {
        const Dictionary data = row->data();
        // The placeholder text is used when the row carries no type entry at all, so each row
        // still adds one item to the list.
        types.append(data.hasKey(QStringLiteral("type")) ? RecordValues::text(data.value(QStringLiteral("type")))
                                                         : QStringLiteral("n/a"));
    }
    return types;
}

// --- Collection records, with their annotations, location, cover and reviews

namespace {

// The column that names the collection in both link tables, the one for annotations and the one
// shared by memberships and reviews.
const QString kCollectionsCollectionID = QStringLiteral("collectionID");

} // namespace

// What a collection write may change in the objects: given back when the
// write is undone.
void LibraryCollections::pp_keepIds(LibraryConnection::IdSnapshot& ids, const AppBookCollection& collection)
{
    // The record's picture and location ids are kept beside its own id because saving the cover
    // and the location replaces them in the object before the collection row is written. This has
    // to run before the transaction starts, while the objects still hold their old values.
    ids.keep(collection.collection(),
             {DBObjectCore::kColumnId, DBCollection::kColumnPictureID, DBCollection::kColumnLocationID});
    ids.keep(collection.location(), {DBObjectCore::kColumnId});
    for (const DBAnnotationsRef& annotation : collection.annotations())
        ids.keep(annotation, {DBObjectCore::kColumnId});
    for (const DBReviewsRef& review : collection.availableReviews())
        ids.keep(review, {DBObjectCore::kColumnId});
}

bool LibraryCollections::collectionCoverSet(const AppBookCollectionRef& collection)
{
    if (!mLibrary.isValid())
        return false;
    // No collection or no record means there is no cover to store, which counts as success; the
    // false above is kept for a library that cannot be used.
    if (!collection || !collection->collection())
        return true;
    const DBCollectionRef record = collection->collection();
    // The id goes in through a local variable and may come back changed. The record takes it over
    // only after success, so a failed store leaves the record's picture id as it was.
    qint64 pictureID = record->pictureID();
    if (!LibraryPictures(mLibrary).pp_storeOwnerPicture(collection->image(), record->title(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}

bool LibraryCollections::updateCollections(const AppBookCollectionRef& collection)
{
    if (!mLibrary.isValid() || !collection || !collection->isValid())
        return false;
    LibraryConnection::IdSnapshot ids;
    pp_keepIds(ids, *collection);
    // Whether to add or to write back is decided by the object's own id, not by its title: an
    // object that is not stored yet is added even if another collection has the same title.
    // Neither path saves reviews; updateCollectionReviews does that.
    return mLibrary.connection().inOneFrame(
        [&] { return collection->existsInDB() ? p_setCollection(collection) : p_addCollection(collection); },
        [ids] { ids.restore(); });
}

QList<AppBookCollectionRef> LibraryCollections::updateCollections(QList<AppBookCollectionRef>& collections)
{
    return LibraryConnection::eachFromEnd<AppBookCollectionRef>(
        collections, [this](const AppBookCollectionRef& collection) { return updateCollections(collection); });
}

bool LibraryCollections::p_addCollection(const AppBookCollectionRef& collection)
{
    const DBCollectionRef record = collection->collection();
    if (!record->isStorable())
        return false;                                // no title: nothing is written
    // Cover and location are stored before the collection because its row carries their ids.
    // Written the other way round, the new row would need a second update to point at them.
    qint64 locationID = record->locationID();
    if (!collectionCoverSet(collection) || !LibraryLinkRows(mLibrary).p_storeLocation(collection->location(), locationID))
        return false;
    record->setLocationID(locationID);
    if (!mLibrary.insert(record))
        return false;
    // Read straight after the insert, since the next insert on this connection, such as that of an
    // annotation, replaces the last row id.
    record->setId(mLibrary.connection().lastInsertRowID());
    // Taken only after setId, because the link rows below need the id of the new row and not the
    // one the object had before.
    const QVariant collectionID = record->id();
    for (const DBAnnotationsRef& annotation : collection->annotations()) {
        if (!annotation || !annotation->isStorable())
            continue;                                // an empty text is no annotation
        if (!mLibrary.insert(annotation))
            return false;
        annotation->setId(mLibrary.connection().lastInsertRowID());
        if (!LibraryLinkRows(mLibrary).p_linkEntryAdd(SchemaNames::kCollectionAnnotationLinks, {Pair(kCollectionsCollectionID, collectionID), Pair(SchemaNames::kAnnotationsID, annotation->id())}))
            return false;
    }
    return true;
}

bool LibraryCollections::p_setCollection(const AppBookCollectionRef& collection)
{
    const DBCollectionRef record = collection->collection();
    const QVariant collectionID = record->id();
    // These are fresh objects read from the database, so they show what is stored while the
    // collection's own list shows what is wanted. Each wanted annotation that is matched is struck
    // from this list, and what remains at the end is unlinked.
    QList<DBAnnotationsRef> stored = LibraryAnnotations(mLibrary).p_annotations(record->id(), SchemaNames::kCollectionAnnotationLinks);
    // A failed read would look like a collection without annotations, and the comparison below
    // would then rest on an empty list.
    if (mLibrary.connection().sqlite()->hasError())
        return false;
    // Link rows are added after the loop. An annotation listed twice therefore has no link row yet
    // when it comes up again, and the contains test further down keeps it from being queued a
    // second time.
    QList<qint64> toLink;
    for (const DBAnnotationsRef& annotation : collection->annotations()) {
        if (!annotation)
            continue;
        // Not stored yet: a text worth keeping gets a row and a place in the link queue, anything
        // else is passed over.
        if (!annotation->exists()) {
            if (!annotation->isStorable())
                continue;
            if (!mLibrary.insert(annotation))
                return false;
            annotation->setId(mLibrary.connection().lastInsertRowID());
            toLink.append(annotation->id());
            continue;
        }
        const auto found = std::find_if(stored.begin(), stored.end(), [&annotation](const DBAnnotationsRef& s) {
            return s->id() == annotation->id();
        });
        if (found != stored.end()) {
            if (annotation->content().isEmpty()) {
                // An emptied text (a cleared description) is gone: its row
                // is unlinked below, and deleted when nothing else uses it.
                annotation->setId(0);
                // The entry deliberately stays in stored, because that is what leads the last loop
                // to unlink it. The stored copy is a separate object and still has the id that the
                // deletion needs, although the caller's object was just set to 0.
                continue;
            }
            if ((*found)->content().compare(annotation->content(), Qt::CaseInsensitive) != 0
                && !mLibrary.update(annotation))
                return false;
            // Struck from the list so that the last loop leaves its link alone. This is needed for
            // an unchanged text as well, which gets here without an update.
            stored.erase(found);
            continue;
        }
        // Stored, but not this collection's (yet).
        if (annotation->content().isEmpty())
            continue;
        // The object has an id but was not among this collection's annotations. Either its row no
        // longer exists and a new one is made, or the row exists, perhaps used elsewhere, and only
        // a link is added.
        if (!LibraryLinkRows(mLibrary).p_rowExists(DBAnnotations::kTable, annotation->id())) {
            if (!mLibrary.insert(annotation))                 // its row is gone: it is written anew
                return false;
            annotation->setId(mLibrary.connection().lastInsertRowID());
            toLink.append(annotation->id());
        } else if (!LibraryLinkRows(mLibrary).p_linkEntryExists(SchemaNames::kCollectionAnnotationLinks, {Pair(kCollectionsCollectionID, collectionID),
                                                          Pair(SchemaNames::kAnnotationsID, annotation->id())})
                   && !toLink.contains(annotation->id())) {
            toLink.append(annotation->id());
        }
    }
    for (const qint64 id : toLink) {
        if (!LibraryLinkRows(mLibrary).p_linkEntryAdd(SchemaNames::kCollectionAnnotationLinks, {Pair(kCollectionsCollectionID, collectionID), Pair(SchemaNames::kAnnotationsID, id)}))
            return false;
    }
    // What is left is no longer the collection's.
    while (!stored.isEmpty()) {
        const DBAnnotationsRef gone = stored.takeLast();
        // The link goes first: while this collection still pointed at the annotation, the
        // annotation would not count as unused. One that is linked from somewhere else loses only
        // this link and keeps its row.
        if (!LibraryLinkRows(mLibrary).p_deleteRows(SchemaNames::kCollectionAnnotationLinks, {Pair(kCollectionsCollectionID, collectionID), Pair(SchemaNames::kAnnotationsID, gone->id())})
            || !LibraryRemoval(mLibrary).pp_removeUnusedAnnotations({gone}))
            return false;
    }

    qint64 locationID = record->locationID();
    if (!collectionCoverSet(collection) || !LibraryLinkRows(mLibrary).p_storeLocation(collection->location(), locationID))
        return false;
    record->setLocationID(locationID);
    // The collection row is written last, so a single update carries its own fields together with
    // the picture and location ids settled just above.
    return mLibrary.update(record);
}

bool LibraryCollections::removeCollections(const AppBookCollectionRef& collection)
{
    if (!mLibrary.isValid() || !collection || !collection->collection() || !collection->existsInDB())
        return false;
    const DBCollectionRef record = collection->collection();
    // The snapshot is taken before the removal, which sets the record's id to 0 in
    // p_cleanupForBookCollectionDeletion. If a later step fails, the ids come back and the object
    // again names the row that is still there.
    LibraryConnection::IdSnapshot ids;
    pp_keepIds(ids, *collection);
    const auto owner = record->owner();              // the removal lets go of it
    // The collection row takes its location and cover rows with it (its
    // declared links).
    if (!mLibrary.connection().inOneFrame([&] { return mLibrary.remove(record) && p_cleanupForBookCollectionDeletion(record); },
                       [ids, record, owner] {
                           // The snapshot covers ids only, so the owner is captured separately and
                           // put back here.
                           ids.restore();
                           record->setOwner(owner);
                       }))
        return false;
    // Nothing of it is stored any more: saving the object again adds it anew.
    record->setPictureID(0);
    // These ids are cleared only after the transaction has succeeded. The record's own id is
    // already 0 by then, set by the cleanup.
    record->setLocationID(0);
    if (collection->location())
        collection->location()->setId(0);
    for (const DBAnnotationsRef& annotation : collection->annotations()) {
        if (annotation)
            annotation->setId(0);
    }
    for (const DBReviewsRef& review : collection->availableReviews()) {
        if (review)
            review->setId(0);
    }
    return true;
}

QList<AppBookCollectionRef> LibraryCollections::removeCollections(const QList<AppBookCollectionRef>& collections)
{
    // Null and invalid items are refused before the single form is called, and they do not appear
    // in the answer. One failed removal does not undo those done before it, since each has its own
    // transaction.
    return LibraryConnection::lastFirst<AppBookCollectionRef>(collections, [this](const AppBookCollectionRef& item) { return item && item->isValid() && removeCollections(item); });
}

bool LibraryCollections::p_cleanupForBookCollectionDeletion(const DBCollectionRef& record)
{
    if (!mLibrary.isValid() || !record)
        return false;
    // Copied out because the record's id is set to 0 at the end, while the queries and deletes all
    // need the old value.
    const qint64 id = record->id();
    const Pair owner(kCollectionsCollectionID, id);
    // Read through the link rows before they go; rows that could not be
    // read would be left behind, so a failed read fails the removal.
    const QList<DBAnnotationsRef> annotations = LibraryAnnotations(mLibrary).p_annotations(id, SchemaNames::kCollectionAnnotationLinks);
    if (mLibrary.connection().sqlite()->hasError())
        return false;
    // Only the ids of the reviews are collected, and this must happen before the shared link table
    // is emptied, as nothing else here tells which reviews belonged to the collection.
    const QList<qint64> reviews = LibraryRemoval(mLibrary).pp_linkedReviewIDs(SchemaNames::kBookCollectionLinks, owner);
    if (mLibrary.connection().sqlite()->hasError())
        return false;
    // The books stay; their memberships (and the collection's review links,
    // which share the table) go.
    if (!LibraryLinkRows(mLibrary).p_deleteRows(SchemaNames::kBookCollectionLinks, {owner}) || !LibraryLinkRows(mLibrary).p_deleteRows(SchemaNames::kCollectionAnnotationLinks, {owner})
        || !LibraryRemoval(mLibrary).pp_removeHistory(DBCollection::kTable, id) || !LibraryRemoval(mLibrary).pp_removeUnusedAnnotations(annotations)
        || !LibraryRemoval(mLibrary).pp_removeUnusedReviews(reviews))
        return false;
    // Reached only when every delete worked. The caller's transaction is still open, and its undo
    // step restores the id if the whole is rolled back.
    record->setId(0);
    return true;
}

// --- Reviews of a collection

bool LibraryCollections::updateCollectionReviews(const AppBookCollectionRef& collection, bool removeMissing)
{
    if (!mLibrary.isValid() || !collection || !collection->existsInDB())
        return false;
    LibraryConnection::IdSnapshot ids;
    // Only the review ids are kept, as the collection's record takes part just through its id.
    for (const DBReviewsRef& review : collection->availableReviews())
        ids.keep(review, {DBObjectCore::kColumnId});
    return mLibrary.connection().inOneFrame(
        [&] {
            return LibraryReviews(mLibrary).p_updateReviews(collection->collection()->id(), collection->availableReviews(), removeMissing,
                                   SchemaNames::kBookCollectionLinks);
        },
        [ids] { ids.restore(); });                   // no id of a row that is not there
}

// --- Which collections a book belongs to, and its number in each

namespace {


// What a call changed in the caller's objects, given back when its
// transaction is undone.
struct Undo {
    // Each pair holds a record and the id it had before a row was inserted for it.
    QList<std::pair<DBCollectionRef, qint64>> ids;
    // Each pair holds an entry and the number it carried before the call gave it a place at the
    // end.
    QList<std::pair<AppBookCollectionRef, double>> numbers;

    void restore() const
    {
        for (const auto& [record, id] : ids)
            record->setId(id);
        for (const auto& [collection, number] : numbers)
            collection->setIndexOfAssociatedBook(number);
    }
};

} // namespace

bool LibraryCollections::updateCollectionsAssociatedToBook(const AppBookRef& book,
                                                    const QList<AppBookCollectionRef>& collections)
{
    if (!mLibrary.isValid() || !book || !book->existsInDB())
        return false;
    const qint64 bookID = book->resource()->id();
    // Present memberships: collection id -> the book's stored number. A
    // collection linked twice (as older libraries may hold) is one membership.
    QList<std::pair<qint64, double>> present;
    // Read before anything is written. The rows come oldest link first, so for a collection linked
    // twice the number of the older link is the one remembered.
    for (const AppBookCollectionRef& member : listOfCollectionsForBook(book, BookDetail::Full)) {
        const qint64 id = member->collection()->id();
        const bool seen = std::any_of(present.cbegin(), present.cend(), [id](const auto& p) { return p.first == id; });
        if (!seen)
            present.append({id, member->indexOfAssociatedBook()});
    }

    // Shared, because the write step fills it while the undo step reads it later; a copy captured
    // by value now would stay empty.
    const auto undo = std::make_shared<Undo>();  // filled as the write goes
    int changes = 0;
    // Holds resolved collection ids, so an entry given by title and another given by record meet
    // here when they mean the same collection.
    QSet<qint64> handled;
    const auto write = [&] {
        for (const AppBookCollectionRef& entry : collections) {
            const DBCollectionRef record = entry ? entry->collection() : nullptr;
            if (!record)
                return false;
            // Remembered now because inserting the record gives it an id, after which exists() no
            // longer tells that the entry came by title alone. The numbering rule further down
            // depends on it.
            const bool named = !record->exists();
            qint64 id = record->id();
            if (named) {
                // Named by title only: the first collection of that title, or a new one.
                id = LibraryLinkRows(mLibrary).p_recordID(Pair(QString(DBCollection::kColumnTitle), record->title()), QString(DBCollection::kTable));
                if (id == 0) {
                    if (!mLibrary.insert(record))
                        return false;
                    // The old id is noted before setId replaces it. From then on the record counts
                    // as stored, and a rollback has to take that back.
                    undo->ids.append({record, record->id()});
                    id = mLibrary.connection().lastInsertRowID();
                    record->setId(id);
                }
            }
            if (handled.contains(id))
                continue;                                // the first entry for a collection wins
            handled.insert(id);

            const auto it = std::find_if(present.begin(), present.end(), [id](const auto& p) { return p.first == id; });
            if (it == present.end()) {
                // A new membership: the number given, else after the highest.
                const double given = entry->indexOfAssociatedBook();
                // With a highest number of 3, an entry carrying 0 or -1 becomes 4, while one
                // carrying 0.5 is written as 0.5. The highest number is read inside the
                // transaction, so it takes in the rows written earlier in the same call.
                const double number = given > 0 ? given : double(maxBookIndexInCollection(id) + 1);
                if (!mLibrary.connection().run(kAddNumberedMembership, {bookID, id, number}))
                    return false;
                ++changes;
                continue;
            }

            // The book is in it already: this entry is that membership.
            const double stored = it->second;
            // Taken off the list before any of the early exits below. What is left in present is
            // deleted at the end, so a membership that needs no change would otherwise be lost.
            present.erase(it);
            double wanted = entry->indexOfAssociatedBook();
            // For a stored number of 2, a title entry with -1 leaves it at 2, a stored entry with
            // 2 is already right, and a stored entry with -1 goes on to be moved to the end. A
            // membership without a number reads as 0, so an entry with 0 leaves it without one.
            if (wanted == stored || (named && wanted <= 0))
                continue;                                // a title without a number keeps the book's place
            const ZNTDBStorableList rows =
                LibraryLinkRows(mLibrary).p_linkEntry(SchemaNames::kBookCollectionLinks, {Pair(SchemaNames::kResourceID, bookID), Pair(kCollectionsCollectionID, id)});
            if (rows.isEmpty() || !rows.first())
                continue;
            if (wanted <= 0) {
                // To the end of the collection; the highest number still counts the book's own.
                wanted = double(maxBookIndexInCollection(id) + 1);
                // In a collection numbered 1 to 3 where this book is 3, the move gives 4, because
                // its own row is still counted. The entry's former number is noted first, then the
                // new one is written into the caller's object.
                undo->numbers.append({entry, entry->indexOfAssociatedBook()});
                entry->setIndexOfAssociatedBook(wanted);
            }
            if (!mLibrary.connection().run(kRenumberMembership, {wanted, RecordValues::integer(rows.first()->data().value(SchemaNames::kId))}))
                return false;
            ++changes;
        }

        // Memberships no entry named: the book leaves them; the collection and
        // its other members stay as they are.
        while (!present.isEmpty()) {
            // Both the collection and the book go into the delete, so the collection's review
            // links and its other books are not matched.
            const qint64 id = present.takeLast().first;
            if (!LibraryLinkRows(mLibrary).p_linkEntryRemove(SchemaNames::kBookCollectionLinks, {Pair(kCollectionsCollectionID, id), Pair(SchemaNames::kResourceID, bookID)}))
                return false;
            ++changes;
        }
        return true;
    };
    if (!mLibrary.connection().inOneFrame(write, [undo] { undo->restore(); }))
        return false;
    // A call that succeeds but finds everything in place also answers false, so false alone does
    // not mean that the write failed.
    return changes > 0;
}

bool LibraryCollections::collectionsLinkToBooks(const QList<AppBookCollectionRef>& collections,
                                         const QList<AppBookRef>& books)
{
    if (!mLibrary.isValid())
        return false;
    // No undo step is passed, because this write changes only rows and leaves the caller's objects
    // untouched.
    return mLibrary.connection().inOneFrame([&] {
        for (const AppBookCollectionRef& collection : collections) {
            // Passed over rather than failing, so one unsaved collection does not keep the books
            // out of the others.
            if (!collection || !collection->existsInDB())
                continue;
            const qint64 collectionID = collection->collection()->id();
            for (const AppBookRef& book : books) {
                if (!book || !book->existsInDB())
                    continue;
                const qint64 bookID = book->resource()->id();
                // A book already in the collection keeps its row and its number.
                if (LibraryLinkRows(mLibrary).p_linkEntryExists(SchemaNames::kBookCollectionLinks, {Pair(SchemaNames::kResourceID, bookID), Pair(kCollectionsCollectionID, collectionID)}))
                    continue;
                // Read again for each book: the books joining get consecutive numbers.
                const qint64 number = maxBookIndexInCollection(collectionID) + 1;
                // With a highest number of 4, three joining books get 5, 6 and 7. A book listed
                // twice is added once, since its second turn finds the link just made. The numbers
                // are whole here, so the generic link writer can be used instead of the statement
                // that keeps fractions.
                if (!LibraryLinkRows(mLibrary).p_linkEntryAdd(SchemaNames::kBookCollectionLinks, {Pair(SchemaNames::kResourceID, bookID), Pair(kCollectionsCollectionID, collectionID),
                                                       Pair(SchemaNames::kIndexInCollection, number)}))
                    return false;
            }
        }
        return true;
    });
}

