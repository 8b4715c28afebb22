#pragma once
// ZNTDBRangeReader: the rows of a large table of a database file read in
// row-id ranges at once, each range on a read-only connection of its own to
// the same file and on a thread of its own (core/InParallel), joined in the
// ranges' order: the same rows as one connection reading them all, in less
// time when processors are free.
//
//   ZNTDBRangeReader reader(*db);                  // on the thread of db
//   if (reader.isOpen() && reader.read(sql, parts, rows)) ...   // else read on db alone
//
// One state of the file: SQLite here keeps no snapshots that connections
// could share, so the reader opens its first connection before anything is
// read, takes that connection's data version (it changes when another
// connection commits), and takes it again when every range is read. When it
// changed, a range did not open or failed, or a column needs more than its
// plain value, read() answers false and the caller reads on its own
// connection instead. A connection inside a transaction (its own writes not
// committed) opens no reader.
//
// What the ranges depend on (the ids of a search) is read on the ranges'
// own connections, inside the same check (ZNTDB::fetchRowsWithIDs).
//
// The connections are kept open between reads, one per part of a read for
// each caller's connection (each maps the file and keeps the pages it
// touched, and opening one costs more than a small search): part n of a
// read runs on the connection part n had the last time, which holds the
// pages such a part reads. They close with the caller's connection. A kept
// connection holds no read open between reads and is used again only while
// it still answers its data version.

#include "core/InParallel.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBRow.h"

#include <functional>
#include <optional>
#include <vector>

namespace ZNTDatabaseLib {

class ZNTDBRangeReader {
public:
    // The fewest rows of a table that one range covers (a smaller table is
    // read in fewer ranges); 0 reads nothing in ranges. For the whole
    // program; tests and benchmarks change it.
    static qint64 rowsPerRange();
    static void setRowsPerRange(qint64 rows);
    static constexpr qint64 kRowsPerRange = 50000;
    // The most ranges one read makes: each range reads the ids statement
    // whole but for its bounds, and past four, on a busy machine, that
    // costs more than the rows shared out save.
    static constexpr int kMostRanges = 4;
    // The least and the greatest row id of table; none for an empty table,
    // a database in memory or a connection in a transaction (where no
    // reader opens), or negative row ids.
    struct RowIDs {
        qint64 least = 0;
        qint64 greatest = -1;
        qint64 span() const { return greatest - least + 1; }
    };
    static RowIDs rowIDs(SQLiteConnection& connection, const QString& table);
    // How many ranges a read covering rows rows of a table makes (1: not
    // worth a reader), at most kMostRanges.
    static int rangesFor(qint64 rows);

    // Takes the first connection to main's file (a kept one, else a new
    // one). Not open for a database in memory, a connection in a
    // transaction, or a file that does not open.
    explicit ZNTDBRangeReader(SQLiteConnection& main);
    ~ZNTDBRangeReader();
    ZNTDBRangeReader(const ZNTDBRangeReader&) = delete;
    ZNTDBRangeReader& operator=(const ZNTDBRangeReader&) = delete;

    bool isOpen() const { return mFirst != nullptr; }
    SQLiteConnection& connection() { return *mFirst; } // only when open
    // Runs the statement sql once per values list of each part (the parts
    // bound it to disjoint row-id ranges, in increasing order), part 0 on
    // connection() and every other at once on a connection of its own, and
    // appends the rows to rows, part after part. False, rows as they were,
    // as the head of this file says.
    bool read(const QString& sql, const std::vector<std::vector<QVariantList>>& parts, ZNTDBRowList& rows);

    // The rows one part read, and what its statement's columns were.
    struct Part {
        ZNTDBRowList rows;
        QStringList names;
        QList<qint64> codes;
    };
    // Runs work(part, connection) for parts parts at once, part 0 on
    // connection() and every other on a connection of its own; true when
    // every part answered true and no commit came in between (as read()).
    // A part touches only its own data, and leaves no record set open on
    // its connection (kept for the next read).
    bool run(int parts, const std::function<bool(int part, SQLiteConnection& connection)>& work);
    // A whole table read in row-id ranges through run(), else all on
    // connection alone: read(connection, bounds, part, room) appends to part
    // the rows between bounds (the least and the greatest row id of the
    // range; empty: the whole table), room being how many rows part may
    // take at most (0 when the ids lie more than mostReserved apart: none
    // worth reserving). The parts in the order of their ranges; none when
    // the read on connection alone failed.
    template <class Part>
    using TableRead = std::function<bool(SQLiteConnection& connection, const QVariantList& bounds, Part& part, qint64 room)>;
    template <class Part>
    static std::optional<std::vector<Part>> readTable(SQLiteConnection& connection, const QString& table,
                                                      qint64 mostReserved, const TableRead<Part>& read)
    {
        const RowIDs span = rowIDs(connection, table);
        const bool reserve = span.span() > 0 && span.span() <= mostReserved;
        std::vector<Part> parts;
        if (const int count = rangesFor(span.span()); count > 1) {
            ZNTDBRangeReader reader(connection);
            parts.resize(size_t(count));
            const bool done = reader.isOpen() && reader.run(count, [&](int part, SQLiteConnection& own) {
                const auto [from, end] = InParallel::slice(span.span(), count, part);
                return read(own, {span.least + from, span.least + end - 1}, parts[size_t(part)], reserve ? end - from : 0);
            });
            if (done)
                return parts;
            parts.clear();
        }
        parts.resize(1);
        if (!read(connection, {}, parts.front(), reserve ? span.span() : 0))
            return std::nullopt;
        return parts;
    }

    // Runs sql on connection once per values list of runs and appends the
    // rows to part; false when a column is not plain, a statement fails or
    // a walk breaks off.
    static bool readRows(SQLiteConnection& connection, const QString& sql, const std::vector<QVariantList>& runs,
                         Part& part);
    // Appends the parts' rows to rows in order; false, rows as they were,
    // when parts' columns differ.
    static bool join(std::vector<Part>& parts, ZNTDBRowList& rows);
    // Closes the connections kept for main (SQLiteConnection::close()).
    static void closeKept(const SQLiteConnection* main);

    // Whether a column of this declared type code (ZNTDBFieldInfo) is read
    // as SQLite holds it, and appends such a value to a block.
    static bool isPlainColumn(qint64 code);
    static void appendPlain(ZNTDBRowBlock& block, const SQLiteRecordSet::Raw& raw);
    // The size of the texts a new block after block makes room for.
    static qsizetype nextBlockTextBytes(const std::shared_ptr<ZNTDBRowBlock>& block);

    class Kept;

private:
    static SQLiteConnectionRef pp_open(const QString& file);

    std::shared_ptr<Kept> mKept;
    SQLiteConnectionRef mFirst;
    qint64 mDataVersion = 0;
};

} // namespace ZNTDatabaseLib
