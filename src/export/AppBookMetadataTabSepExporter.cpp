#include "export/AppBookMetadataTabSepExporter.h"

#include "export/MetadataExporterLib.h"

namespace MetadataExporterLib {

AppBookMetadataTabSepExporter::AppBookMetadataTabSepExporter()
    : AppBookMetadataTable(tabSeparated)
{
}

QString AppBookMetadataTabSepExporter::flattened(const QString& text)
{
    QString out;
    out.reserve(text.size());
    appendFlattened(out, text);
    return out;
}

void AppBookMetadataTabSepExporter::appendFlattened(QString& out, QStringView text)
{
    const auto breaks = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!breaks(c))
            continue;
        out += text.mid(from, i - from);
        out += QLatin1Char(' ');
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    out += text.mid(from);
}

QString AppBookMetadataTabSepExporter::p_headerLine(const QStringList& headerNames) const
{
    QStringList names = headerNames;
    for (QString& name : names)
        name = flattened(name);
    return names.join(QLatin1Char('\t'));
}

void AppBookMetadataTabSepExporter::p_appendRow(QString& line, const Row& fields, bool) const
{
    line += QLatin1Char('\n');                      // after the header or the row before
    for (int i = 0; i < kColumns; ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        appendFlattened(line, fields[std::size_t(i)]);
    }
}

} // namespace MetadataExporterLib
