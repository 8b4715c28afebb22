// browse_bench [--books N] [--folder F] [--only sort|stored] [--pages P] [--pictures P]: the cover shelf
// (1006 x 697 at 0.8) and the book list beside it, offscreen, over libraries of generated books
// (LibraryGenerator, 30,000 authors), twice: once where every book has a
// small JPEG cover of its own stored in the library (the picture service
// installed, as the program does), once where no book has one and every
// cover is the drawn default cover. N is 100,000 unless given. The
// libraries are the standard ones of that size, made once in the
// benchmarks' cache folder and reused; with a folder, made once in its
// subfolders "stored" and "default" instead. With "--only sort", only the
// sort figures, over the library of default covers; with "--only stored",
// only the figures of stored covers (a million books: the one standard
// library of that size made so far), no sort. With "--pages P", the
// runs by pages stop after P pages (at a million books the whole range is
// 80,000 frames: a profile of single frames needs far fewer). With
// "--pictures P", nothing is timed: the shelf and the list are saved in the
// folder P as PNGs where they settle at a few places (to compare two builds'
// drawing pixel for pixel).
//
// Printed for each kind of cover, with their goals:
//   fill         the rows of every book as ids (LibraryBookIDList, as the
//                window shows a long list) and the first frame painted;
//                the books of the rows in view are then made on the readers
//   frames       scrolling by rows, by pages, by wheel and by dragging the
//                thumb: event plus paint of each frame, p50, p99 and max;
//                beside them the interface thread's own processor time per
//                frame (p99, max) and, for the longest frame, its own time,
//                how often it waited (gave the processor up: a lock, another
//                thread's work) and how often the machine took the
//                processor from it (the load of other processes)
//   wait         the longest gap of a 5 ms timer while the views scroll and
//                covers load: what the interface thread waited (per run
//                too, with the interface thread's own processor time in
//                its longest gap and the time it stood ready for a
//                processor others held, when that gap ended, on the clock of a
//                profile, and the turns of the event loop in it: each
//                event the loop delivered, its receiver, its time and the
//                widgets it painted); beside it, the longest gap a bare Qt
//                program (bench/bare_timer, started on the same processors)
//                saw in the same time, which is what the machine's load
//                alone makes of a 5 ms timer, and the interface thread's
//                busy time per frame (p50, mean) and its share of the run
//   covers       all covers of a screenful drawn after scrolling stops
//   memory       resident growth after scrolling the whole shelf and list,
//                against the list loaded; the cover cache against its budget
// Once, at the end:
//   sort         sorting every row by author, then by title, and the
//                longest timer gap meanwhile
#include "BenchSupport.h"
#include "GeneratedLibrary.h"

#include "core/gui/PictureUtilities.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/BookAuthorSortNames.h"
#include "library/LibraryBookLists.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/LibraryCoverLoader.h"
#include "ui/library/ListBooks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <mutex>
#include <numeric>
#include <sys/resource.h>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

void goal(const char* what, bool met, const QString& figures)
{
    std::printf("%-58s %s  (%s)\n", what, met ? "met" : "NOT MET", qPrintable(figures));
    std::fflush(stdout);
}

// The monotonic clock in seconds, the clock `perf record -k CLOCK_MONOTONIC`
// stamps its samples with: a slow frame's samples are found by its times.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// One event that the interface thread's event loop delivered itself (those
// sent while it was handled belong to it): what held the loop, and how long.
struct Turn {
    QEvent::Type type = QEvent::None;
    QByteArray receiver;                             // its type, a timer with its interval
    double wallMs = 0;
    double ownMs = 0;                                // the interface thread's processor time
    QByteArray painted;                              // the widgets it painted, with their ms
    double startedAt = 0;                            // monotonic seconds, as a profile stamps its samples
};

// The application, recording the turns of its event loop on the interface
// thread since they were last taken.
class TurnRecorder : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (mDepth > 0) {
            if (event->type() != QEvent::Paint)
                return QApplication::notify(receiver, event);
            // The widgets a turn painted, each with its time.
            const QByteArray name = pp_name(receiver);
            QElapsedTimer clock;
            clock.start();
            ++mDepth;
            const bool done = QApplication::notify(receiver, event);
            --mDepth;
            mPainted += ' ' + name + ' ' + QByteArray::number(clock.nsecsElapsed() / 1e6, 'f', 2);
            return done;
        }
        // Named first: the event may delete its receiver, or itself.
        Turn turn{event->type(), receiver == mIgnored ? QByteArray() : pp_name(receiver)};
        turn.startedAt = monotonicSeconds();
        ++mDepth;
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        const bool done = QApplication::notify(receiver, event);
        --mDepth;
        if (!turn.receiver.isEmpty()) {
            turn.wallMs = clock.nsecsElapsed() / 1e6;
            turn.ownMs = threadCpuMs() - cpu;
            turn.painted = std::exchange(mPainted, {});
            mTurns.push_back(std::move(turn));
        }
        mPainted.clear();
        return done;
    }
    std::vector<Turn> takeTurns() { return std::exchange(mTurns, {}); }
    void ignore(const QObject* receiver) { mIgnored = receiver; }   // the meter's own ticks

