#pragma once
// Style runs in and out of a QTextDocument: what a text area shows and edits.
// A run's format maps to a QTextCharFormat (bold, italic, underline, strike,
// point size, first font family, foreground colour); a format property that
// a run leaves at its default is not set, so the document's defaults apply.
// A run's paragraph alignment is its block's (QTextBlockFormat alignment:
// centre, right, justify; left, or a block without one, is Natural). Other block
// formats are neither read nor written.
// The documents belong to the caller; a document shown on screen is used on
// the event-loop thread only, any other on one thread at a time.

#include "core/StyleRun.h"

#include <Qt>

class QTextBlock;
class QTextBlockFormat;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

class StyledTextDocument {
public:
    // Inserts the runs at the cursor, each in its own format; '\n' starts a
    // new block, U+2028 breaks the line within the block. A block begun here
    // takes its runs' alignment (none for Natural); the block the cursor
    // starts in keeps its own unless the first run carries one.
    static void insert(QTextCursor& cursor, const StyledText& runs);
    // The runs of the whole document: blocks are joined by '\n' (in the
    // format of the text before it and the alignment of the block it ends),
    // embedded objects such as pictures are left out.
    static StyledText runs(const QTextDocument& document);

    static QTextCharFormat charFormat(const StyleRun& run);
    static StyleRun runFormat(const QTextCharFormat& format); // the text stays empty

    // A block's alignment as a run carries it, and back (Natural: none).
    static ParagraphAlignment alignmentOf(const QTextBlockFormat& format);
    static Qt::Alignment qtAlignment(ParagraphAlignment alignment);
    // Sets format's alignment, or clears it for Natural.
    static void setAlignment(QTextBlockFormat& format, ParagraphAlignment alignment);
};
