// AppDatabase: full books and the collections of books read for many ids at
// once. A book read alone costs a statement per table it hangs on; here each
// table is read once per few hundred books, through statements the
// connection keeps prepared.
#include "library/AppDatabase.h"
#include "library/GrownPageCache.h"
#include "library/LibraryCollections.h"
#include "library/LibraryRows.h"

#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBCollection.h"
#include "database/records/DBLocation.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/RecordValues.h"

#include <QSet>

using namespace ZNTDatabaseLib;

namespace {

// The lengths of the IN lists: a slice is padded with NULLs (which match
// nothing) to the next of these, so that a few statement texts serve every
// read and stay in the connection's cache.
constexpr qsizetype kInLengths[] = {1, 8, 64, AppDatabase::kBooksPerRead};

// Returns the smallest listed length that holds count: 8 stays 8, 9 becomes 64. A count above the
// last length comes back unchanged, but the slices of pp_selectWhereIn hold at most kBooksPerRead
// values.
qsizetype inLength(qsizetype count)
{
    for (const qsizetype length : kInLengths) {
        if (count <= length)
            return length;
    }
    return count;
}

QString placeholders(qsizetype count)
{
    QString marks;
    marks.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        marks += i == 0 ? QLatin1String("?") : QLatin1String(",?");
    return marks;
}

qint64 idOf(const ZNTDBStorableRef& row)
{
    return row ? RecordValues::integer(row->data().value(QStringLiteral("id"))) : 0;
}

// The ids above 0, each once, in their order.
QVariantList distinctIDs(const QList<qint64>& ids)
{
    QVariantList values;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        // The set tells whether an id was seen and the list keeps the order: {5, 0, 5, 3} becomes
        // {5, 3}. An id that stands here once falls into one slice, so all rows of a book arrive
        // in the same read.
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            values.append(id);
        }
    }
    return values;
}

// The form in which dbobject_history names a book in objID: book 42 ends in "|42". The query and
// the lookup of its rows both build the key here, so they stay in step.
QString historyKey(qint64 bookID)
{
    return QString(DBResource::kTable) + QLatin1Char('|') + QString::number(bookID);
}

} // namespace

// Runs one statement per slice and hands the open rows to read, which must take what it needs
// before it returns, as they are closed right after. An ORDER BY in tail sorts within one slice;
// the slices follow the order of values. Success leaves the status alone, so a caller that wants a
// fresh one sets Fine first. Empty values run no statement.
void AppDatabase::pp_selectWhereIn(const QString& head, const QVariantList& values, const QString& tail,
                                   const std::function<void(const SQLiteRecordSetRef& rows)>& read)
{
    if (!isValid()) {
        mConnection->setStatus(AppLibraryStatus::NotOpen);
        return;
    }
    for (qsizetype first = 0; first < values.size(); first += kBooksPerRead) {
        QVariantList slice = values.mid(first, kBooksPerRead);
        const qsizetype length = inLength(slice.size());
        // Ten values give length 64, so 54 NULLs are added and the values match the question marks
        // in number.
        while (slice.size() < length)
            slice.append(QVariant());
        SQLiteStatement statement =
            mConnection->sqlite()->cachedStatement(head + QStringLiteral(" IN (") + placeholders(length) + QLatin1Char(')') + tail);
        const SQLiteRecordSetRef rows = statement.isNull() ? nullptr : statement.select(slice);
        if (!rows) {
            // Ends the whole read. What read took from earlier slices stays with the caller, so a
            // result can be partial and only the status tells.
            mConnection->setStatus(AppLibraryStatus::EmptyStatement);
            return;
        }
        read(rows);
        // Stepping through the rows can fail too, so the code is looked at once read is done. The
        // loop then goes on, and a later good slice does not clear the status.
        if (rows->errorCode() != 0)
            mConnection->setStatus(AppLibraryStatus::codeOf(rows->errorCode()));
        rows->close();                               // the cached statement is free for the next slice
    }
}

ZNTDBStorableList AppDatabase::pp_entitiesWhereIn(const QString& head, const QVariantList& values, const QString& tail)
{
    ZNTDBStorableList entities;
    pp_selectWhereIn(head, values, tail, [&](const SQLiteRecordSetRef& rows) { entities.append(mConnection->p_fetchEntities(rows)); });
    return entities;
}

