#pragma once
// LibraryCollections: the collections (series) of a library and the books'
// memberships in them, over the library's connection: collection records
// with their annotations, location, cover and reviews, their queries, and
// the link rows that put books into them with their numbers.
//
//   LibraryCollections collections(*library);
//   const AppBookCollectionRef saga = collections.collection(title, BookDetail::Cover);
//   collections.updateCollectionsAssociatedToBook(book, {saga});
//
// Runs on the thread of the library's connection. Nothing read here is
// kept: every call builds new records and lists, which belong to the
// caller, owned by the library. Each write is one transaction: all of its
// rows land or go, or none does, and then the objects get back the ids
// they had and the call answers false. A new row's id is set on its record
// at once, so the next save updates it. List forms handle their items last
// first, each in its own transaction, and answer those that succeeded in
// that order.

#include "database/generic/ZNTDBStorable.h"
#include "database/records/DBCollection.h"
#include "library/AppDatabaseRef.h"
#include "library/BookDetail.h"
#include "library/LibraryConnection.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class LibraryCollections {
public:
    explicit LibraryCollections(AppDatabase& library) : mLibrary(library) {}

    // Stores the picture of a collection or contributor scaled to a height of
    // 256 (width in proportion) as JPEG, over the row its pictureID names or
    // as a new row, and sets pictureID (the owner's row is written by the
    // caller). True when written, or when there is no picture (or one too
    // narrow to keep a column): pictureID and its row then stay.
    bool collectionCoverSet(const AppBookCollectionRef& collection);
    // Adds a collection not yet stored (its row, cover, location, and its
    // annotations each with a link row), or writes a stored one back:
    // changed annotations rewritten, new ones added and linked, those it no
    // longer holds (or whose text was emptied) unlinked and deleted when
    // nothing else uses them; cover and location rewritten in place, the
    // location row deleted when it has none. False for an invalid collection
    // or one without a title, or when a write failed.
    bool updateCollections(const AppBookCollectionRef& collection);
    // Takes the collections from the end of the list, which is left empty.
    QList<AppBookCollectionRef> updateCollections(QList<AppBookCollectionRef>& collections);
    // Removes a stored collection with its cover, location, history, its
    // books' memberships (the books stay), its annotation and review links,
    // and the annotations and reviews nothing else uses. Afterwards the
    // object holds no id of a stored row: saving it again adds it anew.
    bool removeCollections(const AppBookCollectionRef& collection);
    QList<AppBookCollectionRef> removeCollections(const QList<AppBookCollectionRef>& collections);
    // Makes the stored reviews of a stored collection match its review list,
    // linked in "resource_collection_link" (collectionID, reviewID); as
    // updateBookReviews does for books.
    bool updateCollectionReviews(const AppBookCollectionRef& collection, bool removeMissing);
    // Collections whose title contains filter (LIKE, as for contributors;
    // every collection for an empty filter), ascending by sort title, each
    // with notes, reviews, location and, with BookDetail::Cover, its cover.
    // indexOfAssociatedBook is -1 on collections not read for a book.
    QList<AppBookCollectionRef> listOfCollections(const QString& filter, BookDetails details);
    // The statement of every list of collections: columns of the collections
    // whose title is LIKE the value of listValues(filter) ("%" and "_" keep
    // their LIKE meaning; every collection for an empty filter), by the sort
    // text where a collection has one, else its title.
    static QString listStatement(const QString& columns, const QString& filter);
    static QVariantList listValues(const QString& filter);
    // The first collection whose title equals title exactly; none when none does.
    AppBookCollectionRef collection(const QString& title, BookDetails details);
    // The collection of that id, with its cover; none for no row.
    AppBookCollectionRef collectionByID(qint64 collectionID);
    // The collections of a stored book, each with the book's number in it in
    // indexOfAssociatedBook (0 for a membership without one), in the order
    // the memberships were made; empty for none or a book not stored.
    QList<AppBookCollectionRef> listOfCollectionsForBook(const AppBookRef& book, BookDetails details);
    // Distinct values of one collection column, ascending; none reads as "".
    QStringList listOfCollectionNames();
    QStringList listOfAccrualPolicies();
    QStringList listOfAccrualPeriods();
    // The highest book number in the collection; 0 when it has no numbered
    // member, for an id of 0 or less and for a title no collection has.
    qint64 maxBookIndexInCollection(qint64 collectionID);
    qint64 maxBookIndexInCollection(const QString& title);
    // The number of distinct books in the collection of that title (review
    // links are no books); 0 for a title no collection has.
    quint32 countBooksForCollection(const QString& title);
    // The distinct book types ("type" of "resource") among the books of a
    // stored collection, in the database's order; empty otherwise.
    QStringList listOfBooksTypesInCollection(const AppBookCollectionRef& collection);
    // Brings the memberships of a stored book in line with collections, in
    // one transaction (all of it lands or none, and the collections get back
    // the ids and numbers they had). Each entry names a collection by its
    // stored record, or, when not stored, by title: the first collection of
    // that exact title, or a new one inserted from the record (which gets its
    // id at once). indexOfAssociatedBook is the wanted number: above 0 (0.5
    // too) is written as given (no clash test), 0 or less keeps a present membership's
    // number for an entry named by title, moves a stored entry to the end
    // (written back into the entry), and gives a new membership the
    // collection's highest number plus 1. An entry for a collection the book
    // is already in, by record or by title, is that membership (the first
    // entry for a collection wins); memberships no entry names are deleted,
    // the other members keep their numbers. True when a link row was added,
    // renumbered or deleted; false for no change, a book that is none or not
    // stored, an entry without a record, or a failed write (then see error()).
    bool updateCollectionsAssociatedToBook(const AppBookRef& book,
                                                   const QList<AppBookCollectionRef>& collections);
    // Puts each stored book into each stored collection it is not in yet,
    // numbered after the collection's highest number, in list order; entries
    // not stored are passed over. One transaction: false, with nothing
    // written, when a link could not be added.
    bool collectionsLinkToBooks(const QList<AppBookCollectionRef>& collections,
                                        const QList<AppBookRef>& books);

    // The collection rows of a book, each also holding the book's
    // "resourceIndexInCollection", in the order the memberships were made.
    ZNTDatabaseLib::ZNTDBStorableList p_getCollectionsForBook(qint64 bookID);
    // A collection of a row (cover as details says).
    AppBookCollectionRef p_getBookCollection(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details);
    // The rows that hung on a collection whose row went, inside the caller's
    // frame; sets its id to 0.
    bool p_cleanupForBookCollectionDeletion(const DBCollectionRef& record);

private:
    // The steps of updateCollections, inside its frame.
    bool p_addCollection(const AppBookCollectionRef& collection);
    bool p_setCollection(const AppBookCollectionRef& collection);
    // What one of the program's own aggregate expressions gives over the
    // membership rows of a collection; 0 for an id of 0 or less, NULL or failure.
    qint64 p_statisticsOnCollection(qint64 collectionID, const QString& expression);
    // What a collection write may change in the objects: given back when
    // the write is undone.
    static void pp_keepIds(LibraryConnection::IdSnapshot& ids, const AppBookCollection& collection);

    AppDatabase& mLibrary;
};
