#pragma once
// Style runs in and out of a QTextDocument: what a text area shows and edits.
// A run's format maps to a QTextCharFormat (bold, italic, underline, strike,
// point size, first font family, foreground colour); a format property that
// a run leaves at its default is not set, so the document's defaults apply.
// Block (paragraph) formats are neither read nor written.
// The documents belong to the caller; a document shown on screen is used on
// the event-loop thread only, any other on one thread at a time.

#include "core/StyleRun.h"

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

class StyledTextDocument {
public:
    // Inserts the runs at the cursor, each in its own format; '\n' starts a
    // new block, U+2028 breaks the line within the block.
    static void insert(QTextCursor& cursor, const StyledText& runs);
    // The runs of the whole document: blocks are joined by '\n' (in the
    // format of the text before it), embedded objects such as pictures are
    // left out.
    static StyledText runs(const QTextDocument& document);

    static QTextCharFormat charFormat(const StyleRun& run);
    static StyleRun runFormat(const QTextCharFormat& format); // the text stays empty
};
