// The web metadata results panel, embedded over a window offscreen, listing
// 500 found books (titles, two authors, a price on every third, icons of
// five services): the first frame, from displayDataFound until the whole
// panel is drawn (the rows listed, the first row's report built, the list
// and report painted), and the scrolling frames, the list moved one row at
// a time and the panel drawn again. Several runs, each on a new panel;
// prints each run's first frame and the median, 95th percentile and worst
// of its scrolling frames, then the spread over the runs.
// Goals, printed last: the first frame within 50 ms (the runs' median),
// every scrolling frame under 16 ms (the worst of all runs).
// Usage: results_view_bench [runs] [books]: 7 and 500 by default.
#include "BenchSupport.h"
#include "support/QuietShell.h"

#include "ebook/record/ZNTEBook.h"
#include "ui/web/WebResultsList.h"
#include "ui/web/WebServiceMetadataView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

namespace {

QList<ZNTEBookLib::ZNTEBookRef> foundBooks(int count)
{
    static const char* const sources[] = {"GOOGLE_BOOKS", "OPENLIBRARY", "AMAZON_BOOKS", "GOODREADS", "WORLDCAT_META"};
    QList<ZNTEBookLib::ZNTEBookRef> books;
    for (int i = 0; i < count; ++i) {
        auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
        book->setTitle(QStringLiteral("The Found Book Number %1 of a Long Search").arg(i + 1));
        book->setAuthors({QStringLiteral("Author %1").arg(i % 37), QStringLiteral("Second Writer %1").arg(i % 11)});
        book->setPublisher(QStringLiteral("Publisher %1").arg(i % 13));
        book->setSynopsis(QStringLiteral("A synopsis of some length, as services send them. ").repeated(6));
        book->setMetadataSourceType(QString::fromLatin1(sources[i % 5]));
        if (i % 3 == 0)
            book->setValueForKey(QStringLiteral("price"), QStringLiteral("%1.99 USD").arg(i % 20));
        books.append(book);
    }
    return books;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5)));
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray loadText = loadAverageLine();
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 7;
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 500;
    QuietShell shell;

    std::printf("results_view_bench: %d books, %d runs; load %s", count, runs, loadText.constData());
    QList<double> firsts;
    QList<double> medians;
    QList<double> worsts;
    for (int run = 0; run < runs; ++run) {
        const QList<ZNTEBookLib::ZNTEBookRef> books = foundBooks(count);
        QWidget host;
        host.resize(900, 700);
        auto* panel = new WebServiceMetadataView(true, &host);
        panel->move(120, 80);
        host.show();
        QCoreApplication::processEvents();
        QImage frame(host.size(), QImage::Format_ARGB32_Premultiplied);

        QElapsedTimer clock;
        clock.start();
        panel->displayDataFound(books, false);
        host.render(&frame);
        const double first = clock.nsecsElapsed() / 1e6;

        // Scrolling: one row further at each frame, down through the list.
        QScrollBar* bar = panel->ListResults()->verticalScrollBar();
        QList<double> frames;
        for (int step = 0; step < 200 && bar->value() < bar->maximum(); ++step) {
            clock.restart();
            bar->setValue(bar->value() + bar->singleStep());
            host.render(&frame);
            frames.append(clock.nsecsElapsed() / 1e6);
        }
        const double median = percentile(frames, 0.5);
        const double p95 = percentile(frames, 0.95);
        const double worst = frames.isEmpty() ? 0 : *std::max_element(frames.begin(), frames.end());
        std::printf("  run %d: first frame %.1f ms; %lld scrolling frames: median %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                    run + 1, first, qint64(frames.size()), median, p95, worst);
        firsts.append(first);
        medians.append(median);
        worsts.append(worst);
    }
    std::printf("first frame: median %.1f ms (%.1f to %.1f); scrolling: median %.2f ms (%.2f to %.2f), worst %.2f ms\n",
                percentile(firsts, 0.5), percentile(firsts, 0), percentile(firsts, 1), percentile(medians, 0.5),
                percentile(medians, 0), percentile(medians, 1), percentile(worsts, 1));
    const double firstMedian = percentile(firsts, 0.5);
    const double worstFrame = percentile(worsts, 1);
    printGoal("first frame < 50 ms (median of the runs)", measuredTime(firstMedian) ? std::optional(firstMedian < 50) : std::nullopt,
              QStringLiteral("%1 ms").arg(firstMedian, 0, 'f', 1));
    printGoal("every scrolling frame < 16 ms (worst of the runs)",
              measuredTime(worstFrame) ? std::optional(worstFrame < 16) : std::nullopt,
              QStringLiteral("worst %1 ms, the runs' medians %2 ms at most")
                  .arg(worstFrame, 0, 'f', 2)
                  .arg(percentile(medians, 1), 0, 'f', 2));
    return 0;
}
