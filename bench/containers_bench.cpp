// The containers at work, offscreen unless QT_QPA_PLATFORM says otherwise:
//  - a list of 1,000 row views (each a text field and a label) paged from
//    the first page to the last and back, each page laid out and repainted
//    on its window (the way out embeds every row the first time it shows):
//    mean time per page; then the same rendered at device pixel ratio 2,
//    and the layout pass alone;
//  - a drawn popover with an editor inside made, shown beside a combo box,
//    painted with its window, closed and deleted, 1,000 times: mean time per
//    show.
// Goals on this machine class: under 4 ms a page, under 16 ms a show (one
// frame).
// Usage: containers_bench [rows] [shows]: 1000 and 1000 by default.
#include "BenchSupport.h"
#include "ui/controls/ZNTListOfViews.h"
#include "ui/controls/ZNTPopupView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <cstdio>

namespace {

ZNTContainerControl* makeRow(int index)
{
    auto* row = new ZNTContainerControl;
    auto* label = new QLabel(QStringLiteral("Condition %1").arg(index), row);
    label->setGeometry(4, 6, 120, 20);
    auto* field = new QLineEdit(QStringLiteral("value %1").arg(index), row);
    field->setGeometry(130, 4, 300, 24);
    return row;
}

struct PageTimes {
    double shown = 0;    // laid out and repainted on the window, at the screen's ratio
    double ratio2 = 0;   // laid out and rendered at ratio 2, rows already embedded
    double layout = 0;   // the layout pass alone
};

PageTimes meanPageMs(int rows)
{
    QWidget window;
    window.resize(800, 480);
    auto* list = new ZNTListOfViews(&window);
    list->setGeometry(20, 20, 744, 432);
    window.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < rows; ++i)
        list->addRow(makeRow(i));
    list->layoutNow();
    QScrollBar* bar = list->ScrollVertical();
    const int pages = bar->maximum() + 1;
    PageTimes times;

    // First to last and back: the way out embeds each row the first time it shows.
    int turned = 0;
    QElapsedTimer clock;
    clock.start();
    for (int pass = 0; pass < 2; ++pass) {
        for (int p = 0; p < pages; ++p) {
            bar->setValue(pass == 0 ? p : pages - 1 - p);
            list->repaint();
            ++turned;
        }
    }
    times.shown = clock.nsecsElapsed() / 1e6 / turned;

    QImage target(list->size() * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    clock.restart();
    for (int p = 0; p < pages; ++p) {
        bar->setValue(p);
        target.fill(Qt::transparent);
        list->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    times.ratio2 = clock.nsecsElapsed() / 1e6 / pages;

    clock.restart();
    for (int p = pages - 1; p >= 0; --p)
        bar->setValue(p);
    times.layout = clock.nsecsElapsed() / 1e6 / pages;
    std::printf("list of %d rows, %d pages: %.3f ms a page shown (out and back), %.3f ms rendered at ratio 2, "
                "%.3f ms the layout pass alone\n",
                rows, pages, times.shown, times.ratio2, times.layout);
    return times;
}

double meanShowMs(int shows)
{
    QWidget window;
    window.resize(800, 600);
    auto* combo = new QComboBox(&window);
    combo->setGeometry(100, 300, 200, 26);
    window.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < shows; ++i) {
        auto* popup = new ZNTPopupView(QSize(460, 205));
        auto* editor = new ZNTContainerControl;
        new QLineEdit(editor);
        new QLineEdit(editor);
        popup->setAttachedView(editor);
        popup->showRelativeToRect(std::nullopt, combo, ZNTGUIUtilities::rectEdge::top);
        QCoreApplication::processEvents(); // painted with its window
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double ms = clock.nsecsElapsed() / 1e6 / shows;
    std::printf("drawn popover: %d shows, %.3f ms a show\n", shows, ms);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    useOffscreenUnlessGiven();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int shows = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const PageTimes page = meanPageMs(rows);
    const double show = meanShowMs(shows);
    printGoal("list of views: a page shown under 4 ms", page.shown < 4,
              QStringLiteral("%1 ms; at ratio 2 %2 ms").arg(page.shown, 0, 'f', 3).arg(page.ratio2, 0, 'f', 3));
    printGoal("drawn popover: a show under 16 ms", show < 16, QStringLiteral("%1 ms").arg(show, 0, 'f', 3));
    return 0;
}
