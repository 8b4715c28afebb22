#pragma once
// AppBookReaders: which e-book record class serves a format, and where the
// record classes come from. The per-format classes and the package readers
// live in the e-book libraries; each registers a maker for its class name
// here ("ZNTEBookEPUB", "ZNTEBookPDF", ...). A class without a maker makes
// no record, exactly like a format without a reader.
//
// The reader table (an extension to its class name) is fixed here; the
// makers and the metadata loader are installed at start-up (or by a test)
// and then only read: register before other threads ask.
#include "core/FolderItem.h"
#include "ebook/record/ZNTEBook.h"

#include <functional>

namespace AppBookReaders {

// A new, empty record of one class, made without an archive consumer.
using Maker = std::function<ZNTEBookLib::ZNTEBookRef()>;
// Binds a consumer on file to record and reads its embedded metadata.
using MetadataLoader = std::function<void(const ZNTEBookLib::ZNTEBookRef& record, const FolderItem& file)>;

void registerMaker(const QString& className, Maker maker); // an empty maker removes it
void setMetadataLoader(MetadataLoader loader);
MetadataLoader metadataLoader();

// The class name of a format (no leading "."): comic extensions first, then
// the e-book table; "" for "doc", "docx" and anything else.
QString classNameForFormat(const QString& format);
// A new record of that class through its maker; none without one.
ZNTEBookLib::ZNTEBookRef make(const QString& className);

} // namespace AppBookReaders
