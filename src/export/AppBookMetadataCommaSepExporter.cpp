/*
 * Writes the table as quoted text by two routes that have to give the same rows: p_appendRow()
 * builds one row in a QString, and p_appendRows() copies the UTF-8 text of many rows into room
 * measured beforehand. A change to the quoting or the line end belongs in both.
 */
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
    appendQuoted(out, text);
    return out;
}

void AppBookMetadataCommaSepExporter::appendQuoted(QString& out, QStringView text)
{
    out += QLatin1Char('"');
    qsizetype from = 0;
    // Each round copies up to and including a quote and adds a second one: a"b becomes "a""b".
    for (qsizetype at = text.indexOf(QLatin1Char('"')); at >= 0; at = text.indexOf(QLatin1Char('"'), from)) {
        out += text.mid(from, at + 1 - from);
        out += QLatin1Char('"');
        from = at + 1;
    }
    out += text.mid(from);
    out += QLatin1Char('"');
}

QString AppBookMetadataCommaSepExporter::p_headerLine(const QStringList& headerNames) const
{
    QStringList names = headerNames;
    for (QString& name : names)
        if (needsQuotes(name))
            name = quoted(name);
    return names.join(QLatin1Char(',')) + kLineEnd;
}

void AppBookMetadataCommaSepExporter::p_appendRow(QString& line, const Row& fields) const
{
    for (int i = 0; i < kColumns; ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        appendQuoted(line, fields[std::size_t(i)]);
    }
    line += kLineEnd;
}

void AppBookMetadataCommaSepExporter::p_appendRows(QByteArray& out, const TableRows& books) const
{
    // The exact size: every field quoted, each of its quotes doubled, the
    // commas, CR LF. The marks are ASCII: in UTF-8 no byte of another
    // character is one.
    const QByteArray& text = books.text();
    // For each book two quotes a field, the commas between and CR LF: with 3 columns 6 + 2 + 2 =
    // 10 bytes, on top of the text.
    const qsizetype size = text.size() + text.count('"') + books.size() * (2 * kColumns + kColumns - 1 + 2);
    const qsizetype start = out.size();
    out.resize(start + size);
    // Taken after resize(), which can move the buffer.
    char* at = out.data() + start;
    const char* from = text.constData();
    const char* const first = from;
    for (qsizetype b = 0; b < books.size(); ++b) {
        for (int i = 0; i < kColumns; ++i) {
            if (i > 0)
                *at++ = ',';
            // Ends are offsets from the start of the whole text; from runs on through fields that
            // lie back to back.
            const char* const end = first + books.fieldEnd(b, i);
            *at++ = '"';
            for (; from != end; ++from) {
                if (*from == '"')
                    *at++ = '"';
                *at++ = *from;
            }
            *at++ = '"';
        }
        *at++ = '\r';
        *at++ = '\n';
    }
    // In a debug build this catches a size sum and a loop that no longer agree.
    Q_ASSERT(at == out.constData() + out.size());
}

} // namespace MetadataExporterLib
