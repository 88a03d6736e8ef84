// Channels through the whole stack (keloapi, the kernel, VeskTranslator):
// a sequential read in 65536-sample blocks beside a plain fread of the same
// file, and the fast-plot reduction beside a plain min/max loop over the array;
// the time of one small block call through the stack on its own.
// CHANNEL_BENCH_POINTS sets the channel's length (default 10^8, the figure of
// record; smaller for a quick try).
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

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

// The cost of one block call through the stack, apart from the values: 16
// samples a call, from the start again at the end of the channel.
void FullStackCall(benchmark::State& state) {
    float block[16];
    keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE");
    for (auto _ : state)
        if (keloChannelGetDataFloat(channel, 16, block) <= 0)
            keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE");
    benchmark::DoNotOptimize(block[0]);
}
BENCHMARK(FullStackCall)->Unit(benchmark::kMicrosecond);

void PlainFread(benchmark::State& state) {
    std::vector<char> block(std::size_t(kBlock) * 4);
    for (auto _ : state) {
        FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the file");
            return;
        }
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

// The smallest and largest of [begin, end), in lanes the compiler turns into
// vector min/max instructions with the project's own flags (a single running
// pair is not vectorised: the reduction would have to be reordered).
std::pair<float, float> plainMinMax(const float* begin, const float* end) {
    constexpr int kLanes = 16;
    float lo[kLanes], hi[kLanes];
    std::fill(lo, lo + kLanes, FLT_MAX);
    std::fill(hi, hi + kLanes, -FLT_MAX);
    const float* p = begin;
    for (; end - p >= kLanes; p += kLanes)
        for (int k = 0; k < kLanes; ++k) {
            lo[k] = p[k] < lo[k] ? p[k] : lo[k];
            hi[k] = p[k] > hi[k] ? p[k] : hi[k];
        }
    for (; p < end; ++p) {
        lo[0] = *p < lo[0] ? *p : lo[0];
        hi[0] = *p > hi[0] ? *p : hi[0];
    }
    return {*std::min_element(lo, lo + kLanes), *std::max_element(hi, hi + kLanes)};
}

void PlainMinMax(benchmark::State& state) {
    std::vector<double> out;
    out.reserve(4 * kPairs + 4);
    for (auto _ : state) {
        out.clear();
        std::size_t chunk = values.size() / kPairs;
        for (std::size_t at = 0; at < values.size(); at += chunk) {
            const float* begin = values.data() + at;
            auto [lo, hi] = plainMinMax(begin, values.data() + std::min(values.size(), at + chunk));
            out.insert(out.end(), {double(at), double(hi), double(at), double(lo)});
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PlainMinMax)->Unit(benchmark::kMillisecond);

bool setUp() {
    values.resize(std::size_t(tzbench::sizeOfRecord("CHANNEL_BENCH_POINTS", 100'000'000)));
    float x = 0;
    unsigned seed = 1;
    for (auto& v : values) {
        seed = seed * 1664525u + 1013904223u;
        v = x += float(int(seed >> 16) % 2001 - 1000) * 0.001f;
    }
    // One file per process: runs started side by side must not remove or
    // rewrite each other's file.
    file = (std::filesystem::temp_directory_path() /
            ("tazmero-channel-bench-" + std::to_string(::getpid()) + ".quf"))
               .string();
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
