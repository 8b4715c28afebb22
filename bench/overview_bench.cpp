// overview_bench [books] [library folder]: over a library of generated books
// (LibraryGenerator), offscreen:
//   overview   the library overview opened (icon, default report) and its
//              report built and shown: the longest gap of a 5 ms timer on the
//              interface thread from the opening until the report is on
//              show, and the time until then. Goals: no gap over 50 ms, the
//              report within 1 s.
//   manager    the duplicates manager set up with 1,000 pairs, each new book
//              with a cover of its own and two stored matches, scrolled row
//              by row from top to bottom and back while covers load: the
//              longest gap and the slowest step. Goal: no gap over 50 ms.
// A library made once in the folder is reused.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"

#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryBookLists.h"
#include "library/LibraryStatistics.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/library/DuplicateBooksManagerView.h"
#include "ui/library/LibraryReportView.h"
#include "ui/shared/BookCoreHTMLViewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

void benchOverview(const AppDatabaseRef& library)
{
    LoopGapMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    LibraryReportView view;
    view.resize(510, 550);
    view.show();
    view.setSource(library);
    const qint64 opened = clock.elapsed();
    bool shown = false;
    QObject::connect(view.DBReportViewer(), &BookCoreHTMLViewer::reportShown, [&] { shown = true; });
    const bool ok = runEventsUntil([&] { return shown; }, 60000);
    const qint64 reportMs = clock.elapsed();
    const qint64 gap = meter.stop();
    std::printf("overview: opened in %lld ms, report shown after %lld ms, longest wait %lld ms\n", opened, reportMs, gap);
    printGoal("overview: no event-loop stall over 50 ms", ok && gap <= 50, QStringLiteral("%1 ms").arg(gap));
    printGoal("overview: report within 1 s", ok && reportMs <= 1000, QStringLiteral("%1 ms").arg(reportMs));
}

void benchManager(const AppDatabaseRef& library)
{
    const QList<AppBookRef> stored = LibraryBookLists(*library).listOfBooks(BookDetail::Basic, 0, 2000);
    const LibraryGenerator generator;
    QList<Pair> pairs;
    for (int i = 0; i < 1000 && 2 * i + 1 < stored.size(); ++i) {
        AppBookRef book = generator.book(200000 + i);
        book->book()->setCover(generatedCover(i));
        pairs.append(Pair(objectVariant(book), QVariantList{objectVariant(stored[2 * i]), objectVariant(stored[2 * i + 1])}));
    }
    DuplicateBooksManagerView view;
    view.resize(958, 556);
    view.show();
    LoopGapMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    view.setup(pairs, library, false);
    const qint64 setupMs = clock.elapsed();
    ZNTCoreList* list = view.ListDuplicates();
    QScrollBar* bar = list->verticalScrollBar();
    qint64 slowest = 0;
    QList<qint64> steps;
    const auto step = [&](int value) {
        QElapsedTimer one;
        one.start();
        bar->setValue(value);
        list->setSelected(value, true);              // the right list follows
        QApplication::processEvents();
        list->viewport()->repaint();
        view.ListBooksStored()->viewport()->repaint();
        slowest = std::max(slowest, one.elapsed());
        steps.append(one.nsecsElapsed() / 1000);
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    };
    for (int v = 0; v <= bar->maximum(); ++v)
        step(v);
    for (int v = bar->maximum(); v >= 0; --v)
        step(v);
    runEventsUntil([&] { return view.picturesPending() == 0; }, 30000);
    const qint64 gap = meter.stop();
    std::sort(steps.begin(), steps.end());
    const double median = steps.isEmpty() ? 0 : steps.at(steps.size() / 2) / 1000.0;
    std::printf("manager: %lld pairs set up in %lld ms, %d scroll steps (median %.1f ms, slowest %lld ms), "
                "longest wait %lld ms\n",
                qint64(pairs.size()), setupMs, int(steps.size()), median, slowest, gap);
    printGoal("manager: 1,000 pairs with covers scroll with no stall over 50 ms", gap <= 50,
              QStringLiteral("%1 ms").arg(gap));
}

// What each part of the report costs (printed once, to see where the time goes).
void reportParts(AppDatabase& db)
{
    struct Part { const char* what; std::function<void()> run; };
    const Part parts[] = {
        {"countBooks", [&] { db.countBooks(); }},
        {"countCollections", [&] { LibraryStatistics(db.connection()).countCollections(); }},
        {"countAuthors", [&] { LibraryStatistics(db.connection()).countAuthors(); }},
        {"countPublishers", [&] { LibraryStatistics(db.connection()).countPublishers(); }},
        {"countCategories", [&] { LibraryStatistics(db.connection()).countCategories(); }},
        {"countEBooks", [&] { LibraryStatistics(db.connection()).countEBooks(); }},
        {"countPDFs", [&] { LibraryStatistics(db.connection()).countPDFs(); }},
        {"countComics", [&] { LibraryStatistics(db.connection()).countComics(); }},
        {"countBooksForStatus x5", [&] { for (qint64 f : {4, 1, 2, 16, 8}) LibraryStatistics(db.connection()).countBooksForStatus(f); }},
        {"bytesSizeOfDataType", [&] { LibraryStatistics(db.connection()).bytesSizeOfDataType(QStringLiteral("relativeFilePathType")); }},
        {"bytesSizeOutsideLibrary", [&] { LibraryStatistics(db.connection()).bytesSizeOutsideLibrary(); }},
    };
    {
        QElapsedTimer clock;
        clock.start();
        AppDatabase other;
        other.connect(AppDatabase::libraryConnector(db.rootFolder()));
        std::printf("  %-26s %6lld ms\n", "connect", clock.elapsed());
    }
    for (const Part& part : parts) {
        QElapsedTimer clock;
        clock.start();
        part.run();
        std::printf("  %-26s %6lld ms\n", part.what, clock.elapsed());
    }
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const AppDatabaseRef library = openGeneratedLibrary("overview_bench", folder, total, LibraryGenerator(), 2000);
    if (!library)
        return 1;
    if (qEnvironmentVariableIsSet("OVERVIEW_BENCH_PARTS"))
        reportParts(*library);
    {
        // The first text view and fonts of the process are made at start-up
        // in the application; made here once so that they do not count.
        LibraryReportView warm;
        warm.show();
        QApplication::processEvents();
    }
    benchOverview(library);
    benchManager(library);
    return 0;
}
