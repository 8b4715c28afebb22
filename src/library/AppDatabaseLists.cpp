// AppDatabase: the book lists of the library window and of its neighbours.
#include "library/AppDatabase.h"

#include "core/TextCollation.h"
#include "database/generic/ZNTDBQuery.h"
#include "database/records/DBObjectHistory.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

#include <algorithm>
#include <optional>
#include <string_view>

using namespace ZNTDatabaseLib;

QList<AppBookRef> AppDatabase::listOfBooks(BookDetails details)
{
    if (!isValid()) {
        libraryError = kStatusNotOpen;               // the table look-up alone would not say so
        return {};
    }
    if (!details.testFlag(BookDetail::Basic))
        return p_booksForQuery(QStringLiteral("SELECT * from resource ORDER BY sort ASC"), {}, details,
                               BookOrder::BySortTitle);
    // The rows in the order they lie in the file, then put in the order the
    // sort texts' index gives (their bytes, equal ones by id): walking the
    // index would fetch each row from wherever it lies, which in a library
    // larger than the memory the file is mapped into costs a read of the
    // disk per book.
    ZNTDBRowList rows = fetchRows(QStringLiteral("SELECT * from resource"), {});
    if (rows.size() > 1) {
        const int sort = rows.first().shape()->indexOf(QString(DBResource::kColumnSort));
        std::stable_sort(rows.begin(), rows.end(), [sort](const ZNTDBRow& a, const ZNTDBRow& b) {
            const std::optional<QByteArrayView> left = a.utf8(sort);
            const std::optional<QByteArrayView> right = b.utf8(sort);
            if (!left || !right)
                return !left && right;               // no sort text first, as SQLite orders NULL
            return std::string_view(left->data(), size_t(left->size()))
                < std::string_view(right->data(), size_t(right->size()));
        });
    }
    return p_basicBooksFromRows(p_bySortTitle(std::move(rows), BookOrder::BySortTitle), details);
}

QList<AppBookRef> AppDatabase::listOfBooks(BookDetails details, qint64 first, qint64 count)
{
    if (first < 0 || count <= 0)
        return {};
    // One page needs the whole order: SQLite keeps the page's rows as it
    // reads, with the collation.
    const QString order = TextCollation::sqlOrder(QStringLiteral("sort"));
    return p_booksForQuery(
        QStringLiteral("SELECT * from resource ORDER BY ") + order + QStringLiteral(" LIMIT ? OFFSET ?"), {count, first},
        details);
}

QList<AppBookRef> AppDatabase::p_booksForView(const QString& view)
{
    // Only the four views of the schema are ever named here.
    static const QStringList views = {QStringLiteral("EBookResources"), QStringLiteral("ComicsResources"),
                                      QStringLiteral("PDFResources"), QStringLiteral("TextResources")};
    if (!views.contains(view))
        return {};
    return p_booksForQuery(QStringLiteral("SELECT * from ") + view + QStringLiteral(" ORDER BY sort DESC"), {},
                           BookDetail::Basic, BookOrder::BySortTitleDescending);
}

QList<AppBookRef> AppDatabase::listOfEBooks()
{
    return p_booksForView(QStringLiteral("EBookResources"));
}

QList<AppBookRef> AppDatabase::listOfComics()
{
    return p_booksForView(QStringLiteral("ComicsResources"));
}

QList<AppBookRef> AppDatabase::listOfPDF()
{
    return p_booksForView(QStringLiteral("PDFResources"));
}

QList<AppBookRef> AppDatabase::listOfTextDocuments()
{
    return p_booksForView(QStringLiteral("TextResources"));
}

QList<AppBookRef> AppDatabase::listOfBooksForStatus(qint64 flags)
{
    // "&" binds before "=": the books that carry every bit of flags.
    return p_booksForQuery(QStringLiteral("SELECT * from resource WHERE status & ?1=?1"), {flags}, BookDetail::Basic);
}

