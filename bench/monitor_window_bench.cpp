// One drawing pass of the live monitors into their windows, as a unit's
// notification brings it: 64 channels at 1000 samples a second, a
// notification every 20 ms (50 Hz), and a strip chart, an overlay, a 64-row
// table and eight gauges open in offscreen windows, min/max bars on. The
// figure is the 99th percentile of the pass (the fan-out to every monitor,
// the samples appended to the displays); the repaint that follows in the
// event loop is timed on its own. Goal: a pass at most 10 ms at p99.
#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "simulated_monitors.h"

using namespace monitors;
using namespace bench_monitors;

namespace {

struct Clock : LiveMonitorHost {
    uint32_t now = 100000;
    uint32_t TickCount() override { return now; }
    bool MaxMinStream() override { return true; }
    int16_t TableRows() override { return 64; }
    int16_t TableCols() override { return 1; }
};

constexpr int kChannels = 64, kSamplesPerPass = 20;

void BM_MonitorPass(benchmark::State& state) {
    Clock clock;
    SimulatedMonitors monitors(clock);
    for (int i = 1; i <= kChannels; ++i)
        monitors.addChannel(1000, true);
    monitors.open("StripChart", kChannels, 1200, 900, true);
    monitors.open("Overlay", kChannels, 1200, 700, true);
    monitors.open("Table", kChannels, 600, 1000, true);
    monitors.open("AngularGauge", 8, 900, 500, true);
    QApplication::processEvents();

    std::vector<double> passes, repaints;
    int64_t sample = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerPass; ++k, ++sample) {
            const double t = double(sample) / 1000;
            for (int c = 1; c <= kChannels; ++c) {
                const double y = 8 * std::sin(t * (1 + 0.1 * c)) + 1.5 * std::sin(t * 97 * c);
                monitors.node->RTChans()->Item(c)->AddXYPair(0, y, t, y - 0.3, y + 0.3);
            }
        }
        clock.now += 20;
        QElapsedTimer pass;
        pass.start();
        monitors.notify();
        const double passSeconds = double(pass.nsecsElapsed()) * 1e-9;
        passes.push_back(passSeconds);
        state.SetIterationTime(passSeconds);
        QElapsedTimer repaint;
        repaint.start();
        QApplication::processEvents();
        repaints.push_back(double(repaint.nsecsElapsed()) * 1e-9);
    }
    state.counters["pass_p99_ms"] = percentile(passes, 0.99) * 1e3;
    state.counters["pass_max_ms"] = percentile(passes, 1.0) * 1e3;
    state.counters["repaint_p99_ms"] = percentile(repaints, 0.99) * 1e3;
    const auto slowest = std::max_element(passes.begin(), passes.end());
    std::printf("pass p99 %.2f ms (goal 10 ms) over %zu passes, median %.2f ms, slowest %.2f ms "
                "(pass %td); repaint p99 %.2f ms\n",
                percentile(passes, 0.99) * 1e3, passes.size(), percentile(passes, 0.5) * 1e3,
                *slowest * 1e3, slowest - passes.begin(), percentile(repaints, 0.99) * 1e3);
    monitors.plots.Clear();
}

} // namespace

BENCHMARK(BM_MonitorPass)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
