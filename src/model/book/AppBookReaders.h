#pragma once
// AppBookReaders: which e-book record class serves a format, where the
// record classes and the book-file readers come from, and which reader pane
// shows a record. The per-format classes and the package readers live in
// the e-book libraries; each registers a maker for its class name here
// ("ZNTEBookEPUB", "ZNTEBookPDF", ...), and the package readers register
// the maker of the archive consumer that a record reads its file through.
// A class without a maker makes no record, exactly like a format without a
// reader; without a consumer maker no file is read.
//
// The reader and viewer tables are fixed here; the makers are installed at
// start-up (or by a test) and then only read: register before other threads
// ask. Nothing here fails: absence is answered with none or "".
#include "core/FolderItem.h"
#include "ebook/record/ZNTEBook.h"

#include <functional>

namespace AppBookReaders {

// A new, empty record of one class, made without an archive consumer.
using Maker = std::function<ZNTEBookLib::ZNTEBookRef()>;
// A new archive consumer over one book file (the package readers' book
// consumer, with a new extractor bound to the file); none when it cannot be
// made. The record that loads from it keeps it for its whole life.
using ConsumerMaker = std::function<ZNTEBookLib::ZNTEBook::ConsumerRef(const FolderItem& file)>;

void registerMaker(const QString& className, Maker maker); // an empty maker removes it
void setConsumerMaker(ConsumerMaker maker);                // an empty maker removes it
// Registers the makers of the thirteen record classes of ebook/formats and the
// consumer maker of the package readers (AppBookConsumer over a new
// AppBookExtractor on the file). The application's start-up runs it before
// other threads ask; tests that need real readers call it. Running it again
// changes nothing.
void installStandardReaders();

// The class name of a format (no leading "."): comic extensions first, then
// the e-book table; "" for anything else.
QString classNameForFormat(const QString& format);
// A new record of that class through its maker; none without one.
ZNTEBookLib::ZNTEBookRef make(const QString& className);
// A new consumer on file through the installed maker; none for none or
// without a maker.
ZNTEBookLib::ZNTEBook::ConsumerRef makeConsumer(const FolderItem& file);

// An HTML book, as the HTML record decides (ZNTEBookHTML::isEBookHTML).
bool isEBookHTML(const FolderItem& item);

// The reader panes of the reader window. The window makes the pane; the
// model only says which one shows a record.
enum class ViewerKind { None, ImageBased, PDF, TextBased, HTMLBased };
// By the record's class: comic and DjVu pictures, PDF, RTF (also RTFD and
// plain text) as text, EPUB, ODT, MOBI, Kindle, HTMLZ, CHM and HTML books
// as HTML; a LIT record, a plain ZNTEBook, any other class and none: None.
// Every record class derives directly from ZNTEBook, so the class name of a
// record names its row.
ViewerKind viewerKindForClass(const QString& className);
ViewerKind viewerKindForRecord(const ZNTEBookLib::ZNTEBookRef& record);

} // namespace AppBookReaders
