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
// otherwise the field is empty, as every empty field is in both exports.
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
#include <vector>

namespace MetadataExporterLib {

class AppBookMetadataTable : public AppBookMetadataExporter {
public:
    static constexpr int kColumns = 11;
    static constexpr int kCollectionColumn = 7;
    using Row = std::array<QString, kColumns>;
    // The fields of many books as row() gives them, in one UTF-8 text (no
    // string per field, read in the order written): each book's fields one
    // after the other.
    // BookTableRows fills it from the library's rows.
    class TableRows {
    public:
        qsizetype size() const { return qsizetype(mEnds.size()) / kColumns; }
        bool isEmpty() const { return mEnds.empty(); }
        void clear();                                // keeps the room
        void append(const Row& fields);
        QString field(qsizetype book, int column) const;
        // Every field, one after the other; field i of book b ends at fieldEnd(b, i).
        const QByteArray& text() const { return mText; }
        qsizetype fieldEnd(qsizetype book, int column) const { return mEnds[std::size_t(book * kColumns + column)]; }

    private:
        QByteArray mText;
        std::vector<qsizetype> mEnds;
    };

    AppBookMetadataTable();                      // a table of no type: makes no lines

    // The header names: every key localised but "uid".
    QStringList headerNames() const;
    // The fields of a book that has its metadata record (the caller checks).
    Row row(const AppBookRef& book) const;
    // The Rating field of a rating.
    QString ratingText(double rating) const { return pp_rating(rating); }

    // The same text as toString, in UTF-8 (the bytes write() gives), from
    // books given as their fields: the header line (appendHeader, before
    // the first book) and each book's line, appended to out (one buffer:
    // nothing is made per field).
    void appendHeader(QByteArray& out) const { out += p_headerLine(headerNames()).toUtf8(); }
    void appendRows(QByteArray& out, const TableRows& books) const;

protected:
    explicit AppBookMetadataTable(qint64 type);
    void p_writeOpening(Sink& out, const AppBookRef& first) override;
    bool p_writeBook(Sink& out, const AppBookRef& book) override;
    virtual QString p_headerLine(const QStringList& names) const { Q_UNUSED(names); return {}; }
    // Appends the lines of books to out; by default p_appendRow for each.
    virtual void p_appendRows(QByteArray& out, const TableRows& books) const;
    // Appends a book's line to line.
    virtual void p_appendRow(QString& line, const Row& fields) const
    {
        Q_UNUSED(line);
        Q_UNUSED(fields);
    }

private:
    QString pp_rating(double rating) const;

    QLocale mLocale;                                 // the user's, for the rating
    mutable QHash<double, QString> mRatings;         // ratings are few: each formatted once
    QString mLine;                                   // the line being made, its room kept
};

} // namespace MetadataExporterLib
