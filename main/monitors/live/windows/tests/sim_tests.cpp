// A strip-chart window fed by the unit simulator (sim/ruxa) on loopback: the
// Ruxa driver fills the network's channels from the unit's stream, and the
// window's plots end up with the unit's records, each once, in order.
#include <QApplication>

#include <cmath>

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

class StripChartOnAUnit : public monitor_test::MonitorTest {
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

    unit_sim::UnitSimulator sim;
    FCNodesCollection net;
    RTPlotsCollection plots;
    std::shared_ptr<FCNode> node;
};

TEST_F(StripChartOnAUnit, TheWindowsPlotsHoldEveryRecordOnceInOrder) {
    auto strip = plots.AddPlot("StripChart");
    strip->RTChans->Add(net.TotalChans->Item(1));
    strip->RTChans->Add(net.TotalChans->Item(2));
    // Monitoring starts as the panel starts it.
    strip->checked = true;
    strip->Show();
    strip->LiveShown = true;
    net.ResetTimeBase(false);
    net.setStreaming(true);
    frmRTPlot& form = *static_cast<MonitorWindow*>(strip->Window())->form();
    ASSERT_EQ(form.rt.size(), 3u);
    const displays::TraceBuffer& first = form.rt[1]->model().Trace(0).Data;
    ASSERT_TRUE(PumpEventsUntil([&] { return first.size() >= 400; }, 8000)) << first.size();
    net.setStreaming(false);
    // The unit's channel c sends float(sin(r * 0.05 + c) * 10) for record r,
    // every 100th record being empty.
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const displays::TraceBuffer& data = form.rt[std::size_t(c + 1)]->model().Trace(0).Data;
        ASSERT_GT(data.size(), 300u);
        auto value = [c](int64_t r) { return double(float(std::sin(double(r) * 0.05 + c) * 10)); };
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

} // namespace
