// A network of one unit with eight live channels, its monitors as the
// program's RTPlotsCollection, and headless monitor windows that record what
// each drawing pass writes to their displays.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_drivers.h"
#include "monitors/live/headless_window.h"
#include "monitors/live/rt_plot.h"

namespace live_test {

using namespace monitors;
using testcontrol::FCChan;

// What the displays were told, one line per call: "S2/0 (1.5,7)" is a point
// (x, y) on trace 0 of strip chart 2; O is an overlay plot (by tab), XY the
// XY plot.
struct RecordingSink : LiveDisplaySink {
    static std::string name(PlotId p) {
        const char* kind = p.kind == LivePlot::Strip     ? "S"
                           : p.kind == LivePlot::Overlay ? "O"
                                                         : "XY";
        return p.kind == LivePlot::XY ? std::string(kind) : kind + std::to_string(p.index);
    }
    static std::string number(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", v);
        return text;
    }
    void BeginBatch(PlotId p) override {
        if (batches)
            log.push_back("begin " + name(p));
    }
    void EndBatch(PlotId p) override {
        if (batches)
            log.push_back("end " + name(p));
    }
    void AppendPoint(PlotId p, int32_t trace, double x, double y) override {
        points.push_back({name(p), trace, x, y});
        log.push_back(name(p) + "/" + std::to_string(trace) + " (" + number(x) + "," + number(y) +
                      ")");
    }
    void ClearPlot(PlotId p) override { log.push_back("clear " + name(p)); }
    void ClearTrace(PlotId p, int32_t trace) override {
        log.push_back("clear " + name(p) + "/" + std::to_string(trace));
    }
    void SetGaugeValue(int32_t channel, double value) override {
        log.push_back("gauge " + std::to_string(channel) + " " + number(value));
    }
    void SetCell(int32_t channel, const std::string& text, uint32_t colour) override {
        char c[16];
        std::snprintf(c, sizeof c, "%06X", colour);
        log.push_back("cell " + std::to_string(channel) + " '" + text + "' " + c);
    }
    void SetTabAlarmImage(int16_t state, int16_t tab) override {
        static const char* images[] = {"AlarmNever", "AlarmBefore", "AlarmNow"};
        log.push_back("tab " + std::to_string(tab) + " " + images[state]);
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }
    // What was drawn, without the tabs' alarm lamps.
    std::vector<std::string> takeDrawn() {
        std::vector<std::string> drawn;
        for (std::string& line : take())
            if (line.rfind("tab ", 0) != 0)
                drawn.push_back(std::move(line));
        return drawn;
    }
    std::vector<std::string> log;
    // Every point appended, at full precision.
    struct Point {
        std::string plot;
        int32_t trace;
        double x, y;
    };
    std::vector<Point> points;
    bool batches = false;
};

struct TestHost : LiveMonitorHost {
    uint32_t tick = 100000;
    int16_t rows = 5, cols = 4;
    bool maxMin = false;
    std::vector<std::string> status, debug, failures;
    int16_t TableRows() override { return rows; }
    int16_t TableCols() override { return cols; }
    bool MaxMinStream() override { return maxMin; }
    uint32_t TickCount() override { return tick; }
    void ShowTestStatus(const std::string& text) override { status.push_back(text); }
    void DebugStatus(const std::string& text) override { debug.push_back(text); }
    void MonitorFailed(const std::string& caption, const std::string& error) override {
        failures.push_back(caption + ": " + error);
    }
};

class LiveMonitorTest : public ::testing::Test {
  protected:
    LiveMonitorTest() {
        net.Monitors = &plots;
        plots.setNetwork(&net);
        plots.setHost(&host);
        plots.setWindowFactory([this](RTPlot& owner) {
            return std::make_unique<HeadlessMonitorWindow>(owner, &sink);
        });
        node = f.add("unit1", testcontrol::fcruxa, 1);
        for (int i = 1; i <= 8; ++i) {
            auto c = node->RTChans()->Add();
            c->ChanName = "c" + std::to_string(i);
            c->SampleRate = 1000;
            c->setBufSize(1000);
            c->setLowerLimit(-100);
            c->setUpperLimit(100);
            auto total = net.TotalChans->Add(c);
            total->setChecked(true);
        }
    }
    ~LiveMonitorTest() override { net.Monitors->Clear(); }
    std::shared_ptr<FCChan> chan(int i) { return node->RTChans()->Item(i); }
    // A shown monitor of `kind` over the unit's channels `channels`.
    std::shared_ptr<RTPlot> monitor(const std::string& kind, std::vector<int> channels) {
        auto plot = plots.AddPlot(kind);
        for (int i : channels)
            plot->RTChans->Add(chan(i));
        plot->Show();
        return plot;
    }
    // Samples (x, y) on the real-time stream of channel i.
    void feed(int i, std::vector<std::pair<double, double>> samples) {
        for (auto [x, y] : samples)
            chan(i)->AddXYPair(0, y, x);
    }
    void feedQuv(int i, std::vector<double> x, std::vector<double> y) {
        chan(i)->PushQuvBuffer({std::move(x), std::move(y)});
    }
    // The notification the unit raises: chanIndex names the channel of a Quv
    // block, 0 for the real-time stream. Every monitor hears it.
    void notify(int16_t chanIndex = 0) {
        net.CurrentNodeIndex = 1;
        net.CurrentChanIndex = chanIndex;
        for (int32_t m = 1; m <= plots.Count(); ++m)
            plots.ShowNewData(m, 1);
    }
    LiveDataPath& path(RTPlot& plot) {
        return static_cast<HeadlessMonitorWindow*>(plot.Window())->Path();
    }

    testcontrol::fakes::FakeNetwork f;
    testcontrol::FCNodesCollection& net = f.net;
    TestHost host;
    RecordingSink sink;
    RTPlotsCollection plots;
    std::shared_ptr<testcontrol::FCNode> node;
};

} // namespace live_test
