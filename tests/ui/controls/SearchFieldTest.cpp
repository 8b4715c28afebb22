// The search field: frames, magnifier and reset button at ratio 1 and 2,
// keys, live mode, the reset button and the size rules.
#include "ControlTestSupport.h"

#include "ui/controls/ZNTSearchField.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

namespace {

// Drives a real search field in a small window with mouse and key events, then checks its pixels,
// callbacks and geometry. The fixture's handlers write to two counters and a key list, which the
// tests read after each event; they capture the fixture itself, so a test can change consume
// between two keys and the next key sees it. SetUp connects the handlers before the window shows,
// then waits until it is active, because keyboard focus needs an active window. The drawing tests
// render at ratio 1 and 2 and sample the same logical points in both.
struct SearchFixture : ::testing::Test {
    QWidget window;
    // The window is the field's Qt parent and deletes it, so a plain pointer is enough. The window
    // must stay declared first, because members are built in order and this line needs it.
    ZNTSearchField* field = new ZNTSearchField(&window);
    int searches = 0;
    int resets = 0;
    QStringList modifierKeys;
    bool consume = false;

    void SetUp() override
    {
        window.resize(400, 60);
        field->move(10, 10);
        field->searchHandler = [this] { ++searches; };
        field->resetHandler = [this] { ++resets; };
        field->keyDownWithModifiersHandler = [this](const QString& key) {
            modifierKeys.append(key);
            return consume;
        };
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QLineEdit* text() const { return field->textPart(); }
    QPoint resetCentre() const { return field->resetBox()->center(); }
};

} // namespace

TEST_F(SearchFixture, FramesShowTheFocusOfTheTextPart)
{
    const int mid = field->width() / 2;
    struct Row { const char* why; bool focused; QColor outer, inner; };
    const Row rows[] = {
        {"not focused", false, QColor(0x61, 0x61, 0x61), QColor(0xDC, 0xDC, 0xDC)},
        {"focused", true, QColor(0x53, 0x84, 0xBD), QColor(0x8A, 0xAE, 0xD5)},
    };
    for (const Row& r : rows) {
        if (r.focused)
            text()->setFocus();
        else
            field->clearFocus();
        ASSERT_EQ(field->hasTextFocus(), r.focused);
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(r.why) + (ratio > 1 ? " at ratio 2" : " at ratio 1"));
            const QImage image = renderAt(field, ratio);
            // The frame is two lines deep: row 0 carries the outer colour and row 1 the inner one.
            // Row 21 is the last row of a field 22 high.
            EXPECT_TRUE(logicalPixelIs(image, mid, 0, r.outer));
            EXPECT_TRUE(logicalPixelIs(image, mid, 1, r.inner));
            EXPECT_TRUE(logicalPixelIs(image, mid, 21, r.outer)); // the bottom edge too
            EXPECT_TRUE(logicalPixelIs(image, 5, 11, QColor(Qt::white)));
        }
    }
    // The magnifier is drawn dark left of the text part.
    const QImage image = renderAt(field, 2);
    // The square from 2 to 19 holds 324 samples and ends where the text part begins, at x = 20.
    // Counting the dark ones, instead of testing one point, leaves the exact shape of the
    // magnifier open.
    int dark = 0;
    for (int x = 2; x < 20; ++x)
        for (int y = 2; y < 20; ++y)
            dark += pixelAt(image, x, y).red() < 0x90;
    EXPECT_GT(dark, 10);
}

TEST_F(SearchFixture, TheResetDiscShowsWithTextAndDarkensWhilePressed)
{
    const QPoint disc(resetCentre().x(), field->resetBox()->top() + 2);
    // Without text there is nothing to reset, so the spot where the disc would be must still be
    // white.
    EXPECT_TRUE(logicalPixelIs(renderAt(field, 1), disc.x(), disc.y(), QColor(Qt::white)));
    field->setText(QStringLiteral("dune"));
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        EXPECT_TRUE(logicalPixelIs(renderAt(field, ratio), disc.x(), disc.y(), QColor(0xAC, 0xAC, 0xAC)));
        press(field, resetCentre());
        EXPECT_TRUE(logicalPixelIs(renderAt(field, ratio), disc.x(), disc.y(), QColor(0x88, 0x88, 0x88)));
        // Released at the corner, outside the reset box, so the press is cancelled and the text is
        // still there for the next ratio.
        release(field, QPoint(0, 0));
    }
    saveGrab(field, "search-field");
}

