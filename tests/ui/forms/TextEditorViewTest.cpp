// The styled-text editor: text in and out through RTF, its toolbars (which
// show the selection's format and apply only what the person chooses), its
// one- or two-row layout, and drops.
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "base/AppFileTypes.h"
#include "core/RtfReader.h"
#include "core/RtfWriter.h"
#include "core/ToolRunner.h"
#include "core/gui/DialogService.h"
#include "core/gui/StyledTextDocument.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/forms/TextEditorView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using A = ParagraphAlignment;

// Builds one run for the expected side of a comparison. What apply does not touch keeps StyleRun's
// own defaults, so a test states just the format it is about. apply is a plain function pointer,
// which a lambda converts to only when it captures nothing.
StyleRun styledRun(const char* text, void (*apply)(StyleRun&) = nullptr)
{
    StyleRun r;
    r.text = QString::fromUtf8(text);
    if (apply)
        apply(r);
    return r;
}

// Flattens runs to one string, so that a failed comparison prints both sides in readable form. Run
// boundaries count as well: "ab" in one run and "a", "b" in two runs of the same format give
// different strings. The colour is padded to six hex digits, so 0xCC1100 reads cc1100 and black
// reads 000000.
std::string describe(const StyledText& runs)
{
    std::string out;
    for (const StyleRun& r : runs)
        out += QStringLiteral("[%1|%2|%3|%4%5%6|%7|a%8] ")
                   .arg(r.text, r.font)
                   .arg(r.size)
                   .arg(r.bold ? "b" : "")
                   .arg(r.italic ? "i" : "")
                   .arg(r.underline ? "u" : "")
                   .arg(r.textColor, 6, 16, QLatin1Char('0'))
                   .arg(int(r.alignment))
                   .toStdString();
    return out;
}

// Pixels of the spelling's red in a grab.
int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for softened edges of the red line. White paper fails on green
            // and blue (255 is not below 110), black text fails on red (0 is not above 170).
            count += c.red() > 170 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
        }
    return count;
}

// Answers the colour chooser and keeps what it was asked.
class ColourAnswer final : public DialogService {
public:
    void showAlert(const Alert&) override {}
    std::optional<QColor> chooseColor(const ColorRequest& request) override
    {
        // Recorded before the answer goes back, so a cancelled question is counted too.
        asked.append(request.initial);
        return answer;
    }
    // Unset stands for a cancelled chooser. A test sets or resets it between clicks.
    std::optional<QColor> answer;
    QList<QColor> asked;
};

// Holds one editor per test, with the colour chooser replaced by a scripted one. A test calls
// shown() first: until then editor is null, and runs() and select() go straight through it.
class TextEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppFileTypes::initialize();                  // as the program's start-up does: the form files' type
        // install() hands back the service it replaces. TearDown puts that one back, or later
        // tests in the same process would still be asking this test's chooser.
        previous = DialogService::install(dialogs);
    }
    void TearDown() override
    {
        DialogService::install(previous);
        // Also correct for a test that skipped before shown(): editor is then null, and deleting
        // null does nothing.
        delete editor;
    }
    // An editor shown at width w (its designed height).
    TextEditorView* shown(int w = 338)
    {
        // The editor has no parent, so the fixture owns it. Call shown() once per test, since
        // TearDown deletes just the editor held here last.
        editor = new TextEditorView;
        editor->resize(w, 450);
        editor->show();
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. Waiting for
        // exposure matters to the tests that grab pixels, click or read geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        return editor;
    }
    // Reads the live document without going through RTF, so setText() and text() can be checked
    // apart from each other.
    StyledText runs() const { return StyledTextDocument::runs(*editor->TextEditor()->document()); }
    void select(int from, int to)
    {
        // textCursor() returns a copy. Moving it changes nothing on screen until setTextCursor()
        // hands it back. Positions count characters, and a paragraph break counts as one.
        QTextCursor cursor = editor->TextEditor()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->TextEditor()->setTextCursor(cursor);
    }
    static bool selected(SegmentedControl* toolbar, int index) { return toolbar->segment(index).selected; }

    TextEditorView* editor = nullptr;
    std::shared_ptr<ColourAnswer> dialogs = std::make_shared<ColourAnswer>();
    std::shared_ptr<DialogService> previous;
};

} // namespace

