#include "http/VirtualRoot.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>

namespace WebServer {

namespace {

QMutex gLock;
QByteArray gRoot; // guarded by gLock

} // namespace

QByteArray virtualRoot()
{
    QMutexLocker locker(&gLock);
    if (gRoot.isEmpty()) {
        // The MD5 digest of the clock and random bytes: the root cannot be
        // predicted from the time the server started.
        QByteArray seed = QByteArray::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        for (int i = 0; i < 4; ++i) {
            const quint32 word = QRandomGenerator::system()->generate();
            seed.append(reinterpret_cast<const char*>(&word), sizeof word);
        }
        gRoot = QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex();
    }
    return gRoot;
}

void setVirtualRoot(const QByteArray& root)
{
    QMutexLocker locker(&gLock);
    gRoot = root;
}

} // namespace WebServer
