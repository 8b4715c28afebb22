// AppDatabase: rows of "resource" to books, the formats of a book, books and
// covers by id, books adopted from another connection.
#include "library/AppDatabase.h"

#include "core/InParallel.h"
#include "core/TextCollation.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBLocation.h"
#include "database/records/DBObjectHistory.h"
#include "database/records/RecordValues.h"
#include "library/LibraryAnnotations.h"
#include "library/LibraryBookLists.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "library/LibraryReviews.h"
#include "library/SchemaNames.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <span>

using namespace ZNTDatabaseLib;
using ZNTCoreLib::ZNTDataReference;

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

Qt::SortOrder AppDatabase::directionOf(BookOrder order)
{
    return order == BookOrder::BySortTitleDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
}

ZNTDBRowList AppDatabase::p_bySortTitle(ZNTDBRowList rows, BookOrder order)
{
    if (order == BookOrder::AsRead || rows.size() < 2)
        return rows;
    std::vector<quint32> asRead(size_t(rows.size()));
    std::iota(asRead.begin(), asRead.end(), quint32(0));
    const std::vector<qsizetype> sorted = pp_sortTitleOrder(rows, asRead, directionOf(order));
    ZNTDBRowList ordered;
    ordered.reserve(rows.size());
    for (const qsizetype at : sorted)
        ordered.append(std::move(rows[at]));
    return ordered;
}

std::vector<qsizetype> AppDatabase::pp_sortTitleOrder(const ZNTDBRowList& rows, std::span<const quint32> sequence,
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

ZNTDBStorableList AppDatabase::p_bySortTitle(ZNTDBStorableList rows, BookOrder order)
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

AppBookRef AppDatabase::p_bookFromStorableBasic(const ZNTDBStorableRef& row, BookDetails details)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBResource>(row->data());
    // Lists show what the row holds, an untitled row too.
    auto book = std::make_shared<AppBook>(record, true);
    record->setOwner(pp_ownerRef());
    if (details.testFlag(BookDetail::Cover)) {
        const QByteArray cover = pp_pictureBytes(record->pictureID());
        if (!cover.isEmpty())
            book->book()->setCover(cover);
    }
    return book;
}

AppBookRef AppDatabase::p_bookFromStorable(const ZNTDBStorableRef& row, BookDetails details)
{
    return pp_fullBook(row, details, [this](const DBResourceRef& record) {
        const qint64 id = record->id();
        FullBookParts parts;
        parts.history = p_getObjectHistory(record);
        parts.authors = LibraryContributors(*this).p_contributors(QString(AppBookContributor::kRoleAuthor), id);
        parts.publishers = LibraryContributors(*this).p_contributors(QString(AppBookContributor::kRolePublisher), id);
        parts.formats = pp_formatsOfBook(id);
        const ZNTDBStorableList collections = LibraryCollections(*this).p_getCollectionsForBook(id);
        if (!collections.isEmpty() && collections.first()) {
            const Dictionary first = collections.first()->data();
            parts.inCollection = true;
            parts.collection = RecordValues::text(first.value(kTitle));
            parts.indexInCollection = RecordValues::real(first.value(SchemaNames::kIndexInCollection));
        }
        parts.reviews = LibraryReviews(*this).p_reviews(id, QString());
        parts.annotations = LibraryAnnotations(*this).p_annotations(id, QStringLiteral("resource_annotations_link"));
        return parts;
    });
}

AppBookRef AppDatabase::pp_fullBook(const ZNTDBStorableRef& row, BookDetails details,
                                    const std::function<FullBookParts(const DBResourceRef& record)>& readParts)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBResource>(row->data());
    record->setOwner(pp_ownerRef());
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
        const QByteArray cover = pp_pictureBytes(record->pictureID());
        if (!cover.isEmpty())
            ebook->setCover(cover);
    }
    book->setAnnotations(parts.annotations);
    return book;
}

QList<AppBookRef> AppDatabase::p_booksFromRawList(const ZNTDBStorableList& rows, BookDetails details)
{
    QList<AppBookRef> books;
    books.reserve(rows.size());
    const bool basic = details.testFlag(BookDetail::Basic);
    for (const ZNTDBStorableRef& row : rows) {
        AppBookRef book = basic ? p_bookFromStorableBasic(row, details) : p_bookFromStorable(row, details);
        if (book)
            books.append(std::move(book));
    }
    return books;
}

