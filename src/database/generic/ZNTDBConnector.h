#pragma once
// ZNTDBConnector: a description of a database that opens it on request. The
// controller asks isValid() and, when it answers true, connect(); each
// connect() gives a new connection object (or none), whose error state tells
// whether it is usable. A connector keeps none of the connections it made.

#include "database/generic/SQLiteConnection.h"

#include <QString>

namespace ZNTDatabaseLib {

class ZNTDBConnector {
public:
    virtual ~ZNTDBConnector() = default;

    virtual SQLiteConnectionRef connect() const = 0;
    virtual bool isValid() const = 0;                // complete enough to connect
    virtual QString dbType() const = 0;
    virtual bool isFileSource() const = 0;           // a file rather than a server
};

using ZNTDBConnectorRef = std::shared_ptr<ZNTDBConnector>;

} // namespace ZNTDatabaseLib
