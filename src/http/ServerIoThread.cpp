#include "http/ServerIoThread.h"

#include "http/BaseServer.h"
#include "http/PlainSocket.h"
#include "http/ServerPlaces.h"
#include "http/ServerConnection.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace HTTP {

namespace {

// What a waiting connection's socket may hold for it.
constexpr qint64 kWaitingReadBuffer = 64 * 1024;

// How often deadlines are looked at: fine enough for the shortest time-out.
int sweepInterval(const ServerLimits& limits)
{
    const int shortest = std::min({limits.headTimeoutMs, limits.requestTimeoutMs, limits.bodyTimeoutMs,
                                   limits.sendTimeoutMs, limits.sendRateWindowMs, limits.keepAliveTimeoutMs,
                                   limits.handshakeTimeoutMs, limits.lingerMs});
    return std::clamp(shortest / 4, 5, 250);
}

} // namespace

ServerIoThread::ServerIoThread(BaseServer* server, std::shared_ptr<const ServerLimits> limits)
    : mServer(server)
    , mLimits(std::move(limits))
{
}

ServerIoThread::~ServerIoThread()
{
    closeAll();
}

bool ServerIoThread::Waiting::connected() const
{
    if (secure)
        return secure->state() == QAbstractSocket::ConnectedState;
    return plain->isOpen() && !held->ended;
}

void ServerIoThread::Waiting::close() const
{
    if (secure) {
        secure->abort();
        delete secure;
    } else {
        delete plain;
    }
}

void ServerIoThread::adopt(qintptr descriptor)
{
    const auto tls = mServer->p_tlsConfiguration();
    QSslSocket* secure = nullptr;
    PlainSocket* plain = nullptr;
    QHostAddress peer;
    if (tls) {
        secure = new QSslSocket;
        secure->setSslConfiguration(*tls);
        if (!secure->setSocketDescriptor(descriptor)) {
            delete secure;
            ::close(int(descriptor));
            return;
        }
        peer = secure->peerAddress();
    } else {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(int(descriptor));
            return;
        }
        peer = QHostAddress(reinterpret_cast<const sockaddr*>(&address));
        plain = new PlainSocket(int(descriptor));
    }
    ServerPlaces::Admitted admitted = mServer->mAdmission.admit(peer, this);
    switch (admitted.admission) {
    case ServerPlaces::Admission::Admitted:
        p_serve(Waiting{secure, plain, nullptr, peer, 0}, std::move(admitted.place));
        return;
    case ServerPlaces::Admission::Waiting: {
        // Unread until served, but for a little: the client's end is seen.
        Waiting waiting{secure, plain, nullptr, peer, ServerConnection::clock()};
        if (secure) {
            secure->setParent(this);
            secure->setReadBufferSize(kWaitingReadBuffer);
        } else {
            plain->setParent(this);
            waiting.held = std::make_shared<Held>();
            plain->setReadableHandler([plain, held = waiting.held] {
                const qint64 room = kWaitingReadBuffer - held->bytes.size();
                if (room <= 0 || held->ended) {
                    plain->setReading(false);
                    return;
                }
                held->ended = plain->readInto(held->bytes, room) == PlainSocket::Read::Ended;
                if (held->ended)
                    plain->setReading(false);   // an end is reported again and again
            });
        }
        mWaiting.append(waiting);
        p_startSweep();
        return;
    }
    case ServerPlaces::Admission::Refused:
        mServer->log(QStringLiteral("Connection refused: too many connections (") + peer.toString() + u')', -1);
        Waiting{secure, plain, nullptr, peer, 0}.close();
        return;
    }
}

void ServerIoThread::p_startSweep()
{
    if (!mSweep) {
        mSweep = new QTimer(this);
        mSweep->setInterval(sweepInterval(*mLimits));
        connect(mSweep, &QTimer::timeout, this, &ServerIoThread::p_sweep);
    }
    if (!mSweep->isActive())
        mSweep->start();
}

void ServerIoThread::p_serve(const Waiting& socket, std::shared_ptr<ServerPlace> place)
{
    p_startSweep();
    auto* connection = socket.secure
        ? new ServerConnection(this, mServer, mLimits, socket.secure, std::move(place))
        : new ServerConnection(this, mServer, mLimits, socket.plain, std::move(place),
                               socket.held ? std::move(socket.held->bytes) : QByteArray());
    mConnections.append(connection);
    connection->start();
}

