// ImportItemBooks: a staged item made from, refilled from and converted to
// the library's book and record (see the header for the rules).
#include "staging/ImportItemBooks.h"

#include "model/book/AppBookKinds.h"
#include "base/AppLists.h"
#include "base/AppLocalizedLists.h"
#include "model/book/AppModelEnvironment.h"
#include "staging/StagedFileUrls.h"

// ---- Making an item

DBResourceForImportRef ImportItemBooks::createWithAppBook(const AppBookRef& book, const FolderItem& libraryFolder)
{
    if (!book || !book->isValid())
        return nullptr;
    // The empty title gives a placeholder title and a fresh uid; the next call replaces both with
    // the book's own when its record is valid.
    auto item = std::make_shared<DBResourceForImport>(QString());
    pp_initMetadata(*item, book);
    QList<FolderItem> files;
    for (const DBResourceFormatRef& format : book->availableFormats()) {
        if (const FolderItem file = AppBook::fileForFormat(format, libraryFolder); !file.isNull())
            files.append(file);
    }
    // setFilesList keeps e-book and comic files only, so the item may end up with fewer files than
    // were collected. A book for which no file was found at all passes the check below and still
    // becomes an item.
    item->setFilesList(files);
    // A book read from files that are no book files would be stored without
    // any: it makes no item.
    if (!files.isEmpty() && item->filesList().isEmpty())
        return nullptr;
    QList<FolderItem> copies;
    for (const DBResourceFormatRef& format : book->availableLocalizations())
        copies.append(AppBook::fileForFormat(format, libraryFolder));
    item->setFilesLocalizedList(copies);
    return item;
}

DBResourceForImportRef ImportItemBooks::createWithBook(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record || !record->isValid())
        return nullptr;
    // The uid made here stays, as a bare record brings none of its own; createWithAppBook takes
    // the library's uid instead.
    auto item = std::make_shared<DBResourceForImport>(QString());
    pp_initMetadata(*item, record);
    const QString location = record->location();
    if (!location.isEmpty()) {
        // A file URL is turned into a file first, while any other location is stored as the text
        // it is. setUrls then looks at the item's marker to decide whether a location that is not
        // a web address may stay, so the metadata, which sets the marker, has to be in place by
        // now.
        if (location.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const FolderItem file = stagedFileOfUrl(location);
            if (!file.isNull())
                item->setFilesList({file});
        } else {
            item->setUrls({location});
        }
    }
    return item;
}

void ImportItemBooks::pp_initMetadata(DBResourceForImport& item, const ZNTEBookLib::ZNTEBookRef& record)
{
    // Cleared before the record is checked, so an invalid record still leaves the item without
    // reviews, though its other values are untouched.
    item.reviews().clear();
    if (!record || !record->isValid())
        return;
    updateMetadataWithBook(item, record);
    // A record without an archive consumer leaves the item not loaded, and loadBook will then
    // still read its first file.
    item.setLoaded(record->archiveConsumer() != nullptr);
}

void ImportItemBooks::pp_initMetadata(DBResourceForImport& item, const AppBookRef& book)
{
    if (!book || !book->isValid())
        return;
    // Must run first: it clears the reviews and derives a sort title from the record. The lines
    // below then put the library row's own sort in place of the derived one and add the book's
    // reviews to the emptied list; run the other way round, both would be lost.
    pp_initMetadata(item, book->book());
    const DBResourceRef record = book->resource();
    item.setUid(record->uid());
    item.setSort(record->sort());
    item.reviews().append(book->availableReviews());
}

// ---- Reading the first file

void ImportItemBooks::loadBook(DBResourceForImport& item)
{
    if (item.loaded())
        return;
    // An item without a file, such as one staged from the cloud, is left as it is and may be tried
    // again later.
    const FolderItem first = item.file();
    if (first.isNull())
        return;
    loadBook(item, AppBookKinds::bookForFile(first, true));
}

// Takes a book that has already been read. The item gets that book's uid, sort and reviews as well
// as its metadata, so anything keyed by the item's earlier uid must not be relied on afterwards.
void ImportItemBooks::loadBook(DBResourceForImport& item, const AppBookRef& read)
{
    if (item.loaded() || !read || !read->isValid())
        return;
    item.setLoaded(true);
    pp_initMetadata(item, read);
}

// ---- Converting an item

DBResourceRef ImportItemBooks::toResource(const DBResourceForImport& item)
{
    // The result is never null: an invalid item gives a record with no values from it.
    auto record = std::make_shared<DBResource>(QString());
    if (!item.isValid())
        return record;
    record->setTitle(item.title());
    record->setSort(item.sort());
    // An empty uid is not written, so it cannot wipe one the new record may already have.
    if (!item.uid().isEmpty())
        record->setValueForKey(QString(DBResource::kColumnUid), item.uid());
    record->setAudience(item.audience());
    record->setStatus(item.status());
    record->setLanguage(item.language());
    record->setGenre(item.genre());
    record->setRating(item.rating());
    const auto environment = AppModelEnvironment::shared();
    // The item holds the type's label as shown, while the record wants its code. Without an
    // environment there is no list to look it up in, and the label is stored unchanged.
    record->setType(environment ? environment->localizedLists().bookTypeForLabel(item.type()) : item.type());
    if (const auto date = item.pubblicationDate())
        record->setPubblicationDateText(date->text());
    // Passed on in its packed form, with separators and escapes intact; toAppBook hands over the
    // unpacked list instead.
    record->setRightsHolder(item.rawRightsHolder());
    return record;
}

