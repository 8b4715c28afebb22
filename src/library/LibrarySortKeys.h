#pragma once
// LibrarySortKeys: the sort keys stored beside the books' sort texts, so
// that a list in the order the user sees walks an index instead of
// comparing every row's text with the collation.
//
// Stored (frozen from schema version 6: files in use hold them):
//   resource_sort_key           one row per book: "id" (the book's id, the
//                               row id) and "sortKey", a BLOB:
//                               TextCollation::sortKey(sort), the empty
//                               blob for a NULL sort (first, as SQLite
//                               orders NULL), NULL while it is to be made.
//                               Index resource_sort_key_idx on sortKey
//                               (with the row id, the tie-break of the
//                               lists: equal keys are equal texts).
//                               A table of its own, so that the books'
//                               rows are read and sorted as narrow as they
//                               were; any SQLite tool reads the order as
//                               "... JOIN resource_sort_key USING (id)
//                               ORDER BY sortKey, id".
//   resource_sort_key_rules     one row, "rules": the TextCollation::
//                               sortKeyRules() every key was made under;
//                               no row until the keys are made.
//   triggers                    a new book gets its row, a book whose
//                               sort text (or id) changes gets its row
//                               anew, with the empty key for no sort text
//                               and NULL (to be made) for any other; a
//                               removed book loses its row: whatever
//                               program writes the file.
// The rules sit in the file, not in "info.plist": they must commit with the
// keys they describe.
//
// Rules this class keeps:
//  1. Keys order the lists only while areCurrent(): the stored rules are
//     the rules keys are made by now and no key is NULL. Otherwise the
//     lists order by the collation, as before keys existed, so every
//     answer is right.
//  2. rebuild() remakes every key and stores the rules in one frame: stopped
//     or failed, nothing changed.
//  3. Every write of a sort text by this program makes the key the
//     triggers set to NULL at once after it (LibraryConnection calls
//     makeMissing for the books it writes).
//
// Works on one open connection, on its thread; nothing here throws. A file
// that cannot be written is read as it is (its keys current or not).

#include <QString>
#include <functional>
#include <vector>

namespace ZNTDatabaseLib {
class SQLiteConnection;
}

class LibrarySortKeys {
public:
    static constexpr const char* kTable = "resource_sort_key";
    static constexpr const char* kRulesTable = "resource_sort_key_rules";

    explicit LibrarySortKeys(ZNTDatabaseLib::SQLiteConnection& connection) : mConnection(connection) {}

    // The schema's part of version 6: the keys' table, its index, the
    // rules' table (empty: no key made yet) and the triggers. Inside the
    // caller's frame.
    bool addToSchema();

    // Whether the file holds keys made under the rules of now (rule 1).
    bool areCurrent();

    // Makes the key of book id from its sort text (none: a NULL sort) where
    // the triggers left it NULL (rule 3). False when the write failed: the
    // key stays NULL, and the keys are not current until a rebuild.
    bool makeMissing(qint64 id, const QVariant& sort);

    // The ids of every book in the order of their keys, walking the keys'
    // index (by id where keys are equal). Only while areCurrent(); empty
    // when the library has no books or the read failed.
    std::vector<qint64> idsInKeyOrder();

    // The clause that joins the keys to a select of "resource" rows in
    // order (their index, no sort): "SELECT r.* FROM " + kOrderedRows +
    // " ORDER BY k.sortKey, k.id".
    static constexpr const char* kOrderedRows = "resource_sort_key AS k CROSS JOIN resource AS r ON r.id = k.id";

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
