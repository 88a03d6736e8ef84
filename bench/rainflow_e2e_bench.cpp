// Rainflow, peak-valley matrix and time at level of a 10^7-sample random walk
// end to end (read through the kernel, count, write the histogram), each
// beside a plain full-stack read of the same channel in the same run. Goal:
// counting and writing cost no more than the read, so each run takes at most
// twice the read.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kelo_stack_bench.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kSamples = 10'000'000;
constexpr int32_t kBlock = 10000; // as the engines read

KeloHandle list = 0;
KeloHandle channel = 0; // borrowed from list
std::filesystem::path folder;

std::vector<float> randomWalk() {
    std::mt19937 random(1);
    std::normal_distribution<float> step(0, 1);
    std::vector<float> values(kSamples);
    float x = 0;
    for (float& v : values)
        v = x += step(random);
    return values;
}

bool setUp() {
    folder = std::filesystem::temp_directory_path() / ("rainflow-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    channel = kelo_stack::startWithHistory((folder / "walk.quf").string(), "Walk", 1000,
                                           randomWalk(), kBlock, list);
    return channel != 0;
}

void FullStackRead(benchmark::State& state) {
    kelo_stack::fullStackRead(state, channel, kSamples, kBlock);
}

// The kernel's copy of the input channel, which every engine run makes once
// per input for its output header: shown apart, as it is no part of counting.
void CloneOfTheChannel(benchmark::State& state) {
    for (auto _ : state)
        keloObjectDelete(keloObjectClone(kelo_stack::root(), channel));
}

KeloHandle histDimension(double lower, double upper, int32_t numBins) {
    KeloHandle d = keloObjectNew(kelo_stack::root(), "Analysis::HistDimension");
    keloObjectSetDouble(d, "LowerBound", nullptr, -1, lower);
    keloObjectSetDouble(d, "UpperBound", nullptr, -1, upper);
    keloObjectSetLong(d, "NumBins", nullptr, -1, numBins);
    return d;
}

// One analysis of type over the walk, run through keloObjectRunEngine.
void EndToEnd(benchmark::State& state, const char* type) {
    KeloHandle a = kelo_stack::newAnalysis(std::string("KELO::Analysis::") + type, {channel},
                                           (folder / (std::string(type) + ".quf")).c_str(),
                                           kelo_stack::ignore);
    KeloHandle d = histDimension(-5000, 5000, 100);
    keloObjectSetObject(a, "Dimensions", nullptr, 0, d);
    keloObjectDelete(d);
    if (std::string(type) != "TimeAtLevel")
        keloObjectSetCString(a, "MatrixType", nullptr, -1, "RangeMean");
    for (auto _ : state)
        if (kelo_stack::runEngine(a) != 1)
            state.SkipWithError("the engine failed");
    keloObjectDelete(a);
}

void RainflowEndToEnd(benchmark::State& state) {
    EndToEnd(state, "Rainflow");
}
void PeakValleyMatrixEndToEnd(benchmark::State& state) {
    EndToEnd(state, "PeakValleyMatrix");
}
void TimeAtLevelEndToEnd(benchmark::State& state) {
    EndToEnd(state, "TimeAtLevel");
}

// The name suffix the library adds for the minimum time.
const std::string kSuffix = "/min_time:2.000";

BENCHMARK(FullStackRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CloneOfTheChannel)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(RainflowEndToEnd)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PeakValleyMatrixEndToEnd)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(TimeAtLevelEndToEnd)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    if (!setUp()) {
        std::fprintf(stderr, "could not write or read the random walk\n");
        return 1;
    }
    const int result = tzbench::runWithRatios(
        argc, argv,
        {{"RainflowEndToEnd" + kSuffix, "FullStackRead" + kSuffix, 2.0},
         {"PeakValleyMatrixEndToEnd" + kSuffix, "FullStackRead" + kSuffix, 2.0},
         {"TimeAtLevelEndToEnd" + kSuffix, "FullStackRead" + kSuffix, 2.0}});
    kelo_stack::stopWithList(list);
    std::filesystem::remove_all(folder);
    return result;
}
