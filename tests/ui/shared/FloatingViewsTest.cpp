// The registry of the views that float over a window: registration, closing,
// look-up by kind, the sweep, and the busy overlay.
#include "support/TestSupport.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/ReportView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Closed views are deleted later, by an event that a test without a running event loop would not
// deliver. This delivers those events for all objects, so that the QPointers can be checked.
void deleteClosedFloatingViews()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(FloatingViews, RegistersClosesFindsAndSweeps)
{
    // Parent of the views in every row, declared before the registry and so destroyed after it.
    QWidget content;
    content.resize(800, 600);
    FloatingViews registry;
    int changes = 0;
    registry.beforeChange = [&changes] { ++changes; };
    using Views = QList<QPointer<QWidget>>;
    // act changes the registry and check looks at the result. The views are held by QPointer, so a
    // deleted one reads as null and does not dangle.
    struct Row {
        const char* why;
        std::function<void(FloatingViews&, Views&)> act; // views[0..] made in the content area
        std::function<void(FloatingViews&, const Views&)> check;
    };
    const auto progress = [&content](Views& v) {
        v.append(new ZNTProgressOpView(0, QString(), &content));
        return v.last().data();
    };
    const Row rows[] = {
        {"registered twice, one entry",
         [&](FloatingViews& w, Views& v) {
             QWidget* view = progress(v);
             w.handle(view, false);
             w.handle(view, false);
         },
         [](FloatingViews& w, const Views&) { EXPECT_EQ(w.testOnlyEntries(), 1); }},
        {"closing one keeps the others in order",
         [&](FloatingViews& w, Views& v) {
             for (int i = 0; i < 3; ++i)
                 w.handle(progress(v), false);
             // With views 0, 1 and 2 registered, closing 2 leaves 0 and 1, and the look-up must
             // give 1, the later of the two.
             w.handle(v.at(2), true);
         },
         [](FloatingViews& w, const Views& v) {
             deleteClosedFloatingViews();
             EXPECT_FALSE(v.at(2));
             EXPECT_EQ(w.testOnlyEntries(), 2);
             EXPECT_EQ(w.active(FloatingViews::progressView), v.at(1).data()) << "the newest left";
         }},
        {"closing an unregistered view registers it",
         [&](FloatingViews& w, Views& v) { w.handle(progress(v), true); },
         [](FloatingViews& w, const Views& v) {
             // The closing flag works only on a view already registered. Here the call just adds
             // the view, so it outlives the deferred deletes and is still open.
             deleteClosedFloatingViews();
             ASSERT_TRUE(v.at(0));
             EXPECT_FALSE(static_cast<ZNTProgressOpView*>(v.at(0).data())->isClosed());
             EXPECT_EQ(w.testOnlyEntries(), 1);
         }},
        {"a view deleted elsewhere is found no more and its entry goes",
         [&](FloatingViews& w, Views& v) {
             w.handle(progress(v), false);
             // Deleted behind the registry's back, without handle.
             delete v.at(0).data();
         },
         [](FloatingViews& w, const Views&) {
             // The look-up comes before the count because looking up is also what drops dead
             // entries.
             EXPECT_EQ(w.active(FloatingViews::progressView), nullptr);
             EXPECT_EQ(w.testOnlyEntries(), 0);
         }},
        {"kinds 0 and 8 match nothing but sweep the dead",
         [&](FloatingViews& w, Views& v) {
             w.handle(progress(v), false);
             w.handle(progress(v), false);
             delete v.at(0).data();
         },
         [](FloatingViews& w, const Views&) {
             EXPECT_EQ(w.active(0), nullptr);
             EXPECT_EQ(w.active(8), nullptr);
             // Two were registered and one deleted, so the live one must survive the sweep.
             EXPECT_EQ(w.testOnlyEntries(), 1);
         }},
        {"a report placed on the window is kind 3, one hosted in a container kind 7",
         [&](FloatingViews& w, Views& v) {
             v.append(new ReportView(&content));
             // The parent decides the kind: the report directly on the content is placed, the one
             // inside this container is hosted. The container itself is never registered, but
             // takes index 1 in the views.
             auto* host = new ZNTContainerControl(&content);
             v.append(host);
             v.append(new ReportView(host));
             w.handle(v.at(0), false);
             w.handle(v.at(2), false);
         },
         [](FloatingViews& w, const Views& v) {
             EXPECT_EQ(w.active(FloatingViews::reportViewPlaced), v.at(0).data());
             EXPECT_EQ(w.active(FloatingViews::reportViewHosted), v.at(2).data());
             EXPECT_EQ(w.active(FloatingViews::popupView), nullptr);
         }},
        {"the sweep closes every view, newest first, and empties the registry",
         [&](FloatingViews& w, Views& v) {
             for (int i = 0; i < 3; ++i)
                 w.handle(progress(v), false);
             // Leaves a dead entry between two live ones for the sweep to get past.
             delete v.at(1).data();
             w.cleanup();
         },
         [](FloatingViews& w, const Views& v) {
             // The registry is empty at once, while the widgets go only with the deferred deletes
             // that follow.
             EXPECT_EQ(w.testOnlyEntries(), 0);
             deleteClosedFloatingViews();
             for (const QPointer<QWidget>& view : v)
                 EXPECT_FALSE(view);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // All rows share one registry, so what the last row left is closed and deleted first. The
        // counter is zeroed after that, so that changes made by this clean-up do not count for the
        // row.
        registry.cleanup();
        deleteClosedFloatingViews();
        Views views;
        changes = 0;
        r.act(registry, views);
        r.check(registry, views);
        EXPECT_GT(changes, 0) << "every change is announced first";
    }
}

TEST(FloatingViews, TheBusyOverlayIsNarrowedByAThirdAndCentred)
{
    struct Row {
        int width;
        int narrowed;
    };
    // The result is two thirds rounded down. 301 gives 200, where taking off a whole-number third
    // (100) would give 201.
    const Row rows[] = {{300, 200}, {301, 200}, {302, 201}, {560, 373}, {0, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(FloatingViews::narrowedByAThird(r.width), r.narrowed) << r.width;

    QWidget window;
    window.resize(1000, 700);
    FloatingViews registry;
    const QPointer<ZNTProgressOpView> overlay = registry.showBusyOverlay(&window, QStringLiteral("Working"));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(registry.active(FloatingViews::progressView), overlay.data());
    // 560 narrowed by a third is 373.
    EXPECT_EQ(overlay->width(), FloatingViews::narrowedByAThird(560));
    EXPECT_TRUE(overlay->wheelEnabled());
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.75);
    // Mapped into the window's coordinates, so the check holds whatever the overlay's direct
    // parent is.
    const QRect placed(overlay->mapTo(&window, QPoint(0, 0)), overlay->size());
    // One pixel of slack for whole-number halving: 373 wide in 1000 starts at 313 and has its
    // centre at 499, against 500 for the window.
    EXPECT_LE(qAbs(placed.center().x() - window.width() / 2), 1);
    EXPECT_LE(qAbs(placed.center().y() - window.height() / 2), 1);
    // showBusyOverlay has registered the overlay already, so this call closes it.
    registry.handle(overlay, true);
    deleteClosedFloatingViews();
    EXPECT_FALSE(overlay);
}
