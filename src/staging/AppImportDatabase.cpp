// AppImportDatabase: the import session's database in memory (see the header).
#include "staging/AppImportDatabase.h"

#include "base/AppLocalizedLists.h"
#include "core/TextCollation.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppModelEnvironment.h"

namespace {

constexpr QLatin1String kListsTable{"lists"};
constexpr QLatin1String kReviewsTable{"reviews"};
constexpr QLatin1String kResourceID{"resource_id"};

// A key for LIKE that matches itself only: "\", "%" and "_" escaped.
QString likePattern(const QString& key)
{
    // The result works only in a LIKE with ESCAPE '\\', as in p_searchForKey. The key 50% becomes
    // %50\%%: the outer signs match any text around it, the inner one stands for itself. The two
    // extra places reserved are for the outer signs.
    QString escaped;
    escaped.reserve(key.size() + 2);
    for (const QChar c : key) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

const AppLocalizedLists* localizedLists()
{
    // None without a shared environment. Callers then go on without labels: open seeds no book
    // types, and types and search keys are used as they stand.
    const auto environment = AppModelEnvironment::shared();
    return environment ? &environment->localizedLists() : nullptr;
}

} // namespace

AppImportDatabaseRef AppImportDatabase::create()
{
    // The database must be owned by a shared_ptr, or coverSource has nothing to refer to and gives
    // no function. What open answers is not passed on: a database comes back even if connecting
    // failed.
    auto database = std::make_shared<AppImportDatabase>();
    database->open();
    return database;
}

bool AppImportDatabase::open()
{
    const Lock held = lock();
    const auto environment = AppModelEnvironment::shared();
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setDbName(QStringLiteral("importSessionDB"));
    if (environment)
        connector->setFileDBStrucureForCreationUrl(environment->resource(QStringLiteral("importDB"),
                                                                         QStringLiteral("sql"), QString()));
    connector->setHost(QStringLiteral("127.0.0.1"));  // a host: a new database in memory, no file
    // Each staged row holds its cover's bytes: a folder of tens of thousands
    // of books goes past the page cache into a file of SQLite's, deleted as
    // it is made, rather than into the process's memory.
    connector->setSpillsToDisk(true);
    connector->setPageSize(4096);
    if (!connect(connector))
        return false;
    // The book types can be written only now that the connection stands; they go through
    // pp_insertListItems so that mListed knows them from the start.
    ZNTDatabaseLib::ZNTDBStorableList seeds;
    if (const AppLocalizedLists* lists = localizedLists())
        for (const QString& label : lists->bookTypes())
            seeds.append(p_newListItem(kRoleBookType, label));
    pp_insertListItems(seeds);
    QStringList columns;
    // The names are read from the table itself (column 1 of table_info is the name), so the list
    // follows the structure file. resourcesWithIds selects these columns and thereby leaves the
    // cover bytes in the database.
    for (const auto& row : fetchRows(QStringLiteral("PRAGMA table_info(resource)"))) {
        const QString name = row.value(1).toString();
        if (name != QLatin1String("picture"))
            columns.append(name);
    }
    mColumnsButPicture = columns.join(QLatin1Char(','));
    return true;
}

QVariant AppImportDatabase::source() const
{
    return {};
}

// ---- Lists

bool AppImportDatabase::pp_insertListItems(ZNTDatabaseLib::ZNTDBStorableList& items)
{
    if (items.isEmpty())
        return false;
    // The list form takes from the end: reversed, the rows keep the given order.
    std::reverse(items.begin(), items.end());
    // Only rows that insert reports as written are remembered; a key for a row that failed would
    // make pp_isListed claim a value that is in no list. The caller's list stays reversed
    // afterwards.
    const ZNTDatabaseLib::ZNTDBStorableList written = insert(items);
    for (const auto& item : written)
        mListed.insert(pp_listedKey(item->data().value(QStringLiteral("role")).toString(),
                                    item->data().value(QStringLiteral("content")).toString()));
    return !written.isEmpty();
}

// The zero character keeps role and value apart: without it "ab" with "c" and "a" with "bc" would
// share a key. "Sci-Fi" and "sci-fi" give one key, "Ärzte" and "ärzte" two.
QString AppImportDatabase::pp_listedKey(const QString& role, const QString& value)
{
    QString key = role + QChar(0) + value;
    for (QChar& c : key) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));  // NOCASE folds ASCII letters only
    }
    return key;
}

