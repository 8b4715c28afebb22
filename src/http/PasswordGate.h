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
//     under way (and, while 4 holds, of addresses that passed before), so a
//     person logging in waits at most for the check in hand there, never
//     behind the addresses that keep guessing.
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
//     one who takes the next of many addresses, or of many networks, for
//     each guess), until the rate falls below it again. Meanwhile what
//     failed is remembered: the addresses, their networks (the /24 of an
//     IPv4 address, the /48 of an IPv6 one) and, for IPv6, their /64s, each
//     with how many of its addresses failed. Every attempt then waits for a
//     turn, and the turns are given by the standing of its address, best
//     first, whatever the others ask:
//       a. an address that passed before: at once;
//       b. an address with no failure and nothing under way (a person's
//          first login, or the first guess from an address never used):
//          by what its network did, in three lanes, each with a turn every
//          freshSpacingMs of its own: the network with no failure; the
//          network with failures but, for IPv6, not the address's /64; the
//          /64 with failures. Within a lane, first come, first checked;
//          such an attempt is never refused unchecked.
//       c. an address that failed, or has another attempt under way: the
//          next turn of one queue for all such addresses, a turn every
//          serverSpacingMs, or refused unchecked when that turn is more
//          than maxDelayMs away.
//     So the guesses checked are bounded for the whole server, one a turn
//     of each lane and of the queue, however many addresses and networks
//     the guessers take; and a person's first login is checked at once
//     unless another address as new as theirs, in a network that did as
//     they did, is waiting too: then it is the next of its lane.
//  5. The credential that passed last is kept as an HMAC-SHA256 under a key
//     drawn at random for this gate, never as text, so a logged-in visitor's
//     further requests pass without the slow check. Only an attempt that
//     would be checked at once is compared with it: an address in back-off,
//     or one whose free attempts are all under way, gets no answer from the
//     kept credential (else it could try it as often as it liked); while 4
//     holds, only an address that passed before, or one of b whose lane's
//     turn is free (the comparison takes that turn). An attempt so compared
//     that did not match counts as a failure even if its client leaves
//     before it is checked: leaving early gets no free answer.
//
// States of one attempt: submit() -> Accepted (the kept credential) at
// once, or Pending -> queued (waiting for its address's turn, then for a
// thread) -> checked (or not, see 3) -> its answer, a queued call on the
// receiver's thread. cancel() before the receiver goes: no answer
// comes after it returns, and an attempt not yet checked is dropped without
// counting (but for one compared with the kept credential, see 5).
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
        qint64 serverSpacingMs = 1'000; // while 4 holds: the turns of attempts that failed before (4c)
        qint64 freshSpacingMs = 1'000;  // while 4 holds: the turns of each lane of addresses with no failure (4b)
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
    // The turns of 4b and 4c; not under attack, the first two only (clean
    // attempts first).
    enum class Lane : quint8 {
        Passed,                       // 4a
        Fresh,                        // 4b, its network without failures
        FreshInGuessedNetwork,        // 4b, its network with failures (IPv6: not its /64)
        FreshInGuessedSubnet,         // 4b, IPv6: its /64 with failures
        Guessing,                     // 4c
    };
    static constexpr int kFreshLanes = 3;

    struct Attempt {
        std::shared_ptr<Ticket> ticket;
        QHostAddress peer;
        QByteArray network;           // of peer (see 4)
        QByteArray subnet;            // IPv6: the /64 of peer; IPv4: none
        QByteArray user;
        QByteArray password;
        qint64 notBefore = 0;         // the address's turn (clock())
        bool clean = false;           // its address had no failure and nothing under way
        bool unchecked = false;       // refused at its turn without a check (see 3, 4)
        bool turnTaken = false;       // holds the turn of its lane already (see 5)
        bool compared = false;        // compared with the kept credential: leaving counts (see 5)
        quint64 order = 0;            // first come, first checked among equals
    };
    struct Address {
        int failures = 0;             // in the current streak
        qint64 lastFailure = 0;
        int underWay = 0;             // attempts queued or being checked
        int checking = 0;             // of them, those that will be checked
    };

    static qint64 clock();
    // The network of an address, as 4 counts its failures, and for IPv6 its /64.
    static QByteArray p_network(const QHostAddress& peer);
    static QByteArray p_subnet(const QHostAddress& peer);
    QByteArray p_digest(const QByteArray& user, const QByteArray& password) const;
    qint64 p_delay(int failures) const;
    void p_forgetStale(qint64 now);
    // Whether the server is guessed at (4); mMutex held.
    bool p_underAttack(qint64 now) const;
    bool p_networkRotates(const QByteArray& network) const;
    bool p_networkFailed(const QByteArray& network) const;
    void p_passed(const QHostAddress& peer, qint64 now);
    // The turns an attempt waits for (4); mMutex held.
    Lane p_lane(const Attempt& attempt, bool attack) const;
    static bool p_isFresh(Lane lane) { return lane != Lane::Passed && lane != Lane::Guessing; }
    qint64& p_freshTurn(Lane lane) { return mFreshTurns[int(lane) - int(Lane::Fresh)]; }

public:
    // Addresses of one network that failed before the network counts as
    // one guesser taking the next of its addresses (kept first when the
    // table of networks is full, see p_bound).
    static constexpr int kRotatingAddresses = 32;

private:
    static constexpr qsizetype kMaxPassedAddresses = 64;
    // Keeps both tables within maxRemembered, however fast new addresses
    // and networks come. mMutex held.
    void p_bound();
    // An attempt of 4c: its turn in the queue of all addresses, or refused
    // unchecked. mMutex held.
    void p_pace(Attempt& attempt, Address& address, qint64 now);
    // The attempt a thread takes next: its index, or -1 with *wakeAt (0: none
    // is coming) when none is due. Drops cancelled ones; takes the turn of
    // the lane of the one it gives. mMutex held.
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
    QHash<QByteArray, Network> mNetworks; // guarded by mMutex; networks and IPv6 /64s with failures (see 4)
    qint64 mNextTurn = 0;             // guarded by mMutex; the next free turn of the queue of all addresses
    qint64 mForgotAt = 0;             // guarded by mMutex; when stale records were last dropped
    QHash<QHostAddress, qint64> mPassed; // guarded by mMutex; addresses that passed, and when (see 5)
    qint64 mFreshTurns[kFreshLanes] = {}; // guarded by mMutex; the next free turn of each lane of 4b
    quint64 mNextOrder = 0;           // guarded by mMutex
    qint64 mChecksRun = 0;            // guarded by mMutex
    bool mStopping = false;           // guarded by mMutex
    QList<QThread*> mThreads;
};

} // namespace HTTP
