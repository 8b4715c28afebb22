// The two icon buttons: derived pictures (pixels at ratio 1 and 2), styles,
// pointer tables, menus and their arrows.
#include "ControlTestSupport.h"

#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTPopupArrow.h"

#include <QMenu>
#include <QPainter>
#include <cmath>
#include <memory>

namespace {

// Left half translucent orange, right half opaque blue.
const QColor kLeft(200, 100, 50, 128);
// Being opaque, this half passes the step over white unchanged, while the translucent half shows
// whether that step was made.
const QColor kRight(20, 60, 240, 255);

// Straight ARGB keeps each colour exactly as given. A premultiplied format would round the
// translucent half before the button ever saw it.
QImage twoToneIcon(int w, int h)
{
    QImage icon(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            icon.setPixelColor(x, y, x < w / 2 ? kLeft : kRight);
    return icon;
}

// One channel c of opacity a laid on white. For 200 at 128: (200 x 128 + 255 x 127) / 255 = 227.4,
// so 227.
int overWhite(int c, int a)
{
    return int(std::lround((c * a + 255.0 * (255 - a)) / 255));
}
// Scales by factor / 255 and rounds to the nearest: 227 at factor 100 gives 89.
int times(int v, int factor)
{
    return int(std::lround(v * factor / 255.0));
}
// The colour is mixed with white but the alpha is kept, so the shape stays as translucent as it
// was: kLeft becomes (227, 177, 152) at alpha 128.
QColor overWhite(const QColor& c)
{
    return QColor(overWhite(c.red(), c.alpha()), overWhite(c.green(), c.alpha()), overWhite(c.blue(), c.alpha()),
                  c.alpha());
}
// The pressed look: over white first, then each channel scaled, with the alpha untouched. kLeft at
// factor 100 gives (89, 69, 60) at alpha 128. Scaling before the white step would give other
// numbers.
QColor darkened(const QColor& c, int factor)
{
    const QColor w = overWhite(c);
    return QColor(times(w.red(), factor), times(w.green(), factor), times(w.blue(), factor), c.alpha());
}
// The disabled look in the picture's own colours: the white step, then the alpha scaled in place
// of the channels. kLeft at 200 keeps (227, 177, 152) and its alpha falls from 128 to 100.
QColor faded(const QColor& c, int factor)
{
    QColor w = overWhite(c);
    w.setAlpha(times(c.alpha(), factor));
    return w;
}
// The disabled look in one grey: the picture gives its alpha and nothing of its colour. At factor
// 200, kLeft has alpha 100 and kRight 200.
QColor grey(int level, const QColor& shape, int factor)
{
    return QColor(level, level, level, times(shape.alpha(), factor));
}

// Answers every menu with a recorded choice, and counts the pop-ups.
struct MenuAnswers {
    QList<QPoint> points;
    // Read at the moment of each pop-up, so a test can change it between two presses. Null stands
    // for a menu that was dismissed.
    QAction* choice = nullptr;
    MenuAnswers()
    {
        // The answer function is shared by all menus and holds this object's address. The
        // destructor takes it away again, so a later test cannot call into an object that is gone.
        ZNTMenuPopup::testOnlySetAnswer([this](QMenu*, const QPoint& at) {
            points.append(at);
            return choice;
        });
    }
    ~MenuAnswers() { ZNTMenuPopup::testOnlySetAnswer({}); }
};

// A 40 x 32 icon button view at (100, 200) on the screen, in a window.
struct ViewFixture : ::testing::Test {
    QWidget window;
    ZNTButtonIconView* button = new ZNTButtonIconView(&window);
    int actions = 0;
    QAction* lastItem = nullptr;
    int enters = 0, exits = 0;

    void SetUp() override
    {
        // A fixed place on the screen lets the menu test state its pop-up points as plain numbers.
        window.setGeometry(100, 200, 200, 100);
        button->setGeometry(0, 0, 40, 32);
        button->setIcons(twoToneIcon(40, 32));
        // lastItem keeps what the handler was given: the chosen action for a menu style, null for
        // a plain push.
        button->actionHandler = [this](QAction* item) {
            ++actions;
            lastItem = item;
        };
        button->mouseEnterHandler = [this] { ++enters; };
        button->mouseExitHandler = [this] { ++exits; };
        window.show();
    }
};

} // namespace

// ---- ZNTButtonIconView ----

TEST_F(ViewFixture, DerivedPicturesFollowTheFormulasAtRatioOneAndTwo)
{
    struct Row { const char* why; qint64 status; bool enabled; QColor left, right; };
    // The status column says how to reach the look: 1 means that the button is pressed before it
    // is drawn and released afterwards. The colours come from the formulas above and not from the
    // button.
    const Row rows[] = {
        {"normal as given", 0, true, kLeft, kRight},
        {"pressed: over white x 100/255", 1, true, darkened(kLeft, 100), darkened(kRight, 100)},
        {"disabled, both derived: grey 100 at 200/255", 0, false, grey(100, kLeft, 200), grey(100, kRight, 200)},
    };
    for (qreal ratio : {1.0, 2.0}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.why) + (ratio > 1 ? " at ratio 2" : " at ratio 1"));
            button->setEnabled(r.enabled);
            if (r.status == 1)
                press(button, QPoint(5, 5));
            const QImage image = renderAt(button, ratio);
            // Column 10 lies in the left half and column 30 in the right half of the 40, both well
            // away from the seam at 20.
            EXPECT_TRUE(logicalPixelIs(image, 10, 16, r.left));
            EXPECT_TRUE(logicalPixelIs(image, 30, 16, r.right));
            // Without this release the next row, or the next ratio, would start with the button
            // still pressed.
            if (r.status == 1)
                release(button, QPoint(5, 5));
        }
    }
    button->setEnabled(true);
    saveGrab(button, "button-icon-view");
}