// mListed is a shortcut in front of the table. A hit saves the query; a miss asks the table and
// remembers a yes. A no is not remembered, so the value can still be added later.
bool AppImportDatabase::pp_isListed(const QString& role, const QString& value)
{
    const QString key = pp_listedKey(role, value);
    if (mListed.contains(key))
        return true;
    if (p_listItemID(role, value) <= 0)
        return false;
    mListed.insert(key);
    return true;
}

// Uses the library alone and nothing of this database, so it needs none of its locks. A library
// that is not valid gives empty lists, from which initLists adds nothing.
AppImportDatabase::LibraryLists AppImportDatabase::readLibraryLists(AppDatabase& library)
{
    LibraryLists lists;
    if (!library.isValid())
        return lists;
    lists.authors = LibraryContributors(library).listOfAuthors(QString());
    lists.publishers = LibraryContributors(library).listOfPublisher(QString());
    lists.genres = library.listOfGenres(QString());
    lists.collections = LibraryCollections(library).listOfCollectionNames();
    lists.bookTypes = library.listOfBookTypes();
    return lists;
}

void AppImportDatabase::initLists(const LibraryLists& lists)
{
    const Lock held = lock();
    if (!isValid())
        return;
    ZNTDatabaseLib::ZNTDBStorableList items;
    // These values are not compared with those already listed; p_list selects DISTINCT, so equal
    // ones show once.
    const auto add = [&](const QStringList& values, const QString& role) {
        for (const QString& value : values)
            if (!value.isEmpty())
                items.append(p_newListItem(role, value));
    };
    add(lists.authors, kRoleAuthor);
    add(lists.publishers, kRolePublisher);
    add(lists.genres, kRoleGenre);
    add(lists.collections, kRoleCollection);
    // The seeds from open are labels, while the library gives types, so each type is compared by
    // its label, letter case aside. What is stored is the type itself. The list is read once,
    // before the loop, and does not see types added in it.
    const QStringList listed = listOfBookTypes();
    const AppLocalizedLists* localized = localizedLists();
    for (const QString& type : lists.bookTypes) {
        const QString label = localized ? localized->bookLabelForType(type) : type;
        if (!type.isEmpty() && !listed.contains(label, Qt::CaseInsensitive))
            items.append(p_newListItem(kRoleBookType, type));
    }
    pp_insertListItems(items);
}

void AppImportDatabase::initListsWithLibraryDB(const AppDatabaseRef& library)
{
    if (!library || !library->isValid())
        return;
    // The library is read while the argument is made, before initLists takes this database's lock,
    // so a slow library does not hold up other users of the session.
    initLists(readLibraryLists(*library));
}

QStringList AppImportDatabase::p_list(const QString& role)
{
    const Lock held = lock();
    QStringList values;
    const auto rows = fetchRows(
        QStringLiteral("SELECT DISTINCT content FROM lists WHERE role = ? ORDER BY ")
            + TextCollation::sqlOrder(QStringLiteral("content")),
        {role});
    for (const auto& row : rows)
        values.append(row.value(0).toString());
    return values;
}

