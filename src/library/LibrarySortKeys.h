#pragma once
// LibrarySortKeys: the sort keys stored beside the books' sort texts, so
// that a list in the order the user sees walks an index instead of
// comparing every row's text with the collation.
//
// Stored (frozen from schema version 6: files in use hold them):
//   resource.sortKey            a BLOB (declared "BYTES", see addToSchema),
//                               TextCollation::sortKey(sort); NULL for
//                               a NULL sort. Index resource_sortkey_idx on
//                               it (with the row id, the tie-break of the
//                               lists: equal keys are equal texts).
//   resource_sort_key_rules     one row, "rules": the TextCollation::
//                               sortKeyRules() every key was made under;
//                               no row while the keys may be stale.
//   triggers                    a write of a sort text that leaves its key
//                               as it was (a program that knows no keys)
//                               empties resource_sort_key_rules.
// The rules sit in the file, not in "info.plist": they must commit with the
// keys they describe, and the triggers of a write must be able to clear them.
//
// Rules this class keeps:
//  1. Keys order the lists only while areCurrent(): the stored rules are
//     the rules keys are made by now. Otherwise the lists order by the
//     collation, as before keys existed, so every answer is right.
//  2. rebuild() remakes every key and stores the rules in one frame: stopped
//     or failed, nothing changed.
//  3. Every write of a sort text by this program sets its key in the same
//     statement (LibraryConnection completes the records it writes).
//
// Works on one open connection, on its thread; nothing here throws. A file
// that cannot be written is read as it is (its keys current or not).

#include <QString>
#include <functional>

namespace ZNTDatabaseLib {
class SQLiteConnection;
}

class LibrarySortKeys {
public:
    static constexpr const char* kColumn = "sortKey";
    static constexpr const char* kRulesTable = "resource_sort_key_rules";

    explicit LibrarySortKeys(ZNTDatabaseLib::SQLiteConnection& connection) : mConnection(connection) {}

    // The schema's part of version 6: the column, its index, the rules'
    // table (empty: no key made yet) and the triggers. Inside the caller's frame.
    bool addToSchema();

    // Whether the file holds keys made under the rules of now (rule 1).
    bool areCurrent();

    // Makes every book's key under the rules of now and stores them (rule
    // 2). progress(done, total) is called now and then and stops the
    // rebuild when it answers false. True when the keys are current after it.
    bool rebuild(const std::function<bool(qint64 done, qint64 total)>& progress = {});

    // Books few enough for their keys to be made while the library opens.
    static constexpr qint64 kRebuiltAtOpen = 5000;
    qint64 countBooks();

private:
    ZNTDatabaseLib::SQLiteConnection& mConnection;
};
