/*
 * Maps an export type number to a new exporter object and to a file extension, and builds a
 * suggested file name ending in that extension. The two switches are independent, so a new type
 * needs a case in both: without one it gets a null exporter and ".txt".
 */
#include "export/MetadataExporterLib.h"

#include "export/AppBookMetadataBibExporter.h"
#include "export/AppBookMetadataCommaSepExporter.h"
#include "export/AppBookMetadataHTMLExporter.h"
#include "export/AppBookMetadataTabSepExporter.h"
#include "library/AppDatabase.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"

#include <QStringList>

namespace MetadataExporterLib {

std::unique_ptr<AppBookMetadataExporter> exporterForFormat(qint64 type)
{
    switch (type) {
    case commaSeparated:
        return std::make_unique<AppBookMetadataCommaSepExporter>();
    case tabSeparated:
        return std::make_unique<AppBookMetadataTabSepExporter>();
    case bibTeX:
        return std::make_unique<AppBookMetadataBibExporter>();
    case html:
        return std::make_unique<AppBookMetadataHTMLExporter>();
    default:
        return nullptr;
    }
}

QString extensionForType(qint64 type)
{
    switch (type) {
    case commaSeparated:
        return QStringLiteral(".csv");
    case tabSeparated:
        return QStringLiteral(".tsv");
    case bibTeX:
        return QStringLiteral(".bib");
    case html:
        return QStringLiteral(".html");
    default:
        return QStringLiteral(".txt");
    }
}

QString createDefaultFileName(qint64 type, const AppDatabase* library, const QDate& today)
{
    QString name;
    if (library)
        name = library->libraryName();
    else
        name = AppModelEnvironment::shared()->bundleName();
    QStringList parts = {name, QStringLiteral("export"), today.toString(QStringLiteral("yyyy-MM-dd"))};
    // A null QString equals an empty one, so this drops every empty part: with an empty name the
    // result is "export_2017-05-01.csv" and has no leading "_". An invalid date, whose text is
    // empty, drops out the same way.
    parts.removeAll(QString());
    return AppFileNames::safeFileName(parts.join(QLatin1Char('_')) + extensionForType(type));
}

} // namespace MetadataExporterLib