qint64 AppImportDatabase::p_listItemID(const QString& role, const QString& value)
{
    // Callers such as p_addListItem already hold the lock when they get here, so it must be one
    // that the same thread can take again. The answer 0 means no such row, an empty value or no
    // open database.
    const Lock held = lock();
    if (value.isEmpty() || !isValid())
        return 0;
    const auto rows = fetchRows(QStringLiteral("SELECT id FROM lists WHERE content = ? AND role = ? LIMIT 1"),
                                {value, role});
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

DBObjectCoreRef AppImportDatabase::p_newListItem(const QString& role, const QString& value) const
{
    // insert is given nothing but the item, so the item itself has to name its table. Id 0 marks
    // it as not yet stored.
    auto item = std::make_shared<DBObjectCore>(Dictionary::create());
    item->setValueForKey(QString(DBObjectCore::kColumnId), qint64(0));
    item->setValueForKey(ZNTDatabaseLib::ZNTDBEntity::kTableKey, QString(kListsTable));
    item->setValueForKey(QStringLiteral("role"), role);
    item->setValueForKey(QStringLiteral("content"), value);
    return item;
}

bool AppImportDatabase::p_addListItem(const QString& role, const QString& value)
{
    const Lock held = lock();
    // The order counts: empty values and known ones are refused before anything is written. False
    // therefore means either that nothing was added because the value was there or that the insert
    // failed. The key is remembered after the insert, so a failed value can be tried again.
    if (value.isEmpty() || pp_isListed(role, value) || !insert(p_newListItem(role, value)))
        return false;
    mListed.insert(pp_listedKey(role, value));
    return true;
}

// ---- Items

bool AppImportDatabase::updateResource(const DBResourceForImportRef& item)
{
    const Lock held = lock();
    if (!item || !isValid())
        return false;
    if (item->exists()) {
        if (!update(item))
            return false;
    } else {
        if (!insert(item))
            return false;
        // The row id must be taken before the lists are filled below: adding an author or a genre
        // may insert a row of its own, and lastInsertRowID would then name that row.
        item->setId(lastInsertRowID());
    }
    // Reached only once the item is stored, so an item that could not be written leaves no entries
    // in the lists.
    addBookType(item->type());
    addCategory(item->genre());
    addPublisher(item->publisher());
    addCollection(item->ownerCollection());
    for (const QString& author : item->authors())
        addAuthor(author);
    // Must follow setId, as a new item has no id to give before. A review that already names a
    // resource is left alone; one with 0 gets this item's id, so for an item stored as row 7 its
    // resource_id goes from 0 to 7.
    for (const DBReviewsRef& review : item->reviews()) {
        if (!review || review->valueForKey(QString(kResourceID)).toLongLong() != 0)
            continue;
        review->setValueForKey(QString(kResourceID), item->id());
        if (review->exists()) {
            update(review);
        } else if (insert(review)) {
            review->setId(lastInsertRowID());
        }
    }
    return true;
}

DBResourceForImport::CoverSource AppImportDatabase::coverSource()
{
    const std::shared_ptr<ZNTDatabaseLib::ZNTDB> self = weak_from_this().lock();
    if (!self)
        return nullptr;                              // not shared: the items keep their bytes
    // The function is kept by the items and may outlive the session. A weak reference keeps items
    // from holding the database open, and a call after its end gives empty bytes.
    const std::weak_ptr<AppImportDatabase> held = std::static_pointer_cast<AppImportDatabase>(self);
    return [held](qint64 id) {
        const auto database = held.lock();
        if (!database)
            return QByteArray();
        // Taken anew on each call, because a cover may be asked for long after the method that
        // handed out the function has released its own lock.
        const Lock locked = database->lock();
        if (!database->isValid())
            return QByteArray();
        const auto rows = database->fetchRows(QStringLiteral("SELECT picture FROM resource WHERE id = ?"), {id});
        return rows.isEmpty() ? QByteArray() : rows.first().value(0).toByteArray();
    };
}

std::pair<QString, QVariantList> AppImportDatabase::p_searchForKey(const QString& key, const QString& columns) const
{
    // The two forms differ in order: without a key all rows come by title, with one the matches
    // come by id. columns goes into the SQL as it stands, so it may hold column names from the
    // code but no user input.
    if (key.isEmpty())
        return {QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM resource ORDER BY ")
                    + TextCollation::sqlOrder(QStringLiteral("title")),
                {}};
    const AppLocalizedLists* lists = localizedLists();
    // The type column holds types, while the user types the label seen on screen, so the key is
    // translated for that column. The other columns are compared with the key as typed, which is
    // why there are two patterns for ten comparisons.
    const QString typeKey = lists ? lists->bookTypeForLabel(key) : key;
    // ?1 the key, ?2 the type the key names (or the key itself).
    static const QString kWhere = QStringLiteral(
        " FROM resource WHERE title LIKE ?1 ESCAPE '\\' OR genre LIKE ?1 ESCAPE '\\'"
        " OR publisher LIKE ?1 ESCAPE '\\' OR authors LIKE ?1 ESCAPE '\\' OR language LIKE ?1 ESCAPE '\\'"
        " OR keywords LIKE ?1 ESCAPE '\\' OR notes LIKE ?1 ESCAPE '\\' OR identifiers LIKE ?1 ESCAPE '\\'"
        " OR type LIKE ?2 ESCAPE '\\' OR description LIKE ?1 ESCAPE '\\' ORDER BY id");
    return {QStringLiteral("SELECT ") + columns + kWhere, {likePattern(key), likePattern(typeKey)}};
}

ZNTDatabaseLib::ZNTDBStorableList AppImportDatabase::p_resourcesForKey(const QString& key)
{
    // Takes no lock itself; resourcesForKey holds it around the call.
    const auto [sql, values] = p_searchForKey(key, QStringLiteral("*"));
    return fetch(sql, values);
}

QList<qint64> AppImportDatabase::idsForKey(const QString& key)
{
    const Lock held = lock();
    QList<qint64> ids;
    if (!isValid())
        return ids;
    // Shares its SQL with p_resourcesForKey, so the ids come in the same order as the full rows
    // would. Reading ids alone leaves out the covers; resourcesWithIds can then fetch the items
    // wanted.
    const auto [sql, values] = p_searchForKey(key, QStringLiteral("id"));
    const auto rows = fetchRows(sql, values);
    ids.reserve(rows.size());
    for (const auto& row : rows)
        ids.append(row.value(0).toLongLong());
    return ids;
}

DBResourceForImport::ReviewList AppImportDatabase::pp_reviewsOf(qint64 resourceID)
{
    DBResourceForImport::ReviewList reviews;
    const auto rows = fetch(QStringLiteral("SELECT * FROM reviews WHERE resource_id = ? ORDER BY id"), {resourceID});
    for (const auto& row : rows)
        reviews.append(std::make_shared<DBReviews>(row->data()));
    return reviews;
}

QList<DBResourceForImportRef> AppImportDatabase::resourcesForKey(const QString& key)
{
    // Held to the end, so that no other thread can remove or change reviews between reading the
    // items and reading what belongs to them.
    const Lock held = lock();
    QList<DBResourceForImportRef> items;
    const auto rows = p_resourcesForKey(key);
    // The rows of a filter hold their covers as the staged ones do: here.
    const DBResourceForImport::CoverSource covers = coverSource();
    for (const auto& row : rows) {
        auto item = std::make_shared<DBResourceForImport>(row->data());
        item->setOwner(row->owner());
        item->letCoverStayIn(covers);
        items.append(item);
    }
    // One query per item, unlike resourcesWithIds, which reads the reviews of a whole chunk at
    // once.
    for (const DBResourceForImportRef& item : items)
        item->setReviews(pp_reviewsOf(item->id()));
    return items;
}

QList<DBResourceForImportRef> AppImportDatabase::resourcesWithIds(const QList<qint64>& ids)
{
    // With 450 ids the loop reads 200, 200 and 50. The lock is taken per chunk, which lets other
    // threads in between, so a row may be removed before its chunk is read.
    constexpr qsizetype kChunk = 200;
    QList<DBResourceForImportRef> items;
    items.reserve(ids.size());
    const DBResourceForImport::CoverSource covers = coverSource();
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const qsizetype count = qMin(kChunk, ids.size() - from);
        QVariantList values;
        values.reserve(count);
        for (qsizetype k = 0; k < count; ++k)
            values.append(ids.at(from + k));
        // The loop condition makes count at least 1, so the repeat number is never negative: three
        // ids give "?,?,?".
        const QString marks = QStringLiteral("?") + QStringLiteral(",?").repeated(count - 1);
        // IN promises no order, so the rows are gathered by id and put in the order asked for
        // below. The hash also leads each review to its item.
        QHash<qint64, DBResourceForImportRef> read;
        {
            const Lock held = lock();
            // If the database is closed between two chunks, the items read so far are returned.
            if (!isValid() || mColumnsButPicture.isEmpty())
                return items;
            const auto rows = fetch(QStringLiteral("SELECT ") + mColumnsButPicture
                                        + QStringLiteral(" FROM resource WHERE id IN (") + marks + QLatin1Char(')'),
                                    values);
            for (const auto& row : rows) {
                auto item = std::make_shared<DBResourceForImport>(row->data());
                item->setOwner(row->owner());
                // The rows were selected without the picture column, so each item needs the
                // function to get its cover at all.
                item->readCoverFrom(covers);
                read.insert(item->id(), item);
            }
            const auto reviews = fetch(QStringLiteral("SELECT * FROM reviews WHERE resource_id IN (") + marks
                                           + QStringLiteral(") ORDER BY id"),
                                       values);
            for (const auto& row : reviews) {
                if (const DBResourceForImportRef& item = read.value(row->data().value(QString(kResourceID)).toLongLong()))
                    item->reviews().append(std::make_shared<DBReviews>(row->data()));
            }
        }
        for (qsizetype k = 0; k < count; ++k) {
            // An id without a row is skipped, so the result can be shorter than ids and positions
            // in the two need not agree. An id given twice within a chunk yields the same object
            // twice.
            if (const DBResourceForImportRef item = read.value(ids.at(from + k)))
                items.append(item);
        }
    }
    return items;
}

