#pragma once
// AppBookKinds: what kind of book a file or an extension is, which class of
// metadata record reads a format, the record or book of a file, and which
// formats the built-in reader can show. Every call is a static one over
// the file-type table and the readers' registry (AppBookReaders).

#include "core/FolderItem.h"
#include "ebook/record/ZNTEBook.h"

#include <QString>
#include <memory>

class AppBook;
using AppBookRef = std::shared_ptr<AppBook>;

class AppBookKinds {
public:
    // Extension tests against the file-type table ("application/ebooks",
    // "application/comics"): the argument carries its leading "." and is
    // compared in lower case, nothing trimmed. Any thread.
    static bool isEBookExtension(const QString& dottedExtension);
    static bool isComicBookExtension(const QString& dottedExtension);
    // "pdf", letter case ignored, with or without one leading ".".
    static bool isPDFBookExtension(const QString& extension);
    // The same by a file's (or folder's) name; false for none.
    static bool isEBook(const FolderItem& item);
    static bool isComicBook(const FolderItem& item);
    static bool isPDFBook(const FolderItem& item);
    // A file a book keeps as one of its formats: an e-book or a comic by
    // its name, or a folder that holds an HTML book (whatever its name).
    static bool isBookFile(const FolderItem& item);
    // A new record of the class that serves the format (AppBookReaders);
    // none for an empty name, a format without a reader or a class without
    // a registered maker.
    static ZNTEBookLib::ZNTEBookRef ebookForFormat(const QString& format);
    // The record of an existing file or folder: a folder holding an HTML
    // book (AppBookReaders::isEBookHTML) is one, any other item goes by its
    // extension.
    // Its metadata source is "FILE". withMetadata loads the record through a
    // new archive consumer on the item (AppBookReaders::makeConsumer), which
    // the record keeps. Without metadata, without a consumer maker, or when
    // the record's class refuses the file or fails reading it (a ZNTException),
    // a fresh record takes the item's whole name as title and its URL as
    // location. None when nothing serves it.
    // forReading: the record is loaded to be read (ZNTEBook::setForReading).
    static ZNTEBookLib::ZNTEBookRef ebookForFile(const FolderItem& item, bool withMetadata, bool forReading = false);
    static AppBookRef bookForFile(const FolderItem& item, bool withMetadata, bool forReading = false);
    static AppBookRef bookForFormat(const QString& format, const QString& title);
    // Whether the built-in reader can show a format (no leading "." needed).
    static bool isBookFormatViewable(const QString& format);
};
