#include "library/AppLibraryReaders.h"

#include "core/ThreadHandOver.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "library/BookAuthorSortNames.h"
#include "library/ContributorStatements.h"
#include "library/LibraryCollections.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutexLocker>
#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

using namespace ZNTDatabaseLib;

namespace {

// One row per book: the resource columns, then what other tables add. The
// sub-selects use the link tables' resourceID indexes and the history's objID
// index, so the whole library reads in one pass; a part not asked for reads
// as NULL and costs nothing.
QString fieldsSelect(AppLibraryReaders::Parts parts)
{
    using Part = AppLibraryReaders::Part;
    const auto part = [parts](Part p, const char* sql) {
        return QString::fromLatin1(parts.testFlag(p) ? sql : "NULL");
    };
    return QStringLiteral("SELECT r.id, r.title, r.genre, r.pubblicationDate, r.status, ")
        + part(Part::Authors,
               "(SELECT group_concat(name, ';') FROM (SELECT c.name AS name FROM resource_contributor_link l"
               " JOIN contributor c ON c.id = l.contributorID WHERE l.resourceID = r.id AND l.role = 'aut'"
               " ORDER BY l.contributorIndexInList, l.id))")
        + QStringLiteral(", ")
        + part(Part::Series,
               "(SELECT co.title FROM resource_collection_link k JOIN collection co ON co.id = k.collectionID"
               " WHERE k.resourceID = r.id ORDER BY k.id LIMIT 1)")
        + QStringLiteral(", ")
        + part(Part::Series,
               "(SELECT k.resourceIndexInCollection FROM resource_collection_link k"
               " WHERE k.resourceID = r.id AND k.collectionID > 0 ORDER BY k.id LIMIT 1)")
        + QStringLiteral(", ")
        + part(Part::Added, "(SELECT h.creationDate FROM dbobject_history h WHERE h.objID = 'resource|' || r.id LIMIT 1)")
        + QStringLiteral(", ")
        + part(Part::Formats, "(SELECT f.format FROM resourceFormat f WHERE f.resourceID = r.id ORDER BY f.id LIMIT 1)")
        + QStringLiteral(", ")
        + part(Part::Formats, "(SELECT count(*) FROM resourceFormat f WHERE f.resourceID = r.id)")
        + QStringLiteral(" FROM resource r");
}

} // namespace