bool AppImportDatabase::removeAllResources()
{
    const Lock held = lock();
    if (!isValid())
        return false;
    // Reviews and items go together or not at all. The early returns leave the frame unreleased,
    // which undoes the deletes made in it.
    ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*connection());
    if (!connection()->execute(QStringLiteral("DELETE FROM reviews")))
        return false;                                // the frame rolls back
    if (!connection()->execute(QStringLiteral("DELETE FROM resource")))
        return false;
    // SQLite's count is that of the latest delete, so the resource table has to come last; with
    // the reviews second, their number would be taken for that of the items. Without any item the
    // answer is false and the reviews deleted above come back.
    const qint64 removed = connection()->changes();
    if (removed == 0) {
        frame.rollback();
        return false;
    }
    return frame.release();
}

qsizetype AppImportDatabase::removeResourcesWithIds(const QList<qint64>& ids)
{
    const Lock held = lock();
    if (!isValid() || ids.isEmpty())
        return 0;
    ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*connection());
    // kChunk ids to a statement (the last chunk repeats its last id).
    constexpr qsizetype kChunk = 200;
    // The number of marks is fixed, so one prepared statement serves all chunks, whatever their
    // size.
    const QString marks = QStringLiteral(" IN (?") + QStringLiteral(",?").repeated(kChunk - 1) + QLatin1Char(')');
    ZNTDatabaseLib::SQLiteStatement reviews
        = connection()->cachedStatement(QStringLiteral("DELETE FROM reviews WHERE resource_id") + marks);
    ZNTDatabaseLib::SQLiteStatement rows = connection()->cachedStatement(QStringLiteral("DELETE FROM resource WHERE id") + marks);
    QVariantList values(kChunk);
    qsizetype removed = 0;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        // With 250 ids the second pass puts the last 50 in front and fills the other 150 places
        // with the last id. Repeats in an IN list do no harm, a row is deleted once.
        for (qsizetype k = 0; k < kChunk; ++k)
            values[k] = ids.at(qMin(from + k, ids.size() - 1));
        if (!reviews.execute(values) || !rows.execute(values)) {
            frame.rollback();
            return 0;
        }
        // Must follow the delete from resource directly: it counts the rows really deleted, so ids
        // that are unknown or repeated do not add to the sum.
        removed += connection()->changes();
    }
    if (removed == 0) {
        frame.rollback();
        return 0;
    }
    // A frame that cannot be released has removed nothing for good, hence 0 and not the sum.
    return frame.release() ? removed : 0;
}

