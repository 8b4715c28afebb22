// AppDatabase: the text indexes the quick search asks, and their upkeep.
#include "library/AppDatabase.h"

#include "library/QuickSearchQuery.h"

using namespace ZNTDatabaseLib;

// Puts the marker row 0 in the pending table; false when deferring is unavailable or the insert
// fails.
bool AppDatabase::pp_deferSearchIndex()
{
    return mCanDeferSearchIndex
        && mConnection->sqlite()->cachedStatement(QStringLiteral("INSERT INTO resource_search_pending(id) VALUES (0)")).execute({});
}

bool AppDatabase::pp_indexPendingBooks()
{
    // The marker goes first, the pending ids last, since the join between reads them. CROSS JOIN
    // makes SQLite walk the pending ids and look up each book; an id without a resource row adds
    // nothing. A failed step skips the rest.
    return mConnection->run(QStringLiteral("DELETE FROM resource_search_pending WHERE id=0"), {})
        && mConnection->run(QStringLiteral("INSERT INTO resource_search(rowid, title, genre, type) "
                                 "SELECT r.id, r.title, r.genre, r.type FROM resource_search_pending AS P "
                                 "CROSS JOIN resource AS R ON r.id=p.id"),
                  {})
        && mConnection->run(QStringLiteral("DELETE FROM resource_search_pending"), {});
}

QList<AppBookRef> AppDatabase::booksForKey(const QString& key, bool synopses)
{
    return QuickSearchQuery(key, synopses).books(*this);
}
