// AppDatabase: collection records, with their annotations, location, cover
// and reviews; and the pictures of collections and contributors.
#include "library/AppDatabase.h"

#include "core/gui/PictureUtilities.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBLocation.h"
#include "database/records/DBPictures.h"

#include <QPainter>

using namespace ZNTDatabaseLib;

namespace {

const QString kId = QStringLiteral("id");
const QString kCollectionID = QStringLiteral("collectionID");
const QString kAnnotationsID = QStringLiteral("annotationsID");
const QString kAnnotationLinks = QStringLiteral("collection_annotations_link");
const QString kCollectionLinks = QStringLiteral("resource_collection_link");

// The stored pictures of collections and contributors are this high; their
// width keeps the proportions (frozen: existing libraries hold them).
constexpr int kPictureHeight = 256;

} // namespace

// What a collection write may change in the objects: given back when the
// write is undone.
void AppDatabase::pp_keepIds(IdSnapshot& ids, const AppBookCollection& collection)
{
    ids.keep(collection.collection(),
             {DBObjectCore::kColumnId, DBCollection::kColumnPictureID, DBCollection::kColumnLocationID});
    ids.keep(collection.location(), {DBObjectCore::kColumnId});
    for (const DBAnnotationsRef& annotation : collection.annotations())
        ids.keep(annotation, {DBObjectCore::kColumnId});
    for (const DBReviewsRef& review : collection.availableReviews())
        ids.keep(review, {DBObjectCore::kColumnId});
}

// --- Pictures

QImage AppDatabase::pp_pictureStretched(const QImage& source, const QSize& size)
{
    QImage stored = ZNTCoreLib::zntPictureCreate(size);
    if (stored.isNull() || source.isNull())
        return QImage();
    QPainter painter(&stored);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(stored.rect(), source);
    return stored;
}

bool AppDatabase::p_storePicture(const QVariant& picture, const QString& label, qint64& pictureID)
{
    if (!isValid())
        return false;
    auto row = std::make_shared<DBPictures>();
    if (picture.metaType().id() == QMetaType::QByteArray)
        row->setEncodedImage(picture.toByteArray());
    else
        row->setImage(picture);
    row->setLabel(label);
    // A pictureID whose row is gone gets a new row rather than pointing at
    // nothing.
    if (pp_rowExists(DBPictures::kTable, pictureID)) {
        row->setId(pictureID);
        return update(row);
    }
    if (!insert(row))
        return false;
    pictureID = lastInsertRowID();
    return true;
}

bool AppDatabase::pp_storeOwnerPicture(const QImage& source, const QString& label, qint64& pictureID)
{
    if (source.isNull() || source.height() < 1)
        return true;                                 // no picture: the stored one stays
    const int width = int(double(source.width()) / double(source.height()) * double(kPictureHeight));
    if (width < 1)
        return true;                                 // too narrow to keep one column: nothing to store
    const QImage stored = pp_pictureStretched(source, QSize(width, kPictureHeight));
    return stored.isNull() || p_storePicture(QVariant::fromValue(stored), label, pictureID);
}

