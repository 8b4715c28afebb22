#pragma once
// AppDatabase: the library database of one library folder. It holds its
// connection, a LibraryConnection (the generic controller ZNTDB), made with
// it and never replaced: connection() gives the controller's own calls
// (fetch, fetchRows, the schema, the user version) and, through its
// sqlite(), SQLite's. The library is a ZNTDBHolder: it answers the small
// controller interface by forwarding to its connection, and it is the owner
// the connection stamps on every record it reads or writes, so that a
// record's owner() is the library (books ask it for their folder, pictures
// and full form). The status is the connection's, one for both.
//
// It opens the SQLite file "Folvane.fvl" through that connection, loads or creates
// the settings "info.plist" beside it, prepares the four statements that run
// most often, stores books (adding and writing them back) and reads them
// from rows, and gives the rest of the program the library folder and the
// settings.
//
// Each other concern is a small class over an open library, made on the
// spot with the library as its argument (LibraryBookLists(*db).listOfPDF()):
//   LibrarySchema        schema versions and the text indexes a file keeps
//   LibraryBookLists     the book lists of the window and its neighbours
//   QuickSearchQuery,    the searches as values that build their statement
//   AdvancedSearchQuery  and run on a library
//   LibraryStatistics    counts and sizes
//   LibraryDuplicateCheck  the stored books a book to import may be
//   LibraryMaintenance   backup and optimisation
//   LibraryRows          rows by id, the rows of a book, books from rows
//   the record store:    LibraryCollections, LibraryContributors,
//                        LibraryPictures, LibraryReviews, LibraryFormats,
//                        LibraryAnnotations, LibraryLinkRows, LibraryRemoval
// A few of their calls stay here as a thin front for callers not moved to
// them. They reach nothing of this class but its public calls: they read
// rows and make books of them through LibraryRows, and run their writes in
// the frames and statements of LibraryConnection (inOneFrame, run,
// IdSnapshot). Only the tests' seam is a friend.
//
// The library folder holds "Folvane.fvl", "info.plist", the empty marker
// ".metadata_never_index" (it keeps the system's search indexer out) and,
// once a program has held it, the lock file ".fvlock" (LibraryHold);
// libraryConnector() prepares a connector for a folder the way every opener
// does. A new database file is built from the resource "FolvaneDB.sql".
//
// Ownership: made with std::make_shared (entities its connection fetches
// hold it as their owner, and so keep it and its connection alive; one not
// held by a shared_ptr gives them none). The connection keeps only a weak
// reference back. dbSettings() is shared with the caller, not copied. Lists
// returned are new and belong to the caller.
//
// Threads: one thread at a time, like the connection it holds: it takes no
// lock. A worker that reads the library while the window writes opens an
// AppDatabase of its own on the same file (WAL mode lets it read).
//
// Failures: status codes in error(), never exceptions: AppLibraryStatus's
// codes (NotOpen, NoFolder, a backup's own failures, HeldElsewhere for an
// opener, FolderGone for every write once the library's folder was moved,
// renamed or deleted while it was open, ...), SQLite's code otherwise; status() gives the same typed. Writes report a
// Boolean and show nothing; only a failed connect goes to the error-report
// service (through the connection).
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
// kSchemaVersion when the file can be written (LibrarySchema), settings
// loaded or written. A failed connect leaves it unopened with default
// settings that belong to no file. There is no close.

#include "core/FolderItem.h"
#include "core/Pair.h"
#include "library/AdvancedSearchQuery.h"
#include "library/AppDatabaseRef.h"
#include "library/AppLibraryStatus.h"
#include "library/BookDetail.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDBHolder.h"
#include "library/LibraryConnection.h"
#include "library/LibraryHold.h"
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
#include <optional>
#include <span>
#include <utility>
#include <vector>

class ZNTSQLiteDBConnector;

