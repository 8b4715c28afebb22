#pragma once
// XmlNodeArena: the memory of the nodes of one document read, cut from a
// few chunks instead of one allocation per node; the chunks of documents
// gone serve the next ones. The nodes stay shared
// (XmlNodeRef): each one's count lives beside it in the arena, and the
// chunks are freed when the last node of the document is gone, so a node
// kept alone keeps its document's node memory (not its texts) until then.
//
// The builder that reads the document holds the arena and cuts from it on
// its thread; nodes may be released on any thread.

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace ZNTMetadataLib {

class XmlNodeArena {
public:
    static XmlNodeArena* create();  // held by its creator until release()
    void release();                 // the creator is done; the nodes keep it

    void* allocate(size_t size, size_t alignment);
    void deallocate();              // one block given back

private:
    XmlNodeArena() = default;
    void p_drop();

    std::atomic<qsizetype> mHolders{1}; // blocks in use, and the creator
    std::vector<std::unique_ptr<char[]>> mChunks;   // of the same size, kept for other documents
    std::vector<std::unique_ptr<char[]>> mLarge;    // blocks too large for a chunk
    char* mAt = nullptr;
    char* mEnd = nullptr;
};

// The allocator through which std::allocate_shared puts a node and its
// count in an arena.
template <class T>
struct XmlArenaAllocator {
    using value_type = T;

    explicit XmlArenaAllocator(XmlNodeArena* a) : arena(a) {}
    template <class U>
    XmlArenaAllocator(const XmlArenaAllocator<U>& other) : arena(other.arena) {}

    T* allocate(size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) { arena->deallocate(); }

    template <class U>
    bool operator==(const XmlArenaAllocator<U>& other) const { return arena == other.arena; }

    XmlNodeArena* arena;
};

} // namespace ZNTMetadataLib