private:
    QByteArray pp_name(QObject* receiver)
    {
        const std::type_info& type = typeid(*receiver);
        QByteArray& name = mNames[&type];
        if (name.isEmpty()) {
            int status = 0;
            char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
            name = QByteArray(status == 0 ? readable : type.name()).left(60);
            std::free(readable);
        }
        if (const auto* timer = qobject_cast<QTimer*>(receiver))
            return name + '(' + QByteArray::number(timer->interval()) + " ms)";
        return name;
    }

    int mDepth = 0;
    QByteArray mPainted;                             // in the turn under way
    const QObject* mIgnored = nullptr;
    std::vector<Turn> mTurns;
    QHash<const std::type_info*, QByteArray> mNames;
};

TurnRecorder* recorder()
{
    return static_cast<TurnRecorder*>(QCoreApplication::instance());
}

// The gaps of a 5 ms timer: how long the interface thread was kept from it.
// Beside each gap's wall time, the interface thread's own processor time in
// it: on a loaded machine the wall time also holds what other processes
// took, the processor time only what this thread did.
class WaitMeter {
public:
    WaitMeter()
    {
        mTimer.setInterval(5);
        mTimer.setTimerType(Qt::PreciseTimer);
        recorder()->ignore(&mTimer);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            const qint64 now = mClock.nsecsElapsed();
            const double cpu = threadCpuMs();
            const double ready = runQueueWaitMs();
            std::vector<Turn> turns = recorder()->takeTurns();
            if (mLast >= 0) {
                if (now - mLast > mLongest) {
                    mLongest = now - mLast;
                    mLongestEnd = monotonicSeconds();
                    mLongestTurns = std::move(turns);
                    mLongestOwn = cpu - mLastCpu;
                    mLongestReady = ready >= 0 && mLastReady >= 0 ? ready - mLastReady : -1;
                }
                mLongestCpu = std::max(mLongestCpu, cpu - mLastCpu);
            }
            mLast = now;
            mLastCpu = cpu;
            mLastReady = ready;
        });
    }
    void start()
    {
        mLongest = mLongestCpu = mLongestOwn = 0;
        mLongestReady = -1;
        mLastReady = runQueueWaitMs();
        mLongestTurns.clear();
        recorder()->takeTurns();
        mLast = -1;
        mClock.start();
        mTimer.start();
    }
    double stop()
    {
        mTimer.stop();
        return mLongest / 1e6;
    }
    double longestCpu() const { return mLongestCpu; }    // of the gaps since start()
    double longestEnd() const { return mLongestEnd; }    // monotonic seconds at the end of the longest gap
    // In the longest gap: the interface thread's processor time, and the
    // time it stood ready for a processor others held (-1: not known); the
    // rest it slept (the timer's own interval) or waited on something.
    double longestGapOwn() const { return mLongestOwn; }
    double longestGapReady() const { return mLongestReady; }
    const std::vector<Turn>& longestTurns() const { return mLongestTurns; }  // what the loop did in it

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLast = -1;
    double mLastCpu = 0;
    qint64 mLongest = 0;
    double mLongestCpu = 0;
    double mLongestEnd = 0;
    double mLongestOwn = 0;
    double mLongestReady = -1;
    double mLastReady = -1;
    std::vector<Turn> mLongestTurns;
};