class AppDatabase : public ZNTDatabaseLib::ZNTDBHolder, public AppBookOwnerLibrary {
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
    // a year or a month with; 6 adds the books' stored sort keys
    // (LibrarySortKeys: the table "resource_sort_key", its index, the rules
    // they were made under and the triggers that leave a key to be made
    // anew when any program writes a sort text) and an index of the
    // locations' labels. A file of version 6 still opens in a program that
    // knows an earlier version (an index never changes what a query
    // answers, and the keys are rows of a table such a program never reads,
    // kept by triggers it runs with its writes). 7 adds the contributors'
    // sort origin (DBContributor::SortOrigin), a column with a default that
    // a program knowing an earlier version neither reads nor needs to write.
    static constexpr qint64 kSchemaVersion = 7;
    // The publication date as the quick search compares it, and the
    // expression version 5's index of the dates holds: the column is
    // declared DATE (numeric affinity), so a bound "1985" would be compared
    // as the number 1985, which sorts before every date text; cast, the
    // dates compare as texts, which orders them by date.
    static constexpr QLatin1String kDateAsText{"CAST(pubblicationDate AS TEXT)"};
    static constexpr QLatin1String kSettingsFileName{"info.plist"};
    static constexpr QLatin1String kNoIndexMarkerName{".metadata_never_index"};
    static constexpr QLatin1String kCreationScriptName{"FolvaneDB"};
    static constexpr QLatin1String kCreationScriptType{"sql"};

    // The library's statuses are AppLibraryStatus's codes, with their words
    // there. These names stay for the callers that still spell them so.
    static constexpr AppLibraryStatus::Code kStatusNotOpen = AppLibraryStatus::NotOpen;
    static constexpr AppLibraryStatus::Code kStatusNoFolder = AppLibraryStatus::NoFolder;
    static constexpr AppLibraryStatus::Code kStatusBackupFolderMissing = AppLibraryStatus::BackupFolderMissing;
    static constexpr AppLibraryStatus::Code kStatusBackupFolderDenied = AppLibraryStatus::BackupFolderDenied;
    static constexpr AppLibraryStatus::Code kStatusBackupFolderReadOnly = AppLibraryStatus::BackupFolderReadOnly;
    static constexpr AppLibraryStatus::Code kStatusBackupDiskFull = AppLibraryStatus::BackupDiskFull;
    static constexpr AppLibraryStatus::Code kStatusBackupDiskError = AppLibraryStatus::BackupDiskError;
    static constexpr AppLibraryStatus::Code kStatusBackupUndated = AppLibraryStatus::BackupUndated;
    static constexpr AppLibraryStatus::Code kStatusBackupUndatedDamaged = AppLibraryStatus::BackupUndatedDamaged;
    static constexpr AppLibraryStatus::Code kStatusHeldElsewhere = AppLibraryStatus::HeldElsewhere;
    static constexpr AppLibraryStatus::Code kStatusNoCreationScript = AppLibraryStatus::NoCreationScript;
    static constexpr AppLibraryStatus::Code kStatusReadOnly = AppLibraryStatus::ReadOnly;
    static constexpr AppLibraryStatus::Code kStatusDamaged = AppLibraryStatus::Damaged;
    static constexpr AppLibraryStatus::Code kStatusNotALibrary = AppLibraryStatus::NotALibrary;

    AppDatabase();                                   // unopened, its connection not connected
    ~AppDatabase() override;

