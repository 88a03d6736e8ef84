#include "cycle_counting.h"
#include "rainflow.h"
#include "vector_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fatigue {
namespace {

struct Reversal {
    float value;
    int32_t index;
    bool peak;
};

std::vector<Reversal> Detect(const std::vector<float>& values, float gate) {
    cls_PV pv;
    pv.InitPV(gate);
    std::vector<Reversal> out;
    for (float v : values) {
        pv.DetectPV(v);
        if (pv.found)
            out.push_back({pv.reversalValue, pv.reversalIndex, pv.isPeak});
    }
    pv.endFlag = true;
    pv.DetectPV(0);
    if (pv.found)
        out.push_back({pv.reversalValue, pv.reversalIndex, pv.isPeak});
    return out;
}

TEST(PeakValley, ReportsEachReversalOnceMovedAway) {
    auto r = Detect({0, 10, 0}, 5);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].value, 0);
    EXPECT_EQ(r[0].index, 1);
    EXPECT_FALSE(r[0].peak);
    EXPECT_EQ(r[1].value, 10);
    EXPECT_EQ(r[1].index, 2);
    EXPECT_TRUE(r[1].peak);
    EXPECT_EQ(r[2].value, 0);
    EXPECT_EQ(r[2].index, 3);
    EXPECT_FALSE(r[2].peak);
}

TEST(PeakValley, AMoveOfExactlyTheGateIsNotEnough) {
    cls_PV pv;
    pv.InitPV(5);
    pv.DetectPV(0);
    pv.DetectPV(5);
    EXPECT_FALSE(pv.found);
    pv.DetectPV(5.001f);
    EXPECT_TRUE(pv.found);
    EXPECT_FALSE(pv.isPeak);
    // An equal value moves the candidate to the later point.
    cls_PV later;
    later.InitPV(1);
    for (float v : {0.f, 4.f, 4.f, 0.f})
        later.DetectPV(v);
    EXPECT_TRUE(later.found);
    EXPECT_EQ(later.reversalIndex, 3);
}

// Feeds reversals and collects (range, mean) of every closed cycle.
std::vector<std::pair<float, float>> Count(cls_RF& rf, const std::vector<float>& reversals,
                                           bool lastRepeated) {
    std::vector<std::pair<float, float>> cycles;
    auto feed = [&](float x) {
        bool again;
        do {
            again = rf.ContinueRainflow(x);
            if (rf.CycleClosed())
                cycles.push_back({rf.range, rf.mean});
        } while (again);
    };
    for (float x : reversals)
        feed(x);
    if (lastRepeated) {
        rf.lastPass = true;
        feed(reversals.back());
    }
    return cycles;
}

TEST(Rainflow, ClosesInnerCyclesFirst) {
    cls_RF rf;
    rf.InitRF(50);
    auto cycles = Count(rf, {0, 10, 2, 8, 1, 12}, false);
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(cycles[0], std::make_pair(6.0f, 5.0f));
    EXPECT_EQ(rf.from, 2);
    EXPECT_EQ(rf.to, 8);
    rf.lastPass = true;
    bool again;
    std::vector<std::pair<float, float>> more;
    do {
        again = rf.ContinueRainflow(12);
        if (rf.CycleClosed())
            more.push_back({rf.range, rf.mean});
    } while (again);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0], std::make_pair(9.0f, 5.5f));
    EXPECT_EQ(rf.depth, 2);
    EXPECT_EQ(rf.StackAt(1), 0);
    EXPECT_EQ(rf.StackAt(2), 12);
}

