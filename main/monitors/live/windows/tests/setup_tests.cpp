// The per-kind display set-up of a monitor window, planned without widgets.
#include "monitor_test.h"
#include "monitorwindows/display_setup.h"

using namespace monitors;
using monitor_test::MonitorTest;

namespace {

// Checks what PlanDisplays makes of a monitor's settings: how many displays of which kind, their
// tabs, axis ranges, titles and trace capacities. The plan is plain data, so no window is opened;
// its second argument says whether the network is streaming. The call can also change the
// settings, as it lowers ChansPerTab to the number of channels, so a test that plans several times
// from one monitor has to mind what the last call left.
struct Built {
    std::size_t strips, overlays, xyTraces, gauges, cells;
    std::vector<std::string> tabs;
};

} // namespace

TEST_F(MonitorTest, EachKindBuildsItsOwnDisplays) {
    struct Case {
        const char* kind;
        int16_t chansPerTab;
        Built built;
    };
    // Eight channels; a table of 2 rows x 3 columns.
    const Case cases[] = {
        {"StripChart", 6, {8, 0, 0, 0, 0, {"1-6", "7-8"}}},
        {"QuvStripChart", 6, {8, 0, 0, 0, 0, {"1-6", "7-8"}}},
        {"Overlay", 4, {0, 2, 0, 0, 0, {"1-4", "5-8"}}},
        {"QuvOverlay", 4, {0, 2, 0, 0, 0, {"1-4", "5-8"}}},
        {"QuvFFT", 3, {0, 3, 0, 0, 0, {"1-3", "4-6", "7-8"}}},
        {"XYPlot", 1, {0, 0, 7, 0, 0, {}}},
        {"QuvXYPlot", 1, {0, 0, 7, 0, 0, {}}},
        {"AngularGauge", 1, {0, 0, 0, 8, 0, {}}},
        {"Annunciator", 2, {0, 0, 0, 0, 8, {}}},
        {"Table", 50, {0, 0, 0, 0, 8, {"1-6", "7-8"}}},
        {"TableAll", 50, {0, 0, 0, 0, 8, {"1-6", "7-8"}}},
        {"stripchart", 6, {0, 0, 0, 0, 0, {}}},
        {"None", 1, {0, 0, 0, 0, 0, {}}},
    };
    // Strip charts have a display per channel and overlays one per tab: 8 channels at 3 per tab
    // give three spectra. An XY plot has 7 traces because its first channel is the X axis. Kinds
    // are matched with their case, so "stripchart" builds nothing.
    auto& m = monitor("StripChart", 8);
    // 2 x 3 = 6 cells fill a tab, which is why the table rows expect "1-6" and "7-8" in spite of
    // their 50 channels per tab.
    m.TableRows = 2;
    m.TableCols = 3;
    for (const Case& c : cases) {
        m.PlotMode = c.kind;
        // Set again for every row, since planning may have lowered it for the row before.
        m.ChansPerTab = c.chansPerTab;
        DisplaySetup plan = PlanDisplays(m, false);
        EXPECT_EQ(plan.strips.size(), c.built.strips) << c.kind;
        EXPECT_EQ(plan.overlays.size(), c.built.overlays) << c.kind;
        // Kinds other than the XY plots leave xy empty, which counts as no traces here.
        EXPECT_EQ(plan.xy ? plan.xy->traces.size() : 0u, c.built.xyTraces) << c.kind;
        EXPECT_EQ(plan.gauges.size(), c.built.gauges) << c.kind;
        EXPECT_EQ(plan.cells.size(), c.built.cells) << c.kind;
        EXPECT_EQ(plan.tabs, c.built.tabs) << c.kind;
    }
    // A monitor without channels builds nothing and keeps its tab size.
    testcontrol::MonitorSettings empty;
    empty.PlotMode = "StripChart";
    empty.ChansPerTab = 6;
    DisplaySetup none = PlanDisplays(empty, false);
    EXPECT_TRUE(none.tabs.empty());
    EXPECT_TRUE(none.strips.empty());
    // The lowering to the channel count must not apply to an empty monitor, or its tab size would
    // be lost as 0.
    EXPECT_EQ(empty.ChansPerTab, 6);
}

