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
// States: unopened (no connection, no statements, no settings) ->
// (connect succeeds) open: statements prepared, schema version at least 1,
// settings loaded or written. A failed connect leaves it unopened with
// default settings that belong to no file. There is no close.

#include "core/FolderItem.h"
#include "core/Pair.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDB.h"
#include "database/records/AppDatabaseSettings.h"
#include "database/records/DBObjectCore.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookOwnerLibrary.h"

#include <QDateTime>
#include <QLatin1String>

class ZNTSQLiteDBConnector;

class AppDatabase : public ZNTDatabaseLib::ZNTDB, public AppBookOwnerLibrary {
public:
    // Names in every library folder (frozen: existing libraries hold them).
    static constexpr QLatin1String kDatabaseFileName{"Folvane.fvl"};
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

    // --- Opening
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
    std::shared_ptr<AppDatabaseSettings> dbSettings() const { return mDBSettings; } // none before connect
    // Sets the settings' last import date to now and writes them to their
    // file; nothing before the first connect.
    void dbUpdateLastImportDate();

    // --- Books from elsewhere
    // True when the library holds a book with the uid of book's record; false
    // for none, an empty uid or an unopened library. Always asks the file.
    virtual bool hasForeignBook(const AppBookRef& book);

    // --- Formats. Each call is one transaction: every row lands or none
    // does, and on failure the records get back the ids they had.
    // Writes the formats of a stored book, then its localised copies; false
    // for a book that is none or not stored, or when a write failed.
    virtual bool updateBookFormats(const AppBookRef& book);
    // Deletes the rows of the stored formats with their location rows; false
    // when one could not be deleted (then none is).
    virtual bool removeBookFormats(const QList<DBResourceFormatRef>& formats);

    // --- Reviews. Each call is one transaction, like the formats.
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

    // --- Pictures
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

    // --- Backup
    // The name of a backup folder: "YYYY_MM_DD_hhmmss_NN_name", NN the
    // number in at least two digits; characters that would leave the folder
    // ("/", "\", control characters) in name become "_".
    static QString backupFolderName(const QDateTime& when, int number, const QString& name);

    // --- Storing books: adding, writing back, contributors of a book

    // --- Removing books; collection and contributor records

    // --- Reading: rows by id, annotations, contributors, collections,
    // books from rows, collection membership

    // --- Lists, quick search, advanced query, duplicates, statistics

protected:
    // Copies the library into a new folder of its own inside destination (a
    // FolderItem of a writable folder) with SQLite's online backup, and
    // records the backup date in the settings. A copy that fails is removed
    // with its folder; the status says why.
    bool p_doBackup(const QVariant& destination) override;
    // VACUUM; false with SQLite's code when it fails.
    bool p_doOptimization() override;

    // --- Record look-up and link rows. Pairs: column on the left, value on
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

    // Writes each format with its location, in list order: formats marked
    // hiddenToDB are passed over, and so are new ones named "???". A stored
    // format's location row is rewritten (or made, when it has none or its
    // row is gone) and its own row updated; a new one gets its location row,
    // the book id when its resourceID is 0, and its new id from the insert.
    // Never deletes a format. True when everything was written.
    bool p_updateFormats(qint64 bookId, const QList<DBResourceFormatRef>& formats);
    // The stored reviews linked to one owner: through "resource_reviews_link"
    // (also for an empty linkTable) by "resourceID", or through
    // "resource_collection_link" by "collectionID". Any other table gives
    // an empty list, as does an owner without reviews.
    QList<DBReviewsRef> p_reviews(qint64 ownerID, const QString& linkTable);
    // The review writes of one owner, inside the caller's frame.
    bool p_updateReviews(qint64 ownerID, const QList<DBReviewsRef>& reviews, bool removeMissing,
                         const QString& linkTable);

    // --- Internals of storing books

    // --- Internals of removing books and of collection and contributor records

    // --- Internals of reading

    // --- Internals of lists and searches

    // Whether a format's file is where its location says: true without a
    // location, and for kinds that name no file (web addresses, embedded
    // data); for a library-relative location, whether the file exists in the
    // library folder (false without one); for other files, whether they exist.
    // Only a check: a format whose file is missing stays stored.
    bool pp_bookFormatCheck(const DBResourceFormatRef& format);

    // --- The four statements that run most often, prepared at every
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

private:
    void pp_checkForUpdate();
    static QString pp_statementText(Statement which);
    ZNTDatabaseLib::SQLiteStatement& pp_statementField(Statement which);
    // The schema's spelling of table and of each pair's column, and the
    // values, when every pair is usable; false otherwise.
    bool pp_conditions(const QString& table, const QList<Pair>& pairs, QString& schemaTable,
                       QList<Pair>& schemaPairs);
};

using AppDatabaseRef = std::shared_ptr<AppDatabase>;