// Who supplies the pressed picture decides how the disabled one is made: with both derived it is a
// flat grey, and with a pressed one given it keeps the normal colours and is merely faded.
TEST_F(ViewFixture, AGivenPressedPictureLeavesTheDisabledOneInTheNormalColours)
{
    QImage pressed(40, 32, QImage::Format_ARGB32);
    pressed.fill(QColor(0, 255, 0, 255));
    button->setIcons(twoToneIcon(40, 32), pressed);
    press(button, QPoint(5, 5));
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 10, 16, QColor(0, 255, 0)));
    release(button, QPoint(5, 5));
    button->setEnabled(false);
    const QImage image = renderAt(button, 1);
    // The left half is expected as (227, 177, 152) at alpha 100, and the right half in its own
    // colour at alpha 200.
    EXPECT_TRUE(logicalPixelIs(image, 10, 16, faded(kLeft, 200)));
    EXPECT_TRUE(logicalPixelIs(image, 30, 16, faded(kRight, 200)));
}

TEST_F(ViewFixture, APictureOfAnotherSizeIsDroppedAndDerivedInstead)
{
    // 24 x 24 does not match the 40 x 32 of the normal picture. Green in the result would mean
    // that it was used all the same.
    QImage pressed(24, 24, QImage::Format_ARGB32);
    pressed.fill(Qt::green);
    button->setIcons(twoToneIcon(40, 32), pressed);
    press(button, QPoint(5, 5));
    // kRight darkened by 100 / 255 is (8, 24, 94), the look that is derived when no pressed
    // picture is given.
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 30, 16, darkened(kRight, 100)));
}

