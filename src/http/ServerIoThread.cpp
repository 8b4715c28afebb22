#include "http/ServerIoThread.h"

#include "http/BaseServer.h"
#include "http/ServerConnection.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <unistd.h>

namespace HTTP {

namespace {

// How often deadlines are looked at: fine enough for the shortest time-out.
int sweepInterval(const ServerLimits& limits)
{
    const int shortest = std::min({limits.headTimeoutMs, limits.bodyTimeoutMs, limits.keepAliveTimeoutMs,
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
    if (!mServer->p_admit(peer)) {
        mServer->log(QStringLiteral("Connection refused: too many connections (") + peer.toString() + u')', -1);
        socket->abort();
        delete socket;
        return;
    }

    if (!mSweep) {
        mSweep = new QTimer(this);
        mSweep->setInterval(sweepInterval(*mLimits));
        connect(mSweep, &QTimer::timeout, this, &ServerIoThread::p_sweep);
    }
    if (!mSweep->isActive())
        mSweep->start();

    auto* connection = new ServerConnection(this, mServer, mLimits, socket, peer, bool(tls));
    mConnections.append(connection);
    connection->start();
}

void ServerIoThread::closeAll()
{
    if (mSweep)
        mSweep->stop();
    const QList<ServerConnection*> open = std::exchange(mConnections, {});
    for (ServerConnection* connection : open)
        delete connection;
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

void ServerIoThread::p_bury()
{
    mBurialQueued = false;
    qDeleteAll(std::exchange(mRetired, {}));
}

void ServerIoThread::p_sweep()
{
    const qint64 now = ServerConnection::clock();
    // A connection that misses its deadline retires itself: walk a copy.
    const QList<ServerConnection*> open = mConnections;
    for (ServerConnection* connection : open)
        connection->checkDeadline(now);
    if (mConnections.isEmpty())
        mSweep->stop();
}

} // namespace HTTP
