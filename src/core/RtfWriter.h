#pragma once
// Writes style runs as one RTF document that the common word processors and
// RtfReader read back to the same runs. Seven-bit output: characters outside
// ASCII are \uN with a code page 1252 (or "?") fallback, characters beyond
// the BMP two \uN surrogates. Fonts and colours go into the document's
// tables; a run's format is a group of its own. Sizes are kept to the half
// point that RTF can express. Paragraph alignments, where runs carry any,
// are written per paragraph (\pard, then \qc, \qr or \qj; left is the
// default and needs no word); a text
// without them is written without paragraph formats, as it always was.
// Pure functions: any thread.

#include "core/StyleRun.h"

#include <QString>

class RtfWriter {
public:
    static QString write(const StyledText& runs);
    // Plain text as an unstyled RTF document ("\r\n" and "\r" end lines too).
    static QString fromPlainText(const QString& text);
    // Text escaped for the body of an RTF document: braces, backslashes and
    // characters outside ASCII become control words; "\n" becomes \par.
    static QString escapedText(const QString& text);
};
