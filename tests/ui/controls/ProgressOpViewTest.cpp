// The progress overlay: its rules, colours, wheel, centring and painting.
#include "ControlTestSupport.h"

#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTProgressWheel.h"

#include <QLabel>
#include <QProgressBar>
#include <cmath>

namespace {

// Whether some pixel of the area has that colour (within 2): glyph stems
// fully cover some pixels.
bool areaHasColour(const QImage& image, const QRect& area, const QColor& colour)
{
    // The area is given in logical pixels but pixelColor reads the image's own: at ratio 2 the
    // logical column 20 starts at image column 40.
    const int r = int(image.devicePixelRatio());
    for (int y = area.top() * r; y <= area.bottom() * r; ++y)
        for (int x = area.left() * r; x <= area.right() * r; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Besides the small tolerance for the colour, the pixel must be fully opaque, so the
            // half-covered edges of glyphs on a clear ground do not count.
            if (qAbs(c.red() - colour.red()) <= 2 && qAbs(c.green() - colour.green()) <= 2
                && qAbs(c.blue() - colour.blue()) <= 2 && c.alpha() == 255)
                return true;
        }
    return false;
}

} // namespace

TEST(ZNTProgressOpView, ANewViewHasAnEmptyGreyLabelAndTheBar)
{
    ZNTProgressOpView view(0, QString());
    EXPECT_EQ(view.size(), QSize(560, 92));
    EXPECT_TRUE(view.progInfo()->text().isEmpty());
    // The inverse of the grey background 0xAA: 0xFF - 0xAA = 0x55.
    EXPECT_EQ(view.labelColor(), QColor(0x55, 0x55, 0x55));
    EXPECT_FALSE(view.progBar()->isHidden());
    EXPECT_EQ(view.progressMaximum(), 0);
    EXPECT_FALSE(view.wheelEnabled());
}

TEST(ZNTProgressOpView, ProgressRules)
{
    ZNTProgressOpView view(5, QString());
    view.updateProgress(5);
    EXPECT_EQ(view.progressValue(), 5);
    view.increment(); // at the maximum
    EXPECT_EQ(view.progressValue(), 5);
    // A value above the maximum is refused, not cut down to it.
    view.updateProgress(6);
    EXPECT_EQ(view.progressValue(), 5);
    view.updateMaximum(3); // the value stays
    EXPECT_EQ(view.progressValue(), 5);
    view.updateProgress(0);
    // The guard covers the upper end only: from 0 the value goes on to -1.
    view.decrement();
    EXPECT_EQ(view.progressValue(), -1); // handed over unchecked

    ZNTProgressOpView none(0, QString());
    // With a maximum of 0 the value is already at its limit, so increment does nothing.
    none.increment();
    EXPECT_EQ(none.progressValue(), 0);
    ZNTProgressOpView wheel(5, QString());
    wheel.setWheelEnabled(true);
    wheel.increment();
    wheel.updateProgress(2);
    EXPECT_EQ(wheel.progressValue(), 0); // ignored while the wheel shows
}

