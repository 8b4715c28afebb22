// The remote metadata search through the search timer: each of the eleven
// services on a stand-in of its own (TLS), each adapter making two
// requests that its stand-in answers after 300 ms. A book metadata search
// of a comic with an ISBN asks ten of them (Springer only serves academic
// works), so one service after another would take 10 x 2 x 300 ms = 6 s;
// at once, about 2 x 300 ms. Meanwhile a 5 ms timer on the event loop
// notes its longest gap. Then, with the stand-ins holding every request,
// abort half a second into a search and time until Completed(0).
//   remote_search_bench [ROUNDS]
// Then the results views over a search that found 200 books: the modal
// window, from the call until its first frame is drawn; and a panel of them
// embedded in an 800 x 600 window, with the 5 ms timer noting the loop's
// longest gap from the call until the panel has been drawn.
// Prints each round, the spread, and one line per goal: the search under
// 1.5 s; the longest gap at most 50 ms; abort to Completed under 100 ms;
// the modal first frame within 100 ms; the embedding gap at most 50 ms.
#include "BenchSupport.h"

#include "model/book/AppModelEnvironment.h"
#include "core/JsonItem.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/web/WebServiceResultsViews.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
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

// A timer whose finished search found `books` Google Books volumes (a
// recording adapter, no service asked).
std::unique_ptr<AppRemoteMDSearchTimer> timerThatFound(int books, std::unique_ptr<Recorder>& recorder)
{
    auto search = std::make_unique<AppRemoteMDSearch>();
    recorder = std::make_unique<Recorder>([books](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        if (adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
            return;
        for (int b = 0; b < books; ++b)
            work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(
                QStringLiteral(R"({"kind":"books#volume","id":"v%1","volumeInfo":{"title":"The Found Book Number %1",)"
                               R"("authors":["Author %2","Second Writer"],"publisher":"Publisher","description":"%3"}})")
                    .arg(b)
                    .arg(b % 37)
                    .arg(QStringLiteral("A synopsis of some length, as services send them. ").repeated(6))
                    .toUtf8())));
    });
    search->setAdapters(recorder->adaptersFor(*search));
    auto timer = std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
    QEventLoop loop;
    timer->completedHandler = [&loop](qint64) { loop.quit(); };
    timer->search(2, comic(), true);
    if (timer->isRunning())
        loop.exec();
    timer->completedHandler = nullptr;
    return timer;
}

// From displayModalResultsView until the modal window's first frame has
// been drawn; the window is closed then.
double modalFirstFrame(AppRemoteMDSearchTimer& timer)
{
    struct FirstFrame : QObject {
        QElapsedTimer clock;
        double ms = -1;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<PanelUtilsModalWindow*>(watched);
            if (window && event->type() == QEvent::Paint && ms < 0) {
                ms = 0;
                // After the whole frame (every child drawn), on the next turn of the loop.
                QMetaObject::invokeMethod(window, [this, window] {
                    ms = clock.nsecsElapsed() / 1e6;
                    window->close();
                }, Qt::QueuedConnection);
            }
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    watch.clock.start();
    timer.displayModalResultsView();
    qApp->removeEventFilter(&watch);
    return watch.ms;
}

// The loop's longest gap from embedding the panel until it has been drawn,
// and the same less the wait for a processor.
std::pair<double, double> embeddingGap(AppRemoteMDSearchTimer& timer)
{
    QWidget host;
    host.resize(800, 600);
    host.show();
    QEventLoop loop;
    QTimer::singleShot(100, &loop, [&] { loop.quit(); });
    loop.exec();                                     // the host drawn first
    LoopGapMeter meter;
    meter.start();
    QTimer::singleShot(20, &loop, [&] { timer.embedResultsView(&host); });
    QTimer::singleShot(400, &loop, [&] { loop.quit(); });
    loop.exec();
    const double gap = double(meter.stop());
    return {gap, meter.longestOwn()};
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

    // The results views over 200 found books.
    WebServiceResultsViews views;
    WebResultsViews::install(&views);
    QList<double> modalFrames;
    QList<double> embedGaps;
    QList<double> embedOwnGaps;
    // Round 0 warms up (fonts, pictures of the panels decoded once per run),
    // as a program that has shown a window before a search has; not counted.
    for (int round = 0; round <= rounds; ++round) {
        std::unique_ptr<Recorder> recorder;
        const auto timer = timerThatFound(200, recorder);
        const double frame = modalFirstFrame(*timer);
        const auto [gap, own] = embeddingGap(*timer);
        std::printf("round %d%s: %lld books; modal first frame %.1f ms; embedding, longest loop gap %.0f ms (%.0f ms less "
                    "the wait for a processor)\n",
                    round, round == 0 ? " (warm-up)" : "", static_cast<long long>(timer->booksFound().size()), frame, gap,
                    own);
        if (round == 0)
            continue;
        modalFrames.append(frame);
        embedGaps.append(gap);
        embedOwnGaps.append(own);
    }
    WebResultsViews::install(nullptr);

    const Spread t = spreadOf(totals), g = spreadOf(gaps), o = spreadOf(ownGaps), a = spreadOf(aborts);
    const Spread m = spreadOf(modalFrames), e = spreadOf(embedGaps), eo = spreadOf(embedOwnGaps);
    std::printf("load average: %s", loadAverageLine().constData());
    std::printf("search: min %.0f median %.0f max %.0f ms (one after another: 6000 ms)\n", t.min, t.median, t.max);
    std::printf("longest loop gap: min %.0f median %.0f max %.0f ms\n", g.min, g.median, g.max);
    std::printf("longest loop gap less the wait for a processor: min %.0f median %.0f max %.0f ms\n", o.min, o.median, o.max);
    std::printf("abort to Completed: min %.1f median %.1f max %.1f ms\n", a.min, a.median, a.max);
    std::printf("goal search under 1500 ms: %s\n", t.max < 1500 ? "met" : "missed");
    std::printf("goal longest gap at most 50 ms: %s (%s less the wait for a processor)\n", g.max <= 50 ? "met" : "missed",
                o.max <= 50 ? "met" : "missed");
    std::printf("goal abort to Completed under 100 ms: %s\n", a.max < 100 ? "met" : "missed");
    std::printf("modal results of 200 books, first frame: min %.1f median %.1f max %.1f ms\n", m.min, m.median, m.max);
    std::printf("embedding 200 books, longest loop gap: min %.0f median %.0f max %.0f ms\n", e.min, e.median, e.max);
    std::printf("goal modal first frame within 100 ms: %s\n", m.max >= 0 && m.max <= 100 ? "met" : "missed");
    std::printf("embedding 200 books, longest loop gap less the wait for a processor: min %.0f median %.0f max %.0f ms\n",
                eo.min, eo.median, eo.max);
    std::printf("goal embedding gap at most 50 ms: %s (%s less the wait for a processor)\n", e.max <= 50 ? "met" : "missed",
                eo.max <= 50 ? "met" : "missed");
    return 0;
}
