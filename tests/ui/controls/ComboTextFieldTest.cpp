// The numeric field: limits, typing, arrows and keys, and its drawn arrows.
#include "ControlTestSupport.h"

#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTUpDownArrows.h"

#include <QLineEdit>
#include <QTest>
#include <cmath>

namespace {

struct ComboFixture : ::testing::Test {
    QWidget window;
    // The window is the parent and deletes the field, so the fixture has no clean-up of its own.
    ZNTComboTextField* field = new ZNTComboTextField(&window);
    int changes = 0;

    void SetUp() override
    {
        // The field writes and reads numbers in the default locale. Fixing it here makes "2.5" the
        // expected text whatever the machine's settings are.
        QLocale::setDefault(QLocale::c());
        field->valueChangedHandler = [this] { ++changes; };
        window.show();
    }
    // A press alone makes the step and no release is sent. The place decides the direction: y 3
    // falls on the upper arrow and y 20 on the lower one.
    void up() { press(field->udArrows(), QPoint(6, 3)); }
    void down() { press(field->udArrows(), QPoint(6, 20)); }
    QString text() const { return field->textVal()->text(); }
};

} // namespace

TEST_F(ComboFixture, ANewFieldIsEmptyUntilAnotherNumberIsSet)
{
    EXPECT_TRUE(field->textVal()->isReadOnly());
    // Setting zero on a new field counts as no change: nothing is written and the handler stays
    // silent.
    field->setValue(0);
    EXPECT_TRUE(text().isEmpty());
    EXPECT_EQ(changes, 0);
    // NaN is unequal to everything, itself included, so a plain comparison with the held number
    // would take it for a change. The count shows that it is turned away.
    field->setValue(std::nan(""));
    EXPECT_EQ(changes, 0);
    field->setValue(1000000);
    EXPECT_EQ(text(), QStringLiteral("1000000")); // whole numbers without a decimal part
    field->setValue(2.5);
    EXPECT_EQ(text(), QStringLiteral("2.5"));
    // One change for 1000000 and one for 2.5; the zero and the NaN added none.
    EXPECT_EQ(changes, 2);
}

TEST_F(ComboFixture, ArrowsStepWithinTheLimitsAndAnnounceEvenAtALimit)
{
    field->setLimits(Pair(0, 5));
    field->increment = 0.5;
    up();
    EXPECT_EQ(field->value(), 0.5);
    EXPECT_EQ(text(), QStringLiteral("0.5"));
    field->setValue(5);
    // setValue has just announced its own change, so the count starts again to catch the arrow's
    // alone.
    changes = 0;
    up();
    EXPECT_EQ(field->value(), 5);
    EXPECT_EQ(text(), QStringLiteral("5"));
    // 5 + 0.5 is held back to 5, so the number is the same as before, yet the handler runs once
    // for the press.
    EXPECT_EQ(changes, 1);
    field->setValue(0);
    changes = 0;
    down();
    EXPECT_EQ(field->value(), 0);
    EXPECT_EQ(changes, 1);

    field->setLimits(Pair(-1, 1000000));
    field->increment = 1;
    // The wider limits now let the step from 0 reach -1.
    down();
    EXPECT_EQ(field->value(), -1);
    field->setLimits(Pair(0, 5)); // the held number stays until the next setting
    EXPECT_EQ(field->value(), -1);
    // The step starts from the held -1, although that is outside 0 to 5: -1 + 1 gives 0, which is
    // within the limits.
    up();
    EXPECT_EQ(field->value(), 0);
}

