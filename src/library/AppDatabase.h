#pragma once
// AppDatabase: the library database of one library folder. It opens the
// SQLite file "Folvane.fvl" through the generic controller, loads or creates
// the settings "info.plist" beside it, prepares the four statements that run
// most often, and gives the rest of the program the library folder, the
// settings, record look-ups and link rows, backup and optimisation.
//
// The library folder holds "Folvane.fvl", "info.plist" and the empty marker
// ".metadata_never_index" (it keeps the system's search indexer out);
// libraryConnector() prepares a connector for a folder the way every opener
// does. A new database file is built from the resource "FolvaneDB.sql".
//
// Ownership: made with std::make_shared (entities it fetches hold it as
// their owner). dbSettings() is shared with the caller, not copied. Lists
// returned are new and belong to the caller.
//
// Threads: one thread at a time, like the controller under it: it takes no
// lock. A worker that reads the library while the window writes opens an
// AppDatabase of its own on the same file (WAL mode lets it read).
//
// Failures: status codes in error(), never exceptions: 1000 not connected,
// 1001 a backup destination that is no writable folder (or a settings file
// that could not be written), SQLite's code otherwise. Writes report a
// Boolean and show nothing; only a failed connect goes to the error-report
// service (through the controller).
//
// Safety: every value reaches SQL as a bound parameter; table and column
// names are checked against the schema before they are written into a
// statement. A link-row call with a pair that cannot give a condition is
// refused, so a DELETE never widens to more rows than its pairs name.
//
// Sources: each section below names the file that holds it, a section
// spread over several files names the file of each group ("// (file)").
//
// States: unopened (no connection, no statements, no settings) ->
// (connect succeeds) open: statements prepared, schema version brought to
// kSchemaVersion when the file can be written, settings loaded or written. A failed connect leaves it unopened with
// default settings that belong to no file. There is no close.

#include "core/FolderItem.h"
#include "core/Pair.h"
#include "library/BookDetail.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDB.h"
#include "database/records/AppDatabaseSettings.h"
#include "database/records/DBObjectCore.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppBookOwnerLibrary.h"

#include <QDateTime>
#include <QHash>
#include <QLatin1String>
#include <QPair>
#include <functional>
#include <span>
#include <utility>
#include <vector>

class ZNTSQLiteDBConnector;

class AppDatabase : public ZNTDatabaseLib::ZNTDB, public AppBookOwnerLibrary {
    friend class AppDatabaseTestSeam;                // the tests' door to the protected steps

public:
    // Names in every library folder (frozen: existing libraries hold them).
    static constexpr QLatin1String kDatabaseFileName{"Folvane.fvl"};
    // PRAGMA user_version of the schema this version writes: 1 the tables
    // of the creation script; 2 adds the quick search's text index
    // ("resource_search" and its triggers); 3 lets a list of books be
    // indexed at the end of its write ("resource_search_pending", triggers
    // that use it); 4 lets the contributor links' index on (contributorID,
    // role) also hold the book id, so that a contributor's books are read
    // from the index alone; 5 adds the text index of the contributors'
    // names ("contributor_search" and its triggers), so that the quick
    // search finds a name without reading every contributor, and an index
    // of the publication dates as texts, the form the quick search compares
    // a year or a month with. A file of
    // version 5 still opens in a program that knows an earlier version (an
    // index never changes what a query answers).
    static constexpr qint64 kSchemaVersion = 5;
    static constexpr QLatin1String kSettingsFileName{"info.plist"};
    static constexpr QLatin1String kNoIndexMarkerName{".metadata_never_index"};
    static constexpr QLatin1String kCreationScriptName{"FolvaneDB"};
    static constexpr QLatin1String kCreationScriptType{"sql"};

    static constexpr qint64 kStatusNotOpen = 1000;
    static constexpr qint64 kStatusNoFolder = 1001;

    AppDatabase() = default;                         // unopened
    ~AppDatabase() override;

    // A connector for the library in folder: its file is the folder's
    // "Folvane.fvl"; when that file does not exist yet, the creation script
    // resource is set. Creates the empty marker ".metadata_never_index" when
    // it is missing (never overwriting it). None when folder is no folder, or
    // the database has to be created and the script resource is missing.
    static std::shared_ptr<ZNTSQLiteDBConnector> libraryConnector(const FolderItem& folder);
    // A connection of the caller's own to the library kept in folder (a
    // worker's, beside the window's); none when the folder holds no library
    // file or it does not open. Never creates a library. (AppDatabaseStatus.cpp)
    static std::shared_ptr<AppDatabase> openExisting(const FolderItem& folder);

    // --- Opening (AppDatabase.cpp)
    // Opens the database through connector, prepares the statements, marks a
    // schema at version 0 as 1, and loads "info.plist" beside the database
    // file, or writes a new one (custom name = dbName(), last import = now)
    // when it is missing. An existing settings file is not rewritten. False
    // when no connection is held; the settings are then new defaults that
    // belong to no file.
    bool connect(const ZNTDatabaseLib::ZNTDBConnectorRef& connector) override;
    // The database file (a FolderItem) when open on a file; none otherwise.
    QVariant source() const override;
    // The connection's database name; when it is empty, the file's name
    // ("Untitled" for a database in memory). Empty when not open.
    QString dbName() const override;
    FolderItem rootFolder() const override;          // the folder of the database file; none when not open
    // rootFolder() with its links resolved, read by connect() on the thread
    // that opened the library, so that windows compare paths with it
    // without asking the disk; empty when not open on a file.
    QString canonicalRootPath() const { return mCanonicalRoot; }
    std::shared_ptr<AppDatabaseSettings> dbSettings() const { return mDBSettings; } // none before connect
    // Whether the quick search may ask the text index (it is there, at the
    // version that keeps it up to date); set at every connect.
    bool hasSearchIndex() const { return mHasSearchIndex; }
    // Sets the settings' last import date to now and writes them to their
    // file; nothing before the first connect.
    void dbUpdateLastImportDate();

    // --- Books from elsewhere (AppDatabase.cpp)
    // True when the library holds a book with the uid of book's record; false
    // for none, an empty uid or an unopened library. Always asks the file.
    virtual bool hasForeignBook(const AppBookRef& book);

    // --- Formats (AppDatabaseFormats.cpp). Each call is one transaction: every row lands or none
    // does, and on failure the records get back the ids they had.
    // Writes the formats of a stored book, then its localised copies; false
    // for a book that is none or not stored, or when a write failed.
    virtual bool updateBookFormats(const AppBookRef& book);
    // The formats of several books, each as updateBookFormats writes them,
    // in one transaction (one commit for all); answers, by position, whether
    // each book's formats were written. A book whose write failed is left
    // out and the others stay; when the commit fails none is written and
    // every record gets back the ids it had.
    virtual QList<bool> updateBooksFormats(const QList<AppBookRef>& books);
    // Deletes the rows of the stored formats with their location rows; false
    // when one could not be deleted (then none is).
    virtual bool removeBookFormats(const QList<DBResourceFormatRef>& formats);

