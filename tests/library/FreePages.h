#pragma once
// Free pages in a library's file, for the tests of its optimisation: each
// call works on a connection of its own to the file of the library folder.

#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"

#include <memory>

namespace FreePages {

inline std::shared_ptr<AppDatabase> connected(const QString& folder)
{
    auto own = std::make_shared<AppDatabase>();
    return own->connect(AppDatabase::libraryConnector(FolderItem(folder))) ? own : nullptr;
}

// The number of free pages in the file; -1 when it cannot be read.
inline qint64 count(const QString& folder)
{
    const auto own = connected(folder);
    const auto rows = own ? own->connection().sqlite()->select(QStringLiteral("PRAGMA freelist_count")) : nullptr;
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : -1;
}

// Leaves at least 300 pages free: a table of 900 kB filled, then dropped.
inline bool add(const QString& folder)
{
    const auto own = connected(folder);
    return own && own->connection().sqlite()->executeScript(QStringLiteral(
               "CREATE TABLE spare(x); "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
               "INSERT INTO spare SELECT randomblob(3000) FROM n; "
               "DROP TABLE spare;"));
}

} // namespace FreePages