bool ContributorEntries::Block::append(qint64 id, QByteArrayView name, qint64 pictureID)
{
    if (qsizetype(names.size()) + name.size() > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    if (pictureID != 0)
        pictures.emplace_back(quint32(ids.size()), pictureID);
    names.append(name);
    nameEnds.push_back(quint32(names.size()));
    ids.push_back(id);
    return true;
}

QByteArrayView ContributorEntries::Block::nameAt(qsizetype i) const
{
    const quint32 start = i == 0 ? 0 : nameEnds[size_t(i) - 1];
    return QByteArrayView(names.constData() + start, nameEnds[size_t(i)] - start);
}

qint64 ContributorEntries::Block::pictureAt(qsizetype i) const
{
    const auto found = std::lower_bound(pictures.cbegin(), pictures.cend(), quint32(i),
                                        [](const std::pair<quint32, qint64>& p, quint32 at) { return p.first < at; });
    return found != pictures.cend() && found->first == quint32(i) ? found->second : 0;
}

ContributorListEntry ContributorEntries::at(qsizetype i) const
{
    return {mBlock->ids[size_t(i)], QString::fromUtf8(mBlock->nameAt(i)), mBlock->pictureAt(i)};
}

AppLibraryReaders::AppLibraryReaders(const FolderItem& libraryFolder, int threads)
    : mFolder(libraryFolder)
{
    mPool.setMaxThreadCount(std::max(1, threads));
    mPool.setExpiryTimeout(-1);                      // threads stay: their connections stay warm
}

AppLibraryReaders::~AppLibraryReaders()
{
    mHeldReads.clear();
    mPool.clear();
    // Until the reads end, every statement they start is stopped.
    const auto interruptLent = [this] {
        QMutexLocker lock(&mMutex);
        for (const ZNTDatabaseLib::SQLiteConnectionRef& connection : std::as_const(mLent))
            connection->interrupt();
    };
    interruptLent();
    while (!mPool.waitForDone(20))
        interruptLent();
    QMutexLocker lock(&mMutex);
    mIdle.clear();
}

void AppLibraryReaders::start(std::function<void(AppDatabase* db)> read, int priority)
{
    if (mHeld) {
        mHeldReads.emplace_back(std::move(read), priority);
        return;
    }
    mPool.start(ThreadHandOver::task([this, read = std::move(read)] {
        std::shared_ptr<AppDatabase> db = pp_take();
        if (db)
            pp_noteVersion(*db);
        read(db.get());
        if (db)
            pp_give(std::move(db));
    }), priority);
}

void AppLibraryReaders::hold()
{
    mHeld = true;
}

void AppLibraryReaders::resume()
{
    if (!std::exchange(mHeld, false))
        return;
    for (auto& [read, priority] : std::exchange(mHeldReads, {}))
        start(std::move(read), priority);
}

std::shared_ptr<AppDatabase> AppLibraryReaders::pp_take()
{
    std::shared_ptr<AppDatabase> db;
    {
        QMutexLocker lock(&mMutex);
        if (!mIdle.isEmpty())
            db = mIdle.takeLast();
    }
    if (!db)
        db = openReader(mFolder);
    if (db) {
        QMutexLocker lock(&mMutex);
        mLent.append(db->connection().sqlite());
    }
    return db;
}

std::shared_ptr<AppDatabase> AppLibraryReaders::openReader(const FolderItem& folder)
{
    const FolderItem file = folder.child(QString(AppDatabase::kDatabaseFileName));
    if (!file.exists())
        return nullptr;                              // never create a library from here
    const auto connector = AppDatabase::libraryConnector(folder);
    // A lock held for a moment (another connection closing, a checkpoint)
    // is waited for on the worker rather than failed.
    if (connector)
        connector->setTimeout(kReaderBusyTimeoutSeconds);
    auto db = std::make_shared<AppDatabase>();
    if (!connector || !db->connect(connector) || !db->connection().sqlite())
        return nullptr;
    // Reads only: SQLite refuses every write on this connection.
    db->connection().sqlite()->execute(QStringLiteral("PRAGMA query_only = ON"));
    // Small reads by id (a cover, a screenful of rows): a mapping of the file
    // would gain nothing and would keep every cover page ever read resident
    // while the shelf scrolls the library, once per connection.
    db->connection().sqlite()->execute(QStringLiteral("PRAGMA mmap_size = 0"));
    return db;
}

void AppLibraryReaders::pp_give(std::shared_ptr<AppDatabase> db)
{
    QMutexLocker lock(&mMutex);
    mLent.removeOne(db->connection().sqlite());
    mIdle.append(std::move(db));
}

QHash<qint64, BookListFields> AppLibraryReaders::listFields(AppDatabase& db, const QList<qint64>& ids, Parts parts)
{
    using Part = AppLibraryReaders::Part;
    const QString select = fieldsSelect(parts);
    QHash<qint64, BookListFields> fields;
    const auto read = [&db, &fields](const QString& sql, const QVariantList& values) {
        const ZNTDBRowList rows = db.connection().fetchRows(sql, values);
        fields.reserve(fields.size() + rows.size());
        for (const ZNTDBRow& row : rows) {
            BookListFields f;
            f.id = row.integer(0);
            f.title = row.text(1);
            f.genre = row.text(2);
            f.published = row.text(3);
            f.status = row.integer(4);
            f.authors = row.text(5);
            f.series = row.text(6);
            f.seriesIndex = row.value(7).isValid() ? row.value(7).toDouble() : -1;
            f.added = row.text(8).left(10);          // the day of "YYYY-MM-DD hh:mm:ss"
            f.mainFormat = row.text(9);
            f.formatCount = row.integer(10);
            fields.insert(f.id, std::move(f));
        }
    };
    if (ids.isEmpty()) {
        // The whole library: the authors from one plain pass over the link
        // table rather than one sub-select per book.
        read(parts.testFlag(Part::Authors) ? fieldsSelect(parts & ~Parts(Part::Authors)) : select, {});
        if (parts.testFlag(Part::Authors)) {
            const LibraryAuthors authors = libraryAuthors(db);
            for (const LibraryAuthors::Link& link : authors.links) {
                const auto found = fields.find(link.book);
                if (found == fields.end())
                    continue;
                QString& names = found->authors;
                if (!names.isEmpty())
                    names += QLatin1Char(';');
                names += authors.names.value(link.contributor);
            }
        }
        return fields;
    }
    for (qsizetype at = 0; at < ids.size(); at += kIDsPerStatement) {
        const QList<qint64> chunk = ids.mid(at, kIDsPerStatement);
        QString marks;
        QVariantList values;
        values.reserve(chunk.size());
        for (const qint64 id : chunk) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            values.append(id);
        }
        read(select + QStringLiteral(" WHERE r.id IN (") + marks + QLatin1Char(')'), values);
    }
    return fields;
}

