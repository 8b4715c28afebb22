#pragma once
// LibraryConnection: the connection of one library database, the generic
// controller (ZNTDB) that AppDatabase holds. It adds nothing to what the
// controller does but keep the books' sort keys in step with their sort
// texts in every write of a book's record; it opens to the library's own classes the steps that
// they run inside frames of their own (the entity writes without a frame,
// the cached query and its walk, reading the schema again), gives them the
// frame their writes run in and the statements those writes share, and lets
// them leave their status in the one status of the library. The classes
// over the library read its rows through LibraryRows.
//
// Ownership, threads and failures: those of ZNTDB. The entities it reads
// and writes have the library (AppDatabase) as their owner, stamped when
// the library connects it.

#include "database/generic/ZNTDB.h"
#include "database/records/DBObjectCore.h"
#include "library/AppLibraryStatus.h"

#include <QLatin1String>
#include <functional>
#include <initializer_list>
#include <utility>

// The library's words for its connection's own statuses.
static_assert(AppLibraryStatus::numberOf(AppLibraryStatus::NotOpen)
              == statusNumber(ZNTDatabaseLib::ZNTDB::Status::NotConnected));
static_assert(AppLibraryStatus::numberOf(AppLibraryStatus::EmptyStatement)
              == statusNumber(ZNTDatabaseLib::ZNTDB::Status::EmptyStatement));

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

    // The SQLite connection under this controller, for a statement of its
    // own past the query cache; none when not connected.
    ZNTDatabaseLib::SQLiteConnectionRef sqlite() const { return db; }

    // --- Writes inside the library's frames (LibraryConnection.cpp)
    // Runs write as one transaction (a savepoint, so it nests in the
    // caller's): all it wrote stays, or, when it answers false or the frame
    // cannot be opened or released, nothing does and undo runs; undo runs
    // too when a frame of the caller's around this one is undone later, so
    // it holds what it needs (captures by value). The failing
    // write's status stays in error(). False at once when not connected.
    bool inOneFrame(const std::function<bool()>& write, const std::function<void()>& undo = {});
    // Statements of the library's own writes, compiled once per connection
    // (names fixed in the source, values bound), run inside the caller's
    // frame: the first column of the first row (0 for none, -1 when the
    // statement failed), or a write (false, with SQLite's code as the
    // status, when it failed).
    qint64 firstID(const QString& sql, const QVariantList& values);
    bool run(const QString& sql, const QVariantList& values);
    // The items for which the one-item call answers true, last item first;
    // each call is a transaction of its own, so one that fails leaves the
    // others written. The second form empties items.
    template <class T>
    static QList<T> lastFirst(const QList<T>& items, const std::function<bool(const T&)>& call)
    {
        QList<T> done;
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            if (call(*it))
                done.append(*it);
        }
        return done;
    }
    template <class T>
    static QList<T> eachFromEnd(QList<T>& items, const std::function<bool(const T&)>& call)
    {
        const QList<T> taken = std::exchange(items, {});
        return lastFirst(taken, call);
    }
    // Columns of records that a write may change (their ids), given back by
    // the undo of its frame (a column that was absent is removed again).
    class IdSnapshot {
    public:
        void keep(const DBObjectCoreRef& record, std::initializer_list<QLatin1String> columns);
        void restore() const;                        // latest first: a record kept twice ends as it was first
    private:
        struct Saved {
            std::weak_ptr<DBObjectCore> record;      // a record gone by the undo needs no values back
            QString column;
            bool present;
            QVariant value;
        };
        QList<Saved> mSaved;
    };

    // The status a library step leaves (Fine, NotOpen, EmptyStatement, SQLite's code).
    void setStatus(AppLibraryStatus::Code code) { setError(code); }
    [[nodiscard]] AppLibraryStatus::Code status() const { return AppLibraryStatus::codeOf(libraryError); }
    // A file the library will not take: the connection, if any, dropped,
    // code left as the status and message reported as a failed connect's.
    void refuse(AppLibraryStatus::Code code, const QString& message);

protected:
    // A book's record that sets its sort text makes the sort key its write
    // left to be made (LibrarySortKeys), where the file has keys.
    void p_recordWritten(const QString& table, qint64 rowId, const DatabaseRecord& record) override;
};
