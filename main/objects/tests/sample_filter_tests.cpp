// The sample-buffer filters against references computed here independently:
// a double-precision weighted least-squares line for the LOESS fit, plain
// loops for clipping and the mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "objects/sample_filters.h"
#include "vbrt/error.h"

using namespace objects::filters;

namespace {

// The upper bound follows from the size: 50 values from 0 end at 49. values() gives access to the
// array's own storage, counted from its first element whatever the lower bound is.
vb::Array singles(const std::vector<float>& values, int32_t lower = 0) {
    vb::Array a = vb::Array::vector(vb::VarType::Single, lower, lower + int32_t(values.size()) - 1);
    std::copy(values.begin(), values.end(), a.values<float>().begin());
    return a;
}

// Weighted straight line at position r by the normal equations, in doubles.
double referenceFit(const std::vector<float>& w, int q, int r) {
    // Distance from r to the farther end of the window: q 5 with r 2 gives 2, with r 0 gives 4.
    // The farthest point then gets weight 0. The window must not be too small: q 3 with r 1 would
    // leave a single weighted point and a zero denominator in the slope.
    double dmax = 0;
    for (int j = 0; j < q; ++j)
        dmax = std::max(dmax, double(std::abs(j - r)));
    double s0 = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int j = 0; j < q; ++j) {
        double u = std::abs(j - r) / dmax;
        // Tricube weight: 1 at r itself, about 0.67 at half the distance, 0 at the edge.
        double weight = u >= 1 ? 0 : std::pow(1 - std::pow(u, 3), 3);
        // Positions are counted from 1, which is why the line is evaluated at r + 1 at the end.
        double x = j + 1;
        s0 += weight, sx += weight * x, sxx += weight * x * x;
        sy += weight * w[std::size_t(j)], sxy += weight * x * w[std::size_t(j)];
    }
    double slope = (s0 * sxy - sx * sy) / (s0 * sxx - sx * sx);
    double intercept = (sy - slope * sx) / s0;
    return intercept + slope * (r + 1);
}

TEST(SampleFilters, ClampedPowerAndTricube) {
    // A base of zero or below gives 0, so the logarithm of such a number is never needed.
    EXPECT_EQ(ClampedPower(0, 3), 0);
    EXPECT_EQ(ClampedPower(-2, 3), 0);
    EXPECT_NEAR(ClampedPower(0.5f, 3), 0.125f, 1e-7);
    EXPECT_EQ(ClampedPower(1e-20f, 3), 0) << "exp of less than -30";
    EXPECT_EQ(ClampedPower(1e20f, 4), 1e30f) << "exp of more than 70";
    EXPECT_EQ(TricubeWeight(1), 0);
    EXPECT_EQ(TricubeWeight(-1.5f), 0);
    EXPECT_NEAR(TricubeWeight(0.5f), std::pow(1 - 0.125, 3), 1e-6);
    EXPECT_NEAR(TricubeWeight(-0.5f), TricubeWeight(0.5f), 0);
}

TEST(SampleFilters, LocalFitMatchesADoublePrecisionLine) {
    // The fixed seed repeats the same noise on every run, so a failure can be reproduced.
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 1);
    // 181 is the longest window that LoessChannel accepts.
    for (int q : {4, 5, 17, 61, 181}) {
        std::vector<float> w(static_cast<std::size_t>(q));
        for (int j = 0; j < q; ++j)
            w[std::size_t(j)] = 0.3f * float(j) + noise(random);
        // Both ends matter as well as the middle: near the ends of a buffer the window cannot be
        // centred, and r moves to its edge.
        for (int r : {0, q / 2, q - 1}) {
            double expected = referenceFit(w, q, r);
            // The tolerance grows with the value because the fit works on single-precision
            // samples: 0.002 near zero, about 0.11 for a value of 54.
            EXPECT_NEAR(LocalLinearFit(w, q, r), expected, 2e-3 * (1 + std::fabs(expected)))
                << "window " << q << " position " << r;
        }
    }
    // A straight line is its own fit.
    std::vector<float> line = {2, 4, 6, 8, 10, 12, 14};
    // Sample j of the line is 2 * (j + 1), so position 3 must give 8 and position 0 must give 2.
    EXPECT_NEAR(LocalLinearFit(line, 7, 3), 8, 1e-4);
    EXPECT_NEAR(LocalLinearFit(line, 7, 0), 2, 1e-4);
}

