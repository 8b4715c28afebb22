#include "core/gui/StyledTextDocument.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

void StyledTextDocument::insert(QTextCursor& cursor, const StyledText& runs)
{
    for (const StyleRun& run : runs)
        cursor.insertText(run.text, charFormat(run));
}

StyledText StyledTextDocument::runs(const QTextDocument& document)
{
    StyledText runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            StyleRun separator = runs.isEmpty() ? StyleRun() : runs.last();
            separator.text = QStringLiteral("\n");
            appendStyleRun(runs, separator);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            StyleRun run = runFormat(fragment.charFormat());
            run.text = styleRunText(fragment.text()).remove(QChar::ObjectReplacementCharacter);
            appendStyleRun(runs, run);
        }
    }
    return runs;
}

QTextCharFormat StyledTextDocument::charFormat(const StyleRun& run)
{
    QTextCharFormat format;
    if (run.bold)
        format.setFontWeight(QFont::Bold);
    if (run.italic)
        format.setFontItalic(true);
    if (run.underline)
        format.setFontUnderline(true);
    if (run.strikeThrough)
        format.setFontStrikeOut(true);
    if (run.size > 0)
        format.setFontPointSize(run.size);
    if (!run.font.isEmpty())
        format.setFontFamilies(QStringList{run.font});
    if (run.textColor != 0)
        format.setForeground(QColor::fromRgb(QRgb(0xFF000000u | run.textColor)));
    return format;
}

StyleRun StyledTextDocument::runFormat(const QTextCharFormat& format)
{
    StyleRun run;
    run.bold = format.fontWeight() >= QFont::DemiBold;
    run.italic = format.fontItalic();
    run.underline = format.fontUnderline();
    run.strikeThrough = format.fontStrikeOut();
    run.size = qMax(0.0, format.fontPointSize());
    run.font = format.fontFamilies().toStringList().value(0);
    const QBrush foreground = format.foreground();
    if (foreground.style() != Qt::NoBrush)
        run.textColor = foreground.color().rgb() & 0xFFFFFF;
    return run;
}