AppBookRef ImportItemBooks::toAppBook(const DBResourceForImport& item, Cover withCover)
{
    auto book = std::make_shared<AppBook>();
    if (!item.isValid())
        return book;
    const DBResourceRef record = book->resource();
    if (!item.uid().isEmpty())
        record->setValueForKey(QString(DBResource::kColumnUid), item.uid());
    record->setSort(item.sort());
    const ZNTEBookLib::ZNTEBookRef ebook = book->book();
    ebook->setTitle(item.title());
    // The e-book takes the label itself, unlike the record made by toResource.
    ebook->setType(item.type());
    ebook->setCategory(item.genre());
    // image() is called only when the cover is wanted, since it may have to read the cover file or
    // fetch the bytes from the session.
    if (const auto cover = withCover == Cover::Included ? item.image() : std::nullopt)
        ebook->setCover(cover);
    ebook->setLanguage(item.language());
    ebook->setAuthors(item.authors());
    ebook->setAuthorSortForms(item.authorSortForms());
    ebook->setPublisher(item.publisher());
    ebook->setPubblicationDate(item.pubblicationDate());
    ebook->setSynopsis(item.synopsis());
    ebook->setRating(item.rating());
    ebook->setIdentifiers(item.identifiers());
    ebook->setOwnerCollection(item.ownerCollection());
    ebook->setIndexInOwnerCollection(item.indexInCollection());
    book->setStatus(item.status());
    ebook->setKeywords(item.keywords());
    ebook->setAnnotations(item.notes());
    ebook->setAudience(item.audience());
    ebook->setRightsHolder(item.rightsHolder());
    ebook->setSource(item.source());
    ebook->setCitationData(item.citationData());
    ebook->setNumberOfPages(item.pagesCount());
    // Passing true brings in the translated copies along with the book's own formats.
    for (const DBResourceFormatRef& format : item.formatsList(true))
        book->addFormat(AppBook::FormatList{format});
    for (const DBReviewsRef& review : item.reviews())
        book->addReview(AppBook::ReviewList{review});
    return book;
}

// ---- Refilling an item

void ImportItemBooks::updateMetadataWithBook(DBResourceForImport& item, const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record || !record->isValid())
        return;
    item.setTitle(record->title());
    // A cover file wins over bytes. It is tested here because setImageFile stores an empty text
    // for anything but an existing plain file, and the bytes would then not be tried. Each setter
    // clears what the other stored, so the item keeps one kind of cover. A record with neither
    // leaves the item's present cover alone, whereas a missing date below clears the item's date.
    const FolderItem coverFile = record->coverFile();
    if (!coverFile.isNull() && coverFile.isFile())
        item.setImageFile(coverFile);
    else if (const std::optional<QByteArray> cover = record->cover())
        item.setImage(cover);
    item.setType(record->type());
    item.setGenre(record->category());
    item.setLanguage(record->language());
    // Reads the language back from the item, so it must follow setLanguage; earlier, the title
    // would be adjusted by the rules of the previous language.
    item.setSort(AppBook::adjustTitleForSort(record->title(), item.language()));
    item.setAuthors(record->authors());
    item.setAuthorSortForms(record->authorSortForms());
    item.setPublisher(record->publisher());
    // Copied as the record gives it: none clears the item's date.
    if (const std::optional<ZNTEBookLib::PublicationDate> date = record->pubblicationDate())
        item.setPubblicationDate(date);
    else
        item.clearPubblicationDate();
    item.setSynopsis(record->synopsis());
    item.setRating(record->rating());
    item.setIdentifiers(record->identifiers());
    item.setOwnerCollection(record->ownerCollection());
    item.setMetadataSourceType(record->metadataSourceType());
    item.setIndexInCollection(record->indexInOwnerCollection());
    item.setKeywords(record->keywords());
    item.setNotes(record->annotations());
    item.setSource(record->source());
    item.setAudience(record->audience());
    item.setRightsHolder(record->rightsHolder());
    item.setImagesCount(record->numberOfImages());
    item.setPagesCount(record->numberOfPages());
    item.setCitationData(record->citationData());
}

void ImportItemBooks::updateMetadataWithBook(DBResourceForImport& item, const AppBookRef& book)
{
    if (!book || !book->isValid())
        return;
    // Emptied first so that refilling twice does not list the reviews twice. Unlike
    // pp_initMetadata, this path leaves the loaded flag alone.
    item.reviews().clear();
    updateMetadataWithBook(item, book->book());
    const DBResourceRef record = book->resource();
    item.setUid(record->uid());
    // Replaces the sort just derived from the title with the one in the library's row.
    item.setSort(record->sort());
    item.reviews().append(book->availableReviews());
}

bool ImportItemBooks::isResourceAccademicWork(const DBResourceForImportRef& item)
{
    if (!item)
        return false;
    // Citation data settles it alone, whatever the type, and needs no environment.
    if (!item->citationData().isEmpty())
        return true;
    const auto environment = AppModelEnvironment::shared();
    if (!environment)
        return false;
    // The list holds codes, so the label is translated before the comparison. A label that gives
    // no code counts as not academic.
    const QString code = environment->localizedLists().bookTypeForLabel(item->type());
    return !code.isEmpty() && environment->lists().academicTypes().contains(code, Qt::CaseInsensitive);
}