TEST(Rainflow, RepeatedFirstValuesAreIgnoredAndEqualValuesClose) {
    cls_RF rf;
    rf.InitRF(50);
    auto none = Count(rf, {3, 3, 3}, false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(rf.state, cls_RF::Second_Point);
    cls_RF equal;
    equal.InitRF(50);
    auto cycles = Count(equal, {0, 10, 4, 10, 0}, true);
    ASSERT_FALSE(cycles.empty());
    EXPECT_EQ(cycles[0], std::make_pair(6.0f, 7.0f));
}

// An independent count: the three-point rule applied to the whole sequence
// at once, on a history rotated to start and end at its largest magnitude.
std::vector<std::pair<float, float>> ReferenceCount(std::vector<float> reversals) {
    std::vector<std::pair<float, float>> cycles;
    std::vector<float> stack;
    for (float x : reversals) {
        stack.push_back(x);
        while (stack.size() >= 3) {
            size_t n = stack.size();
            float X = std::fabs(stack[n - 1] - stack[n - 2]);
            float Y = std::fabs(stack[n - 2] - stack[n - 3]);
            if (X < Y)
                break;
            cycles.push_back({Y, (stack[n - 2] + stack[n - 3]) * 0.5f});
            stack.erase(stack.end() - 3, stack.end() - 1);
        }
    }
    return cycles;
}

TEST(Rainflow, AgreesWithAnIndependentCountOnRandomHistories) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-100, 100);
    for (int length : {3, 4, 7, 31, 101, 1000}) {
        std::vector<float> values(length);
        for (float& v : values)
            v = level(random);
        // Reduce to alternating reversals, then rotate to the largest value.
        std::vector<float> reversals;
        for (float v : values) {
            if (!reversals.empty() && v == reversals.back())
                continue;
            if (reversals.size() >= 2 &&
                (reversals.back() - reversals[reversals.size() - 2]) * (v - reversals.back()) > 0)
                reversals.back() = v;
            else
                reversals.push_back(v);
        }
        auto largest = std::max_element(reversals.begin(), reversals.end(), [](float a, float b) {
            return std::fabs(a) < std::fabs(b);
        });
        std::vector<float> rotated(largest, reversals.end());
        rotated.insert(rotated.end(), reversals.begin(), largest + 1);
        // Joining the end to the start may leave two points in one direction.
        std::vector<float> clean;
        for (float v : rotated) {
            if (clean.size() >= 2 &&
                (clean.back() - clean[clean.size() - 2]) * (v - clean.back()) >= 0)
                clean.back() = v;
            else if (clean.empty() || v != clean.back())
                clean.push_back(v);
        }
        cls_RF rf;
        rf.InitRF(50);
        auto counted = Count(rf, clean, true);
        auto expected = ReferenceCount(clean);
        auto byValue = [](auto& list) { std::sort(list.begin(), list.end()); };
        byValue(counted);
        byValue(expected);
        ASSERT_EQ(counted.size(), expected.size()) << "length " << length;
        for (size_t k = 0; k < counted.size(); ++k) {
            EXPECT_FLOAT_EQ(counted[k].first, expected[k].first);
            EXPECT_FLOAT_EQ(counted[k].second, expected[k].second);
        }
        // Full cycles of a history that starts and ends at its largest value
        // leave a residue of at most the two extremes.
        EXPECT_LE(rf.depth, 2) << "length " << length;
    }
}

TEST(Rainflow, TheStackGrowsForANarrowingHistory) {
    cls_RF rf;
    rf.InitRF(50);
    std::vector<float> narrowing; // every range smaller than the last: nothing closes
    for (int k = 30000; k >= 1; --k)
        narrowing.push_back(k % 2 ? -float(k) : float(k));
    auto cycles = Count(rf, narrowing, false);
    EXPECT_TRUE(cycles.empty());
    EXPECT_GT(rf.depth, 20000);
}

// The state of a detector that a caller can see, as text for one comparison.
std::string DetectorState(const cls_PV& pv) {
    return std::to_string(pv.pvState) + " " + std::to_string(pv.pointCount) + " " +
           std::to_string(pv.peakCandidate) + "@" + std::to_string(pv.peakCandidateIndex) + " " +
           std::to_string(pv.valleyCandidate) + "@" + std::to_string(pv.valleyCandidateIndex) +
           " " + std::to_string(pv.lastValue) + " " + std::to_string(pv.found);
}

