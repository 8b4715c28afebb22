// LibraryRows: rows of "resource" (and of its views) to books, in the form
// and the order a caller names.
#include "library/LibraryRows.h"

#include "core/InParallel.h"
#include "core/TextCollation.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/records/RecordValues.h"
#include "library/AppDatabase.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "library/LibraryReviews.h"
#include "library/SchemaNames.h"
#include "model/book/AppBookContributor.h"

#include <algorithm>
#include <memory>
#include <numeric>

using namespace ZNTDatabaseLib;

namespace {

const QString kTitle = QStringLiteral("title");
constexpr qsizetype kTitlesPerDecodePart = 65536;   // fewer are decoded on the calling thread alone
constexpr qsizetype kBooksPerPart = 25000;          // fewer are made on the calling thread alone

// rows in the order of texts (one per row), equal texts as read.
template <class Rows>
Rows inTextOrder(Rows rows, std::span<const QStringView> texts, Qt::SortOrder direction)
{
    const std::vector<qsizetype> sorted = TextCollation::order(texts, direction);
    Rows ordered;
    ordered.reserve(rows.size());
    for (const qsizetype at : sorted)
        ordered.append(std::move(rows[at]));
    return ordered;
}

} // namespace

Qt::SortOrder LibraryRows::directionOf(BookOrder order)
{
    return order == BookOrder::BySortTitleDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
}

ZNTDBRowList LibraryRows::bySortTitle(ZNTDBRowList rows, BookOrder order)
{
    if (order == BookOrder::AsRead || rows.size() < 2)
        return rows;
    std::vector<quint32> asRead(size_t(rows.size()));
    std::iota(asRead.begin(), asRead.end(), quint32(0));
    const std::vector<qsizetype> sorted = sortTitleOrder(rows, asRead, directionOf(order));
    ZNTDBRowList ordered;
    ordered.reserve(rows.size());
    for (const qsizetype at : sorted)
        ordered.append(std::move(rows[at]));
    return ordered;
}

std::vector<qsizetype> LibraryRows::sortTitleOrder(const ZNTDBRowList& rows, std::span<const quint32> sequence,
                                                      Qt::SortOrder direction)
{
    if (sequence.empty())
        return {};
    // Every sort title decoded into one buffer: a whole library's titles
    // as strings of their own would scatter the books made next over the
    // heap they leave behind. Looked up in order, then decoded in parts at once.
    const int column = rows.at(sequence.front()).shape()->indexOf(DBResource::kColumnSort);
    std::vector<QByteArrayView> utf8s(sequence.size());
    std::vector<qsizetype> starts(sequence.size() + 1);   // in buffer; the bytes of a text bound its characters
    std::vector<QString> others;                     // the texts of sort values other than texts
    std::vector<qsizetype> otherAt;                  // their places in sequence
    qsizetype bytes = 0;
    for (size_t i = 0; i < sequence.size(); ++i) {
        starts[i] = bytes;
        const ZNTDBRow& row = rows.at(sequence[i]);
        if (const std::optional<QByteArrayView> utf8 = row.utf8(column)) {
            utf8s[i] = *utf8;
            bytes += utf8->size();
        } else {
            others.push_back(row.text(column));
            otherAt.push_back(qsizetype(i));
        }
    }
    starts.back() = bytes;
    // Not cleared first: every character used is written.
    const std::unique_ptr<char16_t[]> buffer(new char16_t[size_t(std::max<qsizetype>(1, bytes))]);
    std::vector<QStringView> texts(sequence.size());
    const int parts = InParallel::parts(qsizetype(sequence.size()), kTitlesPerDecodePart);
    InParallel::run(parts, [&](int part) {
        const auto [first, end] = InParallel::slice(qsizetype(sequence.size()), parts, part);
        for (qsizetype i = first; i < end; ++i) {
            char16_t* const at = buffer.get() + starts[size_t(i)];
            texts[size_t(i)] = QStringView(at, TextCollation::decodeUtf8(utf8s[size_t(i)], at));
        }
    });
    for (size_t k = 0; k < others.size(); ++k)
        texts[size_t(otherAt[k])] = QStringView(others[k]);
    return TextCollation::order(texts, direction);
}

