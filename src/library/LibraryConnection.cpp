// LibraryConnection: the connection of one library database.
#include "library/LibraryConnection.h"

#include "database/records/DBResource.h"
#include "library/LibrarySortKeys.h"

void LibraryConnection::p_recordWritten(const QString& table, qint64 rowId, const DatabaseRecord& record)
{
    if (table.compare(QLatin1String("resource"), Qt::CaseInsensitive) != 0)
        return;
    qsizetype sort = -1;
    for (qsizetype i = 0; i < record.columns.size() && sort < 0; ++i) {
        if (record.columns.at(i).compare(DBResource::kColumnSort, Qt::CaseInsensitive) == 0)
            sort = i;
    }
    if (sort < 0 || !tableExists(QLatin1String(LibrarySortKeys::kTable)))
        return;                                      // no sort text written, or a file without keys
    // A key that cannot be written stays to be made: the keys are not
    // current until a rebuild, and the lists order by the collation.
    LibrarySortKeys(*connection()).makeMissing(rowId, record.values.at(sort));
}

void LibraryConnection::refuse(qint64 code, const QString& message)
{
    if (db) {
        db->close();
        db.reset();
    }
    libraryError = code;
    errorLocalizedDisplay(message);
}
