/*
 * Keeps a connection description as key and value pairs and holds the one handler the process uses
 * to make connectors by type. Accessors read and write the inherited dictionary at each call, so
 * there are no separate fields to keep in step. The handler is read and replaced under one mutex.
 */
#include "database/generic/ZNTDBOpener.h"

#include <QMutex>
#include <QMutexLocker>

namespace ZNTDatabaseLib {

namespace {

// These keys are also what serialize() hands out: if one is renamed, a dictionary saved under the
// old key reads as empty text or 0 for that setting.
const QString kDbType = QStringLiteral("dbType");
const QString kHost = QStringLiteral("host");
const QString kPort = QStringLiteral("port");
const QString kUser = QStringLiteral("user");
const QString kPassword = QStringLiteral("password");
const QString kName = QStringLiteral("name");
const QString kTimeout = QStringLiteral("timeout");

QMutex gHandlerMutex;
ZNTDBOpener::typeBasedCreator gHandler; // guarded by gHandlerMutex

} // namespace

ZNTDBOpener::ZNTDBOpener(const QString& type)
{
    setValueForKey(kDbType, type);
}

bool ZNTDBOpener::isValid() const
{
    return ZNTObjectWithProperties::isValid() && !dbType().isEmpty();
}

bool ZNTDBOpener::isFileSource() const
{
    return host().isEmpty();
}

SQLiteConnectionRef ZNTDBOpener::connect() const
{
    return nullptr;
}

QString ZNTDBOpener::dbType() const
{
    return valueForKey(kDbType).toString();
}

Dictionary ZNTDBOpener::serialize() const
{
    if (mStorage.isNull())
        return Dictionary::create();
    // The secrets are removed from a clone, so this description keeps its password and can still
    // connect afterwards.
    Dictionary copy = mStorage.clone();
    for (const QString& key : p_secretKeys())
        copy.remove(key);
    return copy;
}

QStringList ZNTDBOpener::p_secretKeys() const
{
    // An override replaces this list, so it has to include these keys too, or serialize() would
    // write the password out.
    return {kPassword};
}

QString ZNTDBOpener::host() const { return valueForKey(kHost).toString(); }
void ZNTDBOpener::setHost(const QString& host) { setValueForKey(kHost, host); }
qint64 ZNTDBOpener::port() const { return valueForKey(kPort).toLongLong(); }
void ZNTDBOpener::setPort(qint64 port) { setValueForKey(kPort, port); }
QString ZNTDBOpener::user() const { return valueForKey(kUser).toString(); }
void ZNTDBOpener::setUser(const QString& user) { setValueForKey(kUser, user); }
QString ZNTDBOpener::password() const { return valueForKey(kPassword).toString(); }
void ZNTDBOpener::setPassword(const QString& password) { setValueForKey(kPassword, password); }
QString ZNTDBOpener::dbName() const { return valueForKey(kName).toString(); }
void ZNTDBOpener::setDbName(const QString& name) { setValueForKey(kName, name); }
qint64 ZNTDBOpener::timeout() const { return valueForKey(kTimeout).toLongLong(); }
void ZNTDBOpener::setTimeout(qint64 seconds) { setValueForKey(kTimeout, seconds); }

ZNTDBOpener::typeBasedCreator ZNTDBOpener::createWithTypeHandler()
{
    QMutexLocker lock(&gHandlerMutex);
    return gHandler;
}

void ZNTDBOpener::setCreateWithTypeHandler(const typeBasedCreator& handler)
{
    QMutexLocker lock(&gHandlerMutex);
    gHandler = handler;
}

ZNTDBConnectorRef ZNTDBOpener::createWithType(const QString& type)
{
    // The handler is copied under the lock and called after it is released, so a handler may
    // itself use createWithTypeHandler() without blocking on the mutex.
    const typeBasedCreator handler = createWithTypeHandler();
    return handler ? handler(type) : nullptr;
}

} // namespace ZNTDatabaseLib
