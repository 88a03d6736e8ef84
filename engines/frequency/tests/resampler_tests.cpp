/*
 * Runs the resampler from a MemoryChannel into a MemoryWriter and checks what was recorded there.
 * PrepareResampler has to succeed before Run, and the tests assert it in that order. Output is
 * judged in three ways: sample by sample against a directly written interpolator, by fitting a
 * sine of known frequency, and by comparing burst layouts with separate channels. Further tests
 * cover the anti-alias design, the accepted ratios and the common rate of several channels.
 */
#include "common_rate.h"
#include "memory_channels.h"
#include "resampler.h"
#include "resampling_reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace morvath;
using morvath_test::MemoryChannel;
using morvath_test::MemoryWriter;

std::vector<double> Sine(std::size_t n, double frequency, double rate, double amplitude) {
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = amplitude * std::sin(2.0 * M_PI * frequency * j / rate);
    return x;
}

// Amplitude and phase of a known frequency fitted by least squares.
std::pair<double, double> Fit(const std::vector<double>& y, double frequency, double rate,
                              std::size_t from, std::size_t to) {
    // Sums of the normal equations for y = a * sin + b * cos over samples from up to, but not
    // including, to.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t j = from; j < to; ++j) {
        const double s = std::sin(2.0 * M_PI * frequency * j / rate);
        const double c = std::cos(2.0 * M_PI * frequency * j / rate);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[j] * s;
        yc += y[j] * c;
    }
    // Solves the two equations by Cramer's rule. The range must hold enough of the wave to tell
    // sine from cosine, or the determinant nears zero.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    // a * sin + b * cos equals one sine of amplitude hypot(a, b) shifted by atan2(b, a). A pure
    // sine of 1.5 has a = 1.5 and b = 0, so it gives 1.5 and phase 0.
    return {std::hypot(a, b), std::atan2(b, a)};
}

// Raising the rate needs no anti-alias filter, hence order 0. The other orders fit 30 * (1 / ratio
// - 1): ratio 0.1 gives 30 * 9 = 270.
TEST(PolyphaseResampler, AntiAliasOrders) {
    const struct {
        double ratio;
        uint32_t order;
    } cases[] = {{2.0, 0}, {0.5, 30}, {0.1, 270}, {0.06, 470}};
    for (const auto& c : cases) {
        PolyphaseResampler p(c.ratio);
        ASSERT_TRUE(p.Design());
        EXPECT_EQ(p.AntiAliasOrder(), c.order) << c.ratio;
        EXPECT_TRUE(p.IsStable());
    }
    PolyphaseResampler half(0.5);
    ASSERT_TRUE(half.Design());
    EXPECT_DOUBLE_EQ(half.AntiAlias()->Cutoff1(), 0.45);
    PolyphaseResampler twice(2.0);
    ASSERT_TRUE(twice.Design());
    // At ratio 2 each output advances half an input sample. Half of the 4096 phases is 2048, and
    // output 2 is back on a whole sample at phase 0.
    EXPECT_EQ(twice.PhaseOf(0), 0u);
    EXPECT_EQ(twice.PhaseOf(1), 2048u);
    EXPECT_EQ(twice.PhaseOf(2), 0u);
}

// Rounding to float here means MemoryChannel's float storage loses nothing, so the reference and
// the resampler start from identical values. The 32-bit state wraps by design of the recurrence.
std::vector<double> FloatNoise(std::size_t n, uint32_t seed) {
    std::vector<double> x(n);
    for (double& v : x) {
        seed = 1664525u * seed + 1013904223u;
        v = static_cast<float>(seed / 4294967296.0 - 0.5);
    }
    return x;
}

