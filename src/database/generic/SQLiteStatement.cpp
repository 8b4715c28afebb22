/*
 * Compiles SQL text into a StatementData, binds values to it and steps it. compile() makes that
 * object; execute() and select() then both go through bindAll(), which resets the statement before
 * binding, so a run does not depend on where the last one stopped. Text and non-empty blobs are
 * bound by pointer, and data.held owns their bytes until the next bindAll(). execute() steps to
 * the end and resets, while select() takes the first step and leaves the rest to a record set that
 * shares the StatementData. columnValue() turns a column of the current row back into a QVariant.
 */
#include "database/generic/SQLiteStatement.h"

#include "database/generic/SQLitePrivate.h"
#include "database/generic/SQLiteValues.h"

#include <climits>

namespace ZNTDatabaseLib {

namespace SQLitePrivate {

// The body runs before the members are destroyed, so the connection reference and the bound bytes
// in held still exist while SQLite lets go of the statement.
StatementData::~StatementData()
{
    sqlite3_finalize(stmt);
}

namespace {

// Spares compile() a second prepare for a plain ending: "SELECT 1; \n" leaves " \n" and passes. A
// comment in the tail does not pass; compile() settles that case.
bool onlySpaceLeft(const char* tail)
{
    while (*tail == ' ' || *tail == '\t' || *tail == '\n' || *tail == '\r' || *tail == ';')
        ++tail;
    return *tail == '\0';
}

void bindText(StatementData& data, int position, const QString& text)
{
    // Bound without a copy: the bytes stay in data.held until the next run.
    data.held.append(text.toUtf8());
    const QByteArray& bytes = data.held.last();
    // The length is passed, so text with a NUL character inside is bound whole. A null pointer
    // would bind NULL, so null bytes become "" and an empty QString arrives as empty text.
    sqlite3_bind_text(data.stmt, position, bytes.isNull() ? "" : bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

// The variant's stored type decides, not its content: a QString "12" is bound as text. Returns an
// SQLite code, and bindAll() stops at the first that is not SQLITE_OK.
int bindValue(StatementData& data, int position, const QVariant& value)
{
    sqlite3_stmt* s = data.stmt;
    if (!value.isValid())
        return sqlite3_bind_null(s, position);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return sqlite3_bind_int64(s, position, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(s, position, value.toLongLong());
    case QMetaType::ULongLong: {
        const quint64 n = value.toULongLong();
        // SQLite integers are signed 64-bit. 9223372036854775807 still goes in as an integer; one
        // more would wrap to a negative number, so it is bound as a double, which keeps the size
        // but not every low digit.
        if (n > quint64(LLONG_MAX))
            return sqlite3_bind_double(s, position, double(n));
        return sqlite3_bind_int64(s, position, qint64(n));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(s, position, value.toDouble());
    case QMetaType::QString:
        bindText(data, position, *static_cast<const QString*>(value.constData()));
        return SQLITE_OK;
    case QMetaType::QChar:
        bindText(data, position, value.toString());
        return SQLITE_OK;
    case QMetaType::QByteArray: {
        data.held.append(value.toByteArray());
        const QByteArray& bytes = data.held.last();
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(s, position, 0);   // an empty blob, not NULL
        return sqlite3_bind_blob(s, position, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: {
        const QString text = sqlDateTimeText(value);
        // An invalid date has no text and goes in as NULL, not as empty text.
        if (text.isEmpty())
            return sqlite3_bind_null(s, position);
        bindText(data, position, text);
        return SQLITE_OK;
    }
    default:
        break;
    }
    if (value.canConvert<QString>()) {
        bindText(data, position, value.toString());
        return SQLITE_OK;
    }
    return sqlite3_bind_null(s, position);
}

} // namespace

// Answers nullptr on failure, with the reason in the connection's error state. The connection must
// be held by a shared_ptr, because shared_from_this() throws otherwise.
std::shared_ptr<StatementData> compile(SQLiteConnection& connection, const QString& sql)
{
    sqlite3* handle = Access::handle(connection);
    if (!handle) {
        connection.setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return nullptr;
    }
    // tail points into this buffer, so it has to live until the tail has been examined.
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        Access::result(connection, rc);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // SQLite reports success but gives no statement for text that is empty or holds just comments.
    if (!stmt) {
        connection.setError(SQLITE_MISUSE, QStringLiteral("The SQL text holds no statement."));
        return nullptr;
    }
    if (tail && !onlySpaceLeft(tail)) {
        // A second statement would run text that nobody bound: refuse the whole text.
        sqlite3_stmt* next = nullptr;
        // "SELECT 1; -- done" leaves " -- done", which compiles to no statement and is accepted.
        // "DELETE FROM a; DELETE FROM b" gives a second statement and is refused, as is a tail
        // that does not compile.
        const int nextRc = sqlite3_prepare_v2(handle, tail, -1, &next, nullptr);
        const bool more = nextRc != SQLITE_OK || next;
        sqlite3_finalize(next);
        if (more) {
            sqlite3_finalize(stmt);
            connection.setError(SQLITE_MISUSE, QStringLiteral("The SQL text holds more than one statement."));
            return nullptr;
        }
    }
    auto data = std::make_shared<StatementData>();
    data->connection = connection.shared_from_this();
    data->handle = handle;
    data->stmt = stmt;
    data->sql = sql;
    Access::clearError(connection);
    return data;
}

bool bindAll(SQLiteConnection& connection, StatementData& data, const QVariantList& values)
{
    ++data.generation;
    // The order matters: SQLite refuses to bind to a statement in mid-run, so the reset comes
    // first, and the old bindings are cleared before held frees the bytes they point at.
    sqlite3_reset(data.stmt);
    sqlite3_clear_bindings(data.stmt);
    data.held.clear();
    const int count = sqlite3_bind_parameter_count(data.stmt);
    if (count != values.size()) {
        connection.setError(SQLITE_RANGE, QStringLiteral("The statement takes %1 values, %2 were given.")
                                              .arg(count).arg(values.size()));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // SQLite numbers parameters from 1, so values.at(0) goes to position 1.
        const int rc = bindValue(data, i + 1, values.at(i));
        if (rc != SQLITE_OK)
            return Access::result(connection, rc);
    }
    return true;
}

QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length, because fetching may convert it and the byte
        // count must be that of the converted UTF-8.
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        // SQLite gives a null pointer for an empty blob. QByteArray("") is empty but not null,
        // which keeps it apart from SQL NULL, answered below as an invalid QVariant.
        return QVariant(size > 0 ? QByteArray(bytes, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

} // namespace SQLitePrivate

using namespace SQLitePrivate;

QString SQLiteStatement::sql() const
{
    return d ? d->sql : QString();
}

int SQLiteStatement::parameterCount() const
{
    return d ? sqlite3_bind_parameter_count(d->stmt) : 0;
}

bool SQLiteStatement::execute(const QVariantList& values)
{
    if (!d)
        return false;
    SQLiteConnection& connection = *d->connection;
    if (!d->live()) {
        connection.setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return false;
    }
    if (!bindAll(connection, *d, values))
        return false;
    int rc;
    // Rows are stepped over unread, so a statement that returns some still runs to its end.
    while ((rc = sqlite3_step(d->stmt)) == SQLITE_ROW) {
    }
    const bool ok = Access::result(connection, rc == SQLITE_DONE ? SQLITE_OK : rc);
    sqlite3_reset(d->stmt);   // leaves nothing pending on the connection
    return ok;
}

std::shared_ptr<SQLiteRecordSet> SQLiteStatement::select(const QVariantList& values)
{
    if (!d)
        return nullptr;
    SQLiteConnection& connection = *d->connection;
    if (!d->live()) {
        connection.setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return nullptr;
    }
    if (!bindAll(connection, *d, values))
        return nullptr;
    // The first step is taken here so that a query failing at once gives nullptr instead of a
    // record set. Finding no rows is not a failure: SQLITE_DONE gives a record set too.
    const int rc = sqlite3_step(d->stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Access::result(connection, rc);
        sqlite3_reset(d->stmt);
        return nullptr;
    }
    Access::clearError(connection);
    // There is no reset on this path: the statement stays on its first row, and rc tells the
    // record set whether there is one.
    return Access::recordSet(d, rc);
}

} // namespace ZNTDatabaseLib
