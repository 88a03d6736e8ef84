// Strain-life analysis of a 10^7-sample history end to end (read through the
// kernel, count the notch loops, sum the damage, write the result file),
// beside a plain full-stack read of the same channel in the same run. Goal:
// the analysis costs at most three times the read.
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
constexpr int32_t kBlock = 10000;

KeloHandle root = 0;
KeloHandle list = 0;
KeloHandle channel = 0; // borrowed from list
std::filesystem::path folder;

// A strain gauge in microstrain: a random walk pulled back towards zero, so
// the history stays within a plausible range at any length.
bool writeHistory(const std::string& file) {
    std::mt19937 random(1);
    std::normal_distribution<float> step(0, 20);
    KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(c, "ChanName", nullptr, -1, "Strain");
    keloObjectSetDouble(c, "SampleRate", nullptr, -1, 1000);
    bool ok = keloChannelWriteHeader(c, file.c_str(), "WRITE") == 1;
    std::vector<float> block(kBlock);
    float x = 0;
    for (int32_t at = 0; ok && at < kSamples; at += kBlock) {
        for (float& v : block)
            v = x = 0.999f * x + step(random);
        ok = keloChannelSetDataFloat(c, kBlock, block.data()) == kBlock;
    }
    keloObjectDelete(c);
    return ok && keloObjectCallSub(root, "CloseOutputFiles") == 1;
}

bool setUp() {
    if (!keloInit(1) || !(root = keloObjectNew(0, "KELO")))
        return false;
    folder = std::filesystem::temp_directory_path() / ("fatigue-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "strain.quf").string();
    if (!writeHistory(file))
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

void StrainLifeEndToEnd(benchmark::State& state) {
    KeloHandle a = keloObjectNew(root, "KELO::Analysis::StrainLife");
    keloObjectSetObject(a, "Channels", nullptr, 0, channel);
    keloObjectSetCString(a, "Output", nullptr, -1, (folder / "strainlife.quf").c_str());
    const std::pair<const char*, double> steel[] = {{"E", 200000}, {"KP", 1258},  {"NP", 0.208},
                                                    {"SFP", 948},  {"B", -0.092}, {"EFP", 0.26},
                                                    {"C", -0.445}, {"SU", 900}};
    for (auto [name, value] : steel)
        keloObjectSetDouble(a, name, nullptr, -1, value);
    double blocks = 0;
    for (auto _ : state) {
        if (keloObjectCallSub(a, "keloObjectRunEngine") != 1)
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
    keloObjectDelete(list);
    keloObjectCallSub(root, "CloseOutputFiles");
    keloObjectDelete(root);
    keloDestroy();
    std::filesystem::remove_all(folder);
    return result;
}
