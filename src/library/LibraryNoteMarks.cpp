#include "library/LibraryNoteMarks.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"

#include <QFileInfo>
#include <QStringList>

using ZNTDatabaseLib::SQLiteConnection;

namespace LibraryNoteMarks {

bool mark(SQLiteConnection& connection, const FolderItem& noteFile)
{
    if (noteFile.isNull()
        || !connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS pending_note_mark (name TEXT PRIMARY KEY)")))
        return false;
    // The marks of notes settled since: a few at most (a note goes with its work).
    QStringList gone;
    const auto rows = connection.select(QStringLiteral("SELECT name FROM pending_note_mark"));
    if (!rows)
        return false;
    for (; !rows->atEnd(); rows->moveNext()) {
        const QString name = rows->value(0).toString();
        const QFileInfo note(noteFile.parent().child(name).path());
        if (name.isEmpty() || name.contains(u'/') || !(note.exists() || note.isSymLink()))
            gone.append(name);
    }
    rows->close();
    for (const QString& name : std::as_const(gone))
        if (!connection.execute(QStringLiteral("DELETE FROM pending_note_mark WHERE name = ?"), {name}))
            return false;
    return connection.execute(QStringLiteral("INSERT OR REPLACE INTO pending_note_mark (name) VALUES (?)"),
                              {noteFile.name()});
}

std::optional<bool> isMarked(SQLiteConnection& connection, const FolderItem& noteFile)
{
    const auto table = connection.select(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'pending_note_mark'"));
    if (!table)
        return std::nullopt;
    const bool made = !table->atEnd();
    table->close();
    if (!made)
        return false;
    const auto rows =
        connection.select(QStringLiteral("SELECT 1 FROM pending_note_mark WHERE name = ?"), {noteFile.name()});
    if (!rows)
        return std::nullopt;
    const bool held = !rows->atEnd();
    rows->close();
    return held;
}

} // namespace LibraryNoteMarks
