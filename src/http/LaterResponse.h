#pragma once
// HTTP::LaterResponse: the answer to a request that its handler gives later,
// when what it needs is ready (a page still being written, say). The handler
// returns Responses::laterResponse(later) at once; the request's connection
// then reads nothing more and its I/O thread serves the other connections;
// whoever has the answer calls answer() (from any thread) and the answer goes
// on its road (conditions, type, sending) on the connection's thread. No
// deadline: the client may wait as long as the answer takes, and a client
// that goes meanwhile abandons it (isAbandoned(); an answer then goes
// nowhere).
//
// One answer only; later ones are ignored. An answer that is itself a later
// one is given when that one is. A null answer leaves the request to the
// server's built-in answers (404 for GET and HEAD).
//
// Threads: every call from any thread. The receiver's answer is a queued
// call on its thread; abandon() and answering hold one lock, so an answer is
// posted only to a receiver that still exists.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace HTTP {

class Response;

class LaterResponse : public std::enable_shared_from_this<LaterResponse> {
public:
    using Done = std::function<void(const std::shared_ptr<Response>&)>;

    static std::shared_ptr<LaterResponse> create() { return std::shared_ptr<LaterResponse>(new LaterResponse); }

    void answer(std::shared_ptr<Response> response);
    // f gets the answer on the thread that gives it, or here and now when it
    // was given already. Once, and not with await().
    void then(Done f);
    // For the connection: done(answer) runs on the receiver's thread; true,
    // with *given, when the answer is there already (done is then not called).
    bool await(QObject* receiver, Done done, std::shared_ptr<Response>* given);
    // The client went: no answer goes to the receiver after this returns.
    void abandon();
    bool isAbandoned() const;

private:
    LaterResponse() = default;

    mutable std::mutex mMutex;
    bool mAnswered = false;               // guarded by mMutex
    bool mAbandoned = false;              // guarded by mMutex
    std::shared_ptr<Response> mResponse;  // guarded by mMutex
    QObject* mReceiver = nullptr;         // guarded by mMutex
    Done mDone;                           // guarded by mMutex: to the receiver, or direct
};

} // namespace HTTP
