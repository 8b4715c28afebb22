// LibrarySchema: bringing a library file up to the current schema.
#include "library/LibrarySchema.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBContributor.h"
#include "library/AppDatabase.h"
#include "library/LibrarySortKeys.h"

using namespace ZNTDatabaseLib;

qint64 LibrarySchema::version()
{
    const SQLiteRecordSetRef rows = mConnection.select(QStringLiteral("PRAGMA user_version"));
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
}

bool LibrarySchema::pp_hasTable(const char* name)
{
    const SQLiteRecordSetRef rows = mConnection.select(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), {QString::fromLatin1(name)});
    return rows && !rows->atEnd();
}

bool LibrarySchema::pp_updateTriggerNamesColumns()
{
    const SQLiteRecordSetRef trigger = mConnection.select(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type='trigger' AND name='resource_search_update' AND sql LIKE '%UPDATE OF%'"));
    return trigger && !trigger->atEnd();
}

bool LibrarySchema::bringUpToDate()
{
    constexpr qint64 current = AppDatabase::kSchemaVersion;
    bool tried = false;
    if (version() < current) {
        tried = true;
        SQLiteConnection::Savepoint frame(mConnection);
        // Read again inside the frame: another connection to the file may
        // have brought it up to date meanwhile.
        const qint64 from = frame.isActive() ? version() : current;
        bool done = frame.isActive();
        if (done && from < 3)
            done = pp_addSearchIndex(from);
        if (done && from < 4)
            done = pp_coverContributorLinks();
        if (done && from < 5)
            done = pp_addNameIndex() && pp_indexDatesAsTexts();
        if (done && from < 6)
            done = LibrarySortKeys(mConnection).addToSchema() && pp_indexLocationLabels();
        if (done && from < 7)
            done = pp_addContributorSortOrigin();
        if (done && from < current)
            done = mConnection.execute(QStringLiteral("PRAGMA user_version = %1").arg(current));
        if (!done || !frame.release())
            frame.rollback();                        // a file that cannot be written keeps its version
    }
    // A file whose update trigger fires for every write of a row (made
    // before it named the searched columns) gets the triggers anew; the
    // index stays.
    if (!mConnection.isReadOnly() && version() >= 3 && !pp_updateTriggerNamesColumns()) {
        SQLiteConnection::Savepoint frame(mConnection);
        if (!frame.isActive() || !pp_addSearchIndex(version()) || !frame.release())
            frame.rollback();                        // a file that cannot be written keeps its trigger
    }
    return tried;
}

LibrarySchema::Indexes LibrarySchema::indexes()
{
    Indexes kept;
    const qint64 at = version();
    kept.books = at >= 2 && pp_hasTable("resource_search");
    kept.deferrable = kept.books && at >= 3 && pp_hasTable("resource_search_pending");
    kept.names = at >= 5 && pp_hasTable("contributor_search");
    return kept;
}

bool LibrarySchema::pp_coverContributorLinks()
{
    // The quick search and the books of a contributor walk the links of a
    // contributor and want only their books: with the book id in the index
    // no link row is looked up. The old index is a prefix of the new one,
    // so it goes. A file whose version was set back may have the new one.
    return mConnection.executeScript(QStringLiteral(
        "DROP INDEX IF EXISTS resource_contributor_link_contributor_idx;"
        "CREATE INDEX IF NOT EXISTS resource_contributor_link_contributor_book_idx "
        "ON resource_contributor_link (contributorID, role, resourceID);"));
}

bool LibrarySchema::pp_addSearchIndex(qint64 fromVersion)
{
    // The triggers: a book's texts go into the index with every write,
    // except while resource_search_pending holds the row 0 (a list being
    // written, see pp_deferSearchIndex): then a new book's id waits there,
    // and a pending book is left out of the index until it is indexed at
    // the end of the list. The update trigger runs only for a statement
    // that sets a searched text (or the id), and then only when one
    // changed: a write of other columns (a status over a whole library)
    // never enters it.
    static const QString triggers = QStringLiteral(
        "DROP TRIGGER IF EXISTS resource_search_insert;"
        "DROP TRIGGER IF EXISTS resource_search_delete;"
        "DROP TRIGGER IF EXISTS resource_search_update;"
        "DROP TABLE IF EXISTS resource_search_pending;"
        "CREATE TABLE resource_search_pending (id INTEGER PRIMARY KEY);"
        "CREATE TRIGGER resource_search_insert AFTER INSERT ON resource BEGIN "
        "INSERT INTO resource_search(rowid, title, genre, type) SELECT new.id, new.title, new.genre, new.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=0); "
        "INSERT INTO resource_search_pending(id) SELECT new.id "
        "WHERE EXISTS (SELECT 1 FROM resource_search_pending WHERE id=0); "
        "END;"
        "CREATE TRIGGER resource_search_delete AFTER DELETE ON resource BEGIN "
        "INSERT INTO resource_search(resource_search, rowid, title, genre, type) "
        "SELECT 'delete', old.id, old.title, old.genre, old.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=old.id); "
        "DELETE FROM resource_search_pending WHERE id=old.id; "
        "END;"
        "CREATE TRIGGER resource_search_update AFTER UPDATE OF id, title, genre, type ON resource "
        "WHEN old.id IS NOT new.id OR old.title IS NOT new.title OR old.genre IS NOT new.genre "
        "OR old.type IS NOT new.type BEGIN "
        "INSERT INTO resource_search(resource_search, rowid, title, genre, type) "
        "SELECT 'delete', old.id, old.title, old.genre, old.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=old.id); "
        "INSERT INTO resource_search(rowid, title, genre, type) SELECT new.id, new.title, new.genre, new.type "
        "WHERE NOT EXISTS (SELECT 1 FROM resource_search_pending WHERE id=old.id); "
        "UPDATE resource_search_pending SET id=new.id WHERE id=old.id; "
        "END;");
    // Made anew whatever was there before a version 2 (a file whose version
    // was set back keeps an index nobody kept up to date). External content:
    // the index keeps no copy of the texts, only their runs of three
    // characters.
    static const QString index = QStringLiteral(
        "DROP TABLE IF EXISTS resource_search;"
        "CREATE VIRTUAL TABLE resource_search USING fts5(title, genre, type, content='resource', "
        "content_rowid='id', tokenize='trigram');"
        "INSERT INTO resource_search(resource_search) VALUES ('rebuild');");
    if (!mConnection.executeScript(triggers))
        return false;
    return fromVersion >= 2 || mConnection.executeScript(index);
}

bool LibrarySchema::pp_addNameIndex()
{
    // Made anew whatever was there (a file whose version was set back keeps
    // an index nobody kept up to date). External content, as the books'.
    return mConnection.executeScript(QStringLiteral(
        "DROP TRIGGER IF EXISTS contributor_search_insert;"
        "DROP TRIGGER IF EXISTS contributor_search_delete;"
        "DROP TRIGGER IF EXISTS contributor_search_update;"
        "DROP TABLE IF EXISTS contributor_search;"
        "CREATE VIRTUAL TABLE contributor_search USING fts5(name, content='contributor', content_rowid='id', "
        "tokenize='trigram');"
        "INSERT INTO contributor_search(contributor_search) VALUES ('rebuild');"
        "CREATE TRIGGER contributor_search_insert AFTER INSERT ON contributor BEGIN "
        "INSERT INTO contributor_search(rowid, name) VALUES (new.id, new.name); "
        "END;"
        "CREATE TRIGGER contributor_search_delete AFTER DELETE ON contributor BEGIN "
        "INSERT INTO contributor_search(contributor_search, rowid, name) VALUES ('delete', old.id, old.name); "
        "END;"
        "CREATE TRIGGER contributor_search_update AFTER UPDATE OF id, name ON contributor "
        "WHEN old.id IS NOT new.id OR old.name IS NOT new.name BEGIN "
        "INSERT INTO contributor_search(contributor_search, rowid, name) VALUES ('delete', old.id, old.name); "
        "INSERT INTO contributor_search(rowid, name) VALUES (new.id, new.name); "
        "END;"));
}

bool LibrarySchema::pp_indexDatesAsTexts()
{
    // The very expression kDateAsText names: SQLite uses the index only for it.
    return mConnection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS resource_date_text_idx ON resource (") + AppDatabase::kDateAsText
                       + QLatin1Char(')'));
}

bool LibrarySchema::hasContributorSortOrigin()
{
    const SQLiteRecordSetRef column = mConnection.select(
        QStringLiteral("SELECT 1 FROM pragma_table_info('contributor') WHERE name = ?"), {QString(DBContributor::kColumnSortOrigin)});
    return column && !column->atEnd();
}

bool LibrarySchema::pp_addContributorSortOrigin()
{
    // A file whose version was set back may have the column already.
    if (hasContributorSortOrigin())
        return true;
    return mConnection.execute(QStringLiteral("ALTER TABLE contributor ADD COLUMN %1 INTEGER DEFAULT 0").arg(DBContributor::kColumnSortOrigin));
}

bool LibrarySchema::pp_indexLocationLabels()
{
    return mConnection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS location_label_idx ON location (label)"));
}
