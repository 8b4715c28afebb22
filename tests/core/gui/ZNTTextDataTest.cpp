/*
 * Checks a text value that holds either plain text or RTF and tells them apart by the opening
 * characters. The tests follow a value through its conversions to RTF, HTML and plain text,
 * through joining, and through storage in a dictionary or a file and back. RtfReader serves as the
 * independent judge in several places: what the value writes is read again and compared as style
 * runs or plain text, not as exact RTF source. The last tests pass values to and from a
 * QTextDocument, where style runs are again the measure.
 */
#include "core/gui/ZNTTextData.h"

#include "core/RtfReader.h"
#include "core/gui/StyledTextDocument.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The RTF written by other programs lives with the reader's tests.
QString coreFixture(const char* name)
{
    return QString::fromUtf8(readFile(QStringLiteral(FV_SOURCE_DIR "/tests/core/data/") + QString::fromLatin1(name)));
}

// Two styled groups in one paragraph: "Bold" in font 0 at \fs24, which is 12 points because RTF
// counts half points, and "red" in colour 1. The colour table opens with an empty entry, so index
// 1 is the red one. The \par gives the line end in "Boldred\n", the plain text expected throughout
// these tests.
const QString kStyledRtf = QStringLiteral(
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}{\\f1 Courier;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\b\\f0\\fs24 Bold}{\\cf1 red}\\par}");

} // namespace

