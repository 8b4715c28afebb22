#pragma once
// MobiUnpacker: MOBI, PRC, AZW and AZW3 books unpacked in-process through
// libmobi into the folder layouts the MOBI and Kindle readers read.
//
// MOBI layout (Layout::Mobi), at the top of the destination:
//   images/resourceNNNNN.<ext>  the pictures (the pages' links point here)
//   partNNNNN.html               the pages, in reading order
//   <book>.opf                   dc metadata; x-metadata/EmbeddedCover names
//                                the cover as "images/<file>"
//   <book>.ncx                   the table of contents
// Kindle layout (Layout::Kindle): an EPUB folder under "mobi8/":
//   mobi8/mimetype, mobi8/META-INF/container.xml -> OEBPS/content.opf,
//   mobi8/OEBPS/ (the OPF, toc.ncx, pages, styles, pictures, fonts) and a
//   finished mobi8/<book>.epub whose first entry is "mimetype", stored.
// A Kindle book holding only the older MOBI part gets its mobi8/ from that
// part. Every href of an OPF names a file that is there.
//
// DRM is never removed: an encrypted book unpacks only its plain header
// metadata and its pictures (no pages).
//
// Scope::Catalogue unpacks what a catalogue reads of any book the same way
// (the header's metadata, the pictures straight from their records, the
// cover among them; no pages, and no finished .epub in the Kindle layout):
// the text is neither decompressed nor parsed, so no libxml2 lock is taken.
//
// Writes go through the sink (names, caps). Blocks the caller; any thread.
// The parse of the book's text holds the process-wide libxml2 lock
// (LibXmlLock.h) for as long as it runs: libmobi ends it with
// xmlCleanupParser(), which must never meet another thread's libxml2 call.
// Loading the file, its metadata and the writing of the layout do not use
// libxml2 and run in parallel.

#include <QString>

class UnpackSink;

namespace MobiUnpacker {

enum class Layout { Mobi, Kindle };
enum class Scope { Whole, Catalogue };

// True when the book was unpacked; else *status holds an ExtractionStatus code.
bool unpack(const QString& path, UnpackSink& sink, Layout layout, qint64* status, Scope scope = Scope::Whole);

} // namespace MobiUnpacker
