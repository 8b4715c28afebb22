/*
 * Hands out the rows of a compiled statement, each read straight from the statement's current row
 * rather than stored in the set. The statement is shared and may be run again by others, so each
 * set remembers the run it belongs to, and the row readers check that run and the open handle
 * before they touch the statement. Moves go through one stepping routine, which marks the end and
 * keeps the error. A set is built after the first step has already been made, and restarting it
 * claims a new run for itself.
 */
#include "database/generic/SQLiteRecordSet.h"

#include "database/generic/SQLitePrivate.h"
#include "database/generic/ZNTDBFieldInfo.h"

#include <atomic>

namespace ZNTDatabaseLib {

namespace SQLitePrivate {

std::shared_ptr<SQLiteRecordSet> Access::recordSet(const std::shared_ptr<StatementData>& data, int rc)
{
    // Atomic because sets may be made on connections of different threads at once. The first
    // serial handed out is 1, so 0 can stand for "no set".
    static std::atomic<quint64> serials{0};
    std::shared_ptr<SQLiteRecordSet> set(new SQLiteRecordSet);
    set->d = data;
    set->mGeneration = data->generation;
    set->mSerial = ++serials;
    set->mAtEnd = rc != SQLITE_ROW;
    // The last argument 0 reads SQLite's counter without clearing it, so columnsMayHaveChanged()
    // can compare against it later.
    set->mCompiles = sqlite3_stmt_status(data->stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int count = sqlite3_column_count(data->stmt);
    set->mNames.reserve(count);
    set->mDeclaredCodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(data->stmt, i));
        const char* declared = sqlite3_column_decltype(data->stmt, i);
        set->mNames.append(name);
        // SQLite gives no declared type for an expression such as count(*); -1 then makes
        // columnTypeCode() look at the row's value.
        set->mDeclaredCodes.append(declared && *declared
                ? ZNTDBFieldInfo::typeCodeForDeclaredType(QString::fromUtf8(declared), name)
                : qint64(-1));
    }
    return set;
}

} // namespace SQLitePrivate

using namespace SQLitePrivate;

SQLiteRecordSet::~SQLiteRecordSet()
{
    close();
}

bool SQLiteRecordSet::isClosed() const
{
    // The tests run in this order because the later ones dereference d. A set made for run 3
    // counts as closed as soon as the statement's generation is 4, even though it was never closed
    // itself.
    return !d || d->generation != mGeneration || !d->live();
}

bool SQLiteRecordSet::atEnd() const
{
    return mAtEnd || isClosed();
}

bool SQLiteRecordSet::p_current() const
{
    return !atEnd();
}

void SQLiteRecordSet::close()
{
    // Reset only while the statement is still on this set's run: otherwise the reset would cut
    // short the newer run that another set is reading.
    if (d && d->generation == mGeneration && d->live())
        sqlite3_reset(d->stmt);   // ends the read, so it holds no snapshot
    d.reset();
    mAtEnd = true;
}

// Callers must have checked that d is set and live; nothing is tested here. At the end d is kept,
// so moveFirst() can still run the statement again.
bool SQLiteRecordSet::p_step()
{
    const int rc = sqlite3_step(d->stmt);
    if (rc == SQLITE_ROW)
        return true;
    mAtEnd = true;
    if (rc != SQLITE_DONE) {
        // Code and message are copied before anything else is called on the connection, since a
        // later call may replace them.
        mErrorCode = sqlite3_errcode(Access::handle(*d->connection));
        mErrorMessage = QString::fromUtf8(sqlite3_errmsg(Access::handle(*d->connection)));
        // Keeps errorCode() from reading 0 after a failed step when the handle itself recorded no
        // error.
        if (mErrorCode == SQLITE_OK)
            mErrorCode = rc;
        Access::result(*d->connection, rc);
    }
    sqlite3_reset(d->stmt);
    return false;
}

