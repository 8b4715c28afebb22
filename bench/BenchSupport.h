#pragma once
// What the benchmarks that race a peer tool share: the peer run through the
// one tool runner, the best time of the repetitions and the goal lines.
#include "core/ToolRunner.h"

#include <QCoreApplication>
#include <sys/resource.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <malloc.h>
#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>

// A benchmark that draws: on the offscreen platform, unless the
// environment names another.
inline void useOffscreenUnlessGiven()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A benchmark that reads the library's resources and draws: the resources
// of the source tree and the offscreen platform, unless the environment
// names others.
inline void useSourceResourcesOffscreen(const char* resources)
{
    if (!qEnvironmentVariableIsSet("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", resources);
    useOffscreenUnlessGiven();
}

// The machine's load average, as /proc/loadavg says it (a line, or empty):
// printed with the figures, since the machine may be shared.
inline QByteArray loadAverageLine()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readLine() : QByteArray();
}

// Runs a peer tool to the end; false when it failed or is missing. A
// negative outputCap keeps the runner's own.
inline bool runPeerTool(const QString& tool, const QStringList& arguments, int timeoutMs, qint64 outputCap = -1)
{
    ToolRequest request;
    request.tool = tool;
    request.arguments = arguments;
    request.timeoutMs = timeoutMs;
    if (outputCap >= 0)
        request.outputCap = outputCap;
    return ToolRunner().run(request).succeeded();
}

// Runs a Python script that prints its figures on one line, separated by
// blanks (its times, its rates); none when python3 failed (its error
// output then goes to standard error).
// interpreter: "python3" from the PATH, or debianPython() for a peer that
// Debian's packages bring.
inline std::optional<QList<double>> pythonFigures(const char* script, const QStringList& arguments,
                                                  int timeoutMs = 600'000,
                                                  const QString& interpreter = QStringLiteral("python3"))
{
    ToolRequest request;
    request.tool = interpreter;
    request.arguments = QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments;
    request.timeoutMs = timeoutMs;
    const ToolResult peer = ToolRunner().run(request);
    if (!peer.succeeded()) {
        std::fprintf(stderr, "python3 failed: %s\n", peer.standardError.constData());
        return std::nullopt;
    }
    QList<double> figures;
    for (const QString& word : QString::fromUtf8(peer.standardOutput).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        figures.append(word.trimmed().toDouble());
    return figures;
}

// Debian's interpreter, whose modules are the python3-* packages (the one
// on the PATH may be another).
inline QString debianPython()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                : QStringLiteral("python3");
}

// Writes bytes to name in folder, for a peer to read; the path, or empty
// when it cannot be written.
inline QString writeBenchFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The ms the calling thread has waited, runnable, for a processor (the
// kernel's schedstat): on a loaded machine the part of a wall time that is
// the machine's, not ours. -1 where the kernel does not say.
inline double runQueueWaitMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() >= 2 ? fields.at(1).toDouble() / 1e6 : -1;
}

// Keeps the shortest time (in seconds) of the repetitions so far.
inline void keepBest(double& best, const QElapsedTimer& timer)
{
    best = std::min(best, timer.nsecsElapsed() / 1e9);
}

// One line per goal: what, met or not, and the figures it was judged on.
inline void printGoal(const char* what, bool met, const QString& numbers)
{
    std::printf("%-66s %s  (%s)\n", what, met ? "met" : "NOT MET", numbers.toUtf8().constData());
}
// A goal whose figure may not have been measured (none: "NOT MEASURED",
// a failure of the bench, never "met").
inline void printGoal(const char* what, std::optional<bool> met, const QString& numbers)
{
    std::printf("%-66s %s  (%s)\n", what, !met ? "NOT MEASURED" : *met ? "met" : "NOT MET", numbers.toUtf8().constData());
}

// Whether a figure is one a goal can be judged on. A time or a rate of
// zero, below zero, infinite or not a number is a measuring fault (nothing
// ran, a division by a zero time, a peer that gave nothing); so is a
// memory growth below zero (the baseline held memory that the measured
// state had given back: the figure is not this work's growth).
inline bool measuredTime(double value)
{
    return std::isfinite(value) && value > 0;
}
inline bool measuredGrowth(double value)
{
    return std::isfinite(value) && value >= 0;
}

// The value given to "--name value" among a benchmark's arguments, else
// fallback; "--books" is a number of books.
inline QString benchOption(int argc, char** argv, const char* name, const QString& fallback = QString())
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return fallback;
}
inline int booksOption(int argc, char** argv, int fallback = 100000)
{
    bool number = false;
    const int books = benchOption(argc, argv, "--books").toInt(&number);
    return number && books > 0 ? books : fallback;
}

