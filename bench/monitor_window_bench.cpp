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

#include "fake_drivers.h"
#include "monitors/live/rt_plot.h"
#include "monitorwindows/frm_rt_plot.h"

using namespace monitors;

namespace {

struct Clock : LiveMonitorHost {
    uint32_t now = 100000;
    uint32_t TickCount() override { return now; }
    bool MaxMinStream() override { return true; }
    int16_t TableRows() override { return 64; }
    int16_t TableCols() override { return 1; }
};

constexpr int kChannels = 64, kSamplesPerPass = 20;

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void BM_MonitorPass(benchmark::State& state) {
    testcontrol::fakes::FakeNetwork fake;
    auto node = fake.add("unit1", testcontrol::fcruxa, 1);
    Clock clock;
    RTPlotsCollection plots;
    fake.net.Monitors = &plots;
    plots.setNetwork(&fake.net);
    plots.setHost(&clock);
    plots.setWindowFactory(MakeMonitorWindowFactory(nullptr));
    for (int i = 1; i <= kChannels; ++i) {
        auto c = node->RTChans()->Add();
        c->ChanName = "ch" + std::to_string(i);
        c->FSMin = -10;
        c->FSMax = 10;
        c->SampleRate = 1000;
        c->setBufSize(1000);
        c->setLowerLimit(-9);
        c->setUpperLimit(9);
        fake.net.TotalChans->Add(c)->setChecked(true);
    }
    auto open = [&](const std::string& kind, int channels, int width, int height) {
        RTPlot& plot = *plots.AddPlot(kind);
        for (int i = 1; i <= channels; ++i)
            plot.RTChans->Add(fake.net.TotalChans->Item(i));
        plot.ShowMaxMin = true;
        plot.WidthInSeconds = 10;
        plot.Show();
        static_cast<MonitorWindow*>(plot.Window())->form()->resize(width, height);
    };
    open("StripChart", kChannels, 1200, 900);
    open("Overlay", kChannels, 1200, 700);
    open("Table", kChannels, 600, 1000);
    open("AngularGauge", 8, 900, 500);
    QApplication::processEvents();

    std::vector<double> passes, repaints;
    int64_t sample = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerPass; ++k, ++sample) {
            const double t = double(sample) / 1000;
            for (int c = 1; c <= kChannels; ++c) {
                const double y = 8 * std::sin(t * (1 + 0.1 * c)) + 1.5 * std::sin(t * 97 * c);
                node->RTChans()->Item(c)->AddXYPair(0, y, t, y - 0.3, y + 0.3);
            }
        }
        clock.now += 20;
        fake.net.CurrentNodeIndex = 1;
        fake.net.CurrentChanIndex = 0;
        QElapsedTimer pass;
        pass.start();
        for (int32_t m = 1; m <= plots.Count(); ++m)
            plots.ShowNewData(m, 1);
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
    plots.Clear();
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
