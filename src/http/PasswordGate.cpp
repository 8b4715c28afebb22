/*
 * Checks passwords on its own threads and slows down guessing by address, by network and for the
 * server as a whole. submit() either accepts at once, by comparing with the digest of the last
 * credential that passed, or queues an attempt with its earliest time. The worker threads loop in
 * p_work(): p_next() picks the due attempt of the best lane, the check runs without the lock,
 * p_settle() records the outcome, and the answer is posted to the ticket's receiver. mMutex guards
 * the queue and all tables, and the p_ methods that touch them expect it to be held. Where both
 * locks are needed, mMutex is taken before a ticket's.
 */
#include "http/PasswordGate.h"

#include "core/ThreadHandOver.h"
#include "http/BaseServer.h"

#include <QMessageAuthenticationCode>
#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <vector>

namespace HTTP {

// What an answer goes to. Cancelling and answering both hold its lock, so an
// answer is posted only to a receiver that still exists; one the receiver
// has not yet taken when it goes is dropped with it.
class PasswordGate::Ticket {
public:
    bool cancelled()
    {
        const std::lock_guard lock(mutex);
        return receiver == nullptr;
    }

    std::mutex mutex;
    QObject* receiver = nullptr;                     // guarded by mutex; null once cancelled or answered
    std::function<void(bool)> done;                  // guarded by mutex
};

namespace {

// Eight 32-bit words give a 256-bit key, drawn anew for each gate, so a digest made by one gate
// matches nothing in another.
QByteArray randomKey()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words);
}

} // namespace

PasswordGate::PasswordGate(const QByteArray& user, Check check, const Policy& policy)
    : mUser(user)
    , mCheck(std::move(check))
    , mPolicy(policy)
    , mKey(randomKey())
{
}

PasswordGate::~PasswordGate()
{
    {
        // Attempts still queued are dropped without an answer; a check already running is finished
        // first. The lock must be released before the wait below, because the workers need it to
        // see mStopping and leave.
        const std::lock_guard lock(mMutex);
        mStopping = true;
        mQueue.clear();
        mWake.notify_all();
    }
    for (QThread* thread : std::as_const(mThreads)) {
        thread->wait();
        delete thread;
    }
}

qint64 PasswordGate::clock()
{
    using namespace std::chrono;
    // The steady clock never jumps when the system time is changed, so delays and windows keep
    // their length.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QByteArray PasswordGate::p_digest(const QByteArray& user, const QByteArray& password) const
{
    // The name's length first: no other pair of name and password gives the same text.
    return QMessageAuthenticationCode::hash(QByteArray::number(user.size()) + ':' + user + password, mKey,
                                            QCryptographicHash::Sha256);
}

qint64 PasswordGate::p_delay(int failures) const
{
    // The wait doubles with each failure past the free ones. With freeFailures 3 and firstDelayMs
    // 1000, 5 failures give 2 doublings and 4000 ms, unless maxDelayMs is lower. The clamp keeps
    // the shift count in range however long the streak.
    const int doublings = std::clamp(failures - mPolicy.freeFailures, 0, 30);
    return std::min(mPolicy.maxDelayMs, mPolicy.firstDelayMs << doublings);
}

QByteArray PasswordGate::p_network(const QHostAddress& peer)
{
    bool ipv4 = false;
    const quint32 v4 = peer.toIPv4Address(&ipv4);
    // IPv4 peers that differ only in their last byte share one key. IPv6 peers are grouped by
    // their first 6 bytes, that is 48 bits.
    if (ipv4)
        return QByteArray::number(v4 >> 8) + "/24";
    const Q_IPV6ADDR v6 = peer.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 6).toHex() + "/48";
}

QByteArray PasswordGate::p_subnet(const QHostAddress& peer)
{
    bool ipv4 = false;
    peer.toIPv4Address(&ipv4);
    // IPv4 has no second, narrower group; p_lane() and p_settle() skip the empty key. The suffix
    // keeps /64 keys apart from /48 keys, as both live in mNetworks.
    if (ipv4)
        return QByteArray();
    const Q_IPV6ADDR v6 = peer.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 8).toHex() + "/64";
}

