#include "http/PasswordGate.h"

#include "core/ThreadHandOver.h"
#include "http/BaseServer.h"

#include <QMessageAuthenticationCode>
#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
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
    const int doublings = std::clamp(failures - mPolicy.freeFailures, 0, 30);
    return std::min(mPolicy.maxDelayMs, mPolicy.firstDelayMs << doublings);
}

QByteArray PasswordGate::p_network(const QHostAddress& peer)
{
    bool ipv4 = false;
    const quint32 v4 = peer.toIPv4Address(&ipv4);
    if (ipv4)
        return QByteArray::number(v4 >> 8) + "/24";
    const Q_IPV6ADDR v6 = peer.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 6).toHex() + "/48";
}

void PasswordGate::p_forgetStale(qint64 now)
{
    p_bound();
    // Once a second at most: the tables may hold thousands of addresses.
    if (now - mForgotAt < 1000 && mForgotAt != 0)
        return;
    mForgotAt = now;
    // While the server is guessed at, what failed is remembered, within the bound.
    if (p_underAttack(now))
        return;
    for (auto it = mAddresses.begin(); it != mAddresses.end();) {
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
    if (failures.empty())
        return 0;
    const auto cut = failures.begin() + qsizetype(failures.size()) / 4;
    std::nth_element(failures.begin(), cut, failures.end());
    return *cut + 1;
}

} // namespace

void PasswordGate::p_bound()
{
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
    return mRecentFailures.size() > mPolicy.serverFreeFailures
        && now - mRecentFailures.first() <= mPolicy.serverWindowMs;
}

bool PasswordGate::p_networkRotates(const QByteArray& network) const
{
    const auto it = mNetworks.constFind(network);
    return it != mNetworks.cend() && it->addresses >= kRotatingAddresses;
}

