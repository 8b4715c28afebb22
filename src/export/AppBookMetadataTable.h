#pragma once
// AppBookMetadataTable: the eleven columns that the comma- and tab-separated
// exports share, in their order: Title, uid, Author(s), Publisher,
// Published, Language, Genre, Collection, Rating, Identifiers, Format. The
// two exports differ only in how they join, quote and end what this gives.
//
// A field is the book's value as text, items of a list joined without
// blanks: authors and identifiers by ";", languages, collections and
// formats by ",". Published is the date at its stored precision ("1999",
// "1999-05", "2015-06-01"), empty without one. Rating is "#.0" with the
// user's decimal separator (".0" for 0). Collection is looked up only for a
// book whose record names a series and that a library database holds;
// otherwise collectionsLookedUp is false and the field empty.
//
// Reads the books it is given (and, for collections, their library through
// its connection): the caller's thread, which must own that connection.

#include "model/book/AppBook.h"

#include <QLocale>
#include <QStringList>
#include <array>

namespace MetadataExporterLib {

class AppBookMetadataTable {
public:
    static constexpr int kColumns = 11;
    static constexpr int kCollectionColumn = 7;
    using Row = std::array<QString, kColumns>;

    AppBookMetadataTable();

    // The header names: every key localised but "uid".
    QStringList headerNames() const;
    // The fields of a book that has its metadata record (the caller checks).
    Row row(const AppBookRef& book, bool& collectionsLookedUp) const;

private:
    QLocale mLocale;                                 // the user's, for the rating
};

} // namespace MetadataExporterLib