void PasswordGate::p_forgetStale(qint64 now)
{
    // The size bound is applied on every call, also during an attack; only the sweep by age below
    // is limited.
    p_bound();
    // Once a second at most: the tables may hold thousands of addresses.
    if (now - mForgotAt < 1000 && mForgotAt != 0)
        return;
    mForgotAt = now;
    // While the server is guessed at, what failed is remembered, within the bound.
    if (p_underAttack(now))
        return;
    for (auto it = mAddresses.begin(); it != mAddresses.end();) {
        // A record with attempts under way must stay, as p_settle() looks it up again to take its
        // counts back.
        if (it->underWay == 0 && now - it->lastFailure > mPolicy.streakMs)
            it = mAddresses.erase(it);
        else
            ++it;
    }
    for (auto it = mNetworks.begin(); it != mNetworks.end();) {
        if (now - it->lastFailure > mPolicy.streakMs)
            it = mNetworks.erase(it);
        else
            ++it;
    }
}

namespace {

// The lastFailure below which about a quarter of `records` lie; those kept
// whatever their age are left out of the count.
template<typename Records, typename Kept>
qint64 stalestQuarter(const Records& records, Kept kept)
{
    std::vector<qint64> failures;
    failures.reserve(size_t(records.size()));
    for (const auto& record : records) {
        if (!kept(record))
            failures.push_back(record.lastFailure);
    }
    // Every record is kept in this case, so the callers erase nothing whatever is returned; there
    // is also no element to take a cut from.
    if (failures.empty())
        return 0;
    // With the times 10, 20 ... 80 the cut is index 2, the value 30, and the result 31: callers
    // erase what lies below it, here three of eight. The + 1 makes sure at least one record goes.
    // Equal times go together, so it can be more than a quarter.
    const auto cut = failures.begin() + qsizetype(failures.size()) / 4;
    std::nth_element(failures.begin(), cut, failures.end());
    return *cut + 1;
}

} // namespace

void PasswordGate::p_bound()
{
    // Dropping about a quarter at once means the scan is not repeated for each new address.
    // Erasing invalidates iterators and references into the tables, so callers must hold none
    // across this call.
    if (mAddresses.size() > mPolicy.maxRemembered) {
        const auto underWay = [](const Address& address) { return address.underWay > 0; };
        const qint64 before = stalestQuarter(mAddresses, underWay);
        for (auto it = mAddresses.begin(); it != mAddresses.end();) {
            if (!underWay(*it) && it->lastFailure < before)
                it = mAddresses.erase(it);
            else
                ++it;
        }
    }
    if (mNetworks.size() > mPolicy.maxRemembered) {
        // A guesser taking the next of its networks fills the table with
        // networks that failed once or twice; those that rotate stay while
        // they fill no more than half of it.
        const auto rotates = [](const Network& network) { return network.addresses >= kRotatingAddresses; };
        // With maxRemembered at 1000, up to 500 rotating networks are spared; from 501 on they are
        // dropped by age like the others.
        const bool keepRotating = std::count_if(mNetworks.cbegin(), mNetworks.cend(), rotates) <= mPolicy.maxRemembered / 2;
        const auto kept = [&](const Network& network) { return keepRotating && rotates(network); };
        const qint64 before = stalestQuarter(mNetworks, kept);
        for (auto it = mNetworks.begin(); it != mNetworks.end();) {
            if (!kept(*it) && it->lastFailure < before)
                it = mNetworks.erase(it);
            else
                ++it;
        }
    }
}

void PasswordGate::p_passed(const QHostAddress& peer, qint64 now)
{
    // A few addresses only: those a person logged in from.
    if (!mPassed.contains(peer) && mPassed.size() >= kMaxPassedAddresses) {
        // A linear search is enough for so small a table. An address already present only has its
        // time renewed and pushes nobody out.
        auto oldest = mPassed.begin();
        for (auto it = mPassed.begin(); it != mPassed.end(); ++it) {
            if (*it < *oldest)
                oldest = it;
        }
        mPassed.erase(oldest);
    }
    mPassed.insert(peer, now);
}

bool PasswordGate::p_underAttack(qint64 now) const
{
    // p_settle() keeps just the newest serverFreeFailures + 1 times, so the first one tells how
    // long that many failures took. With 20 free and a window of 60000 ms, the attack lasts while
    // the 21st newest failure is at most a minute old, and ends by itself.
    return mRecentFailures.size() > mPolicy.serverFreeFailures
        && now - mRecentFailures.first() <= mPolicy.serverWindowMs;
}

