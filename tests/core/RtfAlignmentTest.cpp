// Paragraph alignment through the RTF writer and reader: each alignment
// round trips per paragraph, other programs' forms of it are read, and a
// text without alignment is written exactly as before alignment was known.
#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include <gtest/gtest.h>

namespace {

using A = ParagraphAlignment;

// Makes one run, which may be part of a paragraph or hold several; a newline in it is a paragraph
// mark, and the alignment covers the marks too.
StyleRun paragraph(const char* text, A alignment = A::Natural, bool bold = false)
{
    StyleRun r;
    r.text = QString::fromUtf8(text);
    r.alignment = alignment;
    r.bold = bold;
    return r;
}

// Shows text, alignment and bold, and nothing else of a run, so two runs that differ in font or
// size look the same here.
std::string alignmentDump(const StyledText& runs)
{
    // Indexed by the enumerator's value, so the order must follow ParagraphAlignment, and a value
    // beyond these four would read past the end.
    static const char* const names[] = {"natural", "centre", "right", "justified"};
    std::string out;
    for (const StyleRun& r : runs)
        out += "[" + r.text.toStdString() + "|" + names[int(r.alignment)] + (r.bold ? "|b" : "") + "] ";
    return out;
}

} // namespace

TEST(RtfAlignment, EachAlignmentRoundTripsPerParagraph)
{
    struct Row { const char* why; StyledText runs; };
    // The runs must stand as the reader gives them, with neighbours of one format joined. That is
    // why two empty right-aligned paragraphs are a single run of two newlines; split in two they
    // would not compare equal.
    const Row rows[] = {
        {"centre", {paragraph("one", A::Centre)}},
        {"right", {paragraph("one", A::Right)}},
        {"justified", {paragraph("one", A::Justified)}},
        {"one per paragraph", {paragraph("l\n"), paragraph("c\n", A::Centre), paragraph("r\n", A::Right), paragraph("j", A::Justified)}},
        {"a natural paragraph between aligned ones", {paragraph("c\n", A::Centre), paragraph("n\n"), paragraph("r", A::Right)}},
        {"runs of several formats in one paragraph",
         {paragraph("plain ", A::Centre), paragraph("bold", A::Centre, true), paragraph(" end\n", A::Centre), paragraph("next", A::Right, true)}},
        {"a bold paragraph mark", {paragraph("head\n", A::Centre, true), paragraph("body", A::Justified)}},
        {"empty aligned paragraphs", {paragraph("a\n"), paragraph("\n\n", A::Right), paragraph("b", A::Centre)}},
        {"a final paragraph mark", {paragraph("end\n", A::Right)}},
        {"beyond ASCII", {paragraph("caf\u00e9 \u20ac\n", A::Centre), paragraph("\u041f\u0440\u0438 \U0001F600", A::Right)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString rtf = RtfWriter::write(r.runs);
        const std::optional<StyledText> back = RtfReader::read(rtf);
        ASSERT_TRUE(back.has_value()) << rtf.toStdString();
        // The dumps come first for a readable failure; comparing the runs afterwards also covers
        // fields the dump leaves out.
        EXPECT_EQ(alignmentDump(*back), alignmentDump(r.runs)) << rtf.toStdString();
        EXPECT_EQ(*back, r.runs);
    }
}

TEST(RtfAlignment, ParagraphFormatsOfOtherWritersAreRead)
{
    struct Row { const char* why; const char* rtf; StyledText runs; };
    // Alignment is paragraph state that \pard clears and a closing brace puts back. In the row
    // "taken at the paragraph mark", \qr comes after the word one but still governs it, as that
    // paragraph has not ended; with no \pard after \par it holds for two as well, so both are one
    // right-aligned run.
    const Row rows[] = {
        {"pard resets", "{\\rtf1 \\pard\\qc one\\par \\pard two}", {paragraph("one\n", A::Centre), paragraph("two")}},
        {"the last alignment word wins", "{\\rtf1 \\pard\\ql\\qr one}", {paragraph("one", A::Right)}},
        {"left is the default", "{\\rtf1 \\qc one\\par\\ql two}", {paragraph("one\n", A::Centre), paragraph("two")}},
        {"alignment stays until pard", "{\\rtf1 \\qj one\\par two\\par\\pard three}",
         {paragraph("one\ntwo\n", A::Justified), paragraph("three")}},
        {"a group keeps it", "{\\rtf1 {\\qc one\\par}two}", {paragraph("one\n", A::Centre), paragraph("two")}},
        {"taken at the paragraph mark", "{\\rtf1 \\pard one\\qr\\par two}", {paragraph("one\ntwo", A::Right)}},
        {"character format groups inside", "{\\rtf1 \\pard\\plain\\qr{\\b bold} plain\\par}",
         {paragraph("bold", A::Right, true), paragraph(" plain\n", A::Right)}},
        {"plain leaves the paragraph alone", "{\\rtf1 \\qc\\plain one}", {paragraph("one", A::Centre)}},
        {"unknown paragraph words change nothing", "{\\rtf1 \\pard\\qd\\fi200 one}", {paragraph("one")}},
        {"a table row mark is a paragraph mark", "{\\rtf1 \\qc a\\cell\\row\\pard b}", {paragraph("a\t\n", A::Centre), paragraph("b")}},
        {"none at all", "{\\rtf1 one\\par two}", {paragraph("one\ntwo")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<StyledText> read = RtfReader::read(QString::fromLatin1(r.rtf));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(alignmentDump(*read), alignmentDump(r.runs));
    }
}

// What the writer gave for these texts before it knew alignment, byte for byte.
TEST(RtfAlignment, TextWithoutAlignmentIsWrittenAsBefore)
{
    StyleRun red = paragraph("red");
    // The colour is 0xRRGGBB and becomes \red255\green0\blue0. It is \cf1, since the empty entry
    // at the start of the colour table is number 0, the default.
    red.textColor = 0xFF0000;
    red.font = QStringLiteral("Verdana");
    // \fs counts half points, so 11 is written as \fs22.
    red.size = 11;
    struct Row { const char* why; StyledText runs; const char* rtf; };
    // No alignment word, not even \pard, may appear for natural paragraphs. The font and colour
    // tables are there only in the row with a run that needs them.
    const Row rows[] = {
        {"nothing", {}, "{\\rtf1\\ansi\\ansicpg1252\\uc1\n}"},
        {"plain paragraphs", {paragraph("one\ntwo\n")}, "{\\rtf1\\ansi\\ansicpg1252\\uc1\none\\par\ntwo\\par\n}"},
        {"formats, a font and a colour", {paragraph("a "), paragraph("b\nc", A::Natural, true), red},
         "{\\rtf1\\ansi\\ansicpg1252\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}}{\\colortbl;\\red255\\green0\\blue0;}\n"
         "a {\\b b\\par\nc}{\\f0\\fs22\\cf1 red}}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(RtfWriter::write(r.runs).toStdString(), std::string(r.rtf));
    }
}
