#pragma once
// AppImportDatabase: the scratch database of one import session, SQLite's
// private temporary database (in memory up to its page cache, beyond it in a
// file deleted as it is made: nothing is left behind, a kill included),
// built from the resource "importDB.sql" each time one is made. It holds the staged items (table "resource", one
// DBResourceForImport a row), their reviews (table "reviews", by
// "resource_id") and five value lists for the short form's choices (table
// "lists": role and content).
//
// Every value reaches SQL bound, role codes included. The search takes its
// key literally: "O'Brien" finds O'Brien, and "%" or "_" match only
// themselves. Values of the lists compare without regard to the case of
// ASCII letters (the table's collation).
//
// Threads: any, one call at a time: every call takes the database's lock.
// The session's staging worker stores found items in batches, each batch
// under the lock (lock()) for one transaction; the event loop's calls (an
// edit, a filter, a removal, a cover read back) are short writes or reads,
// mostly of the page cache, and wait at most for the batch being stored. The library's values are read apart
// (readLibraryLists, on a worker with its own connection) and applied here
// (initLists), so that the interface thread never waits on the library.
//
// Failures: a database that could not be built (a missing resource, a script
// error) is not connected: the lists and searches answer empty, the writes
// false, lastResourceIndex 0; the connect failure went to the error-report
// service.

#include "database/generic/ZNTDB.h"
#include "staging/DBResourceForImport.h"
#include "library/AppDatabaseRef.h"

#include <QSet>
#include <QStringList>
#include <mutex>

class AppImportDatabase;
using AppImportDatabaseRef = std::shared_ptr<AppImportDatabase>;

class AppImportDatabase : public ZNTDatabaseLib::ZNTDB {
public:
    // Role codes of the lists (frozen).
    static constexpr QLatin1String kRoleAuthor{"aut"};
    static constexpr QLatin1String kRolePublisher{"pbl"};
    static constexpr QLatin1String kRoleBookType{"booktype"};
    static constexpr QLatin1String kRoleGenre{"genre"};
    static constexpr QLatin1String kRoleCollection{"collection"};

    // Made with make_shared, then open(): the temporary database, seeded with
    // the labels of every book type.
    static AppImportDatabaseRef create();
    bool open();

    // What the session takes from the library: its authors, publishers,
    // genres, collection names and book types.
    struct LibraryLists {
        QStringList authors, publishers, genres, collections, bookTypes;
    };
    static LibraryLists readLibraryLists(AppDatabase& library); // the library's thread
    // Adds the library's values; a book type is added only when its label
    // is not listed yet (it is added as the library has it).
    void initLists(const LibraryLists& lists);
    // Both at once, for a caller that may wait on the library; nothing for a
    // library that is none or not open.
    void initListsWithLibraryDB(const AppDatabaseRef& library);

    // The distinct values of a role, ascending.
    QStringList listOfAuthors() { return p_list(kRoleAuthor); }
    QStringList listOfPublishers() { return p_list(kRolePublisher); }
    QStringList listOfBookTypes() { return p_list(kRoleBookType); }
    QStringList listOfCategories() { return p_list(kRoleGenre); }
    QStringList listOfCollection() { return p_list(kRoleCollection); }
    bool hasAuthor(const QString& value) { return p_listItemID(kRoleAuthor, value) > 0; }
    bool hasPublisher(const QString& value) { return p_listItemID(kRolePublisher, value) > 0; }
    bool hasBookType(const QString& value) { return p_listItemID(kRoleBookType, value) > 0; }
    bool hasCategory(const QString& value) { return p_listItemID(kRoleGenre, value) > 0; }
    bool hasCollection(const QString& value) { return p_listItemID(kRoleCollection, value) > 0; }
    // True only when a new row was inserted (not for "" nor a value listed).
    bool addAuthor(const QString& value) { return p_addListItem(kRoleAuthor, value); }
    bool addPublisher(const QString& value) { return p_addListItem(kRolePublisher, value); }
    bool addBookType(const QString& value) { return p_addListItem(kRoleBookType, value); }
    bool addCategory(const QString& value) { return p_addListItem(kRoleGenre, value); }
    bool addCollection(const QString& value) { return p_addListItem(kRoleCollection, value); }

