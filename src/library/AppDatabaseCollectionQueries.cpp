// AppDatabase: collection queries.
#include "library/AppDatabase.h"

#include "core/TextCollation.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBCollection.h"
#include "database/records/RecordValues.h"

using namespace ZNTDatabaseLib;

namespace {

// A row has this column only if its statement joined the link table, as p_getCollectionsForBook
// does; p_getBookCollection tests for it.
const QString kIndexInCollection = QStringLiteral("resourceIndexInCollection");

// The aggregates the collection statistics run (our own fragments, never
// text from outside).
const QString kHighestNumber = QStringLiteral("MAX(resourceIndexInCollection)");
// Review links of a collection are rows of the same table: only rows that
// name a book count.
const QString kBookCount = QStringLiteral("COUNT(DISTINCT CASE WHEN resourceID > 0 THEN resourceID END)");

QStringList textsOf(const QVariantList& values)
{
    QStringList texts;
    for (const QVariant& value : values)
        texts.append(RecordValues::text(value));
    return texts;
}

} // namespace

// An empty filter lists the whole table, another one matches anywhere in the title: "war" is bound
// as "%war%". Rows that make no valid collection are left out.
QList<AppBookCollectionRef> AppDatabase::listOfCollections(const QString& filter, BookDetails details)
{
    ZNTDBStorableList rows;
    // By the sort text where a collection has one, else its title.
    const QString order = QStringLiteral(" ORDER BY ")
        + TextCollation::sqlOrder(QStringLiteral("COALESCE(NULLIF(sort, ''), title)"));
    if (filter.isEmpty()) {
        rows = fetch(QStringLiteral("SELECT * from collection") + order);
    } else {
        // "%" and "_" in the filter keep their LIKE meaning; the value is bound.
        rows = fetch(QStringLiteral("SELECT * from collection WHERE title LIKE ?") + order,
                     {QString(QLatin1Char('%') + filter + QLatin1Char('%'))});
    }
    QList<AppBookCollectionRef> collections;
    for (const ZNTDBStorableRef& row : rows) {
        if (AppBookCollectionRef collection = p_getBookCollection(row, details))
            collections.append(collection);
    }
    return collections;
}

// Shared by the lists and the single lookups; null for a missing row or an invalid collection.
// Only the picture depends on details: annotations, reviews and location are looked up for each
// collection, so a long list costs several reads per row.
AppBookCollectionRef AppDatabase::p_getBookCollection(const ZNTDBStorableRef& row, BookDetails details)
{
    if (!row)
        return nullptr;
    const Dictionary data = row->data();
    auto record = std::make_shared<DBCollection>(data);
    auto collection = std::make_shared<AppBookCollection>(record);
    if (!collection->isValid())
        return nullptr;
    record->setOwner(pp_ownerRef());
    if (details.testFlag(BookDetail::Picture))
        collection->setImage(imageByID(record->pictureID()));
    collection->setAnnotations(p_annotations(record->id(), QStringLiteral("collection_annotations_link")));
    // Reviews hang on the same link table as the books of the collection, while annotations have
    // one of their own. This is why kBookCount has to leave out rows that name no book.
    collection->addReview(p_reviews(record->id(), QStringLiteral("resource_collection_link")));
    collection->setLocation(p_getLocation(record->locationID()));
    // -1 marks a collection read without a book, so that it differs from a stored number 0.
    collection->setIndexOfAssociatedBook(data.hasKey(kIndexInCollection)
                                             ? RecordValues::integer(data.value(kIndexInCollection))
                                             : -1);
    return collection;
}

// Goes from title to id and from id to row, so the row carries no book number and the index is -1.
AppBookCollectionRef AppDatabase::collection(const QString& title, BookDetails details)
{
    const qint64 id = p_recordID(Pair(QString(DBCollection::kColumnTitle), title), QString(DBCollection::kTable));
    return p_getBookCollection(p_getEntityByID(id, DBCollection::kTable), details);
}

AppBookCollectionRef AppDatabase::collectionByID(qint64 collectionID)
{
    return p_getBookCollection(p_getEntityByID(collectionID, DBCollection::kTable), BookDetail::Picture);
}

// Adds the number from the link to the columns of the collection, so p_getBookCollection can take
// both from one row. The join drops links to a collection that is gone. SQLite ignores case in
// names, so b and B are the same alias.
ZNTDBStorableList AppDatabase::p_getCollectionsForBook(qint64 bookID)
{
    if (bookID <= 0)
        return ZNTDBStorableList();
    // The first membership made comes first: the full book carries it as its series.
    return fetch(QStringLiteral("SELECT b.*,l.resourceIndexInCollection from collection B,resource_collection_link L "
                                "WHERE b.id=l.collectionID AND l.resourceID=? ORDER BY l.id ASC"),
                 {bookID});
}