LibraryAuthors AppLibraryReaders::libraryAuthors(AppDatabase& db)
{
    LibraryAuthors authors;
    const SQLiteConnectionRef connection = db.connection().sqlite();
    if (!connection)
        return authors;
    const std::optional<LargeArray<BookAuthorSortNames::Link>> links = BookAuthorSortNames::readLinks(*connection);
    if (!links)
        return authors;

    const SQLiteRecordSetRef names = connection->select(QStringLiteral("SELECT id, name FROM contributor"));
    if (!names)
        return authors;
    for (; !names->atEnd(); names->moveNext())
        authors.names.insert(names->raw(0).integer, QString::fromUtf8(names->raw(1).bytes));
    if (names->errorCode() != 0)
        return {};
    authors.links.reserve(links->size());
    for (const BookAuthorSortNames::Link& link : *links)
        authors.links.push_back({link.book, link.contributor});
    return authors;
}

namespace {

// Texts as read, one UTF-8 block with where each ends: what a list is
// sorted by, while it is put in order.
struct TextBlock {
    QByteArray bytes;
    std::vector<quint32> ends;

    size_t size() const { return ends.size(); }
    // What tells these texts from any others (their SHA-256), in place of
    // the texts themselves: 300,000 sort names held 7 MB.
    QByteArray digest() const
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(bytes);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(ends.data()), qsizetype(ends.size() * sizeof(quint32))));
        return hash.result();
    }
    QByteArrayView at(size_t i) const
    {
        const quint32 start = i == 0 ? 0 : ends[i - 1];
        return QByteArrayView(bytes.constData() + start, ends[i] - start);
    }
};

// The indexes of sortNames in the order shown: by their collation ranks
// (each text's key made once, on several threads), texts that compare
// equal by their bytes, then in the order read.
std::vector<quint32> shownOrder(const TextBlock& sortNames)
{
    const size_t count = sortNames.size();
    const std::vector<quint32> rank = TextCollation::ranksOfUtf8(sortNames.bytes, sortNames.ends);
    // A counting sort by rank: stable, and linear in the names.
    std::vector<quint32> first(count + 1, 0);
    for (const quint32 r : rank)
        ++first[size_t(r) + 1];
    for (size_t r = 1; r < first.size(); ++r)
        first[r] += first[r - 1];
    std::vector<quint32> order(count);
    for (size_t at = 0; at < rank.size(); ++at)
        order[first[rank[at]]++] = quint32(at);
    // Equal for the collation (rare: texts that differ only in what it
    // ignores): the order of their bytes, whatever order the rows came in.
    for (size_t run = 0; run < count;) {
        size_t runEnd = run + 1;
        while (runEnd < count && rank[order[runEnd]] == rank[order[run]])
            ++runEnd;
        if (runEnd - run > 1)
            std::stable_sort(order.begin() + qsizetype(run), order.begin() + qsizetype(runEnd),
                             [&](quint32 a, quint32 b) { return sortNames.at(a) < sortNames.at(b); });
        run = runEnd;
    }
    return order;
}

// The last whole list (no filter) of each role and library file, as shown,
// and the reader connections that know it is still the library's: a
// connection's data_version is unchanged as long as no other connection committed to
// the file, so a list organised again on it (by far the most frequent
// case) is neither read nor sorted anew. Only connections that never write
// (query_only) are trusted: their own commits would not show.
struct KeptList {
    quint64 madeAt = 0;                              // the tick taken before its rows were read
    QByteArray sortDigest;                           // of the sort names as read, for a reader that reads anew
    std::vector<quint32> order;                      // shownOrder() of those sort names
    ContributorEntries shown;
    struct Seen {
        std::weak_ptr<SQLiteConnection> connection;
        qint64 dataVersion = 0;
    };
    std::vector<Seen> seen;                          // the newest last
};

