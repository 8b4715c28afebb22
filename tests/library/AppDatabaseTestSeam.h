#pragma once
// The tests' one door to the protected steps of the library database: each
// testOnly... member runs the step of that name on the library it was made
// for. Tests reach everything else through the public calls of AppDatabase
// and of the classes over it (LibraryLinkRows, LibraryContributors, ...).
//
//   seam(db).testOnlyUseSearchIndex(false);           // the quick search scans

#include "library/AppDatabase.h"

class AppDatabaseTestSeam {
public:
    using Statement = AppDatabase::Statement;
    using StorableRef = ZNTDatabaseLib::ZNTDBStorableRef;
    using StorableList = ZNTDatabaseLib::ZNTDBStorableList;

    explicit AppDatabaseTestSeam(AppDatabase& library) : mLibrary(library) {}

    // Prepared statements: as the last connect left them, or prepared now
    ZNTDatabaseLib::SQLiteStatement testOnlyStatementAsConnected(Statement which)
    {
        return mLibrary.pp_statementField(which);
    }
    ZNTDatabaseLib::SQLiteStatement testOnlyPreparedStatement(Statement which)
    {
        return mLibrary.preparedStatement(which);
    }

    // Internals of reading
    StorableList testOnlyBookAssociatedInfo(const QString& table, qint64 bookID)
    {
        return mLibrary.p_getBookAssociatedInfo(table, bookID);
    }
    DBObjectHistoryRef testOnlyObjectHistory(const DBObjectCoreRef& record)
    {
        return mLibrary.p_getObjectHistory(record);
    }
    StorableList testOnlyEntitiesByIDs(const QList<qint64>& ids, const QString& table,
                                       const QStringList& columns = {})
    {
        return mLibrary.p_getEntitiesByIDs(ids, table, columns);
    }
    StorableRef testOnlyEntityByID(qint64 id, const QString& table, const QStringList& columns = {})
    {
        return mLibrary.p_getEntityByID(id, table, columns);
    }
    DBLocationRef testOnlyLocation(qint64 locationID) { return mLibrary.p_getLocation(locationID); }
    AppBookRef testOnlyBookFromStorable(const StorableRef& row, BookDetails details)
    {
        return mLibrary.p_bookFromStorable(row, details);
    }
    AppBookRef testOnlyBookFromStorableBasic(const StorableRef& row, BookDetails details)
    {
        return mLibrary.p_bookFromStorableBasic(row, details);
    }
    QList<AppBookRef> testOnlyBooksFromRawList(const StorableList& rows, BookDetails details)
    {
        return mLibrary.p_booksFromRawList(rows, details);
    }

    // Whether the quick search asks the text index (when it is there).
    void testOnlyUseSearchIndex(bool use) { mLibrary.mHasSearchIndex = use; }

private:
    AppDatabase& mLibrary;
};

inline AppDatabaseTestSeam seam(const AppDatabaseRef& library)
{
    return AppDatabaseTestSeam(*library);
}