// A bare Qt program's 5 ms timer (bench/bare_timer beside this benchmark),
// run through the whole benchmark on the processors it runs on: the
// longest gap it saw while a run was timed is what the machine's load made
// of a timer with no work beside it. Its ticks come as lines on a worker.
class BareTimer {
public:
    BareTimer()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_timer");
        mRunner = std::thread([this, program] {
            ToolRequest request;
            request.tool = program;
            request.timeoutMs = 24 * 3600 * 1000;
            request.outputCap = 0;
            request.stopCheck = [this] { return mStop.load(); };
            request.outputPiece = [this](const QByteArray& piece) { pp_take(piece); };
            const ToolResult result = ToolRunner().run(request);
            if (result.status != ToolStatus::Cancelled)
                std::fprintf(stderr, "browse_bench: %s ended: %s\n", qPrintable(program), qPrintable(result.errorText));
            std::lock_guard lock(mMutex);
            mEnded = true;
        });
        // Its window shown and its timer running before anything is timed.
        runEventsUntil([this] {
            std::lock_guard lock(mMutex);
            return mReady || mEnded;
        }, 10000);
    }
    ~BareTimer()
    {
        mStop = true;
        mRunner.join();
    }
    // The longest gap of the ticks from..to (monotonic seconds), once its
    // ticks up to `to` have come; negative when the program is not running.
    double longestGap(double from, double to)
    {
        runEventsUntil([&] {
            std::lock_guard lock(mMutex);
            return mEnded || (!mTicks.empty() && mTicks.back().first >= to);
        }, 2000);
        std::lock_guard lock(mMutex);
        if (!mReady || mTicks.empty() || mTicks.back().first < to)
            return -1;
        double longest = 0;
        for (const auto& [at, gap] : mTicks) {
            if (at > from && at - gap / 1e3 < to)
                longest = std::max(longest, gap);
        }
        // Ticks before this run are no longer asked for.
        mTicks.erase(mTicks.begin(), std::find_if(mTicks.begin(), mTicks.end(),
                                                  [to](const auto& tick) { return tick.first >= to; }));
        return longest;
    }

private:
    void pp_take(const QByteArray& piece)
    {
        std::lock_guard lock(mMutex);
        mPartial += piece;
        qsizetype end;
        while ((end = mPartial.indexOf('\n')) >= 0) {
            const QByteArray line = mPartial.left(end);
            mPartial.remove(0, end + 1);
            if (line == "ready") {
                mReady = true;
                continue;
            }
            const qsizetype blank = line.indexOf(' ');
            if (blank > 0)
                mTicks.emplace_back(line.left(blank).toDouble(), line.mid(blank + 1).toDouble());
        }
    }

    std::thread mRunner;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    QByteArray mPartial;                             // guarded by mMutex, as the rest below
    std::vector<std::pair<double, double>> mTicks;   // monotonic seconds, gap ms
    bool mReady = false;
    bool mEnded = false;
};

BareTimer* gBare = nullptr;

// The calling thread's context switches so far: the times it gave the
// processor up (it waited) and the times it was taken from it.
struct Switches {
    long waited = 0;
    long preempted = 0;
    static Switches now()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_nvcsw, usage.ru_nivcsw};
    }
};

double quantile(QList<double> values, double q)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * values.size())));
}

struct Frames {
    QList<double> ms;
    QList<double> cpu;                               // the interface thread's own processor time per frame
    QList<double> started;                           // monotonic seconds at each frame's start
    double gap = 0;                                  // the longest timer gap meanwhile
    double gapCpu = 0;                               // the interface thread's longest share of one
    double gapEnd = 0;                               // monotonic seconds at the end of the longest gap
    double gapOwn = 0;                               // in the longest gap: the thread's processor time
    double gapReady = -1;                            // and its time ready for a processor (-1: not known)
    double bareGap = -1;                             // the bare program's longest gap meanwhile (< 0: none)
    double wallMs = 0;                               // the run's
    std::vector<Turn> gapTurns;                      // what the event loop did in it
    Switches worstSwitches;                          // of the longest frame
    void add(double value, double own, const Switches& switches, double at)
    {
        if (ms.isEmpty() || value > max())
            worstSwitches = switches;
        ms.append(value);
        cpu.append(own);
        started.append(at);
    }
    double at(double q) const { return quantile(ms, q); }
    double cpuMean() const { return cpu.isEmpty() ? 0 : std::accumulate(cpu.cbegin(), cpu.cend(), 0.0) / cpu.size(); }
    // The interface thread's busy share of the run: its own time over the run's.
    double busyShare() const { return wallMs > 0 ? std::accumulate(cpu.cbegin(), cpu.cend(), 0.0) / wallMs : 0; }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.cbegin(), ms.cend()); }
    double cpuMax() const { return cpu.isEmpty() ? 0 : *std::max_element(cpu.cbegin(), cpu.cend()); }
    double worstCpu() const   // the own time of the longest frame
    {
        return ms.isEmpty() ? 0 : cpu.at(std::max_element(ms.cbegin(), ms.cend()) - ms.cbegin());
    }
};