// Reads the links first and the linked rows second, then pairs them in memory, so a row linked to
// several books in one slice is fetched once and shared by their pairs. Pairs of one book follow
// the link id. linkTable and linkedColumn enter the statement as plain text and have to be fixed
// names.
QList<std::pair<qint64, ZNTDBStorableRef>> AppDatabase::pp_linkedRows(const QString& linkTable,
                                                                      const QString& linkedColumn,
                                                                      const QString& table, const QVariantList& bookIDs)
{
    QList<std::pair<qint64, qint64>> links;
    pp_selectWhereIn(QStringLiteral("SELECT resourceID,%1 from %2 WHERE resourceID").arg(linkedColumn, linkTable), bookIDs,
                     QStringLiteral(" ORDER BY resourceID,id"), [&](const SQLiteRecordSetRef& rows) {
                         for (; !rows->atEnd(); rows->moveNext())
                             links.append({RecordValues::integer(rows->value(0)), RecordValues::integer(rows->value(1))});
                     });
    QList<qint64> linkedIDs;
    for (const auto& link : links)
        linkedIDs.append(link.second);
    const QHash<qint64, ZNTDBStorableRef> rows = pp_rowsByID(table, linkedIDs);
    // A link to a row that is gone links nothing (as the join of one book has it).
    QList<std::pair<qint64, ZNTDBStorableRef>> linked;
    for (const auto& [book, id] : links) {
        if (const ZNTDBStorableRef row = rows.value(id))
            linked.append({book, row});
    }
    return linked;
}

// Takes ids with repeats and zeros, since distinctIDs thins them. An id without a row has no key,
// which is how callers spot a link that leads nowhere.
QHash<qint64, ZNTDBStorableRef> AppDatabase::pp_rowsByID(const QString& table, const QList<qint64>& ids)
{
    QHash<qint64, ZNTDBStorableRef> rows;
    const QString head = QStringLiteral("SELECT * from ") + SQLiteConnection::identifier(table) + QStringLiteral(" WHERE id");
    for (const ZNTDBStorableRef& row : pp_entitiesWhereIn(head, distinctIDs(ids), QString()))
        rows.insert(idOf(row), row);
    return rows;
}

// Returns the memberships by book and fills collections with the rows they point to, replacing
// what it held. A book is a key only if it has at least one membership, and its list follows the
// link id; pp_fullBooksOfRows depends on both when it takes first() unchecked.
QHash<qint64, QList<AppDatabase::Membership>> AppDatabase::pp_membershipsOf(const QVariantList& bookIDs,
                                                                            QHash<qint64, ZNTDBStorableRef>& collections)
{
    struct Link {
        qint64 book;
        Membership membership;
    };
    QList<Link> links;
    pp_selectWhereIn(QStringLiteral("SELECT resourceID,collectionID,resourceIndexInCollection from "
                                    "resource_collection_link WHERE resourceID"),
                     bookIDs, QStringLiteral(" ORDER BY resourceID,id"), [&](const SQLiteRecordSetRef& rows) {
                         for (; !rows->atEnd(); rows->moveNext()) {
                             const Membership membership{RecordValues::integer(rows->value(1)),
                                                         RecordValues::real(rows->value(2))};
                             links.append(Link{RecordValues::integer(rows->value(0)), membership});
                         }
                     });
    QList<qint64> collectionIDs;
    for (const Link& link : links)
        collectionIDs.append(link.membership.collectionID);
    collections = pp_rowsByID(QString(DBCollection::kTable), collectionIDs);
    // A link to a collection that is gone is no membership (as the join of one book has it).
    QHash<qint64, QList<Membership>> memberships;
    for (const Link& link : links) {
        if (collections.contains(link.membership.collectionID))
            memberships[link.book].append(link.membership);
    }
    return memberships;
}

// Reads all formats of the given books, then their locations, and only then calls each. Everything
// read is held until the end, so passing at most kBooksPerRead ids, as both callers do, bounds the
// memory.
void AppDatabase::pp_formatsOfBooks(const QVariantList& bookIDs,
                                    const std::function<void(qint64 book, const DBResourceFormatRef& format)>& each)
{
    const ZNTDBStorableList formats = pp_entitiesWhereIn(QStringLiteral("SELECT * from resourceFormat WHERE resourceID"),
                                                         bookIDs, QStringLiteral(" ORDER BY resourceID,id"));
    QList<qint64> locationIDs;
    for (const ZNTDBStorableRef& row : formats)
        locationIDs.append(DBResourceFormat(row->data()).locationID());
    const QHash<qint64, ZNTDBStorableRef> locations = pp_rowsByID(QString(DBLocation::kTable), locationIDs);
    for (const ZNTDBStorableRef& row : formats) {
        const ZNTDBStorableRef stored = locations.value(DBResourceFormat(row->data()).locationID());
        // A format whose location is not found is still reported, with a null location. Each
        // format with a location gets a DBLocation of its own, even where two formats name the
        // same row.
        DBLocationRef location;
        if (stored) {
            location = std::make_shared<DBLocation>(stored->data());
            location->setOwner(pp_ownerRef());
        }
        each(RecordValues::integer(row->data().value(QStringLiteral("resourceID"))), LibraryRows(*this).formatOf(row, location));
    }
}