    // --- Reviews (AppDatabaseReviews.cpp). Each call is one transaction, like the formats.
    // Makes the stored reviews of a stored book match its review list: with
    // removeMissing, stored reviews the list no longer holds go first, with
    // their link rows; then each review is updated or inserted (a new one
    // gets its id at once) and linked once in "resource_reviews_link".
    // False for a book that is none or not stored, or when a write failed.
    virtual bool updateBookReviews(const AppBookRef& book, bool removeMissing);
    // Deletes the given stored reviews of owner (a stored DBResource or
    // DBCollection) with their link rows; false for any other owner or when
    // a row could not be deleted (then none is).
    virtual bool removeReviews(const QList<DBReviewsRef>& reviews, const DBObjectCoreRef& owner);

    // --- Pictures (AppDatabasePictures.cpp)
    // Stores the cover of book's e-book record as a "pictures" row of 197 x
    // 256: a portrait or square cover stretched to it and stored as JPEG, a
    // landscape cover fitted to the width against the bottom edge on a
    // transparent ground and stored as PNG. The row is rewritten in place
    // when the book's record has a pictureID that names a row, else inserted;
    // the record's pictureID is set (the book's own row is written by the
    // caller). Its frame nests in the caller's transaction. True when the
    // row was written, or when the book has no cover (nothing is written and
    // pictureID stays); false when a write failed or the library is not open.
    virtual bool bookCoverSet(const AppBookRef& book);
    // Drops the stored cover of a stored book: the "pictures" row its
    // record's pictureID names is deleted and pictureID becomes 0 (the
    // book's own row is written by the caller, so the shelf falls back to
    // the default cover). Nests in the caller's transaction. True when done
    // or when the book had no stored cover; false when the delete failed or
    // the library is not open.
    virtual bool bookCoverRemove(const AppBookRef& book);

    // --- Backup (AppDatabaseMaintenance.cpp)
    // The name of a backup folder: "YYYY_MM_DD_hhmmss_NN_name", NN the
    // number in at least two digits; characters that would leave the folder
    // ("/", "\", control characters) in name become "_".
    static QString backupFolderName(const QDateTime& when, int number, const QString& name);

    // --- Storing books (AppDatabaseBooks.cpp): adding, writing back, contributors of a book
    // Each book is one transaction: all of its rows land, or none does and
    // its records get back the ids they had. A new row's id is set on its
    // record at once, so the next save updates it.
    // Stores the books taken from the end of books (left empty) through the
    // single form and answers those stored, last first. They are committed
    // in groups of up to 5,000 rather than one by one (with a larger page
    // cache while the call runs); a group whose commit fails is left out of
    // the answer, its books' ids given back.
    virtual QList<AppBookRef> updateBooks(QList<AppBookRef>& books);
    // Writes a stored book back (p_setBook) or adds any other (p_addBook).
    // False for none, an invalid book, an unopened library or a failed write.
    virtual bool updateBooks(const AppBookRef& book);
    // Writes the status word of each stored book (id, status) in one
    // transaction: every row changes, or none does and the call answers
    // false. Ids of no row are passed over. (AppDatabaseStatus.cpp)
    virtual bool updateBooksStatus(const QList<QPair<qint64, qint64>>& statuses);

    // --- Removing books; collection and contributor records
    // Each book, collection or contributor is written or removed in one
    // transaction: all of its rows land or go, or none does, and then the
    // objects get back the ids they had and the call answers false. A new
    // row's id is set on its record at once, so the next save updates it.
    // List forms handle their items last first, each in its own transaction,
    // and answer those that succeeded in that order.

    // (AppDatabaseRemoval.cpp)
    // Removes the book's resource row with its cover picture, its formats
    // with their locations, its history row and its link rows to
    // contributors, collections, annotations and reviews; then the
    // annotations and reviews that nothing else uses any more. Contributors,
    // collections and other books stay. Its record's id becomes 0. False for
    // none, a book that is not stored, or when a row could not be deleted.
    virtual bool removeBooks(const AppBookRef& book);
    // The valid books of the list (which is not changed), as above.
    virtual QList<AppBookRef> removeBooks(const QList<AppBookRef>& books);

    // (AppDatabaseCollections.cpp)
    // Stores the picture of a collection or contributor scaled to a height of
    // 256 (width in proportion) as JPEG, over the row its pictureID names or
    // as a new row, and sets pictureID (the owner's row is written by the
    // caller). True when written, or when there is no picture (or one too
    // narrow to keep a column): pictureID and its row then stay.
    virtual bool collectionCoverSet(const AppBookCollectionRef& collection);
    // (AppDatabaseContributors.cpp)
    virtual bool contributorImageSet(const AppBookContributorRef& contributor);

    // (AppDatabaseCollections.cpp)
    // Adds a collection not yet stored (its row, cover, location, and its
    // annotations each with a link row), or writes a stored one back:
    // changed annotations rewritten, new ones added and linked, those it no
    // longer holds (or whose text was emptied) unlinked and deleted when
    // nothing else uses them; cover and location rewritten in place, the
    // location row deleted when it has none. False for an invalid collection
    // or one without a title, or when a write failed.
    virtual bool updateCollections(const AppBookCollectionRef& collection);
    // Takes the collections from the end of the list, which is left empty.
    virtual QList<AppBookCollectionRef> updateCollections(QList<AppBookCollectionRef>& collections);
    // Removes a stored collection with its cover, location, history, its
    // books' memberships (the books stay), its annotation and review links,
    // and the annotations and reviews nothing else uses. Afterwards the
    // object holds no id of a stored row: saving it again adds it anew.
    virtual bool removeCollections(const AppBookCollectionRef& collection);
    virtual QList<AppBookCollectionRef> removeCollections(const QList<AppBookCollectionRef>& collections);
    // Makes the stored reviews of a stored collection match its review list,
    // linked in "resource_collection_link" (collectionID, reviewID); as
    // updateBookReviews does for books.
    virtual bool updateCollectionReviews(const AppBookCollectionRef& collection, bool removeMissing);

    // (AppDatabaseContributors.cpp)
    // Adds a contributor not yet stored (description row, picture, location,
    // then its row) or writes a stored one back: the description row
    // rewritten in place (deleted when the text is empty), the location row
    // likewise, the picture rewritten when there is one. The role is not
    // stored here: it lives on the books' link rows. False for an invalid
    // contributor or one without a name, or when a write failed.
    virtual bool updateContributors(const AppBookContributorRef& contributor);
    // Takes the contributors from the end of the list, which is left empty.
    virtual QList<AppBookContributorRef> updateContributors(QList<AppBookContributorRef>& contributors);
    // Removes a stored contributor with its description, picture, location,
    // history and every link row to books (the books stay). Afterwards the
    // object holds no id of a stored row.
    virtual bool removeContributors(const AppBookContributorRef& contributor);
    virtual QList<AppBookContributorRef> removeContributors(const QList<AppBookContributorRef>& contributors);

