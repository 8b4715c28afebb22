// The drawn controls painted at device pixel ratio 2, each 1,000 times into
// an image of its own size (QWidget::render, children included), after one
// paint that prepares what a control keeps (derived pictures, magnifiers,
// backdrops). Prints the mean time of one paint per control.
// Aim: under 1 ms each, so that a window full of them keeps 16 ms frames.
// Usage: controls_bench [paints]: 1000 by default. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTImageWell.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <cstdio>
#include <functional>

namespace {

// Draws an antialiased disc on a transparent square, inset 2 pixels on each side: side 64 gives a
// circle 60 across. The sides must exceed 4 for anything to show.
QImage icon(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the area around the disc has to be cleared
    // first.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 90, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, side - 4, side - 4));
    return picture;
}

// Returns the mean wall-clock milliseconds of one paint of the widget and its children. The size
// is read once, so the widget needs its final geometry before the call, and paints must be at
// least 1 for the mean to exist.
double meanPaintMs(QWidget* widget, int paints)
{
    // Twice the logical size together with ratio 2 lets the widget paint in its own coordinates: a
    // 160 x 240 control fills 320 x 480 pixels.
    QImage target(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    widget->render(&target); // the first paint prepares the control's pictures
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < paints; ++i) {
        // Without clearing, translucent parts would build up from one paint to the next. The
        // clearing is inside the clock, so its cost counts in the mean.
        target.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background that the default flags of the
        // warm-up call include.
        widget->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Nanoseconds to milliseconds, then per paint: 250,000,000 ns over 1,000 paints gives 0.25 ms.
    return clock.nsecsElapsed() / 1e6 / paints;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin while it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", FV_BENCH_RESOURCES);
    QApplication app(argc, argv);
    // Text that is not a number becomes 0 here, not the default.
    const int paints = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;

    // Parent of the controls below, which it deletes when main ends.
    QWidget window;
    window.resize(800, 600);
    QMenu menu;
    menu.addAction(QStringLiteral("Options"));

    auto* view = new ZNTButtonIconView(&window);
    view->setGeometry(0, 0, 40, 32);
    view->setIcons(icon(64));
    view->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    view->setMenu(&menu);

    auto* button = new ZNTButtonIcon(&window);
    button->setGeometry(0, 40, 24, 24);
    button->initWithIcons(icon(24));
    button->setAttachedMenu(&menu);

    auto* top = new TopHeaderView(&window);
    top->setGeometry(0, 80, 800, 56);
    auto* bottom = new BottomHeaderView(&window);
    bottom->setGeometry(0, 140, 800, 28);

    auto* date = new SQLDateInputField(&window);
    date->setGeometry(0, 180, 120, 22);
    date->setText(QStringLiteral("2017-05-12"));

    auto* search = new ZNTSearchField(&window);
    search->setGeometry(0, 210, 322, 22);
    search->setText(QStringLiteral("dune"));

    auto* combo = new ZNTComboTextField(&window);
    combo->setGeometry(0, 240, 96, 24);
    combo->setValue(3.5);

    auto* bar = new ZNTProgressOpView(10, QStringLiteral("Importing the chosen books"), &window);
    bar->setGeometry(0, 270, 560, 92);
    bar->updateProgress(4);

    auto* wheel = new ZNTProgressOpView(0, QStringLiteral("Loading the library"), &window);
    wheel->setGeometry(0, 370, 373, 92);
    wheel->setBackColor(QColor(0xDD, 0xDD, 0xEE));
    wheel->setAlpha(0.75);
    wheel->setWheelEnabled(true);

    auto* well = new ZNTImageWell(&window);
    well->setGeometry(600, 0, 160, 240);
    window.show();
    // The 600 pixel square exceeds the well even at ratio 2 (320 x 480).
    well->setImage(icon(600));

    const std::pair<const char*, QWidget*> controls[] = {
        {"icon button view (menu style)", view}, {"icon button (with menu)", button},
        {"top header bar 800 x 56", top},        {"bottom header bar 800 x 28", bottom},
        {"date field", date},                    {"search field", search},
        {"numeric field", combo},                {"progress view, bar", bar},
        {"progress view, wheel", wheel},         {"image well 160 x 240", well},
    };
    std::printf("%d paints each at device pixel ratio 2 (aim: under 1 ms)\n", paints);
    // render() paints synchronously, so main needs no event loop between measurements.
    for (const auto& [name, widget] : controls)
        std::printf("  %-32s %8.3f ms\n", name, meanPaintMs(widget, paints));
    return 0;
}
