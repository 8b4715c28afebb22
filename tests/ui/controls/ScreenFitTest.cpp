// How windows are placed by their frame: a saved geometry restored onto a
// screen that may be smaller, and a window placed before its frame was
// known placed again once the window system tells it.
#include "ui/controls/ScreenFit.h"
#include "support/TestSupport.h"

#include <QScopeGuard>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr QMargins kManager{1, 20, 1, 5};            // a window manager's frame
const QRect kArea(0, 25, 1280, 695);                 // a screen less its top panel

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenFit::testOnlySetAvailableArea(kArea); }
    void TearDown() override
    {
        ScreenFit::testOnlySetAvailableArea(std::nullopt);
        ScreenFit::testOnlySetFrameMargins(std::nullopt);
    }
};

} // namespace

TEST_F(ScreenFitTest, ASavedGeometryIsRestoredWithItsFrameInsideTheArea)
{
    ScreenFit::testOnlySetFrameMargins(kManager);
    struct Row {
        const char* why;
        QRect saved;                                 // the content's, as geometry() gave it
        QRect frame;                                 // where the frame then lies
    };
    const Row rows[] = {
        {"one that fits stays", QRect(101, 65, 800, 500), QRect(100, 45, 802, 525)},
        {"one from a larger screen fills the area", QRect(1, 20, 1920, 1080), kArea},
        {"one past the right and bottom edges moves in", QRect(900, 400, 600, 400), QRect(678, 295, 602, 425)},
        {"one above the top moves down", QRect(300, 0, 600, 400), QRect(299, 25, 602, 425)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ScreenFit::restoreGeometry(&window, r.saved);
        EXPECT_EQ(window.geometry().marginsAdded(kManager), r.frame);
    }
}

TEST_F(ScreenFitTest, AWindowIsPlacedAgainWhenTheWindowSystemTellsItsFrame)
{
    QWidget window;
    const QRect frame(100, 25, 500, 400);
    ScreenFit::keepPlaced(&window, [&] { ScreenFit::placeFrame(&window, frame); });
    EXPECT_EQ(window.geometry(), frame.marginsRemoved(ScreenFit::kFrameAllowance)) << "room for a frame not known yet";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The window manager has decorated it: it says so by a property, which
    // raises no event, a moment after the window showed.
    ScreenFit::testOnlySetFrameMargins(kManager);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == frame.marginsRemoved(kManager); }, 3000))
        << "content at " << window.geometry().top();

    // Made anew with its content where the frame was: placed again.
    window.setGeometry(frame);
    QEvent remade(QEvent::WinIdChange);
    QCoreApplication::sendEvent(&window, &remade);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == frame.marginsRemoved(kManager); }, 3000));

    // A move of the person's own is left alone.
    window.move(300, 200);
    waitOut(100);                                    // the placer looks at the frame every 40 ms for a while
    EXPECT_EQ(window.pos(), QPoint(300, 200));
}
