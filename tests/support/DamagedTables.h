#pragma once
// The pages of a database file's tables overwritten on disk, as a failing
// disk or a stray writer would leave them: the file still opens, and reads
// of those tables fail as damaged. The log is folded into the file first,
// so that the pages damaged are the ones read.

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"

#include <QFile>
#include <QList>
#include <QStringList>

// Whether a page of one of tables was damaged (none: the file could not be
// opened, or holds none of them); before, when given, gets the file's bytes
// as they were once the log was folded in, to put back after.
inline bool damageTablePages(const QString& file, const QStringList& tables, QByteArray* before = nullptr)
{
    QList<qint64> roots;
    qint64 pageSize = 4096;
    {
        const auto reader = ZNTDatabaseLib::SQLiteConnection::create();
        if (!reader->openFile(file))
            return false;
        reader->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        for (const QString& table : tables) {
            const auto rows = reader->select(
                QStringLiteral("SELECT rootpage FROM sqlite_master WHERE tbl_name = ? AND rootpage > 0"), {table});
            for (; rows && !rows->atEnd(); rows->moveNext())
                roots.append(rows->value(0).toLongLong());
        }
        const auto size = reader->select(QStringLiteral("PRAGMA page_size"));
        if (size && !size->atEnd())
            pageSize = size->value(0).toLongLong();
    }
    QFile out(file);
    if (roots.isEmpty() || !out.open(QIODevice::ReadWrite))
        return false;
    if (before)
        *before = out.readAll();
    for (const qint64 root : std::as_const(roots)) {
        out.seek((root - 1) * pageSize);
        out.write(QByteArray(int(pageSize), '\xA5'));
    }
    return true;
}