ZNTDBStorableList LibraryRows::bySortTitle(ZNTDBStorableList rows, BookOrder order)
{
    if (order == BookOrder::AsRead || rows.size() < 2)
        return rows;
    std::vector<QString> titles;
    titles.reserve(size_t(rows.size()));
    for (const ZNTDBStorableRef& row : rows)
        titles.push_back(row ? RecordValues::text(row->data().value(QString(DBResource::kColumnSort))) : QString());
    const std::vector<QStringView> texts(titles.cbegin(), titles.cend());
    return inTextOrder(std::move(rows), texts, directionOf(order));
}

AppBookRef LibraryRows::basicBook(const ZNTDBStorableRef& row, BookDetails details)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBResource>(row->data());
    // Lists show what the row holds, an untitled row too.
    auto book = std::make_shared<AppBook>(record, true);
    record->setOwner(owner());
    if (details.testFlag(BookDetail::Cover)) {
        const QByteArray cover = mLibrary.pictureBytesByID(record->pictureID());
        if (!cover.isEmpty())
            book->book()->setCover(cover);
    }
    return book;
}

AppBookRef LibraryRows::fullBook(const ZNTDBStorableRef& row, BookDetails details)
{
    return fullBook(row, details, [this](const DBResourceRef& record) {
        const qint64 id = record->id();
        FullBookParts parts;
        parts.history = objectHistory(record);
        parts.authors = LibraryContributors(mLibrary).p_contributors(QString(AppBookContributor::kRoleAuthor), id);
        parts.publishers = LibraryContributors(mLibrary).p_contributors(QString(AppBookContributor::kRolePublisher), id);
        parts.formats = formatsOfBook(id);
        const ZNTDBStorableList collections = LibraryCollections(mLibrary).p_getCollectionsForBook(id);
        if (!collections.isEmpty() && collections.first()) {
            const Dictionary first = collections.first()->data();
            parts.inCollection = true;
            parts.collection = RecordValues::text(first.value(kTitle));
            parts.indexInCollection = RecordValues::real(first.value(SchemaNames::kIndexInCollection));
        }
        parts.reviews = LibraryReviews(mLibrary).p_reviews(id, QString());
        parts.annotations = LibraryAnnotations(mLibrary).p_annotations(id, QStringLiteral("resource_annotations_link"));
        return parts;
    });
}

AppBookRef LibraryRows::fullBook(const ZNTDBStorableRef& row, BookDetails details,
                                    const std::function<FullBookParts(const DBResourceRef& record)>& readParts)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBResource>(row->data());
    record->setOwner(owner());
    auto book = std::make_shared<AppBook>(record, false);
    if (!book->isValid())
        return nullptr;
    const FullBookParts parts = readParts(record);
    record->setObjectHistory(parts.history);
    const ZNTEBookLib::ZNTEBookRef ebook = book->book();
    ebook->setAuthors(parts.authors);
    if (!parts.publishers.isEmpty())
        ebook->setPublisher(parts.publishers.first());
    book->addFormat(parts.formats);
    if (parts.inCollection) {
        ebook->setOwnerCollection(parts.collection);
        ebook->setIndexInOwnerCollection(parts.indexInCollection);
    }
    book->addReview(parts.reviews);
    if (details.testFlag(BookDetail::Cover)) {
        const QByteArray cover = mLibrary.pictureBytesByID(record->pictureID());
        if (!cover.isEmpty())
            ebook->setCover(cover);
    }
    book->setAnnotations(parts.annotations);
    return book;
}

QList<AppBookRef> LibraryRows::booksFromEntities(const ZNTDBStorableList& rows, BookDetails details)
{
    QList<AppBookRef> books;
    books.reserve(rows.size());
    const bool basic = details.testFlag(BookDetail::Basic);
    for (const ZNTDBStorableRef& row : rows) {
        AppBookRef book = basic ? basicBook(row, details) : fullBook(row, details);
        if (book)
            books.append(std::move(book));
    }
    return books;
}

