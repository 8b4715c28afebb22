#pragma once
// MobiHeader: whether the header of a MOBI, PRC, AZW or AZW3 book reads,
// told before the book is unpacked: the Palm database header and record
// list, record 0 with its text records inside the book, and a MOBI header
// (which only a PRC of plain PalmDOC text, type "TEXtREAd", goes without).
// Only libmobi's loading runs, never its parse of the text, so libxml2 is
// not reached. Blocks its caller while it reads; any thread.

#include <QString>

namespace MobiHeader {

// 0 when the header reads; else an ExtractionStatus code: kTooLarge for a
// book past the entry cap (the unpacker refuses it too), kUnreadable.
qint64 status(const QString& path);

} // namespace MobiHeader
