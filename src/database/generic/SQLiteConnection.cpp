#include "database/generic/SQLiteConnection.h"

#include "core/TextCollation.h"
#include "database/generic/SQLitePrivate.h"
#include "database/generic/SQLiteResult.h"
#include "database/generic/ZNTDBFieldInfo.h"
#include "database/generic/ZNTDBRangeReader.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrl>

namespace ZNTDatabaseLib {

using namespace SQLitePrivate;

// The names above the wrapper are SQLite's own numbers.
static_assert(int(SQLiteResult::Ok) == SQLITE_OK);
static_assert(int(SQLiteResult::Error) == SQLITE_ERROR);
static_assert(int(SQLiteResult::Internal) == SQLITE_INTERNAL);
static_assert(int(SQLiteResult::Perm) == SQLITE_PERM);
static_assert(int(SQLiteResult::Abort) == SQLITE_ABORT);
static_assert(int(SQLiteResult::Busy) == SQLITE_BUSY);
static_assert(int(SQLiteResult::Locked) == SQLITE_LOCKED);
static_assert(int(SQLiteResult::NoMem) == SQLITE_NOMEM);
static_assert(int(SQLiteResult::ReadOnly) == SQLITE_READONLY);
static_assert(int(SQLiteResult::Interrupt) == SQLITE_INTERRUPT);
static_assert(int(SQLiteResult::IoErr) == SQLITE_IOERR);
static_assert(int(SQLiteResult::Corrupt) == SQLITE_CORRUPT);
static_assert(int(SQLiteResult::NotFound) == SQLITE_NOTFOUND);
static_assert(int(SQLiteResult::Full) == SQLITE_FULL);
static_assert(int(SQLiteResult::CantOpen) == SQLITE_CANTOPEN);
static_assert(int(SQLiteResult::Protocol) == SQLITE_PROTOCOL);
static_assert(int(SQLiteResult::Empty) == SQLITE_EMPTY);
static_assert(int(SQLiteResult::Schema) == SQLITE_SCHEMA);
static_assert(int(SQLiteResult::TooBig) == SQLITE_TOOBIG);
static_assert(int(SQLiteResult::Constraint) == SQLITE_CONSTRAINT);
static_assert(int(SQLiteResult::Mismatch) == SQLITE_MISMATCH);
static_assert(int(SQLiteResult::Misuse) == SQLITE_MISUSE);
static_assert(int(SQLiteResult::NoLfs) == SQLITE_NOLFS);
static_assert(int(SQLiteResult::Auth) == SQLITE_AUTH);
static_assert(int(SQLiteResult::Format) == SQLITE_FORMAT);
static_assert(int(SQLiteResult::Range) == SQLITE_RANGE);
static_assert(int(SQLiteResult::NotADb) == SQLITE_NOTADB);

namespace {

// The first word of a statement's text, after blanks and comments, in capitals.
QByteArray firstKeyword(const char* text)
{
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p)
                p += 2;
        } else {
            break;
        }
    }
    const char* start = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
        ++p;
    return QByteArray(start, int(p - start)).toUpper();
}

// fv_bit(bits, n): see the header.
void bitFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_BLOB || sqlite3_value_type(arguments[1]) != SQLITE_INTEGER) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The pointer first, then the size: the order SQLite asks for.
    const auto* bits = static_cast<const unsigned char*>(sqlite3_value_blob(arguments[0]));
    const sqlite3_int64 size = sqlite3_value_bytes(arguments[0]);
    const sqlite3_int64 n = sqlite3_value_int64(arguments[1]);
    sqlite3_result_int(context, bits && n >= 0 && n / 8 < size && ((bits[n / 8] >> (n % 8)) & 1) != 0);
}

// SQLite counts every allocation under one lock of the whole process unless
// told not to: with connections busy on several workers, the interface
// thread's small statements waited on that lock. Nothing here reads the
// counts. Told once, before SQLite starts (refused, harmlessly, after).
void startSQLite()
{
    static const bool started = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    (void)started;
}

} // namespace

