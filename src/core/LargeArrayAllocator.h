#pragma once
// LargeArrayAllocator: an allocator for the large plain arrays a sort or a
// reader of a whole library builds (a million ids, texts, keys): a block of
// 4 MB or more is placed on 2 MB boundaries and the system is asked to back
// it with large pages, so that first touching it costs one page fault per
// 2 MB rather than one per 4 KB (in a virtual machine each fault is dear: a
// 256 MB array took one to two seconds to touch). Smaller blocks are plain
// allocations.
//
//   std::vector<quint32, LargeArrayAllocator<quint32>> ranks(count);
//
// Any thread, as std::allocator.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    static constexpr size_t kLargeBytes = size_t(4) << 20;
    static constexpr size_t kPageBytes = size_t(2) << 20;

    LargeArrayAllocator() noexcept = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kLargeBytes)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        const size_t rounded = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
        void* block = std::aligned_alloc(kPageBytes, rounded);
        if (!block)
            throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        madvise(block, rounded, MADV_HUGEPAGE);      // a hint: refused, the block works as it is
#endif
        return static_cast<T*>(block);
    }

    void deallocate(T* block, size_t count) noexcept
    {
        if (count * sizeof(T) < kLargeBytes)
            ::operator delete(block, std::align_val_t(alignof(T)));
        else
            std::free(block);
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;
