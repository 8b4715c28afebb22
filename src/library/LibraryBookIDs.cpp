// LibraryBookIDs: ids reserved ahead of their books' rows (see the header).
#include "library/LibraryBookIDs.h"

#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"

#include <QHash>
#include <QList>
#include <QMutex>

namespace {

// What this process holds for one library: its live reservations, and the
// highest id it reserved or handed out while any was live (rule 1).
struct LibraryIDs {
    QList<LibraryBookIDs::Range> live;
    qint64 highest = 0;
};

QMutex gIDsLock;
QHash<QString, LibraryIDs> gIDs;                     // by canonical folder; guarded by gIDsLock

// The first id of a statement's first row; 0 for none, -1 when it failed.
qint64 firstIDOfBookRows(AppDatabase& library, const QString& sql, const QVariantList& values = {})
{
    const auto connection = library.connection().sqlite();
    const ZNTDatabaseLib::SQLiteRecordSetRef rows = connection ? connection->cachedStatement(sql).select(values) : nullptr;
    if (!rows)
        return -1;
    const qint64 id = rows->atEnd() ? 0 : rows->value(0).toLongLong();
    rows->close();                                   // holds no read open
    return id;
}

} // namespace

LibraryBookIDs::Range LibraryBookIDs::reserve(const QString& library, qint64 storedMax, qint64 count)
{
    if (library.isEmpty() || count <= 0)
        return {};
    QMutexLocker lock(&gIDsLock);
    LibraryIDs& ids = gIDs[library];
    const Range range{qMax(storedMax, ids.highest) + 1, count};
    ids.highest = range.last();
    ids.live.append(range);
    return range;
}

void LibraryBookIDs::release(const QString& library, const Range& range)
{
    if (range.isEmpty())
        return;
    QMutexLocker lock(&gIDsLock);
    const auto found = gIDs.find(library);
    if (found == gIDs.end())
        return;
    found->live.removeIf([&](const Range& live) { return live.first == range.first; });
    if (found->live.isEmpty())
        gIDs.erase(found);                           // nothing held: the next reader of the file knows best
}

qint64 LibraryBookIDs::idAboveReservations(AppDatabase& library)
{
    const QString folder = library.canonicalRootPath();
    if (folder.isEmpty())
        return 0;
    {
        QMutexLocker lock(&gIDsLock);
        const auto found = gIDs.constFind(folder);
        if (found == gIDs.constEnd() || found->live.isEmpty())
            return 0;
    }
    const qint64 stored = highestStored(library);    // on the connection, outside the lock
    QMutexLocker lock(&gIDsLock);
    LibraryIDs& ids = gIDs[folder];
    if (ids.live.isEmpty())
        return 0;
    ids.highest = qMax(stored, ids.highest) + 1;
    return ids.highest;
}

bool LibraryBookIDs::isTaken(AppDatabase& library, const Range& range)
{
    if (range.isEmpty())
        return false;
    return firstIDOfBookRows(library, QStringLiteral("SELECT 1 FROM resource WHERE id BETWEEN ? AND ? LIMIT 1"),
                   {range.first, range.last()})
        != 0;
}

qint64 LibraryBookIDs::highestStored(AppDatabase& library)
{
    return qMax<qint64>(0, firstIDOfBookRows(library, QStringLiteral("SELECT max(id) FROM resource")));
}
