#pragma once
// HTTP::ServerPlace: the place of one served connection in its server's
// table. The server reads it to find a connection to close when the server
// is full and a client of another address needs room; the connection writes
// in it what it is doing. Made by the server when it admits a connection,
// shared by the two.
//
// mark, the one field that both write, without a lock:
//   a time (> 0)   the connection waits for its client since then (now()):
//       idle between requests, or a handshake or head not whole yet (one
//       wait, from its last answer or its arrival). In nanoseconds: in
//       milliseconds the waits of a few quick exchanges began at one time,
//       and the table's order, not the oldest, chose whom to close;
//   kBusy          it reads a body or works on a request;
//   streaming(t)   (< kTaken) it sends a body from its file, or the rest of
//       an answer its client has not taken yet, since t: it may be closed
//       for another client too, though after those that wait;
//   kTaken         the server gave its place to another: it is closed at its
//       next turn, and closes itself if it tries to work first.
// Only the server moves a mark to kTaken (compare and swap, so a connection
// that has just gone to work is never taken); only the connection moves it
// to a time, to kBusy or to streaming, and never away from kTaken.
// streamed, beside a streaming mark: the bytes of that body the client has
// taken so far (written by the connection only), so that the server closes
// the slowest stream first, not an honest download that has merely lasted.
// It is only as fresh as the connection's thread, which a busy machine may
// hold back while its client takes on from the system's buffers; so beside
// it, for a plain socket, its descriptor and the bytes of that body handed
// to the system (given), from which the server reads what the client has
// taken at the moment it chooses. The descriptor is withdrawn, under the
// server's connections lock, before the socket closes: the server never
// asks a number the system has given to another file.

#include <QHostAddress>
#include <QtGlobal>
#include <atomic>
#include <chrono>

namespace HTTP {

class ServerIoThread;

struct ServerPlace {
    static constexpr qint64 kBusy = 0;
    static constexpr qint64 kTaken = -1;

    ServerPlace(const QHostAddress& address, ServerIoThread* ioThread) : peer(address), thread(ioThread) {}

    // The steady clock in nanoseconds (> 0), or the one a test set.
    static qint64 now()
    {
        if (const auto clock = sTestClock.load(std::memory_order_relaxed))
            return clock();
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    }
    // Tests: the clock of now() (ages of waits and streams), or null for
    // the steady clock again. Deadlines keep their own clock.
    static void testOnlySetClock(qint64 (*clock)()) { sTestClock.store(clock); }
    // The mark of a connection streaming since `since` (a now()), and back.
    static constexpr qint64 streaming(qint64 since) { return kTaken - since; }
    static constexpr bool isStreaming(qint64 mark) { return mark < kTaken; }
    static constexpr qint64 streamingSince(qint64 mark) { return kTaken - mark; }
    static constexpr bool isWaiting(qint64 mark) { return mark > 0; }

    const QHostAddress peer;
    ServerIoThread* const thread;            // where the connection lives
    std::atomic<qint64> mark{kBusy};
    std::atomic<qint64> streamed{0};
    std::atomic<qint64> given{0};
    std::atomic<int> descriptor{-1};
    bool taken = false;                      // guarded by the server's connections lock

private:
    static inline std::atomic<qint64 (*)()> sTestClock{nullptr};
};

} // namespace HTTP
