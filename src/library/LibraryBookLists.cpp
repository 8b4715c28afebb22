// LibraryBookLists: the book lists of the library window and of its neighbours.
#include "library/LibraryBookLists.h"

#include "library/AppDatabase.h"
#include "library/LibraryLinkRows.h"
#include "library/LibraryRows.h"
#include "library/LibrarySortKeys.h"

#include "core/InParallel.h"
#include "core/TextCollation.h"
#include "database/generic/ZNTDBQuery.h"
#include "database/records/DBObjectHistory.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

using namespace ZNTDatabaseLib;

namespace {

constexpr auto kListBySortTitle = LibraryRows::BookOrder::BySortTitle;

} // namespace

LibraryBookLists::BookList LibraryBookLists::listOfBooks(BookDetails details)
{
    if (!mLibrary.isValid()) {
        mLibrary.connection().setStatus(AppLibraryStatus::NotOpen); // the table look-up alone would not say so
        return {};
    }
    if (!details.testFlag(BookDetail::Basic))
        return LibraryRows(mLibrary).booksForQuery(QStringLiteral("SELECT * from resource ORDER BY sort ASC"), {}, details,
                                        kListBySortTitle);
    // The rows in the order they lie in the file, then put in the order the
    // sort texts' index gives (their bytes, equal ones by id): walking the
    // index would fetch each row from wherever it lies, which in a library
    // larger than the memory the file is mapped into costs a read of the
    // disk per book.
    // The rows stay where they were read: the orders are of their indexes.
    ZNTDBRowList rows = mLibrary.connection().fetchRows(QStringLiteral("SELECT * from resource"), {});
    if (rows.isEmpty())
        return {};
    const std::vector<quint32> order = pp_wholeListOrder(rows);
    return LibraryRows(mLibrary).basicBooksFromRows(std::move(rows), details, order);
}

std::vector<qint64> LibraryBookLists::listOfBookIDs()
{
    if (!mLibrary.isValid()) {
        mLibrary.connection().setStatus(AppLibraryStatus::NotOpen);
        return {};
    }
    // Current keys: their index walked, no row of a book read.
    if (std::vector<qint64> ids = pp_idsInKeyOrder(); !ids.empty())
        return ids;
    // Only what the order needs: the ids and sort texts of every row, read
    // in the order they lie in the file, then ordered as the books are.
    const ZNTDBRowList rows = mLibrary.connection().fetchRows(
        QStringLiteral("SELECT id, ") + QString(DBResource::kColumnSort) + QStringLiteral(" from resource"), {});
    if (rows.isEmpty())
        return {};
    const int idColumn = rows.first().shape()->indexOf(QStringLiteral("id"));
    const std::vector<quint32> order = pp_wholeListOrder(rows);
    std::vector<qint64> ids;
    ids.reserve(order.size());
    for (const quint32 row : order)
        ids.push_back(rows.at(row).integer(idColumn));
    return ids;
}

LibraryBookLists::BookList LibraryBookLists::basicBooksWithIDs(std::span<const qint64> ids)
{
    BookList books;
    if (ids.empty())
        return books;
    if (!mLibrary.isValid()) {
        mLibrary.connection().setStatus(AppLibraryStatus::NotOpen);
        return books;
    }
    // The rows of a few ids at a time, each statement as long as the ids
    // it binds; the books then put in the order asked.
    constexpr size_t kIDsPerRead = 256;
    QHash<qint64, AppBookRef> byID;
    byID.reserve(qsizetype(ids.size()));
    for (size_t at = 0; at < ids.size(); at += kIDsPerRead) {
        const std::span<const qint64> part = ids.subspan(at, std::min(kIDsPerRead, ids.size() - at));
        QVariantList values;
        values.reserve(qsizetype(part.size()));
        for (const qint64 id : part)
            values.append(id);
        QStringList marks;
        marks.fill(QStringLiteral("?"), qsizetype(part.size()));
        const QString sql = QStringLiteral("SELECT * from resource WHERE id IN (") + marks.join(QLatin1Char(','))
            + QLatin1Char(')');
        for (AppBookRef& book : LibraryRows(mLibrary).basicBooksFromRows(mLibrary.connection().fetchRows(sql, values),
                                                              BookDetail::Basic)) {
            if (book && book->storedID() > 0)
                byID.insert(book->storedID(), std::move(book));
        }
    }
    books.reserve(qsizetype(ids.size()));
    for (const qint64 id : ids)
        books.append(byID.value(id));
    return books;
}

