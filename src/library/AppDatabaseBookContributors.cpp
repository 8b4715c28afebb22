// AppDatabase: the authors and publisher of a stored book, brought into line
// with its metadata record, and the contributor rows they name.
#include "library/AppDatabase.h"

#include "database/records/DBContributor.h"

using namespace ZNTDatabaseLib;

namespace {

const QString kAuthorRole = QStringLiteral("aut");
const QString kPublisherRole = QStringLiteral("pbl");

const QString kFindContributor = QStringLiteral("SELECT id FROM contributor WHERE name = ?");
const QString kContributorSort = QStringLiteral("SELECT name, sort, sortOrigin FROM contributor WHERE id = ?");
const QString kSetContributorSort = QStringLiteral("UPDATE contributor SET sort = ?, sortOrigin = ? WHERE id = ?");
// The same in a file that keeps no origins (its update not written yet): every origin is unknown.
const QString kContributorSortOnly = QStringLiteral("SELECT name, sort, 0 FROM contributor WHERE id = ?");
const QString kSetContributorSortOnly = QStringLiteral("UPDATE contributor SET sort = ? WHERE id = ?");
const QString kLinkAuthor = QStringLiteral(
    "INSERT INTO resource_contributor_link (resourceID, contributorID, role, contributorIndexInList) "
    "VALUES (?, ?, ?, ?)");
const QString kLinkPublisher =
    QStringLiteral("INSERT INTO resource_contributor_link (resourceID, contributorID, role) VALUES (?, ?, ?)");
const QString kUnlink = QStringLiteral("DELETE FROM resource_contributor_link WHERE id = ?");
const QString kSetContributor = QStringLiteral("UPDATE resource_contributor_link SET contributorID = ? WHERE id = ?");
const QString kSetIndex = QStringLiteral("UPDATE resource_contributor_link SET contributorIndexInList = ? WHERE id = ?");

// The book's link rows of one role with the name of the contributor each
// names; the contributor's id is NULL when its row is gone. Authors come in
// their order in the book, so that an unchanged list matches every link to
// its own place and nothing is renumbered.
const QString kLinksOfRole = QStringLiteral(
    "SELECT l.id, l.contributorID, l.contributorIndexInList, c.id, c.name "
    "FROM resource_contributor_link l LEFT JOIN contributor c ON c.id = l.contributorID "
    "WHERE l.resourceID = ? AND l.role = ? ORDER BY l.contributorIndexInList, l.id");

struct Link {
    qint64 id;
    qint64 contributorID;
    QVariant index;                                  // none when the row holds none
    bool named;                                      // its contributor row is there
    QString name;
};

} // namespace

qint64 AppDatabase::pp_contributorFor(const QString& name, bool publisher, const std::optional<QString>& sortForm)
{
    if (name.isEmpty())
        return 0;
    const QString stated = publisher || !sortForm ? QString() : sortForm->trimmed();
    // Equality as SQLite's "=" on the column: the name as given, not trimmed.
    const qint64 found = mConnection->firstID(kFindContributor, {name});
    if (found != 0)
        return stated.isEmpty() || pp_takeFileSortForm(found, stated) ? found : -1;
    auto contributor = std::make_shared<DBContributor>(name);
    // A publisher keeps its words in their order; an author sorts as the
    // book's file says, else by the form derived from the name.
    if (publisher) {
        contributor->setSort(name);
        contributor->setSortOrigin(DBContributor::SortOrigin::Name);
    } else if (!stated.isEmpty()) {
        contributor->setSort(stated);
        contributor->setSortOrigin(DBContributor::SortOrigin::File);
    } else {
        contributor->setSortOrigin(DBContributor::SortOrigin::Name);
    }
    return pp_insertRecord(contributor) ? contributor->id() : -1;
}

