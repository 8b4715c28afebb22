// The top and bottom bars: their backgrounds at ratio 1 and 2, and the
// owner's drawing on top.
#include "ControlTestSupport.h"

#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"

#include <QPainter>

// Exact colours at both ratios: at ratio 2 the border has to fill both device rows of logical row
// 0 without running into row 1.
TEST(BottomHeaderView, ABorderRowAboveTheBodyDownToTheLastRow)
{
    BottomHeaderView bar;
    bar.resize(300, 30);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(&bar, ratio);
        // The first, a middle and the last column of the 300, so a border or body that stops short
        // of either side is noticed.
        for (int x : {0, 150, 299}) {
            EXPECT_TRUE(logicalPixelIs(image, x, 0, QColor(208, 208, 208), 0));
            EXPECT_TRUE(logicalPixelIs(image, x, 1, QColor(239, 239, 239), 0));
            EXPECT_TRUE(logicalPixelIs(image, x, 29, QColor(239, 239, 239), 0)); // no line below
        }
    }
    saveGrab(&bar, "bottom-header");
    // With a single row there is no room for both parts, and the border is the one that is drawn.
    bar.resize(300, 1);
    EXPECT_TRUE(logicalPixelIs(renderAt(&bar, 2), 150, 0, QColor(208, 208, 208), 0));
}

TEST(BottomHeaderView, TheOwnerDrawsOnTheFinishedBar)
{
    BottomHeaderView bar;
    bar.resize(200, 28);
    int opened = 0;
    // The bar is shown twice below and the count is 1, so hiding and showing again does not call
    // the handler a second time.
    bar.openHandler = [&] { ++opened; };
    bar.paintHandler = [](QPainter& painter, const QRegion&) { painter.fillRect(QRect(199, 0, 1, 28), Qt::red); };
    bar.show();
    bar.hide();
    bar.show();
    EXPECT_EQ(opened, 1);
    const QImage image = renderAt(&bar, 1);
    // The owner's red replaces the border colour in the last column, so it was painted after the
    // background. The column next to it keeps the border.
    EXPECT_TRUE(logicalPixelIs(image, 199, 0, QColor(Qt::red), 0));
    EXPECT_TRUE(logicalPixelIs(image, 198, 0, QColor(208, 208, 208), 0));
}

TEST(TopHeaderView, TheStripIsStretchedOnlyVerticallyAndRepeatedFromTheLeft)
{
    // 10 x 30: each column its own red, the top half without green.
    QImage picture(10, 30, QImage::Format_RGB32);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 30; ++y)
            picture.setPixelColor(x, y, QColor(x * 20, y < 15 ? 0 : 255, 0));
    TopHeaderView bar;
    // 25 columns take two whole copies of the 10 and half of a third: x 23 shows column 3, with
    // red 60. The height grows from 30 to 50, which moves the change of green from row 15 to row
    // 25.
    bar.resize(25, 50);
    bar.testOnlySetBackground(picture);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = renderAt(&bar, ratio);
        for (int x = 0; x < 25; ++x) {
            SCOPED_TRACE(x);
            // Rows 5 and 45 lie far from that change at 25, so smoothing while stretching cannot
            // mix the two halves there.
            EXPECT_TRUE(logicalPixelIs(image, x, 5, QColor((x % 10) * 20, 0, 0), 0));
            EXPECT_TRUE(logicalPixelIs(image, x, 45, QColor((x % 10) * 20, 255, 0), 0));
        }
    }
}

TEST(TopHeaderView, ItsOwnArtworkFillsTheBarAndTheOwnerDrawsOnTop)
{
    TopHeaderView bar;
    bar.resize(400, 56);
    bar.paintHandler = [](QPainter& painter, const QRegion&) { painter.fillRect(QRect(0, 0, 1, 1), Qt::red); };
    const QImage image = renderAt(&bar, 1);
    EXPECT_TRUE(logicalPixelIs(image, 0, 0, QColor(Qt::red), 0));
    // renderAt starts from a transparent image, so an alpha of 255 can come from painting alone.
    for (int x : {1, 200, 399})
        EXPECT_EQ(pixelAt(image, x, 28).alpha(), 255) << x; // the resource was found and covers the bar
    saveGrab(&bar, "top-header");
}
