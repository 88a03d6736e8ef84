// Statistics of 4 channels through the whole stack (the Quf file read through
// the kernel, one pass per channel, the results objects and table written),
// beside numpy's mean and std and SciPy's skew and kurtosis of the same data
// loaded in memory, run in a python3 child process in the same run. Goal: at
// most 1.5 times numpy's time, our file read included.
//
// Samples per channel: 10^8, or TZ_BENCH_SAMPLES. The data (1.6 GB at 10^8)
// is written once into a temporary folder, as a Quf file and as raw floats.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kelo_stack_bench.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kChannels = 4;
constexpr int32_t kBlock = 1 << 20;

int32_t samples() {
    const char* text = std::getenv("TZ_BENCH_SAMPLES");
    return text ? std::atoi(text) : 100'000'000;
}

std::filesystem::path folder;
KeloHandle list = 0;
std::vector<KeloHandle> channels;

// Channel c: a random walk plus noise, a different mix per channel.
void fill(std::vector<float>& block, std::mt19937& random, int32_t c, float& walk) {
    std::normal_distribution<float> noise(0, 1);
    for (float& v : block) {
        walk += 0.01f * noise(random);
        v = walk + float(c + 1) * noise(random) + 100.0f * float(c);
    }
}

bool setUp() {
    folder = std::filesystem::temp_directory_path() / ("statistics-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    if (!kelo_stack::startKernel())
        return false;
    const std::string quf = (folder / "channels.quf").string();
    std::ofstream raw(folder / "channels.f32", std::ios::binary);
    std::vector<float> block(kBlock);
    for (int32_t c = 0; c < kChannels; ++c) {
        KeloHandle channel =
            kelo_stack::newHistory("Chan" + std::to_string(c + 1), 1000, kelo_stack::ignore);
        if (keloChannelWriteHeader(channel, quf.c_str(), c ? "APPEND" : "WRITE") != 1)
            return false;
        std::mt19937 random(c + 1);
        float walk = 0;
        for (int32_t done = 0; done < samples(); done += kBlock) {
            block.resize(std::size_t(std::min(kBlock, samples() - done)));
            fill(block, random, c, walk);
            raw.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 4));
            if (!kelo_stack::writeFloats(channel, block, kBlock))
                return false;
        }
        keloObjectDelete(channel);
    }
    raw.close();
    if (keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles") != 1)
        return false;
    channels = kelo_stack::addFile(quf, list, kelo_stack::ignore);
    return channels.size() == std::size_t(kChannels);
}

double firstMean = 0;

void StatisticsThroughTheStack(benchmark::State& state) {
    KeloHandle a = kelo_stack::newAnalysis("KELO::Analysis::Statistics", channels, nullptr,
                                           kelo_stack::ignore);
    for (auto _ : state)
        if (kelo_stack::runEngine(a) != 1)
            state.SkipWithError("the statistics run failed");
    KeloHandle results = 0;
    keloObjectGetObject(a, "StatsChannels", nullptr, 0, &results);
    keloObjectGetDouble(results, "Mean", nullptr, 1, &firstMean);
    keloObjectDelete(a);
    state.counters["samples/s"] = benchmark::Counter(double(samples()) * kChannels * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void NumpyInMemory(benchmark::State& state) {
    const std::string command = "/usr/bin/python3 " TZ_SOURCE_DIR "/bench/statistics_numpy.py " +
                                (folder / "channels.f32").string() + " " +
                                std::to_string(kChannels) + " " + std::to_string(samples());
    for (auto _ : state) {
        FILE* child = ::popen(command.c_str(), "r");
        double seconds = 0, mean = 0;
        if (!child || std::fscanf(child, "%lf %lf", &seconds, &mean) != 2) {
            state.SkipWithError("python3 with numpy and scipy did not answer");
            if (child)
                ::pclose(child);
            break;
        }
        ::pclose(child);
        state.SetIterationTime(seconds);
        // Both sides must have read the same data.
        if (std::abs(mean - firstMean) > 1e-9 * std::max(1.0, std::abs(mean)))
            state.SkipWithError("numpy's mean differs from ours");
    }
}

} // namespace

BENCHMARK(StatisticsThroughTheStack)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(NumpyInMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    if (!setUp()) {
        std::fprintf(stderr, "statistics_bench: could not write the channels\n");
        return 1;
    }
    const int rc = tzbench::runWithRatios(
        argc, argv, {{"StatisticsThroughTheStack/iterations:1", "NumpyInMemory/iterations:1/manual_time", 1.5}});
    keloObjectDelete(list);
    kelo_stack::stopKernel();
    std::filesystem::remove_all(folder);
    return rc;
}
