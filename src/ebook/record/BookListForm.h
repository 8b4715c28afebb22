#pragma once
// The book-list form of a book: one dictionary per book, as the application
// writes it (a book package's "metadata.plist", the text of a dragged book,
// an entry of the citation engine's book list) and as the application and
// the engine read it back. This is the one key table of that form: the
// application's writer and reader and the engine's reader all go through
// it, so they cannot disagree.
//
// Keys (frozen: stored packages and the engine's input use them; matched
// without regard to letter case when read), in the order written:
//
//   key               value                              written
//   "status"          integer: the book's status bits    when the owner gives it   (owner's)
//   "uid"             text: the library record's uid    with a record, as all below (owner's)
//   "title" "audience" "language" "publisher"   texts
//   "date"            "YYYY", "YYYY-MM" or "YYYY-MM-DD"  only when the book has a date
//   "subject"         text: the category
//   "type"            the type code (see BookTypeMapping)
//   "source"          text
//   "description"     the synopsis, UTF-8 in Base64 (lines of 76)
//   "creator" "rightsholder"   lists of texts: authors, rights holders
//   "identifier"      list of "type|value" texts
//   "keywords" "notes"         lists of texts: keywords, annotations
//   "sort"            text: the library record's sort title     (owner's)
//   "rating"          real
//   "citdata"         the citation data, UTF-8 in Base64  only when not empty
//   "collection"      text: the series (owner collection)
//   "collectionIndex" integer, -1 outside a series
//   "pages"           integer                            only when above 0
//   "reviews"         list of review dictionaries        only when there are any (owner's)
//
// The keys marked owner's hold what the e-book record does not keep; they
// travel in BookListOwnerValues. Reading is lenient: a text key takes a
// number as its text, a number key a numeric text; a value of the wrong
// kind leaves its field as it was (a list key that holds no list empties
// the list); unknown keys are ignored. Free functions without state;
// callable from any thread; nothing fails or throws.

#include "core/Dictionary.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace ZNTEBookLib {

class ZNTEBook;

// What the form carries beside the e-book record.
struct BookListOwnerValues {
    std::optional<qint64> status; // written when set; read when a number
    QString uid;
    QString sort;
    QVariant reviews;             // written when a non-empty list; read as found
};

// The record keeps the type as the application shows it or as a code; the
// form always holds the code. A mapping turns one into the other; without
// one the text goes across unchanged.
using BookTypeMapping = std::function<QString(const QString&)>;

// The form of book (none: the owner's status alone), keys in table order.
Dictionary bookListForm(const ZNTEBook* book, const BookListOwnerValues& owner,
                        const BookTypeMapping& typeCodeOfLabel = {});

// Reads form into book (none: only the owner's values are read) and answers
// the owner's values. A null form reads nothing.
BookListOwnerValues readBookListForm(const Dictionary& form, ZNTEBook* book,
                                     const BookTypeMapping& typeLabelOfCode = {});

// The texts of a list value: each element with a text form (text, number,
// Boolean) as its text, up to the first element without one (what follows
// it is not read); a value that is not a list gives none.
QStringList bookListTexts(const QVariant& value);

} // namespace ZNTEBookLib