// Takes each row around the loop in steps: written RTF into the document, the document out as RTF,
// and that RTF in again. Comparing after every step shows which direction lost a format, where a
// single check at the end could let two opposite errors cancel out.
TEST_F(TextEditorTest, FormatsRoundTripThroughTextAndSetText)
{
    struct Row { const char* why; StyledText runs; };
    // Each row varies one kind of format. In the row with three paragraphs the line break belongs
    // to the run it ends: "one\n" is centred and bold including its break, and has to come back as
    // that same run.
    const Row rows[] = {
        {"styles", {styledRun("plain "), styledRun("bold", [](StyleRun& r) { r.bold = true; }),
                    styledRun(" it", [](StyleRun& r) { r.italic = true; }), styledRun(" u", [](StyleRun& r) { r.underline = true; })}},
        {"colour", {styledRun("red", [](StyleRun& r) { r.textColor = 0xCC1100; })}},
        {"font and size", {styledRun("serif", [](StyleRun& r) { r.font = QStringLiteral("DejaVu Serif"); r.size = 17; })}},
        {"centred", {styledRun("middle", [](StyleRun& r) { r.alignment = A::Centre; })}},
        {"right", {styledRun("edge", [](StyleRun& r) { r.alignment = A::Right; })}},
        {"justified", {styledRun("both", [](StyleRun& r) { r.alignment = A::Justified; })}},
        {"one alignment per paragraph",
         {styledRun("one\n", [](StyleRun& r) { r.alignment = A::Centre; r.bold = true; }), styledRun("two\n"),
          styledRun("three", [](StyleRun& r) { r.alignment = A::Right; })}},
        {"beyond ASCII", {styledRun("Caf\u00e9 \u041f\u0440\u0438 \u3042 \u20ac", [](StyleRun& r) { r.italic = true; })}},
    };
    shown();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        editor->setText(RtfWriter::write(r.runs));
        EXPECT_EQ(describe(runs()), describe(r.runs));
        const QString rtf = editor->text();
        ASSERT_TRUE(RtfReader::isRtf(rtf));
        // Read by RtfReader alone, without the editor, so a mistake that setText() and text()
        // share would still show here.
        EXPECT_EQ(describe(RtfReader::read(rtf).value()), describe(r.runs));
        // And back in: the same runs again.
        editor->setText(rtf);
        EXPECT_EQ(describe(runs()), describe(r.runs));
    }
}

TEST_F(TextEditorTest, TextInAndOut)
{
    shown();
    // An empty document gives an empty string and not an RTF shell around nothing, so a caller can
    // test for "no text" by emptiness.
    EXPECT_EQ(editor->text(), QString()) << "an empty editor";
    editor->setText(QStringLiteral(" "));
    EXPECT_TRUE(editor->text().startsWith(QLatin1String("{\\rtf"))) << "a blank is content";
    // The signature is in capitals: RTF is recognised whatever its case, and the braces do not end
    // up in the text.
    editor->setText(QStringLiteral("{\\RTF1 {\\b Loud}}"));
    EXPECT_EQ(describe(runs()), describe({styledRun("Loud", [](StyleRun& r) { r.bold = true; })}));
    editor->setText(QString());
    EXPECT_TRUE(editor->TextEditor()->document()->isEmpty()) << "setText(\"\") empties";
    // Braces alone do not make a text RTF. They are taken literally on the way in, and have to
    // survive as characters when text() writes them into RTF, where a brace otherwise opens or
    // closes a group.
    editor->setText(QStringLiteral("plain {text}"));
    EXPECT_EQ(editor->TextEditor()->toPlainText(), QStringLiteral("plain {text}"));
    EXPECT_EQ(RtfReader::toPlainText(editor->text()), QStringLiteral("plain {text}"));
    // Groups opened and not closed. No particular result is asked of them, just that clear()
    // leaves an empty editor afterwards.
    editor->setText(QStringLiteral("{\\rtf1 {{{{"));
    editor->clear();
    EXPECT_EQ(editor->text(), QString());
}