bool AppDatabase::collectionCoverSet(const AppBookCollectionRef& collection)
{
    if (!isValid())
        return false;
    if (!collection || !collection->collection())
        return true;
    const DBCollectionRef record = collection->collection();
    qint64 pictureID = record->pictureID();
    if (!pp_storeOwnerPicture(collection->image(), record->title(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}

// --- Locations of collections and contributors

bool AppDatabase::pp_storeLocation(const DBLocationRef& location, qint64& locationID)
{
    if (!location || !location->isStorable()) {
        // No location (or one without content): the stored row goes.
        if (locationID > 0) {
            if (!pp_deleteRows(DBLocation::kTable, {Pair(kId, locationID)}))
                return false;
            locationID = 0;
        }
        return true;
    }
    // The owner's own row is written over, so a new location object never
    // leaves the old row behind; a row that is gone is made again.
    if (pp_rowExists(DBLocation::kTable, locationID)) {
        location->setId(locationID);
        return update(location);
    }
    if (!insert(location))
        return false;
    location->setId(lastInsertRowID());
    locationID = location->id();
    return true;
}

// --- Collections

bool AppDatabase::updateCollections(const AppBookCollectionRef& collection)
{
    if (!isValid() || !collection || !collection->isValid())
        return false;
    IdSnapshot ids;
    pp_keepIds(ids, *collection);
    return pp_inOneFrame(
        [&] { return collection->existsInDB() ? p_setCollection(collection) : p_addCollection(collection); },
        [&] { ids.restore(); });
}

QList<AppBookCollectionRef> AppDatabase::updateCollections(QList<AppBookCollectionRef>& collections)
{
    return pp_eachFromEnd<AppBookCollectionRef>(
        collections, [this](const AppBookCollectionRef& collection) { return updateCollections(collection); });
}

bool AppDatabase::p_addCollection(const AppBookCollectionRef& collection)
{
    const DBCollectionRef record = collection->collection();
    if (!record->isStorable())
        return false;                                // no title: nothing is written
    qint64 locationID = record->locationID();
    if (!collectionCoverSet(collection) || !pp_storeLocation(collection->location(), locationID))
        return false;
    record->setLocationID(locationID);
    if (!insert(record))
        return false;
    record->setId(lastInsertRowID());
    const QVariant collectionID = record->id();
    for (const DBAnnotationsRef& annotation : collection->annotations()) {
        if (!annotation || !annotation->isStorable())
            continue;                                // an empty text is no annotation
        if (!insert(annotation))
            return false;
        annotation->setId(lastInsertRowID());
        if (!p_linkEntryAdd(kAnnotationLinks, {Pair(kCollectionID, collectionID), Pair(kAnnotationsID, annotation->id())}))
            return false;
    }
    return true;
}

bool AppDatabase::p_setCollection(const AppBookCollectionRef& collection)
{
    const DBCollectionRef record = collection->collection();
    const QVariant collectionID = record->id();
    QList<DBAnnotationsRef> stored = p_annotations(record->id(), kAnnotationLinks);
    if (db->hasError())
        return false;
    QList<qint64> toLink;
    for (const DBAnnotationsRef& annotation : collection->annotations()) {
        if (!annotation)
            continue;
        if (!annotation->exists()) {
            if (!annotation->isStorable())
                continue;
            if (!insert(annotation))
                return false;
            annotation->setId(lastInsertRowID());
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
                continue;
            }
            if ((*found)->content().compare(annotation->content(), Qt::CaseInsensitive) != 0
                && !update(annotation))
                return false;
            stored.erase(found);
            continue;
        }
        // Stored, but not this collection's (yet).
        if (annotation->content().isEmpty())
            continue;
        if (!pp_rowExists(DBAnnotations::kTable, annotation->id())) {
            if (!insert(annotation))                 // its row is gone: it is written anew
                return false;
            annotation->setId(lastInsertRowID());
            toLink.append(annotation->id());
        } else if (!p_linkEntryExists(kAnnotationLinks, {Pair(kCollectionID, collectionID),
                                                          Pair(kAnnotationsID, annotation->id())})
                   && !toLink.contains(annotation->id())) {
            toLink.append(annotation->id());
        }
    }
    for (const qint64 id : toLink) {
        if (!p_linkEntryAdd(kAnnotationLinks, {Pair(kCollectionID, collectionID), Pair(kAnnotationsID, id)}))
            return false;
    }
    // What is left is no longer the collection's.
    while (!stored.isEmpty()) {
        const DBAnnotationsRef gone = stored.takeLast();
        if (!pp_deleteRows(kAnnotationLinks, {Pair(kCollectionID, collectionID), Pair(kAnnotationsID, gone->id())})
            || !pp_removeUnusedAnnotations({gone}))
            return false;
    }

    qint64 locationID = record->locationID();
    if (!collectionCoverSet(collection) || !pp_storeLocation(collection->location(), locationID))
        return false;
    record->setLocationID(locationID);
    return update(record);
}

bool AppDatabase::removeCollections(const AppBookCollectionRef& collection)
{
    if (!isValid() || !collection || !collection->collection() || !collection->existsInDB())
        return false;
    const DBCollectionRef record = collection->collection();
    IdSnapshot ids;
    pp_keepIds(ids, *collection);
    const auto owner = record->owner();              // the removal lets go of it
    // The collection row takes its location and cover rows with it (its
    // declared links).
    if (!pp_inOneFrame([&] { return remove(record) && p_cleanupForBookCollectionDeletion(record); },
                       [&] {
                           ids.restore();
                           record->setOwner(owner);
                       }))
        return false;
    // Nothing of it is stored any more: saving the object again adds it anew.
    record->setPictureID(0);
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

QList<AppBookCollectionRef> AppDatabase::removeCollections(const QList<AppBookCollectionRef>& collections)
{
    return pp_lastFirst<AppBookCollectionRef>(collections, [this](const AppBookCollectionRef& item) { return item && item->isValid() && removeCollections(item); });
}

bool AppDatabase::p_cleanupForBookCollectionDeletion(const DBCollectionRef& record)
{
    if (!isValid() || !record)
        return false;
    const qint64 id = record->id();
    const Pair owner(kCollectionID, id);
    // Read through the link rows before they go; rows that could not be
    // read would be left behind, so a failed read fails the removal.
    const QList<DBAnnotationsRef> annotations = p_annotations(id, kAnnotationLinks);
    if (db->hasError())
        return false;
    const QList<qint64> reviews = pp_linkedReviewIDs(kCollectionLinks, owner);
    if (db->hasError())
        return false;
    // The books stay; their memberships (and the collection's review links,
    // which share the table) go.
    if (!pp_deleteRows(kCollectionLinks, {owner}) || !pp_deleteRows(kAnnotationLinks, {owner})
        || !pp_removeHistory(DBCollection::kTable, id) || !pp_removeUnusedAnnotations(annotations)
        || !pp_removeUnusedReviews(reviews))
        return false;
    record->setId(0);
    return true;
}

// --- Reviews of a collection

bool AppDatabase::updateCollectionReviews(const AppBookCollectionRef& collection, bool removeMissing)
{
    if (!isValid() || !collection || !collection->existsInDB())
        return false;
    IdSnapshot ids;
    for (const DBReviewsRef& review : collection->availableReviews())
        ids.keep(review, {DBObjectCore::kColumnId});
    return pp_inOneFrame(
        [&] {
            return p_updateReviews(collection->collection()->id(), collection->availableReviews(), removeMissing,
                                   kCollectionLinks);
        },
        [&] { ids.restore(); });                     // no id of a row that is not there
}
