/*
 * Translates between style runs and the blocks and fragments of a QTextDocument. insert() writes
 * runs through a cursor, and runs() walks the blocks to rebuild them; both rely on the same pairs
 * of format and alignment helpers. Qt keeps alignment on the block while here each run carries it,
 * so insert() tracks when a block begins and whether its alignment is settled.
 */
#include "core/gui/StyledTextDocument.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

void StyledTextDocument::insert(QTextCursor& cursor, const StyledText& runs)
{
    // A block begun by a '\n' here copies the format of the one it was split
    // from: its alignment is set (or cleared) from the run that fills it.
    bool begun = false;
    // True once the current block's alignment is settled, so later runs in that block do not
    // change it. Natural runs leave the starting block unsettled: a later aligned run in it still
    // applies.
    bool alignmentSet = false;
    // Skips the write when nothing would change. For Natural the property must also be absent,
    // because an explicit left alignment reads as Natural too and has to be cleared.
    const auto align = [&cursor](ParagraphAlignment alignment) {
        QTextBlockFormat format = cursor.blockFormat();
        if (alignmentOf(format) == alignment && (alignment != ParagraphAlignment::Natural
                                                 || !format.hasProperty(QTextFormat::BlockAlignment)))
            return;
        setAlignment(format, alignment);
        cursor.setBlockFormat(format);
    };
    for (const StyleRun& run : runs) {
        const QTextCharFormat format = charFormat(run);
        qsizetype start = 0;
        for (;;) {
            if (!alignmentSet && (begun || run.alignment != ParagraphAlignment::Natural)) {
                align(run.alignment);
                alignmentSet = true;
            }
            // Blocks split from one without alignment have none: nothing to set.
            const bool plain = run.alignment == ParagraphAlignment::Natural
                && !cursor.blockFormat().hasProperty(QTextFormat::BlockAlignment);
            // With no alignment to set or clear, the rest of the run goes in at once and
            // insertText() splits the blocks itself. Otherwise the run is cut after each '\n': a
            // centred "a\nb" inserts "a\n", centres the new block, then inserts "b".
            const qsizetype mark = plain ? -1 : run.text.indexOf(QLatin1Char('\n'), start);
            if (mark < 0) {
                if (start < run.text.size()) {
                    const QString rest = run.text.mid(start);
                    cursor.insertText(rest, format);
                    if (rest.contains(QLatin1Char('\n'))) { // a plain run began blocks of its own
                        begun = true;
                        // After "a\nb" the last block already holds this run's text and is
                        // settled; after "a\n" it is still empty, so the next run decides.
                        alignmentSet = !rest.endsWith(QLatin1Char('\n'));
                    }
                }
                break;
            }
            cursor.insertText(run.text.mid(start, mark - start + 1), format);
            begun = true;
            alignmentSet = false;
            start = mark + 1;
            // Stops before the loop could align the new, empty block from this run: that block
            // belongs to the next one.
            if (start >= run.text.size())
                break;
        }
    }
}

StyledText StyledTextDocument::runs(const QTextDocument& document)
{
    StyledText runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            // When nothing precedes the separator, as after an empty first block, it takes the
            // default format.
            StyleRun separator = runs.isEmpty() ? StyleRun() : runs.last();
            // The separator carries the alignment of the block it ends, so an empty centred block,
            // which has no fragment to carry it, is still centred when insert() reads the runs
            // back.
            separator.alignment = alignmentOf(block.previous().blockFormat());
            separator.text = QStringLiteral("\n");
            appendStyleRun(runs, separator);
        }
        const ParagraphAlignment alignment = alignmentOf(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            StyleRun run = runFormat(fragment.charFormat());
            run.alignment = alignment;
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
    // Colour 0 stands for no colour, so black is left to the document's default. The 0xFF000000
    // makes the stored RGB value opaque.
    if (run.textColor != 0)
        format.setForeground(QColor::fromRgb(QRgb(0xFF000000u | run.textColor)));
    return format;
}

StyleRun StyledTextDocument::runFormat(const QTextCharFormat& format)
{
    StyleRun run;
    // Bold is a yes or no in a run: a demi-bold fragment reads as bold and is written back by
    // charFormat() at the full Bold weight.
    run.bold = format.fontWeight() >= QFont::DemiBold;
    run.italic = format.fontItalic();
    run.underline = format.fontUnderline();
    run.strikeThrough = format.fontStrikeOut();
    run.size = qMax(0.0, format.fontPointSize());
    // value(0) gives an empty name when the format lists no family, which charFormat() takes as
    // not set.
    run.font = format.fontFamilies().toStringList().value(0);
    const QBrush foreground = format.foreground();
    if (foreground.style() != Qt::NoBrush)
        run.textColor = foreground.color().rgb() & 0xFFFFFF;
    return run;
}

ParagraphAlignment StyledTextDocument::alignmentOf(const QTextBlockFormat& format)
{
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return ParagraphAlignment::Natural;
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignJustify)
        return ParagraphAlignment::Justified;
    if (horizontal & Qt::AlignHCenter)
        return ParagraphAlignment::Centre;
    if (horizontal & Qt::AlignRight)
        return ParagraphAlignment::Right;
    return ParagraphAlignment::Natural;              // left is the default
}

Qt::Alignment StyledTextDocument::qtAlignment(ParagraphAlignment alignment)
{
    switch (alignment) {
    case ParagraphAlignment::Centre: return Qt::AlignHCenter;
    case ParagraphAlignment::Right: return Qt::AlignRight;
    case ParagraphAlignment::Justified: return Qt::AlignJustify;
    case ParagraphAlignment::Natural: break;
    }
    return Qt::AlignLeft;
}

// Natural removes the property instead of writing left, since insert() tests for its presence to
// choose the undivided insertion.
void StyledTextDocument::setAlignment(QTextBlockFormat& format, ParagraphAlignment alignment)
{
    if (alignment == ParagraphAlignment::Natural)
        format.clearProperty(QTextFormat::BlockAlignment);
    else
        format.setAlignment(qtAlignment(alignment));
}