// Books without formats have no key in the result. The check for a closed connection has to stay
// ahead of the cache, which dereferences sqlite().
QHash<qint64, QList<DBResourceFormatRef>> AppDatabase::formatsOfBooks(const QList<qint64>& bookIDs)
{
    mConnection->setStatus(AppLibraryStatus::Fine);
    QHash<qint64, QList<DBResourceFormatRef>> formats;
    if (!isValid()) {
        mConnection->setStatus(AppLibraryStatus::NotOpen);
        return formats;
    }
    // The flag counts the ids as given, repeats included. The object needs its name: a temporary
    // would be gone before the loop, while this one lives until the return.
    const GrownPageCache cache(*mConnection->sqlite(), bookIDs.size() > kBooksPerRead);
    // A few hundred books at a time: their locations are read with them.
    const QVariantList ids = distinctIDs(bookIDs);
    for (qsizetype first = 0; first < ids.size(); first += kBooksPerRead)
        pp_formatsOfBooks(ids.mid(first, kBooksPerRead),
                          [&](qint64 book, const DBResourceFormatRef& format) { formats[book].append(format); });
    return formats;
}

// Works slice by slice: the data of each table is gathered in parts under the book id, then handed
// out as the books are built. The result has no order and no key for a row that made no book, so
// callers walk their own list to put the books in order.
QHash<qint64, AppBookRef> AppDatabase::pp_fullBooksOfRows(const ZNTDBStorableList& rows)
{
    QHash<qint64, AppBookRef> books;
    for (qsizetype first = 0; first < rows.size(); first += kBooksPerRead) {
        const ZNTDBStorableList slice = rows.mid(first, kBooksPerRead);
        QList<qint64> bookIDs;
        for (const ZNTDBStorableRef& row : slice)
            bookIDs.append(idOf(row));
        const QVariantList ids = distinctIDs(bookIDs);
        QHash<qint64, LibraryRows::FullBookParts> parts;

        QVariantList historyKeys;
        for (const QVariant& id : ids)
            historyKeys.append(historyKey(id.toLongLong()));
        // One book's history is the first row of its key.
        QHash<QString, ZNTDBStorableRef> histories;
        for (const ZNTDBStorableRef& row :
             pp_entitiesWhereIn(QStringLiteral("SELECT * from dbobject_history WHERE objID"), historyKeys,
                                QStringLiteral(" ORDER BY id"))) {
            const QString key = RecordValues::text(row->data().value(QString(DBObjectHistory::kColumnObjectID)));
            // Rows come by ascending id and insert would replace an earlier one, so this test
            // keeps the lowest id of each key.
            if (!histories.contains(key))
                histories.insert(key, row);
        }

        // Each name once per book and role, in list order.
        pp_selectWhereIn(QStringLiteral("SELECT l.resourceID,l.role,c.name from contributor C,resource_contributor_link L "
                                        "WHERE c.id=l.contributorID AND l.resourceID"),
                         ids, QStringLiteral(" ORDER BY l.resourceID,l.contributorIndexInList,l.id"),
                         [&](const SQLiteRecordSetRef& rows) {
                             for (; !rows->atEnd(); rows->moveNext()) {
                                 const QString role = RecordValues::text(rows->value(1));
                                 LibraryRows::FullBookParts& book = parts[RecordValues::integer(rows->value(0))];
                                 // A role other than author or publisher yields null and its name
                                 // is skipped. Names are compared exactly: authors "A", "B", "A"
                                 // of one book become "A", "B".
                                 QStringList* names = role == AppBookContributor::kRoleAuthor      ? &book.authors
                                     : role == AppBookContributor::kRolePublisher ? &book.publishers
                                                                                  : nullptr;
                                 const QString name = RecordValues::text(rows->value(2));
                                 if (names && !names->contains(name))
                                     names->append(name);
                             }
                         });

        pp_formatsOfBooks(ids, [&](qint64 book, const DBResourceFormatRef& format) { parts[book].formats.append(format); });

        QHash<qint64, ZNTDBStorableRef> collections;
        const QHash<qint64, QList<Membership>> memberships = pp_membershipsOf(ids, collections);
        for (auto it = memberships.cbegin(); it != memberships.cend(); ++it) {
            LibraryRows::FullBookParts& book = parts[it.key()];
            // This first hides the slice offset of the outer loop. It is the membership with the
            // lowest link id, and its collection row is there because pp_membershipsOf dropped the
            // links without one.
            const Membership& first = it.value().first();
            book.inCollection = true;
            book.collection = RecordValues::text(collections.value(first.collectionID)->data().value(QStringLiteral("title")));
            book.indexInCollection = first.index;
        }

        for (const auto& [book, row] : pp_linkedRows(QStringLiteral("resource_reviews_link"), QStringLiteral("reviewID"),
                                                     QString(DBReviews::kTable), ids))
            parts[book].reviews.append(std::make_shared<DBReviews>(row->data()));
        for (const auto& [book, row] : pp_linkedRows(QStringLiteral("resource_annotations_link"),
                                                     QStringLiteral("annotationsID"), QString(DBAnnotations::kTable), ids)) {
            auto record = std::make_shared<DBAnnotations>(row->data());
            record->setOwner(pp_ownerRef());
            parts[book].annotations.append(record);
        }

        LibraryRows reader(*this);
        for (const ZNTDBStorableRef& row : slice) {
            const qint64 id = idOf(row);
            AppBookRef book = reader.fullBook(row, BookDetail::Full, [&](const DBResourceRef& record) {
                // take removes the entry as it hands it over, so a book's row may stand only once
                // in rows: a second one in the slice would find no parts, and its book would
                // replace the complete one.
                LibraryRows::FullBookParts own = parts.take(id);
                own.history = reader.objectHistory(record, histories.value(historyKey(id)));
                return own;
            });
            if (book)
                books.insert(id, std::move(book));
        }
    }
    return books;
}

