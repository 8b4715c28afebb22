// AppDatabase: connections of a worker's own to an existing library, and the
// status words of many books in one transaction (the marks a library window
// gives its selection).
#include "library/AppDatabase.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

using namespace ZNTDatabaseLib;

std::shared_ptr<AppDatabase> AppDatabase::openExisting(const FolderItem& folder)
{
    if (folder.isNull() || !folder.child(QString(kDatabaseFileName)).isFile())
        return nullptr;
    const auto connector = libraryConnector(folder);
    auto library = std::make_shared<AppDatabase>();
    if (!connector || !library->connect(connector))
        return nullptr;
    return library;
}

bool AppDatabase::updateBooksStatus(const QList<QPair<qint64, qint64>>& statuses)
{
    if (!isValid())
        return false;
    if (statuses.isEmpty())
        return true;
    return pp_inOneFrame([&] {
        SQLiteStatement statement = db->cachedStatement(QStringLiteral("UPDATE resource SET status=? WHERE id=?"));
        for (const QPair<qint64, qint64>& entry : statuses) {
            if (!statement.execute({entry.second, entry.first}))
                return false;
        }
        return true;
    });
}
