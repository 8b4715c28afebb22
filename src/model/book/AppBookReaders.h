#pragma once
// AppBookReaders: which e-book record class serves a format, where the
// record classes and the book-file readers come from, and which reader pane
// shows a record. Which class reads which extensions, and which pane shows
// a class, is the format table's (core/FormatRegistry). The per-format
// classes and the package readers live in the e-book libraries; each class
// gets a maker here under its class name ("ZNTEBookEPUB", "ZNTEBookPDF",
// ...), and the package readers register the maker of the archive consumer
// that a record reads its file through. A class without a maker makes no
// record, exactly like a format without a reader; without a consumer maker
// no file is read.
//
// The makers are installed at start-up (or by a test) and then only read:
// register before other threads ask. Nothing here fails: absence is
// answered with none or "".
#include "core/FolderItem.h"
#include "core/FormatRegistry.h"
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

// The format table's row for a format text as the model's callers give it:
// the extension without its "." (letter case ignored), or a comic extension
// with it; nullptr for anything else, and for a format that is no book file.
const FormatRegistry::Format* bookFormat(const QString& format);
// The class name of a format (bookFormat's row); "" for anything else.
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
using ViewerKind = FormatRegistry::ViewerKind;
// By the record's class: comic and DjVu pictures, PDF, RTF (also RTFD and
// plain text) as text, EPUB, ODT, MOBI, Kindle, HTMLZ, CHM and HTML books
// as HTML; a LIT record, a plain ZNTEBook, any other class and none: None.
// Every record class derives directly from ZNTEBook, so the class name of a
// record names its row.
ViewerKind viewerKindForClass(const QString& className);
ViewerKind viewerKindForRecord(const ZNTEBookLib::ZNTEBookRef& record);

} // namespace AppBookReaders
