// The remote metadata search through the search timer: each of the eleven
// services on a stand-in of its own (TLS), each adapter making two
// requests that its stand-in answers after 300 ms. A book metadata search
// of a comic with an ISBN asks ten of them (Springer only serves academic
// works), so one service after another would take 10 x 2 x 300 ms = 6 s;
// at once, about 2 x 300 ms. Meanwhile a 5 ms timer on the event loop
// notes its longest gap. Then, with the stand-ins holding every request,
// abort half a second into a search and time until Completed(0).
//   remote_search_bench [ROUNDS]
// Prints each round, the spread, and one line per goal: the search under
// 1.5 s; the longest gap at most 50 ms; abort to Completed under 100 ms.
#include "BenchSupport.h"

#include "model/book/AppModelEnvironment.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "websearch/RemoteSearchStandIn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>

using namespace RemoteSearchTest;

namespace {

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return {};
    return {values.first(), values.at(values.size() / 2), values.last()};
}

std::unique_ptr<AppRemoteMDSearchTimer> newTimer()
{
    auto search = std::make_unique<AppRemoteMDSearch>();
    search->setAdapters(standInAdapters(*search, 2));
    return std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
}

AppBookRef comic()
{
    BookSpec spec;
    spec.type = QStringLiteral("comic");
    spec.identifiers = {id("ISBN", "9780306406157")};
    return bookOf(spec);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = std::max(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    StandInServices services;
    if (!services.isReady()) {
        std::fprintf(stderr, "no stand-in: %s\n", services.skipReason());
        return 1;
    }
    constexpr qint64 kBookMetadata = 2;
    // The application has read its lists (book-type labels, academic types)
    // at start-up, long before a search.
    AppModelEnvironment::shared()->localizedLists();
    AppModelEnvironment::shared()->lists();

    QList<double> totals;
    QList<double> gaps;
    QList<double> ownGaps;
    QList<double> aborts;
    for (int round = 1; round <= rounds; ++round) {
        // One search, answered after 300 ms.
        services.answerAfter([](int) { return 300; });
        const auto timer = newTimer();
        QEventLoop loop;
        qint64 found = -1;
        timer->completedHandler = [&](qint64 count) {
            found = count;
            loop.quit();
        };
        LoopGapMeter meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        timer->search(kBookMetadata, comic(), true);
        loop.exec();
        const double total = clock.nsecsElapsed() / 1e6;
        const double gap = double(meter.stop());
        const double ownGap = meter.longestOwn();
        const double gapAt = double(meter.longestEndedAt());

        // Abort half a second into a search whose requests all hang.
        services.answerAfter([](int) { return 30000; });
        double abortMs = -1;
        QElapsedTimer abortClock;
        timer->completedHandler = [&](qint64) { abortMs = abortClock.nsecsElapsed() / 1e6; };
        timer->search(kBookMetadata, comic(), true);
        QTimer::singleShot(500, &loop, [&] {
            abortClock.start();
            timer->abort();
            loop.quit();
        });
        loop.exec();

        std::printf("round %d: search %.0f ms (%lld found), longest loop gap %.0f ms (ended at %.0f ms; %.0f ms less the "
                    "wait for a processor), abort to Completed %.1f ms\n",
                    round, total, static_cast<long long>(found), gap, gapAt, ownGap, abortMs);
        totals.append(total);
        gaps.append(gap);
        ownGaps.append(ownGap);
        aborts.append(abortMs);
    }
    const Spread t = spreadOf(totals), g = spreadOf(gaps), o = spreadOf(ownGaps), a = spreadOf(aborts);
    std::printf("load average: %s", loadAverageLine().constData());
    std::printf("search: min %.0f median %.0f max %.0f ms (one after another: 6000 ms)\n", t.min, t.median, t.max);
    std::printf("longest loop gap: min %.0f median %.0f max %.0f ms\n", g.min, g.median, g.max);
    std::printf("longest loop gap less the wait for a processor: min %.0f median %.0f max %.0f ms\n", o.min, o.median, o.max);
    std::printf("abort to Completed: min %.1f median %.1f max %.1f ms\n", a.min, a.median, a.max);
    std::printf("goal search under 1500 ms: %s\n", t.max < 1500 ? "met" : "missed");
    std::printf("goal longest gap at most 50 ms: %s (%s less the wait for a processor)\n", g.max <= 50 ? "met" : "missed",
                o.max <= 50 ? "met" : "missed");
    std::printf("goal abort to Completed under 100 ms: %s\n", a.max < 100 ? "met" : "missed");
    return 0;
}
