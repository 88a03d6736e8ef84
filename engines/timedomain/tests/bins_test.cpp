#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bins.h"

namespace timedomain {
namespace {

TEST(BinIndex, LinearAndUserTables) {
    struct Case {
        const char* name;
        BinAxis axis;
        std::vector<std::pair<double, int32_t>> slots;
        std::vector<double> edges;
    };
    const std::vector<Case> cases{
        // N = 4 between 0 and 8, range axis from 0.
        {"range 0..8 by 4",
         BinAxis::linear(0, 8, 4, 0),
         {{-0.001, 0},
          {0, 1},
          {1.999, 1},
          {2, 2},
          {7.9, 4},
          {8, 5},
          {1e9, 5},
          {NAN, 5},
          {INFINITY, 5},
          {-INFINITY, 0},
          {-1e300, 0}},
         {0, 2, 4, 6, 8}},
        // Mean axis of L = -10, U = 10, N = 10 starts at L; the range axis at 0.
        {"mean -10..10 by 10",
         BinAxis::linear(-10, 10, 10, -10),
         {{-11, 0}, {-10, 1}, {-0.5, 5}, {0, 6}, {9.99, 10}, {10, 11}},
         {-10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10}},
        {"range of -10..10 by 10",
         BinAxis::linear(-10, 10, 10, 0),
         {{-0.1, 0}, {0, 1}, {19.9, 10}, {20, 11}},
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
        // BinUppers 0, 1, 5, 10: N = 3.
        {"user 0,1,5,10",
         BinAxis::userDefined({0, 1, 5, 10}, 0),
         {{-1, 0}, {0.5, 1}, {4.9, 2}, {5, 3}, {10, 4}},
         {0, 1, 5, 10}},
        // User edges measured from a start edge: Ek = S + (uk - u0).
        {"user 2,3,7 from 0",
         BinAxis::userDefined({2, 3, 7}, 0),
         {{0.99, 1}, {1, 2}, {5, 3}},
         {0, 1, 5}},
    };
    for (const Case& c : cases) {
        for (auto [x, slot] : c.slots)
            EXPECT_EQ(c.axis.index(x), slot) << c.name << " x=" << x;
        ASSERT_EQ(c.axis.numBins() + 1, static_cast<int32_t>(c.edges.size())) << c.name;
        for (size_t k = 0; k < c.edges.size(); ++k)
            EXPECT_DOUBLE_EQ(c.axis.edge(static_cast<int32_t>(k)), c.edges[k]) << c.name;
    }
}

TEST(BinIndex, FreeFunctionsAgreeWithTheAxis) {
    const std::vector<double> uppers{-3, -1, 0.5, 2, 9};
    BinAxis user = BinAxis::userDefined(uppers, -3);
    BinAxis linear = BinAxis::linear(-1.3, 7.1, 37, -1.3);
    std::mt19937 random(9);
    std::uniform_real_distribution<double> x(-12, 12);
    for (int i = 0; i < 2000; ++i) {
        double v = x(random);
        EXPECT_EQ(userBinIndex(v, 5, uppers.data(), -3), user.index(v));
        EXPECT_EQ(linearBinIndex(v, -1.3, 7.1, 37, -1.3), linear.index(v));
    }
    for (int32_t k = 1; k <= 38; ++k)
        EXPECT_EQ(linearBinEdge(k, -1.3, 7.1, 37, -1.3), linear.edge(k - 1));
    for (int32_t k = 1; k <= 5; ++k)
        EXPECT_EQ(userBinEdge(k, 5, uppers.data(), -3), user.edge(k - 1));
}

TEST(BinIndex, ValuesOnTheWrittenLimitsLandInTheBinTheyOpen) {
    // 0.1-wide bins: accumulating the width drifts, the shared edge formula does not.
    for (int32_t numBins : {3, 10, 49, 256}) {
        BinAxis axis = BinAxis::linear(-0.7, 0.3 * numBins - 0.7, numBins, -0.7);
        for (int32_t k = 0; k <= numBins; ++k) {
            const double lower = axis.edge(k);
            EXPECT_EQ(axis.index(lower), k + 1) << numBins << " edge " << k;
            EXPECT_EQ(axis.index(std::nextafter(lower, -1e300)), k) << numBins << " edge " << k;
        }
    }
}

TEST(BinIndex, CountingABlockEqualsIndexingEachValue) {
    // Float values on and next to the edges (as the engines read them), NaN,
    // infinities and far values, in blocks of every length up to 9.
    std::vector<float> values;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-9, 20);
    for (int i = 0; i < 3000; ++i)
        values.push_back(spread(random));
    for (float v : {-0.7f, 2.3f, 0.8f, 8.3f, NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 0.0f})
        for (float w : {v, std::nextafter(v, -1e30f), std::nextafter(v, 1e30f)})
            values.push_back(w);
    // Long runs in one slot, as a sampled signal gives: a slow walk over the
    // first axis, then runs of the floats around each of its edges (which
    // floats cannot hold exactly).
    float walk = -1;
    for (int i = 0; i < 4000; ++i)
        values.push_back(walk += 0.0025f * (i % 7 < 5 ? 1 : -1));
    const BinAxis tenths = BinAxis::linear(-0.7, 8.3, 30, -0.7);
    for (int32_t k = 0; k <= 30; ++k) {
        const auto edge = static_cast<float>(tenths.edge(k));
        const float below = std::nextafter(edge, -1e30f);
        const float above = std::nextafter(edge, 1e30f);
        // Reached from either side: the run starts in the slot of the run before.
        for (float w : {below, edge, above, edge, below})
            values.insert(values.end(), 9, w);
    }
    const std::vector<BinAxis> axes{
        BinAxis::linear(-0.7, 8.3, 30, -0.7), BinAxis::linear(-1e-30, 1e-30, 256, -1e-30),
        BinAxis::linear(-1e300, 1e300, 7, -1e300), BinAxis::userDefined({-3, -1, 0.5, 2, 9}, -3)};
    for (size_t a = 0; a < axes.size(); ++a) {
        const BinAxis& axis = axes[a];
        std::vector<int32_t> expected(axis.slotCount(), 0);
        for (float v : values)
            ++expected[axis.index(v)];
        for (int32_t block = 1; block <= 9; ++block) {
            std::vector<int32_t> counts(axis.slotCount(), 0);
            const auto n = static_cast<int32_t>(values.size());
            for (int32_t at = 0; at < n; at += block)
                axis.countValues(values.data() + at, std::min(block, n - at), counts.data());
            ASSERT_EQ(counts, expected) << "axis " << a << ", blocks of " << block;
        }
    }
    // And index itself against the bisection over the same edges.
    for (float v : values)
        EXPECT_EQ(axes[0].index(v), linearBinIndex(v, -0.7, 8.3, 30, -0.7)) << v;
}

} // namespace
} // namespace timedomain
