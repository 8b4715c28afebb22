#include "core/RtfWriter.h"

#include "core/RtfCodePages.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

void appendUnicode(QString& out, char16_t unit)
{
    // \u takes a signed 16-bit number; the fallback is for readers without \u.
    const int value = unit > 0x7FFF ? int(unit) - 0x10000 : int(unit);
    out += QLatin1String("\\u") + QString::number(value);
    const int byte = RtfCodePages::cp1252Byte(QChar(unit));
    if (byte >= 0x80)
        out += QLatin1String("\\'") + QString::number(byte, 16).rightJustified(2, QLatin1Char('0'));
    else
        out += QLatin1Char('?');
}

// Text as RTF. Every control word it writes ends with its delimiter, so
// whatever follows cannot run into it.
QString rtfEscaped(const QString& text, bool inTable)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); continue;
        case '{': out += QLatin1String("\\{"); continue;
        case '}': out += QLatin1String("\\}"); continue;
        case '\t': out += QLatin1String("\\tab "); continue;
        case '\n': out += QLatin1String("\\par\n"); continue;
        case 0x00A0: out += QLatin1String("\\~"); continue;
        case 0x00AD: out += QLatin1String("\\-"); continue;
        case 0x2011: out += QLatin1String("\\_"); continue;
        case 0x2028: out += QLatin1String("\\line "); continue;
        default: break;
        }
        if (inTable && u == ';')
            out += QLatin1String("\\'3b"); // a bare ";" would end the table entry
        else if (u >= 0x20 && u < 0x7F)
            out += c;
        else if (u >= 0x80)
            appendUnicode(out, u);
        // other control characters have no place in rich text
    }
    return out;
}

int halfPoints(double size)
{
    // Written as a negation so that NaN also ends here; 0 means no \fs word.
    if (!(size > 0))
        return 0;
    // The cap is tested before rounding, so a huge or infinite size does not reach lround. 11.3
    // gives 22.6, rounded to 23.
    return size * 2 >= 32767 ? 32767 : int(std::lround(size * 2));
}

QLatin1String alignmentWord(ParagraphAlignment alignment)
{
    switch (alignment) {
    case ParagraphAlignment::Centre: return QLatin1String("\\qc");
    case ParagraphAlignment::Right: return QLatin1String("\\qr");
    case ParagraphAlignment::Justified: return QLatin1String("\\qj");
    case ParagraphAlignment::Natural: break;
    }
    return QLatin1String();
}

} // namespace

QString RtfWriter::write(const StyledText& runs)
{
    QStringList fonts;
    QList<quint32> colors;
    for (const StyleRun& run : runs) {
        const QString font = run.font.trimmed();
        if (!font.isEmpty() && !fonts.contains(font, Qt::CaseInsensitive))
            fonts.append(font);
        // 0 means no colour is set. The test is on the unmasked value, so 0xFF000000 still counts
        // and gets a black entry of its own.
        if (run.textColor != 0 && !colors.contains(run.textColor & 0xFFFFFF))
            colors.append(run.textColor & 0xFFFFFF);
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\uc1");
    if (!fonts.isEmpty()) {
        out += QLatin1String("{\\fonttbl");
        for (qsizetype i = 0; i < fonts.size(); ++i)
            out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(rtfEscaped(fonts.at(i), true));
        out += QLatin1Char('}');
    }
    if (!colors.isEmpty()) {
        // Entry 0 stays empty: it is the automatic colour.
        out += QLatin1String("{\\colortbl;");
        for (const quint32 color : colors)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg((color >> 16) & 0xFF).arg((color >> 8) & 0xFF).arg(color & 0xFF);
        out += QLatin1Char('}');
    }
    out += QLatin1Char('\n');

    const auto formatOf = [&fonts, &colors](const StyleRun& run) {
        QString format;
        if (run.bold)
            format += QLatin1String("\\b");
        if (run.italic)
            format += QLatin1String("\\i");
        if (run.underline)
            format += QLatin1String("\\ul");
        if (run.strikeThrough)
            format += QLatin1String("\\strike");
        const QString font = run.font.trimmed();
        if (!font.isEmpty()) {
            // The list holds no two names that differ only in case, so at most one \f is added.
            for (qsizetype i = 0; i < fonts.size(); ++i) {
                if (fonts.at(i).compare(font, Qt::CaseInsensitive) == 0)
                    format += QLatin1String("\\f") + QString::number(i);
            }
        }
        if (const int size = halfPoints(run.size); size > 0)
            format += QLatin1String("\\fs") + QString::number(size);
        // Plus one because the table's entry 0 is the automatic colour: the first colour gathered
        // is \cf1.
        if (run.textColor != 0)
            format += QLatin1String("\\cf") + QString::number(colors.indexOf(run.textColor & 0xFFFFFF) + 1);
        return format;
    };
    // The group ends the format with the run, so nothing has to be switched off. The blank ends
    // the last control word: without it, bold "old" would read as \bold.
    const auto writeRun = [&out](const QString& format, const QString& text) {
        if (format.isEmpty())
            out += rtfEscaped(text, false);
        else
            out += QLatin1Char('{') + format + QLatin1Char(' ') + rtfEscaped(text, false) + QLatin1Char('}');
    };

    const bool aligned = std::any_of(runs.cbegin(), runs.cend(), [](const StyleRun& run) {
        return run.alignment != ParagraphAlignment::Natural;
    });
    if (!aligned) {
        // Without alignments the document is written as it always was.
        for (const StyleRun& run : runs)
            writeRun(formatOf(run), run.text);
        out += QLatin1Char('}');
        return out;
    }
    // Each paragraph opens at the document's own level with \pard and its
    // alignment: a reader keeps paragraph formats by group, so none may hide
    // inside a run's group.
    bool opened = false;                             // the paragraph's \pard is written
    // Natural adds no word, but its \pard is still needed to clear the alignment of the paragraph
    // before. The first piece of a paragraph decides; later runs in it do not change the
    // alignment.
    const auto openParagraph = [&](ParagraphAlignment alignment) {
        if (!opened)
            out += QLatin1String("\\pard") + alignmentWord(alignment) + QLatin1Char(' ');
        opened = true;
    };
    // A paragraph mark stays in its run's group (it has the run's format).
    for (const StyleRun& run : runs) {
        const QString format = formatOf(run);
        qsizetype start = 0;
        // Cuts the run after each newline: "a\nb" gives "a\n" and "b", each opened with its own
        // \pard. Without a newline at its end the paragraph stays open, and the next run continues
        // it.
        while (start < run.text.size()) {
            const qsizetype mark = run.text.indexOf(QLatin1Char('\n'), start);
            const qsizetype end = mark < 0 ? run.text.size() : mark + 1;
            openParagraph(run.alignment);
            writeRun(format, run.text.mid(start, end - start));
            opened = mark < 0;
            start = end;
        }
    }
    out += QLatin1Char('}');
    return out;
}

QString RtfWriter::fromPlainText(const QString& text)
{
    return write(styledTextFromPlainText(text));
}

QString RtfWriter::escapedText(const QString& text)
{
    return rtfEscaped(text, false);
}
