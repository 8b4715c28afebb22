#pragma once
// The OPF metadata file ("metadata.opf") that the library keeps beside every
// book, and the OPF files that other programs write (the book folders of
// other e-book managers' libraries among them).
//
// Written (OPF 2.0.1, UTF-8):
//   package  version="2.0.1" unique-identifier="BookId" xmlns=OPF
//     metadata  xmlns:dc xmlns:opf
//       dc:...            the record's Dublin Core set (dcElementsSet), one
//                         element per value, no attributes, but for:
//                         identifiers, as other managers write them: the
//                         scheme in opf:scheme and the bare value
//                         (bookUIDParts: "ISBN|978..." gives scheme "ISBN");
//                         subjects, one element per item of the ";" list;
//                         the descriptions last, as plain text (RTF converted)
//       meta name="folvane:series"        content=series    when the series is named
//       meta name="folvane:series_index"  content=index     with it; "-1" for none
//       meta name="folvane:note"          content=note      one per note
//       meta name="folvane:keyword"       content=keyword   one per keyword
//       meta name="folvane:rating"        content=rating    when the rating is not 0
//     manifest, spine     empty
//     guide    reference type="cover" title=<name up to its first "."> href=<name>
//              when a cover file name is given (percent-encoded as a URI)
// Frozen: the library's book folders hold these files.
//
// Read: the Dublin Core set through bookMetadataFromDCElements; then every
// other child of metadata with a "name" attribute, by the part of the name
// after its last ":" (letter case ignored), whatever the prefix:
//   series_index  the series index, a fraction kept ("2.5"; "1.0" is 1);
//                 text that is no number changes nothing
//   series        the series name
//   note          collected; they replace the record's notes when any
//   keyword       collected; they replace the record's keywords when any
//   rating        our own prefix as written (0 to 5); any other prefix on
//                 the ten-point scale that other e-book managers write,
//                 halved; kept within 0 to 5
// then the cover: each guide reference of type "cover", the last one
// decides. Its href, without fragment or query, percent-decoded, is
// resolved against the OPF file's folder and must name a file inside that
// folder (no "..", URL scheme or link leading out) whose last extension is
// jpg, jpeg, png or gif and whose bytes are such a picture; then it becomes
// the record's cover file and cover. A reference that fails leaves the
// record without cover and cover file. Finally the source type "OPFFILE".
//
// A file that is missing, not XML, has no "package" root or no metadata
// leaves the record unchanged. One thread at a time (that of the record).

#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ZNTEBookLib {

class ZNTEBook;

// Writes through the one writer, zntSaveFile (an existing file is replaced
// whole, or stays as it was). False without a file item or when the file cannot be written.
bool bookMetadataToOPFFile(const ZNTEBook& book, const FolderItem& file, const QString& coverFileName);
// The bytes bookMetadataToOPFFile writes; none when they cannot be made.
std::optional<QByteArray> bookMetadataToOPFBytes(const ZNTEBook& book, const QString& coverFileName);

// True when the file was an OPF package with metadata (and so was read).
bool bookMetadataFromOPFFile(ZNTEBook& book, const FolderItem& file);

} // namespace ZNTEBookLib