constexpr size_t kConnectionsKept = 8;

QMutex gKeptGuard;
QHash<QString, std::shared_ptr<KeptList>> gKept;     // by role; guarded by gKeptGuard

// Since when each read-only connection has seen no other connection commit:
// its data_version and the tick taken just after that version was first
// read. A list kept from a read that began after that tick is the library
// as it stands for this connection too, as long as its version is still
// the same (no commit anywhere in between). Ticks and records are guarded
// by gKeptGuard.
struct Steady {
    std::weak_ptr<SQLiteConnection> connection;
    qint64 dataVersion = 0;
    quint64 since = 0;
};
quint64 gTicks = 0;
std::vector<Steady> gSteady;

// Notes the version connection now has; answers since when it has had it.
quint64 steadySince(const SQLiteConnectionRef& connection, qint64 dataVersion)
{
    for (Steady& steady : gSteady) {
        if (steady.connection.lock() != connection)
            continue;
        if (steady.dataVersion != dataVersion)
            steady = {connection, dataVersion, ++gTicks};
        return steady.since;
    }
    std::erase_if(gSteady, [](const Steady& s) { return s.connection.expired(); });
    gSteady.push_back({connection, dataVersion, ++gTicks});
    return gSteady.back().since;
}

// The connection's data_version, or none when the connection may write.
std::optional<qint64> readOnlyDataVersion(SQLiteConnection& connection)
{
    return connection.isQueryOnly() ? connection.dataVersion() : std::nullopt;
}

} // namespace

QList<CollectionListEntry> AppLibraryReaders::collectionEntries(AppDatabase& db, const QString& filter)
{
    QList<CollectionListEntry> entries;
    const SQLiteConnectionRef connection = db.connection().sqlite();
    if (!connection)
        return entries;
    const SQLiteRecordSetRef found = connection->select(
        LibraryCollections::listStatement(QStringLiteral("id,title,sort,uid,pictureID"), filter),
        LibraryCollections::listValues(filter));
    for (; found && !found->atEnd(); found->moveNext()) {
        SQLiteRecordSet::Raw row[5];
        if (!found->rawRow(row, 5) || row[0].integer == 0)
            continue;
        CollectionListEntry entry;
        entry.id = row[0].integer;
        entry.title = QString::fromUtf8(row[1].bytes);
        if (row[2].bytes != row[1].bytes)
            entry.sort = QString::fromUtf8(row[2].bytes);
        entry.uid = QString::fromUtf8(row[3].bytes);
        entry.pictureID = row[4].integer;
        entries.append(std::move(entry));
    }
    if (!found || found->errorCode() != 0)
        return {};
    return entries;
}

