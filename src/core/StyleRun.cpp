/*
 * Builds lists of styled runs and flattens them to plain text; plain text is cleaned first, then
 * goes through the same append step that merges neighbouring runs.
 */
#include "core/StyleRun.h"

bool StyleRun::sameFormat(const StyleRun& other) const
{
    return bold == other.bold && italic == other.italic && underline == other.underline
        && strikeThrough == other.strikeThrough && size == other.size && textColor == other.textColor && alignment == other.alignment
        && font.compare(other.font, Qt::CaseInsensitive) == 0;
}

void appendStyleRun(StyledText& runs, const StyleRun& run)
{
    if (run.text.isEmpty())
        return;
    // Only the last run is compared, so runs must arrive in text order: "ab" then "c" in one
    // format become "abc".
    if (!runs.isEmpty() && runs.last().sameFormat(run))
        runs.last().text += run.text;
    else
        runs.append(run);
}

QString styledTextToPlainText(const StyledText& runs)
{
    qsizetype length = 0;
    for (const StyleRun& run : runs)
        length += run.text.size();
    QString out;
    out.reserve(length);
    for (const StyleRun& run : runs)
        out += run.text;
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out;
}

QString styleRunText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            // The '\n' of a "\r\n" pair is skipped, as its '\r' has already written one:
            // "a\r\n\rb" gives "a\n\nb".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QChar::ParagraphSeparator) {
            out += QLatin1Char('\n');
        } else if ((c.unicode() >= 0x20 && c.unicode() != 0x7F) || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            // U+2028 passes here too, so line breaks within a paragraph survive.
            out += c;
        }
    }
    return out;
}

StyledText styledTextFromPlainText(const QString& text)
{
    StyledText runs;
    StyleRun run;
    run.text = styleRunText(text);
    // Text that held only dropped characters is empty by now, and leaves the list empty.
    appendStyleRun(runs, run);
    return runs;
}