QList<AppBookRef> LibraryRows::basicBooksFromRows(ZNTDBRowList rows, BookDetails details,
                                                   std::span<const quint32> order)
{
    QList<AppBookRef> books;
    if (rows.isEmpty())
        return books;
    const qsizetype count = order.empty() ? rows.size() : qsizetype(order.size());
    const auto owner = this->owner();
    const auto rowAt = [&](qsizetype i) { return order.empty() ? i : qsizetype(order[size_t(i)]); };
    if (details.testFlag(BookDetail::Cover)) {
        // The covers are read on this connection, book after book.
        books.reserve(count);
        const int pictureColumn = rows.first().shape()->indexOf(DBResource::kColumnPictureID);
        for (qsizetype i = 0; i < count; ++i) {
            const ZNTDBRow& row = rows.at(rowAt(i));
            auto book = std::make_shared<AppBook>(row, owner);
            const QByteArray bytes = mLibrary.pictureBytesByID(row.integer(pictureColumn));
            if (!bytes.isEmpty())
                book->book()->setCover(bytes);
            books.append(std::move(book));
        }
        return books;
    }
    // Each row moved into its book when no other list holds it (the counts
    // of its block and shape left as they are). The books of a whole
    // ordering are made in the rows' order, where the rows and their blocks
    // are read one after the other, and then put in order: made in order,
    // each book would fetch its row from wherever it lies.
    const bool own = rows.isDetached();
    ZNTDBRow* const moved = own ? rows.data() : nullptr;
    const auto bookOf = [&](qsizetype at) {
        return own ? std::make_shared<AppBook>(std::move(moved[at]), owner) : std::make_shared<AppBook>(rows.at(at), owner);
    };
    if (order.empty()) {
        // Many books at once: a search that finds much of a large library
        // makes its books on every processor, not on the caller's alone.
        const int parts = InParallel::parts(count, kBooksPerPart);
        if (parts > 1) {
            books.resize(count);
            AppBookRef* const made = books.data();
            InParallel::run(parts, [&](int part) {
                const auto [first, end] = InParallel::slice(count, parts, part);
                for (qsizetype i = first; i < end; ++i)
                    made[i] = bookOf(i);
            });
            return books;
        }
    }
    if (order.empty() || qsizetype(order.size()) != rows.size()) {
        books.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            books.append(bookOf(rowAt(i)));
        return books;
    }
    std::vector<AppBookRef> asRead(size_t(rows.size()));
    for (qsizetype at = 0; at < rows.size(); ++at)
        asRead[size_t(at)] = bookOf(at);
    books.reserve(count);
    for (const quint32 at : order)
        books.append(std::move(asRead[at]));
    return books;
}

QList<AppBookRef> LibraryRows::booksForQuery(const QString& sql, const QVariantList& values, BookDetails details,
                                               BookOrder order)
{
    if (details.testFlag(BookDetail::Basic))
        return basicBooksFromRows(bySortTitle(mConnection.fetchRows(sql, values), order), details);
    return booksFromEntities(bySortTitle(mConnection.fetch(sql, values), order), details);
}

QList<AppBookRef> LibraryRows::booksForStatement(SQLiteStatement statement, const QVariantList& values,
                                                   BookDetails details, BookOrder order)
{
    if (!details.testFlag(BookDetail::Basic))
        return booksFromEntities(bySortTitle(preparedEntities(statement, values), order), details);
    mConnection.setStatus(AppLibraryStatus::Fine);
    if (statement.isNull()) {
        mConnection.setStatus(mConnection.isValid() ? AppLibraryStatus::EmptyStatement : AppLibraryStatus::NotOpen);
        return {};
    }
    const SQLiteRecordSetRef rows = statement.select(values);
    return rows ? basicBooksFromRows(bySortTitle(mConnection.p_fetchRows(rows), order), details) : QList<AppBookRef>();
}

