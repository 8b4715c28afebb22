/*
 * Tests how RtfReader turns RTF into styled runs and into plain text, from whole documents of
 * other programs down to single escapes, broken input and input built to be huge. Input arrives in
 * two ways: as a QString, which is how fixtures are loaded, and as raw bytes, which keep their
 * 8-bit values until the document's code page is known. Small helpers load a fixture, find the run
 * that holds a phrase and print runs for failure messages. For input it refuses, read() gives no
 * value, whereas toPlainText() gives an empty string.
 */
#include "core/RtfReader.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Decodes the file as UTF-8, so a fixture reaches the reader as a QString; raw 8-bit input has its
// own test with byte arrays.
QString fixture(const char* name)
{
    return QString::fromUtf8(readFile(testDataPath(FV_TEST_DATA_DIR, QString::fromLatin1(name))));
}

StyledText readFixture(const char* name)
{
    const std::optional<StyledText> runs = RtfReader::read(fixture(name));
    // EXPECT, since ASSERT returns without a value and so works in void functions only. An
    // unreadable fixture gives no runs, and the caller then fails to find its phrase.
    EXPECT_TRUE(runs.has_value()) << name;
    return runs.value_or(StyledText());
}

// The run that holds phrase, or nullptr.
const StyleRun* runWith(const StyledText& runs, const QString& phrase)
{
    // The result points into runs, so the caller has to keep that list alive and unchanged while
    // it uses the pointer. The first match wins, and a phrase that is split over two runs is not
    // found.
    for (const StyleRun& run : runs) {
        if (run.text.contains(phrase))
            return &run;
    }
    return nullptr;
}

std::string dump(const StyledText& runs)
{
    QString out;
    for (const StyleRun& r : runs) {
        // Flags that are off leave nothing, so bold italic shows as bi. The colour is six hex
        // digits with leading zeros: 0x0563C1 prints as 0563c1.
        out += QStringLiteral("[%1|%2|%3%4%5%6|%7|%8] ")
                   .arg(r.text, r.font)
                   .arg(r.bold ? "b" : "")
                   .arg(r.italic ? "i" : "")
                   .arg(r.underline ? "u" : "")
                   .arg(r.strikeThrough ? "s" : "")
                   .arg(r.size)
                   .arg(r.textColor, 6, 16, QLatin1Char('0'));
    }
    return out.toStdString();
}

} // namespace

