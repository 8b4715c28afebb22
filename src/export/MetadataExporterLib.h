#pragma once
// MetadataExporterLib: the kinds of metadata export, the exporter of each
// kind and the name an export file is suggested under.
//
// Pure functions of their arguments (and today's date): any thread. The
// exporters they make belong to the caller and serve one thread at a time.

#include "export/AppBookMetadataExporter.h"

#include <QDate>
#include <QString>
#include <memory>

class AppDatabase;

namespace MetadataExporterLib {

// The export types (frozen: the library window's commands and the
// preferences name them by number). none: no type (no exporter).
enum bookMetadataExportTypes : qint64 {
    none = 0,
    commaSeparated = 1,
    tabSeparated = 2,
    bibTeX = 3,
    html = 4,
};

// A new exporter of the type; none for a type without an exporter.
std::unique_ptr<AppBookMetadataExporter> exporterForFormat(qint64 type);

// The extension of the type's files, with its dot: ".csv", ".tsv", ".bib",
// ".html", ".txt" for any other type.
QString extensionForType(qint64 type);

// The suggested file name: the library's name as its window shows it
// (AppDatabase::libraryName: its folder's while it has none of its own; the
// application's name without a library), "export" and the day in SQL form,
// joined by "_", an empty part left out, then the extension (so
// "Home_export_2017-05-01.csv"), made safe as one file name: "/" and ":" in
// the name become "-".
QString createDefaultFileName(qint64 type, const AppDatabase* library, const QDate& today = QDate::currentDate());

} // namespace MetadataExporterLib
