#pragma once
// The citation data of a book (journal, volume, issue, pages, ISSN,
// conference) as the record stores it under "citrawdata", the library stores
// it with each book and the citation engine reads it:
//
//   <citdata><jrnlName>...</jrnlName><volume>...</volume>...</citdata>
//
// one XML document whose root "citdata" is its first node (an XML
// declaration may precede it), one child element per field, the value as the
// element's text. The fields read back are "jrnlName", "volume", "issue",
// "issuetype", "jrnlID", "issn", "pgrng", "confloc" and "confdate" (names
// matched without regard to letter case, kept as the text spells them).
// Frozen: stored in libraries and handed to the citation engine.
//
// Several ISSNs are separated by "^" in the text and by ";" in the
// dictionary: the reader turns "^" into ";" and the writer turns ";" back
// into "^", so that reading a stored text and writing it back changes
// nothing. Pure functions: any thread.

#include "core/Dictionary.h"

#include <QString>
#include <functional>

namespace ZNTEBookLib {

// The fields of the text, values as texts; a new, empty dictionary for an
// empty text, a text that is not XML or whose first node is not "citdata".
// An element without text adds nothing; a later element of a field wins.
Dictionary bookCitationDataToDictionary(const QString& text);

// The same fields handed to field one by one, in the text's order, without
// a dictionary: a field met again is handed again (the later one is the one
// the dictionary keeps), a name as the text spells it.
using BookCitationField = std::function<void(const QString& name, const QString& value)>;
void forEachBookCitationField(const QString& text, const BookCitationField& field);
// The same, always through the XML reader's tree (the plain shape of most
// texts is read without one).
void testOnlyForEachBookCitationFieldOfTree(const QString& text, const BookCitationField& field);

// The text of the fields: one element per key whose value, as text, is not
// empty, in the dictionary's key order; any key that is an XML name is
// written. An empty "citdata" root for none or an empty dictionary.
QString bookCitationDictionaryToData(const Dictionary& fields);

} // namespace ZNTEBookLib