bool PasswordGate::p_networkRotates(const QByteArray& network) const
{
    const auto it = mNetworks.constFind(network);
    // `addresses` grows when an address starts a streak of failures, not on each failure, so one
    // address failing repeatedly does not make its network rotate.
    return it != mNetworks.cend() && it->addresses >= kRotatingAddresses;
}

bool PasswordGate::p_networkFailed(const QByteArray& network) const
{
    const auto it = mNetworks.constFind(network);
    return it != mNetworks.cend() && it->addresses > 0;
}

PasswordGate::Lane PasswordGate::p_lane(const Attempt& attempt, bool attack) const
{
    // Outside an attack only the address's own record matters. During one, an address that logged
    // in before keeps its lane even after failures, and the narrower subnet is asked before the
    // network around it.
    if (!attack)
        return attempt.clean ? Lane::Fresh : Lane::Guessing;
    if (mPassed.contains(attempt.peer))
        return Lane::Passed;
    if (!attempt.clean)
        return Lane::Guessing;
    if (!attempt.subnet.isEmpty() && p_networkFailed(attempt.subnet))
        return Lane::FreshInGuessedSubnet;
    return p_networkFailed(attempt.network) ? Lane::FreshInGuessedNetwork : Lane::Fresh;
}

void PasswordGate::p_pace(Attempt& attempt, Address& address, qint64 now)
{
    // Guesses share one timetable during an attack. With now at 0, mNextTurn at 1000 and a spacing
    // of 500, this attempt gets 1000 and the next one 1500.
    const qint64 turn = std::max({attempt.notBefore, mNextTurn, now});
    if (turn - now > mPolicy.maxDelayMs) {
        // The turn is too far off, so the attempt will be refused without a check. submit() has
        // already counted it in `checking`, which is taken back here, and mNextTurn stays put
        // because no turn is used.
        if (!attempt.unchecked) {
            attempt.unchecked = true;
            --address.checking;
        }
        attempt.notBefore = std::max(attempt.notBefore, now + mPolicy.firstDelayMs);
        return;
    }
    attempt.notBefore = turn;
    mNextTurn = turn + mPolicy.serverSpacingMs;
}

PasswordGate::Verdict PasswordGate::submit(const QHostAddress& peer, const QByteArray& user,
                                           const QByteArray& password, QObject* receiver,
                                           std::function<void(bool)> done, std::shared_ptr<Ticket>* ticket)
{
    const qint64 now = clock();
    const std::lock_guard lock(mMutex);
    p_forgetStale(now);
    const bool attack = p_underAttack(now);
    // This reference stays valid below because nothing else is added to mAddresses before its last
    // use; p_forgetStale() may erase records and so has to run first.
    Address& address = mAddresses[peer];
    Attempt attempt;
    attempt.peer = peer;
    attempt.network = p_network(peer);
    attempt.subnet = p_subnet(peer);
    // Checks still running count as if they had failed, so a burst sent in parallel gets no extra
    // tries: with freeFailures 3, one failure and two checks running use them up.
    if (address.failures + address.checking < mPolicy.freeFailures) {
        // A free attempt: checked as soon as a thread is free, or (under
        // attack) at the turn of its standing.
        attempt.notBefore = now;
        attempt.clean = address.failures == 0 && address.underWay == 0;
        const Lane lane = p_lane(attempt, attack);
        // The kept credential answers only what would be checked at once (5).
        const bool atOnce = !attack || lane == Lane::Passed || (p_isFresh(lane) && p_freshTurn(lane) <= now);
        if (!mVerified.isEmpty() && atOnce) {
            if (attack && p_isFresh(lane)) {
                // The turn is spent whether or not the comparison succeeds. turnTaken then keeps
                // p_next() from making the attempt wait for a second one.
                p_freshTurn(lane) = now + mPolicy.freshSpacingMs;
                attempt.turnTaken = true;
            }
            if (BaseServer::credentialsMatch(p_digest(user, password), mVerified)) {
                address.failures = 0;
                // Other attempts from this address may still be queued, and they need the record
                // when they are settled.
                if (address.underWay == 0)
                    mAddresses.remove(peer);
                p_passed(peer, now);
                return Verdict::Accepted;
            }
            attempt.compared = true;
        }
    } else {
        // The delay runs from the last failure, not from now: a failure at 10000 with a delay of
        // 4000 gives 14000 to an attempt arriving at 12000. While another check of this address
        // runs, the attempt is marked unchecked and will be refused after a wait.
        const qint64 turn = std::max(now, address.lastFailure + p_delay(address.failures));
        attempt.unchecked = address.checking > 0;
        attempt.notBefore = attempt.unchecked ? std::max(turn, now + mPolicy.firstDelayMs) : turn;
    }

    auto made = std::make_shared<Ticket>();
    made->receiver = receiver;
    made->done = std::move(done);
    attempt.ticket = made;
    attempt.user = user;
    attempt.password = password;
    attempt.order = mNextOrder++;
    // Both counts are raised before p_pace(), which may lower `checking` again, and p_settle()
    // takes them back once per attempt.
    ++address.underWay;
    if (!attempt.unchecked)
        ++address.checking;
    if (attack && !attempt.clean && !attempt.unchecked && !mPassed.contains(peer))
        p_pace(attempt, address, now);
    mQueue.append(std::move(attempt));
    if (mThreads.isEmpty()) {
        // Started with the first attempt: a server that is never asked keeps no threads.
        const int count = std::max(1, mPolicy.threads);
        for (int i = 0; i < count; ++i) {
            // With more than one thread, the first passes over the guessing lane, so slow checks
            // of guesses cannot occupy them all.
            const bool cleanOnly = count > 1 && i == 0;
            QThread* thread = QThread::create([this, cleanOnly] { p_work(cleanOnly); });
            thread->setObjectName(QStringLiteral("password check"));
            thread->start();
            mThreads.append(thread);
        }
    }
    // All are woken because a single wake-up might reach only the thread that passes over guesses.
    mWake.notify_all();
    *ticket = std::move(made);
    return Verdict::Pending;
}

