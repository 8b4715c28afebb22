#include "export/AppBookMetadataCommaSepExporter.h"

#include "export/MetadataExporterLib.h"

namespace MetadataExporterLib {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool needsQuotes(const QString& name)
{
    for (const QChar c : name)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

} // namespace

AppBookMetadataCommaSepExporter::AppBookMetadataCommaSepExporter()
    : AppBookMetadataExporter(commaSeparated)
{
}

QString AppBookMetadataCommaSepExporter::quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

void AppBookMetadataCommaSepExporter::p_writeOpening(Sink& out, const AppBookRef&)
{
    QStringList names = mTable.headerNames();
    for (QString& name : names)
        if (needsQuotes(name))
            name = quoted(name);
    out.append(names.join(QLatin1Char(',')) + kLineEnd);
}

bool AppBookMetadataCommaSepExporter::p_writeBook(Sink& out, const AppBookRef& book)
{
    if (!p_readable(book))
        return false;
    bool lookedUp = false;
    const AppBookMetadataTable::Row fields = mTable.row(book, lookedUp);
    QString line;
    line.reserve(256);
    for (int i = 0; i < AppBookMetadataTable::kColumns; ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        if (i == AppBookMetadataTable::kCollectionColumn && !lookedUp)
            line += QLatin1String("n.a.");
        else
            line += quoted(fields[std::size_t(i)]);
    }
    out.append(line + kLineEnd);
    return true;
}

} // namespace MetadataExporterLib
