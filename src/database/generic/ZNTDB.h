#pragma once
// ZNTDB: the generic database controller over one SQLite connection. It
// reads the schema, turns rows into ZNTDBEntity objects, writes entities back
// (insert, update), removes them with the rows their links point at, counts,
// and does the maintenance (backup and optimisation hooks, VACUUM, the user
// version, a schema dump). The library and import databases derive from it.
//
// Ownership: create it with std::make_shared: fetched and inserted entities
// hold a counted reference to it as their owner (a controller not held by a
// shared_ptr gives them none), or to the holder setRecordOwner() names; it
// keeps no reference to its entities. Record
// sets from p_find() belong to the controller's one-entry query cache.
//
// Threads: a controller and its connection are used by one thread at a
// time, and none of the calls below is thread-safe. A worker that reads the
// same database makes its own controller and connection (file databases are
// in WAL mode, so it reads while this one writes). The one thing another
// thread may do is call interrupt() on a connection() reference taken
// beforehand, to stop a running query.
//
// Failures: status codes in error(), never exceptions: Status::NotConnected
// (p_find, createBackupCopy, optimize), Status::EmptyStatement, otherwise
// SQLite's result code (SQLiteResult: a broken constraint is Constraint).
// connect() also reports its failure through the error-report service.
// Everything else answers a neutral value (false, 0, none, an empty list).
//
// States: not connected -> (connect) connected -> (first schema use)
// schema held -> (defaultStatus) connected. A failed connect leaves it not
// connected; there is no close: the connection lives with the controller.
//
// Rules this class keeps (checkInvariants() checks the last two in debug
// builds):
//  1. No value is ever pasted into SQL: values are bound. Table and column
//     names come from the schema, sort directions are only ASC or DESC.
//  2. Each insert, update and removal runs in a savepoint frame, so it nests
//     in a caller's transaction and commits only its own work. A removal
//     takes its linked rows with it or deletes nothing; an array call
//     commits what it wrote together.
//  3. The id of a new row is lastInsertRowID(), read right after the insert
//     on this connection; maxRowID() may name another connection's row.
//  4. The query cache matches SQL text and values exactly, and every write
//     on the connection clears it: a cached record set always has its text
//     and its connection.
//  5. A table plan is reused without a schema check only inside an array frame.

#include "core/Pair.h"
#include "core/ZNTObject.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBConnector.h"
#include "database/generic/ZNTDBController.h"
#include "database/generic/ZNTDBFieldInfo.h"
#include "database/generic/ZNTDBRow.h"

#include <QHash>

