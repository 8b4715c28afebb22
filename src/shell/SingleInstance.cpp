#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString& preferencesFolder, QObject* parent)
    : QObject(parent)
    , mName(serverName(preferencesFolder))
{
    connect(&mServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = mServer.nextPendingConnection()) {
            peer->setParent(this);
            connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
                QStringList paths;
                const QList<QByteArray> lines = peer->readAll().split('\n');
                for (const QByteArray& line : lines)
                    if (!line.isEmpty())
                        paths.append(QString::fromUtf8(line));
                peer->deleteLater();
                if (!paths.isEmpty())
                    Q_EMIT filesReceived(paths);
            });
        }
    });
}

QString SingleInstance::serverName(const QString& preferencesFolder)
{
    const QByteArray hash = QCryptographicHash::hash(preferencesFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("folvane-") + QString::fromLatin1(hash.left(24));
}

bool SingleInstance::handOver(const QStringList& absolutePaths)
{
    QLocalSocket socket;
    socket.connectToServer(mName);
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    for (const QString& path : absolutePaths)
        socket.write(path.toUtf8() + '\n');
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kHandOverTimeoutMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    mServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (mServer.listen(mName))
        return true;
    QLocalServer::removeServer(mName); // a socket file left by an instance that died
    return mServer.listen(mName);
}
