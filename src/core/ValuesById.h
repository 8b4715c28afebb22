#pragma once
// ValuesById: a number for each of many ids (a library's books or
// contributors), found in one step: a table by id where the ids are dense
// enough, as a library's mostly are, and a hash for the ids past it.
//
//   ValuesById positions(largestId, count);
//   positions.set(id, 7);
//   positions.value(id);                            // 7; kNone for an id never set
//
// A plain value: any thread, one at a time.

#include "core/LargeArrayAllocator.h"

#include <QHash>
#include <QtGlobal>
#include <vector>

class ValuesById {
public:
    static constexpr quint32 kNone = ~0u;

    // The table covers ids 0 to largestId when that is at most a few times
    // count (the ids to hold), and nothing otherwise.
    ValuesById(qint64 largestId, size_t count)
    {
        if (largestId >= 0 && largestId <= 4 * qint64(count) + 65536)
            mTable.assign(size_t(largestId) + 1, kNone);
    }

    quint32 value(qint64 id) const
    {
        if (id >= 0 && id < qint64(mTable.size()))
            return mTable[size_t(id)];
        return mHash.value(id, kNone);
    }

    void set(qint64 id, quint32 value)
    {
        if (id >= 0 && id < qint64(mTable.size()))
            mTable[size_t(id)] = value;
        else
            mHash.insert(id, value);
    }

private:
    LargeArray<quint32> mTable;                      // by id
    QHash<qint64, quint32> mHash;                    // ids past the table
};
