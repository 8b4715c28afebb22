/*
 * Checks the double-click time and distance against Qt's style hints, or against fixed defaults
 * when the test program has no QGuiApplication.
 */
#include "core/gui/DoubleClick.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

bool haveGuiApplication()
{
    // With no application at all instance() is null, and so is the cast.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TEST(DoubleClick, TimeIsInWholeTicks)
{
    if (!haveGuiApplication()) {
        EXPECT_EQ(OSDoubleClickTime(), 24) << "Qt's default of 400 ms";
        GTEST_SKIP() << "the style hints need a QGuiApplication, and this test program made none";
    }
    QStyleHints* hints = QGuiApplication::styleHints();
    const int saved = hints->mouseDoubleClickInterval();
    struct Row { int ms; qint64 ticks; };
    // A tick is 1/60 s and fractions are dropped: 510 ms is 30.6 ticks and gives 30, 16 ms is 0.96
    // and gives 0, 17 ms is 1.02 and gives 1.
    const Row rows[] = {{500, 30}, {510, 30}, {1000, 60}, {16, 0}, {17, 1}};
    for (const Row& r : rows) {
        hints->setMouseDoubleClickInterval(r.ms);
        EXPECT_EQ(OSDoubleClickTime(), r.ticks) << r.ms << " ms";
    }
    // The hints are shared by the whole process, so later tests would see the changed interval.
    hints->setMouseDoubleClickInterval(saved);
}

// Each axis is judged alone: (d, d) is close although its straight distance exceeds d.
TEST(DoubleClick, PointsAreCloseWithinTheDistanceInclusive)
{
    const int d = haveGuiApplication() ? QGuiApplication::styleHints()->mouseDoubleClickDistance() : 5;
    ASSERT_GT(d, 0);
    struct Row { const char* why; QPoint a; QPoint b; bool close; };
    const Row rows[] = {
        {"same point", {10, 10}, {10, 10}, true},
        {"at the distance on both axes", {0, 0}, {d, d}, true},
        {"negative offsets", {0, 0}, {-d, -d}, true},
        {"one more across", {0, 0}, {d + 1, 0}, false},
        {"one more down", {0, 0}, {0, -(d + 1)}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(OSDoubleClickPointsAreCloseEnough(r.a, r.b), r.close);
    }
}