TEST_F(TextEditorTest, EachTextIsANewDocumentThatSpellingFollows)
{
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "hunspell-en-us is not installed (scripts/install-deps.sh installs it)";
    // Fixes the language, so the result does not depend on the locale of the machine. The setting
    // is shared by all highlighters, hence the reset at the end of the test.
    SpellCheckHighlighter::testOnlySetLanguages(QStringList{QStringLiteral("en-US")});
    shown();
    const QFont font = editor->TextEditor()->document()->defaultFont();
    const auto checked = [&] {
        // Both conditions are needed: an idle checker proves nothing unless a dictionary is in
        // use. Called again after each change of text, because checking runs on after the change
        // itself.
        return QTest::qWaitFor([&] { return !editor->spelling()->isChecking() && !editor->spelling()->dictionaryName().isEmpty(); },
                               15000);
    };
    editor->setText(QStringLiteral("a teh here"));
    ASSERT_TRUE(checked());
    // A QPointer turns null when its object is destroyed, which is how the test can later tell
    // that the first document is gone without touching freed memory.
    const QPointer<QTextDocument> first = editor->TextEditor()->document();
    // A range is a start and a length: in "a teh here" the wrong word starts at 2 and is 3 long.
    EXPECT_EQ(SpellCheckHighlighter::misspeltRanges(first->firstBlock()), (QList<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(first->defaultFont(), font) << "the area's font stays";
    EXPECT_FALSE(first->isUndoAvailable()) << "a text handed in is no edit";

    editor->setText(QStringLiteral("{\\rtf1 {\\b wrod} there}"));
    EXPECT_TRUE(first.isNull()) << "the document before goes";
    ASSERT_TRUE(checked());
    // Fetched anew, since setText() replaced the document and the earlier pointer leads nowhere.
    QTextDocument* second = editor->TextEditor()->document();
    EXPECT_EQ(SpellCheckHighlighter::misspeltRanges(second->firstBlock()), (QList<std::pair<int, int>>{{0, 4}}));
    // Typed into the new document: checked there.
    editor->TextEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->TextEditor(), QStringLiteral(" nwe"));
    ASSERT_TRUE(checked());
    // "wrod there" has 10 characters, the typed space takes place 10, so "nwe" starts at 11 and is
    // 3 long. The first range has to stay while the new one is added.
    EXPECT_EQ(SpellCheckHighlighter::misspeltRanges(second->firstBlock()), (QList<std::pair<int, int>>{{0, 4}, {11, 3}}));
    // The ranges above are what the checker found; this looks at whether the mark is painted in
    // the view as well.
    EXPECT_GT(redPixels(editor->TextEditor()->grab().toImage()), 3);
    SpellCheckHighlighter::testOnlySetLanguages(std::nullopt);
}

TEST_F(TextEditorTest, ALongTextIsLaidOutToItsEndAndScrollsThere)
{
    shown();
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("Paragraph %1 of a long synopsis, which wraps over a line or two in the editor.\n").arg(i);
    editor->setText(text);
    QTextEdit* area = editor->TextEditor();
    // Taken after setText(), because each text handed in brings a new document.
    QTextDocument* document = area->document();
    // Laid out in steps after it shows: to the last paragraph, and the
    // scroll bar reaches the end of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->lastBlock().layout()->lineCount() > 0; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The furthest a view can scroll is the document's height less the visible height: 1000 in
        // a view of 400 gives 600. The bar counts in whole pixels and the height is a fraction cut
        // to an int, so a difference of 1 is accepted.
        const int reach = int(document->size().height()) - area->viewport()->height();
        return std::abs(area->verticalScrollBar()->maximum() - reach) <= 1;
    }, 20000));
    area->moveCursor(QTextCursor::End);
    // cursorRect() is in the viewport's coordinates, so this holds only if the view really
    // followed the caret to the end.
    EXPECT_TRUE(area->viewport()->rect().contains(area->cursorRect().center()));
}

