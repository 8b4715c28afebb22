// LibrarySortKeys: the stored sort keys of the books' sort texts.
#include "library/LibrarySortKeys.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/SQLiteStatement.h"

#include <limits>
#include <vector>

using namespace ZNTDatabaseLib;

bool LibrarySortKeys::addToSchema()
{
    // The triggers: a write that sets a sort text and leaves the key as it
    // was (a program without keys writes back the key it read, or none)
    // marks the keys stale. This program's writes always change the key
    // with the text, as distinct texts have distinct keys.
    // A file whose version was set back may have the column already.
    const SQLiteRecordSetRef column =
        mConnection.select(QStringLiteral("SELECT 1 FROM pragma_table_info('resource') WHERE name='sortKey'"));
    if (!column)
        return false;
    // Declared "BYTES": SQLite keeps the blobs as they are written (the
    // name gives no affinity that converts a blob), and the generic reader
    // takes the column's values as they are, so that the lists' reads of
    // whole rows in ranges at once stay open to it (a column declared BLOB,
    // or of no type, is read row by row, as bytes of unknown kind).
    if (column->atEnd() && !mConnection.execute(QStringLiteral("ALTER TABLE resource ADD COLUMN sortKey BYTES")))
        return false;
    return mConnection.executeScript(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS resource_sortkey_idx ON resource (sortKey);"
        "CREATE TABLE IF NOT EXISTS resource_sort_key_rules (id INTEGER PRIMARY KEY, rules TEXT);"
        "DELETE FROM resource_sort_key_rules;"
        "DROP TRIGGER IF EXISTS resource_sort_key_insert;"
        "DROP TRIGGER IF EXISTS resource_sort_key_update;"
        "CREATE TRIGGER resource_sort_key_insert AFTER INSERT ON resource "
        "WHEN new.sort IS NOT NULL AND new.sortKey IS NULL BEGIN "
        "DELETE FROM resource_sort_key_rules; "
        "END;"
        "CREATE TRIGGER resource_sort_key_update AFTER UPDATE OF sort, sortKey ON resource "
        "WHEN new.sort IS NOT old.sort AND new.sortKey IS old.sortKey BEGIN "
        "DELETE FROM resource_sort_key_rules; "
        "END;"));
}

bool LibrarySortKeys::areCurrent()
{
    const QString rules = TextCollation::sortKeyRules();
    if (rules.isEmpty())
        return false;
    const SQLiteRecordSetRef stored = mConnection.select(QStringLiteral("SELECT rules FROM resource_sort_key_rules"));
    // No table (an older file): no keys; two rows: not written by this class.
    if (!stored || stored->atEnd() || stored->value(0).toString() != rules)
        return false;
    return !stored->moveNext();
}

qint64 LibrarySortKeys::countBooks()
{
    const SQLiteRecordSetRef rows = mConnection.select(QStringLiteral("SELECT count(*) FROM resource"));
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : 0;
}

bool LibrarySortKeys::rebuild(const std::function<bool(qint64, qint64)>& progress)
{
    const QString rules = TextCollation::sortKeyRules();
    if (rules.isEmpty() || mConnection.isReadOnly())
        return false;
    SQLiteConnection::Savepoint frame(mConnection);
    // The write first: the frame holds the file's one writer from here on,
    // so no write of another connection falls between the read and the keys.
    if (!frame.isActive() || !mConnection.execute(QStringLiteral("DELETE FROM resource_sort_key_rules"))) {
        frame.rollback();
        return false;
    }
    const qint64 total = countBooks();
    if (progress && !progress(0, total)) {
        frame.rollback();
        return false;
    }
    // One index made at the end sorts the keys once, where the writes would
    // each insert into it.
    if (!mConnection.execute(QStringLiteral("DROP INDEX IF EXISTS resource_sortkey_idx"))) {
        frame.rollback();
        return false;
    }
    SQLiteStatement write = mConnection.cachedStatement(QStringLiteral("UPDATE resource SET sortKey = ? WHERE id = ?"));
    // In slices of ids, each read whole before its writes: no statement
    // reads the table while it changes, and a large library is never held
    // in memory at once.
    constexpr qint64 kBooksPerSlice = 4096;
    bool done = !write.isNull();
    qint64 count = 0;
    std::vector<std::pair<qint64, QVariant>> books;
    books.reserve(size_t(kBooksPerSlice));
    for (qint64 after = std::numeric_limits<qint64>::min(); done;) {
        books.clear();
        {
            const SQLiteRecordSetRef rows = mConnection.select(
                QStringLiteral("SELECT id, sort FROM resource WHERE id > ? ORDER BY id LIMIT ?"), {after, kBooksPerSlice});
            done = rows != nullptr;
            for (bool more = done && !rows->atEnd(); more; more = rows->moveNext())
                books.emplace_back(rows->value(0).toLongLong(), rows->value(1));
        }
        if (!done || books.empty())
            break;
        for (const auto& [id, sort] : books) {
            const QVariant key = sort.isNull() ? QVariant() : QVariant(TextCollation::sortKey(sort.toString()));
            done = done && write.execute({key, id});
        }
        after = books.back().first;
        count += qint64(books.size());
        if (done && progress && !progress(count, total))
            done = false;
    }
    done = done && mConnection.execute(QStringLiteral("CREATE INDEX resource_sortkey_idx ON resource (sortKey)"));
    done = done && mConnection.execute(QStringLiteral("INSERT INTO resource_sort_key_rules (rules) VALUES (?)"), {rules});
    if (done && progress)
        done = progress(total, total);
    if (!done || !frame.release()) {
        frame.rollback();
        return false;
    }
    return true;
}
