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
//  4. Across all addresses: once more than serverFreeFailures wrong
//     guesses came within serverWindowMs, the server is guessed at (as by
//     one who takes the next of many addresses for each guess), until the
//     rate falls below it again. Meanwhile the addresses that failed are
//     remembered, and so are the networks (the /24 of an IPv4 address, the
//     /48 of an IPv6 one) of which kRotatingAddresses or more addresses
//     failed; an attempt is checked at once only when neither its address
//     nor its network is so remembered and no other attempt of its network
//     is (or waits to be) checked at once. Every other attempt takes the
//     next turn of one queue for all addresses, a turn every
//     serverSpacingMs, or is refused unchecked when that turn is more than
//     maxDelayMs away. So the guesses checked are bounded for the whole
//     server, and a person's first login waits at most for the checks in
//     hand, whatever the number of addresses the guessers take.
//  5. The credential that passed last is kept as an HMAC-SHA256 under a key
//     drawn at random for this gate, never as text, so a logged-in visitor's
//     further requests pass without the slow check. Only an attempt that
//     would be checked at once may pass that way: an address in back-off,
//     or one whose free attempts are all under way, gets no answer from the
//     kept credential (else it could try it as often as it liked); while 4
//     holds, only an attempt checked at once or one of an address that
//     passed before (which is then checked at once too, whatever its
//     network did).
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
        int serverFreeFailures = 20;  // wrong guesses of all addresses within serverWindowMs before 4 holds
        qint64 serverWindowMs = 60'000;
        qint64 serverSpacingMs = 1'000; // while 4 holds: the turns of attempts that failed before
        // Addresses, and networks, remembered while the server is guessed
        // at: past this, the quarter that failed longest ago goes.
        qsizetype maxRemembered = 65'536;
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
    // What the gate holds about failed addresses and their networks (tests).
    struct Remembered {
        qsizetype addresses = 0;
        qsizetype networks = 0;
    };
    Remembered remembered() const;
    // Whether the network of an address counts as one guesser taking the
    // next of its addresses (tests).
    bool networkRotates(const QHostAddress& peer) const;

private:
    struct Attempt {
        std::shared_ptr<Ticket> ticket;
        QHostAddress peer;
        QByteArray network;           // of peer (see 4)
        QByteArray user;
        QByteArray password;
        qint64 notBefore = 0;         // the address's turn (clock())
        bool clean = false;           // its address had no failure and nothing under way (nor its network, see 4)
        bool unchecked = false;       // refused at its turn without a check (see 3, 4)
        quint64 order = 0;            // first come, first checked among equals
    };
    struct Address {
        int failures = 0;             // in the current streak
        qint64 lastFailure = 0;
        int underWay = 0;             // attempts queued or being checked
        int checking = 0;             // of them, those that will be checked
    };

    static qint64 clock();
    // The network of an address, as 4 counts its failures.
    static QByteArray p_network(const QHostAddress& peer);
    QByteArray p_digest(const QByteArray& user, const QByteArray& password) const;
    qint64 p_delay(int failures) const;
    void p_forgetStale(qint64 now);
    // Whether the server is guessed at (4); mMutex held.
    bool p_underAttack(qint64 now) const;
    bool p_networkRotates(const QByteArray& network) const;
    void p_passed(const QHostAddress& peer, qint64 now);

public:
    // Addresses of one network that failed before the network counts as
    // one guesser taking the next of its addresses (4).
    static constexpr int kRotatingAddresses = 32;

private:
    static constexpr qsizetype kMaxPassedAddresses = 64;
    // Keeps both tables within maxRemembered, however fast new addresses
    // and networks come. mMutex held.
    void p_bound();
    // An attempt that is not checked at once while 4 holds: its turn in the
    // queue of all addresses, or refused unchecked. mMutex held.
    void p_pace(Attempt& attempt, Address& address, qint64 now);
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
    QList<qint64> mRecentFailures;    // guarded by mMutex; the last serverFreeFailures + 1 wrong guesses, oldest first
    struct Network {
        qint64 lastFailure = 0;
        int addresses = 0;            // that failed (each counted when a streak of its began)
    };
    QHash<QByteArray, Network> mNetworks; // guarded by mMutex; networks with failures (see 4)
    qint64 mNextTurn = 0;             // guarded by mMutex; the next free turn of the queue of all addresses
    qint64 mForgotAt = 0;             // guarded by mMutex; when stale records were last dropped
    QHash<QHostAddress, qint64> mPassed; // guarded by mMutex; addresses that passed, and when (see 5)
    QHash<QByteArray, int> mCheckingClean; // guarded by mMutex; network -> its clean attempts being checked
    quint64 mNextOrder = 0;           // guarded by mMutex
    qint64 mChecksRun = 0;            // guarded by mMutex
    bool mStopping = false;           // guarded by mMutex
    QList<QThread*> mThreads;
};

} // namespace HTTP