TEST_F(SearchFixture, KeysRaiseSearchOrGoToTheWindowsShortcuts)
{
    text()->setFocus();
    QTest::keyClicks(text(), QStringLiteral("dune"));
    QTest::keyClick(text(), Qt::Key_Return);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(text()->selectedText(), QStringLiteral("dune")); // the next key replaces it

    QTest::keyClick(text(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(searches, 2);
    // Ctrl+Return counts as a search and is not offered to the handler for modified keys.
    EXPECT_TRUE(modifierKeys.isEmpty());

    text()->deselect();
    consume = true;
    QTest::keyClick(text(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(modifierKeys, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(text()->selectedText().isEmpty()); // consumed: the line edit did not select

    consume = false;
    QTest::keyClick(text(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text()->selectedText(), QStringLiteral("dune")); // not consumed: the line edit's own
    QTest::keyClick(text(), Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(text(), Qt::Key_K, Qt::MetaModifier);
    // Four keys reached the handler: A twice, once consumed and once not, then F with Alt and K
    // with Meta.
    EXPECT_EQ(modifierKeys.size(), 4);

    // Ctrl+A left the whole text selected. End drops that selection, so the x is added after
    // "dune" and does not replace it.
    QTest::keyClick(text(), Qt::Key_End);
    QTest::keyClick(text(), Qt::Key_X, Qt::ShiftModifier); // Shift alone is typing
    EXPECT_EQ(modifierKeys.size(), 4);
    EXPECT_TRUE(text()->text().endsWith(QLatin1Char('x'), Qt::CaseInsensitive));

    text()->clear();
    QTest::keyClick(text(), Qt::Key_Return); // an empty field searches too
    EXPECT_EQ(searches, 3);
}

TEST(ZNTSearchField, TabAndShiftTabMoveThroughTheTextPart)
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* field = new ZNTSearchField(&window);
    auto* after = new QLineEdit(&window);
    field->move(0, 30);
    after->move(0, 60);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(field->textPart()->hasFocus());
    EXPECT_TRUE(field->hasTextFocus());
    QTest::keyClick(field->textPart(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(field->textPart()->hasFocus());
    QTest::keyClick(field->textPart(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
}

TEST_F(SearchFixture, TheWindowsOwnShortcutsKeepWorkingWhileTheFieldHasTheFocus)
{
    QAction find(QStringLiteral("Find"), &window);
    find.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    window.addAction(&find);
    int found = 0;
    QObject::connect(&find, &QAction::triggered, [&] { ++found; });
    text()->setFocus();
    QTest::keyClick(text(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(found, 1);
    // The window's shortcut takes the key first, so the field's handler does not hear of Ctrl+F.
    EXPECT_TRUE(modifierKeys.isEmpty());
}

TEST_F(SearchFixture, LiveModeSearchesOnEveryChangeThatLeavesText)
{
    field->live = true;
    text()->setFocus();
    QTest::keyClicks(text(), QStringLiteral("ab"));
    EXPECT_EQ(searches, 2);
    QTest::keyClick(text(), Qt::Key_Backspace);
    QTest::keyClick(text(), Qt::Key_Backspace);
    // Two letters gave two searches. The first Backspace leaves "a" and makes the third; the
    // second leaves nothing and makes none.
    EXPECT_EQ(searches, 3);
    field->setText(QStringLiteral("from code"));
    EXPECT_EQ(searches, 4);
}

TEST_F(SearchFixture, TheResetButtonEmptiesTheTextOnAReleaseInside)
{
    field->live = true;
    press(field, resetCentre()); // no text: not claimed
    EXPECT_FALSE(field->isResetPressed());
    release(field, resetCentre());
    EXPECT_EQ(resets, 0);

    field->setText(QStringLiteral("dune"));
    // In live mode setText has just raised a search of its own, so the count starts again before
    // the button is tried.
    searches = 0;
    press(field, resetCentre());
    EXPECT_TRUE(field->isResetPressed());
    // Leaving the box lifts the button and coming back presses it again; only the place of the
    // release decides whether the text goes.
    drag(field, QPoint(5, 5));
    EXPECT_FALSE(field->isResetPressed());
    drag(field, resetCentre());
    EXPECT_TRUE(field->isResetPressed());
    release(field, QPoint(5, 5));
    EXPECT_EQ(field->text(), QStringLiteral("dune"));
    EXPECT_EQ(resets, 0);

    press(field, resetCentre());
    release(field, resetCentre());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(searches, 0); // the emptying searches for nothing
}

TEST_F(SearchFixture, AResizeKeepsTheHeightAndAMinimumWidth)
{
    EXPECT_EQ(field->resetBox()->left(), 322 - 18);
    field->resize(50, 40);
    // 50 x 40 is asked for and 80 x 22 results: the width is raised to the minimum and the height
    // stays fixed.
    EXPECT_EQ(field->size(), QSize(80, 22));
    EXPECT_EQ(field->resetBox()->left(), 80 - 22);
    // The text part runs from x = 20 up to 48, which leaves 10 pixels before the reset box at 58.
    EXPECT_EQ(text()->geometry(), QRect(20, 2, 28, 18));
}