TEST(ZNTTextData, KnowsRtfByItsOpening)
{
    struct Row { const char* why; const char* text; bool rtf; bool valid; };
    // Only the first five characters decide, in any letter case, and they must stand at the very
    // start. Being RTF says nothing of being well formed: "{\rtf" alone counts. Of these rows only
    // the empty text is not valid.
    const Row rows[] = {
        {"RTF", "{\\rtf1\\ansi x}", true, true},
        {"letter case ignored", "{\\RtF1 x}", true, true},
        {"the five characters alone", "{\\rtf", true, true},
        {"a space before", " {\\rtf1 x}", false, true},
        {"four characters", "{\\rt", false, true},
        {"plain text", "hello", false, true},
        {"empty", "", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTTextData value(QString::fromLatin1(r.text));
        EXPECT_EQ(value.isRTF(), r.rtf);
        EXPECT_EQ(value.isValid(), r.valid);
        EXPECT_EQ(value.text(), QString::fromLatin1(r.text));
    }
}

TEST(ZNTTextData, SettingTextKeepsFlagAndDigestInStep)
{
    // First the same text is set again, which must change nothing, then a plain one, which must
    // clear the RTF flag and end the equality with the untouched copy.
    ZNTTextData value(kStyledRtf);
    const ZNTTextData same(kStyledRtf);
    value.setText(kStyledRtf);
    EXPECT_TRUE(value.isRTF());
    EXPECT_TRUE(value.equal(&same));

    value.setText(QStringLiteral("plain"));
    EXPECT_FALSE(value.isRTF());
    EXPECT_FALSE(value.equal(&same));
    // equal takes a pointer. The temporary value lives until the end of the full expression, so
    // the pointer stays good for the whole call.
    EXPECT_TRUE(value.equal(std::make_unique<ZNTTextData>(QStringLiteral("plain")).get()));

    // Texts that differ only in letter case are different values.
    EXPECT_FALSE(ZNTTextData(QStringLiteral("abc")).equal(std::make_unique<ZNTTextData>(QStringLiteral("ABC")).get()));
}

TEST(ZNTTextData, ConversionsOfEachKind)
{
    const ZNTTextData rtf(kStyledRtf);
    EXPECT_EQ(rtf.toRTF(), kStyledRtf);
    EXPECT_EQ(rtf.toPlainText(), QStringLiteral("Boldred\n"));
    EXPECT_EQ(rtf.toString(), kStyledRtf);

    // The text holds the characters that HTML must escape and a line end, which becomes a
    // paragraph break in the HTML: two lines, two <p> elements.
    const QString plainText = QStringLiteral("a < b & c\nnext");
    const ZNTTextData plain(plainText);
    EXPECT_EQ(plain.toPlainText(), plainText);
    // The RTF made from plain text is judged by reading it back, which leaves the writer free to
    // choose its header and control words.
    EXPECT_EQ(RtfReader::toPlainText(plain.toRTF()), plainText);
    EXPECT_EQ(plain.toHTML(), QStringLiteral("<p>a &lt; b &amp; c</p>\n<p>next</p>"));

    // A value made without any text converts to nothing in each format; in particular toRTF gives
    // no empty RTF document.
    const ZNTTextData empty;
    EXPECT_EQ(empty.toHTML(), QString());
    EXPECT_EQ(empty.toRTF(), QString());
    EXPECT_EQ(empty.toPlainText(), QString());

    // The static forms take the text directly and must agree with the conversions of a value built
    // from it, RTF source and plain text alike.
    EXPECT_EQ(ZNTTextData::textToPlainText(kStyledRtf), QStringLiteral("Boldred\n"));
    EXPECT_EQ(ZNTTextData::textToRTF(kStyledRtf), kStyledRtf);
    EXPECT_EQ(ZNTTextData::textToHTML(QStringLiteral("x")), QStringLiteral("<p>x</p>"));
    EXPECT_EQ(ZNTTextData::textToHTML(QString()), QString());
}

TEST(ZNTTextData, UnreadableRtfConvertsToNothing)
{
    // The opening group and kMaxDepth + 1 further braces nest deeper than the reader accepts. The
    // start is still that of RTF, so the value counts as RTF although it cannot be read.
    // Conversions that need the reader give an empty text or a null document, while toRTF hands
    // back the source unchanged.
    const QString broken = QStringLiteral("{\\rtf1 ") + QString(RtfReader::kMaxDepth + 1, QLatin1Char('{'));
    const ZNTTextData value(broken);
    EXPECT_TRUE(value.isRTF());
    EXPECT_EQ(value.toHTML(), QString());
    EXPECT_EQ(value.toPlainText(), QString());
    EXPECT_EQ(value.toRTF(), broken);
    EXPECT_EQ(value.toTextDocument(), nullptr);
}

TEST(ZNTTextData, HtmlOfOtherProgramsDocumentsShowsTheirFormats)
{
    // Each row looks for one fragment in the HTML of a whole document. Runs with both a size and a
    // font use the short "font:" property, as in "bold 12px Liberation Serif"; where no size is
    // given, the separate properties appear, as in "font-family: Helvetica".
    struct Row { const char* fixture; const char* fragment; };
    const Row rows[] = {
        {"pandoc_document.rtf", "<p><span style=\"font: bold 18px Helvetica\">Caf\u00e9 notes</span></p>"},
        {"pandoc_document.rtf", "<span style=\"font-family: Helvetica\">Plain text with </span>"},
        {"pandoc_document.rtf", "<span style=\"font-style: italic;font-family: Helvetica\">italic</span>"},
        {"pandoc_document.rtf", "<span style=\"font-family: Helvetica;text-decoration: line-through\">struck</span>"},
        {"pandoc_document.rtf", "<span style=\"font-family: Courier\">code {braces} \\back</span>"},
        {"libreoffice_document.rtf", "<span style=\"font: bold 12px Liberation Serif\">bold</span>"},
        {"libreoffice_document.rtf", "<span style=\"font: italic 12px Liberation Serif\">italic</span>"},
        {"libreoffice_document.rtf", "<span style=\"font: 12px Liberation Serif;text-decoration: underline\">underlined</span>"},
        {"libreoffice_document.rtf", "<span style=\"font: 16px Liberation Serif;color: #C9211E\">Red and large</span>"},
        {"libreoffice_document.rtf", "after it.<br>second line</span></p>"},
        {"word_document.rtf", "<span style=\"font: italic 11px Calibri;color: #FF0000\">red italic</span>"},
        {"word_document.rtf", "<span style=\"font: 11px Calibri;text-decoration: underline;color: #0563C1\">A link"},
    };
    for (const Row& r : rows) {
        // Several rows share a fixture, so the trace names the fragment as well; on failure the
        // whole HTML is printed for comparison.
        SCOPED_TRACE(std::string(r.fixture) + ": " + r.fragment);
        const QString html = ZNTTextData::textToHTML(coreFixture(r.fixture));
        EXPECT_TRUE(html.contains(QString::fromUtf8(r.fragment))) << html.toStdString();
    }
}

TEST(ZNTTextData, HtmlEscapesTextAndAttributes)
{
    // The font name tries to close the style attribute and add one of its own, and the text tries
    // to open a script element. \fs20 is in half points and so gives 10px.
    const QString rtf = QStringLiteral(
        "{\\rtf1{\\fonttbl{\\f0 Evil\" onmouseover=\"x;}}{\\f0\\fs20 <script>alert('&')</script>}\\par}");
    const QString html = ZNTTextData::textToHTML(rtf);
    EXPECT_FALSE(html.contains(QLatin1String("<script>")));
    EXPECT_FALSE(html.contains(QLatin1String("\" onmouseover")));
    // The font name is escaped twice, in this order: a quote inside it gets a backslash for CSS,
    // then each quote becomes &quot; for the HTML attribute. The name's own quote thus ends as
    // \&quot;, while the quotes around the name are plain &quot;.
    EXPECT_EQ(html, QStringLiteral("<p><span style=\"font: 10px &quot;Evil\\&quot; onmouseover=\\&quot;x&quot;\">"
                                   "&lt;script&gt;alert(&#39;&amp;&#39;)&lt;/script&gt;</span></p>"));
}

TEST(ZNTTextData, StyleRunToHtml)
{
    struct Row { const char* why; StyleRun run; const char* html; };
    // Sets only the fields these rows vary; the rest of the run keeps its defaults. A size of 0,
    // an empty font and colour 0 each mean that nothing is said about that property.
    auto run = [](const char* text, bool bold, bool underline, double size, const char* font, quint32 color) {
        StyleRun r;
        r.text = QString::fromUtf8(text);
        r.bold = bold;
        r.underline = underline;
        r.size = size;
        r.font = QString::fromLatin1(font);
        r.textColor = color;
        return r;
    };
    // Colours are padded to six digits, so 0x000A0B gives #000A0B, and a size shows its fraction
    // only when it has one: 10.5px but 12px. Styling without text gives no span at all, and text
    // without styling is escaped but not wrapped.
    const Row rows[] = {
        {"bold, underlined, red", run("abc", true, true, 12, "Helvetica", 0xFF0000),
         "<span style=\"font: bold 12px Helvetica;text-decoration: underline;color: #FF0000\">abc</span>"},
        {"a fractional size, a dark colour", run("x", false, false, 10.5, "Times New Roman", 0x000A0B),
         "<span style=\"font: 10.5px Times New Roman;color: #000A0B\">x</span>"},
        {"black gives no colour", run("x", false, false, 9, "Courier", 0), "<span style=\"font: 9px Courier\">x</span>"},
        {"no font: longhands", run("x", true, false, 14, "", 0), "<span style=\"font-weight: bold;font-size: 14px\">x</span>"},
        {"unstyled: the text alone", run("a<b", false, false, 0, "", 0), "a&lt;b"},
        {"empty text", run("", true, false, 12, "Helvetica", 0), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTTextData::testOnlyStyleRunToHTML(r.run), QString::fromUtf8(r.html));
    }
}

// Tags go and character references become their characters; a reference
// to a bracket gives a bracket that stays, not a tag that goes.
TEST(ZNTTextData, HtmlTextToPlainTextRemovesTagsAndDecodesReferences)
{
    struct Row { const char* why; const char* html; const char* text; };
    // Tags must be removed before references are decoded, or "&lt;b&gt;" would turn into a tag and
    // vanish. Decoding runs once: "&amp;lt;" stops at "&lt;". The numbers 0, 0xD800 (a surrogate)
    // and 0x110000 (past the last code point, 0x10FFFF) each give U+FFFD. A removed tag leaves no
    // space behind, hence "linenext".
    const Row rows[] = {
        {"a named reference", "<p>Ships &amp; salt.</p>", "Ships & salt."},
        {"accents, quotes and spaces by name", "caf&eacute; &ldquo;ici&rdquo;&nbsp;&mdash; l&rsquo;&eacute;t&eacute;",
         "caf\u00e9 \u201cici\u201d\u00a0\u2014 l\u2019\u00e9t\u00e9"},
        {"by number, decimal and hexadecimal", "it&#39;s &#x2019;&#X263A; &#128512;", "it's \u2019\u263a \U0001F600"},
        {"an escaped tag is text", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"a reference decoded once", "&amp;lt;", "&lt;"},
        {"without its semicolon", "Tom &amp Jerry", "Tom & Jerry"},
        {"unknown names and bare ampersands stay", "&bogus; A & B &#; &", "&bogus; A & B &#; &"},
        {"a number that is no character", "&#0;|&#xD800;|&#x110000;", "\ufffd|\ufffd|\ufffd"},
        {"a lone opening bracket stays", "1 < 2", "1 < 2"},
        {"a lone closing bracket stays", "3 > 2", "3 > 2"},
        {"a tag over two lines", "a<span\nclass=\"x\">b", "ab"},
        {"nested brackets", "<<b>>", "<>"},
        {"self-closing tags", "line<br />next", "linenext"},
        {"line ends stay", "one\n<p>two</p>\n", "one\ntwo\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTTextData::htmlTextToPlainText(QString::fromUtf8(r.html)), QString::fromUtf8(r.text));
    }
}

// A description written as HTML becomes formatted text; anything else is
// no markup and stays as it is.
TEST(ZNTTextData, MarkupBecomesRtf)
{
    struct Row { const char* why; const char* text; const char* plain; };  // plain: nullptr when none
    // A text without known tags, one that is already RTF, and markup that holds only blanks all
    // give an empty optional, which tells the caller to keep the text as it stands. An unknown
    // name in brackets, such as <nothing>, does not count as a tag.
    const Row rows[] = {
        {"paragraphs in a division", "<div>\n<p>Ships &amp; salt.</p>\n<p>Second.</p></div>", "Ships & salt.\nSecond."},
        {"a word processor's font and span",
         "<font face=\"MS Shell Dlg 2, sans-serif\"><span style=\"font-size:9pt\">Tides <b>high</b></span></font>", "Tides high"},
        {"a line break", "one<br/>two", "one\ntwo"},
        {"scripts go with their code", "<p>kept</p><script>alert(1)</script>", "kept"},
        {"plain text", "Ships & salt.", nullptr},
        {"angle brackets that are no tags", "1 < 2 and 3 > 2, <nothing>", nullptr},
        {"RTF", "{\\rtf1\\ansi <b>x</b>}", nullptr},
        {"markup without text", "<p> </p><div></div>", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<QString> rtf = ZNTTextData::markupToRTF(QString::fromUtf8(r.text));
        // The optional must be filled exactly when the row expects text; stopping here also keeps
        // the code below from working with a null plain.
        ASSERT_EQ(rtf.has_value(), r.plain != nullptr);
        if (!rtf)
            continue;
        const ZNTTextData formatted(*rtf);
        EXPECT_TRUE(formatted.isRTF());
        // Trimmed, because the rows are about the words and the breaks between them, not about
        // line ends around the whole text.
        EXPECT_EQ(formatted.toPlainText().trimmed(), QString::fromUtf8(r.plain));
    }
    const ZNTTextData bold(*ZNTTextData::markupToRTF(QStringLiteral("<p>a <b>bold</b> word</p>")));
    // Plain text alone would not show that the formatting survived, so the source is searched for
    // the control word for bold.
    EXPECT_TRUE(bold.text().contains(QStringLiteral("\\b "))) << bold.text().toStdString();
}

TEST(ZNTTextData, JoiningGivesOneRtfDocument)
{
    // Different font and colour tables: each part must keep its own look.
    const ZNTTextData first(QStringLiteral(
        "{\\rtf1{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}{\\f0\\cf1 red }\\par}"));
    // Uses the same numbers as the first part, \f0 and \cf1, for another font and another colour.
    // Pasting the two bodies together under one table would turn the blue Courier into red
    // Helvetica.
    const ZNTTextData second(QStringLiteral(
        "{\\rtf1{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red0\\green0\\blue255;}{\\f0\\cf1\\b blue}}"));
    const ZNTTextData joined = first + second;
    EXPECT_TRUE(joined.isRTF());
    // One opening only: the result is a single document, not two written one after the other.
    EXPECT_EQ(joined.text().count(QLatin1String("{\\rtf")), 1);
    // The expected runs are built from the parts read separately, the second appended to the first
    // with appendStyleRun, and must match what the joined source reads as, fonts and colours
    // included.
    StyledText expected = RtfReader::read(first.text()).value();
    const StyledText secondRuns = RtfReader::read(second.text()).value();
    for (const StyleRun& run : secondRuns)
        appendStyleRun(expected, run);
    EXPECT_EQ(RtfReader::read(joined.text()).value(), expected);
    EXPECT_EQ(joined.toPlainText(), QStringLiteral("red \nblue"));

    struct Row { const char* why; QString a; QString b; bool rtf; const char* plain; };
    // Joining gives RTF even for two plain texts; only two empty ones stay plain. An empty side
    // adds nothing, not even a line end.
    const Row rows[] = {
        {"plain and plain become RTF", QStringLiteral("a"), QStringLiteral("b"), true, "ab"},
        {"plain and RTF", QStringLiteral("a\n"), kStyledRtf, true, "a\nBoldred\n"},
        {"RTF and empty", kStyledRtf, QString(), true, "Boldred\n"},
        {"empty and empty", QString(), QString(), false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTTextData result = ZNTTextData(r.a) + ZNTTextData(r.b);
        EXPECT_EQ(result.isRTF(), r.rtf);
        EXPECT_EQ(result.toPlainText(), QString::fromUtf8(r.plain));
    }
}

TEST(ZNTTextData, SerialisesThroughDictionaryAndFile)
{
    // Long enough to need several lines when stored, with an accented letter and a character
    // outside the basic plane, which takes two QChars. The short text covers the plain case.
    const QString longText = kStyledRtf + QString(200, QLatin1Char('x')) + QString::fromUtf8("\u00e9\U0001F600");
    for (const QString& text : {longText, QStringLiteral("plain text")}) {
        const ZNTTextData value(text);
        const Dictionary data = value.serialize();
        ASSERT_FALSE(data.isNull());
        // The encoded text is the single entry, so the RTF flag is not stored; deserialize has to
        // work it out again from the text, which the isRTF check below confirms.
        EXPECT_EQ(data.count(), 1);
        const QStringList lines = data.value(QStringLiteral("rawdata")).toString().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            EXPECT_LE(line.size(), 76);
        ZNTTextData back;
        back.deserialize(data);
        EXPECT_TRUE(back.equal(&value));
        EXPECT_EQ(back.isRTF(), value.isRTF());
        EXPECT_EQ(back.text(), text);
    }

    QTemporaryDir folder;
    ZNTTextData stored(longText);
    stored.serialize(FolderItem(folder.filePath(QStringLiteral("note"))));
    ZNTTextData loaded;
    // Written under the name "note" but read as "note.plist": writing the file adds the extension.
    loaded.deserialize(FolderItem(folder.filePath(QStringLiteral("note.plist"))));
    EXPECT_EQ(loaded.error(), 0);
    EXPECT_EQ(loaded.text(), longText);
}

TEST(ZNTTextData, DeserialisingWithoutData)
{
    // A null dictionary and an empty one differ. The null one leaves the value as it was; the
    // empty one, which is there but has no text in it, clears the value.
    ZNTTextData value(QStringLiteral("kept"));
    value.deserialize(Dictionary());
    EXPECT_EQ(value.text(), QStringLiteral("kept"));

    value.deserialize(Dictionary::create());
    EXPECT_FALSE(value.isValid());
    EXPECT_FALSE(value.isRTF());
}

TEST(ZNTTextData, MadeFromFile)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder.filePath(QStringLiteral("story.rtf")), kStyledRtf.toUtf8());
    // The braces matter: with round ones the line could be parsed as the declaration of a function
    // taking a FolderItem named path.
    const ZNTTextData value{FolderItem(path)};
    EXPECT_TRUE(value.isRTF());
    EXPECT_EQ(value.text(), kStyledRtf);
    EXPECT_FALSE(ZNTTextData(FolderItem(folder.filePath(QStringLiteral("missing.rtf")))).isValid());
}

// RTF files with raw 8-bit text, as older word processors save them: the
// file is read as bytes in the code page it declares (once lost to U+FFFD).
TEST(ZNTTextData, RtfFilesKeepTheirEightBitText)
{
    struct Row { const char* file; const char* text; };
    const Row rows[] = {
        {"raw_cp1252.rtf", "caf\u00e9 \u201cquoted\u201d \u2013 na\u00efve \u20ac 5\n"},
        {"raw_macroman.rtf", "caf\u00e9 \u201cquoted\u201d \u2013 na\u00efve\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const ZNTTextData value{FolderItem(testDataPath(FV_TEST_DATA_DIR, QLatin1String(r.file)))};
        EXPECT_TRUE(value.isRTF());
        EXPECT_EQ(value.toPlainText(), QString::fromUtf8(r.text));
        // Bytes decoded with the wrong code page could turn into replacement characters, so none
        // may be found in the stored source either.
        EXPECT_FALSE(value.text().contains(QChar(QChar::ReplacementCharacter)));
        // Stored and read again, the text is the same.
        EXPECT_EQ(ZNTTextData(value.text()).toPlainText(), QString::fromUtf8(r.text));
    }
}

TEST(ZNTTextData, MadeFromDocument)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // The first block carries bold, size, font and colour together, so losing any one of them on
    // the way through RTF shows up when the runs are compared.
    StyleRun bold;
    bold.bold = true;
    bold.size = 13;
    bold.font = QStringLiteral("Courier");
    bold.textColor = 0x336699;
    cursor.insertText(QStringLiteral("Title"), StyledTextDocument::charFormat(bold));
    cursor.insertBlock();
    // The empty format is passed on purpose: without it the text would take over the format of
    // "Title" at the cursor. The braces must be escaped in the RTF to come back as text.
    cursor.insertText(QString::fromUtf8("body \u00e9 {x}"), QTextCharFormat());

    const ZNTTextData value(&document);
    EXPECT_TRUE(value.isRTF());
    // The line end stands between the two blocks only; the last block adds none.
    EXPECT_EQ(value.toPlainText(), QString::fromUtf8("Title\nbody \u00e9 {x}"));
    const std::unique_ptr<QTextDocument> back = value.toTextDocument();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(StyledTextDocument::runs(*back), StyledTextDocument::runs(document));
    EXPECT_EQ(back->toPlainText(), document.toPlainText());

    // No document and an empty one: an empty plain value with the empty text's digest.
    for (const ZNTTextData& empty : {ZNTTextData(static_cast<const QTextDocument*>(nullptr)), ZNTTextData(&*std::make_unique<QTextDocument>())}) {
        EXPECT_FALSE(empty.isValid());
        EXPECT_FALSE(empty.isRTF());
        EXPECT_TRUE(empty.equal(std::make_unique<ZNTTextData>(QString()).get()));
        // A default-made value and one made from an empty text both look empty, yet they are not
        // equal, so code comparing values must not treat the two as the same.
        EXPECT_FALSE(empty.equal(std::make_unique<ZNTTextData>().get()));
    }
}

TEST(ZNTTextData, AddsItselfToADocument)
{
    const auto documentWith = [](const QString& text) {
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(text);
        return document;
    };
    const ZNTTextData rtf(kStyledRtf);
    const ZNTTextData plain(QStringLiteral("more"));

    // A null result stands for the RTF source itself, expected where the area cannot show styles.
    // The append flag matters for plain text only: RTF put into a styled area replaces what was
    // there whatever the flag says.
    struct Row { const char* why; const ZNTTextData* value; bool styled; bool append; const char* result; };
    const Row rows[] = {
        {"RTF into a styled area replaces all", &rtf, true, false, "Boldred\n"},
        {"RTF into a styled area replaces all, even appending", &rtf, true, true, "Boldred\n"},
        {"plain text replaces", &plain, true, false, "more"},
        {"plain text appends", &plain, false, true, "old more"},
        {"RTF into an unstyled area shows its source", &rtf, false, false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A fresh document for each row, so that "old " is what each value meets; its trailing
        // space shows in "old more" that the old text is kept whole.
        auto document = documentWith(QStringLiteral("old "));
        r.value->addToTextDocument(document.get(), r.styled, r.append);
        EXPECT_EQ(document->toPlainText(), r.result ? QString::fromLatin1(r.result) : kStyledRtf);
    }

    auto document = documentWith(QStringLiteral("old"));
    rtf.addToTextDocument(document.get(), true, false);
    const StyledText runs = StyledTextDocument::runs(*document);
    // At least two runs are needed before at(0) and at(1) may be read. The first is "Bold" in
    // Helvetica, the second the red text.
    ASSERT_GE(runs.size(), 2);
    EXPECT_TRUE(runs.at(0).bold);
    EXPECT_EQ(runs.at(0).font, QStringLiteral("Helvetica"));
    EXPECT_EQ(runs.at(1).textColor, 0xFF0000u);

    // An empty value changes nothing, even when asked to replace: the text added before is still
    // there afterwards.
    ZNTTextData().addToTextDocument(document.get(), true, false);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Boldred\n"));
    rtf.addToTextDocument(nullptr, true, false); // no document: nothing to do, no crash
}
