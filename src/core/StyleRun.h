#pragma once
// A style run: a piece of text in one character format. Rich text moves
// between the RTF reader and writer, text documents and HTML as a list of
// runs (StyledText). Inside run texts a paragraph ends with '\n' and a line
// break within a paragraph is U+2028; no other control characters but '\t'
// appear. A run also carries the alignment of the paragraph it lies in (the
// '\n' that ends a paragraph belongs to it): every run of one paragraph
// carries the same. Plain values, no shared state: any thread.

#include <QList>
#include <QString>

// Natural: none was given, or left (\ql), which is the default: a text of
// left paragraphs is the same as one without alignment.
enum class ParagraphAlignment : quint8 { Natural, Centre, Right, Justified };

struct StyleRun {
    QString text;
    QString font;             // family name; empty: the default font
    double size = 0;          // in points; 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeThrough = false;
    quint32 textColor = 0;    // 0xRRGGBB; 0 is black, the default colour
    ParagraphAlignment alignment = ParagraphAlignment::Natural; // of the run's paragraph

    // Everything but the text agrees, the paragraph's alignment included
    // (font names compared without regard to case).
    bool sameFormat(const StyleRun& other) const;
    // Same text, exactly, and same format.
    bool operator==(const StyleRun& other) const { return text == other.text && sameFormat(other); }
    bool isUnstyled() const { return sameFormat(StyleRun()); }
};

using StyledText = QList<StyleRun>;

// Appends run, merged into the last run when the formats agree; an empty
// run is dropped. Keeps a StyledText in its shortest form.
void appendStyleRun(StyledText& runs, const StyleRun& run);
// The text of all runs, line breaks as '\n'.
QString styledTextToPlainText(const StyledText& runs);
// Text made fit for a run: "\r\n", "\r" and U+2029 become '\n'; control
// characters other than '\t' and '\n' are dropped.
QString styleRunText(const QString& text);
// Plain text as one unstyled run (cleaned by styleRunText); none when empty.
StyledText styledTextFromPlainText(const QString& text);