std::optional<std::vector<std::pair<qint64, qint64>>> LibraryBookLists::statusOfEveryBook()
{
    if (!mLibrary.isValid()) {
        mLibrary.connection().setStatus(AppLibraryStatus::NotOpen);
        return std::nullopt;
    }
    const ZNTDBRowList rows = mLibrary.connection().fetchRows(QStringLiteral("SELECT id, status from resource"), {});
    if (rows.isEmpty() && mLibrary.error() != 0)
        return std::nullopt;
    std::vector<std::pair<qint64, qint64>> statuses;
    if (rows.isEmpty())
        return statuses;
    const int id = rows.first().shape()->indexOf(QStringLiteral("id"));
    const int status = rows.first().shape()->indexOf(QStringLiteral("status"));
    statuses.reserve(size_t(rows.size()));
    for (const ZNTDBRow& row : rows)
        statuses.emplace_back(row.integer(id), row.integer(status));
    return statuses;
}

std::vector<quint32> LibraryBookLists::pp_wholeListOrder(const ZNTDBRowList& rows)
{
    // Stored keys made under the rules of now are the display order: their
    // index gives the ids in it.
    if (const std::vector<qint64> ids = pp_idsInKeyOrder(); !ids.empty())
        return pp_rowsInOrderOfIDs(rows, ids);
    const std::vector<quint32> byBytes = pp_sortBytesOrder(rows);
    const std::vector<qsizetype> byTitle = LibraryRows::sortTitleOrder(rows, byBytes, Qt::AscendingOrder);
    std::vector<quint32> order(byTitle.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = byBytes[size_t(byTitle[i])];
    return order;
}

namespace {

// A row's place in the order of the sort texts' bytes: the first eight
// bytes as one number decide most comparisons without touching the text.
struct SortBytesKey {
    quint64 prefix = 0;                              // the first eight bytes, big-endian, zeros after the end
    const char* bytes = nullptr;
    quint32 size = 0;
    quint32 row = 0;                                 // as read: equal texts keep that order

    static SortBytesKey of(QByteArrayView utf8, quint32 row)
    {
        SortBytesKey key{0, utf8.data(), quint32(utf8.size()), row};
        unsigned char first[8] = {};
        std::memcpy(first, utf8.data(), size_t(std::min<qsizetype>(8, utf8.size())));
        for (const unsigned char byte : first)
            key.prefix = (key.prefix << 8) | byte;
        return key;
    }
    bool operator<(const SortBytesKey& other) const
    {
        if (prefix != other.prefix)
            return prefix < other.prefix;
        const int bytesOrder = std::string_view(bytes, size).compare(std::string_view(other.bytes, other.size));
        return bytesOrder != 0 ? bytesOrder < 0 : row < other.row;
    }
};

constexpr qsizetype kRowsPerSortPart = 65536;        // fewer are sorted on the calling thread alone

} // namespace

std::vector<quint32> LibraryBookLists::pp_sortBytesOrder(const ZNTDBRowList& rows)
{
    std::vector<quint32> order;
    if (rows.isEmpty())
        return order;
    order.reserve(size_t(rows.size()));
    // Rows without a sort text first, as SQLite orders NULL, in the order read.
    const int sort = rows.first().shape()->indexOf(QString(DBResource::kColumnSort));
    std::vector<SortBytesKey> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const std::optional<QByteArrayView> utf8 = rows.at(i).utf8(sort))
            keys.push_back(SortBytesKey::of(*utf8, quint32(i)));
        else
            order.push_back(quint32(i));
    }
    // Every key differs by its row: the same order as one sort.
    InParallel::sort(keys.data(), qsizetype(keys.size()), kRowsPerSortPart, std::less<SortBytesKey>());
    for (const SortBytesKey& key : keys)
        order.push_back(key.row);
    return order;
}

