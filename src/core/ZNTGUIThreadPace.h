#pragma once
// The pace at which the reports of a ZNTGUIThread (or of a pool's
// ZNTGUIReports) reach the event loop: one turn of the loop delivers queued
// reports for about kReportSliceMs (at least one report), then leaves the
// rest to the next turn, so that a worker posting faster than the hooks run
// never holds the interface still. Order and the run rules of ZNTGUIThread
// are unchanged.

#include <QtGlobal>

namespace ZNTCoreThreadLib {

constexpr qint64 kReportSliceMs = 10;

// Tests: the slice in milliseconds (0: one report per turn); any thread.
void testOnlySetReportSlice(qint64 milliseconds);

} // namespace ZNTCoreThreadLib