std::shared_ptr<SQLiteConnection> SQLiteConnection::create()
{
    return std::shared_ptr<SQLiteConnection>(new SQLiteConnection);
}

SQLiteConnection::~SQLiteConnection()
{
    close();
}

bool SQLiteConnection::p_result(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) {
        p_clearError();
        return true;
    }
    if (const std::optional<WriteRefusal> refused = std::exchange(mCommitRefused, std::nullopt)) {
        setError(refused->code, refused->message); // the commit the check turned into a rollback
        return false;
    }
    mErrorCode = rc & 0xff;
    mErrorMessage = mHandle ? QString::fromUtf8(sqlite3_errmsg(mHandle)) : QString::fromUtf8(sqlite3_errstr(rc));
    return false;
}

void SQLiteConnection::p_clearError()
{
    mErrorCode = 0;
    mErrorMessage.clear();
}

void SQLiteConnection::setError(int code, const QString& message)
{
    mErrorCode = code;
    mErrorMessage = message;
}

bool SQLiteConnection::isOpen() const
{
    return mHandle != nullptr;
}

bool SQLiteConnection::isReadOnly() const
{
    return mHandle && sqlite3_db_readonly(mHandle, "main") == 1;
}

QString SQLiteConnection::fileName() const
{
    return mFileName;
}

bool SQLiteConnection::checkpointLog(bool wait)
{
    if (!mHandle) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return false;
    }
    if (!wait)
        sqlite3_busy_timeout(mHandle, 0);
    const int rc = sqlite3_wal_checkpoint_v2(mHandle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (!wait && mBusyTimeoutSeconds > 0)
        sqlite3_busy_timeout(mHandle, mBusyTimeoutSeconds * 1000);
    return p_result(rc);
}

void SQLiteConnection::setBusyTimeout(int seconds)
{
    mBusyTimeoutSeconds = seconds;
    if (mHandle)
        sqlite3_busy_timeout(mHandle, seconds > 0 ? seconds * 1000 : 0);
}

void SQLiteConnection::p_closeHandle()
{
    mStatementCache.clear();
    sqlite3* handle = nullptr;
    {
        QMutexLocker lock(&mHandleMutex);
        std::swap(handle, mHandle);
    }
    // Statements still held elsewhere keep SQLite's side alive until they go.
    if (handle)
        sqlite3_close_v2(handle);
}

void SQLiteConnection::close()
{
    // The readers' connections kept for this one go with it.
    ZNTDBRangeReader::closeKept(this);
    p_closeHandle();
    mFileName.clear();
}

bool SQLiteConnection::p_open(const QString& path, int flags)
{
    close();
    p_clearError();
    startSQLite();
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        setError(rc & 0xff, message);
        return false;
    }
    {
        QMutexLocker lock(&mHandleMutex);
        mHandle = handle;
    }
    if (mBusyTimeoutSeconds > 0)
        sqlite3_busy_timeout(mHandle, mBusyTimeoutSeconds * 1000);
    sqlite3_create_function_v2(mHandle, "fv_bit", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               bitFunction, nullptr, nullptr, nullptr);
    // The order texts are shown in, for the lists that sort in SQL.
    sqlite3_create_collation_v2(mHandle, TextCollation::kSQLiteName, SQLITE_UTF8, nullptr, TextCollation::compareUtf8,
                                nullptr);
    if (mWriteCheck)
        sqlite3_commit_hook(mHandle, &SQLiteConnection::p_commitHook, this);
    return true;
}

void SQLiteConnection::setWriteCheck(WriteCheck check)
{
    mWriteCheck = std::move(check);
    if (mHandle)
        sqlite3_commit_hook(mHandle, mWriteCheck ? &SQLiteConnection::p_commitHook : nullptr, this);
}

