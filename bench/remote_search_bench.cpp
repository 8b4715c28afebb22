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
//
// Then the application's own adapters and sessions, every stand-in
// answering from the test catalogue after 100 ms: a book metadata search
// by ISBN (a comic, so that every service but Springer is asked) and one
// by title and author (a book without identifiers). A service's chain is
// the requests its adapter made, one after another; the goal for the
// search (until it has ended; Completed follows at the timer's next poll,
// within 250 ms) is the slowest chain (its requests x 100 ms) plus 200 ms
// at most.
// The same gap goal, and abort (once a request of a search whose requests
// all hang has reached its stand-in) to Completed under 100 ms.
//
// Last, one service answering a very long list: Google Books answers each
// of its two requests (an ISBN and an OCLC number) with 10,000 and then
// 100,000 small volumes, the other services "{}". Prints the search's time
// to its end and, for a search aborted once both answers have gone out,
// the time abort() took and the time to the search's end after it (goals:
// abort within 100 ms, the end within 200 ms).
#include "BenchSupport.h"

#include "model/book/AppModelEnvironment.h"
#include "core/JsonItem.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/web/WebServiceResultsViews.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "websearch/RemoteSearchStandIn.h"
#include "websearch/RemoteSearchCatalogue.h"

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

struct TimedSearch {
    double total = 0;          // to Completed
    double ended = -1;         // to the search's own end, apart from the timer's poll (every 250 ms)
    qint64 found = -1;
    double gap = 0, ownGap = 0, gapAt = 0;
};

// A book metadata search through timer, with the event loop's longest gap meanwhile.
TimedSearch timedSearch(AppRemoteMDSearchTimer& timer, const AppBookRef& book)
{
    constexpr qint64 kBookMetadata = 2;
    TimedSearch timed;
    QEventLoop loop;
    timer.completedHandler = [&](qint64 count) {
        timed.found = count;
        loop.quit();
    };
    LoopGapMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (timed.ended < 0 && !timer.searchThread().isRunning())
            timed.ended = clock.nsecsElapsed() / 1e6;
    });
    timer.search(kBookMetadata, book, true);
    watch.start();
    loop.exec();
    watch.stop();
    timed.total = clock.nsecsElapsed() / 1e6;
    timed.gap = double(meter.stop());
    timed.ownGap = meter.longestOwn();
    timed.gapAt = double(meter.longestEndedAt());
    return timed;
}

struct RealRow {
    const char* name;
    AppBookRef book;
    QList<double> totals, chains, gaps, aborts;
};

