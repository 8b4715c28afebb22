#pragma once
// What the Google Benchmarks that race a Python script share: the time per
// iteration of each run as it is printed (pythonFigures, in BenchSupport.h,
// gives the script's).
#include "BenchSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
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

// The statistic a repeated benchmark reports as "best": its fastest round,
// as the Python peers report min() of theirs.
inline double fastestRound(const std::vector<double>& rounds)
{
    return rounds.empty() ? 0.0 : *std::min_element(rounds.begin(), rounds.end());
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values)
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
