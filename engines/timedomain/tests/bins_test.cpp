#include <gtest/gtest.h>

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
         {{-0.001, 0}, {0, 1}, {1.999, 1}, {2, 2}, {7.9, 4}, {8, 5}, {1e9, 5}, {NAN, 5}},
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

} // namespace
} // namespace timedomain