TEST(ZNTProgressOpView, AlphaOutsideZeroToOneIsIgnored)
{
    ZNTProgressOpView view(0, QString());
    struct Row { const char* why; double alpha; double after; };
    // NaN compares false with any number, so testing for "below 0 or above 1" would let it
    // through; the value has to be accepted for lying within the range.
    const Row rows[] = {
        {"above 1", 1.5, 1.0}, {"below 0", -0.1, 1.0}, {"NaN", std::nan(""), 1.0},
        {"0 accepted", 0, 0}, {"0.75 accepted", 0.75, 0.75}, {"1 accepted", 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Back to 1 before each row, so that a refused value shows as 1 and not as whatever the
        // row before left.
        view.setAlpha(1);
        view.setAlpha(r.alpha);
        EXPECT_EQ(view.alpha(), r.after);
    }
}

TEST(ZNTProgressOpView, TheBackgroundIsPaintedAtItsAlphaAndTheLabelInTheInverseColour)
{
    ZNTProgressOpView view(10, QStringLiteral("Importing the chosen books"));
    view.updateProgress(4);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(&view, ratio);
        // A point at half the height of 92 and left of the label's area, which starts at x = 20,
        // so it shows the bare background.
        EXPECT_TRUE(logicalPixelIs(image, 8, 46, QColor(0xAA, 0xAA, 0xAA)));
        EXPECT_TRUE(areaHasColour(image, QRect(20, 15, 520, 20), QColor(0x55, 0x55, 0x55)));
    }
    saveGrab(&view, "progress-bar");

    view.setBackColor(QColor(0xDD, 0xDD, 0xEE));
    // Setting the back colour sets the label's colour too, inverted by channel: 0xFF - 0xDD = 0x22
    // and 0xFF - 0xEE = 0x11.
    EXPECT_EQ(view.labelColor(), QColor(0x22, 0x22, 0x11));
    view.setAlpha(0.75);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(&view, ratio);
        // 0.75 * 255 = 191.25, which gives an alpha of 191.
        EXPECT_TRUE(logicalPixelIs(image, 8, 46, QColor(0xDD, 0xDD, 0xEE, 191)));
    }
    // Opaque again before looking for the label, because areaHasColour accepts only pixels with an
    // alpha of 255.
    view.setAlpha(1);
    EXPECT_TRUE(areaHasColour(renderAt(&view, 1), QRect(20, 15, 520, 20), QColor(0x22, 0x22, 0x11)));
    view.setLabelColor(Qt::black); // stays until the next back colour
    EXPECT_EQ(view.labelColor(), QColor(Qt::black));
    view.setBackColor(QColor(0x55, 0x55, 0x55));
    // The new back colour replaces the black set by hand with its own inverse, 0xFF - 0x55 = 0xAA.
    EXPECT_EQ(view.labelColor(), QColor(0xAA, 0xAA, 0xAA));
}

TEST(ZNTProgressOpView, TheWheelReplacesTheBarCentred)
{
    ZNTProgressOpView view(0, QStringLiteral("Loading the library"));
    view.setBackColor(QColor(0xDD, 0xDD, 0xEE));
    view.setWheelEnabled(true);
    EXPECT_TRUE(view.progBar()->isHidden());
    EXPECT_FALSE(view.progWheel()->isHidden());
    EXPECT_EQ(view.progWheel()->x(), 258);
    // Qt holds back the resize event of a hidden widget until it is shown, so the view has to be
    // visible for the wheel to be centred again at once.
    view.show();
    view.resize(373, 92);
    EXPECT_EQ(view.progWheel()->x(), 165);
    saveGrab(&view, "progress-wheel");
}

TEST(ZNTProgressOpView, CentringOverAControlAndOverAWindow)
{
    QWidget window;
    window.resize(800, 600);
    QWidget* list = new QWidget(&window);
    list->setGeometry(10, 30, 400, 300);
    window.show();
    auto* view = new ZNTProgressOpView(3, QString());
    view->resize(373, 92);
    view->displayCenteredWithin(list);
    EXPECT_EQ(view->parentWidget(), list);
    // Centred in the list: (400 - 373) / 2 = 13 and (300 - 92) / 2 = 104, plus the list's own
    // place (10, 30) in the window.
    EXPECT_EQ(view->mapTo(&window, QPoint(0, 0)), QPoint(23, 134));

    auto* overWindow = new ZNTProgressOpView(0, QString());
    window.move(300, 200); // the window's place on the screen does not count
    overWindow->displayCenteredWithin(&window);
    EXPECT_EQ(overWindow->parentWidget(), &window);
    // (800 - 560) / 2 = 120 and (600 - 92) / 2 = 254, counted from the window's own corner.
    EXPECT_EQ(overWindow->pos(), QPoint(120, 254));
}

TEST(ZNTProgressOpView, AClosedViewPaintsNothing)
{
    QWidget window;
    window.resize(600, 200);
    auto* view = new ZNTProgressOpView(0, QString());
    int opened = 0;
    view->openHandler = [&] { ++opened; };
    view->displayCenteredWithin(&window);
    window.show();
    // The view was placed while the window was still hidden; showing the window afterwards must
    // not report a second opening.
    EXPECT_EQ(opened, 1);
    view->close();
    EXPECT_TRUE(view->isClosed());
    // The closed view is still there to be rendered, as no events have run since. The point is the
    // one that shows the background in an open view, and here it must stay clear.
    EXPECT_EQ(renderAt(view, 1).pixelColor(8, 46).alpha(), 0);
}
