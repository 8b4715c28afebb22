#pragma once
// How the process's allocator hands memory back to the system. Called once
// at the start of a program's main, before any other thread runs.

namespace ZNTCoreLib {

// Every allocation of 1 MB or more becomes a mapping of its own, unmapped
// when freed. glibc otherwise raises its mapping threshold to the largest
// block freed so far (up to 32 MB), after which decoded pictures and read
// archive entries (a comic's pages: several MB encoded, 24 MB decoded) come
// from the heap arenas of the threads that made them, where freed memory
// mostly stays resident: paging through a 2 GB comic then holds twice the
// memory it uses.
// The heaps of smaller blocks grow by 16 MB and give back only what passes
// 64 MB at their top: each growing or trimming takes the process's memory
// map for itself, and while workers fault in the pages they draw, the
// interface thread's own waited there for tens of milliseconds a frame.
// Threads share at most kHeapArenas heaps. glibc otherwise gives threads
// new heaps up to 8 per processor, and each keeps its free top and pieces
// resident: every import's pool of workers, and their successors, took
// heaps of their own, and one session of imports and removals grew by 5 MB
// a cycle while the memory in use stayed level.
// Nothing happens on other C libraries.
inline constexpr int kHeapArenas = 4;
void zntReturnLargeBlocksToSystem();

// The heaps' free pages given back to the system at once (glibc's
// malloc_trim): after a long import or a removal of many books, what they
// freed otherwise stays resident, bit by bit below each heap's threshold.
// It walks every heap and holds each one's lock meanwhile, so it runs on a
// worker, never on the interface thread, and only after such a job. Nothing
// happens on other C libraries.
void zntReturnFreeHeapToSystem();
// The same, run on a thread of Qt's global pool; returns at once.
void zntReturnFreeHeapToSystemInBackground();

} // namespace ZNTCoreLib
