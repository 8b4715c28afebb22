#pragma once
// The system's font configuration read ahead on a worker. Qt's font
// database on Linux sits on fontconfig, which reads its configuration (some
// tens of XML files) and its caches the first time anyone asks; Qt asks when
// the first text is measured, which at start-up is the interface thread
// building the first window. Read here, on a worker of the global pool from
// the top of main, that thread finds it read.
//
// Nothing waits for the worker: fontconfig sets its configuration up without
// a lock. Should Qt ask while the worker still reads, fontconfig reads a copy
// for Qt's thread too, keeps whichever is finished first and drops the other;
// the configuration is the same either way (the same files).
//
// Call once, after the environment is set for the process (fontconfig reads
// its variables on the worker) and before the first window. Any thread.

namespace ZNTCoreLib {

void zntReadFontConfigurationAhead();

} // namespace ZNTCoreLib