TEST(PeakValley, ARunOfValuesDetectsAsValueByValue) {
    std::mt19937 random(3);
    std::normal_distribution<float> step(0, 1);
    std::vector<float> walk(5000);
    float x = 0;
    for (float& v : walk)
        v = x = std::round(4 * (x + step(random))) / 4; // quarter steps: many ties
    // Small steps on a 1/64 grid: long runs within the gate, taken several
    // values at a time, with equal values and signed zeros inside them.
    std::vector<float> slow(20000);
    for (float& v : slow)
        v = x = std::round(64 * (x + 0.05f * step(random))) / 64;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> histories = {
        walk,
        slow,
        {0, 2, 2, 4, 4, 2, 2, 0, 0, 2},         // moves of exactly the gate and plateaus
        {0.0f, -0.0f, 0.0f, 5, -0.0f, 0.0f, 5}, // a tie takes the later zero
        {10, 1, 0.0f, -0.0f, 5},                // also within a pair of values
        {-10, -1, -0.0f, 0.0f, -5},
        {1, nan, 3, -4, nan, 9, -inf, 2, inf, -3, 7},
    };
    for (size_t h = 0; h < histories.size(); ++h)
        for (int32_t runLength : {1, 3, 64, 100000})
            for (float gate : {0.0f, 0.5f, 2.0f}) {
                const std::vector<float>& values = histories[h];
                cls_PV single, runs;
                single.InitPV(gate);
                runs.InitPV(gate);
                std::vector<std::string> expected, got;
                for (size_t k = 0; k < values.size(); ++k) {
                    single.DetectPV(values[k]);
                    if (single.found)
                        expected.push_back(std::to_string(k) + ": " + DetectorState(single) + " " +
                                           std::to_string(single.reversalValue));
                }
                for (size_t k = 0; k < values.size();) {
                    const int32_t count =
                        std::min<int32_t>(runLength, static_cast<int32_t>(values.size() - k));
                    const int32_t taken = runs.DetectPVRun(values.data() + k, count);
                    ASSERT_GE(taken, 1);
                    ASSERT_LE(taken, count);
                    k += taken;
                    // A run stops at a reversal, or at its end.
                    ASSERT_TRUE(runs.found || taken == count);
                    if (runs.found)
                        got.push_back(std::to_string(k - 1) + ": " + DetectorState(runs) + " " +
                                      std::to_string(runs.reversalValue));
                }
                SCOPED_TRACE("history " + std::to_string(h) + ", runs of " +
                             std::to_string(runLength) + ", gate " + std::to_string(gate));
                EXPECT_EQ(got, expected);
                EXPECT_EQ(DetectorState(runs), DetectorState(single));
            }
}