std::vector<quint32> LibraryBookLists::pp_rowsInOrderOfIDs(const ZNTDBRowList& rows, std::span<const qint64> ids)
{
    std::vector<quint32> order;
    if (rows.isEmpty())
        return order;
    order.reserve(size_t(rows.size()));
    const int idColumn = rows.first().shape()->indexOf(QStringLiteral("id"));
    // Each row's index by its id: a table over the ids' range where they lie
    // close (as a library's ids do), else the ids sorted and searched.
    qint64 least = std::numeric_limits<qint64>::max();
    qint64 most = std::numeric_limits<qint64>::min();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        least = std::min(least, rows.at(i).integer(idColumn));
        most = std::max(most, rows.at(i).integer(idColumn));
    }
    constexpr quint32 kNoRow = std::numeric_limits<quint32>::max();
    std::vector<quint32> byOffset;
    std::vector<std::pair<qint64, quint32>> byID;
    const quint64 span = quint64(most) - quint64(least);
    if (span < quint64(rows.size()) * 4 + 1024) {
        byOffset.assign(size_t(span) + 1, kNoRow);
        for (qsizetype i = 0; i < rows.size(); ++i)
            byOffset[size_t(rows.at(i).integer(idColumn) - least)] = quint32(i);
    } else {
        byID.reserve(size_t(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i)
            byID.emplace_back(rows.at(i).integer(idColumn), quint32(i));
        std::sort(byID.begin(), byID.end());
    }
    const auto rowOf = [&](qint64 id) {
        if (id < least || id > most)
            return kNoRow;
        if (!byOffset.empty())
            return byOffset[size_t(id - least)];
        const auto at = std::lower_bound(byID.begin(), byID.end(), std::pair<qint64, quint32>(id, 0));
        return at != byID.end() && at->first == id ? at->second : kNoRow;
    };
    // Every row once: those the keys do not name yet (a book added since
    // the ids were read) first, as books without a key, in the order read.
    std::vector<bool> placed(size_t(rows.size()), false);
    std::vector<quint32> keyed;
    keyed.reserve(ids.size());
    for (const qint64 id : ids) {
        const quint32 row = rowOf(id);
        if (row != kNoRow && !placed[row]) {
            placed[row] = true;
            keyed.push_back(row);
        }
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!placed[size_t(i)])
            order.push_back(quint32(i));
    }
    order.insert(order.end(), keyed.begin(), keyed.end());
    return order;
}

std::vector<qint64> LibraryBookLists::pp_idsInKeyOrder()
{
    LibrarySortKeys keys(*mLibrary.connection().sqlite());
    return keys.areCurrent() ? keys.idsInKeyOrder() : std::vector<qint64>();
}

bool LibraryBookLists::pp_sortKeysAreCurrent()
{
    return LibrarySortKeys(*mLibrary.connection().sqlite()).areCurrent();
}

LibraryBookLists::BookList LibraryBookLists::listOfBooks(BookDetails details, qint64 first, qint64 count)
{
    if (first < 0 || count <= 0)
        return {};
    // The keys' index gives the page at once (equal keys, equal texts, by id).
    if (pp_sortKeysAreCurrent())
        return LibraryRows(mLibrary).booksForQuery(QStringLiteral("SELECT r.* from ") + QLatin1String(LibrarySortKeys::kOrderedRows)
                                            + QStringLiteral(" ORDER BY k.sortKey, k.id LIMIT ? OFFSET ?"),
                                        {count, first}, details);
    // One page needs the whole order: SQLite keeps the page's rows as it
    // reads, with the collation; texts it finds equal by their bytes, then
    // by id, as the whole list has them.
    const QString order = TextCollation::sqlOrder(QStringLiteral("sort")) + QStringLiteral(", sort, id");
    return LibraryRows(mLibrary).booksForQuery(
        QStringLiteral("SELECT * from resource ORDER BY ") + order + QStringLiteral(" LIMIT ? OFFSET ?"),
        {count, first}, details);
}

LibraryBookLists::BookList LibraryBookLists::pp_booksForView(const QString& view)
{
    // Only the four views of the schema are ever named here.
    static const QStringList views = {QStringLiteral("EBookResources"), QStringLiteral("ComicsResources"),
                                      QStringLiteral("PDFResources"), QStringLiteral("TextResources")};
    if (!views.contains(view))
        return {};
    return LibraryRows(mLibrary).booksForQuery(QStringLiteral("SELECT * from ") + view + QStringLiteral(" ORDER BY sort DESC"), {},
                                    BookDetail::Basic, LibraryRows::BookOrder::BySortTitleDescending);
}

