/*
 * Answers what a browsing view asks of a book: identity() and readsFromLibrary() get by on what
 * the stored row holds, while fields() goes through the record, history and formats.
 */
#include "ui/library/BookListAccess.h"

#include "database/records/DBObjectHistory.h"

namespace BookListAccess {

Identity identity(const AppBook& book)
{
    // From the row of a basic book: reading an id must not make its records.
    const qint64 id = book.storedID();
    // Without a stored id the picture id is dropped too, so the caller gets {0, 0}.
    if (id == 0)
        return {};
    return Identity{id, book.storedPictureID()};
}

QList<AppBookRef> books(const QList<ZNTViewableItemRef>& items)
{
    QList<AppBookRef> list;
    list.reserve(items.size());
    // The cast gives null for a null item or one that is no book; both are skipped.
    for (const ZNTViewableItemRef& item : items)
        if (auto book = std::dynamic_pointer_cast<AppBook>(item))
            list.append(std::move(book));
    return list;
}

bool readsFromLibrary(const AppBook& book)
{
    return book.isBasic() && book.existsInDB();
}

BookListFields fields(AppBook& book)
{
    BookListFields f;
    f.status = book.status();
    // A book without a record yields its status alone; id and title keep their defaults.
    const ZNTEBookLib::ZNTEBookRef record = book.book();
    if (!record)
        return f;
    f.id = identity(book).id;
    f.title = record->title();
    f.authors = record->authors().join(QLatin1Char(';'));
    f.genre = record->category();
    if (const auto date = record->pubblicationDate())
        f.published = date->text();
    f.series = record->ownerCollection();
    f.seriesIndex = record->indexInOwnerCollection();
    if (const DBResourceRef resource = book.resource()) {
        if (const DBObjectHistoryRef history = resource->objectHistory()) {
            const QDateTime created = history->creationDate();
            if (created.isValid())
                f.added = created.date().toString(Qt::ISODate);
        }
    }
    const AppBook::FormatList formats = book.availableFormats();
    // A null first format still counts here, but leaves mainFormat unset.
    f.formatCount = formats.size();
    if (!formats.isEmpty() && formats.first())
        f.mainFormat = formats.first()->format();
    return f;
}

} // namespace BookListAccess
