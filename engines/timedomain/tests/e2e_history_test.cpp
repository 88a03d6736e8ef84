// Time history, burst history, peak-valley and channel edits through the
// whole stack: the output channels read back from the file the engine wrote.
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "e2e_fixture.h"

namespace timedomain_e2e {
namespace {

// Sample i holds first + i, so with first at 0 a sample's value is its own scan number and the
// kept samples show which scans an engine picked. The values here stay far below 2^24, where float
// stops holding each whole number exactly.
std::vector<float> ramp(int32_t n, float first = 0) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// Samples first..last of v.
std::vector<float> slice(const std::vector<float>& v, int32_t first, int32_t last) {
    // Both ends are included, hence the + 1: slice(v, 9990, 10010) gives 21 samples. The caller
    // must keep first and last inside v, since nothing checks them.
    return {v.begin() + first, v.begin() + last + 1};
}

// Appends the parts in the order given, so the result matches an output in which separate runs of
// kept samples lie back to back.
std::vector<float> join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Adds to the common fixture the two trigger properties that most of these tests have to set.
class Histories : public EndToEnd {
  protected:
    // The index counts from 0 in the channel list given to the analysis. A failing ASSERT leaves
    // this helper but not the calling test, which runs on, already marked as failed.
    void setTrigger(KeloHandle a, const char* type, int32_t index) {
        ASSERT_EQ(keloObjectSetCString(a, "TriggerType", nullptr, -1, type), 1);
        ASSERT_EQ(keloObjectSetLong(a, "TriggerChannelIndex", nullptr, -1, index), 1);
    }
};

TEST_F(Histories, TimeHistoryKeepsTheTriggeredSamples) {
    struct Case {
        const char* type;
        // The expected samples of A; those of B and Elapsed are worked out from them.
        std::vector<float> kept;
    };
    // The trigger is 0, 1, 1, 0, 1. Gate keeps the scans where it is on (1, 2 and 4), OneShot
    // those where it turns on (1 and 4), and Trigger everything from the first on scan to the end,
    // scan 3 included.
    const std::vector<Case> cases{
        {"Gate", {11, 12, 14}},
        {"OneShot", {11, 14}},
        {"Trigger", {11, 12, 13, 14}},
    };
    // The trigger channel sits between A and B, so leaving it out of the output has to move B up
    // to second place.
    auto in =
        inputs({{"A", {10, 11, 12, 13, 14}}, {"T", {0, 1, 1, 0, 1}}, {"B", {20, 21, 22, 23, 24}}});
    for (const Case& c : cases) {
        const std::string file = path(std::string("th-") + c.type + ".quf");
        KeloHandle a = analysis("TimeHistory", in, file);
        setTrigger(a, c.type, 1);
        ASSERT_EQ(keloObjectSetBool(a, "AddElapsedTime", nullptr, -1, 1), 1);
        EngineRun r = run(a);
        ASSERT_EQ(r.result, 1) << c.type << r.messages;

        std::vector<KeloHandle> out = addFile(file);
        ASSERT_EQ(out.size(), 3u) << c.type << ": A, B and Elapsed, no trigger channel";
        EXPECT_EQ(text(out[0], "ChanName"), "A");
        EXPECT_EQ(text(out[1], "ChanName"), "B");
        EXPECT_EQ(text(out[2], "ChanName"), "Elapsed");
        EXPECT_EQ(text(out[0], "DataModeType"), "TIMHIS");
        EXPECT_EQ(real(out[0], "SampleRate"), 10.0);
        EXPECT_EQ(values(out[0]), c.kept) << c.type;
        // Both expectations come from A: B is A + 10 at each scan, and A - 10 is the scan number.
        // The kept value 14 thus stands for 24 in B and for 0.4 s, the time in the input and not
        // the position among the kept samples.
        std::vector<float> b = c.kept, times = c.kept;
        for (float& v : b)
            v += 10;
        EXPECT_EQ(values(out[1]), b) << c.type;
        // Elapsed holds the time of each kept scan at 10 samples per second.
        for (float& t : times)
            t = (t - 10) / 10;
        std::vector<float> elapsed = values(out[2]);
        // The loop below indexes elapsed by the size of times, so the sizes must agree before it
        // starts.
        ASSERT_EQ(elapsed.size(), times.size()) << c.type;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(elapsed[i], times[i], 1e-6) << c.type << " " << i;
    }
}

TEST_F(Histories, TimeHistoryRunsCrossTheBlockBoundary) {
    const int32_t n = 20000;
    std::vector<float> trigger(n, 0);
    // The first run straddles scan 10000, where a new block starts, and has to come out unbroken.
    // The second lies well inside a later block. Together they give 21 + 5 = 26 samples.
    for (int32_t i = 9990; i <= 10010; ++i)
        trigger[i] = 1;
    for (int32_t i = 15000; i <= 15004; ++i)
        trigger[i] = 1;
    std::vector<float> data = ramp(n);
    auto in = inputs({{"T", trigger}, {"D", data}});
    KeloHandle a = analysis("TimeHistory", in, path("th.quf"));
    setTrigger(a, "Gate", 0);
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;
    std::vector<KeloHandle> out = addFile(path("th.quf"));
    // The trigger is channel 0 here, so the one output channel is D.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(values(out[0]), join({slice(data, 9990, 10010), slice(data, 15000, 15004)}));
}

TEST_F(Histories, BurstWindowsAreClampedAndDoNotOverlap) {
    // 100 samples per second, 0.1 s before and 0.2 s after each rising edge.
    const int32_t n = 200;
    std::vector<float> trigger(n, 0);
    // Seven scans are on but there are four rising edges: 6, 51 and 52 continue a run that is
    // already on and open no burst of their own.
    for (int32_t on : {5, 6, 50, 51, 52, 75, 190})
        trigger[on] = 1;
    // Each sample is 1000 plus its scan number, so a window shifted by one scan shows up in the
    // values.
    std::vector<float> data = ramp(n, 1000);
    auto in = inputs({{"T", trigger, 100}, {"D", data, 100}});
    KeloHandle a = analysis("BurstHistory", in, path("bursts.quf"));
    setTrigger(a, "FalseTrue", 0);
    // At 100 samples per second the lengths are 10 scans before and 20 after the edge. With the
    // edge itself, an unclamped window has 31 points.
    ASSERT_EQ(keloObjectSetDouble(a, "PreTriggerLength", nullptr, -1, 0.1), 1);
    ASSERT_EQ(keloObjectSetDouble(a, "PostTriggerLength", nullptr, -1, 0.2), 1);
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;

    std::vector<KeloHandle> out = addFile(path("bursts.quf"));
    ASSERT_EQ(out.size(), 1u);
    KeloHandle d = out[0];
    EXPECT_EQ(text(d, "ChanName"), "D");
    EXPECT_EQ(text(d, "DataModeType"), "BRSHIS");
    // Edge at 5: clamped at scan 0. At 50: 40..70. At 75: starts after the
    // last window, at 71. At 190: clamped at the last scan.
    struct Window {
        // Both scans are included. preTrigger counts the points from first up to the edge, without
        // the edge.
        int32_t first, last, preTrigger;
    };
    // A clamped or shortened start also shortens the pre-trigger part. The edge at 75 would open
    // at 65, but scans up to 70 belong to the burst before it, so it opens at 71 and has 75 - 71 =
    // 4 points before the edge.
    const std::vector<Window> windows{{0, 25, 5}, {40, 70, 10}, {71, 95, 4}, {180, 199, 10}};
    ASSERT_EQ(number(d, "NumBursts"), 4);
    for (int32_t b = 0; b < 4; ++b) {
        EXPECT_EQ(number(d, "BurstPoints", b), windows[b].last - windows[b].first + 1) << b;
        // The base is the time of the burst's first point in seconds, not that of the edge: 0.71
        // for the third burst.
        EXPECT_NEAR(real(d, "BurstBase", b), windows[b].first / 100.0, 1e-6) << b;
        EXPECT_EQ(number(d, "BurstPreTriggerLength", b), windows[b].preTrigger) << b;
    }
    std::vector<float> expected;
    for (const Window& w : windows)
        for (int32_t s = w.first; s <= w.last; ++s)
            expected.push_back(data[s]);
    // The bursts read back as one sequence without gaps, 26 + 31 + 25 + 20 = 102 samples.
    EXPECT_EQ(values(d), expected);
}

TEST_F(Histories, PeakValleyReversals) {
    struct Case {
        std::vector<float> values;
        double hysteresis;
        std::vector<float> reversals;
    };
    // The swings of the first signal are 5, 2, 5 and 6, all above a hysteresis of 1, so each
    // sample is a reversal, the end points included. At 2.5 the swing of 2 from 5 to 3 is too
    // small, and both samples vanish into the rise from 0 to 8. A constant signal has no reversals
    // at all, not even its end points.
    const std::vector<Case> cases{
        {{0, 5, 3, 8, 2}, 1.0, {0, 5, 3, 8, 2}},
        {{0, 5, 3, 8, 2}, 2.5, {0, 8, 2}},
        {{4, 4, 4}, 0.0, {}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string file = path("pv" + std::to_string(k) + ".quf");
        // An empty channel first: it gets its header and the run goes on.
        KeloHandle a = analysis("PeakValley", inputs({{"Empty", {}}, {"S", c.values}}), file);
        ASSERT_EQ(keloObjectSetDouble(a, "Hysteresis", nullptr, -1, c.hysteresis), 1);
        EngineRun r = run(a);
        ASSERT_EQ(r.result, 1) << r.messages;
        std::vector<KeloHandle> out = addFile(file);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(number(out[0], "NumPoints"), 0);
        EXPECT_EQ(text(out[1], "DataModeType"), "PEKVAL");
        EXPECT_EQ(values(out[1]), c.reversals) << "hysteresis " << c.hysteresis;
    }
}

TEST_F(Histories, PeakValleyOutputCountsReversalsOnItsXAxis) {
    // The input runs at 10 samples per second, so a rate copied from it would differ from the 1.0
    // expected below. Reversals are not evenly spaced in time, and the output advances by 1 for
    // each of them.
    auto in = inputs({{"S", {0, 5, 3, 8, 2}, 10}});
    KeloHandle a = analysis("PeakValley", in, path("pv.quf"));
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;
    std::vector<KeloHandle> out = addFile(path("pv.quf"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(real(out[0], "SampleRate"), 1.0);
}

TEST_F(Histories, PeakValleyAcrossBlocksEqualsTheWholeSignal) {
    // A peak at scan 9999 confirmed in the next block, then a random walk.
    std::vector<float> signal = ramp(10000);
    // Falls from 9998 to 6999, which makes 9999 the peak and ends close to the 7000 the walk is
    // laid around. The whole signal has 25000 samples and so spans three blocks.
    for (int32_t i = 0; i < 3000; ++i)
        signal.push_back(9998.0f - float(i));
    std::vector<float> walk = randomWalk(12000, 21);
    for (float w : walk)
        signal.push_back(7000.0f + w);
    auto in = inputs({{"S", signal}});
    KeloHandle a = analysis("PeakValley", in, path("pv.quf"));
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;
    std::vector<KeloHandle> out = addFile(path("pv.quf"));
    ASSERT_EQ(out.size(), 1u);
    // The reference sees the signal in one piece, so a reversal lost, doubled or moved at a block
    // boundary makes the lists differ. Its doubles are narrowed to float, the type the samples are
    // read back in.
    std::vector<float> expected;
    for (double v : reversalsOf(signal))
        expected.push_back(float(v));
    // Guards the index below and shows that the walk adds reversals beyond the start, the peak and
    // one more.
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(expected[1], 9999.0f);
    EXPECT_EQ(values(out[0]), expected);
}

TEST_F(Histories, TriggerPrePassCutsTheInputsAndRestoresTheAnalysis) {
    // The gate keeps scans 0..4 of A: its reversals at hysteresis 1.
    auto in = inputs({{"A", {0, 5, 3, 8, 2, 9, 1, 9}}, {"T", {1, 1, 1, 1, 1, 0, 0, 0}}});
    const std::string file = path("pv.quf");
    KeloHandle a = analysis("PeakValley", in, file);
    // Peak-valley works on whole channels unless this is set; the trigger then cuts the inputs
    // first. Without the cut, the samples 9, 1, 9 after scan 4 would add reversals.
    ASSERT_EQ(keloObjectSetBool(a, "UseTrigger", nullptr, -1, 1), 1);
    setTrigger(a, "Gate", 1);
    ASSERT_EQ(keloObjectSetDouble(a, "Hysteresis", nullptr, -1, 1.0), 1);
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;

    // The caller must find its own output name, trigger index and channel list in the analysis
    // after the run, not those of the pre-pass.
    EXPECT_EQ(text(a, "Output"), file);
    EXPECT_EQ(number(a, "TriggerChannelIndex"), 1);
    int32_t count = 0;
    ASSERT_EQ(keloObjectGetSize(a, "Channels", nullptr, -1, &count), 1);
    ASSERT_EQ(count, 2);
    for (int32_t i = 0; i < 2; ++i) {
        KeloHandle c = 0;
        ASSERT_EQ(keloObjectGetObject(a, "Channels", nullptr, i, &c), 1);
        EXPECT_EQ(text(c, "ChanName"), i == 0 ? "A" : "T");
    }
    // The result takes its name once the kernel lets go of it, whole.
    ASSERT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);
    // Names that begin with "input" are left out (rfind at position 0 tests the prefix), so that
    // what remains is what the run left behind.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().filename().string().rfind("input", 0) != 0)
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"pv.quf"}) << "the temporary file is gone";

    std::vector<KeloHandle> out = addFile(file);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(text(out[0], "ChanName"), "A");
    EXPECT_EQ(values(out[0]), (std::vector<float>{0, 5, 3, 8, 2}));
}

TEST_F(Histories, ChannelEdits) {
    // One edit over the range lower to upper in x, both ends included. At 1 sample per second x
    // equals the scan number. An operation ignores the numbers it has no use for, such as the 0
    // scale of POKE.
    struct Segment {
        const char* operation;
        double lower, upper, scale, offset;
    };
    struct Case {
        std::vector<Segment> segments;
        std::vector<float> expected; // from the input 0, 1, ..., 11 at 1 sample per second
        bool bent = false;           // scans 2..9 of the input set to 100
    };
    // SCALEOFFSET turns 2, 3, 4 into 3, 5, 7, and POKE writes its offset as the value. DELETE 3 to
    // 5 closes the gap and leaves 9 samples. POKE with both limits 0 fills the whole channel,
    // whereas limits 6 and 6 touch one sample. MOVE leaves the samples as they are.
    const std::vector<Case> cases{
        {{{"SCALEOFFSET", 2, 4, 2, -1}, {"POKE", 6, 6, 0, 3}},
         {0, 1, 3, 5, 7, 5, 3, 7, 8, 9, 10, 11}},
        {{{"DELETE", 3, 5, 0, 0}}, {0, 1, 2, 6, 7, 8, 9, 10, 11}},
        // The line from the sample before the segment to the one after it.
        {{{"INTERPOLATE", 2, 9, 0, 0}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
        {{{"POKE", 0, 0, 0, 3}}, std::vector<float>(12, 3)},
        {{{"MOVE", 2, 4, 0, 0}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // At either end there is one neighbour, and the segment takes its value.
        {{{"INTERPOLATE", 0, 2, 0, 0}, {"INTERPOLATE", 10, 11, 0, 0}},
         {3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 9, 9}},
    };
    std::vector<float> input = ramp(12);
    // Interpolating a straight ramp would change nothing and prove nothing. With scans 2 to 9 at
    // 100, the ramp comes back only if the line is drawn from 1 at scan 1 to 10 at scan 10.
    std::vector<float> bent = input;
    for (int32_t i = 2; i <= 9; ++i)
        bent[i] = 100;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        auto in = inputs({{"X", c.bent ? bent : input, 1}});
        const std::string file = path("edit" + std::to_string(k) + ".quf");
        KeloHandle a = analysis("ChannelEdit", in, file);
        for (size_t s = 0; s < c.segments.size(); ++s) {
            const Segment& g = c.segments[s];
            // Element i of each property belongs to segment i, so the five calls must use the same
            // index.
            const auto i = static_cast<int32_t>(s);
            ASSERT_EQ(keloObjectSetCString(a, "Operation", nullptr, i, g.operation), 1);
            ASSERT_EQ(keloObjectSetDouble(a, "XLower", nullptr, i, g.lower), 1);
            ASSERT_EQ(keloObjectSetDouble(a, "XUpper", nullptr, i, g.upper), 1);
            ASSERT_EQ(keloObjectSetDouble(a, "Scale", nullptr, i, g.scale), 1);
            ASSERT_EQ(keloObjectSetDouble(a, "Offset", nullptr, i, g.offset), 1);
        }
        EngineRun r = run(a);
        ASSERT_EQ(r.result, 1) << "case " << k << ": " << r.messages;
        std::vector<KeloHandle> out = addFile(file);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(text(out[0], "ChanName"), "X");
        EXPECT_EQ(values(out[0]), c.expected) << "case " << k;
    }
}

TEST_F(Histories, InsertKeepsTheSampleAtTheInsertionPoint) {
    // The clip is a channel of its own and is handed over as an object, not listed among the
    // channels to edit.
    auto clip = inputs({{"Clip", {70, 80, 90}, 1}});
    auto in = inputs({{"X", ramp(6), 1}});
    KeloHandle a = analysis("ChannelEdit", in, path("insert.quf"));
    ASSERT_EQ(keloObjectSetCString(a, "Operation", nullptr, 0, "INSERT"), 1);
    ASSERT_EQ(keloObjectSetDouble(a, "XLower", nullptr, 0, 3), 1);
    // Equal limits mark a point rather than a range. The clip goes in before the sample at x = 3,
    // which moves behind it, and 6 + 3 = 9 samples result.
    ASSERT_EQ(keloObjectSetDouble(a, "XUpper", nullptr, 0, 3), 1);
    ASSERT_EQ(keloObjectSetObject(a, "ClipboardData", nullptr, -1, clip[0]), 1);
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;
    std::vector<KeloHandle> out = addFile(path("insert.quf"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(values(out[0]), (std::vector<float>{0, 1, 2, 70, 80, 90, 3, 4, 5}));
}

TEST_F(Histories, CancelThroughProgressLeavesNoOutput) {
    std::vector<float> trigger(25000, 1);
    auto in = inputs({{"T", trigger}, {"D", randomWalk(25000, 4)}});
    for (const char* type : {"TimeHistory", "PeakValley"}) {
        const std::string file = path(std::string(type) + ".quf");
        KeloHandle a = analysis(type, in, file);
        setTrigger(a, "Gate", 0);
        // The flag is already up when the run starts, and it is set again for each engine.
        ASSERT_EQ(keloObjectSetLong(root(), "WinCancelFlag", nullptr, -1, 1), 1);
        EngineRun r = run(a);
        EXPECT_EQ(r.result, 0) << type;
        // A cancelled run returns 0 as a failed one does; the absence of an error message tells
        // them apart.
        EXPECT_EQ(r.messages.find("Type=ERROR"), std::string::npos) << type;
        EXPECT_FALSE(std::filesystem::exists(file)) << type;
    }
}

// A second run with "Append" adds its channels after those of the first run
// instead of replacing the file.
TEST_F(Histories, AppendAddsTheRunToTheOutputFile) {
    std::vector<float> trigger(200, 0);
    for (std::size_t i = 50; i < 120; ++i)
        trigger[i] = 1;
    auto in = inputs({{"T", trigger}, {"D", ramp(200)}});
    struct Case {
        const char* type;
        // Sets what this engine needs beyond channels and output. It is called once per run, since
        // each run gets a new analysis.
        std::function<void(KeloHandle)> setUp;
    };
    const std::vector<Case> cases{
        {"TimeHistory", [&](KeloHandle a) { setTrigger(a, "Gate", 0); }},
        {"BurstHistory",
         [&](KeloHandle a) {
             setTrigger(a, "WhenTrue", 0);
             ASSERT_EQ(keloObjectSetDouble(a, "PreTriggerLength", nullptr, -1, 0.5), 1);
             ASSERT_EQ(keloObjectSetDouble(a, "PostTriggerLength", nullptr, -1, 1.0), 1);
         }},
        {"TimeAtLevel",
         [&](KeloHandle a) {
             // One set of bins for each of the two input channels.
             for (int32_t d = 0; d < 2; ++d)
                 ASSERT_EQ(keloObjectSetObject(a, "Dimensions", nullptr, d, linearBins(0, 200, 4)),
                           1);
         }},
        // The trigger pre-pass writes a scratch file of its own first.
        {"Rainflow",
         [&](KeloHandle a) {
             setTrigger(a, "Gate", 0);
             ASSERT_EQ(keloObjectSetBool(a, "UseTrigger", nullptr, -1, 1), 1);
         }},
        {"ChannelEdit",
         [&](KeloHandle a) {
             ASSERT_EQ(keloObjectSetCString(a, "Operation", nullptr, 0, "DELETE"), 1);
             ASSERT_EQ(keloObjectSetDouble(a, "XLower", nullptr, 0, 2.0), 1);
             ASSERT_EQ(keloObjectSetDouble(a, "XUpper", nullptr, 0, 3.0), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string file = path(std::string(c.type) + ".quf");
        std::vector<std::string> names;
        // The order matters: the run without "Append" creates the file, and the second adds to it
        // under the same name.
        for (int32_t append : {0, 1}) {
            KeloHandle a = analysis(c.type, in, file);
            c.setUp(a);
            ASSERT_EQ(keloObjectSetBool(a, "Append", nullptr, -1, append), 1);
            EngineRun r = run(a);
            ASSERT_EQ(r.result, 1) << r.messages;
            // The names are taken between the two runs, while the file holds the first run alone.
            if (append == 0)
                for (KeloHandle channel : addFile(file))
                    names.push_back(text(channel, "ChanName"));
        }
        // With no names, the comparison below would hold for an empty file too.
        ASSERT_FALSE(names.empty());
        std::vector<std::string> both = names;
        both.insert(both.end(), names.begin(), names.end());
        std::vector<std::string> got;
        for (KeloHandle channel : addFile(file))
            got.push_back(text(channel, "ChanName"));
        // Compares order as well as count: for the gated time history, D after the first run has
        // to become D, D.
        EXPECT_EQ(got, both);
    }
}

} // namespace
} // namespace timedomain_e2e
