#pragma once
// Reads RTF into style runs, as forgiving as the common word processors:
//  - unknown control words are ignored; a group opened with \* whose
//    destination is not one we read is skipped, and so are pictures, objects,
//    shapes, headers, footers, footnotes, field instructions, hidden text (\v)
//    and the document tables other than the font and colour tables;
//  - \'hh is read in the code page in force: the font's \fcharset or \cpg,
//    else the document's \ansicpg (\ansi, \mac, \pc, \pca); \uN is followed by
//    \uc fallback characters (1 unless \uc says otherwise), which are skipped;
//  - a file's bytes are read as bytes: an 8-bit byte is a character of the
//    code page in force, as if written \'hh (never UTF-8 unless \ansicpg65001
//    says so);
//  - a missing closing brace ends the document where the text ends; what
//    follows the document's closing brace is ignored.
// Paragraph marks (\par, \row, \page) and U+2029 become '\n', \line U+2028,
// \tab and \cell '\t'. Of the paragraph format only the alignment is read
// (\qc \qr \qj; \ql and \pard give the default, left; kept by groups like
// the character format): a paragraph takes the one in force at its mark, the last
// paragraph the one at its last character. Control characters other than those (C1 controls
// included) never reach the text; a lone UTF-16 surrogate becomes U+FFFD.
// Time is linear in the input. Memory stays a small multiple of it:
// consecutive text of one format is one run, at most 2^19 runs are made
// (after that, text keeps the last run's format), and the font and colour
// tables keep at most 4096 entries (font names 256 characters).
// Fails (nullopt) only when the text does not open with "{\rtf" or nests
// groups deeper than kMaxDepth. Pure functions: any thread.

#include "core/StyleRun.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class RtfReader {
public:
    static constexpr int kMaxDepth = 1000;

    static std::optional<StyledText> read(const QString& rtf);
    // An RTF file's bytes (see above).
    static std::optional<StyledText> read(const QByteArray& rtf);
    // An RTF file's bytes as text that reads the same, the form in which
    // rich text is stored: 7-bit bytes as they are, each 8-bit byte as its
    // \'hh escape (the data of \binN, which the reader skips, as Latin-1
    // characters).
    static QString textFromBytes(const QByteArray& rtf);
    // The text of the RTF; empty when it cannot be read.
    static QString toPlainText(const QString& rtf);
    // Whether text is RTF: it opens with "{\rtf", letter case ignored.
    static bool isRtf(const QString& text);
    static bool isRtf(const QByteArray& bytes);
    // The plain text of a stored rich text: RTF is converted, any other
    // text comes back unchanged. For callers below the GUI layer; the
    // rich-text value's textToPlainText gives the same.
    static QString textToPlainText(const QString& text);

    // A control word: its letters (real words have at most 32; a longer one
    // is cut and so matches none), its parameter and whether it has one.
    struct ControlWord {
        char letters[32];
        qsizetype length = 0;
        bool hasParam = false;
        int param = 0;
        QByteArray name() const { return QByteArray::fromRawData(letters, length); }
    };
    // Reads the control word of bytes whose letters start at pos (just past
    // its backslash), and the blank that ends it; pos moves past them. The
    // one lexer of control words: whoever walks RTF agrees with the reader
    // on where a word ends and where \bin's data starts.
    static ControlWord lexControlWord(const char* in, qsizetype size, qsizetype& pos);

    // One field of a document's information group ({\info ...}) or of its
    // user properties ({\*\userprops ...}): a group of one of them, named
    // by its first control word ("title", "creatim", "propname"), or a
    // numbered word standing in one of them by itself (\nofpages12, \proptype30).
    struct InfoField {
        bool userProperty = false;   // of the user properties, else of the information group
        QByteArray word;
        QString text;                // read as the body is: \'hh in the document's code page
                                     // (\ansicpg), \uN with its \uc fallback skipped, \upr's \ud form
        QList<std::pair<QByteArray, int>> numbers; // the field's numbered words: ("yr", 2019)
    };
    // The fields of the groups that stand directly in the document's own
    // group before its body (its first \par or \pard at that level), in
    // document order, each group's own field (word "info" or "userprops",
    // without text) before those it holds; a document read as read() reads
    // it, its prologue (code page, \uc) included. Empty for bytes that are
    // not RTF.
    static QList<InfoField> readInformation(const QByteArray& rtf);
};
