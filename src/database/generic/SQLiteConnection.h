#pragma once
// SQLiteConnection: one SQLite database, opened from a file or held in
// memory. With SQLiteStatement and SQLiteRecordSet it is the only code of the
// program that calls SQLite; sqlite3.h stays inside their sources.
//
// Ownership: always held through std::shared_ptr (create()); statements and
// record sets keep their connection alive (cached ones too, while a caller
// holds them; the cache itself does not, so the connection closes when its
// last holder goes). close() finalises the statements it cached;
// statements held elsewhere stop working once it is closed.
//
// Threads: a connection is used by one thread at a time (it is opened in
// SQLite's multi-thread mode, without its own locks). Only interrupt() may be
// called from another thread, to stop a statement that is running.
//
// Failures: every operation records its outcome in the error state
// (hasError(), errorCode(), errorMessage()): code 0 and an empty message when
// it succeeded, else SQLite's primary result code (SQLiteResult) and message. Nothing
// throws.
//
// Safety: values always travel as bound parameters. execute(sql, values),
// select() and prepare() compile exactly one statement and refuse a text that
// holds more; only executeScript() runs several, and it is meant for the
// program's own texts (creation scripts).
//
// File databases are put in WAL mode when they are opened, so that a second
// connection (another thread's) can read while this one writes.
//
// Every connection has one SQL function of ours: fv_bit(bits, n) is 1 when
// bit n of the blob bits is set (bit n % 8 of byte n / 8), else 0, and 0 for
// an n outside the blob or arguments of other kinds. A statement so tests
// its rows against a set of numbers bound as one blob, where a temporary
// table of them would cost more than the test (ZNTDB::fetchRowsWithIDs).
// And one collation: "COLLATE fv_display" orders texts as the user sees them
// ordered everywhere (core/TextCollation.h). It is no part of the schema:
// only statements use it, so other programs still read the file.

#include "database/generic/SQLiteResult.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "core/Dictionary.h"
#include "database/generic/SQLiteConnectionRef.h"
#include "database/generic/SQLiteStatement.h"

struct sqlite3;

namespace ZNTDatabaseLib {

class SQLiteRecordSet;

class SQLiteConnection : public std::enable_shared_from_this<SQLiteConnection> {
public:
    static std::shared_ptr<SQLiteConnection> create();
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    // Opening. openFile() opens an existing file (in WAL mode); with
    // createIfMissing a missing file is created empty. Opening when already
    // open closes the earlier database first. A file that is no SQLite
    // database fails here (SQLiteResult::NotADb), not at the first query.
    bool openFile(const QString& path, bool createIfMissing = false);
    // Opens an existing file read-only, keeping its journal mode. With
    // unchanging, nothing at all is written beside it (no journal, no shared
    // memory file, no lock): the file is taken as not changing while open,
    // so a log that a writer has not checkpointed yet is not seen. Without
    // it, a file in WAL mode needs its shared memory file (a reader may make
    // it), and a writer's newest commits are seen as usual.
    bool openFileReadOnly(const QString& path, bool unchanging);
    // Builds a new database file: runs pageSize (when > 0) and script in one
    // transaction on a private file beside path, which becomes path only when
    // everything succeeded. A failure leaves no file at path. The connection
    // is then open on path. Fails when path already exists.
    bool createFile(const QString& path, qint64 pageSize, const QString& script);
    // A new, empty database in memory, prepared like createFile() but
    // without files: a failed script leaves the connection in error.
    // spillsToDisk: SQLite's private temporary database instead, held in
    // memory up to its page cache and beyond it in a file that is deleted
    // as it is made (nothing is left behind, a kill included), so that a
    // database of many large rows does not live in the process's memory.
    bool openMemory(qint64 pageSize = 0, const QString& script = QString(), bool spillsToDisk = false);
    void close();
    bool isOpen() const;
    bool isReadOnly() const;
    QString fileName() const;                   // empty for a database in memory
    QString journalMode();                      // "wal", "delete", "memory", ...
    // PRAGMA data_version: it changes when another connection commits to
    // the file (never for this connection's own commits, and not while its
    // own read is open). None when it cannot be read.
    std::optional<qint64> dataVersion();
    // Copies the write-ahead log into the file and truncates the log to
    // nothing (a TRUNCATE checkpoint). With wait, it waits for the busy
    // time-out for other connections' reads and writes to end; without, it
    // gives up at once when one is running. True when the log is empty now
    // (also for a database that keeps none); the error state is set either
    // way.
    bool checkpointLog(bool wait);
    // Whether PRAGMA query_only is on: the connection cannot write.
    bool isQueryOnly();

    // Descriptive names a connector may set; they change nothing in SQLite.
    QString databaseName() const { return mDatabaseName; }
    void setDatabaseName(const QString& name) { mDatabaseName = name; }
    QString host() const { return mHost; }
    void setHost(const QString& host) { mHost = host; }

    // Busy time-out in seconds (0 or less: none); kept for a later open.
    void setBusyTimeout(int seconds);

    // Error state of the last operation.
    bool hasError() const { return mErrorCode != 0; }
    int errorCode() const { return mErrorCode; }
    QString errorMessage() const { return mErrorMessage; }
    // Puts the connection in error without asking SQLite: a connector uses
    // it to refuse a description before opening anything.
    void setError(int code, const QString& message);