void PasswordGate::cancel(const std::shared_ptr<Ticket>& ticket)
{
    // Only the ticket is touched: the attempt stays queued until p_next() meets it, and a check
    // already running still counts, though its answer goes nowhere.
    if (!ticket)
        return;
    std::function<void(bool)> done;
    {
        const std::lock_guard lock(ticket->mutex);
        ticket->receiver = nullptr;
        done = std::move(ticket->done);
    }
    // `done` goes here, outside the lock: it may own what its receiver shares.
}

qint64 PasswordGate::checksRun() const
{
    // Counts runs of mCheck only, not comparisons with the kept credential or attempts refused
    // unchecked.
    const std::lock_guard lock(mMutex);
    return mChecksRun;
}

PasswordGate::Remembered PasswordGate::remembered() const
{
    const std::lock_guard lock(mMutex);
    return {mAddresses.size(), mNetworks.size()};
}

bool PasswordGate::networkRotates(const QHostAddress& peer) const
{
    const std::lock_guard lock(mMutex);
    return p_networkRotates(p_network(peer));
}

qsizetype PasswordGate::p_next(bool cleanOnly, qint64 now, qint64* wakeAt)
{
    *wakeAt = 0;
    const auto wakeBy = [wakeAt](qint64 at) { *wakeAt = *wakeAt == 0 ? at : std::min(*wakeAt, at); };
    const bool attack = p_underAttack(now);
    qsizetype best = -1;
    Lane bestLane = Lane::Guessing;
    // The index moves on only when nothing was removed. A removal is always behind `best`, which
    // therefore stays valid.
    for (qsizetype i = 0; i < mQueue.size();) {
        const Attempt& attempt = mQueue.at(i);
        if (attempt.ticket->cancelled()) {
            // Its client has gone: dropped unchecked, and not counted
            // unless it had its answer from the kept credential (5).
            p_settle(attempt, attempt.compared ? std::optional<bool>(false) : std::nullopt);
            mQueue.removeAt(i);
            continue;
        }
        ++i;
        // The standing is read now: what its network did may have changed while it waited.
        const Lane lane = p_lane(attempt, attack);
        // Skipped before wakeBy(), so this thread sets no timer for work it will not take.
        if (cleanOnly && lane == Lane::Guessing)
            continue;
        qint64 due = attempt.notBefore;
        if (attack && p_isFresh(lane) && !attempt.turnTaken)
            due = std::max(due, p_freshTurn(lane));
        if (due > now) {
            wakeBy(due);
            continue;
        }
        // The lower lane value wins, and within a lane the attempt submitted first.
        if (best < 0 || lane < bestLane || (lane == bestLane && attempt.order < mQueue.at(best).order)) {
            best = i - 1;
            bestLane = lane;
        }
    }
    // Only the attempt actually picked uses up the lane's turn; the next in that lane waits
    // freshSpacingMs.
    if (best >= 0 && attack && p_isFresh(bestLane) && !mQueue.at(best).turnTaken)
        p_freshTurn(bestLane) = now + mPolicy.freshSpacingMs;
    return best;
}

