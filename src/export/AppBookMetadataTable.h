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
//
// It is also the base of the two table exporters: the header row and each
// book's row come from here; a subclass only makes the lines (p_headerLine,
// p_rowLine).

#include "export/AppBookMetadataExporter.h"
#include "model/book/AppBook.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <array>

namespace MetadataExporterLib {

class AppBookMetadataTable : public AppBookMetadataExporter {
public:
    static constexpr int kColumns = 11;
    static constexpr int kCollectionColumn = 7;
    using Row = std::array<QString, kColumns>;
    // A book's fields and whether its collections were looked up, as
    // row() gives them (BookTableRows reads them from the library's rows).
    struct TableBook {
        Row fields;
        bool collectionsLookedUp = false;
    };

    AppBookMetadataTable();                      // a table of no type: makes no lines

    // The header names: every key localised but "uid".
    QStringList headerNames() const;
    // The fields of a book that has its metadata record (the caller checks).
    Row row(const AppBookRef& book, bool& collectionsLookedUp) const;
    // The Rating field of a rating.
    QString ratingText(double rating) const { return pp_rating(rating); }

    // The same text as toString, from books given as their fields: the
    // header line (appendHeader, before the first book) and each book's
    // line, appended to out (one buffer: nothing is made per field).
    void appendHeader(QString& out) const { out += p_headerLine(headerNames()); }
    void appendRows(QString& out, const QList<TableBook>& books) const;

protected:
    explicit AppBookMetadataTable(qint64 type);
    void p_writeOpening(Sink& out, const AppBookRef& first) override;
    bool p_writeBook(Sink& out, const AppBookRef& book) override;
    virtual QString p_headerLine(const QStringList& names) const { Q_UNUSED(names); return {}; }
    // Appends a book's line to line.
    virtual void p_appendRow(QString& line, const Row& fields, bool collectionsLookedUp) const
    {
        Q_UNUSED(line);
        Q_UNUSED(fields);
        Q_UNUSED(collectionsLookedUp);
    }

private:
    QString pp_rating(double rating) const;

    QLocale mLocale;                                 // the user's, for the rating
    mutable QHash<double, QString> mRatings;         // ratings are few: each formatted once
    QString mLine;                                   // the line being made, its room kept
};

} // namespace MetadataExporterLib