QList<AppBookRef> AppDatabase::listOfBooksForDate(const QDateTime& since)
{
    QDateTime from = since;
    if (!from.isValid() && mDBSettings) {
        const std::optional<QDateTime> lastImport = mDBSettings->lastImportDate();
        if (lastImport)
            from = *lastImport;
    }
    if (!from.isValid() || QDateTime::currentDateTime().secsTo(from) >= 0)
        return {};                                   // no date, or not in the past
    // "resource|" keeps out the history of other tables whose names begin
    // with "resource" ("resourceFormat|...").
    const ZNTDBStorableList rows =
        fetch(QStringLiteral("SELECT objID from dbobject_history WHERE objID LIKE 'resource|%' AND creationDate>=?"),
              {from.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    if (rows.isEmpty())
        return {};
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const ZNTDBStorableRef& row : rows)
        ids.append(DBObjectHistory(row->data()).referencedID());
    return p_booksFromRawList(p_getEntitiesByIDs(ids, QStringLiteral("resource"), QStringList()), BookDetail::Basic);
}

ZNTDBStorableList AppDatabase::p_preparedRows(SQLiteStatement statement, const QVariantList& values)
{
    libraryError = 0;
    if (statement.isNull()) {
        libraryError = isValid() ? -50 : kStatusNotOpen;
        return {};
    }
    const SQLiteRecordSetRef rows = statement.select(values);
    return rows ? p_fetchEntities(rows) : ZNTDBStorableList();
}

QList<AppBookRef> AppDatabase::listOfBooksForCategories(const QString& genre, BookDetails details)
{
    if (genre.isEmpty())
        return {};
    return p_booksForStatement(preparedStatement(Statement::BooksForGenres), {genre}, details, BookOrder::BySortTitle);
}

QList<AppBookRef> AppDatabase::listOfBooksWithoutGenre(BookDetails details)
{
    return p_booksForQuery(QStringLiteral("SELECT * from resource WHERE genre IS NULL OR genre='' ORDER BY sort ASC"),
                           {}, details, BookOrder::BySortTitle);
}

QList<AppBookRef> AppDatabase::listOfBooksInCollection(const QString& title)
{
    if (title.isEmpty())
        return {};
    const qint64 id = p_recordID(Pair(QStringLiteral("title"), title), QStringLiteral("collection"));
    if (id <= 0)
        return {};
    return p_booksForStatement(preparedStatement(Statement::BooksForCollection), {id}, BookDetail::Basic,
                               BookOrder::BySortTitle);
}

QList<AppBookRef> AppDatabase::listOfBooksInCollection(const AppBookCollectionRef& collection, BookDetails details)
{
    if (!collection || !collection->existsInDB() || !collection->collection())
        return {};
    const qint64 id = collection->collection()->id();
    if (id <= 0)
        return {};
    return p_booksForStatement(preparedStatement(Statement::BooksForCollection), {id}, details, BookOrder::BySortTitle);
}

QList<AppBookRef> AppDatabase::listOfBooksForContributor(const AppBookContributorRef& contributor)
{
    if (!contributor || !contributor->existsInDB() || !contributor->contributor())
        return {};
    const qint64 id = contributor->contributor()->id();
    if (id <= 0)
        return {};
    return p_booksForStatement(preparedStatement(Statement::BooksForContributor), {id, contributor->role},
                               BookDetail::Basic, BookOrder::BySortTitle);
}

ZNTDBStorableList AppDatabase::p_getBooksForCollection(qint64 collectionID)
{
    if (collectionID <= 0)
        return {};
    return p_bySortTitle(p_preparedRows(preparedStatement(Statement::BooksForCollection), {collectionID}),
                         BookOrder::BySortTitle);
}

ZNTDBStorableList AppDatabase::p_getBooksForContributor(qint64 contributorID, const QString& role)
{
    if (contributorID <= 0)
        return {};
    return p_bySortTitle(p_preparedRows(preparedStatement(Statement::BooksForContributor), {contributorID, role}),
                         BookOrder::BySortTitle);
}