void PasswordGate::p_pace(Attempt& attempt, Address& address, qint64 now)
{
    const qint64 turn = std::max({attempt.notBefore, mNextTurn, now});
    if (turn - now > mPolicy.maxDelayMs) {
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
    Address& address = mAddresses[peer];
    Attempt attempt;
    if (address.failures + address.checking < mPolicy.freeFailures) {
        // A free attempt: the credential kept passes at once, any other is
        // checked as soon as a thread is free (under attack, in its turn
        // unless it is clean).
        const bool passed = mPassed.contains(peer);
        attempt.notBefore = now;
        attempt.clean = address.failures == 0 && address.underWay == 0
            && !(attack && !passed && p_networkRotates(p_network(peer)));
        if (!mVerified.isEmpty() && (!attack || attempt.clean || passed)
            && BaseServer::credentialsMatch(p_digest(user, password), mVerified)) {
            address.failures = 0;
            if (address.underWay == 0)
                mAddresses.remove(peer);
            p_passed(peer, now);
            return Verdict::Accepted;
        }
    } else {
        const qint64 turn = std::max(now, address.lastFailure + p_delay(address.failures));
        attempt.unchecked = address.checking > 0;
        attempt.notBefore = attempt.unchecked ? std::max(turn, now + mPolicy.firstDelayMs) : turn;
    }

    auto made = std::make_shared<Ticket>();
    made->receiver = receiver;
    made->done = std::move(done);
    attempt.ticket = made;
    attempt.peer = peer;
    attempt.network = p_network(peer);
    attempt.user = user;
    attempt.password = password;
    attempt.order = mNextOrder++;
    ++address.underWay;
    if (!attempt.unchecked)
        ++address.checking;
    if (attack && !attempt.clean && !attempt.unchecked)
        p_pace(attempt, address, now);
    mQueue.append(std::move(attempt));
    if (mThreads.isEmpty()) {
        // Started with the first attempt: a server that is never asked keeps no threads.
        const int count = std::max(1, mPolicy.threads);
        for (int i = 0; i < count; ++i) {
            const bool cleanOnly = count > 1 && i == 0;
            QThread* thread = QThread::create([this, cleanOnly] { p_work(cleanOnly); });
            thread->setObjectName(QStringLiteral("password check"));
            thread->start();
            mThreads.append(thread);
        }
    }
    mWake.notify_all();
    *ticket = std::move(made);
    return Verdict::Pending;
}

void PasswordGate::cancel(const std::shared_ptr<Ticket>& ticket)
{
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
    qsizetype best = -1;
    const bool attack = p_underAttack(now);
    // While the server is guessed at, one clean attempt of a network at a
    // time: the first in the queue, unless one is being checked.
    QSet<QByteArray> cleanNetworks;
    if (attack) {
        for (auto it = mCheckingClean.cbegin(); it != mCheckingClean.cend(); ++it)
            cleanNetworks.insert(it.key());
    }
    for (qsizetype i = 0; i < mQueue.size();) {
        Attempt& attempt = mQueue[i];
        if (attempt.ticket->cancelled()) {
            // Its client has gone: dropped unchecked, and not counted.
            p_settle(attempt, std::nullopt);
            mQueue.removeAt(i);
            continue;
        }
        if (attack && attempt.clean && !mPassed.contains(attempt.peer)) {
            if (cleanNetworks.contains(attempt.network) || p_networkRotates(attempt.network)) {
                // It waits its turn with the others.
                attempt.clean = false;
                p_pace(attempt, mAddresses[attempt.peer], now);
            } else {
                cleanNetworks.insert(attempt.network);
            }
        }
        if (!cleanOnly || attempt.clean) {
            if (attempt.notBefore > now) {
                *wakeAt = *wakeAt == 0 ? attempt.notBefore : std::min(*wakeAt, attempt.notBefore);
            } else if (best < 0 || (attempt.clean && !mQueue[best].clean)
                       || (attempt.clean == mQueue[best].clean && attempt.order < mQueue[best].order)) {
                best = i;
            }
        }
        ++i;
    }
    return best;
}

void PasswordGate::p_settle(const Attempt& attempt, std::optional<bool> accepted)
{
    const auto it = mAddresses.find(attempt.peer);
    if (it == mAddresses.end())
        return;
    --it->underWay;
    if (!attempt.unchecked)
        --it->checking;
    if (accepted == true) {
        it->failures = 0;
        p_passed(attempt.peer, clock());
    } else if (accepted == false) {
        const qint64 now = clock();
        if (now - it->lastFailure > mPolicy.streakMs)
            it->failures = 0;                        // the streak had ended
        Network& network = mNetworks[attempt.network];
        if (it->failures == 0)
            ++network.addresses;
        network.lastFailure = now;
        ++it->failures;
        it->lastFailure = now;
        mRecentFailures.append(now);
        while (mRecentFailures.size() > mPolicy.serverFreeFailures + 1)
            mRecentFailures.removeFirst();
    }
    if (it->failures == 0 && it->underWay == 0)
        mAddresses.erase(it);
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
            if (wakeAt == 0)
                mWake.wait(lock);
            else
                mWake.wait_for(lock, std::chrono::milliseconds(wakeAt - now));
            continue;
        }
        Attempt attempt = mQueue.takeAt(next);
        bool accepted = false;
        if (attempt.unchecked) {
            p_settle(attempt, std::nullopt);
            lock.unlock();
        } else {
            ++mChecksRun;
            if (attempt.clean)
                ++mCheckingClean[attempt.network];
            lock.unlock();
            // The same work whatever the name: the password is always
            // checked, the name compared in constant time.
            const bool passwordMatches = mCheck(attempt.password);
            const bool userMatches = BaseServer::credentialsMatch(attempt.user, mUser) && !mUser.isEmpty();
            accepted = userMatches && passwordMatches;
            lock.lock();
            if (attempt.clean && --mCheckingClean[attempt.network] <= 0)
                mCheckingClean.remove(attempt.network);
            p_settle(attempt, accepted);
            if (accepted)
                mVerified = p_digest(attempt.user, attempt.password);
            lock.unlock();
        }
        {
            const std::lock_guard answering(attempt.ticket->mutex);
            if (QObject* receiver = std::exchange(attempt.ticket->receiver, nullptr))
                ThreadHandOver::invoke(receiver, [done = std::move(attempt.ticket->done), accepted] { done(accepted); });
        }
        lock.lock();
    }
}

} // namespace HTTP