// What a counting pass shows: its events and progress, in their order.
struct PassLog : ProgressSink {
    std::vector<std::string> lines;
    int cancelAfter = -1; // updates before the user stops; -1 never
    int updates = 0;
    void Update(double done, double total) override {
        ++updates;
        lines.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    bool Cancelled() const override { return cancelAfter >= 0 && updates >= cancelAfter; }
    void Event(const cls_RF& c) {
        lines.push_back(std::to_string(c.state) + " " + std::to_string(c.range) + " " +
                        std::to_string(c.mean) + " " + std::to_string(c.depth));
    }
};

// The pass taken one value at a time, as the reader and the detector offer it.
void ValueByValuePass(cls_datachan& reader, cls_RF& counter, PassLog& log) {
    const double toDeliver = reader.valuesToDeliver > 0 ? reader.valuesToDeliver : 1;
    const int32_t step = std::max<int32_t>(1, static_cast<int32_t>(toDeliver / 100));
    int32_t nextReport = step;
    float value = 0;
    do {
        counter.lastPass = counter.endFlag;
        if (!counter.endFlag) {
            do {
                counter.endFlag = reader.NoMoreWrapAround(value);
                counter.DetectPV(value);
                if (reader.valuesDelivered >= nextReport) {
                    log.Update(reader.valuesDelivered, toDeliver);
                    nextReport += step;
                    if (log.Cancelled())
                        return;
                }
                if (counter.endFlag && !counter.found)
                    return;
            } while (!counter.found);
        }
        bool again;
        do {
            again = counter.ContinueRainflow(counter.reversalValue);
            log.Event(counter);
        } while (again);
    } while (!counter.lastPass);
}

std::vector<std::string> Pass(const std::vector<float>* values, int cancelAfter, bool byValue) {
    VectorSource source(values ? *values : std::vector<float>{});
    cls_datachan reader;
    if (values)
        reader.OpenHistory(&source, static_cast<int32_t>(values->size()), 2);
    else
        reader.OpenConstantAmplitude();
    reader.Find_Largest_Data();
    reader.InitWrapAround(reader.largestIndex);
    cls_RF counter;
    counter.gate = (reader.maximum - reader.minimum) / 50;
    counter.InitRF(50);
    PassLog log;
    log.cancelAfter = cancelAfter;
    if (byValue)
        ValueByValuePass(reader, counter, log);
    else
        RunRainflowPass(reader, counter, log, [&](const cls_RF& c) { log.Event(c); });
    // A stopped pass may have taken values beyond the one it stopped at; what
    // it counted up to there is the same.
    if (cancelAfter < 0)
        log.lines.push_back("delivered " + std::to_string(reader.valuesDelivered));
    return log.lines;
}

// The bins of a pass come from a product with the reciprocal; they must be the
// bins the division gives, above all on and next to the bin edges.
TEST(EqualBins, GiveTheBinsOfTheDivisionOnAndNextToEveryEdge) {
    const float low = -2117.3f, high = 2167.1f;
    const std::pair<double, int32_t> cases[] = {
        {(static_cast<double>(high) - low) / 50, 50}, // a strain history's range bins
        {0.1, 64},
        {1.0 / 3.0, 256},
        {7.0, 1},
        {1e-30, 50},
        {3e300, 50},
        {0.25, (1 << 20) + 1}, // more bins than the fast path takes
        {0, 50},
        {-2.0, 50},
    };
    std::mt19937 random(3);
    for (auto [width, count] : cases) {
        const EqualBins bins(width, count);
        // Copies: clang 14 cannot capture a structured binding.
        auto nearest = [width = width, count = count](double value) {
            double position = width > 0 ? std::trunc(value / width + 0.5) + 1 : 1;
            return static_cast<int32_t>(std::clamp(position, 1.0, double(count)));
        };
        std::vector<double> values{0.0,
                                   -0.0,
                                   -1.0,
                                   1e-300,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity()};
        const int32_t edges = std::min(count, 300) + 2;
        for (int32_t k = -1; k <= edges; ++k)
            for (double edge : {k * width, (k - 0.5) * width}) {
                values.push_back(edge);
                // Neighbours as doubles, and as the float ranges of a pass.
                const bool inFloat = std::fabs(edge) < 1e38;
                double up = edge, down = edge;
                float upFloat = inFloat ? static_cast<float>(edge) : 0, downFloat = upFloat;
                for (int step = 0; step < 3; ++step) {
                    up = std::nextafter(up, 1e308);
                    down = std::nextafter(down, -1e308);
                    values.insert(values.end(), {up, down});
                    upFloat = std::nextafter(upFloat, 3e38f);
                    downFloat = std::nextafter(downFloat, -3e38f);
                    if (inFloat)
                        values.insert(values.end(), {upFloat, downFloat});
                }
            }
        if (width > 0 && width < 1e300) {
            std::uniform_real_distribution<double> anywhere(-width, (count + 1) * width);
            for (int n = 0; n < 2000; ++n)
                values.push_back(static_cast<float>(anywhere(random)));
        }
        for (double value : values) {
            SCOPED_TRACE(testing::Message() << "width " << width << " value " << value);
            EXPECT_EQ(bins.Bin(value), RangeBin(value, width, count));
            EXPECT_EQ(bins.NearestBin(value), nearest(value));
        }
    }
}

TEST(RainflowPass, TakesTheValuesInRunsWithTheEventsAndProgressOfOneByOne) {
    std::mt19937 random(5);
    std::normal_distribution<float> step(0, 20);
    const int32_t block = cls_datachan::kReadBlockValues;
    // Lengths about the scan run and the read block, the shortest, and a flat
    // history that ends the pass with nothing counted.
    for (int32_t length :
         {2, 3, 101, 2047, 2048, 2049, block - 1, block, block + 1, 3 * block + 17, -1}) {
        std::vector<float> values(std::max(length, 500));
        float x = 0;
        for (float& v : values)
            v = length < 0 ? 7.0f : (x = 0.99f * x + step(random));
        for (int cancelAfter : {-1, 3}) {
            auto expected = Pass(&values, cancelAfter, true);
            auto got = Pass(&values, cancelAfter, false);
            ASSERT_GT(expected.size(), 1u);
            EXPECT_EQ(got, expected) << "length " << length << ", cancel " << cancelAfter;
        }
    }
    EXPECT_EQ(Pass(nullptr, -1, false), Pass(nullptr, -1, true)); // constant amplitude
}

} // namespace
} // namespace fatigue
