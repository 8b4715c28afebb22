#pragma once
// AppBookMetadataTabSepExporter: the books as a tab-separated table (export
// type 2, ".tsv"): the header row, then a row per book, lines joined by
// "\n" with none after the last. Nothing is quoted: a tab, CR or LF inside
// a value (a CR LF pair counting as one) becomes one blank, so that no value
// shifts or splits its row. The Collection field of a book whose
// collections are not looked up is empty. See AppBookMetadataTable.

#include "export/AppBookMetadataTable.h"

namespace MetadataExporterLib {

class AppBookMetadataTabSepExporter : public AppBookMetadataTable {
public:
    AppBookMetadataTabSepExporter();

    // The text with each tab, CR LF, CR and LF made one blank.
    static QString flattened(const QString& text);
    static void appendFlattened(QString& out, QStringView text);

protected:
    QString p_headerLine(const QStringList& names) const override;
    void p_appendRow(QString& line, const Row& fields) const override;
    // The same lines, the room for all of them made once and filled through a pointer.
    void p_appendRows(QByteArray& out, const TableRows& books) const override;
};

} // namespace MetadataExporterLib
