// Monitors fed by the unit simulator (sim/ruxa) on loopback: the Ruxa driver
// fills the network's channels from the unit's streams and raises the
// node's notifications, which reach the monitors as the panel hands them on.
#include <cmath>

#include "live_fixture.h"
#include "pump_events.h"
#include "unit_simulator.h"

namespace live_test {
namespace {

using namespace testcontrol;

class MonitorsOnAUnit : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start(10));
        plots.setNetwork(&net);
        plots.setHost(&host);
        plots.setWindowFactory([this](RTPlot& owner) {
            return std::make_unique<HeadlessMonitorWindow>(owner, &sink);
        });
        node = unit_sim::AddMonitoredUnit(net, plots);
        ASSERT_TRUE(node->Init());
    }
    void TearDown() override {
        unit_sim::RemoveMonitoredUnit(net, plots);
        sim.Stop();
    }
    // Monitoring starts as the panel starts it: the ticked monitors shown,
    // the time base reset, the streams on.
    void startMonitoring(std::shared_ptr<RTPlot> plot) {
        plot->checked = true;
        plot->Show();
        plot->LiveShown = true;
        net.ResetTimeBase(false);
        net.setStreaming(true);
    }

    unit_sim::UnitSimulator sim;
    FCNodesCollection net;
    TestHost host;
    RecordingSink sink;
    RTPlotsCollection plots;
    std::shared_ptr<FCNode> node;
};

// The points of one trace, in the order they were appended.
std::vector<std::pair<double, double>> pointsOf(const RecordingSink& sink,
                                                const std::string& plot) {
    std::vector<std::pair<double, double>> points;
    for (const auto& p : sink.points)
        if (p.plot == plot && p.trace == 0)
            points.emplace_back(p.x, p.y);
    return points;
}

TEST_F(MonitorsOnAUnit, AStripChartDrawsEveryRecordTheUnitSentOnce) {
    auto strip = plots.AddPlot("StripChart");
    strip->RTChans->Add(node->RTChans()->Item(1));
    strip->RTChans->Add(node->RTChans()->Item(2));
    startMonitoring(strip);
    auto first = node->RTChans()->Item(1);
    ASSERT_TRUE(PumpEventsUntil([&] { return first->CurrentCount(0) >= 600; }, 8000))
        << first->CurrentCount(0);
    net.setStreaming(false);
    // The unit's channel c sends float(sin(r * 0.05 + c) * 10) for record r,
    // every 100th record being empty. The first pass draws the newest sample
    // of its time; from there every record follows once, in order.
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        auto points = pointsOf(sink, "S" + std::to_string(c + 1));
        ASSERT_GT(points.size(), 400u);
        auto value = [c](int64_t r) { return double(float(std::sin(double(r) * 0.05 + c) * 10)); };
        int64_t r = -1;
        for (int64_t k = 0; k < 100000 && r < 0; ++k)
            if (k % 100 != 99 && value(k) == points[0].second && value(k + 1) == points[1].second)
                r = k;
        ASSERT_GE(r, 0) << "the first point is no record of the unit";
        for (std::size_t j = 0; j < points.size(); ++j, ++r) {
            if (r % 100 == 99)
                ++r;
            ASSERT_EQ(points[j].second, value(r)) << "point " << j;
            // A record after an empty one takes its predecessor's time.
            if (j > 0) {
                ASSERT_GE(points[j].first, points[j - 1].first) << "point " << j;
            }
        }
    }
    EXPECT_EQ(std::count(sink.log.begin(), sink.log.end(), "clear S1"), 0);
}

TEST_F(MonitorsOnAUnit, AQuvStripChartDrawsTheUnitsBlocks) {
    auto strip = plots.AddPlot("QuvStripChart");
    strip->RTChans->Add(node->RTChans()->Item(2));
    startMonitoring(strip);
    ASSERT_TRUE(PumpEventsUntil([&] { return pointsOf(sink, "S1").size() >= 100; }, 8000));
    net.setStreaming(false);
    // accel2 is the only channel the stream asked for, so the unit sends
    // its first sine, sampled at 100 per second.
    auto points = pointsOf(sink, "S1");
    for (std::size_t j = 0; j < points.size(); ++j) {
        ASSERT_NEAR(points[j].second, std::sin(points[j].first * 100 * 0.05) * 10, 1e-6) << j;
        if (j > 0) {
            ASSERT_NEAR(points[j].first - points[j - 1].first, 0.01, 1e-9) << j;
        }
    }
    EXPECT_EQ(host.status, (std::vector<std::string>{"accel2"}));
}

} // namespace
} // namespace live_test
