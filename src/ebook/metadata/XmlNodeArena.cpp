#include "ebook/metadata/XmlNodeArena.h"

#include <mutex>

namespace ZNTMetadataLib {

namespace {

constexpr size_t kChunkSize = 32 * 1024;
constexpr size_t kChunksKept = 32;

// The chunks of documents gone, kept for the next ones. Handing tens of
// kilobytes back to the heap at once makes it give memory back to the
// system, and the next document read would fault it in again page by page
// (which costs more than the reading). Never destroyed: nodes may go
// during the program's exit.
class SpareChunks {
public:
    static SpareChunks& instance()
    {
        static SpareChunks* const spares = new SpareChunks();
        return *spares;
    }

    std::unique_ptr<char[]> take()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            if (!mChunks.empty()) {
                std::unique_ptr<char[]> chunk = std::move(mChunks.back());
                mChunks.pop_back();
                return chunk;
            }
        }
        return std::unique_ptr<char[]>(new char[kChunkSize]); // left as it is: nodes are built in it
    }

    void keep(std::vector<std::unique_ptr<char[]>>& chunks)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (std::unique_ptr<char[]>& chunk : chunks) {
            if (mChunks.size() == kChunksKept)
                break;
            mChunks.push_back(std::move(chunk));
        }
    }

private:
    std::mutex mMutex;
    std::vector<std::unique_ptr<char[]>> mChunks; // guarded by mMutex
};

} // namespace

XmlNodeArena* XmlNodeArena::create()
{
    return new XmlNodeArena();
}

void XmlNodeArena::release()
{
    p_drop();
}

void* XmlNodeArena::allocate(size_t size, size_t alignment)
{
    void* at = mAt;
    size_t space = size_t(mEnd - mAt);
    if (!mAt || !std::align(alignment, size, at, space)) {
        if (size + alignment > kChunkSize) { // never for a node
            mLarge.push_back(std::unique_ptr<char[]>(new char[size + alignment]));
            at = mLarge.back().get();
            space = size + alignment;
            std::align(alignment, size, at, space);
            mHolders.fetch_add(1, std::memory_order_relaxed);
            return at;
        }
        mChunks.push_back(SpareChunks::instance().take());
        at = mChunks.back().get();
        space = kChunkSize;
        mEnd = mChunks.back().get() + kChunkSize;
        std::align(alignment, size, at, space);
    }
    mAt = static_cast<char*>(at) + size;
    mHolders.fetch_add(1, std::memory_order_relaxed);
    return at;
}

void XmlNodeArena::deallocate()
{
    p_drop();
}

void XmlNodeArena::p_drop()
{
    if (mHolders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    SpareChunks::instance().keep(mChunks);
    delete this;
}

} // namespace ZNTMetadataLib