QList<AppBookRef> AppDatabase::p_basicBooksFromRows(ZNTDBRowList rows, BookDetails details,
                                                   std::span<const quint32> order)
{
    QList<AppBookRef> books;
    if (rows.isEmpty())
        return books;
    const qsizetype count = order.empty() ? rows.size() : qsizetype(order.size());
    const auto owner = pp_ownerRef();
    const auto rowAt = [&](qsizetype i) { return order.empty() ? i : qsizetype(order[size_t(i)]); };
    if (details.testFlag(BookDetail::Cover)) {
        // The covers are read on this connection, book after book.
        books.reserve(count);
        const int pictureColumn = rows.first().shape()->indexOf(DBResource::kColumnPictureID);
        for (qsizetype i = 0; i < count; ++i) {
            const ZNTDBRow& row = rows.at(rowAt(i));
            auto book = std::make_shared<AppBook>(row, owner);
            const QByteArray bytes = pp_pictureBytes(row.integer(pictureColumn));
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

QList<AppBookRef> AppDatabase::p_booksForQuery(const QString& sql, const QVariantList& values, BookDetails details,
                                               BookOrder order)
{
    if (details.testFlag(BookDetail::Basic))
        return p_basicBooksFromRows(p_bySortTitle(mConnection->fetchRows(sql, values), order), details);
    return p_booksFromRawList(p_bySortTitle(mConnection->fetch(sql, values), order), details);
}

QList<AppBookRef> AppDatabase::p_booksForStatement(SQLiteStatement statement, const QVariantList& values,
                                                   BookDetails details, BookOrder order)
{
    if (!details.testFlag(BookDetail::Basic))
        return p_booksFromRawList(p_bySortTitle(p_preparedRows(statement, values), order), details);
    mConnection->setStatus(0);
    if (statement.isNull()) {
        mConnection->setStatus(isValid() ? -50 : kStatusNotOpen);
        return {};
    }
    const SQLiteRecordSetRef rows = statement.select(values);
    return rows ? p_basicBooksFromRows(p_bySortTitle(mConnection->p_fetchRows(rows), order), details) : QList<AppBookRef>();
}

QList<DBResourceFormatRef> AppDatabase::listOfBookFormats(const AppBookRef& book)
{
    if (!book || !book->existsInDB())
        return {};
    return pp_formatsOfBook(book->resource()->id());
}

QList<DBResourceFormatRef> AppDatabase::pp_formatsOfBook(qint64 bookID)
{
    QList<DBResourceFormatRef> formats;
    for (const ZNTDBStorableRef& row : p_getBookAssociatedInfo(QString(DBResourceFormat::kTable), bookID))
        formats.append(pp_formatOf(row, p_getLocation(DBResourceFormat(row->data()).locationID())));
    return formats;
}

DBResourceFormatRef AppDatabase::pp_formatOf(const ZNTDBStorableRef& row, const DBLocationRef& stored)
{
    auto format = std::make_shared<DBResourceFormat>(row->data());
    format->setOwner(pp_ownerRef());
    if (stored) {
        auto location = std::make_shared<ZNTDataReference>();
        location->setContent(stored->content());
        location->setDataType(stored->dataType());
        location->setLabel(stored->label());
        format->setLocation(location);
    }
    // A format whose file is missing stays listed: the book shows it
    // as missing, and only the user removes it.
    return format;
}

AppBookRef AppDatabase::bookByID(qint64 bookID)
{
    return p_bookFromStorable(p_getEntityByID(bookID, DBResource::kTable), BookDetail::Full);
}

QList<AppBookRef> AppDatabase::bookByIDs(const QList<qint64>& bookIDs)
{
    QList<AppBookRef> books;
    const ZNTDBStorableList rows = p_getEntitiesByIDs(bookIDs, DBResource::kTable);
    const QHash<qint64, AppBookRef> byID = pp_fullBooksOfRows(rows);
    for (const ZNTDBStorableRef& row : rows) {
        if (AppBookRef book = byID.value(RecordValues::integer(row->data().value(QStringLiteral("id")))))
            books.append(std::move(book));
    }
    return books;
}

namespace {

// A record another connection read, handed to owner; one never stored keeps none.
template <typename Owner, typename Record>
void adoptRecord(const Owner& owner, const Record& record)
{
    if (record && record->owner() && record->owner() != owner)
        record->setOwner(owner);
}

// The notes and reviews a book or collection holds.
template <typename Owner, typename Item>
void adoptNotesAndReviews(const Owner& owner, Item& item)
{
    for (const DBReviewsRef& review : item.availableReviews())
        adoptRecord(owner, review);
    for (const DBAnnotationsRef& annotation : item.annotations())
        adoptRecord(owner, annotation);
}

} // namespace

void AppDatabase::adoptBooks(const QList<AppBookRef>& books)
{
    const auto owner = pp_ownerRef();
    const auto adopt = [&owner](const auto& record) { adoptRecord(owner, record); };
    for (const AppBookRef& book : books) {
        // A book still holding its row makes its record with the new owner.
        if (!book || book->setPendingRecordOwner(owner))
            continue;
        const DBResourceRef record = book->resource();
        adopt(record);
        adopt(record->objectHistory());
        // A basic book holds its row alone; asking it for formats would make
        // a main format from its metadata before anyone needs one.
        if (book->isBasic())
            continue;
        for (const DBResourceFormatRef& format : book->availableFormats())
            adopt(format);
        for (const DBResourceFormatRef& format : book->availableLocalizations())
            adopt(format);
        adoptNotesAndReviews(owner, *book);
    }
}

void AppDatabase::adoptCollection(const AppBookCollectionRef& collection)
{
    if (!collection)
        return;
    const auto owner = pp_ownerRef();
    const auto adopt = [&owner](const auto& record) { adoptRecord(owner, record); };
    adopt(collection->collection());
    adopt(collection->location());
    adoptNotesAndReviews(owner, *collection);
}

void AppDatabase::adoptContributor(const AppBookContributorRef& contributor)
{
    if (!contributor)
        return;
    const auto owner = pp_ownerRef();
    adoptRecord(owner, contributor->contributor());
    adoptRecord(owner, contributor->location());
}

ZNTDBStorableList AppDatabase::p_preparedRows(SQLiteStatement statement, const QVariantList& values)
{
    mConnection->setStatus(0);
    if (statement.isNull()) {
        mConnection->setStatus(isValid() ? -50 : kStatusNotOpen);
        return {};
    }
    const SQLiteRecordSetRef rows = statement.select(values);
    return rows ? mConnection->p_fetchEntities(rows) : ZNTDBStorableList();
}

QList<AppBookRef> AppDatabase::listOfBooks(BookDetails details)
{
    return LibraryBookLists(*this).listOfBooks(details);
}
