#pragma once
// The tests' one door to the protected steps of the library database: each
// testOnly... member runs the step of that name on the library it was made
// for. Tests reach everything else through AppDatabase's public calls.
//
//   EXPECT_EQ(seam(db).testOnlyRecordID(Pair("title", "Emma"), table), 3);

#include "library/AppDatabase.h"

class AppDatabaseTestSeam {
public:
    using SqlStatement = AppDatabase::SqlStatement;
    using Statement = AppDatabase::Statement;
    using StorableRef = ZNTDatabaseLib::ZNTDBStorableRef;
    using StorableList = ZNTDatabaseLib::ZNTDBStorableList;

    explicit AppDatabaseTestSeam(AppDatabase& library) : mLibrary(library) {}

    // Record look-up and link rows
    qint64 testOnlyRecordID(const Pair& pair, const QString& table) { return mLibrary.p_recordID(pair, table); }
    qint64 testOnlyRecordID(const QList<Pair>& pairs, const QString& table)
    {
        return mLibrary.p_recordID(pairs, table);
    }
    bool testOnlyLinkEntryAdd(const QString& table, const QList<Pair>& pairs)
    {
        return mLibrary.p_linkEntryAdd(table, pairs);
    }
    bool testOnlyLinkEntryRemove(const QString& table, const QList<Pair>& pairs)
    {
        return mLibrary.p_linkEntryRemove(table, pairs);
    }
    bool testOnlyLinkEntryExists(const QString& table, const QList<Pair>& pairs)
    {
        return mLibrary.p_linkEntryExists(table, pairs);
    }
    StorableList testOnlyLinkEntry(const QString& table, const QList<Pair>& pairs)
    {
        return mLibrary.p_linkEntry(table, pairs);
    }
    bool testOnlyRemoveLinkForObj(const DBObjectCoreRef& record, const DBObjectCoreRef& owner)
    {
        return mLibrary.p_removeLinkForObj(record, owner);
    }

    // Formats and reviews
    bool testOnlyUpdateFormats(qint64 bookId, const QList<DBResourceFormatRef>& formats)
    {
        return mLibrary.p_updateFormats(bookId, formats);
    }
    bool testOnlyBookFormatCheck(const DBResourceFormatRef& format) { return mLibrary.pp_bookFormatCheck(format); }
    QList<DBReviewsRef> testOnlyReviews(qint64 ownerID, const QString& linkTable)
    {
        return mLibrary.p_reviews(ownerID, linkTable);
    }

    // Prepared statements: as the last connect left them, or prepared now
    ZNTDatabaseLib::SQLiteStatement testOnlyStatementAsConnected(Statement which)
    {
        return mLibrary.pp_statementField(which);
    }
    ZNTDatabaseLib::SQLiteStatement testOnlyPreparedStatement(Statement which)
    {
        return mLibrary.preparedStatement(which);
    }

    // Statements of the searches
    SqlStatement testOnlyQueryForkeyNumericOrDate(const QString& value, const QString& op)
    {
        return mLibrary.p_queryForkeyNumericOrDate(value, op);
    }
    SqlStatement testOnlyQuickSearchStatement(const QString& key, bool synopses)
    {
        return mLibrary.p_quickSearchStatement(key, synopses);
    }
    SqlStatement testOnlyAdvancedQueryStatement(const AppDatabase::AdvancedQuery& query)
    {
        return mLibrary.p_advancedQueryStatement(query);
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
    QStringList testOnlyAnnotations(const QString& role) { return mLibrary.p_annotations(role); }
    QStringList testOnlyAnnotations(const QString& role, qint64 ownerID, const QString& linkTable)
    {
        return mLibrary.p_annotations(role, ownerID, linkTable);
    }
    QList<DBAnnotationsRef> testOnlyAnnotations(qint64 ownerID, const QString& linkTable)
    {
        return mLibrary.p_annotations(ownerID, linkTable);
    }
    bool testOnlyAnnotationIsRemovable(const DBAnnotationsRef& annotation)
    {
        return mLibrary.p_annotationIsRemovable(annotation);
    }
    QStringList testOnlyContributors(const QString& role, const QString& filter)
    {
        return mLibrary.p_contributors(role, filter);
    }
    QStringList testOnlyContributors(const QString& role, qint64 bookID) { return mLibrary.p_contributors(role, bookID); }
    QString testOnlyDescription(qint64 annotationID) { return mLibrary.p_getDescription(annotationID); }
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

    // Basic books of a SELECT read as plain rows (no entity per row).
    QList<AppBookRef> testOnlyBooksForQuery(const QString& sql, const QVariantList& values, BookDetails details)
    {
        return mLibrary.p_booksForQuery(sql, values, details);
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
