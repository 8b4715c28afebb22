// AppDatabase: connections of a worker's own to an existing library, and the
// status words of many books in one transaction (the marks a library window
// gives its selection).
#include "library/AppDatabase.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

#include <QMap>
#include <algorithm>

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
    // Books taking the same word are written together, kIDsPerStatement ids
    // to a statement: a mark over a whole library gives few distinct words,
    // and one statement over many rows costs far less than one per row. The
    // last chunk of a word repeats its last id to fill the statement. The
    // ids go in their order in the table: a selection in the order shown
    // would touch its pages at random, each many times over.
    QMap<qint64, QList<qint64>> idsByStatus;
    for (const QPair<qint64, qint64>& entry : statuses)
        idsByStatus[entry.second].append(entry.first);
    for (QList<qint64>& ids : idsByStatus)
        std::sort(ids.begin(), ids.end());
    return mConnection->inOneFrame([&] {
        QString sql = QStringLiteral("UPDATE resource SET status=? WHERE id IN (?");
        sql += QStringLiteral(",?").repeated(kIDsPerStatement - 1) + QLatin1Char(')');
        SQLiteStatement statement = mConnection->sqlite()->cachedStatement(sql);
        QVariantList values(kIDsPerStatement + 1);
        for (auto it = idsByStatus.cbegin(); it != idsByStatus.cend(); ++it) {
            const QList<qint64>& ids = it.value();
            values[0] = it.key();
            for (qsizetype from = 0; from < ids.size(); from += kIDsPerStatement) {
                for (qsizetype k = 0; k < kIDsPerStatement; ++k)
                    values[k + 1] = ids.at(qMin(from + k, ids.size() - 1));
                if (!statement.execute(values))
                    return false;
            }
        }
        return true;
    });
}
