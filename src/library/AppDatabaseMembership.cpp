// AppDatabase: which collections a book belongs to, and its number in each.
#include "library/AppDatabase.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBCollection.h"

#include <QSet>

using namespace ZNTDatabaseLib;

namespace {

const QString kMembershipLinks = QStringLiteral("resource_collection_link");
const QString kResourceID = QStringLiteral("resourceID");
const QString kCollectionID = QStringLiteral("collectionID");
const QString kIndexInCollection = QStringLiteral("resourceIndexInCollection");

// What a call changed in the caller's objects, given back when its
// transaction is undone.
struct Undo {
    QList<std::pair<DBCollectionRef, qint64>> ids;
    QList<std::pair<AppBookCollectionRef, qint64>> numbers;

    void restore() const
    {
        for (const auto& [record, id] : ids)
            record->setId(id);
        for (const auto& [collection, number] : numbers)
            collection->setIndexOfAssociatedBook(number);
    }
};

} // namespace

bool AppDatabase::updateCollectionsAssociatedToBook(const AppBookRef& book,
                                                    const QList<AppBookCollectionRef>& collections)
{
    if (!isValid() || !book || !book->existsInDB())
        return false;
    const qint64 bookID = book->resource()->id();
    // Present memberships: collection id -> the book's stored number. A
    // collection linked twice (as older libraries may hold) is one membership.
    QList<std::pair<qint64, qint64>> present;
    for (const AppBookCollectionRef& member : listOfCollectionsForBook(book, BookDetail::Full)) {
        const qint64 id = member->collection()->id();
        const bool seen = std::any_of(present.cbegin(), present.cend(), [id](const auto& p) { return p.first == id; });
        if (!seen)
            present.append({id, member->indexOfAssociatedBook()});
    }

    Undo undo;
    int changes = 0;
    QSet<qint64> handled;
    const auto write = [&] {
        for (const AppBookCollectionRef& entry : collections) {
            const DBCollectionRef record = entry ? entry->collection() : nullptr;
            if (!record)
                return false;
            const bool named = !record->exists();
            qint64 id = record->id();
            if (named) {
                // Named by title only: the first collection of that title, or a new one.
                id = p_recordID(Pair(QString(DBCollection::kColumnTitle), record->title()), QString(DBCollection::kTable));
                if (id == 0) {
                    if (!insert(record))
                        return false;
                    undo.ids.append({record, record->id()});
                    id = lastInsertRowID();
                    record->setId(id);
                }
            }
            if (handled.contains(id))
                continue;                                // the first entry for a collection wins
            handled.insert(id);

            const auto it = std::find_if(present.begin(), present.end(), [id](const auto& p) { return p.first == id; });
            if (it == present.end()) {
                // A new membership: the number given, else after the highest.
                const qint64 given = entry->indexOfAssociatedBook();
                const qint64 number = given >= 1 ? given : maxBookIndexInCollection(id) + 1;
                if (!p_linkEntryAdd(kMembershipLinks, {Pair(kResourceID, bookID), Pair(kCollectionID, id),
                                                       Pair(kIndexInCollection, number)}))
                    return false;
                ++changes;
                continue;
            }

            // The book is in it already: this entry is that membership.
            const qint64 stored = it->second;
            present.erase(it);
            qint64 wanted = entry->indexOfAssociatedBook();
            if (wanted == stored || (named && wanted < 1))
                continue;                                // a title without a number keeps the book's place
            const ZNTDBStorableList rows =
                p_linkEntry(kMembershipLinks, {Pair(kResourceID, bookID), Pair(kCollectionID, id)});
            if (rows.isEmpty() || !rows.first())
                continue;
            if (wanted < 1) {
                // To the end of the collection; the highest number still counts the book's own.
                wanted = maxBookIndexInCollection(id) + 1;
                undo.numbers.append({entry, entry->indexOfAssociatedBook()});
                entry->setIndexOfAssociatedBook(wanted);
            }
            const ZNTDBStorableRef row = rows.first();
            Dictionary data = row->data();
            data.setValue(ZNTDBEntity::kTableKey, kMembershipLinks);
            data.setValue(kIndexInCollection, wanted);
            if (!update(row))
                return false;
            ++changes;
        }

        // Memberships no entry named: the book leaves them; the collection and
        // its other members stay as they are.
        while (!present.isEmpty()) {
            const qint64 id = present.takeLast().first;
            if (!p_linkEntryRemove(kMembershipLinks, {Pair(kCollectionID, id), Pair(kResourceID, bookID)}))
                return false;
            ++changes;
        }
        return true;
    };
    if (!pp_inOneFrame(write, [&] { undo.restore(); }))
        return false;
    return changes > 0;
}

bool AppDatabase::collectionsLinkToBooks(const QList<AppBookCollectionRef>& collections,
                                         const QList<AppBookRef>& books)
{
    if (!isValid())
        return false;
    return pp_inOneFrame([&] {
        for (const AppBookCollectionRef& collection : collections) {
            if (!collection || !collection->existsInDB())
                continue;
            const qint64 collectionID = collection->collection()->id();
            for (const AppBookRef& book : books) {
                if (!book || !book->existsInDB())
                    continue;
                const qint64 bookID = book->resource()->id();
                // A book already in the collection keeps its row and its number.
                if (p_linkEntryExists(kMembershipLinks, {Pair(kResourceID, bookID), Pair(kCollectionID, collectionID)}))
                    continue;
                // Read again for each book: the books joining get consecutive numbers.
                const qint64 number = maxBookIndexInCollection(collectionID) + 1;
                if (!p_linkEntryAdd(kMembershipLinks, {Pair(kResourceID, bookID), Pair(kCollectionID, collectionID),
                                                       Pair(kIndexInCollection, number)}))
                    return false;
            }
        }
        return true;
    });
}
