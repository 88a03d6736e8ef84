#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "block_feed.h"
#include "rainflow.h"
#include "reversal_detector.h"

namespace timedomain {
namespace {

using test::linearBins;

struct Counted {
    std::vector<double> residue;
    int64_t total;
};

Counted count(const std::vector<double>& reversals, CycleMatrix& matrix) {
    RainflowCounter counter(matrix);
    for (double x : reversals)
        counter.rainflowPush(x);
    return {counter.residue(), matrix.total()};
}

TEST(Rainflow, WorkedExamples) {
    // 0, 10, 2, 8, 1, 9: the cycle 2 -> 8 closes when 1 arrives (range 6, slot 7).
    CycleMatrix matrix(MatrixType::RangeOnly, linearBins(0, 10, 10));
    Counted c = count({0, 10, 2, 8, 1, 9}, matrix);
    EXPECT_EQ(c.total, 1);
    EXPECT_EQ(matrix.count(7, 0), 1);
    EXPECT_EQ(c.residue, (std::vector<double>{0, 10, 1, 9}));

    struct Case {
        std::vector<double> reversals;
        std::vector<double> residue;
        int64_t cycles;
    };
    const std::vector<Case> cases{
        // Equal valley at the base: the base stays and nothing closes.
        {{0, 10, 0}, {0, 10, 0}, 0},
        // 0 -> 10 lies at the base and is smaller than 10 -> -5: 0 becomes residue.
        {{0, 10, -5}, {0, 10, -5}, 0},
        {{0, 10, -5, 5}, {0, 10, -5, 5}, 0},
        {{0, 10, -5, 5, -2, 3, -10}, {0, 10, -10}, 2},
        {{}, {}, 0},
        {{4}, {4}, 0},
    };
    for (const Case& k : cases) {
        CycleMatrix m(MatrixType::RangeOnly, linearBins(0, 10, 10));
        Counted got = count(k.reversals, m);
        EXPECT_EQ(got.residue, k.residue);
        EXPECT_EQ(got.total, k.cycles);
    }
}

TEST(Rainflow, EqualRangeAtTheBaseKeepsTheBase) {
    CycleMatrix matrix(MatrixType::RangeOnly, linearBins(0, 10, 10));
    RainflowCounter counter(matrix);
    for (double x : {0.0, 10.0, 0.0})
        counter.rainflowPush(x);
    EXPECT_EQ(counter.base(), 0u);
    counter.rainflowPush(10.0); // the cycle 10 -> 0 closes above the base
    EXPECT_EQ(matrix.total(), 1);
    EXPECT_EQ(counter.residue(), (std::vector<double>{0, 10}));
}

TEST(Rainflow, BlockPushEqualsSinglePushAtEveryBlockEdge) {
    // Equal ranges at and above the base, a residue point that stops a
    // closure, and cycles closed by the first reversal of the second block.
    const std::vector<std::vector<double>> sequences{
        {0, 10, 0, 10, 0, 10, 0},
        {0, 10, -5, 5, -2, 3, -10},
        {0, 10, 2, 8, 1, 9, 3, 7, 3, 7, -20, 20},
        {5, -5, 4, -4, 4, -4, 3, -3, 3, -3, 100},
    };
    for (const std::vector<double>& values : sequences)
        for (size_t cut = 0; cut <= values.size(); ++cut) {
            CycleMatrix singleCycles(MatrixType::ToFrom, linearBins(-25, 25, 50));
            RainflowCounter single(singleCycles);
            for (double x : values)
                single.rainflowPush(x);

            CycleMatrix blockCycles(MatrixType::ToFrom, linearBins(-25, 25, 50));
            RainflowCounter blocks(blockCycles);
            std::vector<Reversal> first;
            std::vector<Reversal> second;
            for (size_t i = 0; i < values.size(); ++i)
                (i < cut ? first : second).push_back({static_cast<int32_t>(i), values[i]});
            blocks.pushReversals(first);
            blocks.pushReversals(second);

            ASSERT_EQ(blocks.residue(), single.residue()) << cut;
            ASSERT_EQ(blocks.base(), single.base()) << cut;
            for (int32_t row = 0; row < singleCycles.rowCount(); ++row)
                for (int32_t column = 0; column < singleCycles.first().slotCount(); ++column)
                    ASSERT_EQ(blockCycles.count(column, row), singleCycles.count(column, row))
                        << cut;
        }
}

TEST(Rainflow, GrowingOscillationKeepsEveryReversal) {
    // A steadily growing oscillation never closes a cycle: 10000 unclosed
    // reversals, far past any fixed stack, all stay in the residue.
    std::vector<double> reversals;
    for (int i = 0; i < 10000; ++i)
        reversals.push_back((i % 2 ? 1.0 : -1.0) * (i + 1));
    CycleMatrix matrix(MatrixType::RangeOnly, linearBins(0, 100, 10));
    Counted c = count(reversals, matrix);
    EXPECT_EQ(c.total, 0);
    EXPECT_EQ(c.residue, reversals);

    // Two small swings then a large one close cycles on top of that deep stack.
    for (double x : {-50.0, 48.0, -46.0, 44.0, -9000.0})
        reversals.push_back(x);
    CycleMatrix again(MatrixType::RangeOnly, linearBins(0, 100, 10));
    Counted d = count(reversals, again);
    EXPECT_EQ(d.total, 2);
    EXPECT_EQ(again.count(10, 0), 2); // ranges 90 and 98
    EXPECT_EQ(d.residue.size(), 10000u + 1);
    EXPECT_EQ(d.residue.back(), -9000.0);
}

// A plain ASTM E1049 rainflow count (5.4.4), written from the standard's steps
// on the list of reversals: full cycles as (from, to), half cycles as ranges.
struct AstmCount {
    std::vector<std::pair<double, double>> cycles;
    std::vector<double> halfRanges;
};

AstmCount astmE1049(const std::vector<double>& reversals) {
    AstmCount out;
    std::vector<double> points; // the points under consideration
    size_t start = 0;           // index of the starting point S in points
    for (double peak : reversals) {
        points.push_back(peak);
        // Step 2: X is the newest range, Y the one before it.
        while (points.size() >= start + 3) {
            size_t n = points.size();
            double x = std::fabs(points[n - 1] - points[n - 2]);
            double y = std::fabs(points[n - 2] - points[n - 3]);
            if (x < y)
                break;
            if (n - 3 == start) {
                // Step 5: Y holds S: half a cycle, S moves on. An equal range
                // is taken as the engine does (see the equal-range test).
                if (x == y)
                    break;
                out.halfRanges.push_back(y);
                ++start;
                continue;
            }
            out.cycles.emplace_back(points[n - 3], points[n - 2]);
            points.erase(points.end() - 3, points.end() - 1);
        }
    }
    for (size_t i = start; i + 1 < points.size(); ++i)
        out.halfRanges.push_back(std::fabs(points[i + 1] - points[i]));
    return out;
}

// Turning points of a sampled signal, both ends included.
std::vector<double> turningPoints(const std::vector<float>& values) {
    std::vector<double> points;
    for (float v : values) {
        double x = v;
        if (!points.empty() && x == points.back())
            continue;
        if (points.size() >= 2 &&
            (x - points.back()) * (points.back() - points[points.size() - 2]) > 0)
            points.back() = x; // still going the same way
        else
            points.push_back(x);
    }
    return points;
}

TEST(Rainflow, AgreesWithAstmE1049OnRandomSignals) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        const int32_t n = 3000 + static_cast<int32_t>(seed) * 1237;
        std::vector<float> signal = test::randomWalk(n, seed);
        const std::vector<double> reversals = turningPoints(signal);
        AstmCount reference = astmE1049(reversals);