bool SQLiteRecordSet::columnsMayHaveChanged() const
{
    return d && d->live() && sqlite3_stmt_status(d->stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != mCompiles;
}

bool SQLiteRecordSet::moveNext()
{
    if (atEnd())
        return false;
    // Counted before the step, so after the last of three rows rowIndex() is 3, the number of rows
    // read.
    ++mRow;
    return p_step();
}

bool SQLiteRecordSet::moveFirst()
{
    // The run is deliberately not required to be current: a set overtaken by another run is not
    // atFirstRow(), so it falls through to rerun() and takes the statement back.
    if (!d || !d->live())
        return false;
    if (atFirstRow())
        return true;
    return rerun();
}

bool SQLiteRecordSet::rerun()
{
    if (!d || !d->live())
        return false;
    // Another run of the same compiled statement, with the same bound values.
    sqlite3_reset(d->stmt);
    // Raising the shared count and adopting it makes this set current and closes any other set on
    // the same statement. With the count at 4, this set moves to 5 and a set still holding 4 reads
    // nothing more.
    mGeneration = ++d->generation;
    mRow = 0;
    mAtEnd = false;
    mErrorCode = 0;
    mErrorMessage.clear();
    return p_step();
}

QString SQLiteRecordSet::columnName(int column) const
{
    return column >= 0 && column < mNames.size() ? mNames.at(column) : QString();
}

int SQLiteRecordSet::columnIndex(const QString& name) const
{
    // When two columns share a name, as in a join, the first one is found.
    for (int i = 0; i < mNames.size(); ++i) {
        if (mNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint64 SQLiteRecordSet::columnTypeCode(int column) const
{
    if (column < 0 || column >= mDeclaredCodes.size())
        return ZNTDBFieldInfo::kNull;
    // A declared type answers even at the end of the rows; without one the answer needs a current
    // row and may differ from row to row.
    if (mDeclaredCodes.at(column) >= 0)
        return mDeclaredCodes.at(column);
    if (!p_current())
        return ZNTDBFieldInfo::kNull;
    switch (sqlite3_column_type(d->stmt, column)) {
    case SQLITE_INTEGER:
        return ZNTDBFieldInfo::kInteger64;
    case SQLITE_FLOAT:
        return ZNTDBFieldInfo::kDouble;
    case SQLITE_TEXT:
        return ZNTDBFieldInfo::kText;
    case SQLITE_BLOB:
        return ZNTDBFieldInfo::kLongBinary;
    default:
        return ZNTDBFieldInfo::kNull;
    }
}

qint64 SQLiteRecordSet::declaredTypeCode(int column) const
{
    return column >= 0 && column < mDeclaredCodes.size() ? mDeclaredCodes.at(column) : -1;
}

QVariant SQLiteRecordSet::value(int column) const
{
    if (!p_current() || column < 0 || column >= mNames.size())
        return QVariant();
    return columnValue(d->stmt, column);
}

QVariant SQLiteRecordSet::value(const QString& name) const
{
    // An unknown name becomes column -1, which the range check turns into an empty QVariant.
    return value(columnIndex(name));
}

QByteArray SQLiteRecordSet::bytes(int column) const
{
    if (!p_current() || column < 0 || column >= mNames.size())
        return QByteArray();
    if (sqlite3_column_type(d->stmt, column) == SQLITE_NULL)
        return QByteArray();
    // Fetch the pointer first, then the size: the first call may convert the value, and the size
    // is that of the converted form. A number is converted to its text, so 12 gives the two bytes
    // "12".
    const char* data = static_cast<const char*>(sqlite3_column_blob(d->stmt, column));
    return QByteArray(data, sqlite3_column_bytes(d->stmt, column));
}

QByteArrayView SQLiteRecordSet::textView(int column) const
{
    if (!p_current() || column < 0 || column >= mNames.size())
        return QByteArrayView();
    if (sqlite3_column_type(d->stmt, column) != SQLITE_TEXT)
        return QByteArrayView();
    // sqlite3_column_text() settles the value as UTF-8, so the size read after it counts UTF-8
    // bytes, not characters: "é" gives 2.
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(d->stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(d->stmt, column));
}

SQLiteRecordSet::Raw SQLiteRecordSet::raw(int column) const
{
    Raw raw;
    if (!p_current() || column < 0 || column >= mNames.size())
        return raw;
    sqlite3_stmt* stmt = d->stmt;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        raw.kind = Raw::Integer;
        raw.integer = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        raw.kind = Raw::Real;
        raw.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT: {
        raw.kind = Raw::Text;
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        raw.bytes = QByteArrayView(text, sqlite3_column_bytes(stmt, column));
        break;
    }
    case SQLITE_BLOB: {
        raw.kind = Raw::Blob;
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        raw.bytes = QByteArrayView(bytes, sqlite3_column_bytes(stmt, column));
        break;
    }
    default:
        break;
    }
    return raw;
}

bool SQLiteRecordSet::rawRow(Raw* values, int count) const
{
    // A count below the number of columns reads just the leading ones; 0 on a current row succeeds
    // and writes nothing.
    if (!p_current() || count < 0 || count > mNames.size())
        return false;
    sqlite3_stmt* stmt = d->stmt;
    for (int i = 0; i < count; ++i) {
        // The column's value once; reading it through sqlite3_value_* spares
        // the checks every sqlite3_column_* call makes again.
        sqlite3_value* value = sqlite3_column_value(stmt, i);
        Raw& raw = values[i];
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            raw = Raw{Raw::Integer, sqlite3_value_int64(value), 0.0, QByteArrayView()};
            break;
        case SQLITE_FLOAT:
            raw = Raw{Raw::Real, 0, sqlite3_value_double(value), QByteArrayView()};
            break;
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            raw = Raw{Raw::Text, 0, 0.0, QByteArrayView(text, sqlite3_value_bytes(value))};
            break;
        }
        case SQLITE_BLOB: {
            const char* bytes = static_cast<const char*>(sqlite3_value_blob(value));
            raw = Raw{Raw::Blob, 0, 0.0, QByteArrayView(bytes, sqlite3_value_bytes(value))};
            break;
        }
        default:
            // Overwritten for NULL too, so an array reused from row to row keeps nothing of the
            // previous row.
            raw = Raw{};
            break;
        }
    }
    return true;
}

bool SQLiteRecordSet::isNull(int column) const
{
    // True also past the end or for a column that does not exist, so it does not by itself prove a
    // stored NULL.
    if (!p_current() || column < 0 || column >= mNames.size())
        return true;
    return sqlite3_column_type(d->stmt, column) == SQLITE_NULL;
}

} // namespace ZNTDatabaseLib
