#pragma once
// Internal to SQLiteConnection, SQLiteStatement and SQLiteRecordSet: the one
// header that includes sqlite3.h. Include it from their sources only.

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/SQLiteStatement.h"

#include <QByteArray>
#include <QList>
#include <sqlite3.h>

namespace ZNTDatabaseLib::SQLitePrivate {

struct Access {
    static sqlite3* handle(const SQLiteConnection& c) { return c.mHandle; }
    static bool result(SQLiteConnection& c, int rc) { return c.p_result(rc); }
    static void clearError(SQLiteConnection& c) { c.p_clearError(); }
    static std::shared_ptr<StatementData>& data(SQLiteStatement& s) { return s.d; }
    // A record set on the statement's current run, whose first step gave rc.
    static std::shared_ptr<SQLiteRecordSet> recordSet(const std::shared_ptr<StatementData>& data, int rc);
};

// A compiled statement. generation counts its runs: a record set reads only
// the run it was made for.
struct StatementData {
    std::shared_ptr<SQLiteConnection> connection;   // keeps the connection object
    sqlite3* handle = nullptr;                      // the handle it was compiled on
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    quint64 generation = 0;
    QList<QByteArray> held;                         // texts and blobs bound without a copy
    ~StatementData();
    // Still usable: its connection is open on the handle it was compiled on
    // (a connection closed, or opened on another file since, is not).
    bool live() const { return handle && Access::handle(*connection) == handle; }
};

// Compiles exactly one statement; a text with more than one, or none, is
// refused (SQLITE_MISUSE with a message) and gives nullptr.
std::shared_ptr<StatementData> compile(SQLiteConnection& connection, const QString& sql);
// Resets the statement (a new run) and binds values; false (with the
// connection's error set) when their number differs from the parameters'.
bool bindAll(SQLiteConnection& connection, StatementData& data, const QVariantList& values);
QVariant columnValue(sqlite3_stmt* stmt, int column);

} // namespace ZNTDatabaseLib::SQLitePrivate
