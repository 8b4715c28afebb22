// Spell checking of text areas: which dictionary serves a language, what is
// underlined (the words kept and red pixels), what the context menu offers, a large
// paste checked in slices, and no dictionary at all.
#include "ui/controls/ControlTestSupport.h"

#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/controls/SpellDictionary.h"
#include "support/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Only this file's presence is tested, to decide whether the fixture's tests run or skip; it is
// never handed to the checker, which finds its dictionary by itself.
constexpr const char* kSystemDictionary = "/usr/share/hunspell/en_US.dic";

// A dictionary of that name in folder: the look-up goes by the file pair.
void plantDictionary(const QString& folder, const QString& name)
{
    // Opening for writing is enough to create each file, so both stay empty. A failed ASSERT
    // leaves only this helper, not the test that called it.
    for (const char* extension : {".dic", ".aff"}) {
        QFile file(folder + QLatin1Char('/') + name + QLatin1String(extension));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

// The (start, length) of the misspelt ranges drawn in block.
QList<std::pair<int, int>> underlinedRanges(const QTextBlock& block)
{
    return SpellCheckHighlighter::misspeltRanges(block);
}

// Gives each test a shown text area with a highlighter on it and a count of finished checks. A
// test sets the text, calls waitChecked(), then reads the ranges or grabs the pixels; read before
// the wait, either may still show the state before the check.
class SpellCheckFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns before the area is made. TearDown still runs then, and deleting the
        // null area does nothing.
        if (!QFile::exists(QString::fromLatin1(kSystemDictionary)))
            GTEST_SKIP() << "hunspell-en-us is not installed (scripts/install-deps.sh installs it)";
        // Set before the highlighter is built, so that the machine's own language has no say in
        // the dictionary chosen.
        SpellCheckHighlighter::testOnlySetLanguages(QStringList{QStringLiteral("en-US")});
        area = new QTextEdit;
        area->resize(420, 200);
        area->setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        spelling = new SpellCheckHighlighter(area);
        spelling->checkedHandler = [this] { ++checkedCount; };
        area->show();
    }
    void TearDown() override
    {
        delete area;
        SpellCheckHighlighter::testOnlySetLanguages(std::nullopt);
        // Undone here rather than in the test that sets the folders, so that a failed ASSERT there
        // cannot leak its empty folder into later tests.
        SpellDictionary::testOnlySetFolders(std::nullopt);
    }
    bool waitChecked()
    {
        // Both conditions count: a name shows that a dictionary is in use, the other that no check
        // is under way. With no dictionary this runs out its 15 seconds and returns false.
        return QTest::qWaitFor([this] { return !spelling->isChecking() && !spelling->dictionaryName().isEmpty(); },
                               15000);
    }
    // The area's rectangle of the characters from..to, in the area's own coordinates.
    QRect wordRect(int from, int to) const
    {
        // cursorRect() answers in the viewport's coordinates, while a grab of the area includes
        // its frame, hence mapTo(). The corners are the caret's top before from and its bottom
        // before to, so both must lie on one line; in "the teh", 4 and 7 enclose "teh".
        QTextCursor start(area->document());
        start.setPosition(from);
        QTextCursor end(area->document());
        end.setPosition(to);
        const QRect a = area->cursorRect(start);
        const QRect b = area->cursorRect(end);
        return QRect(area->viewport()->mapTo(area, a.topLeft()), area->viewport()->mapTo(area, b.bottomLeft()));
    }
    static int redPixels(const QImage& image, const QRect& logical)
    {
        // The grab has device pixels. QRect's right and bottom are inclusive, so one is added
        // before scaling and taken off after: at ratio 2, a right edge of 9 becomes 19. The bottom
        // adds 4 instead of 1, which takes in three more logical rows, where the underline is
        // drawn.
        const qreal r = image.devicePixelRatio();
        const QRect device(QPoint(int(logical.left() * r), int(logical.top() * r)),
                           QPoint(int((logical.right() + 1) * r) - 1, int((logical.bottom() + 4) * r) - 1));
        int count = 0;
        for (int y = device.top(); y <= device.bottom() && y < image.height(); ++y)
            for (int x = device.left(); x <= device.right() && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts strong red alone: white fails on green and blue, black text on red, and a
                // pale blend such as (255, 128, 128) on green.
                count += c.red() > 170 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
            }
        return count;
    }

    QTextEdit* area = nullptr;
    SpellCheckHighlighter* spelling = nullptr;
    int checkedCount = 0;
};

} // namespace

