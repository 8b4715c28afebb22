/*
 * Holds at most one fetch at a time, either waited for in fetch() or answered through a completion
 * in start(). Beginning a new one ends the old one and raises the generation, and a completion
 * acts only if its generation is still current. The state is shared and guarded by one mutex,
 * which lock() also lends to the owner.
 */
#include "webservices/core/WSRequestSlot.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>

namespace ZNTWebServicesCoreLib {

struct WSRequestSlot::State {
    // Recursive, so a completion, which runs under this lock, can call back into the slot on the
    // same thread.
    mutable std::recursive_mutex mutex;
    mutable std::condition_variable_any changed;
    HTTP::FetchJobRef job;                   // the request under way; guarded by mutex
    quint64 generation = 0;                  // of the request under way; guarded by mutex

    // Under the lock.
    bool endRunning()
    {
        changed.notify_all();                // the owner's state may have changed with it
        if (!job)
            return false;
        job->cancel();
        job.reset();
        ++generation;                        // its completion finds another generation
        return true;
    }
};

WSRequestSlot::WSRequestSlot()
    : m(std::make_shared<State>())
{
}

WSRequestSlot::~WSRequestSlot()
{
    std::lock_guard lock(m->mutex);
    m->endRunning();
    ++m->generation;
}

HTTP::FetchResult WSRequestSlot::fetch(const HTTP::FetchRequest& request)
{
    HTTP::FetchJobRef job;
    {
        std::lock_guard lock(m->mutex);
        m->endRunning();
        ++m->generation;
        job = HTTP::Fetcher::shared().start(request);
        m->job = job;
    }
    // Waits without the lock, so another thread can cancel or replace the job meanwhile.
    const HTTP::FetchResult result = HTTP::Fetcher::shared().waitFor(job, request);
    std::lock_guard lock(m->mutex);
    // A newer request may have taken the slot during the wait; its job must stay.
    if (m->job == job)
        m->job.reset();
    return result;
}

void WSRequestSlot::start(HTTP::FetchRequest request, Completion completed)
{
    std::lock_guard lock(m->mutex);
    m->endRunning();
    const quint64 generation = ++m->generation;
    // Weak, so a late completion finds the state gone once the slot is destroyed.
    const std::weak_ptr<State> weak = m;
    request.ended = [weak, generation, completed = std::move(completed)](const HTTP::FetchResult& result) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        std::lock_guard stateLock(state->mutex);
        if (state->generation != generation)
            return;                          // ended before it answered
        state->job.reset();
        completed(result);
        state->changed.notify_all();
    };
    // The lock is held until the job is known: a completion that comes
    // at once waits for it.
    m->job = HTTP::Fetcher::shared().start(request);
}

// Unlike endRunning(), keeps the job and generation, so the completion is still accepted.
void WSRequestSlot::cancel()
{
    std::lock_guard lock(m->mutex);
    if (m->job)
        m->job->cancel();
}

bool WSRequestSlot::endRunning()
{
    std::lock_guard lock(m->mutex);
    return m->endRunning();
}

// Call it without holding lock(): the wait releases only one level of the recursive mutex.
bool WSRequestSlot::waitUntil(const std::function<bool()>& reached, int milliseconds) const
{
    std::unique_lock lock(m->mutex);
    if (milliseconds < 0) {
        m->changed.wait(lock, reached);
        return true;
    }
    return m->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), reached);
}

int WSRequestSlot::timeoutMilliseconds(qint64 seconds)
{
    if (seconds <= 0)
        return std::numeric_limits<int>::max();
    // Capped before multiplying, so the result fits an int: 3,000,000 seconds become 2,147,483,000
    // milliseconds.
    constexpr qint64 kLongest = std::numeric_limits<int>::max() / 1000;
    return int(std::min(seconds, kLongest) * 1000);
}

std::unique_lock<std::recursive_mutex> WSRequestSlot::lock() const
{
    return std::unique_lock(m->mutex);
}

} // namespace ZNTWebServicesCoreLib