    // --- Reading: rows by id, annotations, contributors, collections,
    // books from rows, collection membership
    // Nothing read here is kept: every call builds new records and lists,
    // which belong to the caller; each read sets this database as the owner
    // of the records it builds. A library that is not open answers empty
    // lists, none, 0 or false, with status 1000 where a statement was asked
    // for. Values reach SQL bound; only names of the schema are written in.

    // (AppDatabaseRows.cpp)
    // The picture stored in "pictures" under that id (its bytes decoded);
    // none for an id of 0 or less, a missing row or bytes that are no
    // picture. Const for the books and contributors that ask their owner.
    QImage imageByID(qint64 pictureID) const override;
    // The same picture's bytes as stored (not decoded); empty for none. For
    // a worker that decodes pictures on other threads than the connection's.
    QByteArray pictureBytesByID(qint64 pictureID) const { return pp_pictureBytes(pictureID); }
    // The pictures of those ids, one per row found, in the database's order
    // (an id twice gives one); a null image for a row without a picture.
    virtual QList<QImage> imagesByIDs(const QList<qint64>& pictureIDs);

    // (AppDatabaseAnnotationQueries.cpp)
    // Every "kwd" row's content, ascending: a keyword shared by several books
    // comes once per row; rows no book links any longer are listed too.
    virtual QStringList listOfKeywords();

    // (AppDatabaseContributorQueries.cpp)
    // Names of the contributors linked to at least one book as author
    // ("aut") or publisher ("pbl") whose name contains filter (SQL LIKE: "%"
    // and "_" are wildcards; ASCII letters match in either case); one entry
    // per distinct name and sort name, ascending by sort name.
    virtual QStringList listOfAuthors(const QString& filter);
    virtual QStringList listOfPublisher(const QString& filter);
    // The same contributors as objects (one per contributor row), with role,
    // description and location; the picture only with BookDetail::Picture
    // (else it is read on first use through the owner).
    virtual QList<AppBookContributorRef> listOfContributors(const QString& role, const QString& filter,
                                                            BookDetails details);
    // The contributors of a stored book in one role, in the book's list
    // order; empty for none, a book not stored or an empty role.
    virtual QList<AppBookContributorRef> listOfContributorsForBook(const AppBookRef& book, const QString& role,
                                                                   BookDetails details);
    // The contributor row of that id, whether or not any book links it, with
    // the role given and its picture; none for no row.
    virtual AppBookContributorRef contributorByID(qint64 contributorID, const QString& role);

    // (AppDatabaseCollectionQueries.cpp)
    // Collections whose title contains filter (LIKE, as for contributors;
    // every collection for an empty filter), ascending by sort title, each
    // with notes, reviews, location and, with BookDetail::Cover, its cover.
    // indexOfAssociatedBook is -1 on collections not read for a book.
    virtual QList<AppBookCollectionRef> listOfCollections(const QString& filter, BookDetails details);
    // The first collection whose title equals title exactly; none when none does.
    virtual AppBookCollectionRef collection(const QString& title, BookDetails details);
    // The collection of that id, with its cover; none for no row.
    virtual AppBookCollectionRef collectionByID(qint64 collectionID);
    // The collections of a stored book, each with the book's number in it in
    // indexOfAssociatedBook (0 for a membership without one), in the order
    // the memberships were made; empty for none or a book not stored.
    virtual QList<AppBookCollectionRef> listOfCollectionsForBook(const AppBookRef& book, BookDetails details);
    // The same for many stored books at once, by book id (a book in no
    // collection has no entry), read kBooksPerRead books at a time; each
    // collection's own rows are read once per read, not once per book. With
    // BookDetail::Basic each collection holds its row alone (no notes,
    // reviews, location or picture): what a list of titles needs.
    QHash<qint64, QList<AppBookCollectionRef>> listOfCollectionsForBooks(const QList<qint64>& bookIDs,
                                                                          BookDetails details);
    // Distinct values of one collection column, ascending; none reads as "".
    virtual QStringList listOfCollectionNames();
    virtual QStringList listOfAccrualPolicies();
    virtual QStringList listOfAccrualPeriods();
    // The highest book number in the collection; 0 when it has no numbered
    // member, for an id of 0 or less and for a title no collection has.
    virtual qint64 maxBookIndexInCollection(qint64 collectionID);
    virtual qint64 maxBookIndexInCollection(const QString& title);
    // The number of distinct books in the collection of that title (review
    // links are no books); 0 for a title no collection has.
    virtual quint32 countBooksForCollection(const QString& title);
    // The distinct book types ("type" of "resource") among the books of a
    // stored collection, in the database's order; empty otherwise.
    virtual QStringList listOfBooksTypesInCollection(const AppBookCollectionRef& collection);

    // (AppDatabaseBooksFromRows.cpp)
    // The formats of a stored book, each with its location when its row is
    // there. A format whose file is missing is listed all the same (the
    // book shows it as missing): reading never deletes a row.
    virtual QList<DBResourceFormatRef> listOfBookFormats(const AppBookRef& book);
    // The book of that id in the full form, without cover; none for an id of
    // 0 or less, no row, or a row without title. A basic book asks its owner
    // library for its full form through this.
    virtual AppBookRef bookByID(qint64 bookID);
    // Full books of those ids, without covers, in the database's order: one
    // entry per row found, none where a row has no title.
    virtual QList<AppBookRef> bookByIDs(const QList<qint64>& bookIDs);
    // The full books of those ids, each as bookByID reads it: one entry per
    // id, in the order given, none where bookByID gives none (an id of 0 or
    // less, no row, a row without title); an id given twice gives the same
    // book twice. What hangs on the books is read kBooksPerRead books at a
    // time with one statement per table, kept prepared on the connection.
    static constexpr qsizetype kBooksPerRead = 500;
    QList<AppBookRef> fullBooksByIDs(const QList<qint64>& bookIDs);
    // Makes this library the owner of every record of the books that another
    // library read (the resource row, its history, and for full books the
    // formats, localised copies, reviews and annotations), so that what the
    // books read later (covers, the full form, pictures) comes through this
    // library's connection. Books read by a worker's connection to the same
    // file are adopted before they reach the window. Uses no connection: the
    // thread that holds the books may call it. Records without an owner
    // (never stored) stay without one; none is passed over.
    void adoptBooks(const QList<AppBookRef>& books);
    // The same for a collection (its record, annotations, reviews and
    // location) and a contributor (its record and location) another
    // connection to this library read.
    void adoptCollection(const AppBookCollectionRef& collection);
    void adoptContributor(const AppBookContributorRef& contributor);
    // The stored cover of a stored book; none otherwise.
    virtual QImage bookCoverGet(const AppBookRef& book);

