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
    : AppBookMetadataTable(commaSeparated)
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

QString AppBookMetadataCommaSepExporter::p_headerLine(const QStringList& headerNames) const
{
    QStringList names = headerNames;
    for (QString& name : names)
        if (needsQuotes(name))
            name = quoted(name);
    return names.join(QLatin1Char(',')) + kLineEnd;
}

QString AppBookMetadataCommaSepExporter::p_rowLine(const Row& fields, bool lookedUp) const
{
    QString line;
    line.reserve(256);
    for (int i = 0; i < kColumns; ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        if (i == kCollectionColumn && !lookedUp)
            line += QLatin1String("n.a.");
        else
            line += quoted(fields[std::size_t(i)]);
    }
    return line + kLineEnd;
}

} // namespace MetadataExporterLib
