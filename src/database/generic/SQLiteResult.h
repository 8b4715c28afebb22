#pragma once
// SQLiteResult: SQLite's primary result codes by name, for the code above the
// wrapper, which never sees sqlite3.h. The numbers are SQLite's own (frozen
// by its interface, checked against sqlite3.h where the wrapper is built):
// SQLiteConnection::errorCode() answers one of them, and a library's status
// passes them through as they are.

namespace ZNTDatabaseLib {

enum class SQLiteResult : int {
    Ok = 0,           // SQLITE_OK
    Error = 1,        // SQLITE_ERROR
    Internal = 2,     // SQLITE_INTERNAL
    Perm = 3,         // SQLITE_PERM
    Abort = 4,        // SQLITE_ABORT
    Busy = 5,         // SQLITE_BUSY
    Locked = 6,       // SQLITE_LOCKED
    NoMem = 7,        // SQLITE_NOMEM
    ReadOnly = 8,     // SQLITE_READONLY
    Interrupt = 9,    // SQLITE_INTERRUPT
    IoErr = 10,       // SQLITE_IOERR
    Corrupt = 11,     // SQLITE_CORRUPT
    NotFound = 12,    // SQLITE_NOTFOUND
    Full = 13,        // SQLITE_FULL
    CantOpen = 14,    // SQLITE_CANTOPEN
    Protocol = 15,    // SQLITE_PROTOCOL
    Empty = 16,       // SQLITE_EMPTY
    Schema = 17,      // SQLITE_SCHEMA
    TooBig = 18,      // SQLITE_TOOBIG
    Constraint = 19,  // SQLITE_CONSTRAINT
    Mismatch = 20,    // SQLITE_MISMATCH
    Misuse = 21,      // SQLITE_MISUSE
    NoLfs = 22,       // SQLITE_NOLFS
    Auth = 23,        // SQLITE_AUTH
    Format = 24,      // SQLITE_FORMAT
    Range = 25,       // SQLITE_RANGE
    NotADb = 26,      // SQLITE_NOTADB
};

} // namespace ZNTDatabaseLib