    // A connector for the library in folder: its file is the folder's
    // "Folvane.fvl"; when that file does not exist yet, the creation script
    // resource is set. Creates the empty marker ".metadata_never_index" when
    // it is missing (never overwriting it). None when folder is no folder, or
    // the database has to be created and the script resource is missing:
    // then nothing in the folder is touched.
    static std::shared_ptr<ZNTSQLiteDBConnector> libraryConnector(const FolderItem& folder);
    // The resource a new library file is made from; none when it is missing.
    static FolderItem creationScript();
    // Whether a library in folder could be opened or made now: it holds its
    // file already, or the creation script is there to make one.
    static bool canBeMadeIn(const FolderItem& folder);
    // Whether folder holds what only a library leaves (its settings, its
    // database's journal, notes of work in flight, books or covers in its
    // folders), whatever its database file: such a folder without its file
    // has lost its library, and no new one is made over what is left.
    static bool holdsLibraryFiles(const FolderItem& folder);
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
    // An existing file that is empty, no SQLite database, damaged where
    // its schema lies, or without the library's tables is refused (never
    // written): status NotALibrary (Damaged for damage SQLite met), the report saying
    // notALibrary().
    virtual bool connect(const ZNTDatabaseLib::ZNTDBConnectorRef& connector);
    // "The library file “<file>” is damaged or not a Folvane library."
    static QString notALibrary(const FolderItem& file);
    // Why the library in folder did not open, in words, status being what
    // the opening left: its folder gone (moved, renamed or deleted while
    // open), its file gone, notALibrary() for NotALibrary and Damaged, else
    // "The library in “<folder>” could not be opened." (the status's cause
    // says more: with withCause it follows, for a text that stands alone).
    [[nodiscard]] static QString notOpened(const FolderItem& folder, AppLibraryStatus::Code status,
                                           bool withCause = false);
    // Why the library in folder cannot be written (its folder, or its
    // database file, is read-only), in words; empty when it can be, or
    // when there is no such folder.
    static QString cannotBeWritten(const FolderItem& folder);
    // The connection this library holds, for the generic controller's
    // calls (fetch, fetchRows, the schema, the user version); its status is
    // the library's. Never none; not connected while the library is unopened.
    LibraryConnection& connection() const { return *mConnection; }
    // The library's status, error() typed: what the last call left.
    [[nodiscard]] AppLibraryStatus::Code status() const { return mConnection->status(); }
    // The database file (a FolderItem) when open on a file; none otherwise.
    QVariant source() const override;
    // The connection's database name; when it is empty, the file's name
    // ("Untitled" for a database in memory). Empty when not open.
    QString dbName() const;
    // The name a person reads for the library (window titles, suggested
    // file names): its custom name, unless that is empty or only the
    // database file's name, which every library shares; then the library
    // folder's name; dbName() for a library in memory.
    QString libraryName() const;
    // The same rule for a custom name read from a settings file and the library folder.
    static QString libraryName(const QString& customName, const FolderItem& root);
    FolderItem rootFolder() const override;          // the folder of the database file; none when not open
    // rootFolder() with its links resolved, read by connect() on the thread
    // that opened the library, so that windows compare paths with it
    // without asking the disk; empty when not open on a file.
    QString canonicalRootPath() const { return mCanonicalRoot; }
    std::shared_ptr<AppDatabaseSettings> dbSettings() const { return mDBSettings; } // none before connect
    // The hold of the library folder (LibraryHold) that its opener took
    // before it opened it, kept for as long as this object lives.
    void keepHold(LibraryHold::Ref hold) { mHold = std::move(hold); }
    const LibraryHold::Ref& hold() const { return mHold; }
    // Whether the quick search may ask the text index (it is there, at the
    // version that keeps it up to date); set at every connect.
    bool hasSearchIndex() const { return mHasSearchIndex; }
    // Whether the file keeps the text index of the contributors' names
    // (version 5); the quick search asks it only with hasSearchIndex().
    bool hasNameIndex() const { return mHasNameIndex; }
    // Sets the settings' last import date to now and writes them to their
    // file; nothing before the first connect.
    void dbUpdateLastImportDate();

    // --- Books from elsewhere (AppDatabase.cpp)
    // True when the library holds a book with the uid of book's record; false
    // for none, an empty uid or an unopened library. Always asks the file.
    virtual bool hasForeignBook(const AppBookRef& book);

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
    // Writes the books back (or adds them) as one write, in the order given:
    // every book's rows land, or none does and every book's records get back
    // the ids they had. Nested in the caller's transaction when one is open;
    // no frame of its own per book, and the text index brought up to date
    // once, at the end. False for an unopened library, an empty list, a book
    // that is none or invalid, or a failed write (its code is the status).
    bool updateBooksAsOne(const QList<AppBookRef>& books);
    // Writes the status word of each stored book (id, status) in one
    // transaction: every row changes, or none does and the call answers
    // false. Ids of no row are passed over. (AppDatabaseStatus.cpp)
    virtual bool updateBooksStatus(const QList<QPair<qint64, qint64>>& statuses);

    // --- Reading: pictures by id, books from rows
    // Nothing read here is kept: every call builds new records and lists,
    // which belong to the caller; each read sets this database as the owner
    // of the records it builds. A library that is not open answers empty
    // lists, none, 0 or false, with status NotOpen where a statement was asked
    // for. Values reach SQL bound; only names of the schema are written in.

    // (AppDatabaseRows.cpp)
    // The picture stored in "pictures" under that id (its bytes decoded);
    // none for an id of 0 or less, a missing row or bytes that are no
    // picture. Const for the books and contributors that ask their owner.
    QImage imageByID(qint64 pictureID) const override;
    // The same picture's bytes as stored (not decoded); empty for none. For
    // a worker that decodes pictures on other threads than the connection's.
    QByteArray pictureBytesByID(qint64 pictureID) const { return pp_pictureBytes(pictureID); }

