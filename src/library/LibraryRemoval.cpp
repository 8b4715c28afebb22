// LibraryRemoval: removing books, and the clean-up that every removal
// shares: link rows, annotations and reviews nothing uses any more.
#include "library/LibraryRemoval.h"

#include "library/AppDatabase.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryLinkRows.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/DBResource.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "library/SchemaNames.h"

using namespace ZNTDatabaseLib;

namespace {

const QString kRemovalContributorLinks = QStringLiteral("resource_contributor_link");

} // namespace

// --- Shared clean-up

QList<qint64> LibraryRemoval::pp_linkedReviewIDs(const QString& linkTable, const Pair& owner)
{
    QList<qint64> ids;
    // AppDatabase::Membership rows of a collection share its table and carry no review.
    for (const ZNTDBStorableRef& row : LibraryLinkRows(mLibrary).p_linkEntry(linkTable, {owner})) {
        const qint64 id = row->data().value(SchemaNames::kReviewID).toLongLong();
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

bool LibraryRemoval::pp_removeUnusedAnnotations(const QList<DBAnnotationsRef>& annotations)
{
    LibraryLinkRows links(mLibrary);
    for (const DBAnnotationsRef& annotation : annotations) {
        if (!annotation || !annotation->exists())
            continue;
        const QList<Pair> used{Pair(SchemaNames::kAnnotationsID, annotation->id())};
        // Whatever its role: a row that another book, collection or
        // contributor still names is kept, so no link points at nothing.
        if (links.p_linkEntryExists(SchemaNames::kBookAnnotationLinks, used) || links.p_linkEntryExists(SchemaNames::kCollectionAnnotationLinks, used)
            || links.p_linkEntryExists(QStringLiteral("contributor"),
                                       {Pair(QStringLiteral("descriptionID"), annotation->id())}))
            continue;
        if (mLibrary.connection().sqlite()->hasError())
            return false;                            // an unanswered question is no permission to delete
        if (!LibraryLinkRows(mLibrary).p_deleteRows(DBAnnotations::kTable, {Pair(SchemaNames::kId, annotation->id())}))
            return false;
    }
    return true;
}

bool LibraryRemoval::pp_removeUnusedReviews(const QList<qint64>& reviewIDs)
{
    LibraryLinkRows links(mLibrary);
    for (const qint64 id : reviewIDs) {
        const QList<Pair> used{Pair(SchemaNames::kReviewID, id)};
        if (links.p_linkEntryExists(SchemaNames::kBookReviewLinks, used) || links.p_linkEntryExists(SchemaNames::kBookCollectionLinks, used))
            continue;                                // another book or collection still holds it
        if (mLibrary.connection().sqlite()->hasError())
            return false;
        if (!LibraryLinkRows(mLibrary).p_deleteRows(DBReviews::kTable, {Pair(SchemaNames::kId, id)}))
            return false;
    }
    return true;
}

bool LibraryRemoval::pp_removeHistory(const QString& table, qint64 id)
{
    // The whole key is compared: "resource|12" leaves "resource|120" alone.
    return LibraryLinkRows(mLibrary).p_deleteRows(DBObjectHistory::kTable,
                         {Pair(QString(DBObjectHistory::kColumnObjectID), QString(table + u'|' + QString::number(id)))});
}

// --- Removing books

bool LibraryRemoval::removeBooks(const AppBookRef& book)
{
    if (!mLibrary.isValid() || !book)
        return false;
    const DBResourceRef record = book->resource();
    if (!record || !record->exists())
        return false;

    LibraryConnection::IdSnapshot ids;
    ids.keep(record, {DBObjectCore::kColumnId});
    const auto owner = record->owner();              // the removal lets go of it
    // The resource row takes its cover picture with it (its declared link).
    return mLibrary.connection().inOneFrame([&] { return mLibrary.remove(record) && p_cleanupForBookDeletion(record); },
                         [ids, record, owner] {
                             ids.restore();
                             record->setOwner(owner);
                         });
}

QList<AppBookRef> LibraryRemoval::removeBooks(const QList<AppBookRef>& books)
{
    return LibraryConnection::lastFirst<AppBookRef>(books, [this](const AppBookRef& book) {
        return book && book->isValid() && removeBooks(book);
    });
}

bool LibraryRemoval::p_cleanupForBookDeletion(const DBResourceRef& record)
{
    if (!mLibrary.isValid() || !record)
        return false;
    const qint64 id = record->id();
    const Pair book(SchemaNames::kResourceID, id);
    // Read through the link rows before they go; rows that could not be
    // read would be left behind, so a failed read fails the removal.
    const QList<DBAnnotationsRef> annotations = LibraryAnnotations(mLibrary).p_annotations(id, SchemaNames::kBookAnnotationLinks);
    if (mLibrary.connection().sqlite()->hasError())
        return false;
    const QList<qint64> reviews = pp_linkedReviewIDs(SchemaNames::kBookReviewLinks, book);
    if (mLibrary.connection().sqlite()->hasError())
        return false;
    const ZNTDBStorableList formats = LibraryLinkRows(mLibrary).p_linkEntry(DBResourceFormat::kTable, {book});
    if (mLibrary.connection().sqlite()->hasError())
        return false;

    if (!LibraryLinkRows(mLibrary).p_deleteRows(kRemovalContributorLinks, {book}) || !LibraryLinkRows(mLibrary).p_deleteRows(SchemaNames::kBookCollectionLinks, {book})
        || !LibraryLinkRows(mLibrary).p_deleteRows(SchemaNames::kBookAnnotationLinks, {book}) || !LibraryLinkRows(mLibrary).p_deleteRows(SchemaNames::kBookReviewLinks, {book})
        || !pp_removeHistory(DBResource::kTable, id) || !pp_removeUnusedAnnotations(annotations)
        || !pp_removeUnusedReviews(reviews))
        return false;
    for (const ZNTDBStorableRef& row : formats) {
        // Each format takes its location row with it (its declared link).
        if (!mLibrary.remove(std::make_shared<DBResourceFormat>(row->data())))
            return false;
    }
    record->setId(0);
    return true;
}

