#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

SingleInstance::~SingleInstance()
{
    if (mLockFd >= 0)
        ::close(mLockFd); // releases the lock
}

QString SingleInstance::lockPath() const
{
    // QLocalServer puts a socket named without a folder in the temporary folder.
    return QDir::tempPath() + u'/' + mName + QStringLiteral(".lock");
}

SingleInstance::Claim SingleInstance::claim(const QStringList& absolutePaths)
{
    // Not inherited by the tools this instance runs: one outliving it would keep the lock.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // No lock can be had where the socket lives either; the socket alone decides.
        if (handOver(absolutePaths))
            return Claim::HandedOver;
        p_listen();
        return Claim::Running;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        mLockFd = fd;
        mListenDue = true;
        QTimer::singleShot(kListenLatestMs, this, &SingleInstance::listen);
        return Claim::Running;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
        // A temporary folder that keeps no locks (ENOLCK): no holder is
        // known, and the socket alone decides, as where no lock file can be had.
        if (handOver(absolutePaths))
            return Claim::HandedOver;
        p_listen();
        return Claim::Running;
    }
    // The holder runs, or is starting and will listen shortly.
    const QDeadlineTimer deadline(kClaimTimeoutMs);
    do {
        if (handOver(absolutePaths))
            return Claim::HandedOver;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return Claim::Unanswered;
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

void SingleInstance::listen()
{
    if (std::exchange(mListenDue, false))
        p_listen();
}

bool SingleInstance::p_listen()
{
    mServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (mServer.listen(mName))
        return true;
    QLocalServer::removeServer(mName); // a socket file left by an instance that died (we hold the lock)
    return mServer.listen(mName);
}