void PasswordGate::p_settle(const Attempt& attempt, std::optional<bool> accepted)
{
    const auto it = mAddresses.find(attempt.peer);
    if (it == mAddresses.end())
        return;
    --it->underWay;
    // `accepted` without a value means neither success nor failure: the counts are taken back and
    // the streak stays as it is.
    if (!attempt.unchecked)
        --it->checking;
    if (accepted == true) {
        it->failures = 0;
        p_passed(attempt.peer, clock());
    } else if (accepted == false) {
        const qint64 now = clock();
        if (now - it->lastFailure > mPolicy.streakMs)
            it->failures = 0;                        // the streak had ended
        // An IPv6 failure is noted under both its /48 and its /64. This must come before failures
        // is raised, since zero marks the start of a streak, which counts once for the network.
        for (const QByteArray* key : {&attempt.network, &attempt.subnet}) {
            if (key->isEmpty())
                continue;
            Network& network = mNetworks[*key];
            if (it->failures == 0)
                ++network.addresses;
            network.lastFailure = now;
        }
        ++it->failures;
        it->lastFailure = now;
        mRecentFailures.append(now);
        while (mRecentFailures.size() > mPolicy.serverFreeFailures + 1)
            mRecentFailures.removeFirst();
    }
    if (it->failures == 0 && it->underWay == 0)
        mAddresses.erase(it);
    // Comes last, because it may erase the record that `it` points to.
    p_bound();
}

void PasswordGate::p_work(bool cleanOnly)
{
    std::unique_lock lock(mMutex);
    while (!mStopping) {
        const qint64 now = clock();
        qint64 wakeAt = 0;
        const qsizetype next = p_next(cleanOnly, now, &wakeAt);
        if (next < 0) {
            // Zero means that nothing queued has a time to wait for. Either way the loop scans
            // afresh after waking, so a spurious or early wake-up does no harm.
            if (wakeAt == 0)
                mWake.wait(lock);
            else
                mWake.wait_for(lock, std::chrono::milliseconds(wakeAt - now));
            continue;
        }
        // Taken out under the lock, so no other thread can pick the same attempt.
        Attempt attempt = mQueue.takeAt(next);
        bool accepted = false;
        if (attempt.unchecked) {
            p_settle(attempt, std::nullopt);
            lock.unlock();
        } else {
            ++mChecksRun;
            // The check may be slow, so submit() and the other workers go on meanwhile. With
            // several threads mCheck can run concurrently and has to allow that.
            lock.unlock();
            // The same work whatever the name: the password is always
            // checked, the name compared in constant time.
            const bool passwordMatches = mCheck(attempt.password);
            const bool userMatches = BaseServer::credentialsMatch(attempt.user, mUser) && !mUser.isEmpty();
            accepted = userMatches && passwordMatches;
            lock.lock();
            // Settled before the answer is posted, so a client that tries again at once already
            // meets the new counts. An accepted credential is kept as a digest, not as the
            // password.
            p_settle(attempt, accepted);
            if (accepted)
                mVerified = p_digest(attempt.user, attempt.password);
            lock.unlock();
        }
        {
            const std::lock_guard answering(attempt.ticket->mutex);
            // Clearing the receiver under the ticket's lock allows one answer at most, and posting
            // under it means cancel() cannot return halfway through.
            if (QObject* receiver = std::exchange(attempt.ticket->receiver, nullptr))
                ThreadHandOver::invoke(receiver, [done = std::move(attempt.ticket->done), accepted] { done(accepted); });
        }
        lock.lock();
    }
}

} // namespace HTTP