// Runs steps through the event loop, one frame each: the step (the event),
// then a synchronous repaint of the view, timed together; the 5 ms timer
// runs between frames as it would between real events.
Frames runFrames(QWidget* view, int count, const std::function<void(int)>& step, WaitMeter& meter, double* wait)
{
    Frames frames;
    QEventLoop loop;
    int done = 0;
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (done >= count) {
            driver.stop();
            loop.quit();
            return;
        }
        QElapsedTimer frame;
        const Switches before = Switches::now();
        const double cpu = threadCpuMs();
        const double at = monotonicSeconds();
        frame.start();
        step(done++);
        view->repaint();
        const double wall = frame.nsecsElapsed() / 1e6;
        const Switches after = Switches::now();
        frames.add(wall, threadCpuMs() - cpu,
                   {after.waited - before.waited, after.preempted - before.preempted}, at);
    });
    const double from = monotonicSeconds();
    meter.start();
    driver.start();
    loop.exec();
    frames.gap = meter.stop();
    const double to = monotonicSeconds();
    frames.wallMs = (to - from) * 1e3;
    frames.bareGap = gBare ? gBare->longestGap(from, to) : -1;
    frames.gapCpu = meter.longestCpu();
    frames.gapEnd = meter.longestEnd();
    frames.gapOwn = meter.longestGapOwn();
    frames.gapReady = meter.longestGapReady();
    frames.gapTurns = meter.longestTurns();
    *wait = std::max(*wait, frames.gap);
    return frames;
}

void printFrames(const char* what, const Frames& frames)
{
    std::printf("  %-30s frames %5lld  p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms  gap %6.2f ms (own %5.2f), "
                "bare Qt %s\n"
                "  %-30s own   p50 %6.2f ms  mean %6.2f ms  p99 %6.2f ms  max %6.2f ms; busy %4.1f %% of the run\n"
                "  %-30s the longest frame: own %6.2f ms, waited %ld, preempted %ld\n"
                "  %-30s the longest gap: own %.2f ms, ready for a processor %.2f ms, asleep or waiting %.2f ms; "
                "ended at monotonic %.6f s\n",
                what, static_cast<long long>(frames.ms.size()), frames.at(0.5), frames.at(0.99), frames.max(),
                frames.gap, frames.gapCpu,
                frames.bareGap < 0 ? "not measured" : qPrintable(QString::asprintf("%.2f ms", frames.bareGap)), "",
                quantile(frames.cpu, 0.5), frames.cpuMean(), quantile(frames.cpu, 0.99), frames.cpuMax(),
                100 * frames.busyShare(), "", frames.worstCpu(), frames.worstSwitches.waited,
                frames.worstSwitches.preempted, "", frames.gapOwn, frames.gapReady,
                frames.gap - frames.gapOwn - std::max(0.0, frames.gapReady), frames.gapEnd);
    // What held the loop in the longest gap: its turns of 0.5 ms or more, in
    // order, the rest summed.
    double restMs = 0;
    int rest = 0;
    for (const Turn& turn : frames.gapTurns) {
        if (turn.wallMs < 0.5) {
            restMs += turn.wallMs;
            ++rest;
            continue;
        }
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(turn.type);
        std::printf("  %-30s in it: %6.2f ms (own %5.2f) %s to %s%s%s, from %.6f s\n", "", turn.wallMs, turn.ownMs,
                    type ? type : QByteArray::number(int(turn.type)).constData(), turn.receiver.constData(),
                    turn.painted.isEmpty() ? "" : ", painted:", turn.painted.constData(), turn.startedAt);
    }
    std::printf("  %-30s in it: %6.2f ms in %d shorter turns\n", "", restMs, rest);
    // The frames of most own time, which step they were and when (to find
    // their samples in a profile).
    QList<qsizetype> slowest;
    for (qsizetype i = 0; i < frames.cpu.size(); ++i) {
        if (frames.cpu.at(i) >= 8)
            slowest.append(i);
    }
    std::sort(slowest.begin(), slowest.end(), [&](qsizetype a, qsizetype b) { return frames.cpu.at(a) > frames.cpu.at(b); });
    for (qsizetype k = 0; k < std::min<qsizetype>(3, slowest.size()); ++k) {
        const qsizetype i = slowest.at(k);
        std::printf("  %-30s own %6.2f ms, wall %6.2f ms: step %lld, monotonic %.6f s\n", "", frames.cpu.at(i),
                    frames.ms.at(i), static_cast<long long>(i), frames.started.at(i));
    }
}