TEST_F(ViewFixture, ARatioTwoIconIsDrawnPixelForPixel)
{
    // One-device-pixel stripes survive only when nothing scales them.
    QImage icon(80, 64, QImage::Format_ARGB32);
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 64; ++y)
            icon.setPixelColor(x, y, x % 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    // 80 x 64 pixels at ratio 2 make 40 x 32 logical ones, exactly the size of the button.
    icon.setDevicePixelRatio(2);
    button->setIcons(icon);
    const QImage image = renderAt(button, 2);
    // Device column 20 is even and blue, and 21 is odd and red. Scaling down and up again would
    // mix the two.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(21, 20), QColor(255, 0, 0));
    button->setEnabled(false);
    const QImage disabled = renderAt(button, 2); // derived at the icon's ratio too
    // The derived grey depends on alpha alone, and both stripes are opaque, so they come out the
    // same.
    EXPECT_EQ(disabled.pixelColor(20, 20), disabled.pixelColor(21, 20));
}

TEST_F(ViewFixture, PushStyleFollowsThePointer)
{
    // The steps run on one button and each starts from the state that the step before it left, so
    // their order matters. The counts are running totals.
    struct Step { const char* why; void (*act)(QWidget*); qint64 status; int actions; };
    // The right and bottom edges count as inside: (40, 32) lies just past the last pixel (39, 31)
    // of the button and still presses it, while 41 and -1 are outside. The action comes with a
    // release inside, not with the press.
    const Step steps[] = {
        {"press", [](QWidget* w) { press(w, QPoint(10, 10)); }, 1, 0},
        {"drag out", [](QWidget* w) { drag(w, QPoint(41, 10)); }, 0, 0},
        {"drag back onto the right edge", [](QWidget* w) { drag(w, QPoint(40, 32)); }, 1, 0},
        {"drag out at x = -1", [](QWidget* w) { drag(w, QPoint(-1, 10)); }, 0, 0},
        {"release outside", [](QWidget* w) { release(w, QPoint(-1, 10)); }, 0, 0},
        {"press again", [](QWidget* w) { press(w, QPoint(10, 10)); }, 1, 0},
        {"release inside", [](QWidget* w) { release(w, QPoint(10, 10)); }, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        s.act(button);
        EXPECT_EQ(button->status(), s.status);
        EXPECT_EQ(actions, s.actions);
    }
    EXPECT_EQ(lastItem, nullptr);
    EXPECT_FALSE(button->value()); // a push button never reads on
}

TEST_F(ViewFixture, ToggleStyleFlipsOnEveryPressAndOnlyThroughTheRules)
{
    // In this style the press itself flips the value and runs the action, so two presses give two
    // actions whatever the releases do.
    button->setStyle(ZNTButtonIconView::kStyleToggle);
    press(button, QPoint(5, 5));
    EXPECT_TRUE(button->value());
    release(button, QPoint(5, 5)); // no release handling in this style
    press(button, QPoint(5, 5));
    EXPECT_FALSE(button->value());
    EXPECT_EQ(actions, 2);

    // Setting the value it already has does nothing. A different one flips it and runs the action
    // as a press would, which makes the third.
    button->setValue(false); // its current reading
    EXPECT_EQ(actions, 2);
    button->setValue(true);
    EXPECT_EQ(actions, 3);
    button->setEnabled(false);
    // A disabled button refuses the new value: it still reads on and no action runs.
    button->setValue(false);
    EXPECT_TRUE(button->value());
    EXPECT_EQ(actions, 3);
    // A disabled toggle that is on shows the disabled picture, then the pressed one again.
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 30, 16, grey(100, kRight, 200)));
    button->setEnabled(true);
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 30, 16, darkened(kRight, 100)));
}

TEST_F(ViewFixture, EnteringShowsTheRollOverPictureOnlyWhenThereIsOne)
{
    // Without a roll-over picture the status stays 0, yet the enter and leave handlers run.
    enter(button);
    EXPECT_EQ(button->status(), 0);
    leave(button);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);

    QImage rollOver(40, 32, QImage::Format_ARGB32);
    rollOver.fill(Qt::yellow);
    // The two empty pictures leave the pressed and the disabled look to be derived; the fourth one
    // is for rolling over.
    button->setIcons(twoToneIcon(40, 32), QImage(), QImage(), rollOver);
    enter(button);
    EXPECT_EQ(button->status(), 2);
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 10, 10, QColor(Qt::yellow)));
    leave(button);
    EXPECT_EQ(button->status(), 0);
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(exits, 2);
}