    // (AppDatabaseMembership.cpp)
    // Brings the memberships of a stored book in line with collections, in
    // one transaction (all of it lands or none, and the collections get back
    // the ids and numbers they had). Each entry names a collection by its
    // stored record, or, when not stored, by title: the first collection of
    // that exact title, or a new one inserted from the record (which gets its
    // id at once). indexOfAssociatedBook is the wanted number: 1 or more is
    // written as given (no clash test), below 1 keeps a present membership's
    // number for an entry named by title, moves a stored entry to the end
    // (written back into the entry), and gives a new membership the
    // collection's highest number plus 1. An entry for a collection the book
    // is already in, by record or by title, is that membership (the first
    // entry for a collection wins); memberships no entry names are deleted,
    // the other members keep their numbers. True when a link row was added,
    // renumbered or deleted; false for no change, a book that is none or not
    // stored, an entry without a record, or a failed write (then see error()).
    virtual bool updateCollectionsAssociatedToBook(const AppBookRef& book,
                                                   const QList<AppBookCollectionRef>& collections);
    // Puts each stored book into each stored collection it is not in yet,
    // numbered after the collection's highest number, in list order; entries
    // not stored are passed over. One transaction: false, with nothing
    // written, when a link could not be added.
    virtual bool collectionsLinkToBooks(const QList<AppBookCollectionRef>& collections,
                                        const QList<AppBookRef>& books);

    // --- Lists, quick search, advanced query, duplicates, statistics
    // (AppDatabaseStatistics.cpp)
    // Statistics read only and cache nothing; an unopened library or a
    // failed statement answers 0 or an empty list.
    virtual quint32 countBooks();
    virtual quint32 countCollections();
    virtual quint32 countCategories();               // distinct genres; NULL not counted, "" counted
    virtual quint32 countEBooks();
    virtual quint32 countPDFs();
    virtual quint32 countComics();
    virtual qint64 countAuthors();                   // contributors with at least one "aut" link
    virtual qint64 countPublishers();                // ... one "pbl" link
    virtual qint64 countBooksForStatus(qint64 flags); // books carrying every bit of flags (0: all)
    // Bytes of the formats measured in "Kb" whose location kind contains kind.
    virtual quint64 bytesSizeOfDataType(const QString& kind);
    // Bytes of the formats measured in "Kb" whose files lie outside the
    // library folder: every kind that names a file (paths, saved links,
    // bookmarks, file URLs) and is not library-relative; web addresses and
    // embedded data are no files and count nowhere.
    virtual quint64 bytesSizeOutsideLibrary();
    // (language as stored, share of all books in percent), languages in
    // ascending order; a NULL language comes first as "" and counts the
    // books whose language is "".
    virtual QList<Pair> languagesStatistics();
    // Every distinct genre ("" included, first) for an empty filter; else the
    // non-empty genres containing filter ("%" and "_" act as wildcards), in
    // the order of the books' sort titles.
    virtual QStringList listOfGenres(const QString& filter);
    virtual QStringList listOfBookTypes();           // distinct types, ascending ("" for NULL)

    // (AppDatabaseLists.cpp)
    // Book lists. Each answers a new list the caller owns, empty when
    // nothing is found or the library cannot answer (then error() is 1000);
    // details says the form of the books (BookDetail::Basic: only their
    // resource row, what lists show) and whether they carry their covers.
    // The lists without details give basic books without covers.
    virtual QList<AppBookRef> listOfBooks(BookDetails details); // by sort title
    // count books from position first of that list (a screenful); empty
    // for a negative first or a count below 1.
    virtual QList<AppBookRef> listOfBooks(BookDetails details, qint64 first, qint64 count);
    virtual QList<AppBookRef> listOfEBooks();        // the four kinds: by sort title, descending
    virtual QList<AppBookRef> listOfComics();
    virtual QList<AppBookRef> listOfPDF();
    virtual QList<AppBookRef> listOfTextDocuments();
    virtual QList<AppBookRef> listOfBooksForStatus(qint64 flags); // every bit of flags (0: all books)
    // The books added at or after since (none: the last import date); empty
    // when there is no date or it is not in the past.
    virtual QList<AppBookRef> listOfBooksForDate(const QDateTime& since);
    virtual QList<AppBookRef> listOfBooksForCategories(const QString& genre, BookDetails details);
    // The books without a genre (NULL or ""), by sort title.
    virtual QList<AppBookRef> listOfBooksWithoutGenre(BookDetails details);
    // The books of the first collection titled exactly title.
    virtual QList<AppBookRef> listOfBooksInCollection(const QString& title);
    virtual QList<AppBookRef> listOfBooksInCollection(const AppBookCollectionRef& collection, BookDetails details);
    // The books linked to a stored contributor in its role.
    virtual QList<AppBookRef> listOfBooksForContributor(const AppBookContributorRef& contributor);

    // (AppDatabaseQuickSearch.cpp)
    // The quick search of the window's search field: a rating ("7", ">=7"),
    // a year, a year and month or a date, each with an optional operator
    // (">1984" is after 1984, "<=1999" up to its end), or else free text
    // looked for in titles, genres, types (also by their labels),
    // contributors, collections and annotations; synopses only when asked.
    // Typed "%" and "_" are searched as they are. Each book once, basic.
    virtual QList<AppBookRef> booksForKey(const QString& key, bool synopses);

    // The advanced search's query as data, never SQL text: conditions of a
    // key (table, column, role, data type: what an AppAdvancedQueryKeyInfo
    // holds), an operator and the typed value. The table must be
    // "resource", "contributor", "collection", "annotations" or
    // "resourceFormat" and the field one of its columns; values and roles
    // are bound. Under matchAll every condition is a branch of its own of
    // the intersection: "notes contain X" and "keywords contain Y" find the
    // books that have both, in two annotations or one. A value type; any
    // thread.
    struct AdvancedQuery {
        enum class Operator {
            Contains,        // LIKE '%' || value || '%' ("%" and "_" typed are searched as they are)
            DoesNotContain,  // NOT LIKE '%' || value || '%'
            BeginsWith,      // LIKE value || '%'
            EndsWith,        // LIKE '%' || value
            Is,              // =
            IsNot,           // <>
            Less,            // <
            Greater,         // >
            AtMost,          // <=
            AtLeast,         // >=
        };
        struct Condition {
            QString table;
            QString field;
            QString role;                            // "aut", "pbl", "note", ...; "" for any
            // "numerictype": the value is a rating, a number with at most one
            // decimal ("4", "3.5"), compared as a number. "datetype": a
            // year, a year and a month or a day, the comparisons by the
            // period it names (SearchDatePeriod), the text operators on the
            // date's text. Anything else: text.
            QString dataType;
            Operator op = Operator::Contains;
            QVariant value;
        };
        QList<Condition> conditions;
        bool matchAll = true;                        // all (INTERSECT) or any (UNION)