TEST(SpellDictionaryChoice, TheInterfaceLanguageElseEnglishElseNone)
{
    QTemporaryDir many;
    for (const char* name : {"de_AT", "de_DE", "en_GB", "en_US", "fr_FR", "pt_BR", "pt_PT"})
        plantDictionary(many.path(), QString::fromLatin1(name));
    // Backs the es-ES row below: were the .dic enough by itself, that row would find es_ES instead
    // of falling back to en_US.
    QFile lonely(many.path() + QStringLiteral("/es_ES.dic"));      // no .aff beside it
    ASSERT_TRUE(lonely.open(QIODevice::WriteOnly));
    QTemporaryDir frenchOnly;
    plantDictionary(frenchOnly.path(), QStringLiteral("fr_CA"));
    QTemporaryDir none;

    struct Row {
        const char* why;
        QString folder;
        QStringList languages;
        const char* chosen;                          // "" for none
    };
    const Row rows[] = {
        {"language and region", many.path(), {QStringLiteral("pt-BR"), QStringLiteral("fr")}, "pt_BR"},
        {"underscore form", many.path(), {QStringLiteral("en_GB")}, "en_GB"},
        {"language alone: its own country", many.path(), {QStringLiteral("de")}, "de_DE"},
        {"unknown region: the language's own", many.path(), {QStringLiteral("fr-CH")}, "fr_FR"},
        {"only the first language counts", many.path(), {QStringLiteral("it"), QStringLiteral("fr")}, "en_US"},
        {"a dictionary without its .aff is none", many.path(), {QStringLiteral("es-ES")}, "en_US"},
        {"any region of the language", frenchOnly.path(), {QStringLiteral("fr-FR")}, "fr_CA"},
        {"no English to fall back on", frenchOnly.path(), {QStringLiteral("de")}, ""},
        {"no languages at all", many.path(), {}, "en_US"},
        {"an empty folder", none.path(), {QStringLiteral("en-US")}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString found = SpellDictionary::find(r.languages, {r.folder});
        // For an empty result fileName() is empty too, which matches the "" rows; the folder is
        // compared only where a dictionary is expected.
        EXPECT_EQ(QFileInfo(found).fileName(), QString::fromLatin1(r.chosen));
        if (*r.chosen) {
            EXPECT_EQ(QFileInfo(found).path(), r.folder);
        }
    }
}

TEST(SpellCheckWords, WordsWithDigitsAreLeftAloneAndApostrophesStayInside)
{
    struct Row {
        const char* text;
        QStringList words;
    };
    // A word with a digit is dropped whole: "3rd" does not leave "rd". Apostrophes at the edges
    // are cut off, those between letters kept.
    const Row rows[] = {
        {"the teh", {QStringLiteral("the"), QStringLiteral("teh")}},
        {"don't  rock’n’roll", {QStringLiteral("don't"), QStringLiteral("rock’n’roll")}},
        {"'quoted' end.", {QStringLiteral("quoted"), QStringLiteral("end")}},
        {"3rd ISBN 9780306406157 x2", {QStringLiteral("ISBN")}},
        {"naïve café", {QStringLiteral("naïve"), QStringLiteral("café")}},
        {"", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Start and length count QString's UTF-16 units, not the bytes of the literal, so mid()
        // cuts accented words correctly.
        const QString text = QString::fromUtf8(r.text);
        QStringList words;
        SpellCheckHighlighter::forEachWord(text, [&](qsizetype start, qsizetype length) {
            words.append(text.mid(start, length));
        });
        EXPECT_EQ(words, r.words);
    }
}

TEST_F(SpellCheckFixture, AMisspeltWordIsUnderlinedInRedAndACorrectOneIsNot)
{
    area->setPlainText(QStringLiteral("the teh"));
    ASSERT_TRUE(waitChecked());
    EXPECT_EQ(spelling->dictionaryName(), QStringLiteral("en_US"));
    EXPECT_TRUE(spelling->isMisspelt(QStringLiteral("teh")));
    EXPECT_FALSE(spelling->isMisspelt(QStringLiteral("the")));
    const QTextBlock block = area->document()->firstBlock();
    // "teh" starts at character 4 of its block and is 3 long.
    EXPECT_EQ(underlinedRanges(block), (QList<std::pair<int, int>>{{4, 3}}));
    EXPECT_TRUE(block.layout()->formats().isEmpty()) << "the document's layout is left alone";

    const QImage grab = area->grab().toImage();
    saveScreenshot(grab, QStringLiteral("spelling-teh"));
    EXPECT_GT(redPixels(grab, wordRect(4, 7)), 3) << "a red line under teh";
    EXPECT_EQ(redPixels(grab, wordRect(0, 3)), 0) << "nothing under the";
    // At least one, since the number of passes is not fixed.
    EXPECT_GE(checkedCount, 1);
}

TEST_F(SpellCheckFixture, TypingAWordRightAgainTakesItsLineAway)
{
    area->setPlainText(QStringLiteral("a teh b"));
    ASSERT_TRUE(waitChecked());
    ASSERT_EQ(underlinedRanges(area->document()->firstBlock()).size(), 1);
    QTextCursor cursor(area->document());
    // Selects characters 2 to 5, "teh", so that insertText() replaces the word in one edit.
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("the"));
    ASSERT_TRUE(waitChecked());
    EXPECT_TRUE(underlinedRanges(area->document()->firstBlock()).isEmpty());
    EXPECT_EQ(redPixels(area->grab().toImage(), wordRect(2, 5)), 0) << "the line is gone";
}

TEST_F(SpellCheckFixture, TheContextMenuStartsWithSuggestionsThatReplaceTheWord)
{
    area->setPlainText(QStringLiteral("teh end"));
    ASSERT_TRUE(waitChecked());
    QTextCursor inside(area->document());
    inside.setPosition(1);
    // Position 1 lies between "t" and "e", so the request falls inside the misspelt word. The
    // point is in the viewport's coordinates, as the event sent to the viewport needs.
    const QPoint at = area->cursorRect(inside).center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
    QApplication::sendEvent(area->viewport(), &request);
    QMenu* menu = nullptr;
    // The predicate stores the popup as it polls, so menu is set once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 10000));
    QStringList suggestions;
    const QList<QAction*> actions = menu->actions();
    qsizetype i = 0;
    // Leaves i on the separator. The suggestions start at entry 0, so an index in suggestions is
    // also the index of its action.
    for (; i < actions.size() && !actions.at(i)->isSeparator(); ++i)
        suggestions.append(actions.at(i)->text());
    ASSERT_LT(i, actions.size()) << "a separator closes the suggestions";
    EXPECT_GT(actions.size(), i + 1) << "the area's own entries follow";
    EXPECT_GE(suggestions.size(), 1);
    EXPECT_LE(suggestions.size(), SpellCheckHighlighter::kMostSuggestions);
    ASSERT_TRUE(suggestions.contains(QStringLiteral("the"))) << suggestions.join(u',').toStdString();
    actions.at(suggestions.indexOf(QStringLiteral("the")))->trigger();
    menu->close();
    EXPECT_EQ(area->toPlainText(), QStringLiteral("the end"));

    // On a correct word the menu is the area's own.
    inside.setPosition(5);
    // The text is now "the end"; position 5 lies between "e" and "n" of "end".
    const QPoint onEnd = area->cursorRect(inside).center();
    QContextMenuEvent plain(QContextMenuEvent::Mouse, onEnd, area->viewport()->mapToGlobal(onEnd));
    QApplication::sendEvent(area->viewport(), &plain);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 10000));
    EXPECT_FALSE(menu->actions().value(0)->text().isEmpty());
    EXPECT_NE(menu->actions().value(0)->text(), QStringLiteral("the"));
    menu->close();
}

