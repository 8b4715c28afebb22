#pragma once
// The reference text helpers that every citation style shares: page ranges,
// capitalised titles, the book's web address and its DOI. Module functions
// without state; callable from any thread. None of them fails: missing input
// gives the empty text or leaves the reference as it was.

#include "citation/ReferenceText.h"

#include <QString>

namespace ZNTEBookLib { class ZNTEBook; }

namespace ZNTCitationLib {

// Fills the page fragment of reference (such as ", pp. ^pst-^pend") from a
// range "first-last", or removes the fragment when the range is empty or
// has no first page. A range is cut at "-": the first piece is the first
// page, the second the last; further pieces are ignored and blanks kept.
// A lone first page turns the fragment's own "pp." into "p." and drops
// "-^pend"; nothing outside the fragment changes. When the reference lacks
// the fragment, "^pst" and "^pend" are filled wherever they stand.
void pp_pageRangeToCitation(const QString& range, ReferenceText& reference, const QString& fragment);

// The page reference of a range: "pp. " and the whole range when it has a
// first and a last page, "p. " and the first page for a lone page, the empty
// text for an empty range or one without a first page.
QString pp_pageRangeToCitation(const QString& range);

// The title with its words capitalised, words being what single blanks
// separate (the spacing is kept). Every word: the first letter of each word
// is raised, except that the small words (a, an, the, and, but, or, for,
// nor, of, in, on, at, to, by, as) are lower case unless they open the
// title, close it or follow a colon; first word only: the first word alone.
// A word with a capital after its first letter ("iPhone", "DNA") is left
// as written; no other letter is ever lowered.
QString pp_titleToCapitalizedTitle(const QString& title, bool firstWordOnly);

// The book's web address: its location when that is an http, https or ftp
// address (without the scheme and "://" when withoutScheme is set: the text
// up to a further "://"), else its source when that holds "://" (whole),
// else the empty text.
QString pp_getURL(const ZNTEBookLib::ZNTEBook& book, bool withoutScheme);

// The value of the book's first identifier whose type holds "doi" (letter
// case ignored), unchanged; the empty text when there is none.
QString pp_getDOI(const ZNTEBookLib::ZNTEBook& book);

} // namespace ZNTCitationLib
