#pragma once
// SQLiteStatement: one compiled SQL statement of a SQLiteConnection, run
// again and again with new bound values. A handle: copies share the
// statement. A default-constructed handle is null and every call on it
// fails.
//
// Values are bound by position, one per "?" of the text, as they are kinds:
// none -> NULL, Boolean -> 0 or 1, integers -> 64-bit integer, reals ->
// double, text -> UTF-8 text, byte block -> blob, dates and times -> SQL
// date-time text ("2024-03-09 14:05:00", a date alone "2024-03-09", a time
// alone "14:05:00"); any other value goes in as its text when it has one,
// else as NULL.
//
// Threads and failures: those of the connection; results land in the
// connection's error state.

#include <QString>
#include <QVariant>
#include <memory>

namespace ZNTDatabaseLib {

// The most ids one statement binds (a list "IN (?,?,...)"): below the bound
// values SQLite takes in one statement (SQLITE_MAX_VARIABLE_NUMBER, 999 in
// builds before 3.32), with room left for a statement's other values. A
// longer list of ids is read or written this many at a time.
inline constexpr qsizetype kIDsPerStatement = 500;

class SQLiteRecordSet;
namespace SQLitePrivate { struct Access; struct StatementData; }

class SQLiteStatement {
public:
    SQLiteStatement() = default;

    bool isNull() const { return !d; }
    QString sql() const;
    int parameterCount() const;

    // Binds values (exactly parameterCount() of them) and runs the statement
    // to its end: for writes. True when SQLite reported no error.
    bool execute(const QVariantList& values = QVariantList());
    // Binds values and runs the statement for its rows. A record set taken
    // earlier from this statement ends (atEnd()) when the statement runs
    // again. nullptr when binding or the first step fails.
    std::shared_ptr<SQLiteRecordSet> select(const QVariantList& values = QVariantList());

private:
    friend struct SQLitePrivate::Access;
    std::shared_ptr<SQLitePrivate::StatementData> d;
};

} // namespace ZNTDatabaseLib
