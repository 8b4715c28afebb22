#pragma once
// AppBookMetadataCommaSepExporter: the books as a comma-separated table
// (export type 1, ".csv"): the header row, then a row per book, every line
// ending in CR LF, the last included.
//
// Quoting, so that any value stays in its field and row: every book field is
// wrapped in double quotes with its own double quotes doubled (commas, line
// breaks and tabs stay inside the quotes); a header name is quoted the same
// way only when it holds a comma, a double quote or a line break. The
// Collection field of a book whose collections are not looked up is a bare
// n.a. Nothing is prefixed to values that a spreadsheet might read as a
// formula. See AppBookMetadataTable and AppBookMetadataExporter for the rest.

#include "export/AppBookMetadataTable.h"

namespace MetadataExporterLib {

class AppBookMetadataCommaSepExporter : public AppBookMetadataTable {
public:
    AppBookMetadataCommaSepExporter();

    // The text wrapped in double quotes, its own doubled.
    static QString quoted(const QString& text);
    static void appendQuoted(QString& out, QStringView text);

protected:
    QString p_headerLine(const QStringList& names) const override;
    void p_appendRow(QString& line, const Row& fields) const override;
    // The same lines, the room for all of them made once and filled through a pointer.
    void p_appendRows(QByteArray& out, const TableRows& books) const override;
};

} // namespace MetadataExporterLib