ContributorEntries AppLibraryReaders::contributorEntries(AppDatabase& db, const QString& role, const QString& filter)
{
    const SQLiteConnectionRef connection = db.connection().sqlite();
    if (!connection)
        return {};
    const QString keptKey = connection->fileName() + u'|' + role + u'|' + TextCollation::locale().name();
    // The version before the rows: a commit in between reads anew next time.
    // Only a whole list on a connection that never writes is kept.
    const std::optional<qint64> readVersion = filter.isEmpty() ? readOnlyDataVersion(*connection) : std::nullopt;
    const bool keeps = readVersion.has_value();
    const qint64 version = readVersion.value_or(0);
    std::shared_ptr<KeptList> kept;
    quint64 madeAt = 0;
    if (keeps) {
        const QMutexLocker lock(&gKeptGuard);
        const quint64 since = steadySince(connection, version);
        kept = gKept.value(keptKey);
        if (kept) {
            for (const KeptList::Seen& seen : kept->seen)
                if (seen.dataVersion == version && seen.connection.lock() == connection)
                    return kept->shown;
            // Read on another connection while nothing changed for this one.
            if (since < kept->madeAt)
                return kept->shown;
        }
        madeAt = ++gTicks;
    }
    // Hundreds of thousands of authors: read as they are stored, by bytes
    // into blocks, then put in the order shown here.
    const SQLiteRecordSetRef found = connection->select(
        ContributorStatements::eachLinkedInRole(QStringLiteral("c.id,c.name,c.pictureID,")
                                                    + ContributorStatements::sortName(),
                                                !filter.isEmpty(), ContributorStatements::Order::None),
        ContributorStatements::byRoleValues(role, filter));
    ContributorEntries::Block read;
    TextBlock sortNames;
    for (; found && !found->atEnd(); found->moveNext()) {
        SQLiteRecordSet::Raw values[4];
        if (!found->rawRow(values, 4) || values[0].integer == 0 || values[1].bytes.isEmpty())
            continue;
        if (qsizetype(sortNames.bytes.size()) + values[3].bytes.size() > qsizetype(std::numeric_limits<quint32>::max())
            || !read.append(values[0].integer, values[1].bytes, values[2].integer))
            return {};
        sortNames.bytes.append(values[3].bytes);
        sortNames.ends.push_back(quint32(sortNames.bytes.size()));
    }
    if (!found || found->errorCode() != 0)
        return {};
    // The same names as the kept list's (organised again after a change
    // elsewhere, a picture say): its order holds.
    QByteArray sortDigest = sortNames.digest();
    std::vector<quint32> order = kept && kept->sortDigest == sortDigest ? kept->order : shownOrder(sortNames);
    sortNames = {};
    auto shownBlock = std::make_shared<ContributorEntries::Block>();
    shownBlock->names.reserve(read.names.size());
    shownBlock->nameEnds.reserve(order.size());
    shownBlock->ids.reserve(order.size());
    for (const quint32 at : order)
        shownBlock->append(read.ids[at], read.nameAt(at), read.pictureAt(at));
    read = {};
    ContributorEntries shown(std::move(shownBlock));
    if (keeps) {
        auto made = std::make_shared<KeptList>();
        made->madeAt = madeAt;
        made->sortDigest = std::move(sortDigest);
        made->order = std::move(order);
        made->shown = shown;
        const QMutexLocker lock(&gKeptGuard);
        const std::shared_ptr<KeptList> now = gKept.value(keptKey);
        // Entries equal to the kept ones: this connection joins those that know them.
        if (now && now->sortDigest == made->sortDigest && *now->shown.block() == *shown.block())
            made = now;
        auto& seen = made->seen;
        seen.erase(std::remove_if(seen.begin(), seen.end(),
                                  [&](const KeptList::Seen& s) {
                                      const auto held = s.connection.lock();
                                      return !held || held == connection;
                                  }),
                   seen.end());
        if (seen.size() >= kConnectionsKept)
            seen.erase(seen.begin());
        seen.push_back({connection, version});
        gKept.insert(keptKey, made);
        return made->shown;
    }
    return shown;
}

void AppLibraryReaders::pp_noteVersion(AppDatabase& db)
{
    // Every pool connection is query-only: its version changes only by
    // other connections' commits.
    const SQLiteConnectionRef connection = db.connection().sqlite();
    const std::optional<qint64> version = connection ? connection->dataVersion() : std::nullopt;
    if (!version)
        return;
    const QMutexLocker lock(&gKeptGuard);
    steadySince(connection, *version);
}

QImage AppLibraryReaders::shelfImage(AppDatabase& db, qint64 bookID, qint64 pictureID, qint64 status,
                                     const QString& title)
{
    if (pictureID <= 0) {
        // No stored cover: the generated one needs the full book (authors, format).
        const AppBookRef full = db.bookByID(bookID);
        if (full) {
            full->setStatus(status);
            return full->image();
        }
    }
    // The stored cover with the ribbon drawn as every book draws it.
    const QImage stored = db.imageByID(pictureID);
    if (!stored.isNull())
        return AppBook::withStatusRibbon(stored, status);
    auto record = std::make_shared<DBResource>(Dictionary::create());
    record->setId(bookID);
    record->setTitle(title);
    record->setPictureID(pictureID);
    record->setStatus(status);
    record->setOwner(db.shared_from_this());
    AppBook book(record, true);
    book.setStatus(status);
    return book.image();
}