int SQLiteConnection::p_commitHook(void* connection)
{
    auto* self = static_cast<SQLiteConnection*>(connection);
    if (!self->mWriteCheck)
        return 0;
    self->mCommitRefused = self->mWriteCheck();
    return self->mCommitRefused ? 1 : 0;             // non-zero: the commit becomes a rollback
}


bool SQLiteConnection::openFile(const QString& path, bool createIfMissing)
{
    const int flags = SQLITE_OPEN_READWRITE | (createIfMissing ? SQLITE_OPEN_CREATE : 0);
    if (!p_open(path, flags))
        return false;
    mFileName = QFileInfo(path).absoluteFilePath();
    // SQLite opens any file lazily; reading the schema makes a file that is
    // no database fail here rather than at its first query. Another
    // connection's closing checkpoint holds the file for a moment: the read
    // waits for it, even on a connection that otherwise never waits.
    if (mBusyTimeoutSeconds <= 0)
        sqlite3_busy_timeout(mHandle, kOpeningBusyTimeoutMs);
    const bool schemaRead = execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (mBusyTimeoutSeconds <= 0)
        sqlite3_busy_timeout(mHandle, 0);
    if (!schemaRead) {
        const int code = mErrorCode;
        const QString message = mErrorMessage;
        close();
        setError(code, message);
        return false;
    }
    // WAL lets another connection read while this one writes. A read-only
    // file keeps its journal mode; that is no failure.
    executeScript(QStringLiteral("PRAGMA journal_mode=WAL"));
    p_clearError();
    return true;
}

