#pragma once
// AppBookMetadataTabSepExporter: the books as a tab-separated table (export
// type 2, ".tsv"): the header row, then a row per book, lines joined by
// "\n" with none after the last. Nothing is quoted: a tab, CR or LF inside
// a value (a CR LF pair counting as one) becomes one blank, so that no value
// shifts or splits its row. The Collection field of a book whose
// collections are not looked up is empty. See AppBookMetadataExporter.

#include "export/AppBookMetadataExporter.h"
#include "export/AppBookMetadataTable.h"

namespace MetadataExporterLib {

class AppBookMetadataTabSepExporter : public AppBookMetadataExporter {
public:
    AppBookMetadataTabSepExporter();

    // The text with each tab, CR LF, CR and LF made one blank.
    static QString flattened(const QString& text);

protected:
    void p_writeOpening(Sink& out, const AppBookRef& first) override;
    bool p_writeBook(Sink& out, const AppBookRef& book) override;

private:
    AppBookMetadataTable mTable;
};

} // namespace MetadataExporterLib