    // Inserts a new item (its id then comes from the insert) or updates a
    // stored one; then its type, genre, publisher, collection and authors go
    // into the lists and its reviews without "resource_id" are stored under
    // its id. The answer is whether the item's row was written.
    bool updateResource(const DBResourceForImportRef& item);
    // Where the items of this session find their covers' bytes once they
    // let them go (DBResourceForImport::letCoverStayIn): the picture of the
    // row of an id, under the database's lock; nothing once the database is
    // gone. None for a database that no shared pointer holds.
    DBResourceForImport::CoverSource coverSource();
    // New items of the rows whose title, genre, publisher, authors, language,
    // keywords, notes, identifiers, type (the key, or the type its label
    // names) or description contains key (ASCII letters in either case), in
    // the order stored; every item, by title, for the empty key. Each comes
    // with its stored reviews, its cover left here (letCoverStayIn).
    QList<DBResourceForImportRef> resourcesForKey(const QString& key);
    // New items of the rows of ids (those stored, in the order of ids), each
    // with its stored reviews; the covers' bytes are not read: each item
    // reads its own from here when asked (readCoverFrom). Read some hundred
    // rows per hold of the lock, so that another thread's call waits at most
    // for those.
    QList<DBResourceForImportRef> resourcesWithIds(const QList<qint64>& ids);
    // The ids of the rows resourcesForKey answers, in its order.
    QList<qint64> idsForKey(const QString& key);
    // Empties "resource" and "reviews" (so that no old review attaches to a
    // new item whose id is reused); the lists stay. True when an item went.
    bool removeAllResources();
    // Removes the stored items among items with their reviews, all in one
    // transaction (none when nothing was removed); answers how many went.
    qsizetype removeResources(const QList<DBResourceForImportRef>& items);
    // The same by the items' ids.
    qsizetype removeResourcesWithIds(const QList<qint64>& ids);
    qint64 lastResourceIndex()
    {
        const Lock held = lock();
        return maxRowID(QString(DBResourceForImport::kTable));
    }

    // After a rollback of the caller's transaction: the values the lists
    // hold are asked of the table again.
    void forgetListed()
    {
        const Lock held = lock();
        mListed.clear();
    }

    // The database's lock, held for a batch of calls that must not be
    // interleaved with another thread's (a transaction); calls of the
    // holding thread take it again.
    using Lock = std::unique_lock<std::recursive_mutex>;
    Lock lock() const { return Lock(mLock); }

    QVariant source() const override;                // none: the database has no file
    void showLocation() const {}                     // nothing to show for a temporary database

protected:
    QStringList p_list(const QString& role);
    qint64 p_listItemID(const QString& role, const QString& value);
    DBObjectCoreRef p_newListItem(const QString& role, const QString& value) const;
    bool p_addListItem(const QString& role, const QString& value);
    ZNTDatabaseLib::ZNTDBStorableList p_resourcesForKey(const QString& key);
    // The search of resourcesForKey: the statement for key, of columns, and its values.
    std::pair<QString, QVariantList> p_searchForKey(const QString& key, const QString& columns) const;

private:
    mutable std::recursive_mutex mLock;
    bool pp_insertListItems(ZNTDatabaseLib::ZNTDBStorableList& items);
    // Whether the lists hold value under role: known from a write or a read
    // before (mListed), else asked.
    bool pp_isListed(const QString& role, const QString& value);
    // The lists only grow: a value once listed stays (role, then the value
    // with its ASCII letters in lower case, as the table compares them).
    QSet<QString> mListed;                           // guarded by mLock
    static QString pp_listedKey(const QString& role, const QString& value);
    DBResourceForImport::ReviewList pp_reviewsOf(qint64 resourceID);
    QString mColumnsButPicture;                      // "resource"'s columns but the cover's bytes, for a SELECT
};
