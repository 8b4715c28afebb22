#pragma once
// WSRequestSlot: the one request at a time of a web-service session, on the
// program's fetcher (HTTP::Fetcher). Starting a request ends the one under
// way first, and the completion of the ended one never lands: whatever the
// session reads afterwards belongs to the request it started last.
//
//  - fetch() blocks the calling worker until the outcome (asserted in debug
//    builds: never on the event-loop thread).
//  - start() returns at once; its completion runs once on the fetcher's
//    thread, under the slot's lock, unless the request was ended first.
//    It is how a session's state changes while a worker polls it.
//  - cancel(), from any thread, ends the request under way as cancelled
//    (HTTP::Fetcher::kStatusCancelled): fetch() returns that outcome, and
//    the completion of a started request lands with it.
//  - endRunning() drops the request under way: it is cancelled on the wire
//    and its completion never lands.
//  - waitUntil() waits without spinning until a condition on the owner's
//    state holds; every completion and every endRunning() wakes it.
//
// The lock is recursive, so a completion may end the request itself
// (a session's time-out handler does). The owner reads and writes what a
// completion writes under lock() while a request may be under way.
// Owned by one session, whose thread starts and ends requests; cancel(),
// waitUntil() and lock() may be called from any thread. Ending the slot
// drops the request under way.

#include "http/Fetcher.h"

#include <functional>
#include <memory>
#include <mutex>

namespace ZNTWebServicesCoreLib {

class WSRequestSlot {
public:
    using Completion = std::function<void(const HTTP::FetchResult&)>;

    WSRequestSlot();
    ~WSRequestSlot();
    WSRequestSlot(const WSRequestSlot&) = delete;
    WSRequestSlot& operator=(const WSRequestSlot&) = delete;

    HTTP::FetchResult fetch(const HTTP::FetchRequest& request);
    void start(HTTP::FetchRequest request, Completion completed);
    void cancel();
    bool endRunning();                       // true when a request was under way
    // Waits until reached() (asked under the lock) holds or milliseconds
    // pass (negative: no bound); whether it holds.
    bool waitUntil(const std::function<bool()>& reached, int milliseconds) const;
    std::unique_lock<std::recursive_mutex> lock() const;

    // A session's time-out in seconds as the fetcher's milliseconds; 0 or
    // below: no deadline of the request's own (the fetcher's idle limit
    // still holds).
    static int timeoutMilliseconds(qint64 seconds);

    struct State;

private:
    std::shared_ptr<State> m;
};

} // namespace ZNTWebServicesCoreLib
