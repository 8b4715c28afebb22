// report_bench [books] [library folder] [displays]: the book report of the
// report view over a library of generated books (LibraryGenerator), every
// book with a stored cover, a third in a series, every third with reviews;
// offscreen.
//   selection  displays (1,000) successive displays of books spread over the
//              library, as a list selection makes them: each display call,
//              then the report on show, then the next. Goals: each report
//              shown within 100 ms of its display call; no gap of a 5 ms
//              timer on the interface thread over 50 ms; resident memory
//              flat (within 20 MB from the first hundred displays to the end).
//   held       the selection held down: a display every 16 ms for three
//              tenths as many books, then the last report: shown within
//              100 ms of the last display, and no gap over 50 ms.
// A library made once in the folder is reused.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"

#include "core/Variant.h"
#include "database/records/DBReviews.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/ReportView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Every third book has one or two reviews.
void addReviews(int n, const AppBookRef& book)
{
    if (n % 3 != 0)
        return;
    book->addReview(std::make_shared<DBReviews>(QStringLiteral("A review of book %1: worth reading.").arg(n)));
    if (n % 6 == 0)
        book->addReview(std::make_shared<DBReviews>(QStringLiteral("Another view of book %1.").arg(n)));
}

// The full books a selection hands to the view, read beforehand (as the
// window's readers do), spread over the whole library.
QList<AppBookRef> selectedBooks(AppDatabase& library, int count, int total)
{
    QList<qint64> ids;
    for (int i = 0; i < count; ++i)
        ids.append(1 + qint64(i) * total / count);
    return library.bookByIDs(ids);
}

struct Figures {
    QList<qint64> latenciesMs;
    qint64 longestGapMs = 0;
};

double percentile(QList<qint64> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * values.size()))));
}

void benchSelection(ReportView& view, const QList<AppBookRef>& books)
{
    BookCoreHTMLViewer* viewer = view.ReportViewer();
    bool shown = false;
    const QMetaObject::Connection watch = QObject::connect(viewer, &BookCoreHTMLViewer::reportShown, [&] { shown = true; });
    LoopGapMeter meter;
    QList<qint64> latencies;
    QList<double> memory;                            // after each hundred displays
    bool allShown = true;
    qint64 gap = 0;
    meter.start();
    for (int i = 0; i < books.size(); ++i) {
        shown = false;
        QElapsedTimer clock;
        clock.start();
        view.display(objectVariant(books[i]), false, true);
        allShown = runEventsUntil([&] { return shown; }, 10000) && allShown;
        latencies.append(clock.elapsed());
        if ((i + 1) % 100 == 0) {
            gap = std::max(gap, meter.stop());
            memory.append(residentMB());
            meter.start();                           // the memory reading is the bench's own pause
        }
    }
    gap = std::max(gap, meter.stop());
    QObject::disconnect(watch);

    const double growth = memory.isEmpty() ? 0 : *std::max_element(memory.begin(), memory.end()) - memory.first();
    QStringList samples;
    for (double mb : memory)
        samples << QString::number(mb, 'f', 0);
    std::printf("selection: %lld displays; report shown after median %.0f ms, 95th %.0f ms, longest %.0f ms; "
                "longest wait %lld ms\n",
                qint64(latencies.size()), percentile(latencies, 0.5), percentile(latencies, 0.95),
                percentile(latencies, 1.0), gap);
    std::printf("selection: resident MB every 100 displays: %s\n", qPrintable(samples.join(QLatin1Char(' '))));
    const double longest = percentile(latencies, 1.0);
    printGoal("selection: each report shown within 100 ms of its display", allShown && longest < 100,
              QStringLiteral("longest %1 ms").arg(longest));
    printGoal("selection: no event-loop stall over 50 ms", gap < 50, QStringLiteral("%1 ms").arg(gap));
    // Fewer than two readings measure no growth.
    printGoal("selection: resident memory flat (within 20 MB)", memory.size() >= 2 ? std::optional(growth <= 20) : std::nullopt,
              QStringLiteral("%1 MB").arg(growth, 0, 'f', 1));
}

void benchHeld(ReportView& view, const QList<AppBookRef>& books)
{
    BookCoreHTMLViewer* viewer = view.ReportViewer();
    bool shown = false;
    const QMetaObject::Connection watch = QObject::connect(viewer, &BookCoreHTMLViewer::reportShown, [&] { shown = true; });
    LoopGapMeter meter;
    meter.start();
    QElapsedTimer clock;
    for (const AppBookRef& book : books) {
        shown = false;
        clock.start();
        view.display(objectVariant(book), false, true);
        runEventsUntil([] { return false; }, 16);
    }
    const bool ok = runEventsUntil([&] { return shown; }, 10000);
    const qint64 last = clock.elapsed();
    const qint64 gap = meter.stop();
    QObject::disconnect(watch);
    const bool right = viewer->documentTitle() == books.last()->book()->title();
    std::printf("held: %lld displays 16 ms apart; the last report shown %lld ms after its display; longest wait %lld ms\n",
                qint64(books.size()), last, gap);
    printGoal("held: the last report shown within 100 ms of its display", ok && right && last < 100,
              QStringLiteral("%1 ms").arg(last));
    printGoal("held: no event-loop stall over 50 ms", gap < 50, QStringLiteral("%1 ms").arg(gap));
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const auto [total, folder] = startGeneratedLibraryRun(argc, argv, temporary.path());
    const AppDatabaseRef library =
        openGeneratedLibrary("report_bench", folder, total, LibraryGenerator(), total, addReviews);
    if (!library)
        return 1;
    const int displays = argc > 3 ? std::max(10, std::atoi(argv[3])) : 1000;
    const QList<AppBookRef> books = selectedBooks(*library, displays, total);
    const QList<AppBookRef> held = selectedBooks(*library, displays * 3 / 10, total / 2);
    if (books.isEmpty() || held.isEmpty())
        return 1;

    // The drawer of the library window: a report view beside the list.
    ReportView view;
    view.resize(320, 640);
    view.show();
    // The first page and fonts of the process are made at start-up in the
    // application; made here once so that they do not count.
    view.display(objectVariant(books.first()), false, true);
    runEventsUntil([&] { return !view.ReportViewer()->reportPending(); }, 10000);

    benchSelection(view, books);
    benchHeld(view, held);
    return 0;
}
