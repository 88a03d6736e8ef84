/*
 * Checks window shapes, frequency weighting, integration and differentiation vectors, integer
 * helpers and code texts against worked numbers. The frequency vectors are built from a length, a
 * first frequency and a line spacing, so a test picks its lines through the last two. The tests
 * share no state and need no order.
 */
#include "codes.h"
#include "integer_math.h"
#include "weighting.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace morvath;

// The size check comes first because the loop indexes want by got's length. ASSERT_EQ leaves only
// this helper; the calling test goes on.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "index " << i;
}

TEST(Windows, WorkedCoefficients) {
    // The Hanning values step by 1/(n+1) and so skip the zero ends: 1 - cos(2π/5) = 0.690983 for n
    // = 4. The other two step by 1/(n-1) and include their ends.
    ExpectNear(HanningWindow(4), {0.690983, 1.809017, 1.809017, 0.690983}, 1e-6);
    ExpectNear(HammingWindow(5), {0.142496, 1.0, 1.857504, 1.0, 0.142496}, 1e-6);
    ExpectNear(FlatTopWindow(5), {-0.016592, -0.07913, 4.172644, -0.07913, -0.016592}, 1e-6);
}

TEST(Windows, LengthOneUsesTheRampStartOnly) {
    ExpectNear(UniformWindow(1), {1.0}, 0.0);
    // With one point, 1/(n+1) lands on the middle, 1 - cos(π) = 2, while 1/(n-1) has no value, so
    // the next two expect their end value.
    ExpectNear(HanningWindow(1), {2.0}, 1e-15);
    ExpectNear(HammingWindow(1), {0.142496}, 1e-15);
    ExpectNear(FlatTopWindow(1), {-0.0165916}, 1e-12);
    EXPECT_TRUE(HanningWindow(0).empty());
}

TEST(Windows, MeansNearOneAndSymmetric) {
    const struct {
        int code;
        // The cosine does not quite cancel over the points: the Hanning values sum to 1025, and
        // 1025/1024 = 1.00098.
        double mean;
    } cases[] = {{1, 1.00098}, {2, 0.99916}, {3, 0.99846}};
    for (const auto& c : cases) {
        std::vector<double> w = MakeWindow(c.code, 1024);
        double sum = 0.0;
        for (double v : w)
            sum += v;
        EXPECT_NEAR(sum / 1024, c.mean, 1e-5) << c.code;
        for (std::size_t k = 0; k < w.size(); ++k)
            EXPECT_NEAR(w[k], w[w.size() - 1 - k], 1e-12);
    }
    EXPECT_EQ(MakeWindow(4, 3), UniformWindow(3));
    EXPECT_EQ(MakeWindow(-1, 3), UniformWindow(3));
}

TEST(Weighting, CurvesInDecibelsAtFourFrequencies) {
    const double frequencies[] = {10.0, 100.0, 1000.0, 10000.0};
    const double want[3][4] = {{-70.430, -19.143, 0.000, -2.492},
                               {-38.240, -5.647, 0.000, -4.299},
                               {-14.330, -0.300, 0.000, -4.405}};
    for (int code = 1; code <= 3; ++code)
        for (int i = 0; i < 4; ++i) {
            // A single line placed at the wanted frequency; the factors apply to amplitudes, hence
            // 20 log10.
            std::vector<double> w = WeightingVector(code, 1, frequencies[i], 1.0);
            EXPECT_NEAR(20.0 * std::log10(w[0]), want[code - 1][i], 0.0015)
                << "code " << code << " f " << frequencies[i];
        }
    EXPECT_NEAR(WeightingVector(1, 1, 1000.0, 1.0)[0], 1.0, 2e-7);
}

TEST(Weighting, ZeroHertzLineTakesTheNextValueAndOtherCodesAreOnes) {
    std::vector<double> w = WeightingVector(1, 3, 0.0, 1.0);
    EXPECT_EQ(w[0], w[1]);
    EXPECT_GT(w[0], 0.0);
    EXPECT_EQ(WeightingVector(0, 3, 0.0, 1.0), std::vector<double>(3, 1.0));
    EXPECT_EQ(WeightingVector(4, 2, 0.0, 1.0), std::vector<double>(2, 1.0));
    EXPECT_TRUE(WeightingVector(1, 0, 0.0, 1.0).empty());
}

TEST(IntegrationDifferentiation, NonPositiveLinesUseTheLineSpacing) {
    // Lines at 0, 10 and 20 Hz; the first is taken as 10 Hz, so both give 2π·10 = 62.83.
    ComplexVector d = DifferentiationVector(3, 0.0, 10.0);
    EXPECT_NEAR(d[0].imag(), 62.83185, 1e-5);
    EXPECT_NEAR(d[1].imag(), 62.83185, 1e-5);
    EXPECT_NEAR(d[2].imag(), 125.6637, 1e-4);
    EXPECT_EQ(d[0].real(), 0.0);
    ComplexVector i = IntegrationVector(3, 0.0, 10.0);
    EXPECT_NEAR(i[0].imag(), -0.0159155, 1e-7);
    EXPECT_NEAR(i[2].imag(), -0.00795775, 1e-8);
    // Lines at -5, -3, -1, 1 and 3 Hz: the first three take the spacing of 2 Hz, giving 4π.
    ComplexVector shifted = DifferentiationVector(5, -5.0, 2.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(shifted[k].imag(), 2.0 * 2.0 * M_PI, 1e-12);
    EXPECT_NEAR(shifted[3].imag(), 2.0 * M_PI, 1e-12);
}

TEST(IntegerMath, SmoothLengthsGcdAndLcm) {
    const struct {
        // 29 is kept but 31 is not: 62 = 2·31 drops past the prime 61 to 60.
        uint32_t n, smooth;
    } cases[] = {{0, 0},       {1, 1},       {29, 29},     {31, 30},
                 {37, 36},     {62, 60},     {961, 960},   {1000, 1000},
                 {1021, 1020}, {4097, 4096}, {8191, 8190}, {1000000, 1000000}};
    for (const auto& c : cases)
        EXPECT_EQ(LargestSmoothAtMost(c.n), c.smooth) << c.n;
    EXPECT_EQ(GreatestCommonDivisor(12, 18), 6u);
    EXPECT_EQ(GreatestCommonDivisor(7, 0), 7u);
    EXPECT_EQ(GreatestCommonDivisor(-12, 18), 6u);
    EXPECT_EQ(LeastCommonMultiple(4, 6), 12u);
    // Would wrap in 32 bits.
    EXPECT_EQ(LeastCommonMultiple(200003, 100003), 200003ull * 100003ull);
}

TEST(Codes, TextsAreBoundsChecked) {
    EXPECT_EQ(WindowText(3), "FlatTop");
    EXPECT_EQ(WindowText(7), "Unspecified");
    EXPECT_EQ(AverageTypeText(-1), "Unspecified");
    EXPECT_EQ(SpectralUnitsText(2), "PSD");
    EXPECT_EQ(PassTypeKeyword(3), "BandStop");
    EXPECT_EQ(FilterTypeKeyword(2), "Imported");
}

} // namespace
