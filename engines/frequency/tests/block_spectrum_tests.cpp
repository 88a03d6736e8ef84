/*
 * Runs the block-averaging spectrum calculator and the single-transform FFT calculator over
 * channels held in memory, with signals whose spectra can be worked out by hand. A test builds its
 * channels, passes their addresses to Run, and reads Results() by channel index once Run has
 * returned true. The cosines fit whole periods into a block, so their power falls on one line and
 * the expected values are plain arithmetic. The refusal tests check the false return of Run.
 */
#include "block_spectrum_calculator.h"
#include "fft_analysis_calculator.h"
#include "memory_channels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace morvath;
using morvath_test::Cosine;
using morvath_test::MemoryChannel;

// Average 0 gives the mean of the blocks, 1 the largest block, and 2 makes Run fail, as the tests
// below show; the other arguments stay fixed.
BlockSpectrumCalculator Calculator(int32_t blocksize, double overlap, int32_t average = 0,
                                   int32_t window = 0) {
    return BlockSpectrumCalculator(blocksize, window, overlap, average, 1, 0, 0, false, 0.0, 0.0,
                                   0);
}

TEST(BlockStep, FromOverlap) {
    // At 99.99 percent the step would be about 0.1 sample, so it is held at 1, without which the
    // blocks would not advance. Overlaps outside 0 to 100 fall back to a full block of 1024.
    const struct {
        double overlap;
        uint32_t step;
    } cases[] = {{50.0, 512}, {0.0, 1024}, {99.99, 1}, {100.0, 1}, {150.0, 1024}, {-50.0, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(BlockStep(1024, c.overlap), c.step) << c.overlap;
}

TEST(BlockSpectrum, CosineOnALineGivesItsSquaredAmplitude) {
    MemoryChannel input(Cosine(4096, 2.0, 8.0, 1024));
    auto calc = Calculator(1024, 0.0);
    ASSERT_TRUE(calc.Run({&input}));
    const AutoPowerChannel& r = calc.Results().at(0);
    EXPECT_EQ(r.GetAverages(), 4);
    ComplexVector s = r.GetRawSpectrum();
    ASSERT_EQ(s.size(), 513u);
    EXPECT_NEAR(s[8].real(), 4.0, 1e-6); // samples pass through float
    // The spectrum is squared, so float rounding of the samples, near 1e-7, shrinks far below 1e-9
    // on the other lines.
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (k != 8) {
            EXPECT_NEAR(std::abs(s[k]), 0.0, 1e-9) << k;
        }
    }
    EXPECT_DOUBLE_EQ(r.GetDeltaFrequency(), 1000.0 / 1024);
    EXPECT_DOUBLE_EQ(r.GetElapsedTime(), 4096 / 1000.0);
}

TEST(BlockSpectrum, BlockCountsAtChannelEdges) {
    // With 1499 points a second block would lack one sample, so one block is used and the elapsed
    // time covers 1000 points, not 1499. With 1500 points the second block just fits.
    const uint32_t n = 1000, step = 500;
    const struct {
        uint32_t points;
        int32_t averages;
        double elapsedPoints;
    } cases[] = {{n, 1, n}, {n + step - 1, 1, n}, {n + step, 2, n + step}};
    for (const auto& c : cases) {
        MemoryChannel input(std::vector<double>(c.points, 1.0));
        auto calc = Calculator(n, 50.0);
        ASSERT_TRUE(calc.Run({&input}));
        EXPECT_EQ(calc.Results()[0].GetAverages(), c.averages) << c.points;
        EXPECT_DOUBLE_EQ(calc.Results()[0].GetElapsedTime(), c.elapsedPoints / 1000.0);
    }
}

TEST(BlockSpectrum, BlockSizeShrinksToTheShortestChannel) {
    MemoryChannel longer(std::vector<double>(4096, 1.0));
    MemoryChannel shorter(std::vector<double>(1000, 1.0));
    // The requested 2048 is cut to 1000 for both channels, so the longer one yields four blocks
    // and its last 96 samples go unused.
    auto calc = Calculator(2048, 0.0);
    ASSERT_TRUE(calc.Run({&longer, &shorter}));
    ASSERT_EQ(calc.Results().size(), 2u);
    EXPECT_EQ(calc.Results()[0].GetBlocksize(), 1000);
    EXPECT_EQ(calc.Results()[1].GetBlocksize(), 1000);
    EXPECT_EQ(calc.Results()[0].GetAverages(), 4);
}

TEST(BlockSpectrum, PeakHoldKeepsTheLargestBlock) {
    // The three blocks have amplitudes 1, 3 and 1, so squares of 1, 9 and 1: the peak is 9 and the
    // mean 11/3.
    std::vector<double> x = Cosine(3072, 1.0, 8.0, 1024);
    for (std::size_t j = 1024; j < 2048; ++j)
        x[j] *= 3.0;
    MemoryChannel input(x);
    auto calc = Calculator(1024, 0.0, 1);
    ASSERT_TRUE(calc.Run({&input}));
    EXPECT_NEAR(calc.Results()[0].GetRawSpectrum()[8].real(), 9.0, 1e-5);
    auto stable = Calculator(1024, 0.0, 0);
    ASSERT_TRUE(stable.Run({&input}));
    EXPECT_NEAR(stable.Results()[0].GetRawSpectrum()[8].real(), 11.0 / 3.0, 1e-5);
}

TEST(BlockSpectrum, FailsWithoutAFullBlockForVectorAveragingAndOnStop) {
    // The second burst, 1400 long, could hold a block, yet the run still fails.
    MemoryChannel burst(std::vector<double>(2000, 1.0), 1000.0, {600, 1400});
    auto calc = Calculator(1024, 0.0);
    EXPECT_FALSE(calc.Run({&burst})); // the first block crosses the burst end

    MemoryChannel plain(std::vector<double>(2048, 1.0));
    auto vector = Calculator(1024, 0.0, 2);
    EXPECT_FALSE(vector.Run({&plain}));

    auto stopped = Calculator(1024, 0.0);
    // A callback that returns 0 stops the run, and Run reports that as failure.
    stopped.SetProgressCallback([](double) { return 0; });
    EXPECT_FALSE(stopped.Run({&plain}));
}

TEST(BlockSpectrum, PlotLimitsAreDecadesAroundAllChannels) {
    // This channel peaks at 4 and the other at 400; the upper limit of 1000 on both shows that the
    // limits are shared.
    MemoryChannel a(Cosine(1024, 2.0, 8.0, 1024));
    MemoryChannel b(Cosine(1024, 20.0, 8.0, 1024));
    auto calc = Calculator(1024, 0.0);
    ASSERT_TRUE(calc.Run({&a, &b}));
    // Magnitudes run from ~0 (floored at 2^-52) up to 400.
    EXPECT_EQ(calc.Results()[0].GetPlotUpper(), 1000.0);
    EXPECT_EQ(calc.Results()[1].GetPlotUpper(), 1000.0);
    EXPECT_LE(calc.Results()[1].GetPlotLower(), 1e-15);
}

TEST(FftAnalysis, AmplitudeSpectrumOfTheChannelStart) {
    MemoryChannel cosine(Cosine(1024, 2.0, 8.0, 1024));
    MemoryChannel constant(std::vector<double>(1021, 3.0), 500.0);
    FftAnalysisCalculator calc(0);
    ASSERT_TRUE(calc.Run({&cosine, &constant}));
    ComplexVector s = calc.Results()[0].GetRawSpectrum();
    ASSERT_EQ(s.size(), 513u);
    EXPECT_NEAR(std::abs(s[8]), 2.0, 1e-6);
    EXPECT_NEAR(std::abs(s[9]), 0.0, 1e-9);
    ComplexVector c = calc.Results()[1].GetRawSpectrum();
    ASSERT_EQ(c.size(), 511u); // 1021 samples -> N = 1020
    EXPECT_NEAR(c[0].real(), 6.0, 1e-12);
    EXPECT_DOUBLE_EQ(calc.Results()[1].GetDeltaFrequency(), 500.0 / 1020);
    EXPECT_EQ(calc.Results()[1].GetAverages(), 0);
}

TEST(FftAnalysis, RefusesChannelsWithFewerThanTwoSamples) {
    MemoryChannel good(std::vector<double>(16, 1.0));
    MemoryChannel single(std::vector<double>(1, 1.0));
    MemoryChannel empty(std::vector<double>{});
    FftAnalysisCalculator calc(0);
    // The empty channel comes last, so the lengths of the whole list must be checked before the
    // first channel is read.
    EXPECT_FALSE(calc.Run({&good, &good, &empty}));
    EXPECT_TRUE(good.reads.empty()); // refused before any transform
    FftAnalysisCalculator one(0);
    EXPECT_FALSE(one.Run({&single}));
}

TEST(FftAnalysis, AtMostOneMillionSamples) {
    // The seven samples past one million are left out: 1000000 / 2 + 1 gives 500001 lines.
    MemoryChannel big(std::vector<double>(1000007, 1.0));
    FftAnalysisCalculator calc(0);
    ASSERT_TRUE(calc.Run({&big}));
    EXPECT_EQ(calc.Results()[0].GetNumPoints(), 500001);
}

} // namespace
