// AppDatabase: rows of "resource" to books, the formats of a book, books and
// covers by id.
#include "library/AppDatabase.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBLocation.h"
#include "database/records/RecordValues.h"

using namespace ZNTDatabaseLib;
using ZNTCoreLib::ZNTDataReference;

namespace {

const QString kTitle = QStringLiteral("title");
const QString kIndexInCollection = QStringLiteral("resourceIndexInCollection");

} // namespace

AppBookRef AppDatabase::p_bookFromStorableBasic(const ZNTDBStorableRef& row, bool loadCover)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBResource>(row->data());
    // Lists show what the row holds, an untitled row too.
    auto book = std::make_shared<AppBook>(record, true);
    record->setOwner(pp_ownerRef());
    if (loadCover) {
        const QByteArray cover = pp_pictureBytes(record->pictureID());
        if (!cover.isEmpty())
            book->book()->setCover(cover);
    }
    return book;
}

AppBookRef AppDatabase::p_bookFromStorable(const ZNTDBStorableRef& row, bool loadCover)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBResource>(row->data());
    record->setOwner(pp_ownerRef());
    record->setObjectHistory(p_getObjectHistory(record));
    auto book = std::make_shared<AppBook>(record, false);
    if (!book->isValid())
        return nullptr;
    const qint64 id = record->id();
    const ZNTEBookLib::ZNTEBookRef ebook = book->book();

    ebook->setAuthors(p_contributors(QString(AppBookContributor::kRoleAuthor), id));
    const QStringList publishers = p_contributors(QString(AppBookContributor::kRolePublisher), id);
    if (!publishers.isEmpty())
        ebook->setPublisher(publishers.first());

    book->addFormat(listOfBookFormats(book));

    const ZNTDBStorableList collections = p_getCollectionsForBook(id);
    if (!collections.isEmpty() && collections.first()) {
        const Dictionary first = collections.first()->data();
        ebook->setOwnerCollection(RecordValues::text(first.value(kTitle)));
        ebook->setIndexInOwnerCollection(RecordValues::integer(first.value(kIndexInCollection)));
    }

    book->addReview(p_reviews(id, QString()));
    if (loadCover) {
        const QByteArray cover = pp_pictureBytes(record->pictureID());
        if (!cover.isEmpty())
            ebook->setCover(cover);
    }
    book->setAnnotations(p_annotations(id, QStringLiteral("resource_annotations_link")));
    return book;
}

QList<AppBookRef> AppDatabase::p_booksFromRawList(const ZNTDBStorableList& rows, bool basic, bool loadCover)
{
    QList<AppBookRef> books;
    books.reserve(rows.size());
    for (const ZNTDBStorableRef& row : rows) {
        AppBookRef book = basic ? p_bookFromStorableBasic(row, loadCover) : p_bookFromStorable(row, loadCover);
        if (book)
            books.append(std::move(book));
    }
    return books;
}

QList<DBResourceFormatRef> AppDatabase::listOfBookFormats(const AppBookRef& book)
{
    QList<DBResourceFormatRef> formats;
    if (!book || !book->existsInDB())
        return formats;
    const auto owner = pp_ownerRef();
    for (const ZNTDBStorableRef& row :
         p_getBookAssociatedInfo(QString(DBResourceFormat::kTable), book->resource()->id())) {
        auto format = std::make_shared<DBResourceFormat>(row->data());
        format->setOwner(owner);
        if (const DBLocationRef stored = p_getLocation(format->locationID())) {
            auto location = std::make_shared<ZNTDataReference>();
            location->setContent(stored->content());
            location->setDataType(stored->dataType());
            location->setLabel(stored->label());
            format->setLocation(location);
        }
        // A format whose file is missing stays listed: the book shows it
        // as missing, and only the user removes it.
        formats.append(format);
    }
    return formats;
}

AppBookRef AppDatabase::bookByID(qint64 bookID)
{
    return p_bookFromStorable(p_getEntityByID(bookID, DBResource::kTable), false);
}

QList<AppBookRef> AppDatabase::bookByIDs(const QList<qint64>& bookIDs)
{
    QList<AppBookRef> books;
    for (const ZNTDBStorableRef& row : p_getEntitiesByIDs(bookIDs, DBResource::kTable))
        books.append(p_bookFromStorable(row, false));
    return books;
}

QImage AppDatabase::bookCoverGet(const AppBookRef& book)
{
    if (!book || !book->existsInDB())
        return QImage();
    return imageByID(book->resource()->pictureID());
}