// The answer has the length and order of bookIDs, with null where no book was made: {4, 0, 4} with
// book 4 stored gives book, null, book, and both places share one object. bookByIDs leaves such
// gaps out.
QList<AppBookRef> AppDatabase::fullBooksByIDs(const QList<qint64>& bookIDs)
{
    mConnection->setStatus(AppLibraryStatus::Fine);
    const ZNTDBStorableList rows =
        pp_entitiesWhereIn(QStringLiteral("SELECT * from resource WHERE id"), distinctIDs(bookIDs), QString());
    const QHash<qint64, AppBookRef> byID = pp_fullBooksOfRows(rows);
    QList<AppBookRef> books;
    books.reserve(bookIDs.size());
    for (const qint64 id : bookIDs)
        books.append(byID.value(id));
    return books;
}

// A book left without a collection has no key in the result. The status is not set to Fine first,
// so one from an earlier call can remain.
QHash<qint64, QList<AppBookCollectionRef>> AppDatabase::listOfCollectionsForBooks(const QList<qint64>& bookIDs,
                                                                                  BookDetails details)
{
    QHash<qint64, QList<AppBookCollectionRef>> result;
    QHash<qint64, ZNTDBStorableRef> rows;
    const QHash<qint64, QList<Membership>> memberships = pp_membershipsOf(distinctIDs(bookIDs), rows);
    // Each collection is made once; each book gets a copy holding its own number.
    QHash<qint64, AppBookCollectionRef> made;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // With Basic the collection is made from its row alone; otherwise LibraryCollections
        // builds it from that row with the details asked for.
        if (!details.testFlag(BookDetail::Basic)) {
            made.insert(it.key(), LibraryCollections(*this).p_getBookCollection(it.value(), details));
            continue;
        }
        auto record = std::make_shared<DBCollection>(it.value()->data());
        auto collection = std::make_shared<AppBookCollection>(record);
        record->setOwner(pp_ownerRef());
        if (collection->isValid())
            made.insert(it.key(), collection);
    }
    for (auto it = memberships.cbegin(); it != memberships.cend(); ++it) {
        QList<AppBookCollectionRef> collections;
        for (const Membership& membership : it.value()) {
            const AppBookCollectionRef collection = made.value(membership.collectionID);
            auto copy = collection ? std::dynamic_pointer_cast<AppBookCollection>(collection->clone()) : nullptr;
            if (!copy)
                continue;
            // The number belongs to the book and not to the collection: if books 1 and 2 are
            // numbers 3 and 5 of one collection, a shared object would show the same number for
            // both.
            copy->setIndexOfAssociatedBook(membership.index);
            collections.append(std::move(copy));
        }
        if (!collections.isEmpty())
            result.insert(it.key(), std::move(collections));
    }
    return result;
}
