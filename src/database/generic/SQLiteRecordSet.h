#pragma once
// SQLiteRecordSet: the rows of one SELECT, read forward from the first row.
// It holds its statement (and so its connection) until close() or its end.
//
// Positions: a new record set stands on its first row, or atEnd() when the
// query gave none. moveNext() walks forward; moveFirst() goes back to the
// first row by running the statement again from the start (no new statement
// is compiled). A step that fails ends the walk: atEnd() becomes true and
// errorCode() keeps SQLite's code (an interrupted query gives 9).
//
// Columns are numbered from 0. columnTypeCode() gives the ZNTDBFieldInfo type
// code of a column: from its declared type when the column comes straight
// from a table, else from the class of the current row's value.
//
// Threads: that of its connection. Nothing throws; reading a column that does
// not exist, or when atEnd(), gives none.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace ZNTDatabaseLib {

namespace SQLitePrivate { struct Access; struct StatementData; }

class SQLiteRecordSet {
public:
    ~SQLiteRecordSet();
    SQLiteRecordSet(const SQLiteRecordSet&) = delete;
    SQLiteRecordSet& operator=(const SQLiteRecordSet&) = delete;

    bool isClosed() const;
    bool atEnd() const;
    bool atFirstRow() const { return !atEnd() && mRow == 0; }
    qint64 rowIndex() const { return mRow; }     // 0 on the first row
    bool moveFirst();
    // Runs the statement again from its first row, even when it stands
    // there: a statement that has begun holds the data as they were then.
    bool rerun();
    // True when SQLite compiled the statement again since this set read its
    // columns (the schema changed, perhaps on another connection): the
    // names and kinds it holds may no longer be the statement's.
    bool columnsMayHaveChanged() const;
    bool moveNext();                              // false when it moved past the last row
    void close();

    int columnCount() const { return int(mNames.size()); }
    QString columnName(int column) const;
    const QStringList& columnNames() const { return mNames; }
    int columnIndex(const QString& name) const;   // letter case ignored; -1 when absent
    qint64 columnTypeCode(int column) const;
    qint64 declaredTypeCode(int column) const;   // from the declared type alone; -1 when there is none

    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    QByteArray bytes(int column) const;           // the raw bytes of a text or blob value
    // The UTF-8 bytes of a text value, without a copy: valid until the set
    // moves. Empty for anything that is not a text (NULL, numbers, blobs).
    QByteArrayView textView(int column) const;
    bool isNull(int column) const;
    // The current row's value of a column as SQLite holds it, for readers
    // that make no QVariant: its storage class, the number, or the bytes of
    // a text or blob (valid until the set moves). Null past the end.
    struct Raw {
        enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
        qint64 integer = 0;
        double real = 0.0;
        QByteArrayView bytes;
    };
    Raw raw(int column) const;
    // raw() of the columns 0 to count - 1 at once, into values (room for
    // count): one check of the position for the whole row. False, and
    // nothing written, past the end or for a count beyond columnCount().
    bool rawRow(Raw* values, int count) const;

    int errorCode() const { return mErrorCode; }  // of the step that ended the walk early; 0 otherwise
    QString errorMessage() const { return mErrorMessage; }

    // A number no other record set of this run of the program has, for
    // caches that remember which record set they were built for.
    quint64 serial() const { return mSerial; }

private:
    friend struct SQLitePrivate::Access;
    SQLiteRecordSet() = default;
    bool p_step();
    bool p_current() const;                       // standing on a row of the statement's current run

    std::shared_ptr<SQLitePrivate::StatementData> d;
    quint64 mGeneration = 0;                      // the statement run this record set reads
    quint64 mSerial = 0;
    qint64 mRow = 0;
    bool mAtEnd = true;
    int mErrorCode = 0;
    QString mErrorMessage;
    int mCompiles = 0;                            // SQLite's count of re-compiles when the columns were read
    QStringList mNames;
    QList<qint64> mDeclaredCodes;                 // -1 where the column has no declared type
};

using SQLiteRecordSetRef = std::shared_ptr<SQLiteRecordSet>;

} // namespace ZNTDatabaseLib
