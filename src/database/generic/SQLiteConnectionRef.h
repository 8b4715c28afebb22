#pragma once
// The handle by which a header holds one SQLite connection
// (SQLiteConnection.h, made with create()), for a header that only keeps or
// passes one on: it spares such a header, and everything that includes it,
// the connection's whole interface. A source that calls the connection
// includes SQLiteConnection.h.

#include <memory>

namespace ZNTDatabaseLib {

class SQLiteConnection;
using SQLiteConnectionRef = std::shared_ptr<SQLiteConnection>;

} // namespace ZNTDatabaseLib