bool AppDatabase::pp_takeFileSortForm(qint64 contributorId, const QString& sortForm)
{
    // So that the order of an import decides nothing: a book that named its
    // author's sort form replaces the form an earlier book's bare name gave.
    const SQLiteRecordSetRef rows =
        mConnection->sqlite()->cachedStatement(mHasSortOrigins ? kContributorSort : kContributorSortOnly).select({contributorId});
    if (!rows)
        return false;
    DBContributor stored;
    if (!rows->atEnd()) {
        stored.setValueForKey(QString(DBContributor::kColumnName), rows->value(0));
        stored.setValueForKey(QString(DBContributor::kColumnSort), rows->value(1));
        stored.setValueForKey(QString(DBContributor::kColumnSortOrigin), rows->value(2));
    }
    const bool read = rows->errorCode() == 0;
    rows->close();                                   // holds no read open
    if (!read)
        return false;
    if (stored.sort() == sortForm || !stored.takesFileSortForm())
        return true;
    if (!mHasSortOrigins)
        return mConnection->run(kSetContributorSortOnly, {sortForm, contributorId});
    return mConnection->run(kSetContributorSort, {sortForm, qint64(DBContributor::SortOrigin::File), contributorId});
}

bool AppDatabase::pp_linkContributor(qint64 bookId, qint64 contributorId, qint64 index)
{
    if (index <= 0)
        return mConnection->run(kLinkPublisher, {bookId, contributorId, kPublisherRole});
    return mConnection->run(kLinkAuthor, {bookId, contributorId, kAuthorRole, index});
}

bool AppDatabase::p_setBookContributors(const AppBookRef& book, const DBResourceRef& record)
{
    if (!isValid() || !book || !book->book() || !record || !record->exists())
        return false;
    const qint64 bookId = record->id();
    SQLiteConnection::Savepoint frame(*mConnection->sqlite());
    if (!frame.isActive())
        return false;
    const auto fail = [&frame] {
        frame.rollback();
        return false;
    };
    const auto linksOf = [&](const QString& role, QList<Link>& links) {
        const SQLiteRecordSetRef rows = mConnection->sqlite()->cachedStatement(kLinksOfRole).select({bookId, role});
        if (!rows)
            return false;
        for (bool more = !rows->atEnd(); more; more = rows->moveNext()) {
            links.append({rows->value(0).toLongLong(), rows->value(1).toLongLong(),
                          rows->isNull(2) ? QVariant() : rows->value(2), !rows->isNull(3), rows->value(4).toString()});
        }
        const bool read = rows->errorCode() == 0;
        rows->close();                               // holds no read open
        return read;
    };

    // The publisher: the last of the book's publisher links is the one kept
    // up to date; others are left as they are.
    const qint64 publisherId = pp_contributorFor(book->book()->publisher(), true);
    QList<Link> publisherLinks;
    if (publisherId < 0 || !linksOf(kPublisherRole, publisherLinks))
        return fail();
    if (!publisherLinks.isEmpty()) {
        const Link& link = publisherLinks.last();
        if (publisherId == 0) {
            if (!mConnection->run(kUnlink, {link.id}))
                return fail();
        } else if (link.contributorID != publisherId && !mConnection->run(kSetContributor, {publisherId, link.id})) {
            return fail();
        }
    } else if (publisherId > 0 && !pp_linkContributor(bookId, publisherId, 0)) {
        return fail();
    }

    // The authors: every link still named keeps its row (renumbered when
    // its place moved); the others go; names left over get new links.
    // Places are those of the whole list, empty names included.
    QStringList names = book->book()->authors();
    QList<Link> authorLinks;
    if (!linksOf(kAuthorRole, authorLinks))
        return fail();
    for (const Link& link : std::as_const(authorLinks)) {
        if (!link.named)
            continue;                                // its contributor is gone: left alone
        qsizetype place = -1;
        for (qsizetype i = 0; !link.name.isEmpty() && i < names.size(); ++i) {
            if (names.at(i).compare(link.name, Qt::CaseInsensitive) == 0) {
                place = i;
                break;
            }
        }
        if (place < 0) {
            if (!mConnection->run(kUnlink, {link.id}))
                return fail();
            continue;
        }
        const qint64 index = link.index.isValid() ? link.index.toLongLong() : 1;
        if (index != place + 1 && !mConnection->run(kSetIndex, {qint64(place + 1), link.id}))
            return fail();
        names[place].clear();                        // matched: neither matched again nor linked anew
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qint64 authorId = pp_contributorFor(names.at(i), false, book->book()->authorSortForm(names.at(i)));
        if (authorId < 0 || (authorId > 0 && !pp_linkContributor(bookId, authorId, i + 1)))
            return fail();
    }
    return frame.release() || fail();
}
