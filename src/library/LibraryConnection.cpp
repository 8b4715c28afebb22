// LibraryConnection: the connection of one library database.
#include "library/LibraryConnection.h"

#include "core/TextCollation.h"
#include "database/records/DBResource.h"
#include "library/LibrarySortKeys.h"

void LibraryConnection::p_completeRecord(const QString& table, DatabaseRecord& record)
{
    if (table.compare(QLatin1String("resource"), Qt::CaseInsensitive) != 0)
        return;
    qsizetype sort = -1;
    for (qsizetype i = 0; i < record.columns.size() && sort < 0; ++i) {
        if (record.columns.at(i).compare(DBResource::kColumnSort, Qt::CaseInsensitive) == 0)
            sort = i;
    }
    if (sort < 0 || !tableFieldInfo(table, QLatin1String(LibrarySortKeys::kColumn)))
        return;                                      // no sort text written, or a file without keys
    const QVariant& text = record.values.at(sort);
    record.setValue(QLatin1String(LibrarySortKeys::kColumn),
                    !text.isValid() ? QVariant() : QVariant(TextCollation::sortKey(text.toString())));
}
