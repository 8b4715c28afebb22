// The allocator's settings for the whole process: however many threads
// allocate at once, they share a bounded number of heaps.
#include "core/ProcessMemory.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

// The heaps glibc keeps, as its own report lists them.
int heapCount()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const int count = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
    std::free(text);
    return count;
}

} // namespace

TEST(ProcessMemory, ManyThreadsAllocatingAtOnceShareBoundedHeaps)
{
    ZNTCoreLib::zntReturnLargeBlocksToSystem();
    const int before = heapCount();
    ASSERT_GT(before, 0);
    // Every thread allocates while all the others are alive and hold their
    // blocks: without a bound each would get a heap of its own.
    constexpr int kThreads = 48;
    std::barrier allAlive(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&allAlive] {
            void* block = std::malloc(64 * 1024);
            allAlive.arrive_and_wait();
            std::free(block);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(heapCount(), std::max(before, ZNTCoreLib::kHeapArenas));
}
#endif
