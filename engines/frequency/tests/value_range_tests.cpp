// The range an output channel records, merged block by block with vector
// lanes, against the rule taken value by value: the same bits, NaN ignored,
// and for a range of zero the sign of the zero that came first.
#include "value_range.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using morvath::MergeRange;

template <typename T> void InOrder(const std::vector<T>& values, double& low, double& high) {
    for (T v : values) {
        if (v > high)
            high = v;
        if (v < low)
            low = v;
    }
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename T> void ExpectLikeInOrder(const std::vector<T>& values, const char* what) {
    // Fresh, and after an earlier block that set a range.
    for (const auto& [startLow, startHigh] :
         {std::pair{DBL_MAX, -DBL_MAX}, std::pair{-0.5, 0.25}}) {
        double low = startLow, high = startHigh, wantLow = startLow, wantHigh = startHigh;
        MergeRange(values.data(), values.size(), low, high);
        InOrder(values, wantLow, wantHigh);
        EXPECT_TRUE(SameBits(low, wantLow)) << what << ": " << low << " " << wantLow;
        EXPECT_TRUE(SameBits(high, wantHigh)) << what << ": " << high << " " << wantHigh;
    }
}

template <typename T> void CheckTable() {
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    const struct {
        const char* what;
        std::vector<T> values;
    } cases[] = {
        {"empty", {}},
        {"one value", {3}},
        {"all NaN", std::vector<T>(19, nan)},
        {"NaN among values", {nan, 2, nan, -7, 1, nan, 4, 0, 0, 5, nan, -1, 3, 2, 1, 0, nan}},
        {"infinities", {1, inf, -inf, 2, 3, 4, 5, 6, 7, 8, 9}},
        // Zero is the largest: +0 first in one lane, -0 first in order.
        {"zeros, -0 first", {-1, -2, -3, -4, -0.0, -5, -6, -7, 0.0, -8, -9, -1, -2}},
        {"zeros, +0 first", {-1, 0.0, -3, -4, -0.0, -5, -6, -7, -0.0, -8, -9, -1, -2}},
        {"only zeros", {0.0, -0.0, 0.0, -0.0, -0.0, 0.0, 0.0, 0.0, -0.0, 0.0, -0.0, 0.0}},
        {"smallest zero", {1, 2, 3, -0.0, 5, 6, 7, 8, 0.0, 9, 1, 2, 3}},
    };
    for (const auto& c : cases)
        ExpectLikeInOrder(c.values, c.what);
    // Every length past the lane strides, the extremes at every position.
    for (std::size_t n = 1; n <= 40; ++n)
        for (std::size_t at = 0; at < n; ++at) {
            std::vector<T> values(n);
            for (std::size_t i = 0; i < n; ++i)
                values[i] = T(std::sin(double(i)));
            values[at] = 9;
            values[n - 1 - at] = -9;
            ExpectLikeInOrder(values, "extremes placed");
        }
}

TEST(ValueRange, FloatsMergeAsValueByValue) {
    CheckTable<float>();
}

TEST(ValueRange, DoublesMergeAsValueByValue) {
    CheckTable<double>();
}

} // namespace
