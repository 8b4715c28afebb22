#pragma once
// HTTP::PasswordGate: the check of Basic credentials against the one user of
// a server whose password is slow to verify (a salted, stretched hash), so
// that guessing it costs the guesser and no one else.
//
//  1. Every attempt costs the same: the password is checked whatever the
//     user name, and the name compared in constant time, so the time of an
//     answer says nothing about whether the name was right.
//  2. Checks run on a small pool of threads of the gate's own, never on the
//     caller's thread (a server's I/O threads stay free). One of the pool's
//     threads takes only attempts of addresses with no failure and nothing
//     under way, so a person logging in waits at most for the check in hand
//     there, never behind the addresses that keep guessing.
//  3. Per client address, failures count while each comes within a minute of
//     the one before; a success, or a minute without a failure, forgets
//     them. Up to the fifth, attempts are checked as they come; after it the
//     address's next attempt waits 1 s, doubling with each further failure,
//     at most 30 s. Any other attempt of that address made while one waits
//     or is checked (past its free ones) is refused unchecked, at that turn
//     and at least 1 s later: asking more gets an address neither more
//     checks nor sooner answers.
//  4. The credential that passed last is kept as an HMAC-SHA256 under a key
//     drawn at random for this gate, never as text, so a logged-in visitor's
//     further requests pass without the slow check. Only an attempt that
//     would be checked at once may pass that way: an address in back-off,
//     or one whose free attempts are all under way, gets no answer from the
//     kept credential (else it could try it as often as it liked).
//
// States of one attempt: submit() -> Accepted (the kept credential) at
// once, or Pending -> queued (waiting for its address's turn, then for a
// thread) -> checked (or not, see 3) -> its answer, a queued call on the
// receiver's thread. cancel() before the receiver goes: no answer
// comes after it returns, and an attempt not yet checked is dropped without
// counting.
//
// Threads: every call may come from any thread. The destructor waits for a
// check under way and drops the others (their receivers get no answer).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;
class QThread;

namespace HTTP {

class PasswordGate {
public:
    // Whether a password is the user's; slow by design. Called on the pool.
    using Check = std::function<bool(const QByteArray& password)>;

    struct Policy {
        int threads = 2;              // the pool; with two or more, one is kept for addresses without a failure
        int freeFailures = 5;         // failures of an address before its attempts wait
        qint64 streakMs = 60'000;     // failures count while each comes this soon after the one before
        qint64 firstDelayMs = 1'000;  // the wait after the last free failure, doubling with each further one
        qint64 maxDelayMs = 30'000;
    };

    enum class Verdict {
        Accepted, // the credential kept from an earlier check: passed at once
        Pending,  // the answer comes to the receiver
    };

    class Ticket;

    // user: the one user name accepted (none: nothing is ever accepted).
    PasswordGate(const QByteArray& user, Check check, const Policy& policy);
    explicit PasswordGate(const QByteArray& user, Check check) : PasswordGate(user, std::move(check), Policy()) {}
    ~PasswordGate();
    PasswordGate(const PasswordGate&) = delete;
    PasswordGate& operator=(const PasswordGate&) = delete;

    // One attempt of a client address. When Pending, `done(accepted)` runs
    // later on `receiver`'s thread and *ticket is what cancel() takes.
    Verdict submit(const QHostAddress& peer, const QByteArray& user, const QByteArray& password, QObject* receiver,
                   std::function<void(bool accepted)> done, std::shared_ptr<Ticket>* ticket);
    // No answer comes for the ticket once this returns (null: nothing).
    static void cancel(const std::shared_ptr<Ticket>& ticket);

    // How many checks of a password have run (tests, the benchmark).
    qint64 checksRun() const;

private:
    struct Attempt {
        std::shared_ptr<Ticket> ticket;
        QHostAddress peer;
        QByteArray user;
        QByteArray password;
        qint64 notBefore = 0;         // the address's turn (clock())
        bool clean = false;           // its address had no failure and nothing under way
        bool unchecked = false;       // refused at its turn without a check (see 3)
        quint64 order = 0;            // first come, first checked among equals
    };
    struct Address {
        int failures = 0;             // in the current streak
        qint64 lastFailure = 0;
        int underWay = 0;             // attempts queued or being checked
        int checking = 0;             // of them, those that will be checked
    };

    static qint64 clock();
    QByteArray p_digest(const QByteArray& user, const QByteArray& password) const;
    qint64 p_delay(int failures) const;
    void p_forgetStale(qint64 now);
    // The attempt a thread takes next: its index, or -1 with *wakeAt (0: none
    // is coming) when none is due. Drops cancelled ones. mMutex held.
    qsizetype p_next(bool cleanOnly, qint64 now, qint64* wakeAt);
    void p_settle(const Attempt& attempt, std::optional<bool> accepted);
    void p_work(bool cleanOnly);

    const QByteArray mUser;
    const Check mCheck;
    const Policy mPolicy;
    const QByteArray mKey;            // for the digest of the kept credential

    // The standard library's lock and condition, whose waits the thread
    // sanitizer sees (a QWaitCondition unlocks its QMutex out of its sight).
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    QList<Attempt> mQueue;            // guarded by mMutex
    QHash<QHostAddress, Address> mAddresses; // guarded by mMutex; only addresses with failures or attempts under way
    QByteArray mVerified;             // guarded by mMutex; digest of the credential that passed last
    quint64 mNextOrder = 0;           // guarded by mMutex
    qint64 mChecksRun = 0;            // guarded by mMutex
    bool mStopping = false;           // guarded by mMutex
    QList<QThread*> mThreads;
};

} // namespace HTTP