TEST_F(SpellCheckFixture, ALargePasteIsCheckedInSlicesToTheLastParagraph)
{
    QString text;
    // Each sentence is 65 characters with its line break, so the loop stops after 3077 paragraphs,
    // at 200,005 characters.
    while (text.size() < 200'000)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank.\n");
    text += QStringLiteral("At the very end stands a wrod.");
    QElapsedTimer clock;
    clock.start();
    area->textCursor().insertText(text);
    const qint64 insertMs = clock.elapsed();
    // Asked before the event loop has run again, so the check cannot already have finished unless
    // the insertion itself did all the work.
    EXPECT_TRUE(spelling->isChecking()) << "the paste only marked its paragraphs";
    ASSERT_TRUE(waitChecked());
    const QTextBlock last = area->document()->lastBlock();
    const int wrod = last.text().indexOf(QStringLiteral("wrod"));
    EXPECT_EQ(underlinedRanges(last), (QList<std::pair<int, int>>{{wrod, 4}}));
    EXPECT_TRUE(underlinedRanges(area->document()->firstBlock()).isEmpty());
    // Recorded without a limit, as the time depends on the machine.
    RecordProperty("insertMs", int(insertMs));

    // Scrolled to the end, the line is drawn under the word there.
    area->moveCursor(QTextCursor::End);
    area->ensureCursorVisible();
    // Ranges count from the block's start, cursors from the document's: 200,005 + 25 gives
    // 200,030. The scrolling must come first, because wordRect() measures the view as it is
    // scrolled now.
    const int at = last.position() + wrod;
    EXPECT_GT(redPixels(area->grab().toImage(), wordRect(at, at + 4)), 3);
}

TEST_F(SpellCheckFixture, APlainTextAreaIsCheckedToo)
{
    auto* plain = new QPlainTextEdit;
    auto* checker = new SpellCheckHighlighter(plain);
    plain->setPlainText(QStringLiteral("wrod\nword"));
    // waitChecked() watches the fixture's own highlighter, so this one needs a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->isChecking() && !checker->dictionaryName().isEmpty(); }, 15000));
    EXPECT_EQ(underlinedRanges(plain->document()->firstBlock()), (QList<std::pair<int, int>>{{0, 4}}));
    EXPECT_TRUE(underlinedRanges(plain->document()->lastBlock()).isEmpty());
    delete plain;
}

TEST_F(SpellCheckFixture, WithoutADictionaryNothingIsUnderlinedOrReported)
{
    QTemporaryDir empty;
    // Must precede the new highlighter, so that its look-up sees only the empty folder.
    SpellDictionary::testOnlySetFolders(QStringList{empty.path()});
    ScopedErrorRecorder errors;
    auto* other = new QTextEdit;
    other->resize(300, 100);
    auto* checker = new SpellCheckHighlighter(other);
    other->setPlainText(QStringLiteral("teh wrod"));
    other->show();
    // The wait is for the look-up's failure; waitChecked()'s condition needs a dictionary name and
    // could not come true here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checker->hasNoDictionary(); }, 15000));
    deliverQueued();
    EXPECT_FALSE(checker->isChecking());
    EXPECT_TRUE(checker->dictionaryName().isEmpty());
    EXPECT_TRUE(underlinedRanges(other->document()->firstBlock()).isEmpty());
    const QImage grab = other->grab().toImage();
    // The size is cut by 1 and 4 because redPixels() reaches below its rectangle: for 300 by 100,
    // the bottom is 95 and the scan ends at logical row 98, inside the image.
    EXPECT_EQ(redPixels(grab, QRect(QPoint(0, 0), other->size() - QSize(1, 4))), 0);
    EXPECT_TRUE(errors.reports().isEmpty());
    delete other;
}
