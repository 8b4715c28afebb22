#pragma once
// LibrarySchema: the schema of a library file past its creation script:
// bringing an older file up to AppDatabase::kSchemaVersion, and which of
// the text indexes the file keeps. Works on one open connection, on its
// thread; a file that cannot be written (read-only, a reader's connection)
// keeps its version and is read as it is.
//
//   LibrarySchema schema(*connection);
//   const bool changed = schema.bringUpToDate();
//   const LibrarySchema::Indexes indexes = schema.indexes();
//
// Versions (PRAGMA user_version, frozen: files in use hold them):
//   1  the tables of the creation script
//   2  the quick search's text index ("resource_search", its triggers)
//   3  a list of books indexed at the end of its write ("resource_search_pending")
//   4  the contributor links' index by (contributorID, role, resourceID)
//   5  the contributors' names' text index ("contributor_search") and the
//      index of the publication dates as texts (AppDatabase::kDateAsText)
//   6  the books' stored sort keys, their table, index, rules and
//      triggers (LibrarySortKeys; made empty, filled by
//      LibrarySortKeys::rebuild), and the index of the locations' labels

#include <QtGlobal>

namespace ZNTDatabaseLib {
class SQLiteConnection;
}

class LibrarySchema {
public:
    explicit LibrarySchema(ZNTDatabaseLib::SQLiteConnection& connection) : mConnection(connection) {}

    // Brings an older schema (or a new file's) to the current version in
    // one frame: an open cut short leaves the file as it was. A file whose
    // search index trigger fires for every write gets its triggers anew.
    // True when an upgrade was tried: the caller reads the schema again.
    bool bringUpToDate();

    // The text indexes the file keeps at a version that keeps them up to date.
    struct Indexes {
        bool books = false;                          // "resource_search" (version 2)
        bool deferrable = false;                     // with "resource_search_pending" (version 3)
        bool names = false;                          // "contributor_search" (version 5)
    };
    Indexes indexes();
    // Whether the contributors keep how their sort forms came ("sortOrigin",
    // version 7): not in a file whose update could not be written when it
    // was opened (another program writing at that moment, a read-only file).
    bool hasContributorSortOrigin();

    qint64 version();                                // PRAGMA user_version; 0 when it cannot be read

private:
    bool pp_hasTable(const char* name);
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
    // Version 6 too: the locations by label, which the lists of labels to
    // choose from read in order, each label once.
    bool pp_indexLocationLabels();
    // Version 7: how each contributor's sort form came ("sortOrigin", 0 for
    // the rows already there: unknown).
    bool pp_addContributorSortOrigin();
    // Whether the search index's update trigger fires only for statements
    // that set a searched column ("AFTER UPDATE OF ..."); false also without it.
    bool pp_updateTriggerNamesColumns();

    ZNTDatabaseLib::SQLiteConnection& mConnection;
};