void sendWheel(QWidget* target, int delta)
{
    QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& at)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The shelf and the list over library (kept in folder): every figure but the
// sort's; with sortToo the sort as well; without framesToo the sort alone.
void sortRows(ListBooks* list, AppDatabase& library, WaitMeter& meter,
              const std::function<QByteArray(const char*)>& named);

int gPagesAtMost = -1;                               // --pages: -1, the whole range
QString gPictures;                                   // --pictures: the folder of the views' pictures

// The shelf and the list as they settle at a few places, saved in
// gPictures as "<figure>_<view>_<place>.png", nothing timed: two builds'
// pictures compared pixel for pixel show whether they draw alike. The
// shelf also while its bar is held (every cell a tile with its label) and
// with cells selected, the list with rows selected. The views are never
// made to repaint: the pictures are the screen's, what their own updates
// painted as the books and covers came.
void savePictures(const char* figure, ZNTShelfView* shelf, ListBooks* list, const LibraryBookIDList& shelfRows,
                  const LibraryBookIDList& listRows, const LibraryCoverLoader& loader)
{
    QDir().mkpath(gPictures);
    const auto save = [&](QWidget* view, const char* name, int place) {
        // The paints that follow what came (a view may paint a few rows a turn).
        QElapsedTimer settle;
        settle.start();
        runEventsUntil([&] { return settle.elapsed() >= 50; }, 1000);
        const QString file = gPictures + QStringLiteral("/%1_%2_%3.png").arg(QLatin1String(figure), QLatin1String(name)).arg(place);
        const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
        const QPixmap shown = view->screen()->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(),
                                                         view->height());
        if (!shown.save(file))
            std::fprintf(stderr, "browse_bench: %s not saved\n", qPrintable(file));
    };
    const auto booksMade = [](const LibraryBookIDList& rows, qint64 first, qint64 last) {
        for (qint64 row = first; row <= std::min(last, rows.count() - 1); ++row)
            if (!rows.bookAt(row))
                return false;
        return true;
    };
    QScrollBar* shelfBar = shelf->scrollView();
    const qint64 cells = qint64(shelf->p_cellsRows()) * shelf->p_cellsColumns();
    const int shelfPlaces[] = {0, 1, shelfBar->maximum() / 3, shelfBar->maximum()};
    for (const int place : shelfPlaces) {
        shelfBar->setValue(place);
        const qint64 first = shelf->firstVisibleIndex();
        const qint64 shown = std::min(cells, shelfRows.count() - first);
        runEventsUntil([&] {
            return booksMade(shelfRows, first, first + shown - 1) && loader.pendingCount() == 0
                   && shelf->testOnlyCachedCells() == shown;
        }, 10000);
        save(shelf, "shelf", place);
    }
    shelf->redraw(QList<qint64>{shelf->firstVisibleIndex() + 1, shelf->firstVisibleIndex() + 2});
    QApplication::processEvents();
    save(shelf, "shelf-selected", shelfBar->value());
    // Held at a third of the bar: tiles and labels.
    const QPoint held(7, shelfBar->height() / 3);
    sendMouse(shelfBar, QEvent::MouseButtonPress, held);
    const qint64 first = shelf->firstVisibleIndex();
    runEventsUntil([&] { return booksMade(shelfRows, first, first + cells - 1); }, 10000);
    save(shelf, "shelf-held", shelfBar->value());
    sendMouse(shelfBar, QEvent::MouseButtonRelease, held);

    QScrollBar* listBar = list->verticalScrollBar();
    const int listPlaces[] = {0, listBar->pageStep(), listBar->maximum() / 2, listBar->maximum()};
    for (const int place : listPlaces) {
        listBar->setValue(place);
        const qint64 top = list->rowAt(0);
        const qint64 bottom = list->rowAt(list->viewport()->height() - 1) < 0 ? list->count() - 1
                                                                             : list->rowAt(list->viewport()->height() - 1);
        if (place == listBar->pageStep()) {
            list->setSelected(top + 2, true);
            list->setSelected(top + 3, true);
        }
        const auto titled = [&] {
            for (qint64 row = top; row <= bottom; ++row)
                if (list->cellText(row, ListBooks::title).isEmpty())
                    return false;
            return true;
        };
        runEventsUntil([&] { return booksMade(listRows, top, bottom) && titled() && list->testOnlyPendingFields() == 0; },
                       10000);
        save(list, "list", place);
    }
}