void ServerIoThread::p_admitWaiting(qint64 now)
{
    for (qsizetype i = 0; i < mWaiting.size();) {
        const Waiting waiting = mWaiting.at(i);
        if (!waiting.connected() || now - waiting.since >= mLimits->headTimeoutMs) {
            mWaiting.removeAt(i);
            waiting.close();
            mServer->mAdmission.endWait(waiting.peer);
            continue;
        }
        std::shared_ptr<ServerPlace> place = mServer->mAdmission.admitWaiting(waiting.peer, this);
        if (!place) {
            ++i;
            continue;
        }
        mWaiting.removeAt(i);
        p_serve(waiting, std::move(place));
    }
}

void ServerIoThread::closeAll()
{
    if (mSweep)
        mSweep->stop();
    if (mReadyTimer)
        mReadyTimer->stop();
    mReady.clear();
    const QList<ServerConnection*> open = std::exchange(mConnections, {});
    for (ServerConnection* connection : open)
        delete connection;
    for (const Waiting& waiting : std::exchange(mWaiting, {})) {
        waiting.close();
        mServer->mAdmission.endWait(waiting.peer);
    }
    p_bury();
}

void ServerIoThread::readyToRead(ServerConnection* connection)
{
    if (connection->mReadQueued)
        return;                               // told again by the next round: already queued
    connection->mReadQueued = true;
    mReady.append(connection);
    if (!mReadyTimer) {
        mReadyTimer = new QTimer(this);
        mReadyTimer->setSingleShot(true);
        mReadyTimer->setInterval(0);
        connect(mReadyTimer, &QTimer::timeout, this, &ServerIoThread::p_readReady);
    }
    if (!mReadyTimer->isActive())
        mReadyTimer->start();
}

void ServerIoThread::p_readReady()
{
    // The event loop hands out the sockets ready in the order their
    // notifiers were made, the same every round: read as they came, the
    // first connections were answered first every round, their clients
    // asked again first and were ready in time for the next round, while
    // the last ones often missed it, and under load waited twice as long
    // (the slowest answers were all theirs). Read here instead, after the
    // round, the ones read the longest ago first: connections are served
    // in turn, as from a queue.
    QList<ServerConnection*> ready = std::exchange(mReady, {});
    std::stable_sort(ready.begin(), ready.end(), [](const ServerConnection* a, const ServerConnection* b) {
        return a->mLastRead < b->mLastRead;
    });
    for (ServerConnection* connection : std::as_const(ready)) {
        // One closed meanwhile (given to another client) is retired, not
        // deleted yet: it reads nothing.
        connection->mReadQueued = false;
        connection->mLastRead = ++mReads;
        connection->p_onReadyRead();
    }
}

void ServerIoThread::retire(ServerConnection* connection)
{
    if (!mConnections.removeOne(connection))
        return;
    if (connection->mReadQueued) {
        connection->mReadQueued = false;
        mReady.removeOne(connection);
    }
    mRetired.append(connection);
    if (!mBurialQueued) {
        mBurialQueued = true;
        QMetaObject::invokeMethod(this, &ServerIoThread::p_bury, Qt::QueuedConnection);
    }
}

void ServerIoThread::evict(const std::shared_ptr<ServerPlace>& place)
{
    for (ServerConnection* connection : std::as_const(mConnections)) {
        if (connection->place() == place) {
            connection->evict();
            return;
        }
    }
}

void ServerIoThread::p_bury()
{
    mBurialQueued = false;
    qDeleteAll(std::exchange(mRetired, {}));
    // Their places are free now: a connection of their address may wait.
    if (!mWaiting.isEmpty())
        p_admitWaiting(ServerConnection::clock());
}

void ServerIoThread::p_sweep()
{
    const qint64 now = ServerConnection::clock();
    // A connection that misses its deadline retires itself: walk a copy.
    const QList<ServerConnection*> open = mConnections;
    for (ServerConnection* connection : open)
        connection->checkDeadline(now);
    p_admitWaiting(now);
    if (mConnections.isEmpty() && mWaiting.isEmpty())
        mSweep->stop();
}

} // namespace HTTP