TEST_F(ViewFixture, MenusOpenBelowAndToTheRightOfTheButton)
{
    // The points below are absolute, so the test stops here if the window was not placed where the
    // fixture asked.
    ASSERT_EQ(ZNTGUIUtilities::offsetsLocalToGlobal(button), QPoint(100, 200));
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("Options"));
    button->setMenu(&menu);
    MenuAnswers answers;
    answers.choice = item;

    struct Row { const char* why; qint64 style; bool hideArrow; QPoint at; };
    // Measured from the button's corner at (100, 200): style 3 opens at (32, 32), 8 short of the
    // right side on the bottom edge, and style 2 at (40, 16), the right edge at half height.
    // Hiding the arrow moves neither point.
    const Row rows[] = {
        {"style 3", 3, false, QPoint(132, 232)},
        {"style 2", 2, false, QPoint(140, 216)},
        {"style 3 without the arrow", 3, true, QPoint(132, 232)},
        {"style 2 without the arrow", 2, true, QPoint(140, 216)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Going through style 0 makes the style set below a real change, even when the row before
        // had the same one, and the arrow flag is in place before it.
        button->setStyle(0);
        button->dontDisplayMenuArrow = r.hideArrow;
        button->setStyle(r.style);
        EXPECT_EQ(button->popupMenuArrow()->isHidden(), r.hideArrow);
        EXPECT_EQ(button->popupMenuArrow()->facing(), r.style == 2 ? 0 : 3);
        // The 8 x 8 arrow sits flush in the bottom-right corner: 40 - 8 = 32 and 32 - 8 = 24. A
        // hidden arrow has the same place.
        EXPECT_EQ(button->popupMenuArrow()->geometry(), QRect(32, 24, 8, 8));
        answers.points.clear();
        const int before = actions;
        press(button, QPoint(5, 5));
        ASSERT_EQ(answers.points.size(), 1);
        EXPECT_EQ(answers.points.first(), r.at);
        EXPECT_EQ(actions, before + 1);
        EXPECT_EQ(lastItem, item);
        // The status is normal again straight after the press, although no release was sent.
        EXPECT_EQ(button->status(), 0);
    }
    // Without the arrow the picture covers the whole button.
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 38, 30, kRight));

    answers.choice = nullptr; // dismissed
    const int before = actions;
    press(button, QPoint(5, 5));
    EXPECT_EQ(actions, before);
    EXPECT_EQ(button->status(), 0);
}

TEST_F(ViewFixture, AMenuStyleWithoutAMenuReturnsToNormal)
{
    // No choice is set; it is here to count, so that a pop-up without a menu would show up in its
    // points.
    MenuAnswers answers;
    button->setStyle(3);
    press(button, QPoint(5, 5));
    // The press must not leave the button looking pressed, since no menu comes up to end it.
    EXPECT_EQ(button->status(), 0);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(answers.points.isEmpty());
}

TEST_F(ViewFixture, TheArrowIsDarkWhenEnabledAndLightWhenNot)
{
    button->setStyle(3);
    button->setStyle(3); // the same style again moves nothing
    EXPECT_EQ(button->popupMenuArrow()->geometry(), QRect(32, 24, 8, 8));
    for (qreal ratio : {1.0, 2.0}) {
        // With the arrow at (32, 24), this is the pixel at (3, 3) within it.
        EXPECT_TRUE(logicalPixelIs(renderAt(button, ratio), 35, 27, QColor(34, 34, 34)));
        button->setEnabled(false);
        EXPECT_TRUE(logicalPixelIs(renderAt(button, ratio), 35, 27, QColor(180, 180, 180)));
        button->setEnabled(true);
    }
    // The corner stays flush after a resize: 60 - 8 = 52 and 50 - 8 = 42.
    button->resize(60, 50); // locked to the bottom-right corner
    EXPECT_EQ(button->popupMenuArrow()->geometry(), QRect(52, 42, 8, 8));
}

