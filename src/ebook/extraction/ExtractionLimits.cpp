/*
 * Keeps the caps and time-outs as process-wide atomics that start at the constants below. The
 * getters load the current value on each call, so a test's setter takes effect at the next read,
 * even in a check already under way on another thread.
 */
#include "ebook/extraction/ExtractionLimits.h"

#include <atomic>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

constexpr qint64 kDefaultMaxEntries = 100'000;
constexpr qint64 kDefaultMaxEntryBytes = 256 * kMiB;
// The product is 64-bit because kMiB is; 8 GiB would not fit in an int.
constexpr qint64 kDefaultMaxUnpackBytes = 8 * 1024 * kMiB;
constexpr qint64 kDefaultFreeSpaceReserve = 512 * kMiB;
constexpr qint64 kDefaultBombFloor = 32 * kMiB;
constexpr qint64 kDefaultBombRatio = 100;
constexpr int kDefaultListMs = 30'000;
constexpr int kDefaultEntryMs = 60'000;
constexpr int kDefaultUnpackMs = 10 * 60'000;

// Each value is atomic by itself, but not the set: a reader may see one new value beside an old
// one.
std::atomic<qint64> gMaxEntries{kDefaultMaxEntries};
std::atomic<qint64> gMaxEntryBytes{kDefaultMaxEntryBytes};
std::atomic<qint64> gMaxUnpackBytes{kDefaultMaxUnpackBytes};
std::atomic<qint64> gFreeSpaceReserve{kDefaultFreeSpaceReserve};
std::atomic<qint64> gBombFloor{kDefaultBombFloor};
std::atomic<int> gListMs{kDefaultListMs};
std::atomic<int> gEntryMs{kDefaultEntryMs};
std::atomic<int> gUnpackMs{kDefaultUnpackMs};

} // namespace

qint64 ExtractionLimits::maxEntries() { return gMaxEntries.load(); }
qint64 ExtractionLimits::maxEntryBytes() { return gMaxEntryBytes.load(); }
qint64 ExtractionLimits::maxUnpackBytes() { return gMaxUnpackBytes.load(); }
qint64 ExtractionLimits::freeSpaceReserve() { return gFreeSpaceReserve.load(); }
qint64 ExtractionLimits::bombFloor() { return gBombFloor.load(); }
// Works together with the floor in isBomb(): by default 40 MiB from 1 MiB passes (40 times), while
// 40 MiB from 256 KiB is a bomb (160 times).
qint64 ExtractionLimits::bombRatio() { return kDefaultBombRatio; }
int ExtractionLimits::listTimeoutMs() { return gListMs.load(); }
int ExtractionLimits::entryTimeoutMs() { return gEntryMs.load(); }
int ExtractionLimits::unpackTimeoutMs() { return gUnpackMs.load(); }

void ExtractionLimits::testOnlySetMaxEntries(qint64 value) { gMaxEntries.store(value); }
void ExtractionLimits::testOnlySetMaxEntryBytes(qint64 value) { gMaxEntryBytes.store(value); }
void ExtractionLimits::testOnlySetMaxUnpackBytes(qint64 value) { gMaxUnpackBytes.store(value); }
void ExtractionLimits::testOnlySetFreeSpaceReserve(qint64 value) { gFreeSpaceReserve.store(value); }
void ExtractionLimits::testOnlySetBombFloor(qint64 value) { gBombFloor.store(value); }

void ExtractionLimits::testOnlySetTimeouts(int listMs, int entryMs, int unpackMs)
{
    gListMs.store(listMs);
    gEntryMs.store(entryMs);
    gUnpackMs.store(unpackMs);
}

// The bomb ratio is absent here because no setter can change it.
void ExtractionLimits::testOnlyReset()
{
    gMaxEntries.store(kDefaultMaxEntries);
    gMaxEntryBytes.store(kDefaultMaxEntryBytes);
    gMaxUnpackBytes.store(kDefaultMaxUnpackBytes);
    gFreeSpaceReserve.store(kDefaultFreeSpaceReserve);
    gBombFloor.store(kDefaultBombFloor);
    testOnlySetTimeouts(kDefaultListMs, kDefaultEntryMs, kDefaultUnpackMs);
}
