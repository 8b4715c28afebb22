#pragma once
// MobiHeader: whether the header of a MOBI, PRC, AZW or AZW3 book reads,
// told before the book is unpacked: the Palm database header and record
// list, record 0 with its text records inside the book, and a MOBI header
// (which only a PRC of plain PalmDOC text, type "TEXtREAd", goes without)
// whose compression, text encoding, length and full name are consistent.
// Only libmobi's loading runs, never its parse of the text, so libxml2 is
// not reached. Blocks its caller while it reads; any thread.

#include "ebook/extraction/UnpackLibraries.h"

#include <QString>
#include <memory>
#include <optional>

namespace MobiHeader {

// 0 when the header reads; else an ExtractionStatus code: kTooLarge for a
// book past the entry cap (the unpacker refuses it too), kUnreadable.
qint64 status(const QString& path);

// libmobi's loading of the book at path into *book (through the unpacking
// module, UnpackLibraries.h), the one way every reader of these books loads
// them; preferKf8 as the module's openMobi takes it. 0, kTooLarge past the
// entry cap, or kUnreadable (and no book), also when the module cannot be
// loaded and for a record list that does not describe the file (records out
// of order, or starting past its end), which libmobi would size by wrapping
// 32-bit differences into allocations of up to 4 GB.
qint64 load(const QString& path, std::optional<bool> preferKf8, std::unique_ptr<UnpackLibraries::MobiBook>* book);

} // namespace MobiHeader