TEST(SampleFilters, LoessReplacesExactlyTheSpikes) {
    // A slow sine with small noise and a few spikes far outside any band.
    const int n = 400;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i)
        y[std::size_t(i)] = std::sin(0.02f * float(i)) + noise(random);
    // Spikes further apart than a window, at both ends and inside.
    std::set<int> high = {1, 57, 200, 398}, low = {30, 150, 370};
    // Neighbouring spikes are at least 27 samples apart and a window has 21, so no window holds
    // two. A second spike would widen the standard deviation, and with it the band that the first
    // has to exceed.
    for (int i : high)
        y[std::size_t(i)] += 100;
    for (int i : low)
        y[std::size_t(i)] -= 100;

    // Reference: the same windows, fits in doubles, the same band rule.
    const int q = 21, half = q / 2;
    const float sigma = 2, sdthresh = 0.01f;
    std::vector<float> expected = y;
    int expectedUp = 0, expectedDown = 0;
    for (int i = 0; i < n; ++i) {
        // Near the start the window stays at 0 and r follows i; inside it is centred with r 10.
        // For the last ten samples it stays at n - q, 379, and r runs on from 11 at i 390 to 20 at
        // i 399.
        int start = i < half ? 0 : i - half, r = i < half ? i : half;
        if (i >= n - half)
            start = n - q, r = q + i - n;
        std::vector<float> w(y.begin() + start, y.begin() + start + q);
        double mean = 0, var = 0;
        for (float v : w)
            mean += v / q;
        for (float v : w)
            var += (v - mean) * (v - mean) / (q - 1);
        // sdthresh is a floor under the standard deviation: a perfectly flat window still gets a
        // band of 2 * 0.01.
        double band = sigma * std::max(std::sqrt(var), double(sdthresh));
        double fit = referenceFit(w, q, r);
        // Tests read y and replacements go to `expected`, so a replaced spike never changes the
        // windows of later samples.
        if (y[std::size_t(i)] > fit + band)
            expected[std::size_t(i)] = 99, ++expectedUp;
        else if (y[std::size_t(i)] < fit - band)
            expected[std::size_t(i)] = -99, ++expectedDown;
    }
    // Without this, a reference that found no spikes would agree with a filter that does nothing.
    ASSERT_EQ(expectedUp, int(high.size())) << "the reference itself must find the spikes";
    ASSERT_EQ(expectedDown, int(low.size()));

    std::vector<float> padded(3, 0.0f);
    padded.insert(padded.end(), y.begin(), y.end());
    // Three extra zeros with lower bound -3 put the first sample at element 0. This shows that the
    // filter starts at element 0 and not at the first element of the storage; subspan(3) below
    // skips the same three.
    vb::Array a = singles(padded, -3);
    // Started at -1, so the counts match only if the filter sets them itself.
    int32_t up = -1, down = -1;
    LoessChannel(a, n, q, 99, -99, sdthresh, sigma, up, down);
    EXPECT_EQ(up, expectedUp);
    EXPECT_EQ(down, expectedDown);
    auto got = a.values<float>().subspan(3);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    EXPECT_EQ(a.values<float>()[0], 0) << "below element 0 untouched";
}

TEST(SampleFilters, ConstantBufferKeepsEverySample) {
    std::vector<float> y(50, 7.25f);
    // A constant window has no spread. With a threshold of 0 the band is 0 too, so even a tiny
    // rounding error in the fit would replace samples.
    for (float sdthresh : {0.5f, 0.0f}) {
        vb::Array a = singles(y);
        int32_t up = -1, down = -1;
        LoessChannel(a, 50, 9, 100, -100, sdthresh, 2, up, down);
        EXPECT_EQ(up, 0) << sdthresh;
        EXPECT_EQ(down, 0);
        EXPECT_TRUE(std::ranges::all_of(a.values<float>(), [](float v) { return v == 7.25f; }));
    }
}

