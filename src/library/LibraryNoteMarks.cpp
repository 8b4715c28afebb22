/*
 * Keeps the marks with plain statements on the caller's connection and opens no transaction, so a
 * false from mark() may leave its earlier statements for the caller to roll back. isMarked() only
 * reads and never makes the table.
 */
#include "library/LibraryNoteMarks.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"

#include <QFileInfo>
#include <QStringList>

using ZNTDatabaseLib::SQLiteConnection;

namespace {

// The marks' table (frozen).
const QString kTable = QStringLiteral("pending_note_mark");

} // namespace

namespace LibraryNoteMarks {

bool mark(SQLiteConnection& connection, const FolderItem& noteFile)
{
    if (noteFile.isNull()
        || !connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY)").arg(kTable)))
        return false;
    // The marks of notes settled since: a few at most (a note goes with its work).
    QStringList gone;
    const auto rows = connection.select(QStringLiteral("SELECT name FROM %1").arg(kTable));
    if (!rows)
        return false;
    for (; !rows->atEnd(); rows->moveNext()) {
        const QString name = rows->value(0).toString();
        const QFileInfo note(noteFile.parent().child(name).path());
        // exists() follows links, so a dangling link needs isSymLink() to count as present. An
        // empty name or one with a slash names no file directly in the folder.
        if (name.isEmpty() || name.contains(u'/') || !(note.exists() || note.isSymLink()))
            gone.append(name);
    }
    rows->close();
    // Deleted only after the select is closed, so the table doesn't change under its own reading.
    for (const QString& name : std::as_const(gone))
        if (!connection.execute(QStringLiteral("DELETE FROM %1 WHERE name = ?").arg(kTable), {name}))
            return false;
    // Replacing lets a note be marked twice without breaking the primary key.
    return connection.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (name) VALUES (?)").arg(kTable),
                              {noteFile.name()});
}

std::optional<bool> isMarked(SQLiteConnection& connection, const FolderItem& noteFile)
{
    // Selecting from a missing table would fail and look like an unreadable library.
    const auto table =
        connection.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {kTable});
    if (!table)
        return std::nullopt;
    const bool made = !table->atEnd();
    table->close();
    if (!made)
        return false;
    const auto rows =
        connection.select(QStringLiteral("SELECT 1 FROM %1 WHERE name = ?").arg(kTable), {noteFile.name()});
    if (!rows)
        return std::nullopt;
    const bool held = !rows->atEnd();
    rows->close();
    return held;
}

} // namespace LibraryNoteMarks
