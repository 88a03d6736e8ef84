// Rainflow, peak-valley matrix and time at level of a 10^7-sample random walk
// end to end (read through the kernel, count, write the histogram), each
// beside a plain full-stack read of the same channel in the same run. Goal:
// counting and writing cost no more than the read, so each run takes at most
// twice the read.
#include <benchmark/benchmark.h>

#include <keloapi.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ratio_reporter.h"

namespace {

constexpr int32_t kSamples = 10'000'000;
constexpr int32_t kBlock = 10000; // as the engines read

KeloHandle root = 0;
KeloHandle list = 0;
KeloHandle channel = 0; // borrowed from list
std::filesystem::path folder;

bool writeWalk(const std::string& file) {
    std::mt19937 random(1);
    std::normal_distribution<float> step(0, 1);
    KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(c, "ChanName", nullptr, -1, "Walk");
    keloObjectSetDouble(c, "SampleRate", nullptr, -1, 1000);
    bool ok = keloChannelWriteHeader(c, file.c_str(), "WRITE") == 1;
    std::vector<float> block(kBlock);
    float x = 0;
    for (int32_t at = 0; ok && at < kSamples; at += kBlock) {
        for (float& v : block)
            v = x += step(random);
        ok = keloChannelSetDataFloat(c, kBlock, block.data()) == kBlock;
    }
    keloObjectDelete(c);
    return ok && keloObjectCallSub(root, "CloseOutputFiles") == 1;
}

bool setUp() {
    if (!keloInit(1) || !(root = keloObjectNew(0, "KELO")))
        return false;
    folder = std::filesystem::temp_directory_path() / ("rainflow-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "walk.quf").string();
    if (!writeWalk(file))
        return false;
    list = keloObjectNew(root, "KELO::ChannelsList");
    keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str());
    return keloObjectCallSub(list, "AddFile") == 1 &&
           keloObjectGetObject(list, "Channels", nullptr, 0, &channel) == 1 && channel != 0;
}

void FullStackRead(benchmark::State& state) {
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE");
        int64_t total = 0;
        for (int32_t got; (got = keloChannelGetDataFloat(channel, kBlock, block.data())) > 0;)
            total += got;
        if (total != kSamples)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(block.data());
    }
}

// The kernel's copy of the input channel, which every engine run makes once
// per input for its output header: shown apart, as it is no part of counting.
void CloneOfTheChannel(benchmark::State& state) {
    for (auto _ : state)
        keloObjectDelete(keloObjectClone(root, channel));
}

KeloHandle histDimension(double lower, double upper, int32_t numBins) {
    KeloHandle d = keloObjectNew(root, "Analysis::HistDimension");
    keloObjectSetDouble(d, "LowerBound", nullptr, -1, lower);
    keloObjectSetDouble(d, "UpperBound", nullptr, -1, upper);
    keloObjectSetLong(d, "NumBins", nullptr, -1, numBins);
    return d;
}

// One analysis of type over the walk, run through keloObjectRunEngine.
void EndToEnd(benchmark::State& state, const char* type) {
    KeloHandle a = keloObjectNew(root, (std::string("KELO::Analysis::") + type).c_str());
    keloObjectSetObject(a, "Channels", nullptr, 0, channel);
    keloObjectSetCString(a, "Output", nullptr, -1, (folder / (std::string(type) + ".quf")).c_str());
    KeloHandle d = histDimension(-5000, 5000, 100);
    keloObjectSetObject(a, "Dimensions", nullptr, 0, d);
    keloObjectDelete(d);
    if (std::string(type) != "TimeAtLevel")
        keloObjectSetCString(a, "MatrixType", nullptr, -1, "RangeMean");
    for (auto _ : state)
        if (keloObjectCallSub(a, "keloObjectRunEngine") != 1)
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
    keloObjectDelete(list);
    keloObjectCallSub(root, "CloseOutputFiles");
    keloObjectDelete(root);
    keloDestroy();
    std::filesystem::remove_all(folder);
    return result;
}
