/*
 * Sends styled runs and plain text through RtfWriter and has RtfReader take the result back, so
 * writer and reader are checked against one another. The runs come from small builders or from
 * documents of other programs kept as test data. Before a result is read back, expectOneDocument
 * checks its shape, which a lenient reader could let pass. One test looks at the written
 * characters themselves, since a round trip would not show a missing fallback.
 */
#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

StyleRun run(const char* text)
{
    StyleRun r;
    r.text = QString::fromUtf8(text);
    return r;
}

StyleRun styled(const char* text, void (*apply)(StyleRun&))
{
    // apply is a plain function pointer, so the lambdas given for it can capture nothing. What it
    // leaves alone keeps the defaults of StyleRun.
    StyleRun r = run(text);
    apply(r);
    return r;
}

std::string dumpWritten(const StyledText& runs)
{
    QString out;
    // A run prints as text, font, format letters, size and colour in six hex digits: a bold red
    // "x" in Arial of size 12 gives [x|Arial|b|12|ff0000].
    for (const StyleRun& r : runs)
        out += QStringLiteral("[%1|%2|%3%4%5%6|%7|%8] ")
                   .arg(r.text, r.font)
                   .arg(r.bold ? "b" : "")
                   .arg(r.italic ? "i" : "")
                   .arg(r.underline ? "u" : "")
                   .arg(r.strikeThrough ? "s" : "")
                   .arg(r.size)
                   .arg(r.textColor, 6, 16, QLatin1Char('0'));
    return out.toStdString();
}

// One document: it opens once, its groups balance and nothing follows it.
void expectOneDocument(const QString& rtf)
{
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf1")));
    // Text that itself holds {\rtf1} must come out with its brace and backslash escaped, so it
    // does not add to this count.
    EXPECT_EQ(rtf.count(QLatin1String("{\\rtf")), 1);
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf.at(i);
        if (c == QLatin1Char('\\')) {
            ++i; // an escaped brace or backslash is no group
            continue;
        }
        if (c == QLatin1Char('{'))
            ++depth;
        // Depth falls only on a closing brace, as && tests the character first. In {a{b}} it goes
        // 1, 2, 1, 0, and the 0 must come at the last character.
        if (c == QLatin1Char('}') && --depth == 0) {
            EXPECT_EQ(i, rtf.size() - 1) << "text after the document";
        }
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    for (const QChar c : rtf)
        EXPECT_LT(c.unicode(), 0x80) << "not seven-bit";
}

} // namespace