TEST_F(TextEditorTest, ToolbarsShowTheSelectionAndChangeNothing)
{
    shown();
    for (SegmentedControl* toolbar : {editor->ParagAlignToolbar(), editor->ParagStylesToolbar(), editor->ParagColorToolbar()})
        EXPECT_FALSE(toolbar->isEnabled()) << "no text yet";
    const StyledText text = {
        styledRun("Bold\n", [](StyleRun& r) { r.bold = true; r.alignment = A::Centre; r.font = QStringLiteral("DejaVu Serif"); r.size = 14; }),
        styledRun("Right", [](StyleRun& r) { r.alignment = A::Right; r.size = 9; }),
    };
    editor->setText(RtfWriter::write(text));
    for (SegmentedControl* toolbar : {editor->ParagAlignToolbar(), editor->ParagStylesToolbar(), editor->ParagColorToolbar()})
        EXPECT_TRUE(toolbar->isEnabled());
    // Kept to compare with after the selections below. Filling the toolbars, font box and size
    // field sets the same controls a person uses, and none of that may be taken for a choice and
    // applied to the text.
    const QString before = editor->text();

    select(0, 4);
    EXPECT_TRUE(selected(editor->ParagStylesToolbar(), 0)) << "bold";
    EXPECT_FALSE(selected(editor->ParagStylesToolbar(), 1));
    EXPECT_TRUE(selected(editor->ParagAlignToolbar(), 1)) << "centred";
    EXPECT_EQ(editor->FontList()->currentText(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(editor->TextFontSize()->text(), QStringLiteral("14"));

    // "Bold" is 4, the break 1 and "Right" 5, so 0 to 10 covers the whole text.
    select(0, 10); // over both paragraphs
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(selected(editor->ParagAlignToolbar(), i)) << "mixed alignment shows none";
    EXPECT_FALSE(selected(editor->ParagStylesToolbar(), 0)) << "not all bold";
    EXPECT_EQ(editor->FontList()->currentText(), TextEditorView::kSystemFont) << "mixed fonts";
    EXPECT_EQ(editor->TextFontSize()->text(), QString()) << "mixed sizes";
    EXPECT_EQ(editor->text(), before) << "showing formats nothing";

    // Typing changes the text, and what shows follows the selection again.
    QTest::keyClick(editor->TextEditor(), Qt::Key_End, Qt::ControlModifier);
    // The key before this moved the caret to the end and dropped the selection, so the letters
    // join the second paragraph and take its format: right-aligned, size 9.
    QTest::keyClicks(editor->TextEditor(), QStringLiteral("er"));
    EXPECT_TRUE(selected(editor->ParagAlignToolbar(), 2));
    EXPECT_EQ(editor->TextFontSize()->text(), QStringLiteral("9"));
    editor->clear();
    EXPECT_FALSE(editor->ParagStylesToolbar()->isEnabled());
}

TEST_F(TextEditorTest, ControlsApplyWhatThePersonChooses)
{
    shown();
    editor->setText(RtfWriter::write({styledRun("one two", [](StyleRun& r) { r.font = QStringLiteral("Verdana"); r.size = 12; })}));
    select(0, 3);
    // Empty and 0 sizes apply nothing.
    for (const char* typed : {"", "0"}) {
        // Typing "" sends no key at all, so in that round it is this emptying of the field that
        // must not reach the text.
        editor->TextFontSize()->setText(QString());
        QTest::keyClicks(editor->TextFontSize(), QLatin1String(typed));
        EXPECT_EQ(runs().first().size, 12) << typed;
    }
    editor->TextFontSize()->clear();
    QTest::keyClicks(editor->TextFontSize(), QStringLiteral("20"));
    EXPECT_EQ(runs().first().size, 20);
    // Sizing the selection splits the single run at its edge: "one" becomes the first run and "
    // two" stays behind as the last, still Verdana. The checks below on first() and last() rely on
    // that split.
    EXPECT_EQ(runs().first().text, QStringLiteral("one"));

    // A font chosen, then "System", which gives the selection the area's own font.
    editor->FontList()->setEditText(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(runs().first().font, QStringLiteral("DejaVu Sans Mono"));
    editor->FontList()->setEditText(TextEditorView::kSystemFont);
    // "System" is stored as no font name at all, so the text follows the area's default font.
    EXPECT_EQ(runs().first().font, QString());
    EXPECT_EQ(editor->TextEditor()->document()->defaultFont().family(), editor->defaultFont());
    EXPECT_EQ(runs().last().font, QStringLiteral("Verdana")) << "outside the selection";

    // Bold, centred and a colour by clicks, as the person makes them.
    const auto click = [](SegmentedControl* toolbar, int index) {
        QTest::mouseClick(toolbar, Qt::LeftButton, Qt::NoModifier, toolbar->segmentRect(index).center());
    };
    click(editor->ParagStylesToolbar(), 0);
    EXPECT_TRUE(runs().first().bold);
    click(editor->ParagAlignToolbar(), 1);
    EXPECT_EQ(runs().first().alignment, A::Centre);
    dialogs->answer.reset();
    click(editor->ParagColorToolbar(), 0);
    EXPECT_EQ(runs().first().textColor, 0u) << "a cancel changes nothing";
    dialogs->answer = QColor(0x12, 0x34, 0x56);
    click(editor->ParagColorToolbar(), 0);
    EXPECT_EQ(runs().first().textColor, 0x123456u);
    // Two questions for two clicks: the cancelled one counts as well.
    ASSERT_EQ(dialogs->asked.size(), 2);
    EXPECT_EQ(dialogs->asked.first(), QColor(Qt::black));
    click(editor->ParagAlignToolbar(), 0);
    // Clicking left does not store a left alignment of its own; it returns the paragraph to the
    // natural one.
    EXPECT_EQ(runs().first().alignment, A::Natural) << "left is the default";
}

TEST_F(TextEditorTest, LayoutTakesOneOrTwoRows)
{
    // 326 is the widest size that still takes two rows. The text area starts below the second row
    // at 63 and fills what is left of the height.
    shown(326);
    EXPECT_EQ(editor->FontList()->geometry(), QRect(2, 29, 280, 20));
    EXPECT_EQ(editor->TextFontSize()->x(), 293);
    EXPECT_EQ(editor->TextEditor()->y(), 63);
    EXPECT_EQ(editor->TextEditor()->height(), 450 - 63);
    editor->setText(QStringLiteral("A synopsis in two rows of controls."));
    saveScreenshot(editor, QStringLiteral("text_editor_two_rows"));

    editor->resize(400, 450);
    // In one row the font box starts 11 right of the colour toolbar (186 + 11 = 197), and the size
    // field 11 right of the box (197 + 157 + 11 = 365). The text area moves up from 63 to 35.
    EXPECT_EQ(editor->FontList()->x(), 197);
    EXPECT_EQ(editor->FontList()->y(), 1);
    EXPECT_EQ(editor->FontList()->width(), 157);
    EXPECT_EQ(editor->TextFontSize()->x(), 365);
    EXPECT_EQ(editor->TextEditor()->y(), 35);
    saveScreenshot(editor, QStringLiteral("text_editor_one_row"));

    // 141 points right of the colour toolbar (which ends at 186): one row; 140: two.
    editor->resize(327, 450);
    EXPECT_EQ(editor->FontList()->y(), 1);
    editor->resize(326, 450);
    EXPECT_EQ(editor->FontList()->y(), 29);

    // The toolbars show their pictures: the bold segment is not blank.
    const QImage bold = editor->ParagStylesToolbar()->grab().toImage();
    bool dark = false;
    // The probe stays near the toolbar's left end, where the bold segment (index 0) is, and inside
    // its border, so that a dark frame alone would not pass for a picture.
    for (int x = 2; x < 18; ++x)
        for (int y = 2; y < 14; ++y)
            dark = dark || qGray(bold.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);
}

TEST_F(TextEditorTest, DropsOfTextReplaceAndFormsGoToTheHost)
{
    shown();
    int objects = 0;
    editor->dropObjectHandler = [&](const QMimeData& item, Qt::DropAction) {
        ++objects;
        EXPECT_TRUE(item.urls().value(0).toLocalFile().endsWith(QLatin1String(".fvser")));
    };
    editor->setText(QStringLiteral("old"));
    // Plays a drag by hand. Both events go to the viewport, since that is the widget of a scroll
    // area that receives drags. The lambda deletes data, and does so last because both events
    // point to it; callers pass a heap object and let go of it.
    const auto drop = [&](QMimeData* data) {
        QWidget* target = editor->TextEditor()->viewport();
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        delete data;
    };
    auto* text = new QMimeData;
    text->setText(QStringLiteral("Dropped words"));
    drop(text);
    // The drop replaces "old" entirely, and the words arrive with a font and size set on them,
    // Verdana 11, unlike text from setText(), which keeps the defaults.
    StyleRun expected;
    expected.text = QStringLiteral("Dropped words");
    expected.font = QStringLiteral("Verdana");
    expected.size = 11;
    EXPECT_EQ(describe(runs()), describe({expected}));
    EXPECT_TRUE(editor->ParagStylesToolbar()->isEnabled());
    EXPECT_EQ(objects, 0) << "dropped text never goes to the host";

    auto* form = new QMimeData;
    form->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/Heron Quartet.fvser"))});
    // The same drag carries the path as text too. The file has to win, or the path would be
    // written into the editor.
    form->setText(QStringLiteral("/tmp/Heron Quartet.fvser"));
    drop(form);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(editor->TextEditor()->toPlainText(), QStringLiteral("Dropped words")) << "the form is no text";
}

namespace {

// Converts file in folder to format with LibreOffice, in a profile of its
// own; the converted file's path, empty when the conversion failed.
QString officeConvert(const QString& folder, const QString& file, const QString& format, const QString& inFilter = QString())
{
    ToolRequest request;
    request.tool = QStringLiteral("soffice");
    // A profile inside the test's folder keeps this run apart from a LibreOffice the person has
    // open, which would otherwise take over the call, and it disappears with the folder.
    request.arguments = {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile"),
                         QStringLiteral("--headless")};
    if (!inFilter.isEmpty())
        request.arguments << QStringLiteral("--infilter=") + inFilter;  // HTML read as a text document, not a web page
    request.arguments << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << folder << file;
    request.timeoutMs = 180'000;
    const ToolResult result = ToolRunner().run(request);
    // Rebuilds the name soffice gives its output: ours.rtf to "html" becomes ours.html in folder.
    // A format may name a filter after a colon, and just the part before the colon is the
    // extension.
    const QString out = folder + u'/' + QFileInfo(file).completeBaseName() + u'.' + format.section(u':', 0, 0);
    // A clean exit is not taken as proof; the converted file has to exist as well.
    return result.succeeded() && QFileInfo::exists(out) ? out : QString();
}

} // namespace

// Our RTF as a word processor reads it, and its RTF as we read it.
TEST_F(TextEditorTest, AWordProcessorReadsOurAlignmentAndWeReadItsOwn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    shown();
    editor->setText(RtfWriter::write({styledRun("Centred and bold", [](StyleRun& r) {
        r.bold = true;
        r.alignment = A::Centre;
    })}));
    const QString ours = writeFile(dir.path() + QStringLiteral("/ours.rtf"), editor->text().toLatin1());
    const QString html = officeConvert(dir.path(), ours, QStringLiteral("html"));
    ASSERT_FALSE(html.isEmpty());
    const QString page = QString::fromUtf8(readFile(html));
    // Accepts the alignment as an attribute or as a style, since either is valid HTML. The dot has
    // to match line breaks too, because the converter may wrap lines between the paragraph tag and
    // the text.
    const QRegularExpression centredBold(QStringLiteral("<p[^>]*(align=\"center\"|text-align: center)[^>]*>.*<b>\\s*Centred and bold"),
                                         QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(centredBold.match(page).hasMatch()) << page.toStdString();

    const QString source = writeFile(dir.path() + QStringLiteral("/theirs.html"),
                                     "<html><body><p align=\"right\"><i>Right and italic</i></p></body></html>");
    const QString theirs = officeConvert(dir.path(), source, QStringLiteral("rtf"), QStringLiteral("HTML (StarWriter)"));
    ASSERT_FALSE(theirs.isEmpty());
    editor->setText(RtfReader::textFromBytes(readFile(theirs)));
    // Without this flag the loop would pass when no run holds the sentence. The search uses
    // contains(), as the run may carry a line break or more text besides.
    bool found = false;
    for (const StyleRun& run : runs()) {
        if (run.text.contains(QLatin1String("Right and italic"))) {
            found = true;
            EXPECT_TRUE(run.italic);
            EXPECT_EQ(run.alignment, A::Right);
        }
    }
    EXPECT_TRUE(found) << describe(runs());
}
