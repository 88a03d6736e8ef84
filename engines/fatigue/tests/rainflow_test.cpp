#include "rainflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

} // namespace
} // namespace fatigue