bool SQLiteConnection::openFileReadOnly(const QString& path, bool unchanging)
{
    // A URI carries the options; the path is fully encoded ("?", "#", "%").
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString uri = QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
    if (unchanging)
        uri += QStringLiteral("&immutable=1");
    if (!p_open(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI))
        return false;
    mFileName = absolute;
    if (!execute(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const int code = mErrorCode;
        const QString message = mErrorMessage;
        close();
        setError(code, message);
        return false;
    }
    return true;
}

bool SQLiteConnection::createFile(const QString& path, qint64 pageSize, const QString& script)
{
    close();
    if (QFileInfo::exists(path)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("The database file \"%1\" already exists.").arg(path));
        return false;
    }
    // Built beside its place under a private name, and moved there only when
    // complete: a failed script or a crash never leaves a half-built database.
    const QString building = QStringLiteral("%1.%2.building")
                                 .arg(path, QString::number(QRandomGenerator::global()->generate64(), 36));
    const auto discard = [&building] {
        QFile::remove(building);
        QFile::remove(building + QLatin1String("-journal"));
    };
    if (!p_open(building, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        discard();
        return false;
    }
    const bool built = p_runScriptInTransaction(pageSize, script);
    const int code = mErrorCode;
    const QString message = mErrorMessage;
    p_closeHandle();
    if (!built) {
        discard();
        setError(code, message);
        return false;
    }
    if (!QFile::rename(building, path)) {
        discard();
        setError(SQLITE_CANTOPEN, QStringLiteral("The new database could not be moved to \"%1\".").arg(path));
        return false;
    }
    return openFile(path, false);
}

bool SQLiteConnection::openMemory(qint64 pageSize, const QString& script, bool spillsToDisk)
{
    // The empty name is SQLite's private temporary database.
    if (!p_open(spillsToDisk ? QString() : QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return false;
    mFileName.clear();
    if (pageSize <= 0 && script.isEmpty())
        return true;
    if (!p_runScriptInTransaction(pageSize, script)) {
        const int code = mErrorCode;
        const QString message = mErrorMessage;
        close();
        setError(code, message);
        return false;
    }
    return true;
}

bool SQLiteConnection::p_runScriptInTransaction(qint64 pageSize, const QString& script)
{
    // The page size must be set before the first table exists.
    if (pageSize > 0 && !executeScript(QStringLiteral("PRAGMA page_size = %1").arg(pageSize)))
        return false;
    if (!begin())
        return false;
    const auto fail = [this] {
        const int code = mErrorCode;
        const QString message = mErrorMessage;
        rollback();
        setError(code, message);
        return false;
    };
    const QByteArray text = script.toUtf8();
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(mHandle, p, int(end - p), &stmt, &tail);
        if (rc != SQLITE_OK) {
            p_result(rc);
            sqlite3_finalize(stmt);
            return fail();
        }
        if (!stmt)
            break;                                      // only blanks and comments were left
        // The whole script already runs in one transaction: its own
        // transaction statements would end that one early.
        const QByteArray keyword = firstKeyword(sqlite3_sql(stmt));
        if (keyword != "BEGIN" && keyword != "COMMIT" && keyword != "END") {
            int step;
            while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (step != SQLITE_DONE) {
                p_result(step);
                sqlite3_finalize(stmt);
                return fail();
            }
        }
        sqlite3_finalize(stmt);
        p = tail;
    }
    // Writing the header now gives even an empty database its page size.
    const auto version = select(QStringLiteral("PRAGMA user_version"));
    const qint64 userVersion = version && !version->atEnd() ? version->value(0).toLongLong() : 0;
    if (version)
        version->close();
    if (!executeScript(QStringLiteral("PRAGMA user_version = %1").arg(userVersion)))
        return fail();
    if (!commit())
        return fail();
    return true;
}

bool SQLiteConnection::executeScript(const QString& sql)
{
    if (!mHandle) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(mHandle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const bool ok = p_result(rc);
    if (!ok && message)
        mErrorMessage = QString::fromUtf8(message);
    sqlite3_free(message);
    return ok;
}

bool SQLiteConnection::execute(const QString& sql, const QVariantList& values)
{
    SQLiteStatement statement = prepare(sql);
    return !statement.isNull() && statement.execute(values);
}

std::shared_ptr<SQLiteRecordSet> SQLiteConnection::select(const QString& sql, const QVariantList& values)
{
    SQLiteStatement statement = prepare(sql);
    return statement.isNull() ? nullptr : statement.select(values);
}

SQLiteStatement SQLiteConnection::prepare(const QString& sql)
{
    SQLiteStatement statement;
    Access::data(statement) = compile(*this, sql);
    return statement;
}

SQLiteStatement SQLiteConnection::cachedStatement(const QString& sql)
{
    auto it = mStatementCache.find(sql);
    if (it == mStatementCache.end()) {
        SQLiteStatement statement = prepare(sql);
        if (statement.isNull())
            return statement;
        // The cache's own entry must not keep this connection alive: the
        // connection owns the cache, and the loop would keep the database
        // file open after every other holder has gone.
        const auto& data = SQLitePrivate::Access::data(statement);
        data->connection = std::shared_ptr<SQLiteConnection>(std::shared_ptr<void>(), this);
        if (mStatementCache.size() >= 256)
            mStatementCache.clear();                     // rare: texts are few and repeat
        it = mStatementCache.insert(sql, statement);
    }
    p_clearError();
    // The copy handed out keeps the connection alive, as a prepared one does.
    struct Held {
        std::shared_ptr<SQLitePrivate::StatementData> data;
        std::shared_ptr<SQLiteConnection> connection;
    };
    auto held = std::make_shared<Held>(Held{SQLitePrivate::Access::data(*it), shared_from_this()});
    SQLiteStatement handed;
    SQLitePrivate::Access::data(handed) = std::shared_ptr<SQLitePrivate::StatementData>(held, held->data.get());
    return handed;
}

bool SQLiteConnection::begin()
{
    return cachedStatement(QStringLiteral("BEGIN")).execute();
}

bool SQLiteConnection::commit()
{
    return cachedStatement(QStringLiteral("COMMIT")).execute();
}

bool SQLiteConnection::rollback()
{
    ++mRollbacks;
    return cachedStatement(QStringLiteral("ROLLBACK")).execute();
}

bool SQLiteConnection::inTransaction() const
{
    return mHandle && sqlite3_get_autocommit(mHandle) == 0;
}

SQLiteConnection::Savepoint::Savepoint(SQLiteConnection& connection)
    : mConnection(connection)
{
    // Frames nest strictly, so a name per depth is enough, and its
    // statements are compiled once.
    mName = QStringLiteral("fv_frame_%1").arg(++mConnection.mSavepointDepth);
    mActive = mConnection.cachedStatement(QLatin1String("SAVEPOINT ") + mName).execute();
    if (mActive)
        mConnection.mFrameUndos.append(QList<FrameUndo>());
    else
        --mConnection.mSavepointDepth;
}

SQLiteConnection::Savepoint::~Savepoint()
{
    rollback();
}

bool SQLiteConnection::Savepoint::release()
{
    if (!mActive)
        return false;
    if (!mConnection.cachedStatement(QLatin1String("RELEASE ") + mName).execute())
        return false;                                    // still active: the destructor undoes it
    mActive = false;
    --mConnection.mSavepointDepth;
    // Kept: its undos belong to the frame around it now, if any.
    QList<FrameUndo> undos = mConnection.mFrameUndos.takeLast();
    if (!mConnection.mFrameUndos.isEmpty()) {
        mConnection.mFrameUndos.last() += std::move(undos);
        mConnection.p_sweepLapsedUndos(mConnection.mFrameUndos.last());
    }
    if (mConnection.mFrameUndos.isEmpty())
        mConnection.mUndoSweepAt = kFirstUndoSweep;
    return true;
}

void SQLiteConnection::Savepoint::rollback()
{
    if (!mActive)
        return;
    // Undoing keeps the error that made the caller undo.
    const int code = mConnection.mErrorCode;
    const QString message = mConnection.mErrorMessage;
    ++mConnection.mRollbacks;
    mConnection.cachedStatement(QLatin1String("ROLLBACK TO ") + mName).execute();
    mConnection.cachedStatement(QLatin1String("RELEASE ") + mName).execute();
    mConnection.setError(code, message);
    mActive = false;
    --mConnection.mSavepointDepth;
    // Latest first, so an object changed twice ends as it was before both.
    const QList<FrameUndo> undos = mConnection.mFrameUndos.takeLast();
    if (mConnection.mFrameUndos.isEmpty())
        mConnection.mUndoSweepAt = kFirstUndoSweep;
    for (auto undo = undos.crbegin(); undo != undos.crend(); ++undo)
        undo->undo();
}

void SQLiteConnection::undoOnRollback(std::function<void()> undo, std::function<bool()> lapsed)
{
    if (!undo || mFrameUndos.isEmpty())
        return;
    mFrameUndos.last().append({std::move(undo), std::move(lapsed)});
    p_sweepLapsedUndos(mFrameUndos.last());
}

void SQLiteConnection::p_sweepLapsedUndos(QList<FrameUndo>& undos)
{
    if (undos.size() < mUndoSweepAt)
        return;
    undos.removeIf([](const FrameUndo& undo) { return undo.lapsed && undo.lapsed(); });
    undos.squeeze();
    // Twice what is left: a frame of undos that never lapse is swept
    // seldom, so the sweeps cost each undo a constant.
    mUndoSweepAt = std::max(kFirstUndoSweep, 2 * undos.size());
}

qint64 SQLiteConnection::lastInsertRowId() const
{
    return mHandle ? sqlite3_last_insert_rowid(mHandle) : 0;
}

qint64 SQLiteConnection::changes() const
{
    return mHandle ? sqlite3_changes64(mHandle) : 0;
}

qint64 SQLiteConnection::totalChanges() const
{
    return mHandle ? sqlite3_total_changes64(mHandle) : 0;
}

QList<quint64> SQLiteConnection::writeStamp() const
{
    unsigned int dataVersion = 0;
    if (mHandle)
        sqlite3_file_control(mHandle, "main", SQLITE_FCNTL_DATA_VERSION, &dataVersion);
    return {quint64(totalChanges()), mRollbacks, dataVersion};
}

QString SQLiteConnection::journalMode()
{
    const auto rows = select(QStringLiteral("PRAGMA journal_mode"));
    return rows && !rows->atEnd() ? rows->value(0).toString().toLower() : QString();
}

std::optional<qint64> SQLiteConnection::dataVersion()
{
    const auto rows = select(QStringLiteral("PRAGMA data_version"));
    if (!rows || rows->atEnd())
        return std::nullopt;
    const SQLiteRecordSet::Raw raw = rows->raw(0);
    if (raw.kind != SQLiteRecordSet::Raw::Integer)
        return std::nullopt;
    return raw.integer;
}

bool SQLiteConnection::isQueryOnly()
{
    const auto rows = select(QStringLiteral("PRAGMA query_only"));
    return rows && !rows->atEnd() && rows->raw(0).kind == SQLiteRecordSet::Raw::Integer && rows->raw(0).integer == 1;
}

QStringList SQLiteConnection::tableNames()
{
    QStringList names;
    // Virtual tables (a text index) and the tables SQLite keeps for them
    // are no tables to read or write rows of.
    const auto rows = select(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND name NOT IN (SELECT name FROM pragma_table_list WHERE type IN ('virtual', 'shadow')) ORDER BY rowid"));
    for (; rows && !rows->atEnd(); rows->moveNext())
        names.append(rows->value(0).toString());
    return names;
}

QList<Dictionary> SQLiteConnection::fieldListing(const QString& table)
{
    QList<Dictionary> fields;
    const auto rows = select(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"),
                             QVariantList{table});
    for (; rows && !rows->atEnd(); rows->moveNext()) {
        const QString name = rows->value(0).toString();
        const QString declared = rows->value(1).toString();
        Dictionary field = Dictionary::create();
        field.setValue(QStringLiteral("ColumnName"), name);
        field.setValue(QStringLiteral("FieldType"), ZNTDBFieldInfo::typeCodeForDeclaredType(declared, name));
        field.setValue(QStringLiteral("IsPrimary"), rows->value(3).toLongLong() > 0);
        field.setValue(QStringLiteral("NotNull"), rows->value(2).toLongLong() != 0);
        field.setValue(QStringLiteral("Length"), ZNTDBFieldInfo::lengthOfDeclaredType(declared));
        fields.append(field);
    }
    return fields;
}

bool SQLiteConnection::backupTo(SQLiteConnection& destination)
{
    if (!mHandle || !destination.mHandle) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return false;
    }
    // A destination in WAL mode cannot take another page size; copy in the
    // plain journal mode, then give it WAL again.
    const bool wal = destination.journalMode() == QLatin1String("wal");
    if (wal)
        destination.executeScript(QStringLiteral("PRAGMA journal_mode=DELETE"));
    sqlite3_backup* backup = sqlite3_backup_init(destination.mHandle, "main", mHandle, "main");
    if (!backup) {
        setError(sqlite3_errcode(destination.mHandle), QString::fromUtf8(sqlite3_errmsg(destination.mHandle)));
        return false;
    }
    sqlite3_backup_step(backup, -1);
    const int rc = sqlite3_backup_finish(backup);
    const bool ok = rc == SQLITE_OK;
    if (ok)
        p_clearError();
    else
        setError(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(destination.mHandle)));
    if (wal)
        destination.executeScript(QStringLiteral("PRAGMA journal_mode=WAL"));
    return ok;
}

void SQLiteConnection::interrupt()
{
    QMutexLocker lock(&mHandleMutex);
    if (mHandle)
        sqlite3_interrupt(mHandle);
}

QString SQLiteConnection::quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool SQLiteConnection::isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

QString SQLiteConnection::identifier(const QString& name)
{
    return isPlainIdentifier(name) ? name : quotedIdentifier(name);
}

} // namespace ZNTDatabaseLib
