// One drawing pass per notification, through the real network model: the
// unit's channels hold the samples, the monitors are the program's
// RTPlotsCollection, and headless windows record what each pass draws.
#include <cmath>

#include "live_fixture.h"

namespace live_test {
namespace {

using Lines = std::vector<std::string>;

TEST_F(LiveMonitorTest, EachKindHearsOnlyItsOwnStream) {
    struct Case {
        const char* kind;
        int16_t chanIndex;
        bool draws;
    } cases[] = {{"StripChart", 0, true},    {"StripChart", 3, false},  {"QuvStripChart", 0, false},
                 {"QuvStripChart", 1, true}, {"AngularGauge", 0, true}, {"AngularGauge", 1, false},
                 {"QuvFFT", 0, false},       {"Annunciator", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.chanIndex));
        plots.Clear();
        auto m = monitor(c.kind, {1});
        feed(1, {{0.5, 7}});
        feedQuv(1, {0.5}, {7});
        const uint32_t before = path(*m).LastFullRefresh();
        host.tick += 1000;
        notify(c.chanIndex);
        EXPECT_EQ(!sink.take().empty(), c.draws);
        // Only a notification the kind takes counts towards its refreshes.
        EXPECT_EQ(path(*m).LastFullRefresh() != before, c.draws);
    }
}

TEST_F(LiveMonitorTest, TextDisplaysAreRewrittenAtMostEveryHalfSecond) {
    auto table = monitor("Table", {1});
    feed(1, {{0.1, 5}});
    struct Step {
        uint32_t tick;
        bool full;
    };
    // After a full refresh at 9000: 10000 and 10501 are full refreshes,
    // 10400 is not, and neither would 10500 be after 10000.
    host.tick = 9000;
    notify();
    sink.take();
    for (Step s : {Step{10000, true}, Step{10400, false}, Step{10500, false}, Step{10501, true}}) {
        SCOPED_TRACE(s.tick);
        host.tick = s.tick;
        notify();
        EXPECT_EQ(path(*table).FullRefresh(), s.full);
        EXPECT_EQ(sink.take().empty(), !s.full);
    }
    // The 32-bit tick count wraps after 49.7 days: the time still passes.
    host.tick = 0xFFFFFF00u;
    notify();
    host.tick = 0x00000100u;
    notify();
    EXPECT_TRUE(path(*table).FullRefresh());
}

TEST_F(LiveMonitorTest, AFirstPassDrawsOnlyTheNewestSampleAndThenEveryNewOne) {
    for (int k = 1; k <= 10; ++k)
        feed(1, {{k * 0.1, double(k)}});
    for (int k = 1; k <= 20; ++k)
        feed(2, {{k * 0.1, double(100 + k) / 2}});
    monitor("StripChart", {1, 2});
    notify();
    EXPECT_EQ(sink.takeDrawn(), (Lines{"S1/0 (1,10)", "S2/0 (2,60)"}));
    feed(1, {{1.1, 11}});
    feed(2, {{2.1, 60.5}});
    notify();
    EXPECT_EQ(sink.takeDrawn(), (Lines{"S1/0 (1.1,11)", "S2/0 (2.1,60.5)"}));
    notify(); // nothing new
    EXPECT_TRUE(sink.takeDrawn().empty());
}

TEST_F(LiveMonitorTest, AStripChartClearsWhenTimeRunsBackMoreThanASecond) {
    auto strip = monitor("StripChart", {1});
    auto over = monitor("Overlay", {1});
    feed(1, {{100.2, 1}});
    notify();
    sink.takeDrawn();
    feed(1, {{99.5, 2}});
    notify();
    EXPECT_EQ(sink.takeDrawn(), (Lines{"S1/0 (99.5,2)", "O1/0 (99.5,2)"}));
    feed(1, {{100.2, 3}, {99.1, 4}});
    notify();
    // The overlay draws times as they come.
    EXPECT_EQ(sink.takeDrawn(), (Lines{"S1/0 (100.2,3)", "clear S1", "S1/0 (99.1,4)",
                                       "O1/0 (100.2,3)", "O1/0 (99.1,4)"}));
    EXPECT_EQ(chan(1)->XMax, 0); // the network's channel keeps none: the monitor's own does
    EXPECT_EQ(strip->RTChans->Item(1)->XMax, 99.1);
    EXPECT_EQ(over->RTChans->Item(1)->XMax, 0);
}

TEST_F(LiveMonitorTest, MinMaxBarsNeedTheMonitorsSwitchAndTheWorkspaceOption) {
    auto strip = monitor("StripChart", {1});
    notify();
    struct Case {
        bool show, option;
        Lines drawn;
    } cases[] = {
        {true, false, {"S1/0 (1,5)"}},
        {false, true, {"S1/0 (1,5)"}},
        {true, true, {"S1/0 (1,5)", "S1/0 (1,4)", "S1/0 (1,6)", "S1/0 (1,5)"}},
    };
    for (const Case& c : cases) {
        strip->ShowMaxMin = c.show;
        host.maxMin = c.option;
        chan(1)->AddXYPair(0, 5, 1.0, 4, 6);
        notify();
        EXPECT_EQ(sink.takeDrawn(), c.drawn);
    }
}

TEST_F(LiveMonitorTest, ATabShowsTheWorstAlarmOfItsChannelsThatDrew) {
    // Four channels on one tab, the last samples in the states given.
    struct Case {
        std::vector<double> values; // 150 is out of limits
        const char* image;
    } cases[] = {
        {{0, 0, 0, 0}, "tab 1 AlarmNever"},
        {{0, 150, 0, 0}, "tab 1 AlarmNow"},
        {{0, 0, 0, 150}, "tab 1 AlarmNow"},
    };
    auto strip = monitor("StripChart", {1, 2, 3, 4});
    strip->setChansPerTab(4);
    notify();
    sink.take();
    double x = 1;
    for (const Case& c : cases) {
        for (int i = 1; i <= 4; ++i)
            feed(i, {{x, c.values[std::size_t(i - 1)]}});
        x += 0.1;
        notify();
        Lines drawn = sink.take();
        EXPECT_EQ(drawn.back(), c.image);
    }
    // The channel that was in alarm reports it as earlier alarm until its
    // live data are reset.
    for (int i = 1; i <= 4; ++i)
        feed(i, {{x, 0}});
    notify();
    EXPECT_EQ(sink.take().back(), "tab 1 AlarmBefore");
}

TEST_F(LiveMonitorTest, AChannelThatDrewNothingTakesNoPartInItsTabsAlarm) {
    auto strip = plots.AddPlot("StripChart");
    for (int i = 1; i <= 4; ++i)
        strip->RTChans->Add(chan(i));
    strip->setChansPerTab(2);
    strip->Show();
    notify();
    sink.take();
    feed(2, {{1, 150}});
    feed(4, {{1, 0}});
    notify();
    // Channel 3 drew nothing: nothing reset the state before channel 4.
    EXPECT_EQ(sink.take(),
              (Lines{"S2/0 (1,150)", "tab 1 AlarmNow", "S4/0 (1,0)", "tab 2 AlarmNow"}));
    feed(4, {{1.1, 150}, {1.2, 0}});
    notify();
    EXPECT_EQ(sink.take(), (Lines{"S4/0 (1.1,150)", "S4/0 (1.2,0)", "tab 2 AlarmBefore"}));
}

TEST_F(LiveMonitorTest, ABacklogLongerThanTheBufferDrawsTheNewestBufferInTimeOrder) {
    monitor("StripChart", {1});
    monitor("Overlay", {1});
    notify();
    chan(1)->setBufSize(100);
    for (int k = 1; k <= 10; ++k)
        feed(1, {{k * 0.01, double(k)}});
    notify();
    sink.takeDrawn();
    // 250 samples between two passes in a ring of 100 (the program was
    // held up): only the last 100 are still there, and they are drawn in
    // order, with no clear, after a point without a value where the 150
    // samples that were never drawn lie, so no line joins across them.
    for (int k = 11; k <= 260; ++k)
        feed(1, {{k * 0.01, double(k)}});
    notify();
    Lines drawn = sink.takeDrawn();
    ASSERT_EQ(drawn.size(), 202u);
    EXPECT_EQ(drawn[0], "S1/0 (1.61,nan)");
    EXPECT_EQ(drawn[1], "S1/0 (1.61,161)");
    EXPECT_EQ(drawn[100], "S1/0 (2.6,260)");
    EXPECT_EQ(drawn[101], "O1/0 (1.61,nan)");
    EXPECT_EQ(drawn[102], "O1/0 (1.61,161)");
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "clear S1"), 0);
    // Caught up again: no gap.
    feed(1, {{2.61, 261}});
    notify();
    EXPECT_EQ(sink.takeDrawn(), (Lines{"S1/0 (2.61,261)", "O1/0 (2.61,261)"}));
}

