#include "export/AppBookMetadataTabSepExporter.h"

#include "export/MetadataExporterLib.h"

#include <algorithm>

namespace MetadataExporterLib {

AppBookMetadataTabSepExporter::AppBookMetadataTabSepExporter()
    : AppBookMetadataTable(tabSeparated)
{
}

QString AppBookMetadataTabSepExporter::flattened(const QString& text)
{
    const auto breaks = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    if (std::none_of(text.cbegin(), text.cend(), breaks))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!breaks(c)) {
            out += c;
            continue;
        }
        out += QLatin1Char(' ');
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
    }
    return out;
}

QString AppBookMetadataTabSepExporter::p_headerLine(const QStringList& headerNames) const
{
    QStringList names = headerNames;
    for (QString& name : names)
        name = flattened(name);
    return names.join(QLatin1Char('\t'));
}

QString AppBookMetadataTabSepExporter::p_rowLine(const Row& fields, bool) const
{
    QString line;
    line.reserve(256);
    line += QLatin1Char('\n');                       // after the header or the row before
    for (int i = 0; i < kColumns; ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        line += flattened(fields[std::size_t(i)]);
    }
    return line;
}

} // namespace MetadataExporterLib
