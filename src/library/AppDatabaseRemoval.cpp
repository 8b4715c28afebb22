// AppDatabase: removing books, and the clean-up that every removal shares:
// link rows, annotations and reviews nothing uses any more.
#include "library/AppDatabase.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/DBResource.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"

using namespace ZNTDatabaseLib;

namespace {

const QString kId = QStringLiteral("id");
const QString kResourceID = QStringLiteral("resourceID");
const QString kAnnotationsID = QStringLiteral("annotationsID");
const QString kReviewID = QStringLiteral("reviewID");
const QString kBookAnnotationLinks = QStringLiteral("resource_annotations_link");
const QString kCollectionAnnotationLinks = QStringLiteral("collection_annotations_link");
const QString kBookReviewLinks = QStringLiteral("resource_reviews_link");
const QString kCollectionLinks = QStringLiteral("resource_collection_link");
const QString kContributorLinks = QStringLiteral("resource_contributor_link");

} // namespace

// --- Ids given back when a write is undone

void AppDatabase::IdSnapshot::keep(const DBObjectCoreRef& record, std::initializer_list<QLatin1String> columns)
{
    if (!record || record->data().isNull())
        return;
    for (const QLatin1String column : columns) {
        const QString name(column);
        mSaved.append({record, name, record->data().hasKey(name), record->data().value(name)});
    }
}

void AppDatabase::IdSnapshot::restore() const
{
    // Latest first, so a record kept twice ends with its oldest values.
    for (auto it = mSaved.crbegin(); it != mSaved.crend(); ++it) {
        Dictionary data = it->record->data();
        if (it->present)
            data.setValue(it->column, it->value);
        else
            data.remove(it->column);                 // a column that was absent stays absent
    }
}

// --- Shared clean-up

bool AppDatabase::pp_deleteRows(const QString& table, const QList<Pair>& pairs)
{
    // The link primitive answers false both for "nothing matched" and for a
    // failure; only the status tells them apart.
    libraryError = 0;
    if (p_linkEntryRemove(table, pairs))
        return true;
    return libraryError == 0 && !db->hasError();
}

bool AppDatabase::pp_rowExists(const QString& table, qint64 id)
{
    return id > 0 && p_linkEntryExists(table, {Pair(kId, id)});
}

QList<qint64> AppDatabase::pp_linkedReviewIDs(const QString& linkTable, const Pair& owner)
{
    QList<qint64> ids;
    // Membership rows of a collection share its table and carry no review.
    for (const ZNTDBStorableRef& row : p_linkEntry(linkTable, {owner})) {
        const qint64 id = row->data().value(kReviewID).toLongLong();
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

bool AppDatabase::pp_removeUnusedAnnotations(const QList<DBAnnotationsRef>& annotations)
{
    for (const DBAnnotationsRef& annotation : annotations) {
        if (!annotation || !annotation->exists())
            continue;
        const QList<Pair> used{Pair(kAnnotationsID, annotation->id())};
        // Whatever its role: a row that another book, collection or
        // contributor still names is kept, so no link points at nothing.
        if (p_linkEntryExists(kBookAnnotationLinks, used) || p_linkEntryExists(kCollectionAnnotationLinks, used)
            || p_linkEntryExists(QStringLiteral("contributor"),
                                 {Pair(QStringLiteral("descriptionID"), annotation->id())}))
            continue;
        if (db->hasError())
            return false;                            // an unanswered question is no permission to delete
        if (!pp_deleteRows(DBAnnotations::kTable, {Pair(kId, annotation->id())}))
            return false;
    }
    return true;
}

bool AppDatabase::pp_removeUnusedReviews(const QList<qint64>& reviewIDs)
{
    for (const qint64 id : reviewIDs) {
        const QList<Pair> used{Pair(kReviewID, id)};
        if (p_linkEntryExists(kBookReviewLinks, used) || p_linkEntryExists(kCollectionLinks, used))
            continue;                                // another book or collection still holds it
        if (db->hasError())
            return false;
        if (!pp_deleteRows(DBReviews::kTable, {Pair(kId, id)}))
            return false;
    }
    return true;
}

bool AppDatabase::pp_removeHistory(const QString& table, qint64 id)
{
    // The whole key is compared: "resource|12" leaves "resource|120" alone.
    return pp_deleteRows(DBObjectHistory::kTable,
                         {Pair(QString(DBObjectHistory::kColumnObjectID), QString(table + u'|' + QString::number(id)))});
}

// --- Removing books

bool AppDatabase::removeBooks(const AppBookRef& book)
{
    if (!isValid() || !book)
        return false;
    const DBResourceRef record = book->resource();
    if (!record || !record->exists())
        return false;

    IdSnapshot ids;
    ids.keep(record, {DBObjectCore::kColumnId});
    const auto owner = record->owner();              // the removal lets go of it
    // The resource row takes its cover picture with it (its declared link).
    return pp_inOneFrame([&] { return remove(record) && p_cleanupForBookDeletion(record); },
                         [&] {
                             ids.restore();
                             record->setOwner(owner);
                         });
}

QList<AppBookRef> AppDatabase::removeBooks(const QList<AppBookRef>& books)
{
    return pp_lastFirst<AppBookRef>(books, [this](const AppBookRef& book) {
        return book && book->isValid() && removeBooks(book);
    });
}

bool AppDatabase::p_cleanupForBookDeletion(const DBResourceRef& record)
{
    if (!isValid() || !record)
        return false;
    const qint64 id = record->id();
    const Pair book(kResourceID, id);
    // Read through the link rows before they go; rows that could not be
    // read would be left behind, so a failed read fails the removal.
    const QList<DBAnnotationsRef> annotations = p_annotations(id, kBookAnnotationLinks);
    if (db->hasError())
        return false;
    const QList<qint64> reviews = pp_linkedReviewIDs(kBookReviewLinks, book);
    if (db->hasError())
        return false;
    const ZNTDBStorableList formats = p_linkEntry(DBResourceFormat::kTable, {book});
    if (db->hasError())
        return false;

    if (!pp_deleteRows(kContributorLinks, {book}) || !pp_deleteRows(kCollectionLinks, {book})
        || !pp_deleteRows(kBookAnnotationLinks, {book}) || !pp_deleteRows(kBookReviewLinks, {book})
        || !pp_removeHistory(DBResource::kTable, id) || !pp_removeUnusedAnnotations(annotations)
        || !pp_removeUnusedReviews(reviews))
        return false;
    for (const ZNTDBStorableRef& row : formats) {
        // Each format takes its location row with it (its declared link).
        if (!remove(std::make_shared<DBResourceFormat>(row->data())))
            return false;
    }
    record->setId(0);
    return true;
}
