#pragma once
// The OpenLibrary module: its identifier kinds and the addresses of its
// covers service (a book's cover, an author's picture), which the session
// and the search documents fetch pictures from.
//
// An address is the covers base, then "/b/" (covers) or "/a/" (authors),
// the kind's segment, "/", the value as one path segment (percent-encoded:
// a "/" or ".." of a value stays inside it), "-", the size's letter and
// ".jpg". The covers base is the setting "openlibrary"/"covers" (one for
// the session and the records) unless a caller gives its own.
// Free functions without state: any thread; none fails.

#include <QString>

namespace ZNTOpenLibraryLib {

// The kinds of identifier a picture or a book is asked by.
enum class olibIdentifierTypes : qint64 {
    oclc = 1,          // OCLC number, books key "oclc:"
    isbn = 2,          // ISBN, "isbn:"
    pictureId = 3,     // OpenLibrary picture id (cover or author picture)
    olid = 4,          // OpenLibrary id, "olid:"
    lccn = 5,          // Library of Congress control number, "lccn:"
    goodreads = 6,     // GoodReads id
    librarything = 7,  // LibraryThing id
};

// The setting "openlibrary"/"covers" (https when it names no scheme);
// empty when not set.
QString coversAddress();

// The picture's path segment of kind: "oclc", "isbn", "id", "olid", "lccn",
// "goodreads", "librarything"; "" for any other value.
QString pp_coverSegment(olibIdentifierTypes kind);
// "S", "M", "L" for the sizes 1 to 3; "M" for any other (0 included).
QString pp_sizeLetter(qint64 size);

// A book's cover. Empty when value is empty, kind is 0 or there is no
// covers base; an unknown kind gives an empty segment ("/b//...").
QString pp_imageCoverURL(olibIdentifierTypes kind, const QString& value, qint64 size,
                         const QString& coversBase = coversAddress());
// An author's picture: only the kinds 3 ("id") and 4 ("olid") have a
// segment; otherwise as pp_imageCoverURL.
QString pp_authorCoverURL(olibIdentifierTypes kind, const QString& value, qint64 size,
                          const QString& coversBase = coversAddress());

} // namespace ZNTOpenLibraryLib