TEST(RtfReader, OtherProgramsDocumentsGiveTheirPlainText)
{
    struct Row { const char* fixture; const char* text; };
    const Row rows[] = {
        {"pandoc_document.rtf",
         "Caf\u00e9 notes\n"
         "Plain text with bold, italic and struck words, a \u201cquote\u201d and an em\u2014dash.\n"
         "\u2022\tfirst item\n"
         "\u2022\tsecond item: na\u00efve \u03a9mega \U0001F600\n"
         "A link and code {braces} \\back.\n"},
        {"libreoffice_document.rtf",
         "A plain line with bold, italic and underlined text.\n"
         "Red and large, then \u041f\u0440\u0438\u0432\u0435\u0442 and caf\u00e9 and \u20ac and \u0416.\n"
         "Before a picture after it.\n"
         "second line\n"},
        {"word_document.rtf",
         "Word heading\n"
         "An \u201cordinary\u201d line with red italic, underline, struck and \u0161la\u017ea.\n"
         "A link\u2014dashes\u2013and \u2018quotes\u2019 \u201chere\u201d\u2022\tx\u00a0y\u00adz\u2011w\n"},
        {"nested_groups.rtf",
         "plain bold bold-italic all three in bluereset back unbold bold again plain small courier deep\n"},
        {"pictures_and_objects.rtf", "Start. One two three four five.\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fixture);
        // The whole text has to match, so a stray font name or an extra line end fails as much as
        // a missing word.
        EXPECT_EQ(RtfReader::toPlainText(fixture(r.fixture)), QString::fromUtf8(r.text));
    }
}

TEST(RtfReader, OtherProgramsDocumentsKeepTheirFormats)
{
    struct Row {
        const char* fixture;
        const char* phrase;
        bool bold, italic, underline, strike;
        double size;
        const char* font;
        quint32 color;
    };
    // A phrase needs enough text to hit the right run, as runWith() takes the first run that
    // contains it: in nested_groups.rtf the phrase bold alone would stop at an earlier run than "
    // unbold" does.
    const Row rows[] = {
        {"pandoc_document.rtf", "Caf\u00e9 notes", true, false, false, false, 18, "Helvetica", 0},
        {"pandoc_document.rtf", "italic", false, true, false, false, 0, "Helvetica", 0},
        {"pandoc_document.rtf", "struck", false, false, false, true, 0, "Helvetica", 0},
        {"pandoc_document.rtf", "link", false, false, true, false, 0, "Helvetica", 0},
        {"pandoc_document.rtf", "code {braces} \\back", false, false, false, false, 0, "Courier", 0},
        {"libreoffice_document.rtf", "bold", true, false, false, false, 12, "Liberation Serif", 0},
        {"libreoffice_document.rtf", "underlined", false, false, true, false, 12, "Liberation Serif", 0},
        {"libreoffice_document.rtf", "Red and large", false, false, false, false, 16, "Liberation Serif", 0xC9211E},
        {"libreoffice_document.rtf", "\u041f\u0440\u0438\u0432\u0435\u0442", false, false, false, false, 12, "Liberation Serif Cyr", 0},
        {"word_document.rtf", "Word heading", true, false, false, false, 14, "Calibri", 0},
        {"word_document.rtf", "red italic", false, true, false, false, 11, "Calibri", 0xFF0000},
        {"word_document.rtf", "struck", false, false, false, true, 11, "Calibri", 0},
        {"word_document.rtf", "A link", false, false, true, false, 11, "Calibri", 0x0563C1},
        {"word_document.rtf", "\u0161la\u017ea", false, false, false, false, 11, "Calibri CE", 0},
        {"nested_groups.rtf", "bold-italic", true, true, false, false, 0, "Helvetica", 0},
        {"nested_groups.rtf", "all three in blue", true, true, true, false, 0, "Helvetica", 0x0000FF},
        {"nested_groups.rtf", "reset", false, false, false, false, 0, "Helvetica", 0},
        {"nested_groups.rtf", " unbold", false, false, false, false, 0, "Helvetica", 0},
        {"nested_groups.rtf", " back", true, true, false, false, 0, "Helvetica", 0},
        {"nested_groups.rtf", "deep", false, false, false, false, 9, "Courier", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fixture) + ": " + r.phrase);
        const StyledText runs = readFixture(r.fixture);
        const StyleRun* run = runWith(runs, QString::fromUtf8(r.phrase));
        ASSERT_NE(run, nullptr) << dump(runs);
        // Fields not set here keep their defaults. sameFormat() leaves the text out of the
        // comparison, which is why expected can do without any.
        StyleRun expected;
        expected.bold = r.bold;
        expected.italic = r.italic;
        expected.underline = r.underline;
        expected.strikeThrough = r.strike;
        expected.size = r.size;
        expected.font = QString::fromUtf8(r.font);
        expected.textColor = r.color;
        EXPECT_TRUE(run->sameFormat(expected)) << dump({*run});
    }
}

TEST(RtfReader, HiddenTextFootnotesAndFieldInstructionsStayOut)
{
    const QString text = RtfReader::toPlainText(fixture("word_document.rtf"));
    for (const char* absent : {"hidden", "footnote", "HYPERLINK", "Jane", "Normal", "Times New Roman", "504b03"})
        EXPECT_FALSE(text.contains(QLatin1String(absent), Qt::CaseInsensitive)) << absent;
}