// A figure in the form scale_bench collects from the benchmarks it runs:
// "= name value", name without blanks.
inline void printFigure(const char* name, double value)
{
    std::printf("= %s %.3f\n", name, value);
    std::fflush(stdout);
}

// The resident memory of this process in MB, after the allocator has given
// back what it holds free (so that growth is what is still in use).
inline double residentMB()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Milliseconds since clock started.
inline double msSince(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// Processor time so far in ms: of the calling thread (on a shared machine
// the wall clock also counts the neighbours' work), or of the whole process.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}
inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}
// Processor seconds of the children that have ended (a peer tool's runs).
inline double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The middle of values (the upper one of an even count); 0 for none.
inline double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Runs the event loop until done() holds; false when timeoutMs passed first.
inline bool runEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The loop waits for events rather than spinning, which would take a
    // processor from the work measured; the timer wakes it to look again.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The event loop's longest gap between the ticks of a 5 ms timer, from
// start() to stop(): how long the interface thread was kept waiting. On a
// shared machine part of a gap may be the thread standing ready for a
// processor that others hold (the kernel's schedstat counts it):
// longestOwn() leaves that out, which is the gap the program itself made.
class LoopGapMeter {
public:
    LoopGapMeter()
    {
        mTicks.setInterval(5);
        QObject::connect(&mTicks, &QTimer::timeout, [this] {
            const qint64 now = mClock.elapsed();
            const double waited = readyWaitMs();
            if (now - mLast > mLongest) {
                mLongest = now - mLast;
                mLongestEnd = now;
            }
            const double own = double(now - mLast) - (waited - mLastWaited);
            mLongestOwn = std::max(mLongestOwn, own);
            if (now - mLast > mNotedOverMs)
                mHolds.append({mLast, now - mLast, own});
            mLast = now;
            mLastWaited = waited;
        });
    }
    void start()
    {
        mLast = mLongest = mLongestEnd = 0;
        mLongestOwn = 0;
        mHolds.clear();
        mLastWaited = readyWaitMs();
        mClock.start();
        mTicks.start();
    }
    // Between pause and resume the loop is not watched: for work of the
    // benchmark's own that stands in the loop's way (a peer measured on the
    // same thread), not the program's.
    void pause() { mTicks.stop(); }
    void resume()
    {
        mLast = mClock.elapsed();
        mLastWaited = readyWaitMs();
        mTicks.start();
    }
    // The longest gap in milliseconds.
    qint64 stop()
    {
        mTicks.stop();
        return mLongest;
    }
    qint64 elapsed() const { return mClock.elapsed(); }
    qint64 longestSoFar() const { return mLongest; }
    qint64 longestEndedAt() const { return mLongestEnd; } // when the longest gap ended, from start()
    // The longest gap less the time the thread stood ready for a processor, ms.
    double longestOwn() const { return mLongestOwn; }

    // Every gap longer than noteOverMs (set before start()) is kept: when it
    // began (ms from start(); the clock's own start is clockStart()), how
    // long it was, and that less the waits for a processor.
    struct Hold {
        qint64 startMs;
        qint64 ms;
        double ownMs;
    };
    void noteHoldsOver(qint64 noteOverMs) { mNotedOverMs = noteOverMs; }
    const QList<Hold>& holds() const { return mHolds; }
    // The monotonic clock's reading at start(), ms (QElapsedTimer's reference).
    qint64 clockStart() const { return mClock.msecsSinceReference(); }

    // The time this thread has stood ready for a processor, ms (0 where the
    // kernel does not say).
    static double readyWaitMs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        return fields.size() > 1 ? fields.at(1).toDouble() / 1e6 : 0;
    }

private:
    QTimer mTicks;
    QElapsedTimer mClock;
    qint64 mLast = 0;
    qint64 mLongest = 0;
    qint64 mLongestEnd = 0;
    double mLongestOwn = 0;
    double mLastWaited = 0;
    qint64 mNotedOverMs = std::numeric_limits<qint64>::max();
    QList<Hold> mHolds;
};

// The process's peak resident size since it started or since the last
// resetPeakRss() (the kernel's VmHWM); the lifetime peak where the kernel
// lets no reset happen.
inline double peakRssMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;                 // kilobytes on Linux
}

// Starts a new peak: a run measured after work of the bench's own (making
// a library) is not charged with that work.
inline void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