TEST_F(MonitorTest, StripChartsTakeTheirRangesAndCapacityFromTheChannels) {
    auto& m = monitor("StripChart", 3);
    m.ChansPerTab = 6;
    m.WidthInSeconds = 10;
    DisplaySetup plan = PlanDisplays(m, false);
    EXPECT_EQ(plan.tabs, std::vector<std::string>{"1-3"});
    EXPECT_EQ(m.ChansPerTab, 3) << "lowered to the channel count, and kept";
    const PlotSetup& second = plan.strips[1];
    EXPECT_EQ(second.title, "ch2");
    EXPECT_EQ(second.y.min, -20);
    // An axis is kept as its lower end and its length: -20 to 20 has a span of 40.
    EXPECT_EQ(second.y.span, 40);
    EXPECT_EQ(second.y.title, "ch2");
    EXPECT_EQ(second.x.min, 0);
    EXPECT_EQ(second.x.span, 10);
    // 900 points for each second of width: 10 s give 9000.
    EXPECT_EQ(second.traces[0].capacity, 9000);

    // While the network streams a trace keeps the capacity it has.
    EXPECT_FALSE(PlanDisplays(m, true).strips[0].traces[0].capacity.has_value());

    // The Quv strip chart keeps three points per sample of its width.
    m.PlotMode = "QuvStripChart";
    m.RTChans->Item(1)->SampleRate = 100;
    // 3 points x 10 s x 100 samples a second.
    EXPECT_EQ(PlanDisplays(m, false).strips[0].traces[0].capacity, 3000);

    // A width of 0 s or less (from a setup file or a script) draws as 30 s.
    m.PlotMode = "StripChart";
    m.WidthInSeconds = 0;
    // 30 s x 900. The first channel now runs at 100 samples a second, so the figure also shows
    // that a plain strip chart's capacity does not follow the rate.
    EXPECT_EQ(PlanDisplays(m, false).strips[0].traces[0].capacity, 27000);
}

TEST_F(MonitorTest, OverlaysAndSpectraSpanTheirTabsChannels) {
    auto& m = monitor("Overlay", 3);
    m.ChansPerTab = 2;
    m.WidthInSeconds = 10;
    m.LogScale = true;
    DisplaySetup plan = PlanDisplays(m, false);
    ASSERT_EQ(plan.overlays.size(), 2u);
    // Tab 1 holds ch1 (-10..10) and ch2 (-20..20); tab 2 ch3 alone.
    EXPECT_EQ(plan.overlays[0].y.min, -20);
    // The axis reaches from the lowest FSMin to the highest FSMax on the tab, so ch2 decides both
    // ends.
    EXPECT_EQ(plan.overlays[0].y.span, 40);
    EXPECT_EQ(plan.overlays[1].y.min, -30);
    EXPECT_FALSE(plan.overlays[0].y.titleShown);
    EXPECT_FALSE(plan.overlays[0].y.logarithmic) << "LogScale is the spectrum's alone";
    EXPECT_EQ(plan.overlays[0].traces[1].name, "ch2");
    // Twice the 10000 samples that 10 s at 1000 a second bring.
    EXPECT_EQ(plan.overlays[0].traces[1].capacity, 20000);
    EXPECT_FALSE(plan.overlays[0].traces[1].markers);

    m.PlotMode = "QuvOverlay";
    // Only ch1 gets a new rate, and the trace read below is its own.
    m.RTChans->Item(1)->SampleRate = 250;
    EXPECT_EQ(PlanDisplays(m, false).overlays[0].traces[0].capacity, 2500) << "10 s x 250/s";

    // Two channels at 1000 and 200 samples a second: 0..500 Hz; one at 2000
    // alone: 0..1000 Hz.
    m.PlotMode = "QuvFFT";
    m.ChansPerTab = 2;
    m.RTChans->Item(1)->SampleRate = 1000;
    m.RTChans->Item(2)->SampleRate = 200;
    m.RTChans->Item(3)->SampleRate = 2000;
    plan = PlanDisplays(m, false);
    // A spectrum ends at half the sample rate, and the fastest channel on the tab sets it: 1000 /
    // 2 = 500, with the 200 of its neighbour making no difference.
    EXPECT_EQ(plan.overlays[0].x.span, 500);
    EXPECT_EQ(plan.overlays[0].x.title, "Frequency (Hz)");
    EXPECT_EQ(plan.overlays[0].y.title, "FFT Magnitude");
    EXPECT_TRUE(plan.overlays[0].y.titleShown);
    // LogScale has been true since the top of the test; this is the first kind in it that heeds
    // the setting.
    EXPECT_TRUE(plan.overlays[0].y.logarithmic);
    EXPECT_EQ(plan.overlays[1].x.span, 1000);
}

