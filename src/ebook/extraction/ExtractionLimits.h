#pragma once
// ExtractionLimits: the caps and time-outs every unpacking obeys, in one
// place, and the status codes the book extractor sets when one of them (or
// anything else that is not a tool's own exit code) stops it.
//
// An archive is input from anywhere: a name, a size field or an entry count
// in it may lie. So the caps are counted on what is actually written or
// read, never on the headers, and a cap stops the entry it is reached in
// (its partial file is removed) and sets a status.
//
// The values are fixed for the program; tests lower them with the
// testOnly setters (and put them back with testOnlyReset). Any thread.

#include "core/ToolRunner.h"

#include <QtGlobal>

namespace ExtractionStatus {
// Set on the extractor's libraryError. A tool's own exit code (positive)
// stays what it is; these are negative so they cannot be mistaken for one.
// Frozen: callers and tests compare them.
constexpr qint64 kTooManyEntries = -4001;  // the archive holds more entries than the cap
constexpr qint64 kTooLarge = -4002;        // an entry, the unpack or the free space ran out
constexpr qint64 kBomb = -4003;            // an entry expands far past its compressed size
constexpr qint64 kTimedOut = -4004;        // a tool or the whole unpack ran out of time
constexpr qint64 kToolMissing = -4005;     // the tool a route needs is not installed
constexpr qint64 kUnreadable = -4006;      // the container cannot be read (damaged, unknown, encrypted)
constexpr qint64 kToolFailed = -4007;      // a tool was killed or crashed
constexpr qint64 kNotFound = -4008;        // no entry of that name
// The unpack ended, but entries it may not write (links, devices, names
// out of the destination) were passed over: the folder holds the rest.
constexpr qint64 kEntriesSkipped = -4009;

// The status a tool's run leaves: 0 for success, the tool's own exit code
// when it ended with one, else the code of what stopped it.
inline qint64 fromTool(const ToolResult& result)
{
    switch (result.status) {
    case ToolStatus::Exited: return result.exitCode;
    case ToolStatus::NotFound: return kToolMissing;
    case ToolStatus::TimedOut: return kTimedOut;
    default: return kToolFailed;
    }
}
} // namespace ExtractionStatus

class ExtractionLimits {
public:
    static qint64 maxEntries();          // 100,000 entries in one archive
    static qint64 maxEntryBytes();       // 256 MiB for one entry
    static qint64 maxUnpackBytes();      // 8 GiB for one unpack
    static qint64 freeSpaceReserve();    // an unpack never leaves less free space than 512 MiB
    static qint64 bombFloor();           // an entry past 32 MiB ...
    static qint64 bombRatio();           // ... and 100 times its compressed size is a bomb

    static int listTimeoutMs();          // 30 s for a listing
    static int entryTimeoutMs();         // 60 s for one entry or page
    static int unpackTimeoutMs();        // 10 min for a whole unpack

    // Whether written bytes of an entry that took compressed bytes from the
    // archive are a bomb.
    static bool isBomb(qint64 written, qint64 compressed)
    {
        return written > bombFloor() && written > bombRatio() * qMax<qint64>(compressed, 1);
    }

    static void testOnlySetMaxEntries(qint64 value);
    static void testOnlySetMaxEntryBytes(qint64 value);
    static void testOnlySetMaxUnpackBytes(qint64 value);
    static void testOnlySetFreeSpaceReserve(qint64 value);
    static void testOnlySetBombFloor(qint64 value);
    static void testOnlySetTimeouts(int listMs, int entryMs, int unpackMs);
    static void testOnlyReset();
};
