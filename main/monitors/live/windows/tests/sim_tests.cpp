// Monitor windows fed by the unit simulator (sim/ruxa) on loopback: the Ruxa
// driver fills the network's channels from the unit's stream, and the
// window's plots end up with the unit's records, each once, in order.
#include <QApplication>

#include <chrono>
#include <cmath>
#include <thread>

#include "displays/live_plot.h"
#include "monitor_test.h"
#include "monitors/live/rt_plot.h"
#include "monitorwindows/frm_rt_plot.h"
#include "pump_events.h"
#include "testcontrol/fc_nodes.h"
#include "unit_simulator.h"

namespace {

using namespace monitors;
using namespace testcontrol;

class MonitorOnAUnit : public monitor_test::MonitorTest {
  protected:
    void SetUp() override {
        MonitorTest::SetUp();
        ASSERT_TRUE(sim.Start(10));
        plots.setNetwork(&net);
        plots.setWindowFactory(MakeMonitorWindowFactory(nullptr));
        node = unit_sim::AddMonitoredUnit(net, plots);
        ASSERT_TRUE(node->Init());
    }
    void TearDown() override {
        unit_sim::RemoveMonitoredUnit(net, plots);
        sim.Stop();
        MonitorTest::TearDown();
    }

    // Monitoring starts as the panel starts it; the monitor's window.
    frmRTPlot& startMonitoring(RTPlot& plot) {
        plot.checked = true;
        plot.Show();
        plot.LiveShown = true;
        net.ResetTimeBase(false);
        net.setStreaming(true);
        return *static_cast<MonitorWindow*>(plot.Window())->form();
    }

    unit_sim::UnitSimulator sim;
    FCNodesCollection net;
    RTPlotsCollection plots;
    std::shared_ptr<FCNode> node;
};

// The unit's channel c sends float(sin(r * 0.05 + c) * 10) for record r,
// every 100th record being empty.
double unitValue(int64_t r, int c) {
    return double(float(std::sin(double(r) * 0.05 + c) * 10));
}

TEST_F(MonitorOnAUnit, TheWindowsPlotsHoldEveryRecordOnceInOrder) {
    auto strip = plots.AddPlot("StripChart");
    strip->RTChans->Add(net.TotalChans->Item(1));
    strip->RTChans->Add(net.TotalChans->Item(2));
    frmRTPlot& form = startMonitoring(*strip);
    ASSERT_EQ(form.rt.size(), 3u);
    const displays::TraceBuffer& first = form.rt[1]->model().Trace(0).Data;
    ASSERT_TRUE(PumpEventsUntil([&] { return first.size() >= 400; }, 8000)) << first.size();
    net.setStreaming(false);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const displays::TraceBuffer& data = form.rt[std::size_t(c + 1)]->model().Trace(0).Data;
        ASSERT_GT(data.size(), 300u);
        auto value = [c](int64_t r) { return unitValue(r, c); };
        int64_t r = -1;
        for (int64_t k = 0; k < 100000 && r < 0; ++k)
            if (k % 100 != 99 && value(k) == data.y(0) && value(k + 1) == data.y(1))
                r = k;
        ASSERT_GE(r, 0) << "the first point is no record of the unit";
        for (std::size_t j = 0; j < data.size(); ++j, ++r) {
            if (r % 100 == 99)
                ++r;
            ASSERT_EQ(data.y(j), value(r)) << "point " << j;
            if (j > 0) {
                ASSERT_GE(data.x(j), data.x(j - 1)) << "point " << j;
            }
        }
    }
}

// The program held up mid-stream (a loaded machine, a slow link): the
// unit's records wait in the socket and come in together, hundreds to one
// pass. Every point of the XY plot is still ch1 against ch2 of one record,
// each record once, in order.
TEST_F(MonitorOnAUnit, AnXYPlotsPointsAreTheChannelsOfOneRecordThroughAStall) {
    auto xy = plots.AddPlot("XYPlot");
    xy->RTChans->Add(net.TotalChans->Item(1));
    xy->RTChans->Add(net.TotalChans->Item(2));
    frmRTPlot& form = startMonitoring(*xy);
    ASSERT_NE(form.xy, nullptr);
    const displays::TraceBuffer& data = form.xy->model().Trace(0).Data;
    ASSERT_TRUE(PumpEventsUntil([&] { return data.size() >= 50; }, 8000)) << data.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::size_t held = data.size();
    std::size_t seen = held, largestStep = 0;
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            largestStep = std::max(largestStep, data.size() - seen);
            seen = data.size();
            return data.size() >= held + 500;
        },
        8000))
        << data.size();
    net.setStreaming(false);
    ASSERT_GE(largestStep, 100u) << "the stall's records came in small passes";
    int64_t r = -1;
    for (int64_t k = 0; k < 100000 && r < 0; ++k)
        if (k % 100 != 99 && unitValue(k, 0) == data.x(0) && unitValue(k, 1) == data.y(0))
            r = k;
    ASSERT_GE(r, 0) << "the first point is no record of the unit";
    for (std::size_t j = 0; j < data.size(); ++j, ++r) {
        if (r % 100 == 99)
            ++r;
        ASSERT_EQ(data.x(j), unitValue(r, 0)) << "point " << j;
        ASSERT_EQ(data.y(j), unitValue(r, 1)) << "point " << j;
    }
}

} // namespace
