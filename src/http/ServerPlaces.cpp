// The admission of a server's connections to its places: seats, the
// waiting ones, the places given up for newcomers, and the memory of the
// addresses that lost one.
#include "http/ServerPlaces.h"

#include "core/ThreadHandOver.h"
#include "http/PlainSocket.h"
#include "http/ServerIoThread.h"
#include "http/ServerPlace.h"

#include <QMutex>

#include <algorithm>
#include <optional>

namespace HTTP {

namespace {

// The least time a stream's pace is judged over, when a full server
// chooses whose place to give up.
constexpr qint64 kLeastEvidenceNs = 1'000'000'000;

} // namespace

ServerPlaces::Admitted ServerPlaces::admit(const QHostAddress& peer, ServerIoThread* thread)
{
    const ServerLimits& limits = *mActiveLimits;
    QMutexLocker lock(&mConnectionsMutex);
    if (auto place = p_seat(peer, thread))
        return {Admission::Admitted, std::move(place)};
    AddressShare& share = mShares[peer];
    if (share.waiting < limits.maxWaitingPerAddress && mWaitingCount < limits.maxWaiting) {
        ++share.waiting;
        ++mWaitingCount;
        return {Admission::Waiting, nullptr};
    }
    if (share.served == 0 && share.waiting == 0)
        mShares.remove(peer);
    return {Admission::Refused, nullptr};
}

std::shared_ptr<ServerPlace> ServerPlaces::admitWaiting(const QHostAddress& peer, ServerIoThread* thread)
{
    QMutexLocker lock(&mConnectionsMutex);
    if (!mShares.contains(peer))
        return nullptr;
    auto place = p_seat(peer, thread);
    if (place) {
        --mShares[peer].waiting;
        --mWaitingCount;
    }
    return place;
}

std::shared_ptr<ServerPlace> ServerPlaces::p_seat(const QHostAddress& peer, ServerIoThread* thread)
{
    const ServerLimits& limits = *mActiveLimits;
    if (mShares.value(peer).served >= limits.maxConnectionsPerAddress)
        return nullptr;
    // Making room may remove the entries of other addresses: this one's is
    // looked up after it.
    if (mConnectionCount >= limits.maxConnections) {
        const qint64 now = ServerPlace::now();
        p_forgetOldLosses(now);
        const int held = p_heldBy(peer);
        // One that keeps coming back after its loss is remembered on while
        // it does, else it would take places again once its loss is past;
        // renewed at most twice a memory, so that its entries do not crowd
        // others out of the bound.
        if (held == 1 && mShares.value(peer).served == 0
            && mLosses.value(p_lossKey(peer)) - now < qint64(limits.lostPlaceMemoryMs) * 500'000)
            p_rememberLoss(peer, now);
        if (!p_makeRoom(held))
            return nullptr;
    }
    ++mShares[peer].served;
    ++mConnectionCount;
    auto place = std::make_shared<ServerPlace>(peer, thread);
    mPlaces.insert(place.get(), place);
    return place;
}

bool ServerPlaces::p_makeRoom(int served)
{
    // Who gives a place up first: the address that holds most, then, of
    // its connections, one that waits for its client before one that sends
    // a body; of those that wait, the one that has waited longest; of those
    // that send, the one whose client takes the body slowest: bytes taken
    // as the system tells them now, over the time it has streamed (over a
    // second while it is younger: its first bytes, which fill the system's
    // buffers, prove little). Over a longer span, a young download that
    // takes megabytes a second would be judged by fewer bytes than a slow
    // reader has gathered in the time it has lasted.
    const qint64 now = ServerPlace::now();
    struct Candidate {
        ServerPlace* place = nullptr;
        qint64 mark = ServerPlace::kBusy;
        int share = 0;
        bool waits = false;
        qint64 since = 0;
        double pace = 0;                     // of a stream: bytes a nanosecond
        bool goesBefore(const Candidate& other) const
        {
            if (share != other.share)
                return share > other.share;
            if (waits != other.waits)
                return waits;
            if (!waits && pace != other.pace)
                return pace < other.pace;
            return since < other.since;
        }
    };
    // Only of an address that holds more places than the newcomer's would
    // then; but an address that holds none yet may take one from any that
    // holds one: else clients of more addresses than there are places, one
    // connection each, would keep every new one out. A connection at work on
    // a request is never taken.
    const int fewest = served == 0 ? 1 : served + 2;
    for (;;) {
        Candidate chosen;
        for (const std::shared_ptr<ServerPlace>& place : std::as_const(mPlaces)) {
            const qint64 mark = place->mark.load(std::memory_order_relaxed);
            const bool waits = ServerPlace::isWaiting(mark);
            if (!waits && !ServerPlace::isStreaming(mark))
                continue;
            const int share = p_heldBy(place->peer);
            if (share < fewest)
                continue;
            Candidate candidate{place.get(), mark, share, waits, waits ? mark : ServerPlace::streamingSince(mark)};
            if (!waits)
                candidate.pace = double(p_streamedNow(*place)) / double(std::max(now - candidate.since, kLeastEvidenceNs));
            if (!chosen.place || candidate.goesBefore(chosen))
                chosen = candidate;
        }
        if (!chosen.place)
            return false;
        // Taken only while it is as it was seen: one that went to work since
        // is left alone, and another looked for.
        if (!chosen.place->mark.compare_exchange_strong(chosen.mark, ServerPlace::kTaken))
            continue;
        const std::shared_ptr<ServerPlace> victim = mPlaces.take(chosen.place);
        victim->taken = true;
        --mConnectionCount;
        // An address left with no place and none waiting is forgotten, as
        // when its last connection ends.
        if (const auto it = mShares.find(victim->peer); it != mShares.end() && --it->served <= 0 && it->waiting <= 0)
            mShares.erase(it);
        p_rememberLoss(victim->peer, now);
        ServerIoThread* const thread = victim->thread;
        ThreadHandOver::invoke(thread, [thread, victim] { thread->evict(victim); }, Qt::QueuedConnection);
        return true;
    }
}

qint64 ServerPlaces::p_streamedNow(const ServerPlace& place)
{
    // What the connection handed to the system is behind by one write at
    // most (it notes it after each); what it last read of its client's
    // progress may be far behind, its thread held back while the client
    // took on from the system's buffers.
    const qint64 noted = place.streamed.load(std::memory_order_relaxed);
    const int descriptor = place.descriptor.load(std::memory_order_relaxed);
    if (descriptor < 0)
        return noted;
    const std::optional<qint64> unacknowledged = PlainSocket::unacknowledgedIfKnown(descriptor);
    if (!unacknowledged)
        return noted;
    return std::max(noted, place.given.load(std::memory_order_relaxed) - *unacknowledged);
}

void ServerPlaces::forgetDescriptor(ServerPlace& place)
{
    QMutexLocker lock(&mConnectionsMutex);
    place.descriptor.store(-1, std::memory_order_relaxed);
}

int ServerPlaces::p_heldBy(const QHostAddress& peer) const
{
    // A client whose place was taken comes back at once; were it counted as
    // holding none, it would take the place of the next newcomer in turn,
    // and a flood of them would reset every fresh download. A stream that
    // lives only milliseconds proves nothing by its pace, so it is the loss
    // that is remembered.
    const int served = mShares.value(peer).served;
    if (served > 0 || mLosses.isEmpty())
        return served;
    return mLosses.contains(p_lossKey(peer)) ? 1 : 0;
}

QByteArray ServerPlaces::p_lossKey(const QHostAddress& peer)
{
    // IPv6 by its /64: one host may take any address of it.
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    if (mapped)
        return QByteArray::number(v4);
    const Q_IPV6ADDR v6 = peer.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 8);
}

void ServerPlaces::p_rememberLoss(const QHostAddress& peer, qint64 now)
{
    const ServerLimits& limits = *mActiveLimits;
    if (limits.lostPlaceMemoryMs <= 0 || limits.maxLostPlaceAddresses <= 0)
        return;
    const qint64 until = now + qint64(limits.lostPlaceMemoryMs) * 1'000'000;
    QByteArray key = p_lossKey(peer);
    mLosses.insert(key, until);
    mLossOrder.push_back({std::move(key), until});
    p_forgetOldLosses(now);
}

void ServerPlaces::p_forgetOldLosses(qint64 now)
{
    // The oldest go first, expired or beyond the bound. An entry met again
    // later in the order was renewed: only the newest one of a key removes
    // it from the table.
    if (mLossOrder.empty())
        return;
    const size_t bound = size_t(std::max(0, mActiveLimits->maxLostPlaceAddresses));
    while (!mLossOrder.empty() && (mLossOrder.front().until <= now || mLossOrder.size() > bound)) {
        const Loss& oldest = mLossOrder.front();
        if (const auto it = mLosses.find(oldest.key); it != mLosses.end() && it.value() == oldest.until)
            mLosses.erase(it);
        mLossOrder.pop_front();
    }
}

void ServerPlaces::forgetLosses()
{
    QMutexLocker lock(&mConnectionsMutex);
    mLosses.clear();
    mLossOrder.clear();
}

int ServerPlaces::testOnlyAddressCount()
{
    QMutexLocker lock(&mConnectionsMutex);
    p_forgetOldLosses(ServerPlace::now());
    return int(mShares.size() + mLosses.size());
}

int ServerPlaces::testOnlyLostPlaceCount()
{
    QMutexLocker lock(&mConnectionsMutex);
    return int(mLosses.size());
}

void ServerPlaces::endWait(const QHostAddress& peer)
{
    QMutexLocker lock(&mConnectionsMutex);
    --mWaitingCount;
    const auto it = mShares.find(peer);
    if (it != mShares.end() && --it->waiting <= 0 && it->served <= 0)
        mShares.erase(it);
}

void ServerPlaces::release(const std::shared_ptr<ServerPlace>& place)
{
    QMutexLocker lock(&mConnectionsMutex);
    if (place->taken)
        return;                                  // counted out when it was taken
    mPlaces.remove(place.get());
    --mConnectionCount;
    const auto it = mShares.find(place->peer);
    if (it != mShares.end() && --it->served <= 0 && it->waiting <= 0)
        mShares.erase(it);
}

} // namespace HTTP