        // The operator of a condition symbol of the localised lists
        // (AppLocalizedQueryKey::symbols(), blanks and letter case aside);
        // none for any other text.
        static std::optional<Operator> operatorForSymbol(const QString& symbol);
        // Whether value reads as a value of dataType (see Condition); a
        // query with a value that does not is refused.
        static bool valueReadsAs(const QString& dataType, const QString& value);
    };
    // (AppDatabaseAdvancedQuery.cpp)
    // The books that the query selects, each once, basic; empty, running
    // no statement, for a query without conditions or with one that cannot
    // be built (a table, field or value it cannot use).
    virtual QList<AppBookRef> booksForAdvancedQuery(const AdvancedQuery& query);

    // (AppDatabaseDuplicates.cpp)
    // The stored books that may be book (before it is imported): titles
    // containing its title whose words match more than 60% in nearly the
    // same places, sharing an author when book has any. Full books.
    virtual QList<AppBookRef> checkBookForPossibleDuplicates(const ZNTEBookLib::ZNTEBookRef& book);

protected:
    // Copies the library into a new folder of its own inside destination (a
    // FolderItem of a writable folder) with SQLite's online backup, and
    // records the backup date in the settings. A copy that fails is removed
    // with its folder; the status says why.
    bool p_doBackup(const QVariant& destination) override;
    // VACUUM; false with SQLite's code when it fails.
    bool p_doOptimization() override;

    // --- Record look-up and link rows. Pairs: column on the left, value on
    // (AppDatabaseLinks.cpp)
    // the right. A pair is usable when its column is a column of the table
    // (letter case ignored) and its value is not none; the empty text is a
    // value. Every list-taking call refuses (0, false, an empty list, and no
    // statement run) when the table is unknown, when no pair is given or
    // when any pair is unusable.
    // The id of the first row whose column equals value as text; 0 when none
    // matches, when the value's text is empty or on refusal.
    virtual qint64 p_recordID(const Pair& pair, const QString& table);
    // The id of the first row that matches every pair; 0 when none does.
    virtual qint64 p_recordID(const QList<Pair>& pairs, const QString& table);
    // Inserts one row holding the pairs' values (a later pair of the same
    // column wins); the row's own id comes from SQLite. No check for an equal
    // row. Runs in a frame that nests in the caller's transaction.
    virtual bool p_linkEntryAdd(const QString& table, const QList<Pair>& pairs);
    // Deletes every row that matches all pairs, together; true when at least
    // one was deleted.
    virtual bool p_linkEntryRemove(const QString& table, const QList<Pair>& pairs);
    virtual bool p_linkEntryExists(const QString& table, const QList<Pair>& pairs);
    // Every matching row as a generic entity, in the database's order.
    virtual ZNTDatabaseLib::ZNTDBStorableList p_linkEntry(const QString& table, const QList<Pair>& pairs);
    // Deletes the link row between an annotation or a review and the book or
    // collection that owns it. False for any other kind of record, a record
    // or owner that is none or not stored, or an unopened library.
    virtual bool p_removeLinkForObj(const DBObjectCoreRef& record, const DBObjectCoreRef& owner);

    // (AppDatabaseFormats.cpp)
    // Writes each format with its location, in list order: formats marked
    // hiddenToDB are passed over, and so are new ones named "???". A stored
    // format's location row is rewritten (or made, when it has none or its
    // row is gone) and its own row updated; a new one gets its location row,
    // the book id when its resourceID is 0, and its new id from the insert.
    // Never deletes a format. True when everything was written.
    bool p_updateFormats(qint64 bookId, const QList<DBResourceFormatRef>& formats);
    // (AppDatabaseReviews.cpp)
    // The stored reviews linked to one owner: through "resource_reviews_link"
    // (also for an empty linkTable) by "resourceID", or through
    // "resource_collection_link" by "collectionID". Any other table gives
    // an empty list, as does an owner without reviews.
    QList<DBReviewsRef> p_reviews(qint64 ownerID, const QString& linkTable);
    // The review writes of one owner, inside the caller's frame.
    bool p_updateReviews(qint64 ownerID, const QList<DBReviewsRef>& reviews, bool removeMissing,
                         const QString& linkTable);

    // --- Internals of storing books
    // (AppDatabaseBooks.cpp)
    // Adds a book that is not stored: cover, row, history, formats and
    // localised copies, reviews, annotations (notes and keywords reuse an
    // equal row), publisher, series and authors with their link rows. Ids
    // its records carry from elsewhere are dropped first: they name rows
    // that are not the book's. False, with nothing written, when a write fails.
    bool p_addBook(const AppBookRef& book);
    // Writes a stored book back as a difference against its rows: changed
    // annotations rewritten, dropped ones unlinked (and deleted when nothing
    // else uses them), then cover, contributors, reviews, series link (its
    // index kept when the book gives none), the row, the history's date and
    // the formats. False, with nothing written, when a write fails.
    bool p_setBook(const AppBookRef& book);
    // (AppDatabaseBookContributors.cpp)
    // Brings a stored book's author and publisher links into line with its
    // metadata record: links still named stay (an author moved to its place
    // in the whole list, empty names included), the others go, names left
    // over get new links; a link whose contributor row is gone is left
    // alone. Contributor rows are found by name or made, never deleted. In a
    // frame of its own that nests in the caller's; false when a write failed.
    bool p_setBookContributors(const AppBookRef& book, const DBResourceRef& record);
    // (AppDatabaseBooks.cpp)
    // The steps, inside the caller's frame: false as soon as a write fails.
    // One book's rows in one transaction (added, or written back): on
    // success the record gets its history and, inside an array call, its
    // ids wait for the group's commit; on failure its ids are given back.
    bool pp_writeBook(const AppBookRef& book, bool adding);
    bool pp_addBookRows(const AppBookRef& book, const DBResourceRef& record, const QList<DBResourceFormatRef>& formats,
                        const QList<DBAnnotationsRef>& annotations, DBObjectHistoryRef& history);
    bool pp_setBookRows(const AppBookRef& book, const DBResourceRef& record,
                        const QList<DBAnnotationsRef>& annotations, DBObjectHistoryRef& history);
    bool pp_setBookAnnotations(qint64 bookId, const QList<DBAnnotationsRef>& annotations);
    bool pp_setBookSeries(const AppBookRef& book, qint64 bookId);
    // (AppDatabaseBookContributors.cpp)
    // The id of the contributor of that name (as given, not trimmed), made
    // when missing: a publisher sorts by its name, an author by its last
    // word. 0 for an empty name, -1 when the row could not be written.
    qint64 pp_contributorFor(const QString& name, bool publisher);
    // (AppDatabaseBooks.cpp)
    // The same for a collection by title; a new one sorts by its title.
    qint64 pp_collectionFor(const QString& title);
    // (AppDatabaseBookContributors.cpp)
    // An author link at index (from 1), or the publisher link for index 0.
    bool pp_linkContributor(qint64 bookId, qint64 contributorId, qint64 index);
    // (AppDatabaseBooks.cpp)
    // Statements of the book writes, compiled once per connection (names
    // fixed in the source, values bound): the first column of the first
    // row (0 for none, -1 when the statement failed), or a write.
    qint64 pp_firstID(const QString& sql, const QVariantList& values);
    bool pp_run(const QString& sql, const QVariantList& values);
    // Inserts one row inside the caller's frame and sets its id.
    bool pp_insertRecord(const DBObjectCoreRef& record);
    // While an array call runs: the stored books whose rows wait for their
    // group's commit, with the ids to give back when it fails.
    struct StoringGroup;
    StoringGroup* mStoringGroup = nullptr;