    // (AppDatabaseBulkBooks.cpp)
    // The collections of many stored books at once, by book id (a book in no
    // collection has no entry), each with the book's number in it in
    // indexOfAssociatedBook, read kBooksPerRead books at a time; each
    // collection's own rows are read once per read, not once per book. With
    // BookDetail::Basic each collection holds its row alone (no notes,
    // reviews, location or picture): what a list of titles needs.
    QHash<qint64, QList<AppBookCollectionRef>> listOfCollectionsForBooks(const QList<qint64>& bookIDs,
                                                                          BookDetails details);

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
    // time with one statement per table, kept prepared on the connection:
    // a read binds as many ids as a statement takes.
    static constexpr qsizetype kBooksPerRead = ZNTDatabaseLib::kIDsPerStatement;
    QList<AppBookRef> fullBooksByIDs(const QList<qint64>& bookIDs);
    // The format records of those books (each with its location, as a full
    // book holds them), by book id in stored order; a book without formats
    // has no entry. No book is made.
    QHash<qint64, QList<DBResourceFormatRef>> formatsOfBooks(const QList<qint64>& bookIDs);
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

    // --- Value lists, and the fronts of the classes over this library for
    // the callers not moved to them (LibraryStatistics, LibraryBookLists,
    // LibraryRemoval, LibraryFormats, LibraryContributors, LibraryCollections,
    // QuickSearchQuery, AdvancedSearchQuery)
    // (AppDatabaseStatistics.cpp)
    // LibraryStatistics(*this).countBooks(), for the many callers that only
    // ask how many books there are; the other counts are LibraryStatistics'.
    quint32 countBooks();
    // Every distinct genre ("" included, first) for an empty filter; else the
    // non-empty genres containing filter ("%" and "_" act as wildcards), in
    // the order of the books' sort titles.
    virtual QStringList listOfGenres(const QString& filter);
    virtual QStringList listOfBookTypes();           // distinct types, ascending ("" for NULL)

    // (AppDatabaseBooksFromRows.cpp)
    // LibraryBookLists(*this).listOfBooks(details), for the many callers
    // that list the whole library; the other lists are LibraryBookLists'.
    QList<AppBookRef> listOfBooks(BookDetails details);

    // (AppDatabase.cpp) LibraryRemoval's removal of one book, for the
    // callers not moved to it.
    bool removeBooks(const AppBookRef& book);

    // (AppDatabase.cpp) LibraryFormats' writes of a book's formats; virtual
    // so that a test's library can watch them.
    virtual bool updateBookFormats(const AppBookRef& book);
    virtual QList<bool> updateBooksFormats(const QList<AppBookRef>& books);

    // (AppDatabase.cpp) LibraryContributors' and LibraryCollections' calls
    // that the library window makes, for the windows not moved to them.
    AppBookContributorRef contributorByID(qint64 contributorID, const QString& role);
    bool removeContributors(const AppBookContributorRef& contributor);
    AppBookCollectionRef collection(const QString& title, BookDetails details);
    AppBookCollectionRef collectionByID(qint64 collectionID);
    QList<AppBookCollectionRef> listOfCollections(const QString& filter, BookDetails details);
    bool removeCollections(const AppBookCollectionRef& collection);
    bool collectionsLinkToBooks(const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books);

    // (AppDatabaseQuickSearch.cpp)
    // QuickSearchQuery(key, synopses).books(*this), for callers not moved to it.
    QList<AppBookRef> booksForKey(const QString& key, bool synopses);

    // The advanced search's query (AdvancedSearchQuery.h), by the name
    // callers not moved to it use.
    using AdvancedQuery = AdvancedSearchQuery;

    // --- The four statements that run most often (AppDatabase.cpp), prepared at every
    // successful connect, for the lists of LibraryBookLists (run through
    // LibraryRows::booksForStatement) and the pictures read here. A statement that could not
    // be prepared (a backup's new, empty file has no tables yet) is null
    // until preparedStatement() prepares it at its first use.
    enum class Statement { PictureByID, BooksForGenres, BooksForCollection, BooksForContributor };
    ZNTDatabaseLib::SQLiteStatement preparedStatement(Statement which);

    // (AppDatabase.cpp) LibraryMaintenance's backup into destination (a
    // FolderItem of a writable folder) and optimisation; status NotOpen when
    // the library is not open, otherwise the status says why one failed.
    bool createBackupCopy(const QVariant& destination) override;
    bool optimize() override;

protected:

