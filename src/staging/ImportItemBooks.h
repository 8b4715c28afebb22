#pragma once
// ImportItemBooks: the bridge between a staged book of an import session
// (DBResourceForImport, a row of the session database) and the library's
// book (AppBook) and record (DBResource, ZNTEBook): an item made from a book
// or a record, an item refilled from one, and the library book and record an
// item gives. Everything goes through the item's public calls; the item
// itself knows nothing of this bridge.
//
// Stateless; an item is used by one thread at a time, as its own calls are.
// Nothing here reports an error: none or an invalid book or record makes
// nothing or changes nothing, and an invalid item converts to a default
// object.

#include "core/FolderItem.h"
#include "database/records/DBResource.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"
#include "staging/DBResourceForImport.h"

class ImportItemBooks {
public:
    // None for none or an invalid book, and for a book whose formats name
    // files none of which is a book file (AppBookKinds::isBookFile). The
    // book's files: its formats' locations, a library-relative one under
    // libraryFolder (none: the documents folder, as AppBook::fileForFormat
    // has it).
    static DBResourceForImportRef createWithAppBook(const AppBookRef& book, const FolderItem& libraryFolder = FolderItem());
    static DBResourceForImportRef createWithBook(const ZNTEBookLib::ZNTEBookRef& record); // the same
    // (A staged cloud file: ImportCloudItem.)

    // Reads the item's first file once (its metadata and cover) and refills
    // the item from it; nothing when loaded or when the file gives no book.
    static void loadBook(DBResourceForImport& item);
    // The same with the book read from the first file elsewhere (a worker):
    // nothing when loaded or for none or an invalid book.
    static void loadBook(DBResourceForImport& item, const AppBookRef& read);

    // The library record (type key for the label); none of the other values.
    // An invalid item gives an empty record.
    static DBResourceRef toResource(const DBResourceForImport& item);
    // A library book with the item's metadata, its formats (translated copies
    // included) and its reviews. Cloud and web entries give no format. An
    // invalid item gives an empty book.
    // Cover::LeftOut: the book without the cover's bytes (for one who gives
    // them later, from the item's image()).
    enum class Cover { Included, LeftOut };
    static AppBookRef toAppBook(const DBResourceForImport& item, Cover cover = Cover::Included);

    // Every field from the record, as it gives them (empty ones included);
    // nothing for an invalid record. The cover: its file when that exists,
    // else its picture, else the item's stays.
    static void updateMetadataWithBook(DBResourceForImport& item, const ZNTEBookLib::ZNTEBookRef& record);
    // The record's fields, then the book's uid and sort title; the reviews
    // become the book's.
    static void updateMetadataWithBook(DBResourceForImport& item, const AppBookRef& book);

    // Citation data, or a type whose code is one of the academic types.
    static bool isResourceAccademicWork(const DBResourceForImportRef& item);

private:
    // An item's first fill: its reviews cleared, then the record's fields;
    // loaded when the record keeps its archive open.
    static void pp_initMetadata(DBResourceForImport& item, const ZNTEBookLib::ZNTEBookRef& record);
    // The same from a book, then its uid, sort title and reviews.
    static void pp_initMetadata(DBResourceForImport& item, const AppBookRef& book);
};