TEST_F(LiveMonitorTest, GaugesShowTheNewestSampleAndTextDisplaysItsFormattedValue) {
    monitor("AngularGauge", {1, 2});
    monitor("Annunciator", {1, 2});
    auto table = monitor("Table", {1, 2, 3});
    table->setTableRows(1);
    table->setTableCols(2);
    table->LoadControls();
    feed(1, {{0.1, 5}, {0.2, 6.5}});
    feed(3, {{0.1, 150}});
    notify();
    // Channel 2 has no sample yet: no gauge value, a cell of "---- " in
    // white, and no alarm of another channel.
    EXPECT_EQ(sink.take(), (Lines{"gauge 1 6.5", "cell 1 '6.5' FFFFFF", "cell 2 '---- ' FFFFFF",
                                  "cell 1 '6.5' FFFFFF", "cell 2 '---- ' FFFFFF",
                                  "tab 1 AlarmNever", "cell 3 '150' 0000FF", "tab 2 AlarmNow"}));
    EXPECT_EQ(host.debug, (Lines{"Angular=6.5"}));
}

TEST_F(LiveMonitorTest, XYPlotsPairTheSamplesOfOneInstant) {
    // Channel 3 of the monitor is one of another unit, sampled between the
    // first unit's times.
    auto other = f.add("unit2", testcontrol::fcruxa, 2)->RTChans()->Add();
    other->setBufSize(1000);
    auto xy = plots.AddPlot("XYPlot");
    xy->RTChans->Add(chan(1));
    xy->RTChans->Add(chan(2));
    xy->RTChans->Add(other);
    xy->Show();
    notify();
    sink.take();
    // Two samples of each channel in one pass: each Y meets the X of its own
    // time, not the newest.
    feed(1, {{1, 5}, {1.1, 6}});
    feed(2, {{1, 7}, {1.1, 8}});
    notify();
    EXPECT_EQ(sink.take(), (Lines{"XY/0 (5,7)", "XY/0 (6,8)"}));
    // A Y sample whose X is still to come waits for it.
    feed(2, {{1.2, 9}});
    notify();
    EXPECT_TRUE(sink.take().empty());
    feed(1, {{1.2, 2}});
    notify();
    EXPECT_EQ(sink.take(), (Lines{"XY/0 (2,9)"}));
    // A record after an empty one takes its predecessor's time: the unit's
    // sample numbers still tell its two samples apart.
    feed(1, {{1.3, 3}, {1.3, 4}});
    feed(2, {{1.3, 10}, {1.3, 11}});
    notify();
    EXPECT_EQ(sink.take(), (Lines{"XY/0 (3,10)", "XY/0 (4,11)"}));
    // The other unit's samples meet the X sample nearest in time; one past
    // the newest X waits; one older than any X the channel still holds is
    // not drawn.
    struct Case {
        double t, y;
        bool newX;
        Lines drawn;
    } cases[] = {
        {1.24, 20, false, {"XY/1 (2,20)"}},
        {1.34, 21, false, {}},
        {1.36, 22, true, {"XY/1 (4,21)", "XY/1 (5,22)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        if (c.newX)
            feed(1, {{1.4, 5}});
        other->AddXYPair(0, c.y, c.t);
        notify();
        EXPECT_EQ(sink.take(), c.drawn);
    }
    for (int k = 0; k < 1000; ++k)
        feed(1, {{2 + k * 0.01, 0}});
    other->AddXYPair(0, 23, 1.5);
    other->AddXYPair(0, 24, 2.5);
    notify();
    EXPECT_EQ(sink.take(), (Lines{"XY/1 (0,24)"}));
}

// The program held up for seconds (a loaded machine, a slow link) meets
// hundreds of samples in one pass, more than a channel's buffer holds: the
// X and Y of every point are still of one instant, so a circle stays one.
TEST_F(LiveMonitorTest, AHeldUpXYPlotStillPairsEachYWithItsOwnX) {
    monitor("XYPlot", {1, 2});
    notify();
    for (int samples : {1, 600, 1500}) {
        SCOPED_TRACE(samples);
        sink.points.clear();
        const int first = chan(1)->CurrentCount(0);
        for (int k = first; k < first + samples; ++k) {
            const double t = k * 0.01;
            feed(1, {{t, std::sin(t * 7)}});
            feed(2, {{t, std::cos(t * 7)}});
        }
        notify();
        EXPECT_EQ(sink.points.size(), std::size_t(std::min(samples, 1000)));
        for (const auto& p : sink.points)
            ASSERT_NEAR(p.x * p.x + p.y * p.y, 1, 1e-12) << p.x << ", " << p.y;
    }
}

TEST_F(LiveMonitorTest, QuvBlocksGoToTheirChannelsTraceAndAnnounceTheFirst) {
    monitor("QuvStripChart", {1, 2});
    auto over = monitor("QuvOverlay", {1, 2, 3});
    over->setChansPerTab(2);
    over->LoadControls();
    sink.batches = true;
    feedQuv(3, {0.1, 0.2}, {1, 2});
    notify(3);
    EXPECT_EQ(sink.take(), (Lines{"begin O2", "O2/0 (0.1,1)", "O2/0 (0.2,2)", "end O2"}));
    feedQuv(2, {5, 5.1}, {3, 4});
    notify(2);
    EXPECT_EQ(sink.take(), (Lines{"begin S2", "S2/0 (5,3)", "S2/0 (5.1,4)", "end S2", "begin O1",
                                  "O1/1 (5,3)", "O1/1 (5.1,4)", "end O1"}));
    feedQuv(2, {3.9, 4.2}, {5, 6});
    notify(2);
    EXPECT_EQ(sink.take()[1], "clear S2"); // back by more than a second
    EXPECT_EQ(host.status, (Lines{"c2"}));
}

TEST_F(LiveMonitorTest, AQuvBlockOfAChannelHeldTwiceDrawsOnTheLaterOne) {
    auto plot = plots.AddPlot("QuvOverlay");
    plot->RTChans->Add(chan(2));
    plot->RTChans->Add(chan(1));
    plot->RTChans->Add(chan(2));
    plot->Show();
    feedQuv(2, {1}, {9});
    notify(2);
    EXPECT_EQ(sink.take(), (Lines{"O1/2 (1,9)"}));
    feedQuv(4, {1}, {9});
    notify(4); // a channel the monitor does not hold
    EXPECT_TRUE(sink.take().empty());
}

TEST_F(LiveMonitorTest, QuvFFTDrawsTheLowerHalfOfEachCompleteSpectrum) {
    auto fft = monitor("QuvFFT", {1});
    EXPECT_EQ(path(*fft).FFTBuffers().Spectrum(1)->BlockSize(), 500); // half the sample rate
    std::vector<double> x(499, 0), y(499, 2.0);
    feedQuv(1, x, y);
    notify(1);
    EXPECT_TRUE(sink.take().empty()); // 499 of 500: no spectrum yet
    feedQuv(1, {0}, {2.0});
    notify(1);
    Lines drawn = sink.take();
    ASSERT_EQ(drawn.size(), 257u);
    EXPECT_EQ(drawn[0], "clear O1/0");
    EXPECT_EQ(drawn[1], "O1/0 (0,1000)"); // 500 samples of 2 among 12 zeros
    EXPECT_EQ(drawn[2].rfind("O1/0 (1.953125,", 0), 0u) << drawn[2];
    EXPECT_EQ(drawn[256].rfind("O1/0 (498.046875,", 0), 0u) << drawn[256];
    // A reset keeps the block size the set-up gave.
    fft->Reset();
    EXPECT_EQ(path(*fft).FFTBuffers().Spectrum(1)->BlockSize(), 500);
}

TEST_F(LiveMonitorTest, QuvXYPlotsDrawTimeAlignedSetsOnly) {
    monitor("QuvXYPlot", {1, 2, 3});
    feedQuv(3, {1, 2, 3}, {30, 31, 32});
    notify(3);
    EXPECT_TRUE(sink.take().empty()); // the X and the first Y channel have nothing yet
    feedQuv(1, {1, 2, 3}, {10, 11, 12});
    notify(1);
    feedQuv(2, {1, 2, 3}, {20, 21, 22});
    notify(2);
    // Time 3 is every buffer's newest: it waits for newer data.
    EXPECT_EQ(sink.take(), (Lines{"XY/0 (10,20)", "XY/1 (10,30)", "XY/0 (11,21)", "XY/1 (11,31)"}));
}

TEST_F(LiveMonitorTest, AHiddenWindowDrawsNothingAndResumesAtTheNewestSamples) {
    auto strip = monitor("StripChart", {1});
    feed(1, {{0.1, 1}});
    notify();
    strip->Hide();
    feed(1, {{0.2, 2}, {0.3, 3}});
    notify();
    EXPECT_FALSE(path(*strip).Primed());
    strip->Show();
    feed(1, {{0.4, 4}, {0.5, 5}});
    notify();
    // The samples it did not draw meanwhile are a gap, not a line across.
    EXPECT_EQ(sink.takeDrawn(), (Lines{"S1/0 (0.1,1)", "S1/0 (0.5,nan)", "S1/0 (0.5,5)"}));
}

TEST_F(LiveMonitorTest, SettingsChangedWhileStreamingReachThePassWithTheNextSetUp) {
    auto over = monitor("Overlay", {1, 2, 3});
    notify();
    f.units["unit1"].streaming = true;
    ASSERT_TRUE(net.Streaming());
    // The options dialog's steps: unload (refused while streaming), new
    // settings, load (the displays stay as they were).
    over->UnloadControls();
    over->setChansPerTab(1);
    over->RTChans->Remove(3);
    over->LoadControls();
    for (int i = 1; i <= 3; ++i)
        feed(i, {{1, double(i)}});
    notify();
    EXPECT_EQ(sink.takeDrawn(), (Lines{"O1/0 (1,1)", "O1/1 (1,2)", "O1/2 (1,3)"}));
    f.units["unit1"].streaming = false;
    over->UnloadControls();
    over->LoadControls();
    for (int i = 1; i <= 3; ++i)
        feed(i, {{1.1, double(i)}});
    notify();
    notify();
    EXPECT_EQ(sink.takeDrawn(), (Lines{"O1/0 (1.1,1)", "O2/0 (1.1,2)"}));
}

TEST_F(LiveMonitorTest, AFailingMonitorDoesNotStopTheOthers) {
    auto first = monitor("AngularGauge", {1});
    first->Caption = "Broken";
    monitor("AngularGauge", {2});
    // A channel whose buffer was given no size cannot be read.
    auto bare = node->RTChans()->Add();
    bare->ChanName = "bare";
    bare->setCurrentCount(0, 5);
    first->UnloadControls();
    first->RTChans->Clear();
    first->RTChans->Add(bare);
    first->LoadControls();
    feed(2, {{1, 2}});
    notify();
    EXPECT_EQ(sink.take(), (Lines{"gauge 1 2"}));
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0].substr(0, 8), "Broken: ");
    // A script's call reaches the failure itself.
    EXPECT_THROW(first->ShowNewData(1), std::exception);
}

TEST_F(LiveMonitorTest, ResetTimeBaseRestartsEveryMonitorFromScratch) {
    auto strip = monitor("StripChart", {1});
    strip->checked = true;
    feed(1, {{50, 1}});
    notify();
    EXPECT_EQ(strip->RTChans->Item(1)->XMax, 50);
    net.ResetTimeBase(false);
    EXPECT_EQ(strip->RTChans->Item(1)->XMax, 0);
    EXPECT_TRUE(chan(1)->StreamSelected(0));
    EXPECT_FALSE(path(*strip).Primed());
    sink.takeDrawn();
    // The first sample on the new time base does not clear the chart again.
    feed(1, {{0.001, 2}});
    notify();
    EXPECT_EQ(sink.takeDrawn(), (Lines{"S1/0 (0.001,2)"}));
}

} // namespace
} // namespace live_test
