#pragma once
// ZNTDBOpener: the abstract description of a database connection (type,
// host, port, user, password, database name, busy time-out), held in its
// property dictionary under "dbType", "host", "port", "user", "password",
// "name" and "timeout". Absent keys read as the empty text or 0; setters store
// unchecked. Subclasses open the database in connect().
//
// Secrets: the password (and a subclass's keys listed by p_secretKeys()) are
// held in memory only; serialize() leaves them out, so no file or dump ever
// holds them.
//
// createWithTypeHandler is shared by the whole process: set it, if at all,
// before any connector is made. A description is used by one thread at a
// time; nothing here sets a status.

#include "core/ZNTObjectWithProperties.h"
#include "database/generic/ZNTDBConnector.h"

#include <functional>

namespace ZNTDatabaseLib {

class ZNTDBOpener : public ZNTCoreLib::ZNTObjectWithProperties, public ZNTDBConnector {
public:
    using ZNTObjectWithProperties::deserialize;
    using ZNTObjectWithProperties::serialize;
    using typeBasedCreator = std::function<std::shared_ptr<ZNTDBOpener>(const QString& type)>;

    bool isValid() const override;                   // a dictionary and a type
    bool isFileSource() const override;              // no host
    SQLiteConnectionRef connect() const override;    // none here
    QString dbType() const override;

    // A copy of the description without its secrets.
    Dictionary serialize() const override;

    QString host() const;
    void setHost(const QString& host);
    qint64 port() const;
    void setPort(qint64 port);
    QString user() const;
    void setUser(const QString& user);
    QString password() const;
    void setPassword(const QString& password);
    QString dbName() const;
    void setDbName(const QString& name);
    qint64 timeout() const;                          // seconds; 0 or less: none
    void setTimeout(qint64 seconds);

    static typeBasedCreator createWithTypeHandler();
    static void setCreateWithTypeHandler(const typeBasedCreator& handler); // an empty one removes it
    // What the handler makes of type; none without a handler.
    static ZNTDBConnectorRef createWithType(const QString& type);

protected:
    ZNTDBOpener() = default;
    explicit ZNTDBOpener(const QString& type);
    // Keys that serialize() leaves out.
    virtual QStringList p_secretKeys() const;
};

} // namespace ZNTDatabaseLib