        // The engine's path: detector with hysteresis 0 over awkward blocks, then the counter.
        // The block-wise push and one push per reversal must count alike.
        MatrixBins bins = linearBins(-60, 60, 256);
        CycleMatrix cycles(MatrixType::ToFrom, bins);
        RainflowCounter counter(cycles);
        CycleMatrix singleCycles(MatrixType::ToFrom, bins);
        RainflowCounter single(singleCycles);
        ReversalDetector detector;
        int32_t offset = 0;
        for (int32_t length : test::blockLengths(n, {997, 10000, 1})) {
            detector.process(signal.data() + offset, length, 0.0, offset + length == n);
            counter.pushReversals(detector.reversals());
            for (const Reversal& r : detector.reversals())
                single.rainflowPush(r.value);
            offset += length;
        }
        ASSERT_EQ(single.residue(), counter.residue()) << seed;
        ASSERT_EQ(single.base(), counter.base()) << seed;
        for (int32_t row = 0; row < cycles.rowCount(); ++row)
            for (int32_t column = 0; column < cycles.first().slotCount(); ++column)
                ASSERT_EQ(singleCycles.count(column, row), cycles.count(column, row)) << seed;

        CycleMatrix expected(MatrixType::ToFrom, bins);
        for (auto [from, to] : reference.cycles)
            expected.add(from, to);
        ASSERT_EQ(cycles.total(), static_cast<int64_t>(reference.cycles.size())) << seed;
        for (int32_t row = 0; row < expected.rowCount(); ++row)
            for (int32_t column = 0; column < expected.first().slotCount(); ++column)
                ASSERT_EQ(cycles.count(column, row), expected.count(column, row)) << seed;

        // The residue's ranges are the standard's half cycles.
        std::vector<double> residueRanges;
        const std::vector<double>& residue = counter.residue();
        for (size_t i = 0; i + 1 < residue.size(); ++i)
            residueRanges.push_back(std::fabs(residue[i + 1] - residue[i]));
        std::sort(residueRanges.begin(), residueRanges.end());
        std::sort(reference.halfRanges.begin(), reference.halfRanges.end());
        EXPECT_EQ(residueRanges, reference.halfRanges) << seed;
        EXPECT_EQ(residue.front(), reversals.front());
        EXPECT_EQ(residue.back(), reversals.back());
    }
}

TEST(Rainflow, RangeMeanOfAKnownSequence) {
    // 0, 10, 4, 6, 2, 12: 4 -> 6 closes (range 2, mean 5); then 10 -> 2 (range 8, mean 6).
    CycleMatrix matrix(MatrixType::RangeMean, linearBins(0, 16, 8));
    Counted c = count({0, 10, 4, 6, 2, 12}, matrix);
    EXPECT_EQ(c.total, 2);
    EXPECT_EQ(matrix.count(2, 3), 1); // range [2,4) slot 2, mean [4,6) slot 3
    EXPECT_EQ(matrix.count(5, 4), 1); // range [8,10) slot 5, mean [6,8) slot 4
    EXPECT_EQ(c.residue, (std::vector<double>{0, 12}));
}

} // namespace
} // namespace timedomain