    // Statements.
    bool executeScript(const QString& sql);     // many statements, no values
    bool execute(const QString& sql, const QVariantList& values = QVariantList());
    // The rows of one SELECT; nullptr when it cannot be compiled or its first
    // step fails.
    std::shared_ptr<SQLiteRecordSet> select(const QString& sql, const QVariantList& values = QVariantList());
    SQLiteStatement prepare(const QString& sql);
    // A statement compiled once and kept for reuse by its exact text; for
    // statements that run to completion each time (writes, single reads).
    SQLiteStatement cachedStatement(const QString& sql);

    // Transactions. Savepoints nest inside whatever transaction is open and
    // start one when none is; begin(), commit() and rollback() are the plain
    // forms for callers that know no transaction is open.
    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    // A savepoint held by a scope: release() keeps its work (and commits it
    // when it was the outermost frame); otherwise the destructor, or
    // rollback(), undoes it.
    // undo runs when the innermost open frame is undone, or any frame around
    // it, however deep: a frame released inside another hands its undos on
    // to that one, and the outermost release (the commit) drops them. For
    // the caller's objects that a write changed (the ids its rows were
    // given), so that an undone write leaves none of them naming a row that
    // is not there. undo may run after its caller returned: it holds what
    // it needs. Nothing when no frame is open. lapsed, when given, says
    // that undo has nothing left to do (the objects it would give back are
    // gone): such undos are dropped as a frame's list grows, so that a long
    // frame over many short-lived objects holds no more than those alive.
    void undoOnRollback(std::function<void()> undo, std::function<bool()> lapsed = {});

    class Savepoint {
    public:
        explicit Savepoint(SQLiteConnection& connection);
        ~Savepoint();
        Savepoint(const Savepoint&) = delete;
        Savepoint& operator=(const Savepoint&) = delete;
        bool isActive() const { return mActive; }   // the SAVEPOINT statement succeeded
        bool release();
        void rollback();
    private:
        SQLiteConnection& mConnection;
        QString mName;
        bool mActive = false;
    };

    // A check of the caller's at every write this connection commits (SQLite's
    // commit hook, which reads never reach): it answers none to let the write
    // go, or a refusal (a code of the caller's own and its words), which then
    // is the error of the commit, turned into a rollback.
    struct WriteRefusal {
        int code = 0;
        QString message;
    };
    using WriteCheck = std::function<std::optional<WriteRefusal>()>;
    void setWriteCheck(WriteCheck check);

    qint64 lastInsertRowId() const;             // of the last INSERT on this connection
    qint64 changes() const;                     // rows changed by the last statement
    qint64 totalChanges() const;                // rows changed since opening
    // Changes when anything this connection can read may have changed: rows
    // written here, a rollback here, or a commit by another connection.
    // Equal stamps mean a result read earlier still stands.
    QList<quint64> writeStamp() const;

    // The user tables, in the order they were created (SQLite's own left out).
    QStringList tableNames();
    // One dictionary per column of table, in column order, with the keys
    // "ColumnName", "FieldType" (a ZNTDBFieldInfo type code), "IsPrimary",
    // "NotNull" and "Length".
    QList<Dictionary> fieldListing(const QString& table);

    // Copies the whole database into destination with SQLite's online backup.
    bool backupTo(SQLiteConnection& destination);

    // Stops the statement running on this connection; any thread.
    void interrupt();

    // name in double quotes, inner quotes doubled: for names that the caller
    // has checked against the schema.
    static QString quotedIdentifier(const QString& name);
    // An ASCII letter or "_" followed by letters, digits and "_".
    static bool isPlainIdentifier(const QString& name);
    // Plain names as they are (statements read as written), others quoted.
    static QString identifier(const QString& name);

private:
    friend struct SQLitePrivate::Access;
    SQLiteConnection() = default;

    bool p_open(const QString& path, int flags);
    bool p_applyAfterOpen();
    bool p_runScriptInTransaction(qint64 pageSize, const QString& script);
    bool p_result(int rc);                      // records rc (and the message); true for success
    static int p_commitHook(void* connection);
    void p_clearError();
    void p_closeHandle();

    sqlite3* mHandle = nullptr;
    mutable QMutex mHandleMutex;                // guards mHandle against interrupt() from other threads
    QString mFileName;
    QString mDatabaseName;
    QString mHost;
    int mBusyTimeoutSeconds = 0;
    static constexpr int kOpeningBusyTimeoutMs = 2000; // the schema read at opening waits this long at most
    int mErrorCode = 0;
    QString mErrorMessage;
    quint64 mSavepointDepth = 0;                // frames open now; names savepoints
    struct FrameUndo {
        std::function<void()> undo;
        std::function<bool()> lapsed;           // none: never lapses
    };
    // Drops the lapsed undos of a frame's list once it has grown to mUndoSweepAt.
    void p_sweepLapsedUndos(QList<FrameUndo>& undos);
    static constexpr qsizetype kFirstUndoSweep = 1024;
    QList<QList<FrameUndo>> mFrameUndos;        // of each open frame, outermost first
    qsizetype mUndoSweepAt = kFirstUndoSweep;
    quint64 mRollbacks = 0;                     // rollbacks and frames undone, for writeStamp()
    QHash<QString, SQLiteStatement> mStatementCache; // by exact text
    WriteCheck mWriteCheck;
    std::optional<WriteRefusal> mCommitRefused;  // the commit hook's, until the failing statement records it
};

} // namespace ZNTDatabaseLib