    // --- Internals of removing books and of collection and contributor records
    // (AppDatabaseRemoval.cpp)
    // All of these run inside the caller's transaction and answer false as
    // soon as a write fails; the caller undoes the whole.
    // The rows that hung on a book whose resource row went; sets its id to 0.
    bool p_cleanupForBookDeletion(const DBResourceRef& record);
    // (AppDatabaseCollections.cpp)
    // The same for a collection whose row went.
    bool p_cleanupForBookCollectionDeletion(const DBCollectionRef& record);
    bool p_addCollection(const AppBookCollectionRef& collection);
    bool p_setCollection(const AppBookCollectionRef& collection);
    // (AppDatabaseContributors.cpp)
    bool p_addContributor(const AppBookContributorRef& contributor);
    bool p_setContributor(const AppBookContributorRef& contributor);
    // (AppDatabaseCollections.cpp)
    // Writes a picture (a QImage, or the bytes this program encoded from
    // one, written as they are) over the row pictureID names, or as a new row
    // whose id goes to pictureID. Shared by every owner of a picture.
    bool p_storePicture(const QVariant& picture, const QString& label, qint64& pictureID);
    // source drawn stretched over a new transparent picture of size; none for
    // no source or an empty size.
    static QImage pp_pictureStretched(const QImage& source, const QSize& size);
    // The collection and contributor form: 256 high, width in proportion.
    bool pp_storeOwnerPicture(const QImage& source, const QString& label, qint64& pictureID);
    // Writes location over the row locationID names (or a new row, whose id
    // goes to locationID and to the record); none, or a location without
    // content, deletes that row and sets locationID to 0.
    bool pp_storeLocation(const DBLocationRef& location, qint64& locationID);
    // (AppDatabaseRemoval.cpp)
    // Deletes the rows matching pairs; true also when none matched.
    bool pp_deleteRows(const QString& table, const QList<Pair>& pairs);
    bool pp_rowExists(const QString& table, qint64 id);
    // The distinct review ids of the rows of linkTable that match owner.
    QList<qint64> pp_linkedReviewIDs(const QString& linkTable, const Pair& owner);
    // Deletes the annotations (reviews) that no link row, and no
    // contributor's description, uses any more.
    bool pp_removeUnusedAnnotations(const QList<DBAnnotationsRef>& annotations);
    bool pp_removeUnusedReviews(const QList<qint64>& reviewIDs);
    // Deletes the history row "table|id".
    bool pp_removeHistory(const QString& table, qint64 id);
    // (AppDatabase.cpp)
    // Runs write as one transaction (a savepoint, so it nests in the
    // caller's): all it wrote stays, or, when it answers false or the frame
    // cannot be opened or released, nothing does and undo runs. The failing
    // write's status stays in error().
    bool pp_inOneFrame(const std::function<bool()>& write, const std::function<void()>& undo = {});
    // The items for which the one-item call answers true, last item first;
    // each call is a transaction of its own, so one that fails leaves the
    // others written. The second form empties items.
    template <class T>
    static QList<T> pp_lastFirst(const QList<T>& items, const std::function<bool(const T&)>& call)
    {
        QList<T> done;
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            if (call(*it))
                done.append(*it);
        }
        return done;
    }
    template <class T>
    static QList<T> pp_eachFromEnd(QList<T>& items, const std::function<bool(const T&)>& call)
    {
        const QList<T> taken = std::exchange(items, {});
        return pp_lastFirst(taken, call);
    }
    // Columns of records that a write may change, given back when its
    // transaction is undone (a column that was absent is removed again).
    class IdSnapshot {
    public:
        void keep(const DBObjectCoreRef& record, std::initializer_list<QLatin1String> columns);
        void restore() const;
    private:
        struct Saved {
            DBObjectCoreRef record;
            QString column;
            bool present;
            QVariant value;
        };
        QList<Saved> mSaved;
    };
    static void pp_keepIds(IdSnapshot& ids, const AppBookCollection& collection);
    static void pp_keepIds(IdSnapshot& ids, const AppBookContributor& contributor);

    // --- Internals of reading
    // (AppDatabaseRows.cpp)
    // Rows as generic entities owned by this database (column name -> value).
    // The rows of table whose "resourceID" is bookID; empty for an id of 0 or
    // less or a table the schema does not have.
    ZNTDatabaseLib::ZNTDBStorableList p_getBookAssociatedInfo(const QString& table, qint64 bookID);
    // The history row of a stored record ("<table>|<id>"): a new history
    // stamped now, without a query, for a record not stored; one holding
    // only its "objID" when no row is there; none for no record.
    DBObjectHistoryRef p_getObjectHistory(const DBObjectCoreRef& record);
    // The same with the history row read already (none: no row).
    DBObjectHistoryRef pp_objectHistory(const DBObjectCoreRef& record, const ZNTDatabaseLib::ZNTDBStorableRef& row);
    // A format of a row with a copy of its stored location (none: no location).
    DBResourceFormatRef pp_formatOf(const ZNTDatabaseLib::ZNTDBStorableRef& row, const DBLocationRef& location);
    // (AppDatabaseBulkBooks.cpp)
    // Runs head + " IN (?,...)" + tail over values, kBooksPerRead at a time,
    // each slice padded with NULLs to one of a few widths so that the
    // statements stay in the connection's cache; read walks each answer.
    void pp_selectWhereIn(const QString& head, const QVariantList& values, const QString& tail,
                          const std::function<void(const ZNTDatabaseLib::SQLiteRecordSetRef& rows)>& read);
    ZNTDatabaseLib::ZNTDBStorableList pp_entitiesWhereIn(const QString& head, const QVariantList& values,
                                                         const QString& tail);
    // The rows of table that linkTable links to each of those books (by
    // "resourceID" and linkedColumn): (book id, row), in (book, link id) order.
    QList<std::pair<qint64, ZNTDatabaseLib::ZNTDBStorableRef>> pp_linkedRows(const QString& linkTable,
                                                                             const QString& linkedColumn,
                                                                             const QString& table,
                                                                             const QVariantList& bookIDs);
    // The stored rows of table by id.
    QHash<qint64, ZNTDatabaseLib::ZNTDBStorableRef> pp_rowsByID(const QString& table, const QList<qint64>& ids);
    // Each book's memberships (collection id, number), in the order they
    // were made, for the collections that are stored.
    struct Membership {
        qint64 collectionID = 0;
        qint64 index = 0;
    };
    QHash<qint64, QList<Membership>> pp_membershipsOf(const QVariantList& bookIDs,
                                                       QHash<qint64, ZNTDatabaseLib::ZNTDBStorableRef>& collections);
    // The full books of rows of "resource" read together, by id.
    QHash<qint64, AppBookRef> pp_fullBooksOfRows(const ZNTDatabaseLib::ZNTDBStorableList& rows);
    // The rows of those ids (ids of 0 or less dropped; none left, no query)
    // with the given columns (all for an empty list), in the database's order,
    // one per id found. Empty for a table or a column the schema does not have.
    ZNTDatabaseLib::ZNTDBStorableList p_getEntitiesByIDs(const QList<qint64>& ids, const QString& table,
                                                         const QStringList& columns = {});
    ZNTDatabaseLib::ZNTDBStorableRef p_getEntityByID(qint64 id, const QString& table,
                                                     const QStringList& columns = {});
    DBLocationRef p_getLocation(qint64 locationID);  // none for 0 or less or no row

    // (AppDatabaseAnnotationQueries.cpp)
    // Annotation texts and records. linkTable is "resource_annotations_link"
    // (owner column "resourceID") or "collection_annotations_link"
    // ("collectionID"); any other name gives an empty list.
    // The contents of every row of role, ascending ("descrpt" and "source":
    // in the database's order); empty for an empty role.
    QStringList p_annotations(const QString& role);
    // The contents of one owner's rows of role, ordered as above; empty for
    // an empty role or an id of 0 or less.
    QStringList p_annotations(const QString& role, qint64 ownerID, const QString& linkTable);
    // Every annotation row linked to one owner, in the order they were linked.
    QList<DBAnnotationsRef> p_annotations(qint64 ownerID, const QString& linkTable);
    // Whether an annotation row may be deleted once its owner's link is
    // gone: always for "descrpt", "uid" and "source" rows (one owner each),
    // else only when no book and no collection links it. False for none or
    // a row not stored.
    bool p_annotationIsRemovable(const DBAnnotationsRef& annotation);

    // (AppDatabaseContributorQueries.cpp)
    // Contributor names and objects (see listOfAuthors for filter and order).
    QStringList p_contributors(const QString& role, const QString& filter);
    // The names of a book's contributors in one role, in list order, each
    // name once; empty for an id of 0 or less.
    QStringList p_contributors(const QString& role, qint64 bookID);
    // The contributor objects of a book in one role, in list order.
    QList<AppBookContributorRef> p_contributors(qint64 bookID, const QString& role, BookDetails details);
    AppBookContributorRef p_contributorFromStorable(const ZNTDatabaseLib::ZNTDBStorableRef& row,
                                                    const QString& role, BookDetails details);
    QList<AppBookContributorRef> p_contributorFromStorable(const ZNTDatabaseLib::ZNTDBStorableList& rows,
                                                           const QString& role, BookDetails details);
    QString p_getDescription(qint64 annotationID);   // "" for 0 or less or no row

    // (AppDatabaseCollectionQueries.cpp)
    // The distinct values of one column of one table (the program's own
    // names, never outside text), in the order texts are shown (a NULL
    // first); empty when the library is closed or the column is missing.
    QVariantList p_distinctValues(const QString& table, const QString& column);
    // The collection rows of a book, each also holding the book's
    // "resourceIndexInCollection", in the order the memberships were made.
    ZNTDatabaseLib::ZNTDBStorableList p_getCollectionsForBook(qint64 bookID);
    AppBookCollectionRef p_getBookCollection(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details);
    // What one of the program's own aggregate expressions gives over the
    // membership rows of a collection; 0 for an id of 0 or less, NULL or failure.
    qint64 p_statisticsOnCollection(qint64 collectionID, const QString& expression);

    // (AppDatabaseBooksFromRows.cpp)
    // Rows of "resource" (or of its views) to books. The full form: history,
    // authors, publisher, formats with locations, first collection and
    // number, reviews, annotations; none for a row without title. The basic
    // form holds what the row holds, whatever its title. Both give the
    // cover only with BookDetail::Cover (the form is theirs, whatever
    // details says of it).
    AppBookRef p_bookFromStorable(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details);
    // What a full book holds besides its row, however it was read.
    struct FullBookParts {
        DBObjectHistoryRef history;
        QStringList authors;
        QStringList publishers;
        QList<DBResourceFormatRef> formats;
        bool inCollection = false;                   // then the first membership's title and number
        QString collection;
        qint64 indexInCollection = 0;
        QList<DBReviewsRef> reviews;
        QList<DBAnnotationsRef> annotations;
    };
    // The full book of a row (none for a row without title), its parts as
    // readParts gives them for its record (cover as details says).
    AppBookRef pp_fullBook(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details,
                           const std::function<FullBookParts(const DBResourceRef& record)>& readParts);
    // The formats of a stored book, each with a copy of its location.
    QList<DBResourceFormatRef> pp_formatsOfBook(qint64 bookID);
    AppBookRef p_bookFromStorableBasic(const ZNTDatabaseLib::ZNTDBStorableRef& row, BookDetails details);
    // One book per row, in row order, in the form details names; rows that
    // give no book are left out.
    QList<AppBookRef> p_booksFromRawList(const ZNTDatabaseLib::ZNTDBStorableList& rows, BookDetails details);
    // The order of a list of books: as the statement gives the rows, or by
    // the rows' sort titles as every list shows them (TextCollation). The
    // statements give the rows by sort title in byte order (their index's
    // order, at no cost), which is nearly the display order; the sort here
    // then costs little, where SQLite's sorter would call the collation for
    // every pair it compares.
    enum class BookOrder { AsRead, BySortTitle, BySortTitleDescending };
    static Qt::SortOrder directionOf(BookOrder order); // AsRead: ascending
    // Rows of "resource" in that order.
    ZNTDatabaseLib::ZNTDBRowList p_bySortTitle(ZNTDatabaseLib::ZNTDBRowList rows, BookOrder order);
    ZNTDatabaseLib::ZNTDBStorableList p_bySortTitle(ZNTDatabaseLib::ZNTDBStorableList rows, BookOrder order);
    // The books of a SELECT of "resource" rows in the form details names.
    // Basic books are read as plain rows (no entity per row) and make their
    // records on first use; full books go through the rows' entities.
    QList<AppBookRef> p_booksForQuery(const QString& sql, const QVariantList& values, BookDetails details,
                                      BookOrder order = BookOrder::AsRead);
    // The same for one of preparedStatement()'s statements; status as
    // p_preparedRows.
    QList<AppBookRef> p_booksForStatement(ZNTDatabaseLib::SQLiteStatement statement, const QVariantList& values,
                                          BookDetails details, BookOrder order = BookOrder::AsRead);
    // Basic books of plain rows, in row order (cover as details says).
    // order: the rows' indexes in the order of the books, each at most
    // once; none for row order. Rows held by no other list go into their
    // books as they are.
    QList<AppBookRef> p_basicBooksFromRows(ZNTDatabaseLib::ZNTDBRowList rows, BookDetails details,
                                           std::span<const quint32> order = {});
    // The indexes of rows of "resource" in the order of their sort texts'
    // bytes, equal ones (and those without a sort text, which come first)
    // in the order of the rows.
    static std::vector<quint32> pp_sortBytesOrder(const ZNTDatabaseLib::ZNTDBRowList& rows);
    // The rows sequence names put in the order of their sort titles
    // (TextCollation, equal ones in the order of sequence): positions in sequence.
    static std::vector<qsizetype> pp_sortTitleOrder(const ZNTDatabaseLib::ZNTDBRowList& rows,
                                                    std::span<const quint32> sequence, Qt::SortOrder direction);
    // (AppDatabaseRows.cpp)
    // The schema's spelling of a table; empty when the schema has no such table.
    QString pp_schemaTable(const QString& table);
    // The stored bytes of a picture row (encoded as stored); empty for none.
    QByteArray pp_pictureBytes(qint64 pictureID) const;
    // This database as the owner of the records it builds.
    std::shared_ptr<ZNTDatabaseLib::ZNTDBController> pp_ownerRef();

    // --- Internals of lists and searches
    // (AppDatabaseStatistics.cpp)
    virtual qint64 p_countContributors(const QString& role); // 0 for an empty role
    // text with "\", "%" and "_" marked by "\", for a bound LIKE pattern
    // followed by kLikeEscape: what the user typed is searched as it is.
    static QString pp_escapedForLike(const QString& text);
    static constexpr QLatin1String kLikeEscape{"ESCAPE '\\'"};

    // SQL with a "?" for each of its values, in order.
    struct SqlStatement {
        QString sql;                                 // empty: nothing to run
        QVariantList values;
    };
    // (AppDatabaseQuickSearch.cpp)
    // The condition on "rating" (keys 1 to 10) or "pubblicationDate" (a
    // year, a year and month, a whole date) for value and its operator ("",
    // ">", "<", ">=", "<=", "="); empty sql when value is free text. Years
    // and months are whole periods: ">1984" starts at 1985.
    virtual SqlStatement p_queryForkeyNumericOrDate(const QString& value, const QString& op);
    // The statement of the quick search for key; empty for an empty key.
    virtual SqlStatement p_quickSearchStatement(const QString& key, bool synopses);
    // Its two kinds: the condition on "resource" rows of a rating or date
    // key (empty sql for free text and an empty key), and the ids of the
    // books whose texts hold a free-text key, a book found by several
    // branches once per branch.
    SqlStatement pp_quickSearchCondition(const QString& key);
    SqlStatement pp_quickSearchIDs(const QString& key, bool synopses);
    // (AppDatabaseAdvancedQuery.cpp)
    // The statement of an advanced query; empty when it has no condition or
    // any condition names a table, field or value it cannot use.
    virtual SqlStatement p_advancedQueryStatement(const AdvancedQuery& query);
    // (AppDatabaseLists.cpp)
    // The books of one of the four views of the schema (any other name: none).
    QList<AppBookRef> p_booksForView(const QString& view);
    // The rows of a book list's prepared statement; none for an id below 1.
    ZNTDatabaseLib::ZNTDBStorableList p_getBooksForCollection(qint64 collectionID);
    ZNTDatabaseLib::ZNTDBStorableList p_getBooksForContributor(qint64 contributorID, const QString& role);
    // statement (one of preparedStatement()'s) run with values; status 1000
    // when the library is not open, -50 when the statement is missing.
    ZNTDatabaseLib::ZNTDBStorableList p_preparedRows(ZNTDatabaseLib::SQLiteStatement statement,
                                                     const QVariantList& values);

    // (AppDatabaseFormats.cpp)
    // Whether a format's file is where its location says: true without a
    // location, and for kinds that name no file (web addresses, embedded
    // data); for a library-relative location, whether the file exists in the
    // library folder (false without one); for other files, whether they exist.
    // Only a check: a format whose file is missing stays stored.
    bool pp_bookFormatCheck(const DBResourceFormatRef& format);

    // --- The four statements that run most often (AppDatabase.cpp), prepared at every
    // successful connect. A statement that could not be prepared (a backup's
    // new, empty file has no tables yet) is null until preparedStatement()
    // prepares it at its first use.
    enum class Statement { PictureByID, BooksForGenres, BooksForCollection, BooksForContributor };
    ZNTDatabaseLib::SQLiteStatement preparedStatement(Statement which);
    void p_initPreparedStatements();

    ZNTDatabaseLib::SQLiteStatement mPSPictureByID;        // 1: picture id
    ZNTDatabaseLib::SQLiteStatement mPSBooksForCollection; // 1: collection id
    ZNTDatabaseLib::SQLiteStatement mPSBooksForContributor; // 1: contributor id, 2: role
    ZNTDatabaseLib::SQLiteStatement mPSBooksForGenres;     // 1: genre
    std::shared_ptr<AppDatabaseSettings> mDBSettings;
    QString mCanonicalRoot;                          // set by connect()
    bool mHasSearchIndex = false;
    bool mCanDeferSearchIndex = false;               // the file has resource_search_pending (version 3)
    bool mHasNameIndex = false;                      // the file has contributor_search (version 5)

