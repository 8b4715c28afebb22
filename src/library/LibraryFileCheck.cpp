#include "library/LibraryFileCheck.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"

#include <QStringList>

namespace LibraryFileCheck {

QString problems(const FolderItem& folder)
{
    if (folder.isNull())
        return {};
    const FolderItem file = folder.child(QString(AppDatabase::kDatabaseFileName));
    const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
    if (!file.isFile() || !connection->openFileReadOnly(file.path(), false))
        return {};
    // A few lines say enough: the first problems, not every page's.
    constexpr int kLinesShown = 5;
    const auto rows = connection->select(QStringLiteral("PRAGMA quick_check(%1)").arg(kLinesShown));
    if (!rows)
        return connection->errorMessage();           // the check itself met the damage
    QStringList lines;
    for (bool more = !rows->atEnd(); more; more = rows->moveNext())
        lines.append(rows->value(0).toString());
    if (rows->errorCode() != 0)
        lines.append(connection->errorMessage().isEmpty()  // a step that met damage the lines do not name
                         ? QStringLiteral("The check stopped on SQLite's code %1.").arg(rows->errorCode())
                         : connection->errorMessage());
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    return lines.join(u'\n');
}

} // namespace LibraryFileCheck
