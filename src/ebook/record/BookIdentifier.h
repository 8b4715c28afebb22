#pragma once
// The identifier text of a book: a type name, "|" and the value ("ISBN|9780306406157").
// The e-book record stores each identifier in this form, the OPF file
// writes it as the text of a dc:identifier, and the library database keeps
// the same pair in its own "^" form. Pure functions: any thread.

#include <QString>

namespace ZNTEBookLib {

// The identifier text of a value under a scheme as a source names it, or the
// empty text for a value that cannot be an identifier of its type.
//
// The scheme is cut into words (runs of letters, letter case ignored:
// "ISBN-13", "urn:isbn" and "isbn13" all hold the word "isbn") and the first
// row whose word it holds decides:
//   word            type                          value written, rejected when
//   isbn            "ISBN"                        "urn:isbn:" or an "ISBN" label,
//                                                 blanks and dashes removed, x as X;
//                                                 fewer than 10 or more than 13 left
//   ean             "EAN"                         blanks and dashes removed
//   asin            "Amazon ID" (10 characters),  unchanged
//                   else "ASIN"
//   google          "Google ID"                   unchanged
//   itunes          "iTunes ID"                   unchanged
//   amazon          "Amazon ID"                   unchanged
//   goodreads       "GoodReads ID"                unchanged
//   librarything    "LibraryThing ID"             unchanged
//   marvel          "Marvel ID"                   unchanged
//   comicvine       "ComicVine ID"                unchanged
//   doi             "DOI"                         a "doi:" or resolver-address head
//                                                 removed; rejected without "/" or
//                                                 when the part before it does not
//                                                 begin with "10"
//   (none)          the scheme as given           unchanged
// Words are whole: "ocean" is no EAN, "googleplex" no Google ID. A value
// written as a URN ("urn:isbn:...") under an empty scheme takes its scheme
// from the URN.
QString bookUIDToString(const QString& scheme, const QString& value);

// An identifier text as other managers write it in an OPF file: the
// scheme (opf:scheme) and the bare value. "ISBN|9780306406157" gives
// ("ISBN", "9780306406157"), "Amazon ID|B000FA5ZEG" ("AMAZON", ...): each
// row's scheme reads back through bookUIDToString as the same type; a type
// of no row is the scheme as it is. A text without a type ("|" first or
// missing) gives no scheme and the whole text.
struct BookUIDParts {
    QString scheme;
    QString value;
};
BookUIDParts bookUIDParts(const QString& text);

// The value of an ISBN as bookUIDToString writes it, or the empty text when
// it is rejected.
QString normalisedIsbn(const QString& value);

} // namespace ZNTEBookLib
