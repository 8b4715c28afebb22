#pragma once
// The book format table: from a file extension, the descriptor of the book
// format (display name, MIME type, type identifier, magic bytes, content
// type) that the record stores under "containerFormat" and the library
// stores as the description of a book's format. The rows are the program's
// one format registry (core/FormatRegistry.h), so the record, the file types
// and the extractor agree on every format. A pure look-up: any thread.

#include "core/ZNTCoreFormatInfo.h"

#include <QString>
#include <memory>

namespace ZNTEBookLib {

// A new descriptor, owned by the caller, or nullptr for an extension (given
// without its dot, letter case ignored, whole text) that has no book format.
// Its extension is the one the format records ("odt" for "fodt", "djvu" for
// "djv", "mobi" for "prc", in small letters), else the argument as written.
std::shared_ptr<ZNTCoreFormatInfo> bookFormatInfo(const QString& extension);

} // namespace ZNTEBookLib
