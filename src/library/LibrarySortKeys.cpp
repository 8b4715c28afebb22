// LibrarySortKeys: the stored sort keys of the books' sort texts.
#include "library/LibrarySortKeys.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/SQLiteStatement.h"

#include <limits>

using namespace ZNTDatabaseLib;

namespace {

// The key stored for a sort text: the empty blob for none, so that a NULL
// key always means one still to be made.
QVariant storedKey(const QVariant& sort)
{
    if (sort.isNull() || !sort.isValid())
        return QVariant(QByteArray(""));
    const QByteArray key = TextCollation::sortKey(sort.toString());
    return key.isEmpty() ? QVariant() : QVariant(key); // none made: still to be made
}

} // namespace

bool LibrarySortKeys::addToSchema()
{
    // The triggers leave the key of a sort text to be made (NULL) and make
    // the key of none themselves: a program that knows no keys writes rows
    // whose keys are then made anew, and this program makes the one key of
    // the text it wrote (makeMissing).
    // A file whose version was set back may have the tables already: its
    // keys are made anew all the same (no rules row).
    return mConnection.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS resource_sort_key (id INTEGER PRIMARY KEY, sortKey BLOB);"
        "CREATE INDEX IF NOT EXISTS resource_sort_key_idx ON resource_sort_key (sortKey);"
        "CREATE TABLE IF NOT EXISTS resource_sort_key_rules (id INTEGER PRIMARY KEY, rules TEXT);"
        "DELETE FROM resource_sort_key_rules;"
        "DROP TRIGGER IF EXISTS resource_sort_key_insert;"
        "DROP TRIGGER IF EXISTS resource_sort_key_update;"
        "DROP TRIGGER IF EXISTS resource_sort_key_delete;"
        "CREATE TRIGGER resource_sort_key_insert AFTER INSERT ON resource BEGIN "
        "INSERT OR REPLACE INTO resource_sort_key (id, sortKey) VALUES (new.id, CASE WHEN new.sort IS NULL THEN X'' END); "
        "END;"
        "CREATE TRIGGER resource_sort_key_update AFTER UPDATE OF id, sort ON resource "
        "WHEN new.id IS NOT old.id OR new.sort IS NOT old.sort BEGIN "
        "DELETE FROM resource_sort_key WHERE id = old.id; "
        "INSERT OR REPLACE INTO resource_sort_key (id, sortKey) VALUES (new.id, CASE WHEN new.sort IS NULL THEN X'' END); "
        "END;"
        "CREATE TRIGGER resource_sort_key_delete AFTER DELETE ON resource BEGIN "
        "DELETE FROM resource_sort_key WHERE id = old.id; "
        "END;"));
}

bool LibrarySortKeys::areCurrent()
{
    const QString rules = TextCollation::sortKeyRules();
    if (rules.isEmpty())
        return false;
    const SQLiteRecordSetRef stored = mConnection.select(QStringLiteral("SELECT rules FROM resource_sort_key_rules"));
    // No table (an older file): no keys; two rows: not written by this class.
    if (!stored || stored->atEnd() || stored->value(0).toString() != rules || stored->moveNext())
        return false;
    // A key still to be made (the index holds the NULLs first).
    const SQLiteRecordSetRef missing =
        mConnection.select(QStringLiteral("SELECT 1 FROM resource_sort_key WHERE sortKey IS NULL LIMIT 1"));
    return missing && missing->atEnd();
}

bool LibrarySortKeys::makeMissing(qint64 id, const QVariant& sort)
{
    SQLiteStatement write = mConnection.cachedStatement(
        QStringLiteral("UPDATE resource_sort_key SET sortKey = ? WHERE id = ? AND sortKey IS NULL"));
    return !write.isNull() && write.execute({storedKey(sort), id});
}

std::vector<qint64> LibrarySortKeys::idsInKeyOrder()
{
    std::vector<qint64> ids;
    const SQLiteRecordSetRef rows =
        mConnection.select(QStringLiteral("SELECT id FROM resource_sort_key ORDER BY sortKey, id"));
    if (!rows)
        return ids;
    for (bool more = !rows->atEnd(); more; more = rows->moveNext())
        ids.push_back(rows->raw(0).integer);
    if (rows->errorCode())
        ids.clear();
    return ids;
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
    // Every key made anew: the rows go, and the index with them, made at
    // the end, which sorts the keys once where the writes would each insert
    // into it.
    if (!mConnection.execute(QStringLiteral("DROP INDEX IF EXISTS resource_sort_key_idx"))
        || !mConnection.execute(QStringLiteral("DELETE FROM resource_sort_key"))) {
        frame.rollback();
        return false;
    }
    SQLiteStatement write =
        mConnection.cachedStatement(QStringLiteral("INSERT INTO resource_sort_key (id, sortKey) VALUES (?, ?)"));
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
        for (const auto& [id, sort] : books)
            done = done && write.execute({id, storedKey(sort)});
        after = books.back().first;
        count += qint64(books.size());
        if (done && progress && !progress(count, total))
            done = false;
    }
    done = done && mConnection.execute(QStringLiteral("CREATE INDEX resource_sort_key_idx ON resource_sort_key (sortKey)"));
    done = done && mConnection.execute(QStringLiteral("INSERT INTO resource_sort_key_rules (rules) VALUES (?)"), {rules});
    if (done && progress)
        done = progress(total, total);
    if (!done || !frame.release()) {
        frame.rollback();
        return false;
    }
    return true;
}
