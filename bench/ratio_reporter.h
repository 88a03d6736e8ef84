// Runs the registered benchmarks in rounds and prints, beside each figure,
// its ratio to the reference measured in the same round, so a result reads as
// "x times the plain way" whatever the machine. Each round runs every
// benchmark once more, so a ratio pairs figures taken close together in time;
// on a loaded machine that is steadier than comparing two long series.
//
// TZ_BENCH_ROUNDS sets the number of rounds (default 5).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tzbench {

class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                secondsPerIteration[run.benchmark_name()] = run.GetAdjustedRealTime() / unit;
                cpuSecondsPerIteration[run.benchmark_name()] = run.GetAdjustedCPUTime() / unit;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> secondsPerIteration;
    // The main thread's processor time: on a machine shared with other work
    // it varies far less than the elapsed time, so its ratio is printed too.
    std::map<std::string, double> cpuSecondsPerIteration;
};

// `goal` is the highest acceptable measured/reference time ratio; a goal
// that was tightened keeps the one it replaced in `previousGoal` (0: none).
struct Comparison {
    std::string measured;
    std::string reference;
    double goal;
    double previousGoal = 0;
};

// The size a benchmark runs at: its figure of record unless the environment
// variable `variable` asks for another (a smaller one for a quick try).
inline int64_t sizeOfRecord(const char* variable, int64_t figureOfRecord) {
    const char* asked = std::getenv(variable);
    const long long size = asked ? std::atoll(asked) : 0;
    return size > 0 ? size : figureOfRecord;
}

// One manual-time iteration per run of `command`, a child process (the
// reference program) that writes the seconds it measured itself into
// `timingFile`; `what` names it in the skip messages.
inline void timeChildProcess(benchmark::State& state, const std::string& command,
                             const std::string& timingFile, const std::string& what) {
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError((what + " is not available").c_str());
            return;
        }
        std::FILE* in = std::fopen(timingFile.c_str(), "r");
        double seconds = -1;
        if (!in || std::fscanf(in, "%lf", &seconds) != 1 || seconds <= 0) {
            if (in)
                std::fclose(in);
            state.SkipWithError((what + " gave no timing").c_str());
            return;
        }
        std::fclose(in);
        state.SetIterationTime(seconds);
    }
}

struct Spread {
    double min, median, max;
};

inline Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

inline int runWithRatios(int argc, char** argv, const std::vector<Comparison>& comparisons) {
    benchmark::Initialize(&argc, argv);
    const int rounds = int(std::max<int64_t>(1, sizeOfRecord("TZ_BENCH_ROUNDS", 5)));
    std::map<std::string, std::vector<double>> seconds;
    std::vector<std::vector<double>> ratios(comparisons.size());
    std::vector<std::vector<double>> cpuRatios(comparisons.size());
    for (int round = 0; round < rounds; ++round) {
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const auto& [name, time] : reporter.secondsPerIteration)
            seconds[name].push_back(time);
        for (std::size_t i = 0; i < comparisons.size(); ++i) {
            auto m = reporter.secondsPerIteration.find(comparisons[i].measured);
            auto r = reporter.secondsPerIteration.find(comparisons[i].reference);
            if (m != reporter.secondsPerIteration.end() && r != reporter.secondsPerIteration.end())
                ratios[i].push_back(m->second / r->second);
            auto mc = reporter.cpuSecondsPerIteration.find(comparisons[i].measured);
            auto rc = reporter.cpuSecondsPerIteration.find(comparisons[i].reference);
            if (mc != reporter.cpuSecondsPerIteration.end() &&
                rc != reporter.cpuSecondsPerIteration.end() && rc->second > 0)
                cpuRatios[i].push_back(mc->second / rc->second);
        }
    }
    std::printf("\n%d rounds; milliseconds per iteration, min / median / max:\n", rounds);
    for (const auto& [name, times] : seconds) {
        const Spread s = spreadOf(times);
        std::printf("  %-60s %10.2f %10.2f %10.2f\n", name.c_str(), s.min * 1e3, s.median * 1e3,
                    s.max * 1e3);
    }
    std::printf("Ratios, min / median / max (met when the median is within the goal):\n");
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        const Comparison& c = comparisons[i];
        if (ratios[i].empty())
            continue;
        const Spread s = spreadOf(ratios[i]);
        std::printf("  %s / %s = %.2f / %.2f / %.2f (goal: at most %.2f", c.measured.c_str(),
                    c.reference.c_str(), s.min, s.median, s.max, c.goal);
        if (c.previousGoal > 0)
            std::printf(", was %.2f", c.previousGoal);
        std::printf(") %s\n", s.median <= c.goal ? "met" : "NOT MET");
        // Meaningless where one side runs in another process (a reference
        // program that times itself, reported as manual time).
        const bool byHand = c.measured.find("manual_time") != std::string::npos ||
                            c.reference.find("manual_time") != std::string::npos;
        if (!cpuRatios[i].empty() && !byHand) {
            const Spread p = spreadOf(cpuRatios[i]);
            std::printf("      processor time of this thread: %.2f / %.2f / %.2f\n", p.min,
                        p.median, p.max);
        }
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace tzbench