LibraryBookLists::BookList LibraryBookLists::listOfEBooks()
{
    return pp_booksForView(QStringLiteral("EBookResources"));
}

LibraryBookLists::BookList LibraryBookLists::listOfComics()
{
    return pp_booksForView(QStringLiteral("ComicsResources"));
}

LibraryBookLists::BookList LibraryBookLists::listOfPDF()
{
    return pp_booksForView(QStringLiteral("PDFResources"));
}

LibraryBookLists::BookList LibraryBookLists::listOfTextDocuments()
{
    return pp_booksForView(QStringLiteral("TextResources"));
}

LibraryBookLists::BookList LibraryBookLists::listOfBooksForStatus(qint64 flags)
{
    // "&" binds before "=": the books that carry every bit of flags.
    return LibraryRows(mLibrary).booksForQuery(QStringLiteral("SELECT * from resource WHERE status & ?1=?1"), {flags},
                                    BookDetail::Basic);
}

LibraryBookLists::BookList LibraryBookLists::listOfBooksForDate(const QDateTime& since)
{
    QDateTime from = since;
    if (!from.isValid() && mLibrary.dbSettings()) {
        const std::optional<QDateTime> lastImport = mLibrary.dbSettings()->lastImportDate();
        if (lastImport)
            from = *lastImport;
    }
    if (!from.isValid() || QDateTime::currentDateTime().secsTo(from) >= 0)
        return {};                                   // no date, or not in the past
    // "resource|" keeps out the history of other tables whose names begin
    // with "resource" ("resourceFormat|...").
    const ZNTDBStorableList rows =
        mLibrary.connection().fetch(QStringLiteral("SELECT objID from dbobject_history WHERE objID LIKE 'resource|%' AND creationDate>=?"),
              {from.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    if (rows.isEmpty())
        return {};
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const ZNTDBStorableRef& row : rows)
        ids.append(DBObjectHistory(row->data()).referencedID());
    LibraryRows read(mLibrary);
    return read.booksFromEntities(read.entitiesByIDs(ids, QStringLiteral("resource"), QStringList()), BookDetail::Basic);
}

LibraryBookLists::BookList LibraryBookLists::listOfBooksForCategories(const QString& genre, BookDetails details)
{
    if (genre.isEmpty())
        return {};
    return LibraryRows(mLibrary).booksForStatement(mLibrary.preparedStatement(AppDatabase::Statement::BooksForGenres), {genre},
                                        details, kListBySortTitle);
}

LibraryBookLists::BookList LibraryBookLists::listOfBooksWithoutGenre(BookDetails details)
{
    return LibraryRows(mLibrary).booksForQuery(
        QStringLiteral("SELECT * from resource WHERE genre IS NULL OR genre='' ORDER BY sort ASC"), {}, details,
        kListBySortTitle);
}

LibraryBookLists::BookList LibraryBookLists::listOfBooksInCollection(const QString& title)
{
    if (title.isEmpty())
        return {};
    const qint64 id = LibraryLinkRows(mLibrary).p_recordID(Pair(QStringLiteral("title"), title), QStringLiteral("collection"));
    if (id <= 0)
        return {};
    return LibraryRows(mLibrary).booksForStatement(mLibrary.preparedStatement(AppDatabase::Statement::BooksForCollection), {id},
                                        BookDetail::Basic, kListBySortTitle);
}

LibraryBookLists::BookList LibraryBookLists::listOfBooksInCollection(const AppBookCollectionRef& collection, BookDetails details)
{
    if (!collection || !collection->existsInDB() || !collection->collection())
        return {};
    const qint64 id = collection->collection()->id();
    if (id <= 0)
        return {};
    return LibraryRows(mLibrary).booksForStatement(mLibrary.preparedStatement(AppDatabase::Statement::BooksForCollection), {id},
                                        details, kListBySortTitle);
}

LibraryBookLists::BookList LibraryBookLists::listOfBooksForContributor(const AppBookContributorRef& contributor)
{
    if (!contributor || !contributor->existsInDB() || !contributor->contributor())
        return {};
    const qint64 id = contributor->contributor()->id();
    if (id <= 0)
        return {};
    return LibraryRows(mLibrary).booksForStatement(mLibrary.preparedStatement(AppDatabase::Statement::BooksForContributor),
                                        {id, contributor->role}, BookDetail::Basic, kListBySortTitle);
}

