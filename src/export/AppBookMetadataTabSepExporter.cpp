/*
 * Renders library books as tab-separated lines, turning tabs and line breaks inside a value into
 * spaces so that they cannot split a column or a row. Header names and single rows are flattened
 * as QString text, while p_appendRows does the same to a run of books held as UTF-8 bytes. The two
 * loops repeat one rule, so a change to either must be made in both.
 */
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

// Copies the stretches between breaks whole and puts one space for each break, with CR LF counting
// as one: "a\r\n\tb" gives "a", two spaces, "b".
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

void AppBookMetadataTabSepExporter::p_appendRow(QString& line, const Row& fields) const
{
    line += QLatin1Char('\n');                      // after the header or the row before
    for (int i = 0; i < kColumns; ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        appendFlattened(line, fields[std::size_t(i)]);
    }
}

void AppBookMetadataTabSepExporter::p_appendRows(QByteArray& out, const TableRows& books) const
{
    // Room for the most the lines can take (a flattened field never grows:
    // the line feed before, the tabs between), cut to what was written. The
    // breaks are ASCII: in UTF-8 no byte of another character is one.
    const QByteArray& text = books.text();
    const qsizetype start = out.size();
    // Each book adds one line feed and kColumns - 1 tabs, hence kColumns bytes on top of its text.
    out.resize(start + text.size() + books.size() * kColumns);
    // Taken after the resize, which may move the buffer.
    char* const begin = out.data();
    char* at = begin + start;
    const char* from = text.constData();
    const char* const first = from;
    for (qsizetype b = 0; b < books.size(); ++b) {
        *at++ = '\n';
        for (int i = 0; i < kColumns; ++i) {
            if (i > 0)
                *at++ = '\t';
            // Field ends are offsets into the whole text, and from is never reset, so the fields
            // must lie back to back in column order.
            const char* const end = first + books.fieldEnd(b, i);
            for (; from != end; ++from) {
                const char c = *from;
                if (c == '\t' || c == '\n') {
                    *at++ = ' ';
                } else if (c == '\r') {
                    *at++ = ' ';
                    // Stops at the field's end, so a line feed opening the next field still gets
                    // its own space.
                    if (from + 1 != end && from[1] == '\n')
                        ++from;                      // CR LF is one break
                } else {
                    *at++ = c;
                }
            }
        }
    }
    out.resize(at - begin);
}

} // namespace MetadataExporterLib
