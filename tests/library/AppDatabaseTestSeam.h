#pragma once
// The tests' one door to the protected steps of the library database: each
// testOnly... member runs the step of that name on the library it was made
// for. Tests reach everything else through the public calls of AppDatabase
// and of the classes over it (LibraryLinkRows, LibraryContributors, ...);
// the reads below are LibraryRows', kept here by the names the tests use.
//
//   seam(db).testOnlyUseSearchIndex(false);           // the quick search scans

#include "library/AppDatabase.h"
#include "library/LibraryRows.h"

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
        return LibraryRows(mLibrary).rowsOfBook(table, bookID);
    }
    DBObjectHistoryRef testOnlyObjectHistory(const DBObjectCoreRef& record)
    {
        return LibraryRows(mLibrary).objectHistory(record);
    }
    StorableList testOnlyEntitiesByIDs(const QList<qint64>& ids, const QString& table,
                                       const QStringList& columns = {})
    {
        return LibraryRows(mLibrary).entitiesByIDs(ids, table, columns);
    }
    StorableRef testOnlyEntityByID(qint64 id, const QString& table, const QStringList& columns = {})
    {
        return LibraryRows(mLibrary).entityByID(id, table, columns);
    }
    DBLocationRef testOnlyLocation(qint64 locationID) { return LibraryRows(mLibrary).location(locationID); }
    AppBookRef testOnlyBookFromStorable(const StorableRef& row, BookDetails details)
    {
        return LibraryRows(mLibrary).fullBook(row, details);
    }
    AppBookRef testOnlyBookFromStorableBasic(const StorableRef& row, BookDetails details)
    {
        return LibraryRows(mLibrary).basicBook(row, details);
    }
    QList<AppBookRef> testOnlyBooksFromRawList(const StorableList& rows, BookDetails details)
    {
        return LibraryRows(mLibrary).booksFromEntities(rows, details);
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
