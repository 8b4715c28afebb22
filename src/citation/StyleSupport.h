#pragma once
// What the concrete citation styles share besides the reference text
// helpers: the book's citation fields, author names cut into words, the
// year text and the fill of the author placeholder. Free functions without
// state; callable from any thread; none fails.

#include "citation/ReferenceText.h"
#include "core/Dictionary.h"
#include "ebook/record/PublicationDate.h"

#include <QStringList>
#include <optional>

namespace ZNTEBookLib { class ZNTEBook; }

namespace ZNTCitationLib {

// The fields of the book's citation data ("jrnlName", "volume", "issue",
// "pgrng", "confloc", "confdate", ...); empty when it has none or they do
// not read.
Dictionary citationFields(const ZNTEBookLib::ZNTEBook& book);
// The text under key; the empty text when the key is missing.
QString fieldText(const Dictionary& fields, const QString& key);

// The book's authors, each trimmed, without empty names, in stored order.
QStringList authorNames(const ZNTEBookLib::ZNTEBook& book);
// A name's words: runs of blanks separate them, so stray blanks make no
// empty word. Given names first, the family name last.
QStringList nameWords(const QString& name);
// The first character of a word in upper case and ".": "Mara" gives "M.".
QString initial(const QString& word);

// The year in decimal digits; empty for none.
QString yearText(const std::optional<ZNTEBookLib::PublicationDate>& date);

// Puts authors in place of "^auths". An empty author list first removes the
// first of fragments that the template holds (with its punctuation), so no
// stray ", " is left where the authors would stand; only when none is there
// does "^auths" give way to the empty text.
void fillAuthors(ReferenceText& reference, const QString& authors, std::initializer_list<QString> fragments);

} // namespace ZNTCitationLib
