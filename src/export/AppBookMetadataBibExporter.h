#pragma once
// AppBookMetadataBibExporter: the books as BibTeX (export type 3, ".bib"):
// one entry a line, in the books' order, "\n" between lines and none after
// the last. Streams like the other exporters: each book's entry is built and
// written, nothing holds the whole text.
//
// A book's entry (entryFor):
//   type       the type dictionary's entry type for the book's kind (its
//              stored code; a label a record holds maps to its code), "misc"
//              for a kind it does not list; its required fields preset "n/a"
//   key        the uid of the book's library record
//   title, author (" and " between names), publisher: always, "" when empty
//   year       the publication year; month (two digits) only where the type
//              requires it and the date has one. No date: neither is set
//   series     the series; volume its number, only when it has one
//   doi, isbn  identifiers of those types (whatever the letter case of the
//              type: one field each; a later value wins)
//   abstract   the synopsis as plain text, when there is one
//   keywords, annote   each item in braces, joined by ","
//   from the citation data: journal, volume, number, pages (first--last, a
//              single page alone), issueType, issn (several joined by ",")
// Values are stored already made safe for the file (ZNTBibTexLib.h), so the
// entries are exactly what the file holds.
//
// Reads the books it is given: the caller's thread. Failures as the base's.

#include "export/AppBookMetadataExporter.h"
#include "export/bibtex/AppBibTexDictionary.h"
#include "export/bibtex/ZNTBibTexEntity.h"

#include <QHash>
#include <memory>
#include <vector>

namespace MetadataExporterLib {

class AppBookMetadataBibExporter : public AppBookMetadataExporter {
public:
    AppBookMetadataBibExporter();
    ~AppBookMetadataBibExporter() override;

    // The entry of a book that has its metadata record (the caller checks),
    // built on the type dictionary of the export under way (or a new one).
    ZNTBibTexLib::ZNTBibTexEntityRef entryFor(const AppBookRef& book);
    // entryFor(book)->appendTo(out), written straight from the book: the
    // fields are kept in a list of their own, each type looked up once per
    // export. The same text.
    void appendEntry(QString& out, const AppBookRef& book);

protected:
    // Nothing to read ahead: an entry's series is its record's own.
    void p_prepare(const QList<AppBookRef>& books) override;
    void p_writeOpening(Sink& out, const AppBookRef& first) override;
    bool p_writeBook(Sink& out, const AppBookRef& book) override;

private:
    // An entry type as the writing needs it: looked up once per stored book type.
    struct EntryType {
        bool valid = false;                          // an entry of an invalid type writes nothing
        QString name;
        QStringList required;
    };
    // An entry's fields: names without regard to letter case, in the order
    // first set (as the entry's property bag keeps them).
    class Fields {
    public:
        void clear() { mCount = 0; }
        void set(const QString& name, const QString& value);
        void remove(const QString& name);
        void appendTo(QString& out) const;
    private:
        struct Field {
            QString name;
            QString value;
        };
        std::vector<Field> mFields;                  // the first mCount are the entry's; the room is kept
        std::size_t mCount = 0;
    };

    template <class Set>
    static void pp_setCitationFields(const QString& citationData, Set&& set);
    void pp_addCitationData(ZNTBibTexLib::ZNTBibTexEntity& entry, const QString& citationData) const;
    const EntryType& pp_entryType(const QString& storedType);

    std::unique_ptr<AppBibTexDictionary> mDictionary; // read once per export
    bool mFirstLine = true;
    QString mLine;                                   // the line being made, its room kept
    QHash<QString, EntryType> mEntryTypes;           // by stored book type, for the export under way
    Fields mFields;                                  // the entry being written, its room kept
};

} // namespace MetadataExporterLib