TEST(SampleFilters, ClipAndAverage) {
    std::vector<float> y = {-3, -1, 0, 1, 2, 5, 2, -2};
    vb::Array a = singles(y);
    int32_t up = 0, down = 0;
    // Only -3 and 5 lie outside -1 to 2 and are changed. The samples equal to a bound are not
    // counted.
    ClipChannel(a, 7, 2, -1, up, down); // the last sample is beyond the count
    EXPECT_EQ(std::vector<float>(a.values<float>().begin(), a.values<float>().end()),
              (std::vector<float>{-1, -1, 0, 1, 2, 2, 2, -2}));
    EXPECT_EQ(up, 1);
    EXPECT_EQ(down, 1) << "a sample equal to a bound stays";

    // Upper below lower: every sample goes to one of them.
    a = singles(y);
    // The upper bound is tested first, and a sample is changed once at most. So 0 lies above -1
    // and becomes -1, without then being raised to 1; -1 is not above the upper bound but is below
    // the lower one, and becomes 1.
    ClipChannel(a, 8, -1, 1, up, down);
    EXPECT_EQ(up + down, 8);
    EXPECT_EQ(up, 5) << "everything above -1";
    EXPECT_EQ(std::vector<float>(a.values<float>().begin(), a.values<float>().end()),
              (std::vector<float>{1, 1, -1, -1, -1, -1, -1, 1}));

    double sum = 0;
    for (float v : y)
        sum += v;
    // The sum is kept in double and rounded to float only at the end, as the reference does: 4 / 8
    // is 0.5.
    EXPECT_EQ(Avg(singles(y), 8), float(sum / 8));
    EXPECT_EQ(Avg(singles(y), 3), float((-3.0 - 1.0 + 0.0) / 3));
}

TEST(SampleFilters, InputsOutsideTheLimitsRaiseScriptErrors) {
    std::vector<float> y(200, 1.0f);
    int32_t up = 0, down = 0;
    // Gives the number of the script error, or 0 when the call went through.
    auto number = [](auto&& body) {
        try {
            body();
        } catch (const vb::Error& e) {
            return e.number();
        }
        return 0;
    };
    vb::Array a = singles(y);
    // Window lengths of 3 and 182 are refused, and so is one of 11 for 10 samples, all as invalid
    // calls. A count of 201 exceeds the array itself and is a subscript error instead.
    EXPECT_EQ(number([&] { LoessChannel(a, 200, 3, 1, 0, 0, 1, up, down); }),
              vb::errInvalidProcedureCall);
    EXPECT_EQ(number([&] { LoessChannel(a, 200, 182, 1, 0, 0, 1, up, down); }),
              vb::errInvalidProcedureCall);
    EXPECT_EQ(number([&] { LoessChannel(a, 10, 11, 1, 0, 0, 1, up, down); }),
              vb::errInvalidProcedureCall);
    EXPECT_EQ(number([&] { LoessChannel(a, 201, 9, 1, 0, 0, 1, up, down); }),
              vb::errSubscriptOutOfRange);
    EXPECT_EQ(number([&] { LoessChannel(a, 200, 181, 1, 0, 0, 1, up, down); }), 0);
    EXPECT_EQ(number([&] { ClipChannel(a, 0, 1, 0, up, down); }), vb::errInvalidProcedureCall);
    EXPECT_EQ(number([&] { ClipChannel(a, 201, 1, 0, up, down); }), vb::errSubscriptOutOfRange);
    // The array has 200 elements, more than the 5 asked for, but no element 0, where the filters
    // start.
    vb::Array fromOne = singles(y, 1);
    EXPECT_EQ(number([&] { ClipChannel(fromOne, 5, 1, 0, up, down); }), vb::errSubscriptOutOfRange);
    EXPECT_EQ(number([&] { Avg(a, 0); }), vb::errInvalidProcedureCall);
    // 40000 does not fit in 16 bits, whose largest value is 32767. Overflow is reported although
    // the count also exceeds the 200 elements, so that check comes before the one on the array.
    EXPECT_EQ(number([&] { Avg(a, 40000); }), vb::errOverflow) << "the count is 16-bit";
}

} // namespace