TEST_F(ViewFixture, AnUnknownStyleDoesNothing)
{
    // The press and the release leave the status normal and run no action, so this style behaves
    // neither as a push button nor as a menu.
    button->setStyle(4);
    EXPECT_TRUE(button->popupMenuArrow()->isHidden());
    press(button, QPoint(5, 5));
    release(button, QPoint(5, 5));
    EXPECT_EQ(button->status(), 0);
    EXPECT_EQ(actions, 0);
}

TEST(ButtonIconView, ANewButtonKeepsItsArrowNearTheCornerUntilAMenuStyle)
{
    ZNTButtonIconView button;
    EXPECT_EQ(button.size(), QSize(80, 84));
    // This first place leaves 2 free at the right (80 - 78) and 1 below (84 - 83). The resize to
    // 100 x 100 keeps these margins, giving (90, 91), until a menu style moves the arrow flush
    // into the corner.
    EXPECT_EQ(button.popupMenuArrow()->geometry(), QRect(70, 75, 8, 8));
    button.show();
    button.resize(100, 100);
    EXPECT_EQ(button.popupMenuArrow()->geometry(), QRect(90, 91, 8, 8));
    // A picture without a mask derives nothing: the pressed state draws nothing.
    QImage opaque(10, 10, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    button.setIcons(opaque);
    press(&button, QPoint(5, 5));
    // The middle of the 100 x 100 button stays transparent, so the normal picture does not stand
    // in for the missing pressed one.
    EXPECT_EQ(renderAt(&button, 1).pixelColor(50, 50).alpha(), 0);
}

// ---- ZNTButtonIcon ----

namespace {

struct IconFixture : ::testing::Test {
    QWidget window;
    ZNTButtonIcon* button = new ZNTButtonIcon(&window);
    int actions = 0;

    void SetUp() override
    {
        window.setGeometry(100, 200, 200, 100);
        button->setGeometry(10, 20, 24, 24);
        // This handler receives no item; the choice from a menu is read from menuValue instead.
        button->actionHandler = [this] { ++actions; };
        window.show();
    }
    QImage icon() const { return twoToneIcon(24, 24); }
};

} // namespace

TEST_F(IconFixture, DerivedPicturesFollowTheFormulasAtRatioOneAndTwo)
{
    button->initWithIcons(icon());
    struct Row { const char* why; bool pressed; bool enabled; QColor left, right; };
    // The same formulas as for the other button with different factors: pressed at 135 turns
    // kRight into (11, 32, 127), and disabled is grey 135 with alpha 125 on the left and 250 on
    // the right.
    const Row rows[] = {
        {"normal: as given, fitted", false, true, kLeft, kRight},
        {"pressed: x 135/255", true, true, darkened(kLeft, 135), darkened(kRight, 135)},
        {"disabled, both derived: grey 135 at 250/255", false, false, grey(135, kLeft, 250), grey(135, kRight, 250)},
    };
    for (qreal ratio : {1.0, 2.0}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.why) + (ratio > 1 ? " at ratio 2" : " at ratio 1"));
            button->setEnabled(r.enabled);
            if (r.pressed)
                press(button, QPoint(5, 5));
            const QImage image = renderAt(button, ratio);
            // Columns 5 and 18 lie on either side of the seam at 12.
            EXPECT_TRUE(logicalPixelIs(image, 5, 12, r.left));
            EXPECT_TRUE(logicalPixelIs(image, 18, 12, r.right));
            if (r.pressed)
                release(button, QPoint(5, 5));
        }
    }
    button->setEnabled(true);
    saveGrab(button, "button-icon");
}

