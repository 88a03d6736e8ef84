// The live monitors of a simulated unit in windows of their own, for the
// benchmarks that feed them: one node of a test network of stand-in drivers,
// its channels checked for monitoring, and the monitors' own collection with
// its window factory.
#pragma once

#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fake_drivers.h"
#include "monitors/live/rt_plot.h"
#include "monitorwindows/frm_rt_plot.h"

namespace bench_monitors {

class SimulatedMonitors {
  public:
    explicit SimulatedMonitors(monitors::LiveMonitorHost& host)
        : node(fake.add("unit1", testcontrol::fcruxa, 1)) {
        fake.net.Monitors = &plots;
        plots.setNetwork(&fake.net);
        plots.setHost(&host);
        plots.setWindowFactory(monitors::MakeMonitorWindowFactory(nullptr));
    }

    // A channel of the unit, -10 to 10 at `sampleRate`, with limits where
    // given.
    void addChannel(int sampleRate, bool limits) {
        auto c = node->RTChans()->Add();
        c->ChanName = "ch" + std::to_string(node->RTChans()->Count());
        c->FSMin = -10;
        c->FSMax = 10;
        c->SampleRate = sampleRate;
        c->setBufSize(1000);
        if (limits) {
            c->setLowerLimit(-9);
            c->setUpperLimit(9);
        }
        fake.net.TotalChans->Add(c)->setChecked(true);
    }

    // A monitor of the first `channels` channels, 10 seconds wide, shown in
    // a window of the size given; the window.
    monitors::frmRTPlot& open(const std::string& kind, int channels, int width, int height,
                              bool maxMin) {
        monitors::RTPlot& plot = *plots.AddPlot(kind);
        for (int i = 1; i <= channels; ++i)
            plot.RTChans->Add(fake.net.TotalChans->Item(i));
        plot.ShowMaxMin = maxMin;
        plot.WidthInSeconds = 10;
        plot.Show();
        monitors::frmRTPlot& form = *static_cast<monitors::MonitorWindow*>(plot.Window())->form();
        form.resize(width, height);
        return form;
    }

    // The samples added since the last call go to every monitor, as a
    // notification of the unit brings them.
    void notify() {
        fake.net.CurrentNodeIndex = 1;
        fake.net.CurrentChanIndex = 0;
        for (int32_t m = 1; m <= plots.Count(); ++m)
            plots.ShowNewData(m, 1);
    }

    testcontrol::fakes::FakeNetwork fake;
    std::shared_ptr<testcontrol::FCNode> node;
    monitors::RTPlotsCollection plots;
};

// The value below which the share `p` of `values` lies.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

} // namespace bench_monitors
