#pragma once
// GrownPageCache: a connection's page cache grown for one call that touches
// pages all over the file (many books written, a selection's rows read):
// a small cache reads (and writes) the same pages again and again. The
// connection's own size comes back when the object goes. On the thread of
// the connection.

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"

class GrownPageCache {
public:
    // The page cache of such a call, in KiB.
    static constexpr qint64 kCallCacheKiB = 65536;

    // Grown only when grow holds and the cache is smaller.
    GrownPageCache(ZNTDatabaseLib::SQLiteConnection& connection, bool grow)
        : mConnection(connection)
    {
        if (!grow)
            return;                                  // no query for a call that keeps the cache
        const auto cache = connection.select(QStringLiteral("PRAGMA cache_size"));
        mSize = cache && !cache->atEnd() ? cache->value(0).toLongLong() : 0;
        if (cache)
            cache->close();
        mGrown = mSize != 0 && mSize > -kCallCacheKiB;
        if (mGrown)
            connection.execute(QStringLiteral("PRAGMA cache_size = %1").arg(-kCallCacheKiB));
    }
    ~GrownPageCache()
    {
        if (mGrown)
            mConnection.execute(QStringLiteral("PRAGMA cache_size = %1").arg(mSize));
    }
    GrownPageCache(const GrownPageCache&) = delete;
    GrownPageCache& operator=(const GrownPageCache&) = delete;

private:
    ZNTDatabaseLib::SQLiteConnection& mConnection;
    qint64 mSize = 0;                                // the connection's own (negative: KiB)
    bool mGrown = false;
};