TEST_F(MonitorTest, XYPlotsShareTheirPointsAmongTheYChannels) {
    auto& m = monitor("XYPlot", 5);
    // Without its trace a plot must still show something, so the points get markers when the lines
    // are off.
    m.TraceVisible = false;
    DisplaySetup plan = PlanDisplays(m, false);
    ASSERT_TRUE(plan.xy);
    EXPECT_EQ(plan.xy->x.min, -10);
    EXPECT_EQ(plan.xy->x.span, 20);
    EXPECT_EQ(plan.xy->x.title, "ch1");
    EXPECT_TRUE(plan.xy->x.titleShown);
    // The widest Y channel is ch5 with -50 to 50; the X channel's range plays no part.
    EXPECT_EQ(plan.xy->y.min, -50) << "over channels 2..5 only";
    EXPECT_EQ(plan.xy->y.span, 100);
    ASSERT_EQ(plan.xy->traces.size(), 4u);
    for (const TraceSetup& t : plan.xy->traces) {
        // Four traces of 5000 points make 20000 together.
        EXPECT_EQ(t.capacity, 5000);
        EXPECT_TRUE(t.markers);
        EXPECT_FALSE(t.lines);
    }
    EXPECT_EQ(plan.xy->traces[0].name, "ch2");

    // One channel is enough for the X axis but leaves no Y channel, so the Y range falls back to 0
    // with no span, and no limits are read from an absent channel.
    testcontrol::MonitorSettings single;
    single.PlotMode = "XYPlot";
    single.RTChans->Add(networkChannel("x", -1, 1));
    plan = PlanDisplays(single, false);
    EXPECT_EQ(plan.xy->x.title, "x");
    EXPECT_EQ(plan.xy->y.min, 0);
    EXPECT_EQ(plan.xy->y.span, 0);
    EXPECT_TRUE(plan.xy->traces.empty());
}

TEST_F(MonitorTest, TableCellsFillTabsColumnByColumnAndGaugesTakeTheChannel) {
    auto& m = monitor("Table", 7);
    m.TableRows = 2;
    m.TableCols = 3;
    DisplaySetup plan = PlanDisplays(m, false);
    EXPECT_EQ(plan.cellsPerTab, 6);
    EXPECT_EQ(plan.tabs, (std::vector<std::string>{"1-6", "7"}));
    struct Place {
        int32_t tab, row, column;
    };
    // Tabs count from 1, rows and columns from 0. A column is filled downwards before the next
    // begins: the fourth channel has index 3, so row 3 % 2 = 1 and column 3 / 2 = 1. The seventh
    // starts tab 2.
    const Place places[] = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1},
                            {1, 0, 2}, {1, 1, 2}, {2, 0, 0}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(plan.cells[i].tab, places[i].tab) << i + 1;
        EXPECT_EQ(plan.cells[i].row, places[i].row) << i + 1;
        EXPECT_EQ(plan.cells[i].column, places[i].column) << i + 1;
        EXPECT_TRUE(plan.cells[i].strip);
        EXPECT_EQ(plan.cells[i].channum, int16_t(i + 1));
    }
    // A table size of 0 (no workspace option either) still gives cells a tab.
    m.TableRows = 0;
    // 0 rows count as 1, so a tab has 1 x 3 cells and 7 channels need three tabs.
    EXPECT_EQ(PlanDisplays(m, false).tabs.size(), 3u);

    m.PlotMode = "AngularGauge";
    plan = PlanDisplays(m, false);
    EXPECT_EQ(plan.gauges[2].caption, "ch3");
    EXPECT_EQ(plan.gauges[2].units, "ue");
    EXPECT_EQ(plan.gauges[2].min, -30);
    EXPECT_EQ(plan.gauges[2].max, 30);
    EXPECT_TRUE(plan.tabs.empty());

    EXPECT_TRUE(SpaceBarStepsTabs("Table"));
    EXPECT_TRUE(SpaceBarStepsTabs("QuvFFT"));
    // The Quv strip chart does have tabs in its plan, yet the space bar does not step them; the
    // annunciator has none to step.
    EXPECT_FALSE(SpaceBarStepsTabs("QuvStripChart"));
    EXPECT_FALSE(SpaceBarStepsTabs("Annunciator"));
}
