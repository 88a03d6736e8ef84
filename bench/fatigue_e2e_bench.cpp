// Strain-life analysis of a 10^7-sample history end to end (read through the
// kernel, count the notch loops, sum the damage, write the result file),
// beside a plain full-stack read of the same channel in the same run. Goal:
// the analysis costs at most three times the read.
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
constexpr int32_t kBlock = 10000;

KeloHandle list = 0;
KeloHandle channel = 0; // borrowed from list
std::filesystem::path folder;

// A strain gauge in microstrain: a random walk pulled back towards zero, so
// the history stays within a plausible range at any length.
std::vector<float> strainHistory() {
    std::mt19937 random(1);
    std::normal_distribution<float> step(0, 20);
    std::vector<float> values(kSamples);
    float x = 0;
    for (float& v : values)
        v = x = 0.999f * x + step(random);
    return values;
}

bool setUp() {
    folder = std::filesystem::temp_directory_path() / ("fatigue-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    channel = kelo_stack::startWithHistory((folder / "strain.quf").string(), "Strain", 1000,
                                           strainHistory(), kBlock, list);
    return channel != 0;
}

void FullStackRead(benchmark::State& state) {
    kelo_stack::fullStackRead(state, channel, kSamples, kBlock);
}

void StrainLifeEndToEnd(benchmark::State& state) {
    KeloHandle a = kelo_stack::newAnalysis("KELO::Analysis::StrainLife", {channel},
                                           (folder / "strainlife.quf").c_str(), kelo_stack::ignore);
    const std::pair<const char*, double> steel[] = {{"E", 200000}, {"KP", 1258},  {"NP", 0.208},
                                                    {"SFP", 948},  {"B", -0.092}, {"EFP", 0.26},
                                                    {"C", -0.445}, {"SU", 900}};
    for (auto [name, value] : steel)
        keloObjectSetDouble(a, name, nullptr, -1, value);
    double blocks = 0;
    for (auto _ : state) {
        if (kelo_stack::runEngine(a) != 1)
            state.SkipWithError("the engine failed");
        keloObjectGetDouble(a, "BlocksToFailure", nullptr, -1, &blocks);
    }
    state.counters["blocks"] = blocks;
    keloObjectDelete(a);
}

const std::string kSuffix = "/min_time:2.000";

BENCHMARK(FullStackRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(StrainLifeEndToEnd)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    if (!setUp()) {
        std::fprintf(stderr, "could not write or read the strain history\n");
        return 1;
    }
    const int result = tzbench::runWithRatios(
        argc, argv, {{"StrainLifeEndToEnd" + kSuffix, "FullStackRead" + kSuffix, 3.0}});
    kelo_stack::stopWithList(list);
    std::filesystem::remove_all(folder);
    return result;
}
