// The live monitors' data path: a block of new samples (20 per channel: 1 kHz
// at 50 notifications a second) stored in 128 network channels and fanned
// out to 8 monitors of 16 channels each (4 strip charts, 2 overlays, a table
// and gauges), beside the least any data path must do in the same run: hand
// the same samples from plain arrays to the same displays. The displays are
// a sink that keeps the points, so the figures are the model's own.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "monitors/live/headless_window.h"
#include "monitors/live/rt_plot.h"
#include "ratio_reporter.h"
#include "testcontrol/fc_nodes.h"

namespace {

using namespace monitors;

constexpr int kMonitors = 8, kPerMonitor = 16, kChannels = kMonitors * kPerMonitor;
constexpr int kBlock = 20;

struct KeepingSink : LiveDisplaySink {
    KeepingSink() { points.reserve(1 << 16); }
    void AppendPoint(PlotId, int32_t trace, double x, double y) override {
        points.push_back({x, y + trace});
    }
    void ClearPlot(PlotId) override { points.clear(); }
    void ClearTrace(PlotId, int32_t) override {}
    void SetGaugeValue(int32_t, double value) override { points.push_back({0, value}); }
    void SetCell(int32_t, const std::string& text, uint32_t colour) override {
        cells += text.size() + colour;
    }
    void SetTabAlarmImage(int16_t, int16_t tab) override { cells += std::size_t(tab); }
    void drop() {
        if (points.size() > (1 << 15))
            points.clear();
    }
    std::vector<std::pair<double, double>> points;
    std::size_t cells = 0;
};

struct PacedHost : LiveMonitorHost {
    uint32_t tick = 0;
    uint32_t TickCount() override { return tick; }
};

struct Rig {
    Rig() {
        plots.setNetwork(&net);
        plots.setHost(&host);
        plots.setWindowFactory([this](RTPlot& owner) {
            return std::make_unique<HeadlessMonitorWindow>(owner, &sink);
        });
        for (int i = 0; i < kChannels; ++i) {
            auto c = net.TotalChans->Add();
            c->ChanName = "c" + std::to_string(i);
            c->setBufSize(1000);
            c->setLowerLimit(-1000);
            c->setUpperLimit(1000);
            channels.push_back(c);
        }
        const char* kinds[kMonitors] = {"StripChart", "StripChart", "StripChart", "StripChart",
                                        "Overlay",    "Overlay",    "Table",      "AngularGauge"};
        for (int m = 0; m < kMonitors; ++m) {
            auto plot = plots.AddPlot(kinds[m]);
            plot->setTableRows(8);
            plot->setTableCols(8);
            for (int j = 0; j < kPerMonitor; ++j)
                plot->RTChans->Add(channels[std::size_t(m * kPerMonitor + j)]);
            plot->Show();
        }
        x.resize(kBlock);
        values.resize(std::size_t(kBlock * kChannels));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = float(i % 97) - 48;
    }
    // The driver's part: one block into every channel.
    void store() {
        for (int k = 0; k < kBlock; ++k)
            x[std::size_t(k)] = time += 0.001;
        for (int c = 0; c < kChannels; ++c)
            channels[std::size_t(c)]->AddXYBlock(0, kBlock, x.data(), values.data() + c, kChannels,
                                                 false);
    }
    void fanOut() {
        host.tick += 20;
        for (int32_t m = 1; m <= kMonitors; ++m)
            plots.ShowNewData(m, 1);
        sink.drop();
    }
    testcontrol::FCNodesCollection net;
    PacedHost host;
    KeepingSink sink;
    RTPlotsCollection plots;
    std::vector<std::shared_ptr<testcontrol::FCChan>> channels;
    std::vector<double> x;
    std::vector<float> values;
    double time = 0;
};

Rig& rig() {
    static Rig r;
    return r;
}

// One notification's pass over every monitor, the block stored before it
// outside the timing. The 99th percentile of a pass is a counter.
void FanOutToEightMonitors(benchmark::State& state) {
    Rig& r = rig();
    std::vector<double> passes;
    for (auto _ : state) {
        state.PauseTiming();
        r.store();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        r.fanOut();
        passes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(passes.begin(), passes.end());
    state.counters["p99_pass_us"] = passes[passes.size() * 99 / 100] * 1e6;
    double total = 0;
    for (double p : passes)
        total += p;
    // Per sample of the block: 128 channels x 20 samples a pass.
    state.counters["ns_per_sample"] = total / double(passes.size()) / (kChannels * kBlock) * 1e9;
}

// The same samples from plain arrays straight to the same displays, through
// the same display interface: the strip charts' and overlays' points, the
// table's and gauges' newest values.
void PlainArraysToTheSameDisplays(benchmark::State& state) {
    Rig& r = rig();
    KeepingSink keeping;
    LiveDisplaySink* displays = &keeping;
    benchmark::DoNotOptimize(displays); // called as the monitors call it
    LiveDisplaySink& sink = *displays;
    std::vector<double> y(std::size_t(kBlock * kChannels));
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = double(r.values[i]);
    for (auto _ : state) {
        for (int m = 0; m < kMonitors; ++m)
            for (int j = 0; j < kPerMonitor; ++j) {
                const int c = m * kPerMonitor + j;
                if (m < 6) {
                    for (int k = 0; k < kBlock; ++k)
                        sink.AppendPoint({LivePlot::Strip, j + 1}, 0, r.x[std::size_t(k)],
                                         y[std::size_t(k * kChannels + c)]);
                } else
                    sink.SetGaugeValue(j + 1, y[std::size_t((kBlock - 1) * kChannels + c)]);
            }
        keeping.drop();
        benchmark::DoNotOptimize(keeping.points.data());
    }
}

BENCHMARK(FanOutToEightMonitors)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainArraysToTheSameDisplays)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return tzbench::runWithRatios(argc, argv,
                                  {{"FanOutToEightMonitors", "PlainArraysToTheSameDisplays", 4.0}});
}
