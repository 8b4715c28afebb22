// AppDatabase: the formats of a book, books by id, books adopted from
// another connection. Rows become books in LibraryRows.
#include "library/AppDatabase.h"

#include "database/records/DBAnnotations.h"
#include "database/records/RecordValues.h"
#include "library/LibraryBookLists.h"
#include "library/LibraryRows.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

using namespace ZNTDatabaseLib;

QList<DBResourceFormatRef> AppDatabase::listOfBookFormats(const AppBookRef& book)
{
    if (!book || !book->existsInDB())
        return {};
    return LibraryRows(*this).formatsOfBook(book->resource()->id());
}

AppBookRef AppDatabase::bookByID(qint64 bookID)
{
    LibraryRows rows(*this);
    return rows.fullBook(rows.entityByID(bookID, DBResource::kTable), BookDetail::Full);
}

QList<AppBookRef> AppDatabase::bookByIDs(const QList<qint64>& bookIDs)
{
    QList<AppBookRef> books;
    const ZNTDBStorableList rows = LibraryRows(*this).entitiesByIDs(bookIDs, DBResource::kTable);
    const QHash<qint64, AppBookRef> byID = pp_fullBooksOfRows(rows);
    for (const ZNTDBStorableRef& row : rows) {
        if (AppBookRef book = byID.value(RecordValues::integer(row->data().value(QStringLiteral("id")))))
            books.append(std::move(book));
    }
    return books;
}

namespace {

// A record another connection read, handed to owner; one never stored keeps none.
template <typename Owner, typename Record>
void adoptRecord(const Owner& owner, const Record& record)
{
    if (record && record->owner() && record->owner() != owner)
        record->setOwner(owner);
}

// The notes and reviews a book or collection holds.
template <typename Owner, typename Item>
void adoptNotesAndReviews(const Owner& owner, Item& item)
{
    for (const DBReviewsRef& review : item.availableReviews())
        adoptRecord(owner, review);
    for (const DBAnnotationsRef& annotation : item.annotations())
        adoptRecord(owner, annotation);
}

} // namespace

void AppDatabase::adoptBooks(const QList<AppBookRef>& books)
{
    const auto owner = pp_ownerRef();
    const auto adopt = [&owner](const auto& record) { adoptRecord(owner, record); };
    for (const AppBookRef& book : books) {
        // A book still holding its row makes its record with the new owner.
        if (!book || book->setPendingRecordOwner(owner))
            continue;
        const DBResourceRef record = book->resource();
        adopt(record);
        adopt(record->objectHistory());
        // A basic book holds its row alone; asking it for formats would make
        // a main format from its metadata before anyone needs one.
        if (book->isBasic())
            continue;
        for (const DBResourceFormatRef& format : book->availableFormats())
            adopt(format);
        for (const DBResourceFormatRef& format : book->availableLocalizations())
            adopt(format);
        adoptNotesAndReviews(owner, *book);
    }
}

void AppDatabase::adoptCollection(const AppBookCollectionRef& collection)
{
    if (!collection)
        return;
    const auto owner = pp_ownerRef();
    const auto adopt = [&owner](const auto& record) { adoptRecord(owner, record); };
    adopt(collection->collection());
    adopt(collection->location());
    adoptNotesAndReviews(owner, *collection);
}

void AppDatabase::adoptContributor(const AppBookContributorRef& contributor)
{
    if (!contributor)
        return;
    const auto owner = pp_ownerRef();
    adoptRecord(owner, contributor->contributor());
    adoptRecord(owner, contributor->location());
}

QList<AppBookRef> AppDatabase::listOfBooks(BookDetails details)
{
    return LibraryBookLists(*this).listOfBooks(details);
}
