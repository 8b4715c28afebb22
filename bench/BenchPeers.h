#pragma once
// What the Google Benchmarks that race a Python script share: the time per
// iteration of each run as it is printed (pythonFigures, in BenchSupport.h,
// gives the script's).
#include "BenchSupport.h"

#include <QList>
#include <algorithm>
#include <ctime>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Prints the runs as the console does and keeps each one's seconds per
// iteration, by function name: wall time, or the CPU time of the process
// (on a shared machine wall time measures the neighbours too).
class IterationTimes : public benchmark::ConsoleReporter {
public:
    enum class Clock { wall, cpu };
    explicit IterationTimes(Clock clock) : mClock(clock) {}
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Of a repeated run only its best round counts (see fastestRound).
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "best")
                continue;
            seconds[r.run_name.function_name] = (mClock == Clock::cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime()) / 1e6;
        }
    }

private:
    Clock mClock;
};

// The Python helper that times a peer's walk as the runs above are timed:
// best(f, loops) is the least process time per call of f over n rounds.
// Scripts put it before their own lines.
inline constexpr const char* kPythonBestOf = R"PY(
import time
def best(f, loops, n=5):
    times = []
    for _ in range(n):
        t = time.process_time()
        for _ in range(loops):
            f()
        times.append((time.process_time() - t) / loops)
    return min(times)
)PY";

// pythonFigures of a script that uses best(), kPythonBestOf put before it.
inline std::optional<QList<double>> pythonFiguresWithBest(const char* script, const QStringList& arguments,
                                                          int timeoutMs = 600'000)
{
    return pythonFigures(QByteArray(QByteArray(kPythonBestOf) + script).constData(), arguments, timeoutMs);
}

// Registers a Google Benchmark named name that runs work, its result kept
// from the optimiser.
template <class Work>
benchmark::internal::Benchmark* registerWork(const char* name, Work work)
{
    return benchmark::RegisterBenchmark(name, [work](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(work());
    });
}

// The statistic a repeated benchmark reports as "best": its fastest round,
// as the Python peers report min() of theirs.
inline double fastestRound(const std::vector<double>& rounds)
{
    return rounds.empty() ? 0.0 : *std::min_element(rounds.begin(), rounds.end());
}

// The middle value of a std::vector or QList of figures (the upper one of
// an even count); 0 for none.
template <class Figures>
double median(Figures values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs lookUp on a worker thread (as the program's callers do), first
// warmUp times untimed (the first ones open the connection), then count
// times timed; milliseconds each, or none when a look-up failed.
inline std::vector<double> timedLookUps(int count, const std::function<bool()>& lookUp, int warmUp = 0)
{
    return std::async(std::launch::async, [&] {
        std::vector<double> times;
        for (int i = 0; i < warmUp + count; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!lookUp())
                return std::vector<double>();
            if (i >= warmUp)
                times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        return times;
    }).get();
}

// The CPU time this process has used so far, in seconds: on a shared
// machine, waiting for a core is no part of the work timed.
inline double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The least CPU time of one call of work over runs runs of loops calls.
template <class Work>
double bestProcessTime(Work work, int loops, int runs = 3)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double start = processSeconds();
        for (int i = 0; i < loops; ++i)
            benchmark::DoNotOptimize(work());
        best = std::min(best, (processSeconds() - start) / loops);
    }
    return best;
}

// One work's figures over the rounds of a race: the medians of our times,
// of the peer's and of the rounds' ratios (the peer's time over ours).
struct RaceFigures {
    double ours = 0;
    double peer = 0;
    double ratio = 0;
};

// One row of a race's table: what was timed, our time and the peer's for
// one run, in seconds, and the peer's time over ours.
struct RaceLine {
    RaceLine(const char* what, double ours, double peer) : what(what), ours(ours), peer(peer), ratio(peer / ours) {}
    RaceLine(const char* what, const RaceFigures& figures) : what(what), ours(figures.ours), peer(figures.peer), ratio(figures.ratio) {}
    const char* what;
    double ours;
    double peer;
    double ratio;
};

enum class RaceUnit { milliseconds, microseconds, perSecond };

// The table of a race: each row's time for us and the peer in unit, and
// the ratio (above 1: we are faster).
inline void printRaceTable(RaceUnit unit, std::initializer_list<RaceLine> lines)
{
    const char* heads[] = {"ms", "us", "ans/s"};
    const char* head = heads[int(unit)];
    std::printf("%-40s %10s %-3s %10s %-3s %8s\n", "", "Folvane", head, "Python", head, "ratio");
    for (const RaceLine& line : lines) {
        const auto shown = [unit](double seconds) {
            return unit == RaceUnit::milliseconds ? seconds * 1e3 : unit == RaceUnit::microseconds ? seconds * 1e6 : 1.0 / seconds;
        };
        std::printf("%-40s %14.*f %14.*f %8.2f\n", line.what, unit == RaceUnit::perSecond ? 0 : 1, shown(line.ours),
                    unit == RaceUnit::perSecond ? 0 : 1, shown(line.peer), line.ratio);
    }
}

// A goal on the peer's time over ours: met at atLeast or above; not
// measured when either time was missing (a ratio of zero or infinity).
inline void printRatioGoal(const char* what, double ratio, double atLeast)
{
    printGoal(what, measuredTime(ratio) ? std::optional(ratio >= atLeast) : std::nullopt,
              QStringLiteral("%1x").arg(ratio, 0, 'f', 2));
}

// A goal on a median time in milliseconds: met under limit; not measured
// at zero (the median of no times).
inline void printMillisecondsGoal(const char* what, double milliseconds, double limit)
{
    printGoal(what, measuredTime(milliseconds) ? std::optional(milliseconds < limit) : std::nullopt,
              QStringLiteral("%1 ms").arg(milliseconds, 0, 'f', 3));
}

// Races our works against a peer in turns: each round runs the peer once
// (it gives one time per work, in the works' order), then each of ours.
// Ratios are taken round by round, so that a busy spell of the machine
// weighs on both sides alike. None when the peer fails or gives too few.
inline std::optional<QList<RaceFigures>> raceInTurns(int rounds, const std::function<std::optional<QList<double>>()>& peer,
                                                     const QList<std::function<double()>>& ours)
{
    QList<QList<double>> ourTimes(ours.size()), peerTimes(ours.size()), ratios(ours.size());
    for (int round = 0; round < rounds; ++round) {
        const QList<double> theirs = peer().value_or(QList<double>());
        if (theirs.size() < ours.size())
            return std::nullopt;
        for (qsizetype w = 0; w < ours.size(); ++w) {
            ourTimes[w].append(ours.at(w)());
            peerTimes[w].append(theirs.at(w));
            ratios[w].append(theirs.at(w) / ourTimes[w].last());
        }
    }
    QList<RaceFigures> figures;
    for (qsizetype w = 0; w < ours.size(); ++w)
        figures.append(RaceFigures{median(ourTimes.at(w)), median(peerTimes.at(w)), median(ratios.at(w))});
    return figures;
}