namespace ZNTDatabaseLib {

class ZNTDB : public ZNTCoreLib::ZNTObject,
              public ZNTDBController,
              public std::enable_shared_from_this<ZNTDB> {
public:
    // A new row being assembled for an insert: column values by column name.
    struct DatabaseRecord {
        QStringList columns;
        QVariantList values;
        void setValue(const QString& column, const QVariant& value); // replaces the column's earlier value
        void append(const QString& column, const QVariant& value);   // for a column not set yet
    };

    // The controller's own statuses (frozen: the library words them, and
    // its windows' reports show them); every other failure is SQLite's code.
    enum class Status : qint64 {
        NotConnected = 1000,   // no connection to ask
        EmptyStatement = -50,  // an empty query text, or a table the schema lacks
    };

    ZNTDB() = default;                               // not connected
    ~ZNTDB() override;

    bool isValid() const override { return db != nullptr; } // connected
    qint64 error() const override { return ZNTObject::error(); }
    // Drops the query cache and the schema (read again at its next use);
    // the connection and the status code stay.
    void defaultStatus() override;

    // --- Connection (ZNTDB.cpp)
    // Connects through connector when it is valid, replacing any connection.
    // A connection in error is not kept: the status becomes its code and its
    // message goes to the error-report service. None or an invalid connector
    // changes nothing. Answers isValid().
    virtual bool connect(const ZNTDBConnectorRef& connector);
    SQLiteConnectionRef connection() const { return db; } // none when not connected
    virtual QString dbName() const;                  // empty when not connected
    QVariant source() const override;                // none here
    // The owner stamped on the entities this controller reads and writes:
    // by default the controller itself; a holder that keeps the controller
    // (ZNTDBHolder) stands in its place. Once set, an expired owner stamps
    // none, as a controller not held by a shared_ptr does.
    void setRecordOwner(const std::weak_ptr<ZNTDBController>& owner);

    // --- Schema (ZNTDB.cpp). Table and field names match without regard to
    // letter case. Read at the first use after connecting; tables made later
    // appear after defaultStatus() or p_dbSchemaUpdate().
    virtual Dictionary dbSchema();                   // table -> ZNTDBFieldInfoListRef; none when not connected
    virtual bool tableExists(const QString& table);
    virtual QStringList listOfTables();
    // The schema's own list (changing it changes later look-ups); a new empty
    // list for a table the schema does not hold.
    virtual ZNTDBFieldInfoListRef listOfFieldsInfo(const QString& table);
    virtual QStringList listOfFieldsNames(const QString& table);
    virtual ZNTDBFieldInfoRef tableFieldInfo(const Pair& tableAndField);
    virtual ZNTDBFieldInfoRef tableFieldInfo(const QString& table, const QString& field);
    virtual ZNTDBFieldInfoRef tablePrimaryKeyField(const QString& table); // first key column
    virtual bool isPrimaryKey(const QString& table, const QString& field);
    virtual bool isAutoInsert(const QString& table, const QString& field); // = isPrimaryKey

    // --- Reading (ZNTDBFinding.cpp)
    // Entities of a SELECT, through the query cache; empty for an empty text,
    // a failed statement or no connection. A walk that SQLite breaks off
    // (interrupted, busy) sets the status to its code.
    ZNTDBStorableList fetch(const QString& sql) override;
    virtual ZNTDBStorableList fetch(const QString& sql, const QVariantList& values);
    ZNTDBStorableList fetch(const ZNTDBFinder& finder) override; // runs its bound form
    // Every row of table, sorted by those of sortFields that are its columns.
    ZNTDBStorableList fetchAll(const QString& table, const QStringList& sortFields, bool ascending) override;
    // The rows of a SELECT as plain values (ZNTDBRow), through the same query
    // cache and with the same status as fetch(), for readers of many rows
    // that need no entity per row.
    virtual ZNTDBRowList fetchRows(const QString& sql, const QVariantList& values = QVariantList());
    // The rows of table (a table with row ids) whose row ids the SELECT sql
    // gives in its first column, each row once however often its id comes,
    // in row-id order, as plain values like fetchRows(). The ids and the
    // rows are read from one snapshot. Not through the query cache. Status
    // as fetchRows(); Status::EmptyStatement for an empty text or a table the schema lacks.
    virtual ZNTDBRowList fetchRowsWithIDs(const QString& table, const QString& sql, const QVariantList& values);
    // The distinct values of one column (none for NULL), in direction "ASC"
    // or "DESC" (any other direction gives an empty list).
    QVariantList automaticList(const QString& table, const QString& field, const QString& direction) override;

    // --- Maintenance (ZNTDBMaintenance.cpp)
    bool createBackupCopy(const QVariant& destination) override; // p_doBackup; Status::NotConnected when not connected
    bool optimize() override;                        // p_doOptimization; Status::NotConnected when not connected
    void compact() override;                         // VACUUM, then checkpointLog(true); the status becomes VACUUM's result code
    // Empties the write-ahead log into the file (the cached rows go first):
    // SQLite shrinks the log only at the close of the file's last
    // connection, and a program that ends without closing leaves it at its
    // size. With wait, for the busy time-out; without, it gives up at once
    // while another connection reads through the log. Whether it is empty
    // now; the status is left as it was.
    bool checkpointLog(bool wait);
    qint64 rowCount(const QString& table) override;
    qint64 maxRowID(const QString& table) override;  // highest row id; 0 for none
    qint64 lastInsertRowID() const { return mLastInsertRowID; } // of this controller's last insert; 0 before
    qint64 dbUserVersion();                          // PRAGMA user_version; 0 when not connected
    void setDbUserVersion(qint64 version);
    QString preferredImageFormat() const { return mPreferredImageFormat; }
    // Takes "public.jpeg", "public.tiff", "public.png" or "com.microsoft.bmp"
    // (letter case ignored, stored as given); ignores anything else.
    void setPreferredImageFormat(const QString& format);
    // Writes the schema as an XML property list: one key per table, each an
    // array of the columns' descriptions. Nothing without a schema.
    void dumpDbSchema(const FolderItem& file) override;

    // --- Writing (ZNTDBInserting.cpp, ZNTDBUpdating.cpp, ZNTDBRemoving.cpp)
    // One entity in its own frame: true when its row was written.
    bool insert(const ZNTDBStorableRef& entity) override;
    bool update(const ZNTDBStorableRef& entity) override;
    bool remove(const ZNTDBStorableRef& entity) override;
    // Entities in one frame, taken from the end of the list (which is left
    // empty); answers those written, last first, all committed together.
    virtual ZNTDBStorableList insert(ZNTDBStorableList& entities);
    virtual ZNTDBStorableList update(ZNTDBStorableList& entities);
    virtual ZNTDBStorableList remove(ZNTDBStorableList& entities);
    // Deletes the rows that the finder selects from its one table, all or
    // none; answers how many were deleted.
    virtual qint64 remove(const ZNTDBFinder& finder);

protected:
    virtual bool p_doBackup(const QVariant& destination);    // false here
    virtual bool p_doOptimization();                          // false here

    // Runs a SELECT through the one-entry cache: the same text with the same
    // values, with no write in between, answers the cached record set moved
    // back to its first row. Status: 0, Status::NotConnected, Status::EmptyStatement;
    // a failed statement answers none with status 0 (its error stays on the
    // connection).
    virtual SQLiteRecordSetRef p_find(const QString& sql);
    virtual SQLiteRecordSetRef p_find(const QString& sql, const QVariantList& values);
    // The current row as a new ZNTDBEntity owned by this controller: one
    // entry per column; picture columns decoded, binary columns as bytes
    // (none when empty), other values as they are (none for NULL).
    virtual ZNTDBStorableRef p_fetchEntity(const SQLiteRecordSetRef& recordSet);
    // Every row from the first; none reads the cached record set.
    virtual ZNTDBStorableList p_fetchEntities(const SQLiteRecordSetRef& recordSet);
    // Every row from the first as plain values; values as p_fetchEntity's.
    ZNTDBRowList p_fetchRows(const SQLiteRecordSetRef& recordSet);
    // fetchRowsWithIDs' choice: a range holding at least one id of the set
    // per this many rows is walked whole, a sparser one looked up by id (a
    // look-up costs about as much as walking this many rows).
    static constexpr qint64 kRowsWalkedPerLookup = 8;
    static constexpr size_t kIDsPerLookup = 64;      // ids bound in one look-up statement
    // The first column of the first row of a text that contains "COUNT"; 0 otherwise.
    virtual quint32 p_countForQuery(const QString& sql);
    virtual quint32 p_countForQuery(const QString& sql, const QVariantList& values);
    virtual void p_dbSchemaUpdate();                          // reads the schema again now

    // The entity steps, without a frame of their own beyond the statement's.
    virtual bool p_insertEntity(const ZNTDBStorableRef& entity);
    // A new row under the key the entity holds, chosen by the caller (a key
    // reserved ahead of the row): as p_insertEntity, the key column written
    // too. Fails as SQLite does when a row holds that key.
    bool p_insertEntityWithKey(const ZNTDBStorableRef& entity);
    virtual void p_insertEntityValueObject(const QVariant& value, const ZNTDBFieldInfo& field, DatabaseRecord& record);
    virtual bool p_updateEntity(const ZNTDBStorableRef& entity);
    // Every record an insert or an update of table has written, with the
    // row id of its row: a subclass that keeps rows of its own in step with
    // the table's writes them here. Nothing here.
    virtual void p_recordWritten(const QString& table, qint64 rowId, const DatabaseRecord& record);
    virtual bool p_removeEntity(const ZNTDBStorableRef& entity);

    // The key of the first row of table whose columns equal the pairs'
    // values (column on the left, value on the right; pairs with a none side
    // are passed over); none when not found, or when a column is unknown.
    virtual QVariant p_recordPrimaryKey(const QString& table, const QList<Pair>& pairs);
    template <class... Pairs>
    QVariant p_recordPrimaryKey(const QString& table, const Pair& first, const Pairs&... rest)
    {
        return p_recordPrimaryKey(table, QList<Pair>{first, rest...});
    }

    SQLiteConnectionRef db;                          // none when not connected
    QString mPreferredImageFormat;                   // empty until set or a picture is written

private:
    // How rows of one table are written, made from its schema list and
    // checked against it on every use.
    struct TablePlan {
        struct Column {
            QString name;                            // as the schema spells it
            qint64 type = 0;
            bool autoInsert = false;
            ZNTDBFieldInfoRef info;
        };
        ZNTDBFieldInfoListRef fields;
        QList<const ZNTDBFieldInfo*> snapshot;
        QString sqlTable;                            // quoted
        QList<Column> columns;
        mutable QHash<QString, int> byName;          // spelling seen -> column, or -1 for none
        QHash<QString, QString> statements;          // column list -> statement text
        QHash<quint64, SQLiteStatement> inserts;     // columns written (bits, tables up to 64 columns) -> INSERT
        int columnIndex(const QString& name) const;  // letter case ignored; -1
        int columnIndexOfKey(const QVariant& key) const; // a dictionary key; the same, faster for texts seen before
        // Key texts seen before, held so that their storage stays theirs:
        // a key that shares that storage is the same text, found without
        // reading it.
        mutable QList<std::pair<QString, int>> knownKeys;
    };

    // An entity's row key: its table, the table's first key column, the
    // entity's data and the key's value in it. Invalid when the table has
    // no key column or the entity holds no value for it.
    struct EntityKey {
        QString table;
        ZNTDBFieldInfoRef field;
        Dictionary data;
        QVariant value;
        bool isValid() const { return field && value.isValid(); }
    };

    void checkInvariants() const;
    // The shape and column kinds of recordSet, worked out once per record set.
    void pp_readRowShape(const SQLiteRecordSet& recordSet);
    // Appends the rows of recordSet, from the one it stands on to its end,
    // to rows, filling block and new blocks after it; the status takes the
    // code of a walk cut short.
    void pp_appendRows(SQLiteRecordSet& recordSet, ZNTDBRowList& rows, std::shared_ptr<ZNTDBRowBlock>& block);
    // The current row's value of one column, converted as p_fetchEntity says.
    QVariant pp_columnValue(const SQLiteRecordSet& recordSet, int column) const;
    void pp_initSchema();
    void pp_resetCachedQueryResults();
    ZNTDBFieldInfoListRef pp_fieldList(const QString& table);
    QString pp_tableName(const QString& table);      // the schema's spelling; empty when unknown
    TablePlan* pp_tablePlan(const QString& table);
    TablePlan pp_makeTablePlan(const QString& table, const ZNTDBFieldInfoListRef& fields);
    bool pp_insertEntity(const ZNTDBStorableRef& entity, bool withKey);
    SQLiteStatement pp_insertStatement(TablePlan& plan, const DatabaseRecord& record);
    void pp_writeValue(const QVariant& value, const TablePlan::Column& column, DatabaseRecord& record);
    static bool pp_isObjectValue(const QVariant& value);
    static QString pp_dateTextFor(const QVariant& value, qint64 columnType);
    qint64 pp_removeRows(const ZNTDBFinder& finder, bool& failed);
    EntityKey pp_entityKey(const ZNTDBStorableRef& entity); // requires entity
    using EntityStep = bool (ZNTDB::*)(const ZNTDBStorableRef&);
    bool pp_frame(const ZNTDBStorableRef& entity, EntityStep step);
    ZNTDBStorableList pp_arrayFrame(ZNTDBStorableList& entities, EntityStep step);
    std::shared_ptr<ZNTDBController> pp_self();       // the record owner

    Dictionary mDbSchema;
    SQLiteRecordSetRef mDbLastQueryResult;
    QString mDbLastQueryParams;
    QVariantList mDbLastQueryValues;
    const SQLiteConnection* mDbLastQueryConnection = nullptr; // identity only: the cached set keeps it alive
    QList<quint64> mDbLastQueryStamp;                // the connection's writeStamp() when cached
    qint64 mLastInsertRowID = 0;
    QHash<QString, TablePlan> mTablePlans;
    DatabaseRecord mInsertRecord;                    // reused by p_insertEntity
    // Inside an array frame nothing but this controller runs between two
    // entities, so the plan of the last table is taken without checking
    // it against the schema again.
    bool mInArrayFrame = false;
    QString mFramePlanTable;
    TablePlan* mFramePlan = nullptr;

    // The row shape of the record set that p_fetchEntity last read.
    quint64 mRowShapeSerial = 0;
    ZNTDBRowShapeRef mRowShape;                      // the column keys
    QList<qint64> mRowCodes;                         // -1 where the code depends on the value
    std::shared_ptr<ZNTDBController> mFetchOwner;    // the record owner, while p_fetchEntities runs
    std::weak_ptr<ZNTDBController> mRecordOwner;     // used once mHasRecordOwner
    bool mHasRecordOwner = false;
};

using ZNTDBRef = std::shared_ptr<ZNTDB>;

} // namespace ZNTDatabaseLib