QList<AppBookCollectionRef> AppDatabase::listOfCollectionsForBook(const AppBookRef& book, BookDetails details)
{
    QList<AppBookCollectionRef> collections;
    if (!book || !book->existsInDB())
        return collections;
    for (const ZNTDBStorableRef& row : p_getCollectionsForBook(book->resource()->id())) {
        if (AppBookCollectionRef collection = p_getBookCollection(row, details))
            collections.append(collection);
    }
    return collections;
}

QStringList AppDatabase::listOfCollectionNames()
{
    return textsOf(p_distinctValues(QString(DBCollection::kTable), QString(DBCollection::kColumnTitle)));
}

QStringList AppDatabase::listOfAccrualPolicies()
{
    return textsOf(p_distinctValues(QString(DBCollection::kTable), QString(DBCollection::kColumnAccrualPolicy)));
}

QStringList AppDatabase::listOfAccrualPeriods()
{
    return textsOf(p_distinctValues(QString(DBCollection::kTable), QString(DBCollection::kColumnAccrualPeriodicity)));
}

// The table and column cannot be bound as values, so the field is looked up first and both names
// pass through identifier(). A closed connection, an unknown field and a failed select all give an
// empty list. DISTINCT keeps NULL as a value of its own, so an unset field can add one entry.
QVariantList AppDatabase::p_distinctValues(const QString& table, const QString& column)
{
    QVariantList values;
    const SQLiteConnectionRef connection = isValid() ? db : nullptr;
    if (!connection || !tableFieldInfo(table, column))
        return values;
    const QString name = SQLiteConnection::identifier(column);
    const SQLiteRecordSetRef rows =
        connection->select(QStringLiteral("SELECT DISTINCT %1 from %2 ORDER BY %3")
                               .arg(name, SQLiteConnection::identifier(table), TextCollation::sqlOrder(name)));
    for (; rows && !rows->atEnd(); rows->moveNext())
        values.append(rows->value(0));
    return values;
}

// expression becomes part of the statement and has to be one of the constants above. 0 also stands
// for an id not above 0, a closed connection or a failed select, so callers cannot tell these from
// a true zero.
qint64 AppDatabase::p_statisticsOnCollection(qint64 collectionID, const QString& expression)
{
    if (collectionID <= 0 || !isValid())
        return 0;
    const SQLiteRecordSetRef rows = db->select(
        QStringLiteral("SELECT ") + expression + QStringLiteral(" from resource_collection_link WHERE collectionID=?"),
        {collectionID});
    // An aggregate without GROUP BY gives one row even if no link matches: COUNT is then 0 and MAX
    // is NULL.
    if (!rows || rows->atEnd())
        return 0;
    const qint64 value = RecordValues::integer(rows->value(0));
    // The value is taken out before the rows are closed.
    rows->close();
    return value;
}

qint64 AppDatabase::maxBookIndexInCollection(qint64 collectionID)
{
    return p_statisticsOnCollection(collectionID, kHighestNumber);
}

qint64 AppDatabase::maxBookIndexInCollection(const QString& title)
{
    return maxBookIndexInCollection(
        p_recordID(Pair(QString(DBCollection::kColumnTitle), title), QString(DBCollection::kTable)));
}

// Counts books and not links: rows with resourceID 4, 4, NULL and 9 give 2.
quint32 AppDatabase::countBooksForCollection(const QString& title)
{
    const qint64 id = p_recordID(Pair(QString(DBCollection::kColumnTitle), title), QString(DBCollection::kTable));
    return quint32(p_statisticsOnCollection(id, kBookCount));
}

// Each type comes once, in no set order. The join passes over link rows that name no stored book,
// review links among them.
QStringList AppDatabase::listOfBooksTypesInCollection(const AppBookCollectionRef& collection)
{
    QStringList types;
    if (!collection || !collection->existsInDB())
        return types;
    const ZNTDBStorableList rows =
        fetch(QStringLiteral("SELECT DISTINCT b.type from resource B,resource_collection_link L "
                             "WHERE b.id=l.resourceID AND l.collectionID=?"),
              {collection->collection()->id()});
    for (const ZNTDBStorableRef& row : rows) {
        const Dictionary data = row->data();
        types.append(data.hasKey(QStringLiteral("type")) ? RecordValues::text(data.value(QStringLiteral("type")))
                                                         : QStringLiteral("n/a"));
    }
    return types;
}
