// keloPlotDraw of long Quf channels into a 1920 x 1080 surface, beside the
// plain minimum and maximum pass over the same samples through keloapi: the
// reduction is the work, drawing should add little.
#include <QImage>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "gdi/gdi.h"
#include "kelo_stack.h"
#include "ratio_reporter.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The two fixtures are function-local statics, so their handles live until the program ends and
// both the plain pass and the drawing use the same channels.
struct Fixture {
    std::vector<KeloHandle> channels;
    KeloHandle list = 0;
};

std::filesystem::path folder() {
    return std::filesystem::temp_directory_path() / "tz-plot-bench";
}

// The values depend only on `n` and `seed`: a sine of amplitude 100 whose frequency grows with
// `seed + 1`, plus noise of standard deviation 5. The sine restarts at phase zero in each call.
std::vector<float> signal(std::size_t n, unsigned seed) {
    std::vector<float> v(n);
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, 5);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = float(100 * std::sin(double(i) * 1e-4 * (seed + 1))) + noise(random);
    return v;
}

// A Quf file of `count` channels of `samples` each, written in slices so
// that 10^8 samples never sit in memory twice.
Fixture writeFile(const std::string& name, int count, int64_t samples) {
    std::filesystem::create_directories(folder());
    const std::string file = (folder() / name).string();
    // A file left by an earlier run is used as it stands, so a change to the signal, count or
    // length shows only after the file is deleted or the name changed.
    if (!std::filesystem::exists(file)) {
        const char* mode = "WRITE";
        for (int c = 0; c < count; ++c) {
            KeloHandle channel = kelo_stack::newHistory("Channel " + std::to_string(c + 1), 1000,
                                                        kelo_stack::ignore);
            keloChannelWriteHeader(channel, file.c_str(), mode);
            // Only the first channel opens the file with WRITE; the later ones append, so all end
            // up in one file.
            mode = "APPEND";
            const int64_t slice = 10'000'000;
            // 10^8 samples take ten slices; 10^6 samples fit in one, cut short by the `std::min`
            // below.
            for (int64_t at = 0; at < samples; at += slice)
                kelo_stack::writeFloats(
                    channel, signal(std::size_t(std::min(slice, samples - at)), unsigned(c + at)),
                    1 << 20);
            keloObjectDelete(channel);
        }
        // The written file is closed before `addFile` below opens it for reading.
        keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
    }
    Fixture f;
    f.channels = kelo_stack::addFile(file, f.list, kelo_stack::ignore);
    return f;
}

Fixture& longChannel() {
    // Built on the first call, while the benchmark's arguments are evaluated, so writing the file
    // stays outside the timed loop.
    static Fixture f = writeFile("long-1e8.quf", 1, 100'000'000);
    return f;
}

Fixture& sixteenChannels() {
    static Fixture f = writeFile("sixteen-1e6.quf", 16, 1'000'000);
    return f;
}

void minMaxPass(benchmark::State& state, Fixture& f) {
    std::vector<float> block(1 << 20);
    for (auto _ : state) {
        float lo = INFINITY, hi = -INFINITY;
        for (KeloHandle c : f.channels) {
            // The previous iteration left the channel at its end; without this seek the next one
            // would find no samples to read.
            keloChannelDataSeek(c, 0, "POSITION_ABSOLUTE");
            // Reads up to 1048576 values at a time, and the last block may be shorter, so only the
            // first `got` values count.
            for (int32_t got;
                 (got = keloChannelGetDataFloat(c, int32_t(block.size()), block.data())) > 0;)
                for (int32_t i = 0; i < got; ++i) {
                    lo = std::min(lo, block[std::size_t(i)]);
                    hi = std::max(hi, block[std::size_t(i)]);
                }
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}

void plotDraw(benchmark::State& state, Fixture& f) {
    // The plot and surface are made once, outside the timing; each iteration times one clear and
    // one full draw.
    KeloHandle plot = keloObjectNew(kelo_stack::root(), "KELO::Plot::OverPlot");
    for (std::size_t i = 0; i < f.channels.size(); ++i)
        keloObjectSetObject(plot, "Channels", nullptr, int32_t(i), f.channels[i]);
    const gdi::SurfaceId surface = gdi::createImageSurface(kWidth, kHeight);
    for (auto _ : state) {
        gdi::clearSurface(surface);
        if (keloPlotDraw(plot, 0, kWidth, 0, kHeight, surface) != 1)
            state.SkipWithError("keloPlotDraw failed");
    }
    // Optional: saves the last drawing, named by channel count, such as bench-16.png, before the
    // surface is deleted.
    if (const char* shots = std::getenv("TZ_PLOT_SCREENSHOTS"))
        gdi::surfaceImage(surface)->save(QString(shots) + "/bench-" +
                                         QString::number(f.channels.size()) + ".png");
    gdi::deleteSurface(surface);
    keloObjectDelete(plot);
}

void BM_MinMaxPass_1e8(benchmark::State& s) {
    minMaxPass(s, longChannel());
}
void BM_PlotDraw_1e8(benchmark::State& s) {
    plotDraw(s, longChannel());
}
void BM_MinMaxPass_16x1e6(benchmark::State& s) {
    minMaxPass(s, sixteenChannels());
}
void BM_PlotDraw_16x1e6(benchmark::State& s) {
    plotDraw(s, sixteenChannels());
}

// UseRealTime adds "/real_time" to the reported name, and the ratio pairs in main must spell it
// the same way.
BENCHMARK(BM_MinMaxPass_1e8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotDraw_1e8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinMaxPass_16x1e6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotDraw_16x1e6)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!kelo_stack::startKernel()) {
        std::fprintf(stderr, "the staged kernel did not start\n");
        return 1;
    }
    // With a goal of 1.5, a plain pass of 200 ms allows 300 ms for the drawing.
    const int result = tzbench::runWithRatios(
        argc, argv,
        {{"BM_PlotDraw_1e8/real_time", "BM_MinMaxPass_1e8/real_time", 1.5},
         {"BM_PlotDraw_16x1e6/real_time", "BM_MinMaxPass_16x1e6/real_time", 1.5}});
    kelo_stack::stopKernel();
    return result;
}