void browse(const char* kind, const char* figure, const AppDatabaseRef& library, const QString& folder, bool sortToo,
            bool framesToo)
{
    const auto named = [figure](const char* what) { return QByteArray(QByteArray(figure) + '_' + what); };
    std::printf("\n== %s: %lld of %u books with a stored cover\n", kind,
                static_cast<long long>(storedCovers(*library)), library->countBooks());
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ids = LibraryBookLists(*library).listOfBookIDs();
    std::printf("list of %lld ids read in %lld ms (the library query, not these views)\n",
                static_cast<long long>(ids.size()), static_cast<long long>(clock.elapsed()));
    clock.restart();
    const size_t authorLinks = BookAuthorSortNames::read(*library).linkCount();
    std::printf("%lld author links read in %lld ms (a sort's read, on a worker)\n",
                static_cast<long long>(authorLinks), static_cast<long long>(clock.elapsed()));
    const double baseMB = residentMB();

    AppLibraryReaders readers(FolderItem(folder), 2);
    // The rows of each view as the window holds a long list: ids, the books
    // made for the rows in view.
    LibraryBookIDList shelfIDs(&readers, library);
    LibraryBookIDList listIDs(&readers, library);
    const QList<AppBookRef> warmBooks = LibraryBookLists(*library).basicBooksWithIDs(
        std::span<const qint64>(ids.data(), std::min<size_t>(10, ids.size())));
    const QList<ZNTViewableItemRef> warmItems(warmBooks.cbegin(), warmBooks.cend());
    LibraryCoverLoader loader(&readers);
    QWidget window;
    window.resize(2 * 1006, 697);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* shelf = new ZNTShelfView(&window);
    shelf->setFixedSize(1006, 697);
    shelf->setItemSource(&loader);
    shelf->vOffsetInRow = 40;
    shelf->drawBackgroundForEveryRow = true;
    QImage wood(64, 64, QImage::Format_RGB32);
    wood.fill(QColor(0x8B, 0x5A, 0x2B));
    shelf->setBackground(wood);
    auto* list = new ListBooks(&window);
    list->setFixedSize(1006, 697);
    list->setLibraryReaders(&readers);
    layout->addWidget(shelf);
    layout->addWidget(list);
    shelfIDs.rowsArrivedHandler = [shelf] { shelf->rowsArrived(); };
    listIDs.rowsArrivedHandler = [list] { list->rowsArrived(); };
    window.show();
    QApplication::processEvents();

    // What any window has done before a library opens: fonts loaded, a list
    // and a shelf laid out and painted once.
    {
        ListBooks warmList;
        ZNTShelfView warmShelf;
        warmShelf.resize(400, 300);
        warmList.resize(400, 300);
        warmShelf.addItem(warmItems);
        warmList.addItem(warmItems);
        warmShelf.grab();
        warmList.grab();
    }

    WaitMeter meter;
    if (!framesToo) {
        // The rows laid out and painted once, as they are on screen before
        // a heading can be clicked (the full run does the same): a million
        // rows' first layout is the view's, not the sort's.
        clock.restart();
        listIDs.setIDs(std::move(ids));
        list->setRows(&listIDs);
        list->repaint();
        QApplication::processEvents();
        std::printf("list filled, laid out and painted in %.0f ms (before the sorts)\n", clock.nsecsElapsed() / 1e6);
        sortRows(list, *library, meter, named);
        return;
    }

    // Fill and first frame.
    clock.restart();
    shelfIDs.setIDs(ids);
    shelf->setRows(&shelfIDs);
    shelf->repaint();
    const double shelfFill = clock.nsecsElapsed() / 1e6;
    clock.restart();
    listIDs.setIDs(std::move(ids));
    list->setRows(&listIDs);
    list->repaint();
    const double listFill = clock.nsecsElapsed() / 1e6;
    // The books of the rows in view arrive: both views show them.
    clock.restart();
    runEventsUntil([&] {
        list->repaint();
        return shelfIDs.bookAt(0) && listIDs.bookAt(0);
    }, 10000);
    std::printf("the books of the rows in view made and shown %.1f ms after the first frames\n",
                clock.nsecsElapsed() / 1e6);
    if (!gPictures.isEmpty()) {
        savePictures(figure, shelf, list, shelfIDs, listIDs, loader);
        return;
    }
    goal("shelf: fill with every book and first frame < 50 ms", shelfFill < 50, QString::asprintf("%.1f ms", shelfFill));
    goal("list: fill with every book and first frame < 50 ms", listFill < 50, QString::asprintf("%.1f ms", listFill));

    double wait = 0;
    double worstFrame = 0;
    double worstFrameCpu = 0;
    double worstGapCpu = 0;
    double bareWait = -1;                            // the bare program's longest gap in any run
    double busiestMean = 0;                          // the interface thread's own time per frame, mean, at most
    const auto report = [&](const char* what, const Frames& frames) {
        printFrames(what, frames);
        worstFrame = std::max(worstFrame, frames.max());
        worstFrameCpu = std::max(worstFrameCpu, frames.cpuMax());
        worstGapCpu = std::max(worstGapCpu, frames.gapCpu);
        bareWait = std::max(bareWait, frames.bareGap);
        busiestMean = std::max(busiestMean, frames.cpuMean());
    };
    QScrollBar* shelfBar = shelf->scrollView();
    const int shelfRows = shelfBar->maximum();
    std::printf("frames (event + paint):\n");
    report("shelf by rows (2,000)", runFrames(shelf, 2000, [&](int) { shelfBar->setValue(shelfBar->value() + 1); }, meter, &wait));
    shelfBar->setValue(0);
    const auto pages = [](int whole) { return gPagesAtMost < 0 ? whole : std::min(whole, gPagesAtMost); };
    report("shelf by pages (whole range)", runFrames(shelf, pages(shelfRows / 2 + 1), [&](int) {
        shelfBar->setValue(shelfBar->value() + 2);
    }, meter, &wait));
    shelfBar->setValue(0);
    report("shelf by wheel (2,000 notches)", runFrames(shelf, 2000, [&](int) { sendWheel(shelf, -120); }, meter, &wait));
    const int thumbSteps = 600;
    sendMouse(shelfBar, QEvent::MouseButtonPress, QPoint(7, 0));
    report("shelf thumb drag (whole range)", runFrames(shelf, thumbSteps, [&](int i) {
        sendMouse(shelfBar, QEvent::MouseMove, QPoint(7, i * shelfBar->height() / thumbSteps));
    }, meter, &wait));
    sendMouse(shelfBar, QEvent::MouseButtonRelease, QPoint(7, shelfBar->height() / 2));

    // Covers of a screenful after the scroll stops.
    clock.restart();
    const int cells = shelf->p_cellsRows() * shelf->p_cellsColumns();
    const bool covers = runEventsUntil([&] {
        shelf->repaint();
        return loader.pendingCount() == 0 && shelf->testOnlyCachedCells() == cells;
    }, 5000);
    const double coversMs = clock.nsecsElapsed() / 1e6;

    QScrollBar* listBar = list->verticalScrollBar();
    report("list by rows (2,000)", runFrames(list, 2000, [&](int) { listBar->setValue(listBar->value() + 1); }, meter, &wait));
    listBar->setValue(0);
    const int listPages = listBar->maximum() / listBar->pageStep() + 1;
    report("list by pages (whole range)", runFrames(list, pages(listPages), [&](int) {
        listBar->setValue(listBar->value() + listBar->pageStep());
    }, meter, &wait));
    listBar->setValue(0);
    report("list by wheel (2,000 notches)", runFrames(list, 2000, [&](int) { sendWheel(list->viewport(), -120); }, meter, &wait));
    report("list thumb drag (whole range)", runFrames(list, thumbSteps, [&](int i) {
        listBar->setSliderPosition(int(qint64(i) * listBar->maximum() / thumbSteps));
    }, meter, &wait));

    printFigure(named("frame_max_ms").constData(), worstFrame);
    printFigure(named("frame_own_max_ms").constData(), worstFrameCpu);
    printFigure(named("timer_gap_ms").constData(), wait);
    if (bareWait >= 0)
        printFigure(named("bare_timer_gap_ms").constData(), bareWait);
    printFigure(named("frame_own_mean_ms").constData(), busiestMean);
    printFigure(named("covers_ms").constData(), coversMs);
    goal("every frame (event + paint) < 16 ms: the max", worstFrame < 16,
         QString::asprintf("max %.2f ms; the thread's own time in a frame at most %.2f ms", worstFrame, worstFrameCpu));
    goal("longest wait of the interface thread (5 ms timer gap) < 16 ms", wait < 16,
         QString::asprintf("%.2f ms; the thread's own share of a gap at most %.2f ms; a bare Qt program's "
                           "longest gap meanwhile %s; own time per frame at most %.2f ms on average",
                           wait, worstGapCpu,
                           bareWait < 0 ? "not measured" : qPrintable(QString::asprintf("%.2f ms", bareWait)),
                           busiestMean));
    goal("covers of a screenful drawn < 150 ms after scrolling stops", covers && coversMs < 150,
         QString::asprintf("%.1f ms%s", coversMs, covers ? "" : ", not all drawn"));

    const double grownMB = residentMB() - baseMB;
    goal("memory after scrolling the whole shelf and list < 200 MB", grownMB >= 0 && grownMB < 200, QString::asprintf(grownMB < 0 ? "%.1f MB: a negative growth, not measured" : "%.1f MB", grownMB));
    goal("cover cache within its budget", loader.cachedBytes() <= loader.cacheBudget(),
         QString::asprintf("%.1f of %.0f MB", loader.cachedBytes() / 1048576.0, loader.cacheBudget() / 1048576.0));

    if (sortToo)
        sortRows(list, *library, meter, named);
}

