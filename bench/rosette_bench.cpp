// The rosette analysis through the whole stack, as the main program runs it:
// three gauge channels of 10^7 samples (TZ_BENCH_SAMPLES for another count)
// written once to a Quf file through keloapi, a Rosette object of the real
// kernel writing the principal strains E1, E2 and their angle (three output
// channels) through VeskTranslator. Beside it, the plain full-stack read of
// the same three channels, in the same run. Goal: at most 2 times the read.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kelo_stack_bench.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kBlock = 1 << 20;
constexpr double kRate = 1000;

int64_t samples() {
    return tzbench::sizeOfRecord("TZ_BENCH_SAMPLES", 10'000'000);
}

std::filesystem::path folder;
KeloHandle list = 0;
std::vector<KeloHandle> gauges;

// Gauge g of a rosette under a slowly turning strain state with noise.
void fill(std::vector<float>& block, int64_t first, int g) {
    uint32_t state = uint32_t(first * 3 + g + 1);
    for (std::size_t i = 0; i < block.size(); ++i) {
        state = 1664525u * state + 1013904223u;
        const double t = double(first + int64_t(i)) / kRate;
        const double exx = 400 * std::sin(0.7 * t), eyy = -150 * std::cos(1.3 * t),
                     gxy = 250 * std::sin(2.1 * t);
        const double at[] = {exx, 0.5 * (exx + eyy + gxy), eyy};
        block[i] = float(at[g] + 5 * (double(state) / 4294967296.0 - 0.5));
    }
}

bool setUp() {
    folder = std::filesystem::temp_directory_path() / ("rosette-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    if (!kelo_stack::startKernel())
        return false;
    const std::string quf = (folder / "gauges.quf").string();
    std::vector<float> block;
    const char* names[] = {"SGa", "SGb", "SGc"};
    for (int g = 0; g < 3; ++g) {
        KeloHandle channel = kelo_stack::newHistory(names[g], kRate, kelo_stack::ignore);
        keloObjectSetCString(kelo_stack::dimension(channel, 1, kelo_stack::ignore), "AxisUnits",
                             nullptr, -1, "ue");
        if (keloChannelWriteHeader(channel, quf.c_str(), g ? "APPEND" : "WRITE") != 1)
            return false;
        for (int64_t done = 0; done < samples(); done += kBlock) {
            block.resize(std::size_t(std::min<int64_t>(kBlock, samples() - done)));
            fill(block, done, g);
            if (!kelo_stack::writeFloats(channel, block, kBlock))
                return false;
        }
        keloObjectDelete(channel);
    }
    if (keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles") != 1)
        return false;
    gauges = kelo_stack::addFile(quf, list, kelo_stack::ignore);
    return gauges.size() == 3;
}

void RosetteThroughTheStack(benchmark::State& state) {
    const std::string output = (folder / "principal.quf").string();
    KeloHandle a = kelo_stack::newAnalysis("KELO::Analysis::Rosette", gauges, output.c_str(),
                                           kelo_stack::ignore);
    keloObjectSetBool(a, "OutputAxialStrain", nullptr, -1, 0);
    keloObjectSetBool(a, "OutputVonMisesStress", nullptr, -1, 0);
    for (auto _ : state)
        if (kelo_stack::runEngine(a) != 1)
            state.SkipWithError("the rosette run failed");
    keloObjectDelete(a);
    keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
    state.counters["samples/s"] = benchmark::Counter(
        double(samples()) * 3 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The three channels read whole, one after another, through the kernel.
void ReadThreeChannels(benchmark::State& state) {
    std::vector<float> buffer(std::size_t(1) << 18);
    for (auto _ : state)
        for (KeloHandle g : gauges)
            if (kelo_stack::readFloats(g, buffer, nullptr) != samples())
                state.SkipWithError("short read");
}

} // namespace

BENCHMARK(RosetteThroughTheStack)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadThreeChannels)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (!setUp()) {
        std::fprintf(stderr, "rosette_bench: could not write the gauge channels\n");
        return 1;
    }
    const int rc = tzbench::runWithRatios(
        argc, argv,
        {{"RosetteThroughTheStack/iterations:1", "ReadThreeChannels/iterations:1", 2.0}});
    keloObjectDelete(list);
    kelo_stack::stopKernel();
    std::filesystem::remove_all(folder);
    return rc;
}