TEST_F(ComboFixture, TypingIsReadAndTrailingLettersAreTakenOff)
{
    field->setInputEnabled(true);
    field->setLimits(Pair(0, 5));
    field->textVal()->setFocus();
    // 7 is above the upper limit, so 5 is held and the text is rewritten to match.
    QTest::keyClicks(field->textVal(), QStringLiteral("7"));
    EXPECT_EQ(field->value(), 5);
    EXPECT_EQ(text(), QStringLiteral("5"));

    field->setLimits(Pair(-1, 1000000));
    field->textVal()->clear();
    // The "a" is taken off as soon as it is typed, so the "b" again meets "12" and goes the same
    // way.
    QTest::keyClicks(field->textVal(), QStringLiteral("12ab"));
    EXPECT_EQ(text(), QStringLiteral("12"));
    EXPECT_EQ(field->value(), 12);
    field->textVal()->clear();
    field->textVal()->insert(QStringLiteral("34ab")); // a paste: stripped one letter at a time
    EXPECT_EQ(text(), QStringLiteral("34"));
    EXPECT_EQ(field->value(), 34);

    field->setValue(2);
    changes = 0;
    field->textVal()->clear();
    // "2." reads as 2, the number already held, so nothing is announced and the text is not
    // rewritten. If it were, the point would vanish and the 5 typed next would make 25.
    QTest::keyClicks(field->textVal(), QStringLiteral("2."));
    EXPECT_EQ(text(), QStringLiteral("2."));
    EXPECT_EQ(field->value(), 2);
    EXPECT_EQ(changes, 0);
    QTest::keyClicks(field->textVal(), QStringLiteral("5"));
    EXPECT_EQ(field->value(), 2.5);

    // The step is the field's starting increment of 1: 2.5 goes up to 3.5, then twice down to 1.5.
    QTest::keyClick(field->textVal(), Qt::Key_Up); // the keys work as the arrows
    EXPECT_EQ(field->value(), 3.5);
    QTest::keyClick(field->textVal(), Qt::Key_Down);
    QTest::keyClick(field->textVal(), Qt::Key_Down);
    EXPECT_EQ(field->value(), 1.5);
}

// Backspace takes typed characters off: the rest is read; emptied, the
// field holds the number that stands for none, else shows no number.
TEST_F(ComboFixture, BackspaceTakesOffWhatWasTyped)
{
    field->setInputEnabled(true);
    field->setLimits(Pair(0, 5));
    field->setValue(4);
    field->textVal()->setFocus();
    // Backspace removes the character before the cursor, so the cursor has to stand behind the
    // last digit.
    field->textVal()->end(false);
    QTest::keyClick(field->textVal(), Qt::Key_Backspace);
    EXPECT_TRUE(text().isEmpty());
    EXPECT_FALSE(field->showsValue()) << "emptied: no number";
    changes = 0;
    QTest::keyClicks(field->textVal(), QStringLiteral("3.5"));
    EXPECT_TRUE(field->showsValue());
    EXPECT_EQ(field->value(), 3.5);
    // The point in between brings no third change, because "3." still reads as 3.
    EXPECT_EQ(changes, 2) << "3, then 3.5";
    // Backspace leaves "3.", which reads as 3. That differs from the held 3.5, so the number is
    // written afresh and the point goes, unlike a point that has just been typed.
    QTest::keyClick(field->textVal(), Qt::Key_Backspace);
    EXPECT_EQ(field->value(), 3);
    EXPECT_EQ(text(), QStringLiteral("3")) << "the number read, written again";

    field->noneValue = -1;
    // The limits are widened along with noneValue, so that -1 lies within them.
    field->setLimits(Pair(-1, 1000000));
    field->setValue(7);
    field->textVal()->end(false);
    QTest::keyClick(field->textVal(), Qt::Key_Backspace);
    EXPECT_EQ(field->value(), -1) << "emptied: the number that stands for none";
    EXPECT_TRUE(text().isEmpty());
}

TEST_F(ComboFixture, TheValueIsWrittenAndReadInTheUsersLocale)
{
    // The default locale belongs to the whole process, so it is put back at the end of the test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    field->setInputEnabled(true);
    field->setValue(2.5);
    EXPECT_EQ(text(), QStringLiteral("2,5"));
    // Text set by code is read in the same way as typed keys, with the comma as decimal sign.
    field->textVal()->setText(QStringLiteral("3,5"));
    EXPECT_EQ(field->value(), 3.5);
    field->setValue(1000000);
    // German would group this as 1.000.000; the field writes it without group separators.
    EXPECT_EQ(text(), QStringLiteral("1000000"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(ComboFixture, TheArrowsAreDrawnCrispAtRatioOneAndTwo)
{
    field->setValue(3);
    // The arrow pixels may differ by 1 in a channel, while the frame column has to match exactly.
    // A blurred edge at ratio 2 would fail it.
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(field, ratio);
        EXPECT_TRUE(logicalPixelIs(image, 89, 8, QColor(34, 34, 34)));   // up
        EXPECT_TRUE(logicalPixelIs(image, 89, 16, QColor(34, 34, 34)));  // down
        EXPECT_TRUE(logicalPixelIs(image, 83, 12, QColor(0xB4, 0xB4, 0xB4), 0)); // the frame column
    }
    saveGrab(field, "combo-field");
}
