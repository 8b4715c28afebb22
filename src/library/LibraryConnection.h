#pragma once
// LibraryConnection: the connection of one library database, the generic
// controller (ZNTDB) that AppDatabase holds. It adds nothing to what the
// controller does but keep the books' sort keys in step with their sort
// texts in every write of a book's record; it opens to the library's own classes the steps that
// they run inside frames of their own (the entity writes without a frame,
// the cached query and its walk, reading the schema again) and lets them
// leave their status in the one status of the library.
//
// Ownership, threads and failures: those of ZNTDB. The entities it reads
// and writes have the library (AppDatabase) as their owner, stamped when
// the library connects it.

#include "database/generic/ZNTDB.h"

class LibraryConnection final : public ZNTDatabaseLib::ZNTDB {
public:
    LibraryConnection() = default;
    LibraryConnection(const LibraryConnection&) = delete; // held by its library, never copied
    LibraryConnection& operator=(const LibraryConnection&) = delete;

    using ZNTDB::p_dbSchemaUpdate;
    using ZNTDB::p_fetchEntities;
    using ZNTDB::p_fetchRows;
    using ZNTDB::p_find;
    using ZNTDB::p_insertEntity;
    using ZNTDB::p_insertEntityWithKey;
    using ZNTDB::p_removeEntity;
    using ZNTDB::p_updateEntity;

    // The status a library step leaves (0, 1000 not open, -50, SQLite's code).
    void setStatus(qint64 code) { libraryError = code; }
    // A file the library will not take: the connection, if any, dropped,
    // code left as the status and message reported as a failed connect's.
    void refuse(qint64 code, const QString& message);

protected:
    // A book's record that sets its sort text makes the sort key its write
    // left to be made (LibrarySortKeys), where the file has keys.
    void p_recordWritten(const QString& table, qint64 rowId, const DatabaseRecord& record) override;
};
