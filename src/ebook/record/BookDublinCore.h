#pragma once
// Reading a Dublin Core element set into an e-book record: the metadata of
// an OPF file, and of the packages whose readers find such a set (EPUB, ODT,
// HTML, MOBI...). The other direction is ZNTEBook::dcElementsSet().
//
// What each element name gives (names, attribute names and "aut" compared
// without regard to letter case; attributes matched by local name, so
// "opf:role" and "role" are one). An EPUB 3 package says with refinements
// (meta elements refining an element's id, see PackageRefinements) what
// EPUB 2 says with attributes; each is read where the other would be:
//   title         the main title: the first (in display-seq order where
//                 given) whose title-type is "main", else the first that is
//                 no subtitle, collection or edition title
//   publisher, language, description, accrualPeriodicity, accrualPolicy,
//   audience, source, type
//                 the first element with a text, trimmed, under the key
//   creator       the texts of the creators without a role or with the
//                 role "aut", in order, as a list; their file-as values are
//                 the authors' sort forms. A list of the one placeholder
//                 "Unknown" is no author.
//   identifier    per element: bookUIDToString(its scheme, its text) when it
//                 has a scheme or an identifier-type (an ONIX code or a
//                 scheme's name); without one, a text in our own
//                 "type|value" form as it is, "isbn:", "urn:isbn:", "doi:"
//                 and "urn:doi:" naming the kind, a URN its scheme, else the
//                 bare text with no scheme; rejected identifiers left out
//   subject       the texts of all elements joined by ";"
//   date          the first readable date (an element whose event is
//                 "publication" first), at its precision (PublicationDate)
//   rightsHolder  the texts, as a list
// and of the package's meta elements:
//   belongs-to-collection  of collection-type "series": the series, its
//                 group-position the index (the last such one wins)
// Every other element and attribute is passed over.
//
// A field is written only when the set supplies a value for it: a set
// without creators (or with empty or non-author creators only) keeps the
// record's authors, an unreadable date keeps the record's date, an empty
// title element keeps the title. What is written replaces the record's value.
// Values go into the record's dictionary directly, the date through
// setPubblicationDate. One thread at a time (that of the record).

#include "ebook/metadata/ZNTMetadataElement.h"

#include <memory>

class ZNTDCElementsSet;

namespace ZNTEBookLib {

class ZNTEBook;

// Nothing happens without a set or with one that is not valid. packageMeta:
// the package's other metadata elements, whose refinements are read.
void bookMetadataFromDCElements(ZNTEBook& book, const std::shared_ptr<ZNTDCElementsSet>& set,
                                const ZNTMetadataLib::ZNTMetadataElementList& packageMeta = {});

} // namespace ZNTEBookLib