TEST(RtfWriter, WhatWeWriteReadsBackEqual)
{
    struct Row { const char* why; StyledText runs; };
    // Equality needs the same run boundaries back, not just the same text. Several rows aim at the
    // end of a control word: a space there is taken as its delimiter and a digit as its parameter,
    // so a tab followed by "1" must not be written as \tab1.
    const Row rows[] = {
        {"every format at once",
         {styled("all", [](StyleRun& r) {
             r.bold = r.italic = r.underline = r.strikeThrough = true;
             r.size = 10.5;
             r.font = QStringLiteral("Times New Roman");
             r.textColor = 0x123456;
         })}},
        {"runs side by side",
         {run("plain "), styled("bold", [](StyleRun& r) { r.bold = true; }), run(" then "),
          styled("red", [](StyleRun& r) { r.textColor = 0xFF0000; }), styled(" blue", [](StyleRun& r) { r.textColor = 0x0000FF; }),
          styled(" big", [](StyleRun& r) { r.size = 30; r.font = QStringLiteral("Courier"); })}},
        {"characters RTF must escape", {run("{braces} \\back\\slash \\par not a word")}},
        {"tabs, lines and paragraphs", {run("a\tb\u2028c\nd\n\n\ne\n")}},
        {"spaces after control words", {styled("  two", [](StyleRun& r) { r.bold = true; }), run(" \t  three\n  four")}},
        {"digits after control words", {run("\t1\n2\u20283"), styled("4", [](StyleRun& r) { r.size = 12; })}},
        {"beyond ASCII",
         {run("caf\u00e9 \u20ac \u041f\u0440\u0438 \u3042 \U0001F600 \u00a0\u00ad\u2011 \ufffd")}},
        {"odd font names",
         {styled("x", [](StyleRun& r) { r.font = QStringLiteral("Semi;colon {Font} \\ \u00c9crit"); }),
          styled("y", [](StyleRun& r) { r.font = QStringLiteral("Arial"); })}},
        {"same font in another letter case", {styled("x", [](StyleRun& r) { r.font = QStringLiteral("Arial"); }),
                                             styled("y", [](StyleRun& r) { r.font = QStringLiteral("ARIAL"); r.bold = true; })}},
        {"formatted paragraph marks", {styled("head\n", [](StyleRun& r) { r.bold = true; r.size = 18; }), run("body\n")}},
        {"nothing", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString rtf = RtfWriter::write(r.runs);
        expectOneDocument(rtf);
        const std::optional<StyledText> back = RtfReader::read(rtf);
        // Stops here when nothing came back, as the next line dereferences the optional.
        ASSERT_TRUE(back.has_value()) << rtf.toStdString();
        EXPECT_EQ(*back, r.runs) << "wrote " << rtf.toStdString() << "\nread " << dumpWritten(*back);
    }
}

TEST(RtfWriter, OtherProgramsDocumentsSurviveOurWriting)
{
    for (const char* name : {"pandoc_document.rtf", "libreoffice_document.rtf", "word_document.rtf",
             "nested_groups.rtf", "pictures_and_objects.rtf"}) {
        SCOPED_TRACE(name);
        const QString source = QString::fromUtf8(readFile(testDataPath(FV_TEST_DATA_DIR, QString::fromLatin1(name))));
        // The first reading sets the standard: what the reader drops from a source is no failure
        // here, but writing must lose nothing more. value() throws if the reader rejects the
        // source.
        const StyledText runs = RtfReader::read(source).value();
        const QString rtf = RtfWriter::write(runs);
        expectOneDocument(rtf);
        EXPECT_EQ(RtfReader::read(rtf).value(), runs) << rtf.toStdString();
    }
}

TEST(RtfWriter, CharactersBeyondAsciiCarryAFallback)
{
    const QString rtf = RtfWriter::fromPlainText(QString::fromUtf8("\u00e9\u0416\U0001F600"));
    // Code page 1252 where it has the character, else "?".
    EXPECT_TRUE(rtf.contains(QLatin1String("\\u233\\'e9\\u1046?\\u-10179?\\u-8704?"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QLatin1String("\\uc1")));
}

TEST(RtfWriter, PlainTextReadsBackAsTheSameText)
{
    struct Row { const char* why; const char* text; const char* back; };
    // back is null where the text must return unchanged. The literal with control characters is
    // split after \x01 because a hex escape runs on: \x01b would be the single character 0x1b.
    const Row rows[] = {
        {"a word", "hello", nullptr},
        {"paragraphs and blank lines", "one\n\ntwo\n", nullptr},
        {"RTF's own characters", "a{b}c\\d \\par {\\rtf1}", nullptr},
        {"tabs and spaces", "  lead\tand trail  ", nullptr},
        {"digits at the start of lines", "1.\n2.\n3", nullptr},
        {"beyond ASCII", "na\u00efve \u03a9 \u3042 \U0001F600", nullptr},
        {"Windows line ends", "a\r\nb\rc", "a\nb\nc"},
        {"control characters", "a\x01" "b\x1f" "c", "abc"},
        {"nothing", "", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString text = QString::fromUtf8(r.text);
        const QString rtf = RtfWriter::fromPlainText(text);
        expectOneDocument(rtf);
        EXPECT_EQ(RtfReader::toPlainText(rtf), r.back ? QString::fromUtf8(r.back) : text) << rtf.toStdString();
    }
}