TEST(RtfReader, EscapesAndCodePages)
{
    struct Row { const char* why; const char* rtf; const char* text; };
    const Row rows[] = {
        {"default code page 1252", R"({\rtf1\ansi caf\'e9 \'93q\'94})", "caf\u00e9 \u201cq\u201d"},
        {"\\ansicpg1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "\u041f\u0440\u0438"},
        {"\\mac", R"({\rtf1\mac caf\'8e})", "caf\u00e9"},
        {"\\pc", R"({\rtf1\pc caf\'82})", "caf\u00e9"},
        {"font charset 238", R"({\rtf1\ansi{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset238 B;}}\'9a{\f1 \'9a})", "\u0161\u0161"},
        {"font \\cpg", R"({\rtf1\ansi{\fonttbl{\f1\cpg1253 G;}}{\f1 \'e1})", "\u03b1"},
        {"unknown code page reads as 1252", R"({\rtf1\ansi\ansicpg99999 \'e9})", "\u00e9"},
        {"hex bytes are case blind", R"({\rtf1 \'E9\'e9})", "\u00e9\u00e9"},
        {"\\u skips one fallback byte", R"({\rtf1 \u8364\'80!})", "\u20ac!"},
        {"\\u skips one fallback char", R"({\rtf1 \u233e!})", "\u00e9!"},
        {"\\uc0 skips nothing", R"({\rtf1\uc0\u233 x})", "\u00e9x"},
        {"\\uc2 skips a double-byte fallback", R"({\rtf1\uc2\u12354\'82\'a0 next})", "\u3042 next"},
        {"\\uc ends with its group", R"({\rtf1 {\uc2\u233 ab}\u233 cd})", "\u00e9\u00e9d"},
        {"a group ends the fallback", R"({\rtf1\uc3\u233{ab}})", "\u00e9ab"},
        {"negative \\u surrogates", R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"},
        {"unsigned \\u surrogates", R"({\rtf1 \u55357?\u56832?})", "\U0001F600"},
        {"a lone surrogate", R"({\rtf1 \u55357?x})", "\ufffdx"},
        {"control characters from \\u are dropped", R"({\rtf1 a\u1 bc})", "ac"},
        {"double-byte pages keep pairs together", R"({\rtf1{\fonttbl{\f0\fcharset128 M;}}\f0 \'82\'a0A\'83e})", "\ufffdA\ufffd"},
        {"escaped braces and backslash", R"({\rtf1 \{ \} \\})", "{ } \\"},
        {"tab, line and paragraph", R"({\rtf1 a\tab b\line c\par d})", "a\tb\nc\nd"},
        {"typographic words",
         R"({\rtf1 \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})", "\u2014\u2013\u2018\u2019\u201c\u201d\u2022"},
        {"control symbols", R"({\rtf1 \~\-\_})", "\u00a0\u00ad\u2011"},
        {"a control word eats one space", R"({\rtf1 \b bold\b0  x})", "bold x"},
        {"line ends in the source", "{\\rtf1 a\r\nb\nc}", "abc"},
        {"backslash before a line end", "{\\rtf1 a\\\nb}", "a\nb"},
        {"\\upr takes the Unicode part", R"({\rtf1 {\upr{ansi text}{\*\ud{uni text}}}})", "uni text"},
        {"unknown words are ignored", R"({\rtf1 \frobnicate42 a{\zork b}})", "ab"},
        {"unknown \\* destinations are skipped", R"({\rtf1 a{\*\zork b{c}}d})", "ad"},
        {"cells and rows", R"({\rtf1 A\cell B\cell\row C})", "A\tB\t\nC"},
        {"\\bin data may hold anything", R"({\rtf1 a{\*\blob\bin4 }}{\}b})", "ab"},
        {"text after the document is ignored", R"({\rtf1 a}b)", "a"},
        {"letter case of the opening", R"({\RTF1 x})", "x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(RtfReader::toPlainText(QString::fromUtf8(r.rtf)), QString::fromUtf8(r.text));
    }
}

TEST(RtfReader, RefusesOnlyWhatIsNotRtfOrTooDeep)
{
    // The opening has to stand at the very start, brace included; a leading space is enough to be
    // refused.
    for (const char* text : {"", "hello", " {\\rtf1 x}", "{\\rt x}", "\\rtf1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RtfReader::read(QString::fromLatin1(text)).has_value());
        EXPECT_EQ(RtfReader::toPlainText(QString::fromLatin1(text)), QString());
    }
    // The document's own brace counts as a level: 1 + (kMaxDepth - 1) = kMaxDepth is still read.
    // The groups are never closed, which the reader puts up with.
    const QString deepest = QLatin1String("{\\rtf1 ") + QString(RtfReader::kMaxDepth - 1, QLatin1Char('{')) + QLatin1Char('x');
    EXPECT_EQ(RtfReader::toPlainText(deepest), QStringLiteral("x"));
    // One level more and the whole document is refused, rather than cut off at the limit.
    const QString tooDeep = QLatin1String("{\\rtf1 ") + QString(RtfReader::kMaxDepth, QLatin1Char('{')) + QLatin1Char('x');
    EXPECT_FALSE(RtfReader::read(tooDeep).has_value());
}

TEST(RtfReader, BrokenDocumentsGiveWhatCanBeRead)
{
    struct Row { const char* why; const char* rtf; const char* text; };
    const Row rows[] = {
        {"no closing brace", R"({\rtf1 abc)", "abc"},
        {"closing braces too many", R"({\rtf1 a}}}} b)", "a"},
        {"a backslash at the end", "{\\rtf1 a\\", "a"},
        {"a hex escape cut short", R"({\rtf1 a\'4)", "a4"},
        {"a hex escape that is no hex", R"({\rtf1 a\'zzb})", "azzb"},
        {"\\bin longer than the text", R"({\rtf1 a\bin999 bcd})", "a"},
        {"\\u without a number", R"({\rtf1 a\u b})", "ab"},
        {"a parameter that overflows", R"({\rtf1 \fs99999999999999999999 a\u99999999999999 b})", "a\ufffd"},
        {"a colour that is not in the table", R"({\rtf1 {\cf7 a}})", "a"},
        {"a font that is not in the table", R"({\rtf1 {\f7 a}})", "a"},
        {"a control word too long", "{\\rtf1 \\bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb a}", "a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<StyledText> runs = RtfReader::read(QString::fromUtf8(r.rtf));
        ASSERT_TRUE(runs.has_value());
        EXPECT_EQ(styledTextToPlainText(*runs), QString::fromUtf8(r.text));
    }
    // The unknown colour and font fall back to the defaults.
    const StyledText runs = RtfReader::read(QStringLiteral("{\\rtf1 {\\cf7\\f7 a}}")).value();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs.first().isUnstyled());
}

TEST(RtfReader, TextToPlainTextConvertsOnlyRtf)
{
    EXPECT_EQ(RtfReader::textToPlainText(QStringLiteral("{\\rtf1 {\\b x}\\par}")), QStringLiteral("x\n"));
    // Braces and control words without the RTF opening are ordinary text and come back unchanged.
    EXPECT_EQ(RtfReader::textToPlainText(QStringLiteral("plain {\\b x}")), QStringLiteral("plain {\\b x}"));
    EXPECT_EQ(RtfReader::textToPlainText(QString()), QString());
}

// RTF files as real writers save them: 8-bit text written raw, in the code
// page the document declares. Read as bytes, never as UTF-8 first.
TEST(RtfReader, RawEightBitTextIsReadInTheDeclaredCodePage)
{
    struct Row { const char* why; QByteArray rtf; const char* text; };
    // Bytes above 0x7F are looked up in the page in force; 0x9A happens to be the same letter in
    // the charset 238 font and in 1252. In the Shift-JIS row the second pair is 0x82 0x41: its
    // trail looks like an A, but only Z is a character of its own. The \bin3 data holds a brace
    // that must not close the group.
    const Row rows[] = {
        {"\\ansi, no \\ansicpg: 1252", QByteArray("{\\rtf\\ansi\\deff0 caf\xe9 }"), "caf\u00e9 "},
        {"1252 quotes and dash", QByteArray("{\\rtf1\\ansi\\ansicpg1252 \x93q\x94 \x96 \x80}"), "\u201cq\u201d \u2013 \u20ac"},
        {"\\mac: Mac Roman", QByteArray("{\\rtf1\\mac caf\x8e \xd2q\xd3}"), "caf\u00e9 \u201cq\u201d"},
        {"\\ansicpg1251", QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}"), "\u041f\u0440\u0438"},
        {"a font's charset", QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset238 B;}}{\\f1 \x9a}\x9a}"), "\u0161\u0161"},
        {"raw and escaped bytes mix", QByteArray("{\\rtf1\\ansi \xe9\\'e9\xe9}"), "\u00e9\u00e9\u00e9"},
        {"a raw byte is a \\u fallback", QByteArray("{\\rtf1\\ansi \\u233\xe9 x}"), "\u00e9 x"},
        {"\\ansicpg65001 declares UTF-8", QByteArray("{\\rtf1\\ansi\\ansicpg65001 caf\xc3\xa9}"), "caf\u00e9"},
        {"raw Shift-JIS keeps its pairs", QByteArray("{\\rtf1\\ansi\\ansicpg932 \x82\xa0\x82\x41Z}"), "\ufffd\ufffdZ"},
        {"\\bin data is skipped", QByteArray("{\\rtf1 a{\\*\\blob\\bin3 \xff}\xfe}b}"), "ab"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<StyledText> runs = RtfReader::read(r.rtf);
        ASSERT_TRUE(runs.has_value());
        EXPECT_EQ(styledTextToPlainText(*runs), QString::fromUtf8(r.text));
        // The stored form of the same bytes reads the same.
        const QString stored = RtfReader::textFromBytes(r.rtf);
        // textFromBytes() writes bytes above ASCII as \'xx escapes, so the document can be held as
        // a QString without settling its code page. An escape is four characters where there was
        // one byte, and yet the \bin row must still read as ab.
        EXPECT_EQ(RtfReader::toPlainText(stored), QString::fromUtf8(r.text)) << qPrintable(stored);
    }
    EXPECT_TRUE(RtfReader::isRtf(QByteArray("{\\RTF1 x}")));
    EXPECT_FALSE(RtfReader::isRtf(QByteArray("\xef\xbb\xbf{\\rtf1 x}")));
    EXPECT_FALSE(RtfReader::read(QByteArray("plain")).has_value());
    // The pair of backslashes is an escaped backslash and stays whole; the byte after it gets an
    // escape of its own, hence three backslashes in a row.
    EXPECT_EQ(RtfReader::textFromBytes(QByteArray("{\\rtf1 caf\xe9 \\\\\xe9}")), QStringLiteral("{\\rtf1 caf\\'e9 \\\\\\'e9}"));
}

// What the reader promises never to hand on: C1 controls, from \uN, from a
// code page or from raw text; U+2029 is a paragraph end as in plain text.
TEST(RtfReader, ControlCharactersNeverReachTheText)
{
    struct Row { const char* why; QString rtf; const char* text; };
    // 133 is U+0085, and the bytes C2 85 are the same character in UTF-8, so it is dropped however
    // it arrives. The rows for U+2029, U+2028 and U+00A0 mark what must stay.
    const Row rows[] = {
        {"\\u of C1 controls", QStringLiteral("{\\rtf1 a\\u133?b\\u150?c\\u159?d}"), "abcd"},
        {"C1 controls in the text", QStringLiteral("{\\rtf1 a") + QChar(0x85) + QChar(0x9F) + QStringLiteral("b}"), "ab"},
        {"a C1 control from a code page", QStringLiteral("{\\rtf1\\ansi\\ansicpg65001 a\\'c2\\'85b}"), "ab"},
        {"U+2029 ends a paragraph", QStringLiteral("{\\rtf1 a\\u8233?b}"), "a\nb"},
        {"U+2028 stays a line break", QStringLiteral("{\\rtf1 a\\u8232?b}"), "a\nb"},
        {"no-break space stays", QStringLiteral("{\\rtf1 a\\u160?b}"), "a\u00a0b"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<StyledText> runs = RtfReader::read(r.rtf);
        ASSERT_TRUE(runs.has_value());
        EXPECT_EQ(styledTextToPlainText(*runs), QString::fromUtf8(r.text));
        for (const StyleRun& run : *runs) {
            // Looks at the runs themselves, as a conversion to plain text could hide a character
            // that they still hold. The range is 0x80 to 0x9F; U+00A0 just above it passes.
            for (const QChar c : run.text)
                EXPECT_FALSE(c.unicode() >= 0x80 && c.unicode() < 0xA0) << int(c.unicode());
        }
    }
    const std::optional<StyledText> paragraph = RtfReader::read(QStringLiteral("{\\rtf1 a\\u8233?b}"));
    // U+2028 and U+2029 both come out as a line feed in plain text; this shows that for U+2029 the
    // run itself already holds the newline.
    EXPECT_EQ(paragraph->value(0).text, QStringLiteral("a\nb"));
}

// Hostile shapes that real documents never take: each reads whole, in one
// pass, into a bounded result (the benchmark times them at 50 MB).
TEST(RtfReader, HostileShapesReadInBoundedSpace)
{
    // A long Shift-JIS run, each lead byte escaped and its trail written as
    // itself: once a rescan per character.
    QString sjis = QStringLiteral("{\\rtf1\\ansi\\ansicpg932 ");
    // 0x82 is the lead and the plain a its trail, so one step adds one character, which comes out
    // as U+FFFD.
    for (int i = 0; i < 100'000; ++i)
        sjis += QStringLiteral("\\'82a");
    sjis += u'}';
    const QString sjisText = RtfReader::toPlainText(sjis);
    EXPECT_EQ(sjisText.size(), 100'000);
    EXPECT_EQ(sjisText.count(QChar(QChar::ReplacementCharacter)), 100'000) << "each pair is one character";

    // Tiny groups of one format are one run.
    QString same = QStringLiteral("{\\rtf1 ");
    // The groups open and close the same format 10,000 times; neighbouring text of one format is
    // joined, so a single run is left.
    for (int i = 0; i < 10'000; ++i)
        same += QStringLiteral("{\\b a}");
    same += u'}';
    EXPECT_EQ(RtfReader::read(same)->size(), 1);

    // Tiny groups in alternating formats stop making runs at the cap; no text is lost.
    QString alternating = QStringLiteral("{\\rtf1 ");
    // 300,000 pairs would give 600,000 runs, above the cap of 2^19 = 524,288.
    const int pairs = 300'000;
    for (int i = 0; i < pairs; ++i)
        alternating += QStringLiteral("{\\b a}{b}");
    alternating += u'}';
    const StyledText runs = *RtfReader::read(alternating);
    EXPECT_EQ(runs.size(), qsizetype(1) << 19);
    // All 600,000 characters are there in 524,288 runs, so text past the cap goes into a run that
    // exists and may lose its own format; the first runs keep theirs.
    EXPECT_EQ(styledTextToPlainText(runs).size(), 2 * pairs);
    EXPECT_TRUE(runs.at(0).bold);
    EXPECT_FALSE(runs.at(1).bold);

    // A font table of many entries keeps the first 4096; a long name is cut.
    QString fonts = QStringLiteral("{\\rtf1{\\fonttbl{\\f1 ") + QString(1000, u'N') + QStringLiteral(";}");
    // With \f1 this makes 9,999 entries numbered in order, so the first 4096 end at \f4096: 4000
    // is inside the cap, 9000 beyond it.
    for (int i = 2; i < 10'000; ++i)
        fonts += QStringLiteral("{\\f%1 Font%1;}").arg(i);
    fonts += QStringLiteral("}{\\f1 a}{\\f4000 b}{\\f9000 c}}");
    const StyledText fontRuns = *RtfReader::read(fonts);
    ASSERT_EQ(fontRuns.size(), 3) << dump(fontRuns);
    EXPECT_EQ(fontRuns.at(0).font, QString(256, u'N'));
    EXPECT_EQ(fontRuns.at(1).font, QStringLiteral("Font4000"));
    EXPECT_EQ(fontRuns.at(2).font, QString()) << "past the cap: the default font";
}
