#pragma once
// DjvuStructure: whether a DjVu file's chunks hold together, told before its
// pages are asked for (djvulibre's tools draw what they can of a book cut
// short, and take a length past the end as it stands).
//
// A DjVu file is an IFF tree, big-endian:
//  offset size meaning
//     0    4  "AT&T" (optional)
//     0    4  "FORM"
//     4    4  length of what follows
//     8    4  type: "DJVU" (one page) or "DJVM" (a document of several)
//    12       chunks: id (4 printable characters), length (4), data, padded
//             to an even length; a "FORM" chunk holds a type and chunks again
// A "DJVM" document starts with its directory, "DIRM":
//     0    1  flags: 0x80 bundled (its pages inside this file), version
//     1    2  number of components
//     3  4*n  bundled only: each component's offset in the file
//
// The structure holds when every chunk lies inside its parent, the tree
// inside the file, and each bundled component's offset is the start of one
// of the document's "FORM" chunks. Only headers are read (never a page's
// data). Blocks its caller; any thread.

#include <QString>

namespace DjvuStructure {

// 0 when the structure holds; else an ExtractionStatus code: kUnreadable
// (the file cannot be read or does not hold together), kTooManyEntries
// (more chunks than any book has).
qint64 status(const QString& path);

} // namespace DjvuStructure