// A review left behind would attach itself to the next item given the
// removed item's id.
qsizetype AppImportDatabase::removeResources(const QList<DBResourceForImportRef>& items)
{
    const Lock held = lock();
    if (!isValid())
        return 0;
    ZNTDatabaseLib::ZNTDBStorableList stored;
    QList<qint64> ids;
    for (const DBResourceForImportRef& item : items) {
        // Items never stored have no row and are passed over. ids and stored are filled together,
        // so the reviews deleted are those of exactly the items handed to remove.
        if (item && item->exists()) {
            stored.append(item);
            ids.append(item->id());
        }
    }
    if (stored.isEmpty())
        return 0;
    ZNTDatabaseLib::SQLiteConnection::Savepoint frame(*connection());
    // The reviews of many items go kChunk ids to a statement (the last
    // chunk repeats its last id), the items in one frame.
    constexpr qsizetype kChunk = 200;
    QString sql = QStringLiteral("DELETE FROM reviews WHERE resource_id IN (?");
    sql += QStringLiteral(",?").repeated(kChunk - 1) + QLatin1Char(')');
    ZNTDatabaseLib::SQLiteStatement statement = connection()->cachedStatement(sql);
    QVariantList values(kChunk);
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        for (qsizetype k = 0; k < kChunk; ++k)
            values[k] = ids.at(qMin(from + k, ids.size() - 1));
        if (!statement.execute(values)) {
            frame.rollback();
            return 0;
        }
    }
    // remove answers with the items it took out. If there are none, the rollback brings back the
    // reviews deleted above, so no item stays behind without them.
    const qsizetype removed = remove(stored).size();
    if (removed == 0) {
        frame.rollback();
        return 0;
    }
    return frame.release() ? removed : 0;
}
