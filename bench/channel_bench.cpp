// Channels through the whole stack (keloapi, the kernel, VeskTranslator):
// a sequential read in 65536-sample blocks beside a plain fread of the same
// file, and the fast-plot reduction beside a plain min/max loop over the array.
// CHANNEL_BENCH_POINTS sets the channel's length (default 2*10^7; the figure
// of record uses 2*10^8).
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelo_stack_bench.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kBlock = 65536;
constexpr int32_t kPairs = 2000;

KeloHandle list = 0;
KeloHandle channel = 0;
std::string file;
std::vector<float> values;

void FullStackRead(benchmark::State& state) {
    kelo_stack::fullStackRead(state, channel, int64_t(values.size()), kBlock);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(values.size()) * 4);
}
BENCHMARK(FullStackRead)->Unit(benchmark::kMillisecond);

void PlainFread(benchmark::State& state) {
    std::vector<char> block(std::size_t(kBlock) * 4);
    for (auto _ : state) {
        FILE* f = std::fopen(file.c_str(), "rb");
        std::size_t total = 0;
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), f)) > 0;)
            total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(values.size()) * 4);
}
BENCHMARK(PlainFread)->Unit(benchmark::kMillisecond);

void FullStackFastPlot(benchmark::State& state) {
    std::vector<double> out(4 * (kPairs + 1) + 2);
    int32_t count = 0, minIndex = 0, maxIndex = 0;
    double minimum = 0, maximum = 0;
    for (auto _ : state)
        if (!keloUtilsGetFPMinMax(kelo_stack::root(), channel, 1, kPairs, out.data(),
                                  int32_t(out.size()), &count, &minimum, &maximum, &minIndex,
                                  &maxIndex))
            state.SkipWithError("fast plot failed");
}
BENCHMARK(FullStackFastPlot)->Unit(benchmark::kMillisecond);

void PlainMinMax(benchmark::State& state) {
    std::vector<double> out;
    out.reserve(4 * kPairs);
    for (auto _ : state) {
        out.clear();
        std::size_t chunk = values.size() / kPairs;
        for (std::size_t at = 0; at < values.size(); at += chunk) {
            auto [lo, hi] = std::minmax_element(
                values.begin() + at, values.begin() + std::min(values.size(), at + chunk));
            out.insert(out.end(), {double(at), double(*hi), double(at), double(*lo)});
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PlainMinMax)->Unit(benchmark::kMillisecond);

bool setUp() {
    const char* size = std::getenv("CHANNEL_BENCH_POINTS");
    std::size_t points = size ? std::strtoull(size, nullptr, 10) : 20'000'000;
    values.resize(points);
    float x = 0;
    unsigned seed = 1;
    for (auto& v : values) {
        seed = seed * 1664525u + 1013904223u;
        v = x += float(int(seed >> 16) % 2001 - 1000) * 0.001f;
    }
    file = (std::filesystem::temp_directory_path() / "tazmero-channel-bench.quf").string();
    if (!kelo_stack::startKernel())
        return false;
    KeloHandle out = keloChannelCreate(kelo_stack::root(), "TIMHIS", 2);
    keloObjectSetDouble(out, "SampleRate", nullptr, -1, 1000);
    if (!keloChannelWriteHeader(out, file.c_str(), "WRITE"))
        return false;
    kelo_stack::writeFloats(out, values, kBlock);
    keloObjectDelete(out);
    channel = kelo_stack::firstChannel(file, list);
    return channel != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!setUp()) {
        std::fprintf(stderr, "channel_bench: could not write and open the channel\n");
        return 1;
    }
    std::printf("Channel of %zu float samples (%s)\n", values.size(), file.c_str());
    // The goals are speeds: full stack at least half the plain way, so the
    // time ratio is at most 2.
    int result = tzbench::runWithRatios(
        argc, argv,
        {{"FullStackRead", "PlainFread", 2.0}, {"FullStackFastPlot", "PlainMinMax", 2.0}});
    keloObjectDelete(list);
    kelo_stack::stopKernel();
    std::filesystem::remove(file);
    return result;
}
