#pragma once
// What the concrete citation styles share besides the reference text
// helpers: the book's citation fields, author names cut into words, month
// names, the year text, the date of citing, the common values (container,
// edition, volume, first page) and the fills that remove a fragment when
// their value is missing. Free functions without state; callable from any
// thread; none fails.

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
// The initials of words run together, upper case, no periods: "Mara Lena"
// gives "ML".
QString runTogetherInitials(const QStringList& words);

// The filler for a missing name where a style writes one ("not defined").
inline const QString kNotDefined = QStringLiteral("n.d.");

// Placeholders that the templates of several styles hold.
inline const QString kTitle = QStringLiteral("^title");
inline const QString kOwnerCollection = QStringLiteral("^ownercollection");
inline const QString kPublisher = QStringLiteral("^publisher");
inline const QString kPubYear = QStringLiteral("^pubyear");

// The English name of a month (kFullMonthNames), "January" for 1; empty
// outside 1 to 12.
QString fullMonthName(int month);
// Its three-letter form without a period, "Jan" for 1; empty outside 1 to 12.
QString monthAbbreviation(int month);

// The year in decimal digits; empty for none.
QString yearText(const std::optional<ZNTEBookLib::PublicationDate>& date);

// The day a reference is built on, for the "viewed" and "cited" dates:
// today, or the day that the environment variable FOLVANE_CITATION_TODAY
// gives as "YYYY-MM-DD" (tests fix the day with it; a value that is not a
// day is ignored).
ZNTEBookLib::PublicationDate citingDate();

// The work that holds the item: name (the citation data's "jrnlName") when
// there is one, else the book's collection, else kNotDefined.
QString containerName(const QString& name, const ZNTEBookLib::ZNTEBook& book);
// Puts containerName(name, book) in place of kOwnerCollection.
void fillContainer(ReferenceText& reference, const QString& name, const ZNTEBookLib::ZNTEBook& book);
// Removes the place of publication with its colon (" ^publoc:", else
// "^publoc: "): the book record never knows the place.
void removePlaceAndColon(ReferenceText& reference);
// The book's source when it names an edition (holds "ed.", letter case
// ignored: "2nd ed.", "Revised Ed."); empty otherwise.
QString editionText(const ZNTEBookLib::ZNTEBook& book);
// The book's number in its collection as cited, a fraction kept ("2",
// "2.5"); empty when it has none above 0.
QString seriesNumberText(const ZNTEBookLib::ZNTEBook& book);
// The volume: the citation data's volume, else seriesNumberText.
QString volumeText(const QString& volume, const ZNTEBookLib::ZNTEBook& book);
// The first page of a range "first-last": the text before the first "-".
QString firstPage(const QString& range);

// Puts authors in place of "^auths". An empty author list first removes the
// first of fragments that the template holds (with its punctuation), so no
// stray ", " is left where the authors would stand; only when none is there
// does "^auths" give way to the empty text.
void fillAuthors(ReferenceText& reference, const QString& authors, std::initializer_list<QString> fragments);

// Puts value in place of placeholder, or, when value is empty, removes the
// first of fragments that the reference holds (list the forms with their
// separators first). True when the value went in.
bool fillOrRemove(ReferenceText& reference, const QString& placeholder, const QString& value,
                  std::initializer_list<QString> fragments);

} // namespace ZNTCitationLib