    // --- Internals of storing books
    // (AppDatabaseBooks.cpp)
    // Adds a book that is not stored: cover, row, history, formats and
    // localised copies, reviews, annotations (notes and keywords reuse an
    // equal row), publisher, series and authors with their link rows. Ids
    // its records carry from elsewhere are dropped first: they name rows
    // that are not the book's. False, with nothing written, when a write fails.
    bool p_addBook(const AppBookRef& book);
    // The id of a new book's row: 0 lets SQLite choose. While this process
    // holds ids of the library reserved ahead, an id above them
    // (LibraryBookIDs); a writer that reserved ids gives its books theirs.
    virtual qint64 p_newBookID(const AppBookRef& book);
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
    // when missing: a publisher sorts by its name, an author by sortForm
    // (the form the book's file gives it) when there is one, else by the
    // form derived from its name (DBContributor::sortNameFor). An existing
    // author takes sortForm in place of a form derived from its name, never
    // of one typed or given by another file (pp_takeFileSortForm). 0 for an
    // empty name, -1 when the row could not be read or written.
    qint64 pp_contributorFor(const QString& name, bool publisher, const std::optional<QString>& sortForm = std::nullopt);
    // The sort form a book's file states for a stored author, taken where
    // the stored one came from the name (DBContributor::takesFileSortForm);
    // false when the row could not be read or written.
    bool pp_takeFileSortForm(qint64 contributorId, const QString& sortForm);
    // (AppDatabaseBooks.cpp)
    // The same for a collection by title; a new one sorts by its title.
    qint64 pp_collectionFor(const QString& title);
    // (AppDatabaseBookContributors.cpp)
    // An author link at index (from 1), or the publisher link for index 0.
    bool pp_linkContributor(qint64 bookId, qint64 contributorId, qint64 index);
    // Inserts one row inside the caller's frame and sets its id.
    bool pp_insertRecord(const DBObjectCoreRef& record);
    // While an array call runs: the stored books whose rows wait for their
    // group's commit, with the ids to give back when it fails.
    struct StoringGroup;
    StoringGroup* mStoringGroup = nullptr;

    // --- Internals of reading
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
        double index = 0;                            // a fraction kept
    };
    QHash<qint64, QList<Membership>> pp_membershipsOf(const QVariantList& bookIDs,
                                                       QHash<qint64, ZNTDatabaseLib::ZNTDBStorableRef>& collections);
    // The full books of rows of "resource" read together, by id.
    QHash<qint64, AppBookRef> pp_fullBooksOfRows(const ZNTDatabaseLib::ZNTDBStorableList& rows);
    // The format records of the books of bookIDs (one read of each table), each handed to each.
    void pp_formatsOfBooks(const QVariantList& bookIDs,
                           const std::function<void(qint64 book, const DBResourceFormatRef& format)>& each);
    // (AppDatabaseRows.cpp)
    // The stored bytes of a picture row (encoded as stored); empty for none.
    QByteArray pp_pictureBytes(qint64 pictureID) const;
    // This database as the owner of the records it builds.
    std::shared_ptr<ZNTDatabaseLib::ZNTDBController> pp_ownerRef();

    void p_initPreparedStatements();                 // at every successful connect

    // The connect through connector, refusing what connect() refuses.
    bool pp_connectChecked(const ZNTDatabaseLib::ZNTDBConnectorRef& connector);
    // Every write committed from now on is refused (FolderGone, in words),
    // and the settings write nothing, once root no longer leads to the
    // folder it leads to now.
    void pp_refuseWritesOnceTheFolderIsGone(const FolderItem& root);

    ZNTDatabaseLib::SQLiteStatement mPSPictureByID;        // 1: picture id
    ZNTDatabaseLib::SQLiteStatement mPSBooksForCollection; // 1: collection id
    ZNTDatabaseLib::SQLiteStatement mPSBooksForContributor; // 1: contributor id, 2: role
    ZNTDatabaseLib::SQLiteStatement mPSBooksForGenres;     // 1: genre
    const std::shared_ptr<LibraryConnection> mConnection; // made with the library, never replaced
    std::shared_ptr<AppDatabaseSettings> mDBSettings;
    QString mCanonicalRoot;                          // set by connect()
    LibraryHold::Ref mHold;                          // keepHold(): the library held while this lives
    std::function<bool()> mFolderStillThere;         // its folder still the one opened (any thread)
    bool mHasSearchIndex = false;
    bool mCanDeferSearchIndex = false;               // the file has resource_search_pending (version 3)
    bool mHasNameIndex = false;                      // the file has contributor_search (version 5)
    bool mHasSortOrigins = false;                    // contributor has sortOrigin (version 7)

private:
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
};

