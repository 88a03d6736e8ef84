/*
 * Checks the running statistics in Moments against stored reference results and against small
 * hand-made data. Samples are added in consecutive blocks, each with the index of its first
 * sample, and the results are asked for afterwards. Splitting the same signal in different ways
 * must not change the results beyond the tolerances, nor the positions of the extremes at all.
 */
#include "moments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reference_signals.h"

namespace kelo_analysis {
namespace {

using kelo_analysis_test::referenceSignals;

// Relative closeness, with an absolute floor for values near zero.
void expectClose(double actual, double expected, double tolerance, const std::string& what) {
    // An expected value of 200 with tolerance 1e-13 may be off by 2e-11, while one of 0.001 may
    // still be off by 1e-13.
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

TEST(Moments, MatchNumpyAndScipyWhateverTheBlocking) {
    const auto signals = referenceSignals();
    ASSERT_EQ(signals.size(), 4u);
    for (const auto& s : signals) {
        const std::vector<double> x(s.values.begin(), s.values.end());
        // One call, single samples, and an odd split that crosses the
        // reduction's own blocks.
        for (int64_t step : {int64_t(x.size()), int64_t(1), int64_t(777)}) {
            Moments m;
            // The third argument places the block in the whole signal. Without it the indices of
            // the extremes would count from the start of a block.
            for (int64_t at = 0; at < int64_t(x.size()); at += step)
                m.add(x.data() + at, std::min<int64_t>(step, int64_t(x.size()) - at), at);
            const std::string what = s.name + " in steps of " + std::to_string(step);
            ASSERT_EQ(m.count(), int64_t(x.size())) << what;
            expectClose(m.mean(), s.expected.at("mean"), 1e-13, what + " mean");
            expectClose(m.standardDeviation(), s.expected.at("std"), 1e-11, what + " std");
            expectClose(m.variance(), s.expected.at("variance"), 1e-11, what + " variance");
            expectClose(m.rms(), s.expected.at("rms"), 1e-13, what + " rms");
            expectClose(m.skewness(), s.expected.at("skewness"), 1e-8, what + " skewness");
            expectClose(m.kurtosis(), s.expected.at("kurtosis"), 1e-10, what + " kurtosis");
            // An extreme is one of the samples, so it is compared exactly, unlike the computed
            // statistics.
            EXPECT_EQ(m.minimum(), s.expected.at("min")) << what;
            EXPECT_EQ(m.maximum(), s.expected.at("max")) << what;
            EXPECT_EQ(m.minimumIndex(), int64_t(s.expected.at("argmin"))) << what;
            EXPECT_EQ(m.maximumIndex(), int64_t(s.expected.at("argmax"))) << what;
        }
    }
}

TEST(Moments, FirstOccurrenceOfTiedExtremesAndOverloads) {
    const double x[] = {1, 5, -2, 5, -2, 0, 3};
    Moments m;
    m.setUserBand(-1, 4);
    // The split puts the tied values in different calls: 5 stands at 1 and 3, -2 at 2 and 4. The
    // second call must not replace an extreme with an equal one.
    m.add(x, 3, 0);
    m.add(x + 3, 4, 3);
    EXPECT_EQ(m.maximumIndex(), 1);
    EXPECT_EQ(m.minimumIndex(), 2);
    EXPECT_EQ(m.overloads(), 4); // 5, -2, 5, -2
    // The peak is the largest magnitude, here 5 against 2 on the negative side.
    EXPECT_NEAR(m.crestFactor(), 5 / m.rms(), 1e-15);

    Moments unbounded; // no band: upper not above lower
    unbounded.setUserBand(0, 0);
    unbounded.add(x, 7, 0);
    EXPECT_EQ(unbounded.overloads(), 0);

    // With no samples the statistics are 0, not the NaN that dividing by a zero count would give.
    Moments empty;
    EXPECT_EQ(empty.mean(), 0);
    EXPECT_EQ(empty.kurtosis(), 0);
    EXPECT_EQ(empty.crestFactor(), 0);
}

} // namespace
} // namespace kelo_analysis