private:
    // Brings an older schema (or the new file's) to kSchemaVersion in one
    // frame: an open cut short leaves the file as it was.
    void pp_checkForUpdate();
    // The text index of the searched texts of "resource" (title, genre,
    // type: every run of three characters, letter case folded), filled from
    // the table and kept by triggers in the transaction of every write.
    // From version 2 the index stays and only its triggers are made anew.
    bool pp_addSearchIndex(qint64 fromVersion);
    // Version 4: the contributor links' index by contributor and role
    // becomes one by contributor, role and book.
    bool pp_coverContributorLinks();
    // Version 5: the text index of the contributors' names (every run of
    // three characters, letter case folded), filled from the table and kept
    // by triggers in the transaction of every write.
    bool pp_addNameIndex();
    // Version 5 too: the books by their publication dates as texts.
    bool pp_indexDatesAsTexts();
    // A list's write: while resource_search_pending holds the row 0, new
    // books' ids wait there instead of going into the index one by one
    // (the index writes its pending terms out at every savepoint, so row by
    // row it costs a segment per book). pp_indexPendingBooks() indexes them
    // all and empties the table; both run inside the list's frame, so the
    // index is whole again before anyone else can read, and a rollback
    // takes the marker and the pending ids with it.
    bool pp_deferSearchIndex();
    bool pp_indexPendingBooks();
    static QString pp_statementText(Statement which);
    ZNTDatabaseLib::SQLiteStatement& pp_statementField(Statement which);
    // The schema's spelling of table and of each pair's column, and the
    // values, when every pair is usable; false otherwise.
    bool pp_conditions(const QString& table, const QList<Pair>& pairs, QString& schemaTable,
                       QList<Pair>& schemaPairs);
};

using AppDatabaseRef = std::shared_ptr<AppDatabase>;