// Sorting by author, then by title: the interface keeps turning meanwhile.
void sortRows(ListBooks* list, AppDatabase& library, WaitMeter& meter,
              const std::function<QByteArray(const char*)>& named)
{
    QElapsedTimer clock;
    const bool million = library.countBooks() >= 1000000;
    struct Sort { const char* what; const char* figure; int column; };
    const Sort sorts[] = {{"author", "sort_by_author_ms", ListBooks::authors},
                          {"title", "sort_by_title_ms", ListBooks::title}};
    for (const Sort& by : sorts) {
        bool sorted = false;
        list->sortFinishedHandler = [&sorted] { sorted = true; };
        meter.start();
        clock.restart();
        list->sortByColumnValue(by.column, Qt::AscendingOrder);
        runEventsUntil([&] { return sorted; }, 60000);
        const double sortMs = clock.nsecsElapsed() / 1e6;
        const double sortWait = meter.stop();
        printFigure(named(by.figure).constData(), sortMs);
        const QByteArray what = QByteArray("sort every row by ") + by.what + (million ? " < 2 s" : " < 1 s");
        goal(what.constData(), sorted && sortMs < (million ? 2000 : 1000),
             QString::asprintf("%.0f ms for %u rows", sortMs, library.countBooks()));
        goal("no event-loop stall > 50 ms while sorting", sortWait < 50,
             QString::asprintf("%.1f ms; the thread's own share of a gap at most %.1f ms", sortWait, meter.longestCpu()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    TurnRecorder app(argc, argv);
    QTemporaryDir temporary;
    installPictureService(std::make_shared<QtPictureService>());
    const int total = booksOption(argc, argv);
    const QString given = benchOption(argc, argv, "--folder");
    const bool sortOnly = benchOption(argc, argv, "--only") == QLatin1String("sort");
    const bool storedOnly = benchOption(argc, argv, "--only") == QLatin1String("stored");
    if (const QString pages = benchOption(argc, argv, "--pages"); !pages.isEmpty())
        gPagesAtMost = std::max(1, pages.toInt());
    gPictures = benchOption(argc, argv, "--pictures");
    std::printf("load %s", loadAverageLine().constData());
    // The yardstick of the timer gaps, for the runs that scroll.
    std::optional<BareTimer> bare;
    if (!sortOnly && gPictures.isEmpty()) {
        bare.emplace();
        gBare = &*bare;
    }

    struct Kind { const char* name; const char* figure; const char* subfolder; bool covered; };
    const Kind kinds[] = {
        {"stored JPEG covers", "stored", "stored", true},
        {"drawn default covers", "default", "default", false},
    };
    for (const Kind& k : kinds) {
        const bool last = &k == &kinds[std::size(kinds) - 1];
        if ((sortOnly && !last) || (storedOnly && !k.covered))
            continue;
        QString libraryFolder = given + u'/' + QLatin1String(k.subfolder);
        AppDatabaseRef library;
        if (given.isEmpty()) {
            library = openStandardLibrary("browse_bench", total, k.covered, &libraryFolder);
        } else {
            library = openGeneratedLibrary("browse_bench", libraryFolder, total,
                                           LibraryGenerator(standardLibraryOptions(total)), k.covered ? total : 0);
        }
        if (!library)
            return 1;
        if (k.covered && storedCovers(*library) != total) {
            std::fprintf(stderr, "browse_bench: %s holds %lld stored covers, not %d\n", qPrintable(libraryFolder),
                         static_cast<long long>(storedCovers(*library)), total);
            return 1;
        }
        browse(k.name, k.figure, library, libraryFolder, last && !storedOnly, !sortOnly);
    }
    return 0;
}