// Ratios whose output positions fall close below a whole sample: each output
// must come from the window its rounded position starts, sample for sample.
TEST(Resampler, EveryOutputSitsAtItsExactPosition) {
    const struct {
        uint64_t from, to;
        std::size_t n;
    } cases[] = {{1000, 1370, 20011},   {1000, 60, 20000},   {44100, 48000, 20000},
                 {48000, 44100, 20000}, {1024, 1000, 16385}, {3, 7, 9000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        const std::vector<double> x = FloatNoise(c.n, 5);
        MemoryChannel input(x, double(c.from));
        Resampler resampler(input, double(c.to));
        ASSERT_TRUE(resampler.PrepareResampler());
        MemoryWriter writer;
        ASSERT_TRUE(resampler.Run(writer));
        const std::vector<double>& got = writer.channels[0].data;

        const std::vector<double> want = morvath_test::ResampledReference(x, c.from, c.to);
        // Sizes must agree first, since the loop below indexes both vectors by the same k.
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(got.size(), PolyphaseResampler(double(c.to) / double(c.from)).OutputCount(c.n));
        // The header had the count before the data: files that keep the first
        // count get the right one.
        EXPECT_EQ(writer.channels[0].headerPoints, int32_t(got.size()));
        EXPECT_FALSE(writer.channels[0].countCorrected);
        std::size_t wrong = 0;
        // Counts the misses, so a bad ratio reports one total and not thousands of failures.
        for (std::size_t k = 0; k < got.size(); ++k)
            wrong += std::abs(got[k] - want[k]) > 1e-12;
        EXPECT_EQ(wrong, 0u) << "of " << got.size();
    }
}

// The accepted ratios reach from 0.05 to 16, both included: 50 and 16000 pass from a rate of 1000,
// while 40 and 16100 are refused. An input rate of 0 has no ratio and is refused too.
TEST(Resampler, RatioLimits) {
    MemoryChannel input(std::vector<double>(100, 0.0), 1000.0);
    EXPECT_TRUE(Resampler(input, 16000.0).PrepareResampler());
    EXPECT_FALSE(Resampler(input, 16100.0).PrepareResampler());
    EXPECT_FALSE(Resampler(input, 40.0).PrepareResampler());
    EXPECT_TRUE(Resampler(input, 50.0).PrepareResampler());
    MemoryChannel still(std::vector<double>(100, 0.0), 0.0);
    EXPECT_FALSE(Resampler(still, 100.0).PrepareResampler());
}

TEST(Resampler, KeepsASinesFrequencyAndAmplitude) {
    const struct {
        double from, to, frequency;
        std::size_t n;
    } cases[] = {{1000.0, 2000.0, 37.0, 10000},
                 {1000.0, 500.0, 37.0, 10000},
                 {1000.0, 60.0, 7.0, 30011},
                 {1000.0, 16000.0, 50.0, 3001},
                 {1000.0, 300.0, 20.0, 8193}};
    for (const auto& c : cases) {
        MemoryChannel input(Sine(c.n, c.frequency, c.from, 1.5), c.from);
        input.SetName("Strain3");
        Resampler resampler(input, c.to);
        ASSERT_TRUE(resampler.PrepareResampler());
        MemoryWriter writer;
        ASSERT_TRUE(resampler.Run(writer));
        const auto& out = writer.channels[0];
        EXPECT_EQ(out.name, "Strain3.r");
        EXPECT_EQ(out.sampleRate, c.to);
        // For 30011 points from 1000 to 60 this is floor(1800.66) = 1800. The tolerance of 3
        // leaves room for how the ends are handled.
        const double expected = std::floor(c.n * c.to / c.from);
        EXPECT_NEAR(static_cast<double>(out.data.size()), expected, 3.0) << c.to;
        EXPECT_EQ(out.headerPoints, static_cast<int32_t>(out.data.size()));
        // Away from the ends, the output is the same sine sampled at the new
        // rate: same amplitude, same phase (no delay).
        const std::size_t edge = static_cast<std::size_t>(c.to / 10) + 50;
        // The fit drops edge outputs at both ends, where the window reaches into the padding. At a
        // new rate of 500 that is 50 + 50 = 100 outputs each.
        auto [amplitude, phase] = Fit(out.data, c.frequency, c.to, edge, out.data.size() - edge);
        EXPECT_NEAR(amplitude, 1.5, 0.01) << c.from << " -> " << c.to;
        EXPECT_NEAR(phase, 0.0, 0.01) << c.from << " -> " << c.to;
    }
}

// Halving the rate turns bursts of 1000, 1200 and 800 points into 500, 600 and 400.
TEST(Resampler, BurstsAreResampledSeparately) {
    std::vector<double> x = Sine(3000, 5.0, 1000.0, 1.0);
    MemoryChannel input(x, 1000.0, {1000, 1200, 800});
    Resampler resampler(input, 500.0);
    ASSERT_TRUE(resampler.PrepareResampler());
    MemoryWriter writer;
    ASSERT_TRUE(resampler.Run(writer));
    const auto& out = writer.channels[0];
    EXPECT_EQ(out.type, "BRSHIS");
    // Declared before the data, each burst holds exactly what its resampling
    // gives, so no burst's samples spill into the next.
    EXPECT_EQ(out.burstPoints, (std::vector<int32_t>{500, 600, 400}));
    EXPECT_EQ(out.data.size(), 1500u);
}

TEST(Resampler, EachBurstIsResampledAsAChannelOfItsOwn) {
    // The first burst is exactly one read block long: only the burst layout
    // tells the resampler where it ends.
    const std::vector<double> x = Sine(11192, 5.0, 1000.0, 1.0);
    const auto resample = [](const std::vector<double>& values, std::vector<int32_t> bursts) {
        MemoryChannel input(values, 1000.0, std::move(bursts));
        Resampler resampler(input, 500.0);
        EXPECT_TRUE(resampler.PrepareResampler());
        MemoryWriter writer;
        EXPECT_TRUE(resampler.Run(writer));
        return writer.channels.at(0).data;
    };
    // Each part is resampled as a plain channel and the results joined. The comparison is exact,
    // so any sample leaking across the burst boundary would show.
    std::vector<double> alone = resample({x.begin(), x.begin() + 8192}, {});
    const std::vector<double> second = resample({x.begin() + 8192, x.end()}, {});
    alone.insert(alone.end(), second.begin(), second.end());
    EXPECT_EQ(resample(x, {8192, 3000}), alone);
}

// One burst spanning the whole channel gives the plain type, unlike the three bursts above, which
// give BRSHIS.
TEST(Resampler, SingleBurstIsAPlainTimeHistory) {
    MemoryChannel input(Sine(1000, 5.0, 1000.0, 1.0), 1000.0, {1000});
    Resampler resampler(input, 500.0);
    ASSERT_TRUE(resampler.PrepareResampler());
    MemoryWriter writer;
    ASSERT_TRUE(resampler.Run(writer));
    EXPECT_EQ(writer.channels[0].type, "TIMHIS");
}

#include "reference/upsample_reference.inc"

// The common rate of upsampling against Python's exact fractions; rates with
// no common multiple in reach give 0.
TEST(CommonMultipleRate, MatchesExactFractionsAndRefusesWhatHasNone) {
    for (const CommonRateCase& c : kCommonRateCases)
        EXPECT_EQ(morvath::CommonMultipleRate(c.rates), c.multiple) << c.rates.front();
    // An empty list gives 0, as does any list here holding a zero, a negative rate or NaN.
    EXPECT_EQ(morvath::CommonMultipleRate({}), 0.0);
    EXPECT_EQ(morvath::CommonMultipleRate({1000, 0}), 0.0);
    EXPECT_EQ(morvath::CommonMultipleRate({1000, -5}), 0.0);
    EXPECT_EQ(morvath::CommonMultipleRate({1000, NAN}), 0.0);
    EXPECT_EQ(morvath::CommonMultipleRate({M_PI}), 0.0) << "no fraction within a billionth";
    // These four are distinct primes, so their least common multiple is their product, near 1e24.
    // That is far beyond 2^53, about 9e15, up to which a double holds every integer.
    EXPECT_EQ(morvath::CommonMultipleRate({999983, 999979, 999961, 999953}), 0.0) << "past 2^53";
}

} // namespace
