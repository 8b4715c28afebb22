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
// one is given when that one is: this one follows it. However long such a
// chain grows (each answer waiting on the next), its answer is handed down
// it in a loop, and a chain dropped unanswered is freed in a loop too,
// never by a call per link: the stack of the thread that answers bounds
// nothing. A null answer leaves the request to the server's built-in
// answers (404 for GET and HEAD).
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
    ~LaterResponse();                    // the followers held by this one only go with it, in a loop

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
    // Takes the answer (a plain one) and hands it to the receiver or the
    // direct callback; the one that follows this, to be answered next.
    std::shared_ptr<LaterResponse> p_settle(const std::shared_ptr<Response>& response);

    mutable std::mutex mMutex;
    bool mAnswered = false;               // guarded by mMutex
    bool mAbandoned = false;              // guarded by mMutex
    std::shared_ptr<Response> mResponse;  // guarded by mMutex
    QObject* mReceiver = nullptr;         // guarded by mMutex
    Done mDone;                           // guarded by mMutex: to the receiver, or direct
    // Guarded by mMutex: the later answer that was answered with this one,
    // and takes its answer from it (owned here, so a chain is held from its
    // innermost link out).
    std::shared_ptr<LaterResponse> mFollower;
};

} // namespace HTTP
