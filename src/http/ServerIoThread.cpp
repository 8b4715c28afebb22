#include "http/ServerIoThread.h"

#include "http/BaseServer.h"
#include "http/ServerConnection.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <unistd.h>

namespace HTTP {

namespace {

// What a waiting connection's socket may hold for it.
constexpr qint64 kWaitingReadBuffer = 64 * 1024;

// How often deadlines are looked at: fine enough for the shortest time-out.
int sweepInterval(const ServerLimits& limits)
{
    const int shortest = std::min({limits.headTimeoutMs, limits.requestTimeoutMs, limits.bodyTimeoutMs, limits.keepAliveTimeoutMs,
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

void ServerIoThread::adopt(qintptr descriptor)
{
    const auto tls = mServer->p_tlsConfiguration();
    QTcpSocket* socket = nullptr;
    if (tls) {
        auto* secure = new QSslSocket;
        secure->setSslConfiguration(*tls);
        socket = secure;
    } else {
        socket = new QTcpSocket;
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    BaseServer::Admitted admitted = mServer->p_admit(peer, this);
    switch (admitted.admission) {
    case BaseServer::Admission::Admitted:
        p_serve(socket, std::move(admitted.place), bool(tls));
        return;
    case BaseServer::Admission::Waiting:
        socket->setParent(this);
        socket->setReadBufferSize(kWaitingReadBuffer);   // unread until served
        mWaiting.append({socket, peer, ServerConnection::clock()});
        p_startSweep();
        return;
    case BaseServer::Admission::Refused:
        mServer->log(QStringLiteral("Connection refused: too many connections (") + peer.toString() + u')', -1);
        socket->abort();
        delete socket;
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

void ServerIoThread::p_serve(QTcpSocket* socket, std::shared_ptr<ServerPlace> place, bool tls)
{
    p_startSweep();
    auto* connection = new ServerConnection(this, mServer, mLimits, socket, std::move(place), tls);
    mConnections.append(connection);
    connection->start();
}

void ServerIoThread::p_admitWaiting(qint64 now)
{
    const bool tls = bool(mServer->p_tlsConfiguration());
    for (qsizetype i = 0; i < mWaiting.size();) {
        const Waiting waiting = mWaiting.at(i);
        if (waiting.socket->state() != QAbstractSocket::ConnectedState
            || now - waiting.since >= mLimits->headTimeoutMs) {
            mWaiting.removeAt(i);
            waiting.socket->abort();
            delete waiting.socket;
            mServer->p_endWait(waiting.peer);
            continue;
        }
        std::shared_ptr<ServerPlace> place = mServer->p_admitWaiting(waiting.peer, this);
        if (!place) {
            ++i;
            continue;
        }
        mWaiting.removeAt(i);
        p_serve(waiting.socket, std::move(place), tls);
    }
}

void ServerIoThread::closeAll()
{
    if (mSweep)
        mSweep->stop();
    const QList<ServerConnection*> open = std::exchange(mConnections, {});
    for (ServerConnection* connection : open)
        delete connection;
    for (const Waiting& waiting : std::exchange(mWaiting, {})) {
        waiting.socket->abort();
        delete waiting.socket;
        mServer->p_endWait(waiting.peer);
    }
    p_bury();
}

void ServerIoThread::retire(ServerConnection* connection)
{
    if (!mConnections.removeOne(connection))
        return;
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