// One search with the application's adapters, answered after 100 ms; then
// one of the same whose requests hang, aborted half a second in.
void realRound(StandInServices& services, RealRow& row, int round)
{
    constexpr int kDelayMs = 100;
    constexpr qint64 kBookMetadata = 2;
    serveCatalogue(services, kDelayMs);
    auto timer = std::make_unique<AppRemoteMDSearchTimer>(std::make_unique<AppRemoteMDSearch>());
    const QList<int> before = services.requestsBy();
    const TimedSearch timed = timedSearch(*timer, row.book);
    const double total = timed.total, ended = timed.ended, gap = timed.gap;
    const qint64 found = timed.found;
    QEventLoop loop;
    const QList<int> after = services.requestsBy();
    int longest = 0;
    for (qsizetype p = 0; p < after.size(); ++p)
        longest = std::max(longest, after.at(p) - before.at(p));
    const double chain = double(longest) * kDelayMs;

    QList<Hanging> everything;
    for (int p = 1; p <= StandInServices::kServices; ++p)
        everything.append({&services.server(p), "/"});
    serveCatalogue(services, 0, everything);
    // Aborted once the first request has reached a stand-in and hangs
    // there (none when the search asks nothing).
    double abortMs = -1;
    QElapsedTimer abortClock;
    timer->completedHandler = [&](qint64) { abortMs = abortClock.nsecsElapsed() / 1e6; };
    const int asked = services.requests();
    timer->search(kBookMetadata, row.book, true);
    QElapsedTimer waiting;
    waiting.start();
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (services.requests() > asked) {
            poll.stop();
            QTimer::singleShot(20, &loop, [&] {
                abortClock.start();
                timer->abort();
                loop.quit();
            });
        } else if (!timer->isRunning() || waiting.elapsed() > 5000) {
            poll.stop();
            timer->abort();
            abortMs = -1;
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    std::printf("real adapters, %s, round %d: search ended %.0f ms, Completed at %.0f ms (%lld found), slowest chain %d requests = "
                "%.0f ms, longest loop gap %.0f ms, abort to Completed %.1f ms\n",
                row.name, round, ended, total, static_cast<long long>(found), longest, chain, gap, abortMs);
    row.totals.append(ended);
    row.chains.append(chain);
    row.gaps.append(gap);
    if (abortMs >= 0)
        row.aborts.append(abortMs);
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
    recorder = std::make_unique<Recorder>(foundVolumes(books));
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

// A book metadata search by ISBN and OCLC number whose Google Books answers
// hold `count` small volumes each: to its end; and, aborted once both
// answers went out, abort()'s own time and the time to the end after it.
void longAnswers(StandInServices& services, int rounds)
{
    BookSpec spec;
    spec.identifiers = {id("ISBN", "9780306406157"), id("OCLC", "4242")};
    const AppBookRef book = bookOf(spec);
    const auto waitForEnd = [](const AppRemoteMDSearch& search) {
        return StandInServices::waitFor([&search] { return search.hasEnded(); }, 600000);
    };
    for (const int count : {10000, 100000}) {
        serveSmallVolumes(services, count);
        QList<double> totals, aborts, ends;
        for (int round = 1; round <= rounds; ++round) {
            AppRemoteMDSearch search;
            QElapsedTimer clock;
            clock.start();
            search.searchBookMetadata(book, true);
            waitForEnd(search);
            const double total = clock.nsecsElapsed() / 1e6;
            const qsizetype found = search.metadataFound().size();

            const qsizetype before = services.server(1).requests().size();
            search.searchBookMetadata(book, true);
            StandInServices::waitFor([&] { return services.server(1).requests().size() >= before + 2; }, 600000);
            clock.restart();
            search.abort();
            const double abortMs = clock.nsecsElapsed() / 1e6;
            waitForEnd(search);
            const double endMs = clock.nsecsElapsed() / 1e6;
            std::printf("%d small volumes twice, round %d: search %.0f ms (%lld kept); abort %.2f ms, ended %.1f ms after it\n",
                        count, round, total, static_cast<long long>(found), abortMs, endMs);
            totals.append(total);
            aborts.append(abortMs);
            ends.append(endMs);
        }
        const Spread t = spreadOf(totals), a = spreadOf(aborts), e = spreadOf(ends);
        std::printf("%d small volumes twice: search min %.0f median %.0f max %.0f ms; abort max %.2f ms; ended after abort max %.1f ms\n",
                    count, t.min, t.median, t.max, a.max, e.max);
        std::printf("goal %d volumes: abort within 100 ms: %s; ended within 200 ms: %s\n", count, a.max <= 100 ? "met" : "missed",
                    e.max <= 200 ? "met" : "missed");
    }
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
        const TimedSearch timed = timedSearch(*timer, comic());
        const double total = timed.total, gap = timed.gap, ownGap = timed.ownGap, gapAt = timed.gapAt;
        const qint64 found = timed.found;
        QEventLoop loop;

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
    // An abort whose Completed never came is kept as -1: not measured, never met.
    std::printf("goal abort to Completed under 100 ms: %s\n",
                a.min < 0 ? "NOT MEASURED (a Completed never came)" : a.max < 100 ? "met" : "missed");
    std::printf("modal results of 200 books, first frame: min %.1f median %.1f max %.1f ms\n", m.min, m.median, m.max);
    std::printf("embedding 200 books, longest loop gap: min %.0f median %.0f max %.0f ms\n", e.min, e.median, e.max);
    std::printf("goal modal first frame within 100 ms: %s\n", m.max >= 0 && m.max <= 100 ? "met" : "missed");
    std::printf("embedding 200 books, longest loop gap less the wait for a processor: min %.0f median %.0f max %.0f ms\n",
                eo.min, eo.median, eo.max);
    std::printf("goal embedding gap at most 50 ms: %s (%s less the wait for a processor)\n", e.max <= 50 ? "met" : "missed",
                eo.max <= 50 ? "met" : "missed");

    BookSpec byTitle;
    byTitle.title = QStringLiteral("The Quiet Harbour");
    byTitle.authors = {QStringLiteral("Ann Writer")};
    RealRow real[] = {{"by ISBN", comic(), {}, {}, {}, {}}, {"by title and author", bookOf(byTitle), {}, {}, {}, {}}};
    for (RealRow& row : real) {
        for (int round = 1; round <= rounds; ++round)
            realRound(services, row, round);
    }
    std::printf("load average: %s", loadAverageLine().constData());
    for (const RealRow& row : real) {
        const Spread rt = spreadOf(row.totals), rg = spreadOf(row.gaps), ra = spreadOf(row.aborts);
        bool withinChain = true;
        for (qsizetype i = 0; i < row.totals.size(); ++i)
            withinChain = withinChain && row.totals.at(i) >= 0 && row.totals.at(i) <= row.chains.at(i) + 200; // -1: never ended
        std::printf("real adapters, %s: search ended min %.0f median %.0f max %.0f ms; slowest chain %.0f ms; longest loop gap max %.0f ms; "
                    "abort to Completed max %.1f ms\n",
                    row.name, rt.min, rt.median, rt.max, spreadOf(row.chains).max, rg.max, ra.max);
        std::printf("goal %s: search within the slowest chain + 200 ms: %s; gap at most 50 ms: %s; abort under 100 ms: %s\n", row.name,
                    withinChain ? "met" : "missed", rg.max <= 50 ? "met" : "missed",
                    row.aborts.isEmpty() ? "not measured (nothing asked)" : ra.max < 100 ? "met" : "missed");
    }
    longAnswers(services, rounds);
    return 0;
}
