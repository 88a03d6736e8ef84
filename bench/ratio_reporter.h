// Runs the registered benchmarks and prints, beside each figure, its ratio to
// the reference measured in the same run, so a result reads as "x times the
// plain way" whatever the machine.
#pragma once

#include <benchmark/benchmark.h>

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
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                secondsPerIteration[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> secondsPerIteration;
};

// pairs: (measured, reference, goal) where goal is the highest acceptable
// measured/reference time ratio.
struct Comparison {
    std::string measured;
    std::string reference;
    double goal;
};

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

inline int runWithRatios(int argc, char** argv, const std::vector<Comparison>& comparisons) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Comparison& c : comparisons) {
        auto m = reporter.secondsPerIteration.find(c.measured);
        auto r = reporter.secondsPerIteration.find(c.reference);
        if (m == reporter.secondsPerIteration.end() || r == reporter.secondsPerIteration.end())
            continue;
        double ratio = m->second / r->second;
        std::printf("%s / %s = %.2f (goal: at most %.2f) %s\n", c.measured.c_str(),
                    c.reference.c_str(), ratio, c.goal, ratio <= c.goal ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace tzbench