TEST_F(IconFixture, AGivenPressedPictureGivesADisabledOneWithTheWhiteStep)
{
    QImage pressed(24, 24, QImage::Format_ARGB32);
    pressed.fill(Qt::green);
    button->initWithIcons(icon(), pressed);
    button->setEnabled(false);
    const QImage image = renderAt(button, 1);
    // The colours go over white and keep their hue, with the alpha scaled by 250 / 255: 128
    // becomes 125 on the left and 255 becomes 250 on the right.
    EXPECT_TRUE(logicalPixelIs(image, 5, 12, faded(kLeft, 250)));
    EXPECT_TRUE(logicalPixelIs(image, 18, 12, faded(kRight, 250)));
}

TEST_F(IconFixture, IconAndMaskDeriveAllThree)
{
    QImage colours(24, 24, QImage::Format_RGB32);
    colours.fill(QColor(100, 150, 200));
    QImage mask(24, 24, QImage::Format_Grayscale8);
    // The mask works the other way round from an alpha channel, dark being opaque: 255 - 55 = 200.
    mask.fill(55); // opacity 200
    button->initWithIconAndMask(colours, mask);
    // The normal picture takes the mask's opacity but no white step, so its colour is still the
    // one given.
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 12, 12, QColor(100, 150, 200, 200)));
    button->iconsReset();
    EXPECT_TRUE(button->iconNormal().isNull());
    // After the reset nothing is painted, neither the old picture nor one derived from it.
    EXPECT_EQ(renderAt(button, 1).pixelColor(12, 12).alpha(), 0);
}

TEST_F(IconFixture, ARatioTwoPictureIsMadeFromTheSourceNotFromTheRatioOneCopy)
{
    QImage sharp(48, 48, QImage::Format_ARGB32);
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 48; ++y)
            sharp.setPixelColor(x, y, x % 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    // 48 pixels at ratio 2 are the 24 logical ones of the button, so nothing needs scaling at that
    // ratio.
    sharp.setDevicePixelRatio(2);
    button->initWithIcons(sharp);
    const QImage image = renderAt(button, 2);
    // A picture enlarged from a 24-pixel copy would have lost these one-pixel stripes.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(11, 10), QColor(255, 0, 0));
    EXPECT_EQ(button->iconNormal().devicePixelRatio(), 2);
}

TEST_F(IconFixture, PushAndToggleFollowThePointer)
{
    button->initWithIcons(icon());
    press(button, QPoint(3, 3));
    EXPECT_EQ(button->status(), 1);
    drag(button, QPoint(25, 3));
    EXPECT_EQ(button->status(), 0);
    drag(button, QPoint(24, 24)); // the edges count as inside
    EXPECT_EQ(button->status(), 1);
    // The button was pressed and no drag went out first, so the place of the release itself is
    // what stops the action.
    release(button, QPoint(-1, 3));
    EXPECT_EQ(actions, 0);
    press(button, QPoint(3, 3));
    release(button, QPoint(3, 3));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(button->status(), 0);

    button->setButtonStyle(1);
    // The total goes from 1 to 3 over the two presses, with no release between them: the toggle
    // acts on the press.
    press(button, QPoint(3, 3));
    EXPECT_TRUE(button->value());
    press(button, QPoint(3, 3));
    EXPECT_FALSE(button->value());
    EXPECT_EQ(actions, 3);
    button->setButtonStyle(2); // anything but 1 is a push button
    EXPECT_EQ(button->buttonStyle(), 0);
    // A push button does not take a value from outside, so the action does not run.
    button->setValue(true);
    EXPECT_EQ(actions, 3);
}

TEST_F(IconFixture, RollOverCaptionAndEnterLeave)
{
    int enters = 0, exits = 0;
    button->mouseEnterHandler = [&] { ++enters; };
    button->mouseExitHandler = [&] { ++exits; };
    button->initWithIcons(icon());
    // The first round has no roll-over picture and the second has one. The handlers run in both,
    // which makes two enters and two leaves.
    enter(button);
    EXPECT_EQ(button->status(), 0);
    leave(button);
    QImage rollOver(12, 12, QImage::Format_ARGB32);
    rollOver.fill(Qt::yellow);
    button->setRollOver(rollOver);
    EXPECT_EQ(button->rollOver().size(), QSize(24, 24)); // fitted to the button
    enter(button);
    EXPECT_EQ(button->status(), 2);
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 12, 12, QColor(Qt::yellow)));
    leave(button);
    EXPECT_EQ(button->status(), 0);
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(exits, 2);
    button->setCaption(QStringLiteral("Undo"));
    EXPECT_TRUE(button->caption().isEmpty());
}

TEST_F(IconFixture, TheMenuOpensFromThePressOnceAndReportsTheChoice)
{
    button->initWithIcons(icon());
    QMenu menu;
    QAction* first = menu.addAction(QStringLiteral("First"));
    MenuAnswers answers;
    answers.choice = first;
    button->setAttachedMenu(&menu);
    // The menu has no checked action, so attaching it gives no value to begin with.
    EXPECT_EQ(button->menuValue(), nullptr);

    press(button, QPoint(3, 3));
    ASSERT_EQ(answers.points.size(), 1);
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    // The menu opens 8 in from the right and bottom edges, at (16, 16) within the button.
    EXPECT_EQ(answers.points.first(), corner + QPoint(24 - 8, 24 - 8));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(button->menuValue(), first);
    EXPECT_EQ(button->status(), 0);
    release(button, QPoint(3, 3)); // the menu took the release: nothing more
    renderAt(button, 1);           // painting never opens it
    EXPECT_EQ(answers.points.size(), 1);
    EXPECT_EQ(actions, 1);

    answers.choice = nullptr;
    press(button, QPoint(3, 3));
    EXPECT_EQ(actions, 1);
    // Dismissing the menu also drops the earlier choice, though the handler is not called to say
    // so.
    EXPECT_EQ(button->menuValue(), nullptr);
}

TEST_F(IconFixture, TheMenuArrowIsDarkWhenEnabledAndLightWhenNot)
{
    button->initWithIcons(icon());
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    button->setAttachedMenu(&menu);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // This point lies on the arrow, which is painted over the picture. Below, with the
        // automatic arrow off and the menu still attached, the same point shows the picture's
        // right half.
        EXPECT_TRUE(logicalPixelIs(renderAt(button, ratio), 21, 19, QColor(34, 34, 34)));
        button->setEnabled(false);
        EXPECT_TRUE(logicalPixelIs(renderAt(button, ratio), 21, 19, QColor(180, 180, 180)));
        button->setEnabled(true);
    }
    button->setAutoMenuArrow(false);
    EXPECT_TRUE(logicalPixelIs(renderAt(button, 1), 21, 19, kRight));
}

TEST(ButtonIcon, TheMenusDefaultIsTheFirstCheckedActionOrTheFirstSubmenusOne)
{
    QMenu menu;
    QAction* plain = menu.addAction(QStringLiteral("plain"));
    QMenu* sub = menu.addMenu(QStringLiteral("sub"));
    sub->addAction(QStringLiteral("x"));
    QAction* y = sub->addAction(QStringLiteral("y"));
    y->setCheckable(true);
    y->setChecked(true);
    QAction* later = menu.addAction(QStringLiteral("later"));
    later->setCheckable(true);
    later->setChecked(true);
    ZNTButtonIcon button;
    button.setAttachedMenu(&menu);
    // The walk goes down into the submenu before it reaches "later", so y is found first although
    // both are checked.
    EXPECT_EQ(button.menuValue(), y);

    y->setChecked(false);
    // The value is looked up when a menu is attached, so the same menu is attached again after
    // each change of the checks.
    button.setAttachedMenu(&menu);
    EXPECT_EQ(button.menuValue(), nullptr); // the walk ends in the submenu

    // "plain" stands before the submenu, so the walk stops there and does not go down.
    plain->setCheckable(true);
    plain->setChecked(true);
    button.setAttachedMenu(&menu);
    EXPECT_EQ(button.menuValue(), plain);
}
